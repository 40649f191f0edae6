// The engine's default shader programs, defined from their two shader files on first use.
#pragma once

// Registers the program under its name and, while nobody has defined it yet, gives it the two
// shaders of "data/shaders/" (loaded by the program when it links, not by the load pass). A
// program defined earlier under that name is left as it is.
void coreDefineDefaultProgram(const char* name, const char* vertexShader, const char* fragmentShader);
