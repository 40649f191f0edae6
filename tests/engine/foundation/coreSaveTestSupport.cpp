// Helpers of the save tests.
#include "tests/engine/foundation/coreSaveTestSupport.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

coreFileSizeLimit::coreFileSizeLimit(std::uint64_t bytes)
    : m_previous{}
{
    getrlimit(RLIMIT_FSIZE, &m_previous);
    // The limit's signal would end the process; ignored, the write fails instead.
    m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = m_previous;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
}

coreFileSizeLimit::~coreFileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_previous);
    std::signal(SIGXFSZ, m_previousHandler);
}

std::vector<std::string> coreTemporaryFiles(const std::string& folder, const std::string& name)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    {
        const std::string entryName = entry.path().filename().string();
        if (entryName.rfind(name + ".tmp", 0u) == 0u) names.push_back(entryName);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void coreReleaseFifoReaders(const std::string& fifo, const std::function<bool()>& returned)
{
    while (!returned())
    {
        // A reader that waits in its open counts as one, so this open succeeds and lets it go;
        // without one it fails at once (ENXIO) instead of waiting itself.
        const int descriptor = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor >= 0) close(descriptor);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
