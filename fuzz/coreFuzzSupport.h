// Shared set-up of the fuzz targets: a log that discards its lines and a scratch file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Creates Core::Log on /dev/null once.
void coreFuzzInitLog();
// Writes the input to a scratch file of this process and returns its path.
const std::string& coreFuzzWriteInput(const std::uint8_t* data, std::size_t size);
