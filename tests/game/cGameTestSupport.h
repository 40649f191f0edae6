// Shared set-up of the game's tests: an engine with a window, graphics, the resource and object
// managers and a fixed random table, in a folder that holds the engine's shaders.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <SDL2/SDL_events.h>

#include "engine/objects/coreObject2D.h"
#include "engine/objects/coreObject3D.h"
#include "game/cGameSound.h"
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

// The game's process-wide objects on top (floor, popups, particles, the menu, the shout lists),
// with every sound play and browser launch recorded instead of made.
class cGameWorldTest : public cGameTest
{
protected:
    cGameWorldTest();
    ~cGameWorldTest() override;

    // One frame as the application runs it for the game's parts: events, floor, the object
    // under test, particles and popups, then the frame's end with the given time.
    void Frame(const std::function<void()>& move, float frameTime = 1.0f / 60.0f, std::initializer_list<SDL_Event> events = {});
    // The recorded plays of one sound.
    std::vector<sSoundPlay> Plays(const std::string& name) const;

    static SDL_Event Key(SDL_Scancode scancode, bool down);
    // The mouse just inside the object's centre, and mouse button 1 pressed or released.
    static SDL_Event MouseAt(const coreObject2D& object);
    static SDL_Event MouseButton(bool down);
    // Load passes until what is referenced has loaded (models give the objects their radius).
    static void LoadResources();

    std::filesystem::path m_previousFolder;
    std::vector<std::unique_ptr<coreObject3D>> m_preload;

    std::vector<sSoundPlay> m_sounds;
    std::vector<std::string> m_opened;
};

// The audio interface and a player of three tracks of the test data, in the order of addition
// and in that play order, for the length of a scope.
class cMusicFixture final
{
public:
    cMusicFixture();
    ~cMusicFixture();

    cMusicFixture(const cMusicFixture&) = delete;
    cMusicFixture& operator=(const cMusicFixture&) = delete;

    // The gain of the current track's source (it has one while it plays).
    static float CurrentGain();
};
