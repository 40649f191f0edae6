// Base64 with the URL- and file-name-safe alphabet ("-" and "_"), for binary data-store items.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// 4 x ceil(n / 3) + 1: the destination size Base64Encode needs for n bytes, its NUL included.
std::size_t ComputeBase64Size(std::size_t length);

// Writes the padded text and a NUL; false, with nothing written, when the destination is smaller
// than ComputeBase64Size(length).
bool Base64Encode(const std::uint8_t* source, std::size_t length, char* destination, std::size_t destinationSize);

// Decodes up to the first padded or invalid group and returns the bytes written, or -1 when a
// group does not fit the space left (the groups before it stay written). Characters outside the
// alphabet, "+" and "/" among them, are skipped.
long long Base64Decode(std::string_view text, std::uint8_t* destination, std::size_t destinationSize);
