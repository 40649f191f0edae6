// Shared helpers of the test programs.
#include "tests/support/coreTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <fstream>
#include <iterator>
#include <sstream>

#include <SDL2/SDL_timer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreInput.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreConfig.h"
#include "engine/foundation/coreLog.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/graphics/CoreGraphics.h"
#include "engine/objects/coreObjectManager.h"

namespace
{
// A discovered test takes a single environment entry, so the GL 2.1 registrations set only
// MESA_GL_VERSION_OVERRIDE; the matching shading-language version is set here, before any
// test makes a context.
const bool s_glslOverride = [] {
    const char* version = std::getenv("MESA_GL_VERSION_OVERRIDE");
    if (version && std::strcmp(version, "2.1") == 0) setenv("MESA_GLSL_VERSION_OVERRIDE", "120", 0);
    return true;
}();
}

namespace
{
// The test program's own process; a death test's child is another one.
const pid_t s_programProcess = getpid();

// A death test's child ends without running destructors, so the folders it makes carry the
// number of the process that waits for it, which removes them when the test ends: a child forked
// at the death test has that process as its start, one started again for a "threadsafe" death
// test runs the test afresh and has it as its parent.
pid_t DeathTestParent()
{
    if (!GTEST_FLAG_GET(internal_run_death_test).empty()) return getppid();
    if (getpid() != s_programProcess) return s_programProcess;
    return 0;
}

std::string DeathTestPrefix(pid_t parent)
{
    return "vellunor-test-" + std::to_string(parent) + "-death-";
}

class coreDeathTestCleaner final : public testing::EmptyTestEventListener
{
public:
    void OnTestEnd(const testing::TestInfo&) override { coreRemoveDeathTestFolders(); }
};

const bool s_cleanerInstalled = []
{
    testing::UnitTest::GetInstance()->listeners().Append(new coreDeathTestCleaner());
    return true;
}();
}

coreTestFolder::coreTestFolder()
{
    const pid_t parent = DeathTestParent();
    const std::string name = parent ? DeathTestPrefix(parent) + "XXXXXX" : "vellunor-test-XXXXXX";
    std::string pattern = (std::filesystem::temp_directory_path() / name).string();
    if (mkdtemp(pattern.data())) m_path = pattern;
}

void coreRemoveDeathTestFolders()
{
    if (DeathTestParent()) return;

    std::error_code error;
    const std::string prefix = DeathTestPrefix(getpid());
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), error))
    {
        if (entry.path().filename().string().rfind(prefix, 0u) == 0u) found.push_back(entry.path());
    }
    for (const std::filesystem::path& path : found) std::filesystem::remove_all(path, error);
}

coreTestFolder::~coreTestFolder()
{
    std::error_code error;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, error);
}

std::string coreReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::uint8_t> coreReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void coreWriteText(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
}

void coreWriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

coreTestLog::coreTestLog()
: m_path(m_folder / "logfile.html")
{
    delete Core::Log;
    Core::Log = new coreLog(m_path.c_str());
}

coreTestLog::~coreTestLog()
{
    delete Core::Log;
    Core::Log = nullptr;
}

std::string coreTestLog::Lines() const
{
    const std::string text = Text();
    const std::size_t start = text.find("<b>Started on:</b>");
    if (start == std::string::npos) return text;
    const std::size_t end = text.find('\n', start);
    return end == std::string::npos ? std::string() : text.substr(end + 1u);
}

coreTestEngine::coreTestEngine(const Options& options)
{
    const std::string config = m_log.GetFolder() / "config.ini";
    if (!options.config.empty()) coreWriteText(config, options.config);
    Core::Config = new coreConfig(config.c_str());
    if (options.system)
    {
        Core::System = new CoreSystem();
        if (options.graphics) Core::Graphics = new CoreGraphics();
        Core::Input = new CoreInput();
    }
    if (options.resourceManager) Core::ResourceManager = new coreResourceManager();
    if (options.objectManager && Core::Graphics && Core::ResourceManager) Core::ObjectManager = new coreObjectManager();
}

coreTestEngine::~coreTestEngine()
{
    delete Core::ObjectManager;
    Core::ObjectManager = nullptr;
    delete Core::ResourceManager;
    Core::ResourceManager = nullptr;
    delete Core::Input;
    Core::Input = nullptr;
    delete Core::Graphics;
    Core::Graphics = nullptr;
    delete Core::System;
    Core::System = nullptr;
    delete Core::Config;
    Core::Config = nullptr;
}

bool coreRunUntil(const std::function<bool()>& condition, const std::function<void()>& step, float seconds)
{
    const Uint64 start = SDL_GetTicks64();
    while (!condition())
    {
        if (static_cast<float>(SDL_GetTicks64() - start) > seconds * 1000.0f) return false;
        step();
        SDL_Delay(2u);
    }
    return true;
}
