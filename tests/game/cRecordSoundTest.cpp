// The record sound task: queued by the results page 0.9 s ahead, it plays once when its owner
// (the menu) is still there, and nothing when the window closed before; also when it runs on
// another thread while the menu goes.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreResourceManager.h"
#include "game/Globals.h"
#include "game/cGameSound.h"
#include "game/cHud.h"
#include "game/cMenu.h"
#include "tests/game/cGameTestSupport.h"

namespace
{
class cRecordSoundTest : public cGameWorldTest
{
protected:
    cRecordSoundTest()
    {
        // The task plays on the resource thread: its plays are recorded under a lock.
        SetSoundRecorder([this](const sSoundPlay& play)
                         {
            std::lock_guard<std::mutex> lock(m_lock);
            if (play.name == "record.wav") ++m_records; });
    }
    ~cRecordSoundTest() override { SetSoundRecorder(nullptr); }

    int Records()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_records;
    }

    // Frames of 1/60 s for the given simulated time; the queued tasks run after each, as the
    // main loop runs them without a resource thread.
    void Run(float seconds)
    {
        for (float time = 0.0f; time < seconds; time += 1.0f / 60.0f)
        {
            Frame(nullptr);
            Core::ResourceManager->UpdateFunctions();
        }
    }

    std::mutex m_lock;
    int m_records = 0; // Guarded by m_lock.
};
}

TEST_F(cRecordSoundTest, PlaysOnceAfterTheRecordWhileTheMenuIsThere)
{
    Core::ResourceManager->AttachFunction(cRecordSoundTask(Core::System->GetTotalTime() + 0.9));
    Run(0.85f);
    EXPECT_EQ(Records(), 0) << "not before 0.9 s";
    Run(1.0f);
    EXPECT_EQ(Records(), 1);
}

TEST_F(cRecordSoundTest, PlaysNothingWhenTheWindowClosedWithinTheWait)
{
    Core::ResourceManager->AttachFunction(cRecordSoundTask(Core::System->GetTotalTime() + 0.9));
    Run(0.5f);
    // The window closes: the menu (the sound's owner) goes while the task still waits.
    g_pMenu.reset();
    Run(1.0f);
    EXPECT_EQ(Records(), 0);
}

TEST_F(cRecordSoundTest, TaskOnAnotherThreadWhileTheMenuGoes)
{
    // Due at once, run over and over on its own thread while this one deletes the menu.
    std::atomic<int> plays = 0;
    std::atomic<bool> stop = false;
    std::thread thread([&]
                       {
        while (!stop.load()) plays += cRecordSoundTask(0.0)() == 0 ? 1 : 0; });
    while (plays.load() == 0) std::this_thread::yield();
    g_pMenu.reset();
    const int atClose = Records();
    const int runsAtClose = plays.load();
    while (plays.load() < runsAtClose + 100) std::this_thread::yield();
    stop = true;
    thread.join();
    EXPECT_GT(atClose, 0) << "played while the menu was there";
    EXPECT_LE(Records() - atClose, 1) << "at most a play already under way when the menu went";
}
