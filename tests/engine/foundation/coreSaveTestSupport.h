// Helpers of the save tests: a write limit that makes saves fail as a full disk does (mode bits do
// not stop root, who runs CI), and the temporary files a save leaves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <sys/resource.h>

// While it lives, no file of this process grows past the given size: the write fails (EFBIG), as
// on a full disk, also for root. Keep the test's log below it.
class coreFileSizeLimit final
{
public:
    explicit coreFileSizeLimit(std::uint64_t bytes);
    ~coreFileSizeLimit();

    coreFileSizeLimit(const coreFileSizeLimit&) = delete;
    coreFileSizeLimit& operator=(const coreFileSizeLimit&) = delete;

private:
    rlimit m_previous;
    void (*m_previousHandler)(int);
};

// The names in the folder that start with the file's name followed by ".tmp", in sorted order.
std::vector<std::string> coreTemporaryFiles(const std::string& folder, const std::string& name);
