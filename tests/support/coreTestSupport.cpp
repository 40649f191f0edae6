// Shared helpers of the test programs; the temporary folders are made in the platform's own
// file (coreTestSupport_linux.cpp, coreTestSupport_windows.cpp).
#include "tests/support/coreTestSupport.h"

#include <filesystem>
#include <system_error>
#include <fstream>
#include <iterator>
#include <sstream>

#include <SDL2/SDL_timer.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreInput.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreConfig.h"
#include "engine/foundation/coreLog.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/graphics/CoreGraphics.h"
#include "engine/objects/coreObjectManager.h"

// Gives tests throwaway folders, whole-file reads and writes, and engine singletons that live as
// long as one object. A coreTestEngine first builds its coreTestLog member, which makes the folder
// and points Core::Log into it, then creates the other singletons. Destruction runs backwards, so
// the log outlives them and the folder goes last. The Core pointers are global, so two such
// objects must not overlap in time.
coreTestFolder::~coreTestFolder()
{
    std::error_code error;
    // The path is empty when no folder could be made; the error code keeps a failed removal from
    // throwing out of the destructor.
    if (!m_path.empty()) std::filesystem::remove_all(m_path, error);
}

std::string coreReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    // A missing file and an empty one both give an empty string.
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
    // Without the marker the whole text comes back; "<b>Started on:</b> x\nabc" gives "abc".
    if (start == std::string::npos) return text;
    const std::size_t end = text.find('\n', start);
    return end == std::string::npos ? std::string() : text.substr(end + 1u);
}

coreTestEngine::coreTestEngine(const Options& options)
{
    const std::string config = m_log.GetFolder() / "config.ini";
    // Must be on disk before coreConfig is given its path.
    if (!options.config.empty()) coreWriteText(config, options.config);
    Core::Config = new coreConfig(config.c_str());
    if (options.system)
    {
        Core::System = new CoreSystem();
        if (options.graphics) Core::Graphics = new CoreGraphics();
        Core::Input = new CoreInput();
    }
    if (options.resourceManager) Core::ResourceManager = new coreResourceManager();
    // Tests the pointers, not the options: graphics requested without system leaves Core::Graphics
    // unset here, so no object manager is made.
    if (options.objectManager && Core::Graphics && Core::ResourceManager) Core::ObjectManager = new coreObjectManager();
}

coreTestEngine::~coreTestEngine()
{
    // Users go before what they use; deleting a null pointer does nothing, so skipped singletons
    // need no check.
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
    // Checked before the clock, so a condition that already holds succeeds without a step, even
    // with zero seconds.
    while (!condition())
    {
        // 0.5 seconds allows 500 ms, but a running step is not interrupted.
        if (static_cast<float>(SDL_GetTicks64() - start) > seconds * 1000.0f) return false;
        step();
        SDL_Delay(2u);
    }
    return true;
}
