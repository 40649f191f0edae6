// Tests of the system interface: window set-up, the event pump and frame timing.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <SDL2/SDL.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreInput.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreConfig.h"
#include "engine/foundation/coreUtility.h"
#include "tests/support/coreTestSupport.h"

namespace
{
coreTestEngine::Options Window(const std::string& config = "")
{
    coreTestEngine::Options options;
    options.system = true;
    options.config = config;
    return options;
}

// Feeds the given raw frame durations, one per UpdateTime.
class coreFrameSource final
{
public:
    explicit coreFrameSource(float seconds) { CoreSystem::SetFrameTimeSource([this] { return m_seconds; }); m_seconds = seconds; }
    ~coreFrameSource() { CoreSystem::SetFrameTimeSource(nullptr); }
    void Set(float seconds) { m_seconds = seconds; }

private:
    float m_seconds = 0.0f;
};
}

TEST(CoreSystem, FirstTwoFramesAreSkippedThenTimeIsSmoothed)
{
    coreTestEngine engine(Window());
    coreFrameSource source(0.02f);

    Core::System->UpdateTime();
    EXPECT_EQ(Core::System->GetTime(-1), 0.0f);
    Core::System->UpdateTime();
    EXPECT_EQ(Core::System->GetTime(-1), 0.0f);
    EXPECT_EQ(Core::System->GetCurrentFrame(), 2u);

    Core::System->UpdateTime();
    EXPECT_FLOAT_EQ(Core::System->GetTime(-1), 0.15f * 0.02f);
    Core::System->UpdateTime();
    EXPECT_FLOAT_EQ(Core::System->GetTime(-1), 0.85f * (0.15f * 0.02f) + 0.15f * 0.02f);
    EXPECT_DOUBLE_EQ(Core::System->GetTotalTime(), static_cast<double>(0.15f * 0.02f) + static_cast<double>(0.85f * (0.15f * 0.02f) + 0.15f * 0.02f));

    const std::string lines = engine.GetLog().Lines();
    EXPECT_NE(lines.find("Skipped Frame <span class=\"data\">&#40;0:0.000000:0.020000&#41;</span>"), std::string::npos) << lines;
    EXPECT_NE(lines.find("Skipped Frame <span class=\"data\">&#40;1:0.000000:0.020000&#41;</span>"), std::string::npos);
}

TEST(CoreSystem, LongFrameIsSkippedButCounted)
{
    coreTestEngine engine(Window());
    coreFrameSource source(0.01f);
    for (int i = 0; i < 3; ++i) Core::System->UpdateTime();
    const double total = Core::System->GetTotalTime();

    source.Set(0.25f);
    Core::System->UpdateTime();
    EXPECT_EQ(Core::System->GetTime(-1), 0.0f);
    EXPECT_EQ(Core::System->GetTotalTime(), total);
    EXPECT_EQ(Core::System->GetCurrentFrame(), 4u);
}

TEST(CoreSystem, ChannelsScaleTheFrameTime)
{
    coreTestEngine engine(Window());
    coreFrameSource source(0.1f);
    Core::System->SetTimeSpeed(0, 2.0f);
    Core::System->SetTimeSpeed(1, 0.0f);
    for (int i = 0; i < 4; ++i) Core::System->UpdateTime();

    const float frame = Core::System->GetTime(-1);
    EXPECT_GT(frame, 0.0f);
    EXPECT_FLOAT_EQ(Core::System->GetTime(0), 2.0f * frame);
    EXPECT_EQ(Core::System->GetTime(1), 0.0f);
    EXPECT_FLOAT_EQ(Core::System->GetTime(3), frame);
}

TEST(CoreSystem, SingleDisplayModeSetsTheResolution)
{
    // Xvfb offers exactly its screen size, whatever the configuration asks.
    coreTestEngine engine(Window("[System]\nWidth = 640\nHeight = 480\n"));
    SDL_DisplayMode desktop = {};
    SDL_GetDesktopDisplayMode(0, &desktop);
    ASSERT_EQ(Core::System->GetAvailableResolutions().size(), 1u);
    EXPECT_EQ(Core::System->GetResolution(), coreVector2(static_cast<float>(desktop.w), static_cast<float>(desktop.h)));

    int width = 0, height = 0;
    SDL_GetWindowSize(Core::System->GetWindow(), &width, &height);
    EXPECT_EQ(width, desktop.w);
    EXPECT_EQ(height, desktop.h);
    EXPECT_NE(engine.GetLog().Lines().find("Desktop"), std::string::npos);
}

// llvmpipe gives 4 samples for any multisampling, which halve its frame rate: its window gets
// none (the graphics interface names it in its line on the renderer), and the configured value
// stays for every other renderer. softpipe (the
// same Mesa library) stands in for another renderer; it has no multisampled visual at all, so
// the configured samples show as the retry of the window without them. One test per row: each
// starts a renderer, which is slow under the thread sanitizer.
struct coreMultisamplingCase
{
    const char* driver;   // GALLIUM_DRIVER, none for the default (llvmpipe)
    const char* samples;
    bool held;
    bool retried;
};

class CoreSystemMultisampling : public ::testing::TestWithParam<coreMultisamplingCase>
{
};

TEST_P(CoreSystemMultisampling, SoftwareRendererWindowGetsNone)
{
    const coreMultisamplingCase& row = GetParam();
    if (row.driver) setenv("GALLIUM_DRIVER", row.driver, 1);
    {
        coreTestEngine engine(Window(std::string("[Graphics]\nAntiAliasing = ") + row.samples + "\n"));
        SDL_GLContext context = SDL_GL_CreateContext(Core::System->GetWindow());
        int samples = -1;
        if (context) SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
        SDL_GL_MakeCurrent(Core::System->GetWindow(), nullptr);
        if (context) SDL_GL_DeleteContext(context);

        EXPECT_NE(context, nullptr) << SDL_GetError();
        EXPECT_EQ(samples, 0);
        const std::string lines = engine.GetLog().Lines();
        EXPECT_EQ(Core::System->IsMultisamplingLeftOff(), row.held);
        EXPECT_EQ(lines.find("Problems creating main window") != std::string::npos, row.retried) << lines;
        EXPECT_EQ(Core::Config->GetString("Graphics", "AntiAliasing", ""), row.samples);
    }
    unsetenv("GALLIUM_DRIVER");
}

INSTANTIATE_TEST_SUITE_P(Renderers, CoreSystemMultisampling,
                         ::testing::Values(coreMultisamplingCase{nullptr, "2", true, false}, coreMultisamplingCase{nullptr, "0", false, false},
                                           coreMultisamplingCase{"softpipe", "2", false, true}));

TEST(CoreSystem, FullscreenModeChoosesTheWindowFlags)
{
    const struct { const char* value; Uint32 flag; } cases[] = {
        {"0", 0u}, {"1", SDL_WINDOW_BORDERLESS}, {"2", SDL_WINDOW_FULLSCREEN}, {"7", 0u}, {"258", 0u}, {"-254", 0u}, {"garbage", 0u},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.value);
        coreTestEngine engine(Window(std::string("[System]\nFullscreen = ") + row.value + "\n"));
        const Uint32 flags = SDL_GetWindowFlags(Core::System->GetWindow()) & (SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN);
        EXPECT_EQ(flags, row.flag);
    }
}

TEST(CoreSystem, ClosingAnotherWindowKeepsTheProgramAndThatWindow)
{
    coreTestEngine engine(Window());
    SDL_Window* other = SDL_CreateWindow("other", 0, 0, 10, 10, SDL_WINDOW_HIDDEN);
    ASSERT_NE(other, nullptr);

    // The pump never destroys a window it does not own: its owner still holds it.
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = SDL_GetWindowID(other);
    SDL_PushEvent(&event);
    EXPECT_TRUE(Core::System->UpdateEvents());
    EXPECT_EQ(SDL_GetWindowFromID(event.window.windowID), other);
    SDL_DestroyWindow(other);

    event.window.windowID = SDL_GetWindowID(Core::System->GetWindow());
    SDL_PushEvent(&event);
    EXPECT_FALSE(Core::System->UpdateEvents());
    EXPECT_NE(SDL_GetWindowFromID(event.window.windowID), nullptr);
}

TEST(CoreSystem, RefusedEventEndsPollingForTheFrame)
{
    coreTestEngine engine(Window());
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    SDL_Event key = {};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_PRINTSCREEN;
    SDL_PushEvent(&key);
    key.key.keysym.scancode = SDL_SCANCODE_A;
    SDL_PushEvent(&key);

    EXPECT_TRUE(Core::System->UpdateEvents());
    Core::Input->UpdateButtons();
    EXPECT_TRUE(Core::Input->GetKeyboardButton(SDL_SCANCODE_PRINTSCREEN, CORE_BUTTON_PRESS));
    EXPECT_FALSE(Core::Input->GetKeyboardButton(SDL_SCANCODE_A, CORE_BUTTON_RAW));

    EXPECT_TRUE(Core::System->UpdateEvents());
    EXPECT_TRUE(Core::Input->GetKeyboardButton(SDL_SCANCODE_A, CORE_BUTTON_RAW));
}

TEST(CoreSystem, QuitEndsThePump)
{
    coreTestEngine engine(Window());
    EXPECT_TRUE(Core::System->UpdateEvents());
    Core::System->Quit();
    EXPECT_FALSE(Core::System->UpdateEvents());
}

// Ctrl+C or a TERM asks for a quit; one more during the shut-down (after SDL has shut down,
// before the settings are saved) must not end the process: the game's own handling of quit
// signals lasts to the end. A second system interface (an engine reset starts SDL again) keeps
// it too.
TEST(CoreSystemDeathTest, QuitSignalsQuitAndChangeNothingAfterTheShutDown)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
    {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(
            {
                int quits = 0;
                for (int start = 0; start < 2; ++start)
                {
                    {
                        coreTestEngine engine(Window());
                        raise(signal);
                        if (!Core::System->UpdateEvents()) ++quits;
                    }
                    raise(signal);
                    raise(signal);
                    // Taken by nobody: the next start must not see it as its own.
                    coreUtility::TakeQuitSignal();
                }
                std::fprintf(stderr, "quits: %d, still running\n", quits);
                std::_Exit(0);
            },
            testing::ExitedWithCode(0), "quits: 2, still running");
    }
}
