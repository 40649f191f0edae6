// One run of the whole application (the engine's main loop with the game's hooks) for the tests
// that drive it with a script: a fresh folder holding the game's data, the online client pointed
// at a stand-in service, every sound and browser launch recorded, frame times from the script.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game/cGameSound.h"
#include "tests/game/cServiceTrophies.h"
#include "tests/online/gjStandInService.h"
#include "tests/support/coreTestSupport.h"

class cAppRun final
{
public:
    // The game's data folders are linked one by one, so what the run writes into "data" (the
    // online client's cache file) stays in the run's folder; music files of the test data, when
    // given, stand in for the game's three tracks. The seed fixes the random table and the
    // shuffles. The stand-in takes a login of "Rock Star" and knows the game's trophies.
    explicit cAppRun(std::uint32_t seed, const std::vector<std::string>& music = {});
    ~cAppRun();

    cAppRun(const cAppRun&) = delete;
    cAppRun& operator=(const cAppRun&) = delete;

    // Runs the application until it quits, with the script called once per frame as the frame
    // time source (after the frame was drawn, before the next frame's events are read) and the
    // recorder told of every sound played; the engine's exit code.
    int Run(const std::function<float()>& script, const std::function<void(const sSoundPlay&)>& recorder);

    gjStandInService& GetService() { return m_service; }
    std::string operator/(const std::string& name) const { return m_folder / name; }
    const std::vector<std::string>& GetOpened() const { return m_opened; }

private:
    coreTestFolder m_folder;
    std::filesystem::path m_previous;
    gjStandInService m_service;
    std::uint32_t m_seed;
    std::vector<std::string> m_opened;
};
