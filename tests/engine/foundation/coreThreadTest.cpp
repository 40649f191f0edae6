// Tests of worker threads and the resource thread's passes and tasks.
#include <gtest/gtest.h>

#include <atomic>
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

// Waits until the condition holds, up to five seconds.
template <typename F>
bool WaitFor(F condition)
{
    for (int i = 0; i < 5000 && !condition(); ++i) SDL_Delay(1u);
    return condition();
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
    std::atomic<int> taskRuns = 0;
    Core::ResourceManager->AttachFunction([&] { return ++taskRuns < 3 ? 1 : 0; });
    EXPECT_TRUE(Core::ResourceManager->RunsOnMainThread());

    Core::ResourceManager->StartThread();
    EXPECT_FALSE(Core::ResourceManager->RunsOnMainThread());
    ASSERT_TRUE(WaitFor([&] { return taskRuns.load() == 1; }));
    for (int i = 0; i < 3; ++i)
    {
        NextFrame();
        SDL_Delay(20u);
    }
    EXPECT_EQ(taskRuns.load(), 3);
    Core::ResourceManager->StopThread();
    EXPECT_TRUE(Core::ResourceManager->RunsOnMainThread());
}
