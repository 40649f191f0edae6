// Entry point: the game runs from the game folder two levels above the executable's folder.
#include <cstdio>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreConfig.h"
#include "engine/foundation/coreLog.h"
#include "engine/foundation/coreRand.h"
#include "engine/foundation/coreUtility.h"

#include <ctime>

int main(int, char**)
{
    coreUtility::ChangeFolder("../..");

    Core::Log = new coreLog("logfile.html");
    Core::Log->Header("Utilities");
    Core::Config = new coreConfig("config.ini");
    Core::Rand = new coreRand(2048u, static_cast<std::uint32_t>(std::time(nullptr)));

    delete Core::Rand;
    Core::Rand = nullptr;
    delete Core::Config;
    Core::Config = nullptr;
    delete Core::Log;
    Core::Log = nullptr;
    return 0;
}
