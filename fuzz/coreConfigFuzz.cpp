// Fuzzes the configuration loader, the typed getters and the writer. Whatever the input, nothing
// is lost: a file the loader keeps (it is not read whole) is still byte for byte the input after
// the shut-down's save, and a file it saves loads again whole.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/foundation/coreConfig.h"
#include "fuzz/coreFuzzSupport.h"

namespace
{
// A folder of its own, so the start's search for temporary files left beside "config.ini" sees
// only this target's files.
const std::string& ConfigPath()
{
    static const std::string path = []
    {
        static std::string folder = (std::filesystem::temp_directory_path() / "vellunor-fuzz-config-XXXXXX").string();
        if (!mkdtemp(folder.data())) std::abort();
        std::atexit([] { std::filesystem::remove_all(folder); });
        return folder + "/config.ini";
    }();
    return path;
}

std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return bytes;
    std::uint8_t buffer[4096];
    for (std::size_t read = std::fread(buffer, 1u, sizeof(buffer), file); read; read = std::fread(buffer, 1u, sizeof(buffer), file)) bytes.insert(bytes.end(), buffer, buffer + read);
    std::fclose(file);
    return bytes;
}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    coreFuzzInitLog();
    const std::string& path = ConfigPath();
    std::FILE* input = std::fopen(path.c_str(), "wb");
    if (!input) std::abort();
    if (size) std::fwrite(data, 1u, size, input);
    std::fclose(input);

    bool kept = false;
    {
        coreConfig config(path.c_str());
        kept = !config.CanSave();
        config.GetBool("System", "DebugMode", false);
        config.GetInt("System", "Width", 800);
        config.GetFloat("Audio", "GlobalVolume", 1.0f);
        config.GetString("System", "Language", "data/languages/english.lng");
        config.SetInt("Game", "Score", 1);
    }
    if (kept)
    {
        if (ReadBytes(path) != std::vector<std::uint8_t>(data, data + size)) std::abort();
    }
    else
    {
        coreConfig again(path.c_str());
        if (again.Load() != CORE_OK || again.GetInt("Game", "Score", 0) != 1) std::abort();
    }
    std::remove(path.c_str());
    return 0;
}
