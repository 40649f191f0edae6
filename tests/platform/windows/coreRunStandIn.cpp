// Stand-ins for the game's shout lists and the engine's main loop in the entry point's test
// program: the loop records the working folder it was started in, and whether the shout lists
// were built before it, in "entry.txt" there, and returns a known exit code.
#include <windows.h>

#include <cstdio>

#include "engine/foundation/Core.h"
#include "game/cTextList.h"

namespace
{
bool s_textsBuilt = false;
}

void InitGameTexts()
{
    s_textsBuilt = true;
}

int Core::Run()
{
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, folder);
    std::FILE* file = std::fopen("entry.txt", "wb");
    if (!file) return 1;
    std::fprintf(file, "%s\n%s", folder, s_textsBuilt ? "texts built" : "no texts");
    std::fclose(file);
    return 7;
}
