// Tests of GPU fences: pending and signalled states through a double of the driver's wait, and
// bounded waits that cannot block forever.
#include <gtest/gtest.h>

#include <atomic>

#include <dlfcn.h>

#include "engine/graphics/coreDataBuffer.h"
#include "engine/graphics/coreSync.h"
#include "tests/engine/graphics/coreGLTestSupport.h"

namespace
{
std::atomic<int> s_flushes = 0;
}

// glFlush is no GLEW entry point a double could replace; defined in the program, it takes the
// library's place for every call the program makes. It counts and hands on to the driver.
void GLAPIENTRY glFlush()
{
    s_flushes.fetch_add(1);
    static const auto driver = reinterpret_cast<void(GLAPIENTRY*)()>(dlsym(RTLD_NEXT, "glFlush"));
    if (driver) driver();
}

namespace
{
// The driver's answer to every wait while the double is installed.
class WaitDouble final
{
public:
    explicit WaitDouble(GLenum answer)
    {
        m_spy.SetHook([answer](GLsync, GLbitfield, GLuint64) { return answer; });
    }
    const coreGLSpy<&__glewClientWaitSync>& Spy() const { return m_spy; }

private:
    coreGLSpy<&__glewClientWaitSync> m_spy;
};

// A context with fences and one fence set.
class coreSyncFence : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!GLEW_ARB_sync) GTEST_SKIP() << "no fences on this context";
        ASSERT_TRUE(m_sync.Create());
    }

    coreGLTestEngine m_engine;
    coreSync m_sync;
};
}

TEST(coreSync, CheckWithoutFenceIsBadState)
{
    coreGLTestEngine engine;
    coreSync sync;
    EXPECT_FALSE(sync.IsPending());
    EXPECT_EQ(sync.Check(0u, GL_SYNC_FLUSH_COMMANDS_BIT), CORE_BAD_STATE);
}

TEST(coreSync, CreateWhilePendingKeepsTheOldFence)
{
    coreGLTestEngine engine;
    if (!GLEW_ARB_sync) GTEST_SKIP() << "no fences on this context";
    coreGLSpy<&__glewFenceSync> fences;
    coreGLSpy<&__glewDeleteSync> deletes;

    coreSync sync;
    EXPECT_TRUE(sync.Create());
    EXPECT_FALSE(sync.Create());
    EXPECT_TRUE(sync.IsPending());
    EXPECT_EQ(fences.GetCount(), 1);
    EXPECT_EQ(deletes.GetCount(), 0);
    glFinish();
    EXPECT_EQ(sync.Check(0u, GL_SYNC_FLUSH_COMMANDS_BIT), CORE_OK);
    EXPECT_EQ(deletes.GetCount(), 1);
}

TEST_F(coreSyncFence, UnsignalledFenceStaysPendingUntilItSignals)
{
    coreSync& sync = m_sync;
    {
        const WaitDouble pending(GL_TIMEOUT_EXPIRED);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(sync.Check(0u, GL_SYNC_FLUSH_COMMANDS_BIT), CORE_PENDING);
            EXPECT_TRUE(sync.IsPending());
        }
        const auto [fence, flags, timeout] = pending.Spy().GetCalls()[0];
        EXPECT_EQ(flags, static_cast<GLbitfield>(GL_SYNC_FLUSH_COMMANDS_BIT));
        EXPECT_EQ(timeout, 0u);
    }
    glFinish();
    EXPECT_EQ(sync.Check(0u, GL_SYNC_FLUSH_COMMANDS_BIT), CORE_OK);
    EXPECT_FALSE(sync.IsPending());
}

// Every answer but a time-out ends the fence, a failed wait too.
TEST(coreSync, AnyOtherAnswerEndsTheFence)
{
    coreGLTestEngine engine;
    if (!GLEW_ARB_sync) GTEST_SKIP() << "no fences on this context";
    for (const GLenum answer : {GLenum(GL_ALREADY_SIGNALED), GLenum(GL_CONDITION_SATISFIED), GLenum(GL_WAIT_FAILED)})
    {
        SCOPED_TRACE(answer);
        coreSync sync;
        ASSERT_TRUE(sync.Create());
        const WaitDouble driver(answer);
        EXPECT_EQ(sync.Check(0u, 0u), CORE_OK);
        EXPECT_FALSE(sync.IsPending());
    }
}

// Without fences the commands are flushed instead, so they still reach the GPU; a fence needs
// no flush of its own.
TEST(coreSync, WithoutFenceSupportCreateFlushesAndReportsNoFence)
{
    coreGLTestEngine engine;
    {
        const coreGLFlag flag(CORE_GL_FLAG(ARB_sync), false);
        coreGLSpy<&__glewFenceSync> fences;
        coreSync sync;
        const int before = s_flushes.load();
        EXPECT_FALSE(sync.Create());
        EXPECT_EQ(s_flushes.load() - before, 1);
        EXPECT_FALSE(sync.IsPending());
        EXPECT_EQ(fences.GetCount(), 0);
    }
    if (!GLEW_ARB_sync) return;
    coreSync sync;
    const int before = s_flushes.load();
    EXPECT_TRUE(sync.Create());
    EXPECT_EQ(s_flushes.load(), before);
}

// An unlimited wait is cut to the limit and flushes, so a fence nobody flushed still signals
// and one that never signals gives up.
TEST_F(coreSyncFence, UnlimitedWaitIsBoundedAndFlushes)
{
    coreSync& sync = m_sync;
    const WaitDouble never(GL_TIMEOUT_EXPIRED);
    EXPECT_EQ(sync.Check(~0ull, 0u), CORE_PENDING);
    const auto [fence, flags, timeout] = never.Spy().GetCalls()[0];
    EXPECT_EQ(timeout, CORE_SYNC_WAIT_LIMIT);
    EXPECT_NE(flags & GL_SYNC_FLUSH_COMMANDS_BIT, 0u);
}

// A fenced buffer waits for its last unmap's fence before a map, boundedly: a fence that never
// signals does not stop the map.
TEST(coreSync, FencedBufferMapWaitsBoundedForTheLastUnmap)
{
    coreGLTestEngine engine;
    if (!GLEW_ARB_sync) GTEST_SKIP() << "no fences on this context";
    coreDataBuffer buffer;
    buffer.Create(GL_UNIFORM_BUFFER, 64u, nullptr, CORE_BUFFER_PERSISTENT | CORE_BUFFER_FENCED);

    coreGLSpy<&__glewClientWaitSync> waits;
    buffer.Unmap(buffer.Map(0u, 64u, GL_MAP_UNSYNCHRONIZED_BIT));
    EXPECT_EQ(waits.GetCount(), 0);   // no fence before the first unmap

    waits.SetHook([](GLsync, GLbitfield, GLuint64) { return static_cast<GLenum>(GL_TIMEOUT_EXPIRED); });
    void* pointer = buffer.Map(0u, 64u, GL_MAP_UNSYNCHRONIZED_BIT);
    EXPECT_NE(pointer, nullptr);
    buffer.Unmap(pointer);
    ASSERT_EQ(waits.GetCount(), 1);
    EXPECT_LE(std::get<2>(waits.GetCalls()[0]), CORE_SYNC_WAIT_LIMIT);
    EXPECT_NE(std::get<1>(waits.GetCalls()[0]) & GL_SYNC_FLUSH_COMMANDS_BIT, 0u);
}
