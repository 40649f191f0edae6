// The Windows versions of coreUtility's file calls that answer through SDL's file I/O and error
// text; the system calls behind them are in coreUtility_windows.cpp.
#include "engine/foundation/coreUtility.h"
#include "platform/windows/coreUtility_windows.h"

#include <cstdio>
#include <string>

#include <SDL2/SDL.h>

bool coreUtility::FileExists(const char* path)
{
    SDL_RWops* file = OpenRegularFile(path);
    if (!file) return false;
    SDL_RWclose(file);
    return true;
}

SDL_RWops* coreUtility::OpenRegularFile(const char* path)
{
    if (!path)
    {
        SDL_SetError("No file given");
        return nullptr;
    }
    std::string error;
    std::FILE* file = coreOpenRegularStream(path, &error);
    if (!file)
    {
        SDL_SetError("%s", error.c_str());
        return nullptr;
    }
    SDL_RWops* stream = SDL_RWFromFP(file, SDL_TRUE);
    if (!stream) std::fclose(file);
    return stream;
}

std::FILE* coreUtility::CreateTemporaryFile(const char* prefix, std::string* name)
{
    std::string error;
    std::FILE* file = coreCreateNewStream(prefix, name, &error);
    if (!file) SDL_SetError("%s", error.c_str());
    return file;
}
