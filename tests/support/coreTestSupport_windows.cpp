// The test programs' temporary folders on Windows, named by the process and a count.
#include "tests/support/coreTestSupport.h"

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{
std::atomic<unsigned> s_folderCount{0u};
}

coreTestFolder::coreTestFolder()
{
    // A name already taken (a folder an ended run left behind) is passed over for the next one.
    std::error_code error;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    if (error) return;
    const std::string prefix = "vellunor-test-" + std::to_string(GetCurrentProcessId()) + "-";
    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        const std::filesystem::path folder = temp / (prefix + std::to_string(++s_folderCount));
        if (std::filesystem::create_directory(folder, error))
        {
            m_path = folder.string();
            return;
        }
        if (error) return;
    }
}

// The Windows test programs have no death tests, whose children are the ones that leave folders.
void coreRemoveDeathTestFolders()
{
}
