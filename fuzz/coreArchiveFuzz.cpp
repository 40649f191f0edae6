// Fuzzes the ".cfa" reader: the entry table and every member's data read back.
#include <cstddef>
#include <cstdint>

#include "engine/foundation/coreArchive.h"
#include "engine/foundation/coreFile.h"
#include "fuzz/coreFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    coreFuzzInitLog();
    const std::string& path = coreFuzzWriteInput(data, size);

    coreArchive archive(path.c_str());
    for (std::size_t i = 0u; i < archive.GetNumFiles(); ++i)
    {
        coreFile* file = archive.GetFile(i);
        if (file->LoadData() == CORE_OK)
        {
            // Touch every byte, so a read past the buffer shows.
            volatile std::uint8_t sum = 0u;
            for (std::uint32_t j = 0u; j < file->GetSize(); ++j) sum = sum + file->GetData()[j];
        }
    }
    return 0;
}
