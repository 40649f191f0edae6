// The Windows version of coreUtility's file test, through SDL's file I/O as on Linux.
#include "engine/foundation/coreUtility.h"

#include <SDL2/SDL.h>

bool coreUtility::FileExists(const char* path)
{
    SDL_RWops* file = SDL_RWFromFile(path, "r");
    if (!file) return false;
    SDL_RWclose(file);
    return true;
}
