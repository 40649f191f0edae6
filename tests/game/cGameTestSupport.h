// Shared set-up of the game's tests: an engine with a window, graphics, the resource and object
// managers and a fixed random table, in a folder that holds the engine's shaders.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "tests/support/coreRenderTestSupport.h"
#include "tests/support/coreTestSupport.h"

class cGameTest : public ::testing::Test
{
protected:
    explicit cGameTest(const std::string& config = std::string());
    ~cGameTest() override;

    // A fresh random table made from the seed.
    static void SeedRandom(std::uint32_t seed);
    // Runs frames of the given time until the smoothed frame time settles, then gives the time
    // channel the speed at which its time per frame is the wanted one.
    static float SetChannelTime(int channel, float time);

    coreTestDataFolder m_data;
    std::unique_ptr<coreTestEngine> m_engine;
};
