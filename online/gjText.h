// Text helpers that build request texts: URL escaping, trimming, numbers and the clock time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Percent-encodes every byte but A-Z, a-z, 0-9, "-", ".", "_" and "~" (upper-case hex digits).
std::string EscapeUrlText(std::string_view text);

// Removes blanks, tabs, carriage returns and line feeds at both ends; a text made only of those
// is left as it is.
void TrimText(std::string* text);

std::string IntToText(int value);

// The leading decimal number of a text ("12abc" gives 12), or 0 when it starts with none.
int TextToInt(std::string_view text);

// Two upper-case hexadecimal digits.
std::string CharToHex(unsigned char value);

// The local time of day as "hh:mm:ss".
std::string FormatClockTime(std::int64_t secondsSinceEpoch);
std::int64_t CurrentTimeSeconds();

// Creates every folder level of the path with the permissions 0700; failures are ignored.
void MakeFolders(const std::string& path);
