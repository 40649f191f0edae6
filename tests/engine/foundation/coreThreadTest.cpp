// Tests of worker threads and the resource thread's passes and tasks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>

#include <SDL2/SDL.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/foundation/coreThread.h"
#include "tests/support/coreTestSupport.h"

namespace
{
class coreTestThread final : public coreThread
{
public:
    explicit coreTestThread(int initResult = 0) : coreThread("test_thread"), m_initResult(initResult) {}
    ~coreTestThread() override { StopThread(); }

    std::atomic<int> runs = 0;
    std::atomic<int> exits = 0;
    std::atomic<int> runDelay = 0;

protected:
    int InitThread() override { return m_initResult; }
    int RunThread() override
    {
        ++runs;
        if (runDelay.load()) SDL_Delay(static_cast<Uint32>(runDelay.load()));
        return 0;
    }
    int ExitThread() override
    {
        ++exits;
        return 0;
    }

private:
    int m_initResult;
};

coreTestEngine::Options Window()
{
    coreTestEngine::Options options;
    options.system = true;
    return options;
}

// Waits until the condition holds, up to a minute: a bound against a hang, since a loaded
// machine may take seconds to start or wake a thread.
template <typename F>
bool WaitFor(F condition)
{
    return coreRunUntil(condition, [] {}, 60.0f);
}

void NextFrame()
{
    Core::System->UpdateTime();
}
}

TEST(coreThread, StartingARunningThreadStartsNothing)
{
    coreTestEngine engine(Window());
    coreTestThread thread;
    SDL_Thread* first = thread.StartThread();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(thread.StartThread(), first);
    thread.StopThread();
    EXPECT_FALSE(thread.IsActive());
    EXPECT_EQ(thread.exits.load(), 1);
}

TEST(coreThread, OneRunPerFrame)
{
    coreTestEngine engine(Window());
    coreTestThread thread;
    thread.StartThread();
    ASSERT_TRUE(WaitFor([&] { return thread.runs.load() == 1; }));
    SDL_Delay(30u);
    EXPECT_EQ(thread.runs.load(), 1);   // the frame count did not change

    NextFrame();
    ASSERT_TRUE(WaitFor([&] { return thread.runs.load() == 2; }));
    SDL_Delay(30u);
    EXPECT_EQ(thread.runs.load(), 2);
}

// Between frames the worker sleeps until the frame count advances; a stop must wake it without
// a frame. Stopped on another thread, so a stop that never returns fails here (and a frame then
// releases it) instead of hanging the test.
TEST(coreThread, StopWakesAThreadThatWaitsForTheNextFrame)
{
    coreTestEngine engine(Window());
    coreTestThread thread;
    thread.StartThread();
    ASSERT_TRUE(WaitFor([&] { return thread.runs.load() == 1; }));
    SDL_Delay(30u);

    std::future<void> stopped = std::async(std::launch::async, [&] { thread.StopThread(); });
    const bool returned = stopped.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!returned) NextFrame();
    stopped.wait();
    EXPECT_TRUE(returned);
    EXPECT_EQ(thread.runs.load(), 1);
    EXPECT_EQ(thread.exits.load(), 1);
}

TEST(coreThread, TasksRunUntilTheyReturnZeroAndKeepTheirOrder)
{
    coreTestEngine engine(Window());
    coreTestThread thread;
    std::string calls;
    int first = 2;
    thread.AttachFunction([&] { calls += "a"; return --first; });
    thread.AttachFunction([&] { calls += "b"; return 0; });
    thread.AttachFunction([&] { calls += "c"; return 1; });

    thread.UpdateFunctions();
    thread.UpdateFunctions();
    thread.UpdateFunctions();
    EXPECT_EQ(calls, "abcacc");
}

TEST(coreThread, TaskMayAttachAnotherTask)
{
    coreTestEngine engine(Window());
    coreTestThread thread;
    std::string calls;
    thread.AttachFunction([&] {
        calls += "outer ";
        thread.AttachFunction([&] { calls += "inner "; return 0; });
        return 0;
    });
    thread.UpdateFunctions();
    thread.UpdateFunctions();
    EXPECT_EQ(calls, "outer inner ");
}

TEST(coreThread, StopWaitsForTheCurrentRun)
{
    coreTestEngine engine(Window());
    coreTestThread thread;
    thread.runDelay = 200;
    thread.StartThread();
    ASSERT_TRUE(WaitFor([&] { return thread.runs.load() == 1; }));
    thread.StopThread();
    EXPECT_EQ(thread.exits.load(), 1);
    EXPECT_FALSE(thread.IsActive());
}

TEST(coreThread, FailedInitStillRunsExitAndFinishes)
{
    coreTestEngine engine(Window());
    coreTestThread thread(5);
    thread.StartThread();
    ASSERT_TRUE(WaitFor([&] { return thread.exits.load() == 1; }));
    ASSERT_TRUE(WaitFor([&] { return !thread.IsActive(); }));
    thread.StopThread();
    EXPECT_EQ(thread.runs.load(), 0);

    const std::string lines = engine.GetLog().Lines();
    EXPECT_NE(lines.find("Thread <span class=\"data\">&#40;test_thread:"), std::string::npos);
    EXPECT_NE(lines.find("&#41;</span> finished"), std::string::npos);
    EXPECT_NE(lines.find("<span class=\"thread2\">"), std::string::npos);
}

TEST(coreResourceManager, ResourceThreadRunsTasksAndPassesEachFrame)
{
    coreTestEngine::Options options = Window();
    options.resourceManager = true;
    coreTestEngine engine(options);

    coreWriteText(engine / "file.txt", "x");
    // A second task, attached behind the counted one, counts the passes: tasks run in their
    // order, so once it has run in a frame's pass the counted task has had its run of that frame.
    // Both are attached before the start (the list's lock is SDL's spin lock, which the thread
    // sanitizer cannot see). The fourth pass finds the counted task gone.
    std::atomic<int> taskRuns = 0, passes = 0;
    Core::ResourceManager->AttachFunction([&] { return ++taskRuns < 3 ? 1 : 0; });
    Core::ResourceManager->AttachFunction([&] { ++passes; return 1; });
    EXPECT_TRUE(Core::ResourceManager->RunsOnMainThread());

    Core::ResourceManager->StartThread();
    EXPECT_FALSE(Core::ResourceManager->RunsOnMainThread());
    int pass = 0;
    for (const int expected : {1, 2, 3, 3})
    {
        SCOPED_TRACE(++pass);
        if (pass > 1) NextFrame();
        ASSERT_TRUE(WaitFor([&]
                            { return passes.load() >= pass; }));
        EXPECT_EQ(taskRuns.load(), expected);
    }
    EXPECT_EQ(passes.load(), 4);   // one pass per frame
    Core::ResourceManager->StopThread();
    EXPECT_TRUE(Core::ResourceManager->RunsOnMainThread());
}

namespace
{
class coreCountingResource final : public coreResource
{
public:
    coreStatus Load(coreFile*) override
    {
        ++loads;
        loaded = true;
        return CORE_OK;
    }
    coreStatus Unload() override
    {
        if (!loaded) return CORE_BAD_STATE;
        loaded = false;
        return CORE_OK;
    }
    std::atomic<int> loads = 0;
    std::atomic<bool> loaded = false;
};

class coreCountingRelation final : public coreResourceRelation
{
public:
    void Reset(bool init) override { calls += init ? "T" : "F"; }
    std::string calls;
};
}

TEST(coreResourceManager, ResetStopsTheRunningResourceThreadBeforeItUnloads)
{
    coreTestEngine::Options options = Window();
    options.resourceManager = true;
    coreTestEngine engine(options);

    coreResourceHandle* handle = Core::ResourceManager->Load<coreCountingResource>("counted", true, nullptr);
    auto* resource = static_cast<coreCountingResource*>(handle->resource.get());
    coreResourcePtr<coreCountingResource> pointer(handle);
    coreCountingRelation relation;

    Core::ResourceManager->StartThread();
    ASSERT_TRUE(WaitFor([&] { return resource->loaded.load(); }));

    // A reset comes in the middle of the run, after the thread's latest pass.
    NextFrame();
    SDL_Delay(20u);
    Core::ResourceManager->Reset(false);
    EXPECT_FALSE(Core::ResourceManager->IsActive());
    EXPECT_EQ(relation.calls, "F");
    EXPECT_FALSE(resource->loaded.load());
    EXPECT_EQ(handle->status.load(), CORE_PENDING);

    // Without a resource context the thread stays down; the main thread's passes load again.
    Core::ResourceManager->Reset(true);
    EXPECT_EQ(relation.calls, "FT");
    EXPECT_TRUE(Core::ResourceManager->RunsOnMainThread());
    Core::ResourceManager->UpdateResources();
    EXPECT_TRUE(resource->loaded.load());
    EXPECT_EQ(resource->loads.load(), 2);
}

TEST(coreResourceManager, ThreadThatCannotStartLeavesItsWorkToTheMainThread)
{
    coreTestEngine::Options options = Window();
    options.resourceManager = true;
    coreTestEngine engine(options);

    // No system can give a thread a stack of a terabyte.
    SDL_SetHint(SDL_HINT_THREAD_STACK_SIZE, "1099511627776");
    EXPECT_EQ(Core::ResourceManager->StartThread(), nullptr);
    SDL_SetHint(SDL_HINT_THREAD_STACK_SIZE, nullptr);

    EXPECT_TRUE(Core::ResourceManager->RunsOnMainThread());
    EXPECT_NE(engine.GetLog().Lines().find("Could not start thread <span class=\"data\">&#40;resource_thread&#41;</span> <span class=\"data\">&#40;SDL:"), std::string::npos)
        << engine.GetLog().Lines();
}
