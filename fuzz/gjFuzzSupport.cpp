// Shared set-up of the online client's fuzz targets.
#include "fuzz/gjFuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "online/gjErrorLog.h"

namespace
{
std::filesystem::path s_scratchFolder;

void RemoveScratchFolder()
{
    std::error_code error;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), error);
    std::filesystem::remove_all(s_scratchFolder, error);
}
}

void gjFuzzEnterScratchFolder()
{
    if (!s_scratchFolder.empty()) return;

    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("vellunor-online-fuzz-" + std::to_string(getpid()));
    s_scratchFolder = folder;
    std::atexit(RemoveScratchFolder);
    std::error_code error;
    std::filesystem::create_directories(folder / "data", error);
    // A folder in the log file's place, with something in it so that no reset removes it.
    std::filesystem::create_directories(folder / GJ_ERROR_LOG_FILE / "keep", error);
    std::filesystem::current_path(folder, error);
}

void gjFuzzWriteFile(const char* path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return;
    if (size) std::fwrite(data, 1u, size, file);
    std::fclose(file);
}
