// Shared helpers of the test programs: temporary folders, file contents and a test log.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A fresh folder below the system's temporary folder, removed with everything in it. One made
// in a death test's child is removed by the waiting process after the test.
class coreTestFolder final
{
public:
    coreTestFolder();
    ~coreTestFolder();

    coreTestFolder(const coreTestFolder&) = delete;
    coreTestFolder& operator=(const coreTestFolder&) = delete;

    const std::string& GetPath() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Removes the folders the children of this process's death tests made and could not remove,
// since they end without destructors; runs after every test on its own.
void coreRemoveDeathTestFolders();

std::string coreReadText(const std::string& path);
std::vector<std::uint8_t> coreReadBytes(const std::string& path);
void coreWriteText(const std::string& path, const std::string& text);
void coreWriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Installs Core::Log on a file in its own folder for the length of a test.
class coreTestLog final
{
public:
    coreTestLog();
    ~coreTestLog();

    coreTestLog(const coreTestLog&) = delete;
    coreTestLog& operator=(const coreTestLog&) = delete;

    // Everything written after the fixed head.
    std::string Lines() const;
    std::string Text() const { return coreReadText(m_path); }
    const coreTestFolder& GetFolder() const { return m_folder; }
    const std::string& GetPath() const { return m_path; }

private:
    coreTestFolder m_folder;
    std::string m_path;
};

// Installs the engine singletons a test needs (log, configuration, optionally the window-bound
// system and input interfaces, the graphics interface, the resource manager and the object
// manager) in a folder of its own, and removes them again in the engine's order.
class coreTestEngine final
{
public:
    struct Options
    {
        bool system = false;
        bool graphics = false;   // needs system; created right after it, as the engine does
        bool resourceManager = false;
        bool objectManager = false;   // needs graphics and resourceManager
        std::string config;   // text of "config.ini" before the start
    };

    explicit coreTestEngine(const Options& options);
    ~coreTestEngine();

    coreTestEngine(const coreTestEngine&) = delete;
    coreTestEngine& operator=(const coreTestEngine&) = delete;

    const coreTestLog& GetLog() const { return m_log; }
    std::string operator/(const std::string& name) const { return m_log.GetFolder() / name; }

private:
    coreTestLog m_log;
};

// Repeats the step (one frame's work) every couple of milliseconds of real time until the
// condition holds or the time runs out; true when it held.
bool coreRunUntil(const std::function<bool()>& condition, const std::function<void()>& step, float seconds);
