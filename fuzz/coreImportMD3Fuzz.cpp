// Fuzzes the md3 reader: header, frames, the walk along the surfaces and the first surface.
#include "fuzz/coreImportFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CheckImport(ImportMD3, data, size);
    return 0;
}
