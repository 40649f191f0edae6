// Shared set-up of the online client's fuzz targets, which need no engine part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Moves the process once into a scratch working folder of its own, with a "data" folder, and
// where the client's error log cannot be written (logging stays in memory and costs no disk).
void gjFuzzEnterScratchFolder();

// Writes the input to the file at the path, relative to the scratch folder.
void gjFuzzWriteFile(const char* path, const std::uint8_t* data, std::size_t size);
