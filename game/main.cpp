// Entry point: the game runs from the game folder, two levels above its start folder (bin/linux).
#include "engine/foundation/Core.h"
#include "engine/foundation/coreUtility.h"
#include "game/cTextList.h"

int main(int, char**)
{
    // All data paths are relative to the game folder; a failed change leaves the start folder.
    coreUtility::ChangeFolder("../..");
    InitGameTexts();
    return Core::Run();
}
