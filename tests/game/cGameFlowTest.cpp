// Tests of the application's frame rules: configuration defaults, game speed and time channels,
// the music pitch, the camera and the music-start task.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <SDL2/SDL_timer.h>

#include "engine/audio/CoreAudio.h"
#include "engine/audio/coreMusicPlayer.h"
#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreConfig.h"
#include "engine/graphics/CoreGraphics.h"
#include "game/Globals.h"
#include "game/cGameFlow.h"
#include "tests/game/cGameTestSupport.h"
#include "tests/support/coreTestSupport.h"

namespace
{
// Checks the frame rules by writing the game's globals, calling one update function directly and
// reading back what it left in the globals, the system's time channels, the camera or the
// configuration. The configuration test runs a table in which each entry pairs the text of an ini
// file with the values expected after normalising. The other tests use the game fixture and pass
// frame times by hand, so speeds and pitches can be worked out exactly. The last one shares the
// music player between two threads.
struct ConfigCase
{
    const char* file;
    const char* soundVolume;
    const char* musicVolume;
    const char* quality;
};

std::string Value(const char* section, const char* key)
{
    return Core::Config->GetString(section, key, "<none>");
}
}

TEST(cGameFlow, ConfigurationRulesAtEveryStart)
{
    const coreTestLog log;
    // Music volume follows sound volume at 0.07 of it: 5 gives 0.35 and the default 7 gives 0.49,
    // even where the file sets its own 0.9. A sound volume of about 1 or one that is no number
    // becomes 7, while 0 is kept. Quality 10 or a word becomes 2, yet -3 stays.
    const ConfigCase cases[] = {
        {"", "7.000000", "0.490000", "2"},
        {"[Audio]\nSoundVolume = 5\n", "5", "0.350000", "2"},
        {"[Audio]\nSoundVolume = 1.00005\n", "7.000000", "0.490000", "2"},
        {"[Audio]\nSoundVolume = 1.0\nMusicVolume = 0.9\n", "7.000000", "0.490000", "2"},
        {"[Audio]\nSoundVolume = loud\n", "7.000000", "0.490000", "2"},
        {"[Audio]\nSoundVolume = 0\n", "0", "0.000000", "2"},
        {"[Graphics]\nQuality = 0\n", "7.000000", "0.490000", "0"},
        {"[Graphics]\nQuality = 1\n", "7.000000", "0.490000", "1"},
        {"[Graphics]\nQuality = 10\n", "7.000000", "0.490000", "2"},
        {"[Graphics]\nQuality = high\n", "7.000000", "0.490000", "2"},
        {"[Graphics]\nQuality = -3\n", "7.000000", "0.490000", "-3"},
        {"[Graphics]\nStencilSize = 8\nAlphaChannel = true\n", "7.000000", "0.490000", "2"},
    };
    for (const ConfigCase& entry : cases)
    {
        SCOPED_TRACE(entry.file);
        const coreTestFolder folder;
        coreWriteText(folder / "config.ini", entry.file);
        // NormaliseConfiguration and Value both work on this global, so it must be set before
        // either runs.
        Core::Config = new coreConfig((folder / "config.ini").c_str());
        NormaliseConfiguration();
        EXPECT_EQ(Value("Audio", "SoundVolume"), entry.soundVolume);
        EXPECT_EQ(Value("Audio", "MusicVolume"), entry.musicVolume);
        EXPECT_EQ(Value("Graphics", "Quality"), entry.quality);
        // Both are forced whatever the file says; the last entry asks for 8 and true.
        EXPECT_EQ(Value("Graphics", "StencilSize"), "0");
        EXPECT_EQ(Value("Graphics", "AlphaChannel"), "false");
        delete Core::Config;
        Core::Config = nullptr;
    }
}

using cGameFlowTest = cGameTest;

TEST_F(cGameFlowTest, SpeedFollowsTheTargetAndFeedsTheTimeChannels)
{
    // Within 1 of the target: exponential at 5 per second of frame time.
    g_fTargetSpeed = 1.5f;
    UpdateGameSpeed(0.1f);
    EXPECT_FLOAT_EQ(g_fCurrentSpeed, 1.0f + 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(Core::System->GetTimeSpeed(0), g_fCurrentSpeed);
    // 1.25 / 2.2 would be 0.57, but channel 1 stays at 1; at speed 2.5 further down it reads
    // 1.136.
    EXPECT_EQ(Core::System->GetTimeSpeed(1), 1.0f);

    // Beyond 1: linear, 5 per second.
    g_fCurrentSpeed = 1.0f;
    g_fTargetSpeed = 4.0f;
    UpdateGameSpeed(0.1f);
    // The exponential rule would jump to 2.5 in this one call, so the value after the first step
    // tells the two rules apart.
    EXPECT_FLOAT_EQ(g_fCurrentSpeed, 1.5f);
    UpdateGameSpeed(0.1f);
    UpdateGameSpeed(0.1f);
    EXPECT_FLOAT_EQ(g_fCurrentSpeed, 2.5f);
    EXPECT_FLOAT_EQ(Core::System->GetTimeSpeed(1), 2.5f / 2.2f);

    // A skipped frame (time 0) changes nothing.
    UpdateGameSpeed(0.0f);
    EXPECT_FLOAT_EQ(g_fCurrentSpeed, 2.5f);

    // Paused: channels 0 and 1 stand still, the speed keeps its value.
    g_bPause = true;
    UpdateGameSpeed(0.1f);
    EXPECT_EQ(Core::System->GetTimeSpeed(0), 0.0f);
    EXPECT_EQ(Core::System->GetTimeSpeed(1), 0.0f);
    EXPECT_FLOAT_EQ(g_fCurrentSpeed, 2.5f);

    // Over simulated frames the channel's time is the frame time times the speed.
    g_bPause = false;
    // With speed and target equal, the update leaves the speed at 2 and only sets the channels,
    // which must happen before the frame advances their time.
    g_fTargetSpeed = g_fCurrentSpeed = 2.0f;
    const float frameTime = coreSettleFrameTime(1.0f / 60.0f);
    UpdateGameSpeed(frameTime);
    coreRunFrame(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(Core::System->GetTime(0), 2.0f * Core::System->GetTime(-1));
    EXPECT_FLOAT_EQ(Core::System->GetTime(1), Core::System->GetTime(-1));
}

TEST_F(cGameFlowTest, MusicPitchSettlesByTheSpeed)
{
    struct Case
    {
        float speed;
        float target;
    };
    // The target is 1.05 up to speed 1.5, then grows by 0.16667 per unit of speed: 2.2 gives about
    // 1.167 and 4 about 1.467.
    const Case cases[] = {{1.0f, 1.05f}, {1.5f, 1.05f}, {2.2f, 1.05f + 0.7f * 0.16667f}, {4.0f, 1.05f + 2.5f * 0.16667f}};
    for (const Case& entry : cases)
    {
        g_fCurrentSpeed = entry.speed;
        g_fMusicPitch = 1.0f;
        UpdateMusicPitch(0.0f);
        EXPECT_EQ(g_fMusicPitch, 1.0f) << "a skipped frame leaves the pitch";
        UpdateMusicPitch(0.1f);
        // A step of 0.1 s closes 8 % of the gap: for speed 2.2 the pitch goes from 1 to about
        // 1.0133.
        EXPECT_NEAR(g_fMusicPitch, 1.0f + std::min(entry.target - 1.0f, 1.0f) * 0.08f, 1e-6f) << entry.speed;
        // About 33 s of frames, each closing some 1.3 % of the gap, bring the rest well below the
        // tolerance.
        for (int i = 0; i < 2000; ++i) UpdateMusicPitch(1.0f / 60.0f);
        EXPECT_NEAR(g_fMusicPitch, entry.target, 1e-4f) << entry.speed;
    }
}

TEST_F(cGameFlowTest, CameraTurnsUpsideDownInSpecialMode)
{
    UpdateCamera();
    EXPECT_EQ(Core::Graphics->GetCamPosition(), coreVector3(0.0f, -70.0f, 51.0f));
    // The camera looks from its position at the origin, so y is 70 / 86.6, about 0.808.
    EXPECT_NEAR(Core::Graphics->GetCamDirection().y, 70.0f / std::sqrt(70.0f * 70.0f + 51.0f * 51.0f), 1e-6f);
    EXPECT_EQ(Core::Graphics->GetCamOrientation(), coreVector3(0.0f, 0.0f, 1.0f));

    g_bUpsideDown = true;
    UpdateCamera();
    EXPECT_EQ(Core::Graphics->GetCamOrientation(), coreVector3(0.0f, 0.0f, -1.0f));
    // Seen upside down, a point on the camera's right lands on the left of the screen.
    const coreMatrix4& camera = Core::Graphics->GetCamera();
    // View-space x of the point (10, 0, 0): its y and z are zero, which leaves the first row and
    // the translation.
    const float right = 10.0f * camera.m[0][0] + camera.m[3][0];
    EXPECT_LT(right, 0.0f);
}

TEST_F(cGameFlowTest, MusicStartTaskWaitsHalfASecondAndOutlivesNoPlayer)
{
    Core::Audio = new CoreAudio();
    {
        std::lock_guard<std::mutex> lock(g_musicPlayerLock);
        g_pMusicPlayer = std::make_unique<coreMusicPlayer>();
        ASSERT_EQ(g_pMusicPlayer->AddMusicFile((std::string(VELLUNOR_TEST_DATA_DIR) + "/music/tone_440.ogg").c_str()), CORE_OK);
    }

    Core::System->SetTotalTime(0.5);
    // 10 means the task wants to be called again, 0 that it is done; at exactly 0.5 s it still
    // waits.
    EXPECT_EQ(StartMusicTask(), 10);
    EXPECT_FALSE(g_pMusicPlayer->GetCurrentMusic()->IsPlaying());

    // Started from another thread while this one streams the player and sets the pitch.
    Core::System->SetTotalTime(0.51);
    std::atomic<int> result = 10;
    std::thread task([&result]
                     {
        while (result.load() != 0) result = StartMusicTask(); });
    for (int frame = 0; frame < 200 && result.load() != 0; ++frame)
    {
        g_pMusicPlayer->GetCurrentMusic()->SetPitch(1.0f + 0.001f * static_cast<float>(frame));
        g_pMusicPlayer->Update();
        SDL_Delay(1u);
    }
    // The thread writes to result by reference, so it must end before result leaves scope.
    task.join();
    EXPECT_TRUE(g_pMusicPlayer->GetCurrentMusic()->IsPlaying());
    EXPECT_EQ(StartMusicTask(), 10) << "waits while the track plays";

    // The player goes at shut-down: a task still queued then ends without touching it.
    {
        std::lock_guard<std::mutex> lock(g_musicPlayerLock);
        g_pMusicPlayer.reset();
    }
    EXPECT_EQ(StartMusicTask(), 0);

    // The audio object goes after the player, whose music was made while it existed.
    delete Core::Audio;
    Core::Audio = nullptr;
}
