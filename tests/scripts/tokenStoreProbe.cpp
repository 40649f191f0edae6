// Runs one call of the game's token store in a process of its own, with the engine's log and
// settings in the given folder, as the game would at start-up, login or logout; the token store
// test script runs it several times to see what survives a restart.
// Usage: token_store_probe FOLDER load | save TOKEN | clear | save-load TOKEN
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreConfig.h"
#include "engine/foundation/coreLog.h"
#include "game/cTokenStore.h"

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: token_store_probe FOLDER load | save TOKEN | clear | save-load TOKEN\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::string command = argv[2];
    const bool needsToken = command == "save" || command == "save-load";
    if ((needsToken && argc < 4) || (!needsToken && command != "load" && command != "clear"))
    {
        std::fprintf(stderr, "token_store_probe: unknown call %s\n", command.c_str());
        return 2;
    }

    Core::Log = new coreLog((folder + "/logfile.html").c_str());
    Core::Config = new coreConfig((folder + "/config.ini").c_str());

    cTokenStore* store = GetTokenStore();
    if (command == "load") std::printf("token=%s\n", store->Load().c_str());
    if (command == "clear") store->Clear();
    if (needsToken) store->Save(argv[3]);
    // Within one run: what the store gives back right after keeping it.
    if (command == "save-load") std::printf("token=%s\n", store->Load().c_str());

    // Saved as at the game's shut-down.
    delete Core::Config;
    Core::Config = nullptr;
    delete Core::Log;
    Core::Log = nullptr;
    return 0;
}
