// Tests of the log's GL part: debug output of each context written as log lists.
#include <gtest/gtest.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreConfig.h"
#include "engine/foundation/coreLog.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/foundation/coreUtility.h"
#include "engine/graphics/CoreGraphics.h"
#include "tests/engine/graphics/coreGLTestSupport.h"

namespace
{
// An invalid enum raises a debug message of the error type.
void RaiseError()
{
    glEnable(0x7FFFu);
}

std::string After(const std::string& text, const std::string& marker)
{
    const std::size_t at = text.find(marker);
    return at == std::string::npos ? std::string() : text.substr(at);
}
}

TEST(coreLogOpenGL, DebugModeWritesEveryMessageAsAList)
{
    coreGLTestEngine engine(coreGLTestOptions().System("DebugMode = true"));
    if (!GLEW_KHR_debug) GTEST_SKIP() << "no debug output on this context";
    RaiseError();

    const std::string list = After(engine.Log(), "<span class=\"list\">OpenGL Debug Message</span><ul>");
    ASSERT_FALSE(list.empty());
    const std::size_t end = list.find("</ul>");
    ASSERT_NE(end, std::string::npos);
    const std::string items = list.substr(0u, end);
    EXPECT_NE(items.find("<li><span class=\"gl\"><b>ID:</b>     "), std::string::npos);
    EXPECT_NE(items.find("<li><span class=\"gl\"><b>Source:</b> 0x8246</span></li>"), std::string::npos);   // the API
    EXPECT_NE(items.find("<li><span class=\"gl\"><b>Type:</b> 0x824C</span></li>"), std::string::npos);     // an error
    EXPECT_NE(items.find("<li><span class=\"gl\"><b>Severity:</b> 0x"), std::string::npos);
    EXPECT_EQ(coreCount(items, "<li>"), 5u);
    EXPECT_FALSE(Core::Log->IsListOpen());
}

// Debug builds always have debug output.
TEST(coreLogOpenGL, WithoutDebugModeNothingIsWrittenAndFalseIsSaved)
{
    coreGLTestEngine engine;
    RaiseError();
    glGetError();
    EXPECT_EQ(engine.Log().find("OpenGL Debug Message") != std::string::npos, CORE_BUILD_OPTION(_CORE_DEBUG_) && GLEW_KHR_debug);
    ASSERT_EQ(Core::Config->Save(), CORE_OK);
    EXPECT_NE(engine.Config().find("DebugMode = false"), std::string::npos);
}

// Without the warning bit no list is started; the items then go only into a list that is open.
TEST(coreLogOpenGL, MessagesFollowTheLogLevel)
{
    coreGLTestEngine engine(coreGLTestOptions().System("DebugMode = true"));
    if (!GLEW_KHR_debug) GTEST_SKIP() << "no debug output on this context";
    Core::Log->SetLevel(CORE_LOG_ERROR);
    RaiseError();
    EXPECT_EQ(engine.Log().find("OpenGL Debug Message"), std::string::npos);
    EXPECT_EQ(engine.Log().find("<li><span class=\"gl\">"), std::string::npos);

    Core::Log->SetLevel(CORE_LOG_ALL);
    Core::Log->ListStart(CORE_LOG_INFO, "Open List");
    Core::Log->SetLevel(CORE_LOG_ERROR);
    RaiseError();
    Core::Log->SetLevel(CORE_LOG_ALL);
    const std::string list = After(engine.Log(), "<span class=\"list\">Open List</span><ul>");
    EXPECT_NE(list.find("<li><span class=\"gl\"><b>Type:</b> 0x824C</span></li>"), std::string::npos);
    EXPECT_FALSE(Core::Log->IsListOpen());   // the message's list end closed it
}

// The resource context gets debug output on its own thread; its messages carry that thread.
TEST(coreLogOpenGL, ResourceContextMessagesComeFromTheResourceThread)
{
    coreGLTestEngine engine(coreGLTestOptions().Thread(true).System("DebugMode = true"));
    ASSERT_NE(Core::Graphics->GetResourceContext(), nullptr);
    engine.WaitForResourceThread();
    auto raised = std::make_shared<std::atomic<bool>>(false);
    Core::ResourceManager->AttachFunction([raised] {
        if (GLEW_KHR_debug) RaiseError();
        raised->store(true);
        return 0;
    });
    ASSERT_TRUE(engine.FramesUntil([&] { return raised->load(); }));
    if (!GLEW_KHR_debug) GTEST_SKIP() << "no debug output on this context";

    const std::string log = engine.Log();
    const std::size_t at = log.find("<span class=\"list\">OpenGL Debug Message</span>");
    ASSERT_NE(at, std::string::npos);
    const std::size_t start = log.rfind('\n', at) + 1u;
    EXPECT_NE(log.substr(start, at - start).find("<span class=\"thread2\">"), std::string::npos);
}
