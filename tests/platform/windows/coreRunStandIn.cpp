// A stand-in for the engine's main loop in the entry point's test program: it records the
// working folder it was started in, in "entry.txt" there, and returns a known exit code.
#include <windows.h>

#include <cstdio>

#include "engine/foundation/Core.h"

int Core::Run()
{
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, folder);
    std::FILE* file = std::fopen("entry.txt", "w");
    if (!file) return 1;
    std::fputs(folder, file);
    std::fclose(file);
    return 7;
}
