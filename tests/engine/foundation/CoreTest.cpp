// Tests of the engine root: start-up and shut-down order, the debug-mode rules and the fatal end.
// This program defines its own application object, so it runs apart from the other tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <sys/resource.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreApp.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreLog.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/graphics/CoreGraphics.h"
#include "engine/graphics/coreProgram.h"
#include "engine/graphics/coreShader.h"
#include "tests/support/coreTestSupport.h"

namespace
{
// What the test application does and saw.
struct coreTestApplication
{
    int framesToRun = 3;
    std::vector<std::string> calls;
    bool applicationSetDuringInit = true;

    // Extra work of single tests: at the end of Init, in Move (with the frame's number from 0)
    // and at the start of Exit.
    std::function<void()> init;
    std::function<void(int)> move;
    std::function<void()> exit;
    int frame = 0;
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

int RunEngine(int frames, coreTestApplication application = {})
{
    g_app = std::move(application);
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
    // Like the game, the set-up puts camera and view in place (a reset runs it again).
    Core::Graphics->SetCamera(coreVector3(0.0f, -70.0f, 51.0f), coreVector3(0.0f, 70.0f, -51.0f), coreVector3(0.0f, 0.0f, 1.0f));
    Core::Graphics->SetView(coreVector2(0.0f, 0.0f), 0.9599311f, 0.1f, 700.0f);

    const bool initDone = std::find(g_app.calls.begin(), g_app.calls.end(), "Init") != g_app.calls.end();
    g_app.calls.push_back("Setup");
    if (!initDone) g_app.applicationSetDuringInit = g_app.applicationSetDuringInit && Core::Application == nullptr;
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
    if (g_app.init) g_app.init();
}

void CoreApp::Exit()
{
    if (g_app.exit) g_app.exit();
    g_app.calls.push_back("Exit");
}

void CoreApp::Move()
{
    g_app.calls.push_back("Move");
    if (g_app.move) g_app.move(g_app.frame);
    ++g_app.frame;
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
        if (row.reduced)
        {
            // From the reduction to the shut-down's header the main thread writes only warnings and
            // errors. The resource thread starts during start-up and may pass its level test just
            // before the reduction, so its lines are not judged here.
            const std::size_t reduced = log.find('\n', log.find("Logging level reduced"));
            const std::size_t header = log.rfind('\n', shutDown);
            for (std::size_t start = reduced + 1u; start < header; start = log.find('\n', start) + 1u)
            {
                const std::string line = log.substr(start, log.find('\n', start) - start);
                if (line.find("<span class=\"thread2\">") != std::string::npos) continue;
                EXPECT_NE(line.find("<span class=\"warning\">"), std::string::npos) << line;
            }
        }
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

namespace
{
class coreTestRelation final : public coreResourceRelation
{
public:
    void Reset(bool init) override { calls += init ? "T" : "F"; }
    std::string calls;
};

// What the engine keeps across a reset, read from the interfaces alive at the time.
struct coreKeptState
{
    coreVector3 camPosition, camDirection, camOrientation;
    coreMatrix4 camera, perspective;
    coreVector4 resolution;
    float fieldOfView = 0.0f, nearClip = 0.0f, farClip = 0.0f;
    coreLight lights[CORE_GRAPHICS_LIGHTS];
    float timeSpeeds[CORE_SYSTEM_TIMES] = {};
    double totalTime = 0.0;
    std::uint32_t frame = 0u;

    static coreKeptState Read()
    {
        coreKeptState state;
        state.camPosition = Core::Graphics->GetCamPosition();
        state.camDirection = Core::Graphics->GetCamDirection();
        state.camOrientation = Core::Graphics->GetCamOrientation();
        state.camera = Core::Graphics->GetCamera();
        state.perspective = Core::Graphics->GetPerspective();
        state.resolution = Core::Graphics->GetResolution();
        state.fieldOfView = Core::Graphics->GetFOV();
        state.nearClip = Core::Graphics->GetNearClip();
        state.farClip = Core::Graphics->GetFarClip();
        for (int i = 0; i < CORE_GRAPHICS_LIGHTS; ++i) state.lights[i] = Core::Graphics->GetLight(static_cast<std::uint8_t>(i));
        for (int i = 0; i < CORE_SYSTEM_TIMES; ++i) state.timeSpeeds[i] = Core::System->GetTimeSpeed(i);
        state.totalTime = Core::System->GetTotalTime();
        state.frame = Core::System->GetCurrentFrame();
        return state;
    }
};

void ExpectSameState(const coreKeptState& before, const coreKeptState& after)
{
    EXPECT_EQ(after.camPosition, before.camPosition);
    EXPECT_EQ(after.camDirection, before.camDirection);
    EXPECT_EQ(after.camOrientation, before.camOrientation);
    // The matrices follow, so the values went in through the setters.
    EXPECT_EQ(after.camera, before.camera);
    EXPECT_EQ(after.perspective, before.perspective);
    EXPECT_EQ(after.resolution, before.resolution);
    EXPECT_EQ(after.fieldOfView, before.fieldOfView);
    EXPECT_EQ(after.nearClip, before.nearClip);
    EXPECT_EQ(after.farClip, before.farClip);
    for (int i = 0; i < CORE_GRAPHICS_LIGHTS; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(after.lights[i].position, before.lights[i].position);
        EXPECT_EQ(after.lights[i].direction, before.lights[i].direction);
        EXPECT_EQ(after.lights[i].value, before.lights[i].value);
    }
    for (int i = 0; i < CORE_SYSTEM_TIMES; ++i) EXPECT_EQ(after.timeSpeeds[i], before.timeSpeeds[i]);
    EXPECT_EQ(after.totalTime, before.totalTime);
    EXPECT_EQ(after.frame, before.frame);
}
}

TEST(Core, ResetKeepsViewCameraLightsAndTimeAndTellsTheRelations)
{
    coreRunFolder folder("[System]\nDebugMode = on\n");
    CoreSystem::SetFrameTimeSource([] { return 0.02f; });

    std::unique_ptr<coreTestRelation> relation;
    coreKeptState before, after;
    std::uint32_t framesAtExit = 0u;
    std::string relationCalls;

    coreTestApplication application;
    application.init = [&] { relation = std::make_unique<coreTestRelation>(); };
    application.move = [&](int frame) {
        if (frame != 3) return;

        // State the game has built up by now, all of it different from what Setup sets.
        Core::System->SetTimeSpeed(0, 0.5f);
        Core::System->SetTimeSpeed(1, 0.0f);
        Core::System->SetTimeSpeed(3, 2.5f);
        Core::Graphics->SetCamera(coreVector3(1.0f, 2.0f, 3.0f), coreVector3(0.0f, 1.0f, 0.0f), coreVector3(0.0f, 0.0f, 1.0f));
        Core::Graphics->SetView(coreVector2(0.0f, 0.0f), 1.2f, 0.5f, 300.0f);
        Core::Graphics->SetLight(2u, coreVector4(1.0f, 2.0f, 3.0f, 4.0f), coreVector4(0.0f, 0.0f, 1.0f, 0.5f), coreVector4(0.1f, 0.2f, 0.3f, 1.0f));
        before = coreKeptState::Read();
        ASSERT_GT(before.totalTime, 0.0);

        Core::Reset();
        after = coreKeptState::Read();
        relationCalls = relation->calls;
    };
    application.exit = [&] {
        framesAtExit = Core::System->GetCurrentFrame();
        relation.reset();
    };
    EXPECT_EQ(RunEngine(6, std::move(application)), 0);
    CoreSystem::SetFrameTimeSource(nullptr);

    ExpectSameState(before, after);
    EXPECT_EQ(relationCalls, "FT");
    // The frame count goes on from where it stood, over the frames after the reset.
    EXPECT_EQ(framesAtExit, 6u);
    EXPECT_EQ(std::count(g_app.calls.begin(), g_app.calls.end(), "Setup"), 2);

    const std::vector<std::string> order = {"Reset started", "System Interface shut down", "<span class=\"header\">System Interface</span>",
                                            "<span class=\"header\">Graphics Interface</span>", "<span class=\"header\">Input Interface</span>", "Reset finished"};
    EXPECT_EQ(InOrder(folder.Log(), order), order);
}

TEST(Core, MainThreadRunsTheTasksOfAResourceThreadThatCannotStart)
{
    coreRunFolder folder;
    int taskRuns = 0;
    coreTestApplication application;
    application.init = [&] { Core::ResourceManager->AttachFunction([&] { return ++taskRuns < 3 ? 1 : 0; }); };

    // Set before the engine starts: no thread can get a stack of a terabyte.
    SDL_SetHint(SDL_HINT_THREAD_STACK_SIZE, "1099511627776");
    EXPECT_EQ(RunEngine(5, std::move(application)), 0);
    SDL_SetHint(SDL_HINT_THREAD_STACK_SIZE, nullptr);

    EXPECT_EQ(taskRuns, 3);
    EXPECT_NE(folder.Log().find("Could not start thread <span class=\"data\">&#40;resource_thread&#41;</span>"), std::string::npos);
}

namespace
{
// Runs the engine for the frames with the hook called in each frame's move; the display's held
// rate, the seconds from the first frame to the last and the log.
struct coreHeldRun
{
    int rate = 0;
    double seconds = 0.0;
    std::string log;
};
coreHeldRun RunHeldFrames(int frames, const std::function<void()>& hook)
{
    coreRunFolder folder("[System]\nDebugMode = on\n[Graphics]\nAntiAliasing = 0\n");
    coreHeldRun run;
    std::uint64_t first = 0u, last = 0u;

    coreTestApplication application;
    application.move = [&](int frame) {
        hook();
        if (frame == 0) first = SDL_GetPerformanceCounter();
        if (frame == frames - 1) last = SDL_GetPerformanceCounter();
        run.rate = Core::System->GetHeldFrameRate();
    };
    EXPECT_EQ(RunEngine(frames, std::move(application)), 0);
    run.seconds = static_cast<double>(last - first) / static_cast<double>(SDL_GetPerformanceFrequency());
    run.log = folder.Log();
    return run;
}
}

// Under Xvfb no swap interval can be set, so the swap returns at once: the main loop holds each
// frame to the display's refresh period instead of running as fast as it can. Only a lower
// bound of the time is checked; a busy machine can make the frames slower, never faster.
TEST(Core, WithoutVerticalSynchronizationFramesAreHeldToTheRefreshRate)
{
    constexpr int FRAMES = 31;
    const coreHeldRun run = RunHeldFrames(FRAMES, [] {});

    ASSERT_GT(run.rate, 0);
    EXPECT_LE(run.rate, 1000);
    EXPECT_GE(run.seconds, 0.9 * (FRAMES - 1) / run.rate) << run.rate << " Hz";
    EXPECT_NE(run.log.find("Frame rate held at " + std::to_string(run.rate) + " Hz without vertical synchronization"), std::string::npos);
}

// Idle frames are held at the idle rate where it is below the display's, and an idle rate above
// the display's does not make them faster (only lower bounds of the time are checked, as above).
TEST(Core, IdleFramesAreHeldAtTheLowerOfTheTwoRates)
{
    const struct
    {
        int idleRate;
        bool lowerThanDisplay;
    } cases[] = {{15, true}, {1000, false}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.idleRate);
        constexpr int FRAMES = 16;
        const coreHeldRun run = RunHeldFrames(FRAMES, [&row] {
            Core::System->SetIdleFrameRate(row.idleRate);
            Core::System->SetFrameIdle(true);
        });

        ASSERT_GT(run.rate, 0);
        const int expected = row.lowerThanDisplay ? row.idleRate : run.rate;
        EXPECT_GE(run.seconds, 0.9 * (FRAMES - 1) / expected) << run.rate << " Hz display";
    }
}

// Tests that feed their own frame times run their frames at once.
TEST(Core, SimulatedFrameTimesAreNotHeld)
{
    coreRunFolder folder("[System]\nDebugMode = on\n[Graphics]\nAntiAliasing = 0\n");
    CoreSystem::SetFrameTimeSource([] { return 0.02f; });
    int rate = -1;
    coreTestApplication application;
    application.move = [&](int) { rate = Core::System->GetHeldFrameRate(); };
    EXPECT_EQ(RunEngine(5, std::move(application)), 0);
    CoreSystem::SetFrameTimeSource(nullptr);

    EXPECT_EQ(rate, 0);
    EXPECT_EQ(folder.Log().find("Frame rate held"), std::string::npos);
}

namespace
{
// The lines of the output (each with its line end) that start with one of the prefixes, in order.
std::string LinesStartingWith(const std::string& output, std::initializer_list<const char*> prefixes)
{
    std::string lines;
    for (std::size_t start = 0u; start < output.size();)
    {
        const std::size_t end = output.find('\n', start);
        const std::string line = output.substr(start, end == std::string::npos ? std::string::npos : end + 1u - start);
        for (const char* prefix : prefixes)
        {
            if (line.rfind(prefix, 0u) == 0u)
            {
                lines += line;
                break;
            }
        }
        start = end == std::string::npos ? output.size() : end + 1u;
    }
    return lines;
}

// A vertex and a fragment shader that compile on any context the engine makes, and a program of
// each pair registered as the game registers its programs; the pointers keep them referenced,
// so the start's load pass links them.
std::vector<coreResourcePtr<coreProgram>> g_programs;

void WriteShaders(const std::string& globalCode)
{
    std::filesystem::create_directories("data/shaders");
    coreWriteText("data/shaders/global.glsl", globalCode);
    coreWriteText("data/shaders/plain.vert", "void main() { gl_Position = vec4(0.0); }\n");
    coreWriteText("data/shaders/plain.frag", "out vec4 o_color;\nvoid main() { o_color = vec4(1.0); }\n");
    coreWriteText("data/shaders/broken.frag", "this is no shader {\n");
}

// The program named "vertex+fragment" by required is one the application cannot go without.
coreTestApplication WithPrograms(const std::vector<std::pair<const char*, const char*>>& programs, const std::string& required = "")
{
    coreTestApplication application;
    application.init = [programs, required]
    {
        for (const char* shader : {"plain.vert", "plain.frag", "broken.frag"})
            Core::ResourceManager->Load<coreShader>(shader, false, (std::string("data/shaders/") + shader).c_str());
        for (const auto& [vertex, fragment] : programs)
        {
            const std::string name = std::string(vertex) + "+" + fragment;
            coreResourceHandle* handle = Core::ResourceManager->Load<coreProgram>(name.c_str(), true, nullptr);
            coreProgram* program = static_cast<coreProgram*>(handle->resource.get());
            program->AttachShader(vertex);
            program->AttachShader(fragment);
            program->Finish();
            if (name == required) program->SetRequired();
            g_programs.emplace_back(handle);
        }
    };
    application.exit = []
    { g_programs.clear(); };
    return application;
}
}

// A damaged "data/shaders/global.glsl" fails every shader, so no program links and the game would
// run in a black window. The start ends with the fatal error instead (exit code -1).
TEST(CoreDeathTest, StartWithoutAProgramThatLinksEndsWithTheFatalError)
{
    coreRunFolder folder;
    WriteShaders("this is no shader code {\n");
    EXPECT_EXIT(
        {
            coreLog::SetFatalHook(QuietFatal);
            RunEngine(3, WithPrograms({{"plain.vert", "plain.frag"}, {"plain.vert", "broken.frag"}}));
        },
        testing::ExitedWithCode(255), "fatal: No shader program could be linked");
    EXPECT_NE(folder.Log().find("<span class=\"error\">No shader program could be linked"), std::string::npos);
    EXPECT_NE(folder.Log().find("could not be compiled"), std::string::npos);
    EXPECT_EQ(folder.Log().find("Application Run"), std::string::npos);
}

// One program that links is enough to draw something: the game runs.
TEST(Core, StartWithOneProgramThatLinksRuns)
{
    coreRunFolder folder;
    WriteShaders("#define CORE_TEST_GLOBAL (1)\n");
    EXPECT_EQ(RunEngine(3, WithPrograms({{"plain.vert", "broken.frag"}, {"plain.vert", "plain.frag"}})), 0);
    EXPECT_NE(folder.Log().find("Program <span class=\"data\">&#40;plain.vert:plain.frag"), std::string::npos);
    EXPECT_NE(folder.Log().find("Shut Down"), std::string::npos);
}

// Without the shared shader code the shaders that need it fail and the others draw wrongly: a
// game with half its programs shows pages nobody can use, so the start ends with the fatal
// error, although a program that needs no shared code links.
TEST(CoreDeathTest, StartWithoutTheSharedShaderCodeEndsWithTheFatalError)
{
    for (const bool empty : {true, false})
    {
        SCOPED_TRACE(empty ? "empty" : "missing");
        coreRunFolder folder;
        WriteShaders("");
        if (!empty) std::filesystem::remove("data/shaders/global.glsl");
        EXPECT_EXIT(
            {
                coreLog::SetFatalHook(QuietFatal);
                RunEngine(3, WithPrograms({{"plain.vert", "plain.frag"}}));
            },
            testing::ExitedWithCode(255), "fatal: Shader \\(data/shaders/global.glsl\\) could not be loaded");
        EXPECT_NE(folder.Log().find("Program <span class=\"data\">&#40;plain.vert:plain.frag"), std::string::npos);
        EXPECT_EQ(folder.Log().find("Application Run"), std::string::npos);
    }
}

// A program the application requires (the menu's) that does not link ends the start, naming
// it, while another program that links would draw the rest; one that is not required only warns
// (StartWithOneProgramThatLinksRuns).
TEST(CoreDeathTest, StartWithARequiredProgramThatFailsEndsWithTheFatalError)
{
    coreRunFolder folder;
    WriteShaders("#define CORE_TEST_GLOBAL (1)\n");
    EXPECT_EXIT(
        {
            coreLog::SetFatalHook(QuietFatal);
            RunEngine(3, WithPrograms({{"plain.vert", "plain.frag"}, {"plain.vert", "broken.frag"}}, "plain.vert+broken.frag"));
        },
        testing::ExitedWithCode(255), "fatal: Program \\(plain.vert:broken.frag\\) could not be linked, and the game cannot be used without it");
    EXPECT_NE(folder.Log().find("<span class=\"error\">Program"), std::string::npos);
    EXPECT_EQ(folder.Log().find("Application Run"), std::string::npos);
}

// Without a log no warning reaches the player: one line on standard error says so, and whether
// settings and records can be saved. Mode bits do not stop root (CI), so folders stand where the
// files should be: a folder cannot be opened as the log, and a "config.ini" that is a folder is
// kept, so nothing can be saved.
TEST(Core, UnwritableLogIsReportedOnceOnStandardError)
{
    const struct
    {
        const char* name;
        bool logBlocked;
        bool configBlocked;
        bool firstLineLost;
        const char* expected;
    } cases[] = {
        {"neither log nor settings", true, true, false, "Log (logfile.html) could not be written (Is a directory): settings and records are not saved\n"},
        {"no log", true, false, false, "Log (logfile.html) could not be written (Is a directory)\n"},
        // The log is made, and its first line is the first write that fails.
        {"first line lost", false, false, true, "Log (logfile.html) could not be written (File too large)\n"},
        {"both", false, false, false, ""},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        coreRunFolder folder;
        if (row.logBlocked) std::filesystem::create_directory("logfile.html");
        if (row.configBlocked) std::filesystem::create_directory("config.ini");

        // A file size limit of just the log's head: every write past it fails (without the
        // signal that would end the process), also for root.
        rlimit old = {};
        getrlimit(RLIMIT_FSIZE, &old);
        void (*oldSignal)(int) = SIG_DFL;
        if (row.firstLineLost)
        {
            {
                const coreLog probe("head.html");
            }
            rlimit limit = old;
            limit.rlim_cur = static_cast<rlim_t>(std::filesystem::file_size("head.html"));
            oldSignal = std::signal(SIGXFSZ, SIG_IGN);
            setrlimit(RLIMIT_FSIZE, &limit);
        }

        testing::internal::CaptureStderr();
        EXPECT_EQ(RunEngine(1), 0);
        const std::string output = testing::internal::GetCapturedStderr();
        if (row.firstLineLost)
        {
            setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, oldSignal);
        }

        EXPECT_EQ(LinesStartingWith(output, {"Log ("}), row.expected) << output;
    }
}

// The disk fills up while the game runs: the log's lines stop reaching the file, and at the quit
// "config.ini" cannot be saved either. Standard error says both, the log once: otherwise the
// player never learns that settings and records were lost. (/dev/full fails every write as a
// full disk does; a folder in the place of "config.ini" makes its save fail, also for root.)
TEST(Core, LogLostToAFullDiskAndAFailedSaveAreSaidOnStandardError)
{
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    coreRunFolder folder;
    coreTestApplication application;
    application.move = [](int frame)
    {
        if (frame != 0) return;
        std::filesystem::remove("logfile.html");
        std::filesystem::create_symlink("/dev/full", "logfile.html");
        std::filesystem::create_directory("config.ini");
    };

    testing::internal::CaptureStderr();
    EXPECT_EQ(RunEngine(3, std::move(application)), 0);
    const std::string output = testing::internal::GetCapturedStderr();

    EXPECT_EQ(LinesStartingWith(output, {"Log (", "Configuration ("}), "Log (logfile.html) could not be written (No space left on device)\nConfiguration (config.ini) could not be saved\n") << output;
}
