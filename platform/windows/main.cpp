// Entry point on Windows: SDL's main wrapper calls it; the game runs from the game folder, two
// levels above its start folder (bin/windows).
#include <windows.h>

#include <SDL2/SDL_main.h>

#include "engine/foundation/Core.h"
#include "game/cTextList.h"

int main(int, char*[])
{
    // All data paths are relative to the game folder; a failed change leaves the start folder.
    SetCurrentDirectoryA("../..");
    InitGameTexts();
    return Core::Run();
}
