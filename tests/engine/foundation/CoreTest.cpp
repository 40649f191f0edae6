// Tests of the engine root: start-up and shut-down order, the debug-mode rules and the fatal end.
// This program defines its own application object, so it runs apart from the other tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreApp.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreLog.h"
#include "tests/support/coreTestSupport.h"

namespace
{
// What the test application does and saw.
struct coreTestApplication
{
    int framesToRun = 3;
    std::vector<std::string> calls;
    bool applicationSetDuringInit = true;
};
coreTestApplication g_app;

// Runs the engine in a folder of its own and returns the log.
class coreRunFolder final
{
public:
    explicit coreRunFolder(const std::string& config = "")
    {
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_folder.GetPath());
        if (!config.empty()) coreWriteText("config.ini", config);
        std::filesystem::create_directories("data/languages");
        coreWriteText("data/languages/english.lng", "$TITLE=Vellunor");
    }
    ~coreRunFolder() { std::filesystem::current_path(m_previous); }

    std::string Log() const { return coreReadText(m_folder / "logfile.html"); }
    std::string Config() const { return coreReadText(m_folder / "config.ini"); }
    const coreTestFolder& GetFolder() const { return m_folder; }

private:
    coreTestFolder m_folder;
    std::filesystem::path m_previous;
};

int RunEngine(int frames)
{
    g_app = coreTestApplication();
    g_app.framesToRun = frames;
    Core::SetRandomSeed(7u);
    return Core::Run();
}

std::vector<std::string> InOrder(const std::string& text, const std::vector<std::string>& needles)
{
    std::vector<std::string> found;
    std::size_t position = 0u;
    for (const std::string& needle : needles)
    {
        const std::size_t at = text.find(needle, position);
        if (at == std::string::npos) break;
        found.push_back(needle);
        position = at + needle.size();
    }
    return found;
}
}

void CoreApp::Setup()
{
    g_app.calls.push_back("Setup");
    g_app.applicationSetDuringInit = g_app.applicationSetDuringInit && Core::Application == nullptr;
}

void CoreApp::Init()
{
    g_app.calls.push_back("Init");
    g_app.applicationSetDuringInit = g_app.applicationSetDuringInit && Core::Application == nullptr;
    if (g_app.framesToRun == 0)
    {
        SDL_Event quit = {};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
}

void CoreApp::Exit()
{
    g_app.calls.push_back("Exit");
}

void CoreApp::Move()
{
    g_app.calls.push_back("Move");
    if (--g_app.framesToRun <= 0) Core::System->Quit();
}

void CoreApp::Render()
{
    g_app.calls.push_back("Render");
}

TEST(Core, StartUpFramesAndShutDownInOrder)
{
    coreRunFolder folder("[System]\nDebugMode = on\n");
    EXPECT_EQ(RunEngine(2), 0);
    EXPECT_EQ(g_app.calls, (std::vector<std::string>{"Setup", "Init", "Move", "Render", "Move", "Render", "Exit"}));
    EXPECT_TRUE(g_app.applicationSetDuringInit);
    EXPECT_EQ(Core::Log, nullptr);
    EXPECT_EQ(Core::Config, nullptr);
    EXPECT_EQ(Core::System, nullptr);

    const std::vector<std::string> order = {
        "<span class=\"header\">Utilities</span>", "Configuration <span class=\"data\">&#40;config.ini&#41;</span> loaded",
        "Random Numbers <span class=\"data\">&#40;2048:7&#41;</span> generated", "<span class=\"header\">System Interface</span>",
        "<span class=\"header\">Graphics Interface</span>", "<span class=\"header\">Audio Interface</span>",
        "<span class=\"header\">Input Interface</span>", "<span class=\"header\">Managers</span>", "Memory Manager created",
        "Resource Manager created", "Object Manager created", "Language <span class=\"data\">&#40;data/languages/english.lng&#41;</span>",
        "<span class=\"header\">Application Init</span>", "<span class=\"header\">Application Run</span>",
        "<span class=\"header\">Shut Down</span>", "Object Manager destroyed", "Resource Manager destroyed", "Memory Manager destroyed",
        "Input Interface shut down", "Audio Interface shut down", "Graphics Interface shut down", "System Interface shut down",
        "Configuration <span class=\"data\">&#40;config.ini&#41;</span> saved"};
    EXPECT_EQ(InOrder(folder.Log(), order), order);
}

TEST(Core, ShutDownOrderHoldsWhenTheLoopEndsInTheFirstFrame)
{
    coreRunFolder folder;
    EXPECT_EQ(RunEngine(0), 0);
    EXPECT_EQ(g_app.calls, (std::vector<std::string>{"Setup", "Init", "Exit"}));
    const std::vector<std::string> order = {"Shut Down", "Object Manager destroyed", "Resource Manager destroyed", "Memory Manager destroyed", "Input Interface shut down",
                                            "Audio Interface shut down", "Graphics Interface shut down", "System Interface shut down", "saved"};
    EXPECT_EQ(InOrder(folder.Log(), order), order);
}

TEST(Core, DebugModeRules)
{
    const struct { const char* value; bool reduced; const char* saved; } cases[] = {
        {nullptr, true, "DebugMode = false"},
        {"On", false, "DebugMode = On"},
        {"yes please", false, "DebugMode = yes please"},
        {"2", true, "DebugMode = false"},
        {"false", true, "DebugMode = false"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.value ? row.value : "(missing)");
        coreRunFolder folder(row.value ? std::string("[System]\nDebugMode = ") + row.value + "\n" : std::string());
        EXPECT_EQ(RunEngine(3), 0);

        const std::string log = folder.Log();
        const std::size_t run = log.find("Application Run");
        const std::size_t shutDown = log.find("Shut Down");
        ASSERT_NE(run, std::string::npos);
        ASSERT_NE(shutDown, std::string::npos);
        const std::string loop = log.substr(run, shutDown - run);

        EXPECT_EQ(loop.find("Logging level reduced") != std::string::npos, row.reduced);
        EXPECT_NE(loop.find("Skipped Frame"), std::string::npos);   // warnings pass either way
        // Information lines of the shut-down are written again in full.
        EXPECT_NE(log.find("Object Manager destroyed", shutDown), std::string::npos);
        EXPECT_NE(folder.Config().find(row.saved), std::string::npos) << folder.Config();
    }
}

TEST(Core, LanguagePathFromTheConfiguration)
{
    {
        coreRunFolder folder;
        RunEngine(1);
        EXPECT_NE(folder.Config().find("Language = data/languages/english.lng"), std::string::npos);
    }
    {
        coreRunFolder folder("[System]\nLanguage =\n");
        RunEngine(1);
        EXPECT_NE(folder.Config().find("Language = \n"), std::string::npos);
    }
}

namespace
{
void QuietFatal(const char* text)
{
    std::fprintf(stderr, "fatal: %s\n", text);
}
}

TEST(CoreDeathTest, FatalStartLeavesTheConfigurationAndEndsWithMinusOne)
{
    coreRunFolder folder("[System]\nWidth = 123\n");
    const std::string before = folder.Config();
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "nosuchdriver", 1);
            coreLog::SetFatalHook(QuietFatal);
            RunEngine(1);
        },
        testing::ExitedWithCode(255), "fatal: SDL could not be initialized");
    EXPECT_EQ(folder.Config(), before);
    EXPECT_NE(folder.Log().find("<span class=\"error\">SDL could not be initialized"), std::string::npos);
    EXPECT_EQ(folder.Log().find("Shut Down"), std::string::npos);
}
