// Tests of timers over simulated frames.
#include <gtest/gtest.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreTimer.h"
#include "tests/support/coreTestSupport.h"

namespace
{
// A system whose frame time has settled on 0.1 s (the smoothing converges after a few hundred
// frames); timers run at three times the speed, so each update adds 0.3.
class coreTimerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        coreTestEngine::Options options;
        options.system = true;
        m_engine = std::make_unique<coreTestEngine>(options);
        CoreSystem::SetFrameTimeSource([] { return 0.1f; });
        for (int i = 0; i < 400; ++i) Core::System->UpdateTime();
        ASSERT_NEAR(Core::System->GetTime(-1), 0.1f, 1e-6f);
    }
    void TearDown() override
    {
        CoreSystem::SetFrameTimeSource(nullptr);
        m_engine.reset();
    }
    std::unique_ptr<coreTestEngine> m_engine;
};
}

TEST_F(coreTimerTest, SingleLoopStopsAtItsEnd)
{
    coreTimer timer(1.0f, 3.0f, 1u);
    timer.Play(true);
    const float expected[] = {0.3f, 0.6f, 0.9f};
    for (const float value : expected)
    {
        EXPECT_FALSE(timer.Update(1.0f));
        EXPECT_NEAR(timer.GetValue(), value, 1e-5f);
    }
    EXPECT_TRUE(timer.Update(1.0f));
    EXPECT_EQ(timer.GetValue(), 1.0f);
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_FALSE(timer.Update(1.0f));
    EXPECT_EQ(timer.GetValue(), 1.0f);
}

TEST_F(coreTimerTest, EndlessLoopsCarryTheOvershoot)
{
    coreTimer timer(1.0f, 3.0f, 0u);
    timer.Play(true);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(timer.Update(1.0f));
    EXPECT_TRUE(timer.Update(1.0f));
    EXPECT_NEAR(timer.GetValue(), 0.2f, 1e-5f);
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_EQ(timer.GetCurrentLoop(), 1u);

    // One update completes at most one loop, however long the step.
    EXPECT_TRUE(timer.Update(10.0f));
    EXPECT_NEAR(timer.GetValue(), 2.2f, 1e-5f);   // 0.2 + 3.0 - 1
}

TEST_F(coreTimerTest, StoppedTimersAndStoppedChannelsDoNotMove)
{
    coreTimer stopped(1.0f, 1.0f, 0u);
    stopped.SetValue(0.5f);
    EXPECT_FALSE(stopped.Update(1.0f));
    EXPECT_EQ(stopped.GetValue(), 0.5f);

    Core::System->SetTimeSpeed(0, 0.0f);
    Core::System->UpdateTime();
    coreTimer channel(1.0f, 1.0f, 0u);
    channel.SetTimeChannel(0);
    channel.Play(true);
    EXPECT_FALSE(channel.Update(1.0f));
    EXPECT_EQ(channel.GetValue(), 0.0f);

    // A negative start delays the first loop.
    coreTimer delayed(1.0f, 3.0f, 1u);
    delayed.Play(true);
    delayed.SetValue(-0.333f);
    EXPECT_FALSE(delayed.Update(1.0f));
    EXPECT_NEAR(delayed.GetValue(), -0.033f, 1e-5f);
    EXPECT_NEAR(delayed.GetValueBackward(), 1.033f, 1e-5f);
}
