// Fuzzes the md5mesh reader on the bytes as they come, without a terminating zero.
#include "fuzz/coreImportFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CheckImport(ImportMD5, data, size);
    return 0;
}
