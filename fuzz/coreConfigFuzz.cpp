// Fuzzes the configuration loader, the typed getters and the writer.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/foundation/coreConfig.h"
#include "fuzz/coreFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    coreFuzzInitLog();
    const std::string& path = coreFuzzWriteInput(data, size);
    {
        coreConfig config(path.c_str());
        config.GetBool("System", "DebugMode", false);
        config.GetInt("System", "Width", 800);
        config.GetFloat("Audio", "GlobalVolume", 1.0f);
        config.GetString("System", "Language", "data/languages/english.lng");
        config.SetInt("Game", "Score", 1);
    }
    std::remove(path.c_str());
    return 0;
}
