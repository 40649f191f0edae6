// Helpers of the save tests: a write limit that makes saves fail as a full disk does (mode bits do
// not stop root, who runs CI), the temporary files a save leaves, and letting go of reads that
// wait on a FIFO.
#pragma once

#include <cstdint>
#include <functional>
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

// Lets every open of the FIFO that waits for a writer go on (its reads then end at once) until
// the call that made them has returned: a loader that opens the file more than once fails its
// test instead of waiting for good on its second open.
void coreReleaseFifoReaders(const std::string& fifo, const std::function<bool()>& returned);
