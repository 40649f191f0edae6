// The game's resource registration: every model, texture, shader, sound, the font and the
// shader programs, by resource name, before anything asks for them.
#pragma once

#include <array>

// Define lines that shaders put ahead of their source; the global shader code reads them.
constexpr const char* SHADER_DEFINE_NO_ROTATION = "#define _CORE_OPTION_NO_ROTATION_ (1) \n";
constexpr const char* SHADER_DEFINE_INSTANCING = "#define _CORE_OPTION_INSTANCING_  (1) \n";
constexpr const char* SHADER_DEFINE_INSTANCING_NO_ROTATION = "#define _CORE_OPTION_INSTANCING_  (1) \n#define _CORE_OPTION_NO_ROTATION_ (1) \n";

// One shader: its resource name, its file and its define lines (none: nullptr).
struct cShaderEntry final
{
    const char* name;
    const char* file;
    const char* customCode;
};

// One program: its vertex and fragment shader by resource name.
struct cProgramEntry final
{
    const char* name;
    const char* vertexShader;
    const char* fragmentShader;
};

// The registered names in registration order. Models, textures, sounds and the font are files
// of the same name in "data/models/", "data/textures/", "data/sounds/" and "data/fonts/".
extern const std::array<const char*, 13> RESOURCE_MODELS;
extern const std::array<const char*, 43> RESOURCE_TEXTURES;
extern const std::array<cShaderEntry, 42> RESOURCE_SHADERS;
extern const std::array<const char*, 9> RESOURCE_SOUNDS;
extern const std::array<const char*, 1> RESOURCE_FONTS;
extern const std::array<cProgramEntry, 24> RESOURCE_PROGRAMS;

// Registers everything above with the resource manager (handles only; the load pass loads what
// is referenced). Runs on the main thread at start and again after the engine's reset: names
// that exist already keep their handles, and a program defined before is left as it is.
void InitResources();
