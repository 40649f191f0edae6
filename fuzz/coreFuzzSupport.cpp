// Shared set-up of the fuzz targets.
#include "fuzz/coreFuzzSupport.h"

#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreLog.h"

void coreFuzzInitLog()
{
    // Later calls find the log in place, so every input can call this first.
    if (!Core::Log) Core::Log = new coreLog("/dev/null");
}

const std::string& coreFuzzWriteInput(const std::uint8_t* data, std::size_t size)
{
    // The process id keeps fuzzers running in parallel apart; each call overwrites the previous
    // input, and an empty one leaves an empty file.
    static const std::string path = (std::filesystem::temp_directory_path() / ("vellunor-fuzz-" + std::to_string(getpid()))).string();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file)
    {
        if (size) std::fwrite(data, 1u, size, file);
        std::fclose(file);
    }
    return path;
}
