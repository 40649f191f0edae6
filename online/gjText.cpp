// Text helpers of the online client.
#include "online/gjText.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace
{
// Indexed by one half of a byte, 0 to 15. EscapeUrlText and CharToHex share it, so both write
// upper-case digits.
constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

bool IsUnreserved(unsigned char character)
{
    return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z') || (character >= '0' && character <= '9') ||
           character == '-' || character == '.' || character == '_' || character == '~';
}

bool IsBlank(char character)
{
    return character == ' ' || character == '\n' || character == '\r' || character == '\t';
}

#if !defined(_WIN32)
void MakeOneFolder(const std::string& path)
{
    // The error_code overloads report failures without throwing. create_directory makes one level
    // and returns false for a folder that exists already, so only a folder made here gets its
    // permissions set.
    std::error_code error;
    if (std::filesystem::create_directory(path, error))
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, error);
}
#endif
}

std::string EscapeUrlText(std::string_view text)
{
    std::string escaped;
    // The worst case turns each byte into three characters, so the appends below need no second
    // allocation.
    escaped.reserve(text.size() * 3u);
    for (const char signedCharacter : text)
    {
        // A plain char may be signed, and a byte above 0x7F would then give a negative table
        // index. As unsigned, 0xE9 gives the indexes 14 and 9, hence "%E9".
        const unsigned char character = static_cast<unsigned char>(signedCharacter);
        if (IsUnreserved(character))
        {
            escaped += signedCharacter;
        }
        else
        {
            escaped += '%';
            escaped += HEX_DIGITS[character >> 4];
            escaped += HEX_DIGITS[character & 0x0Fu];
        }
    }
    return escaped;
}

void TrimText(std::string* text)
{
    std::size_t first = 0u;
    while (first < text->size() && IsBlank((*text)[first])) ++first;
    // Past this point the text holds a non-blank character, which stops the backward loop before
    // last reaches 0.
    if (first == text->size()) return;

    std::size_t last = text->size();
    while (IsBlank((*text)[last - 1u])) --last;
    *text = text->substr(first, last - first);
}

std::string IntToText(int value)
{
    return std::to_string(value);
}

int TextToInt(std::string_view text)
{
    int value = 0;
    // from_chars skips no leading blanks and takes "-" but not "+": "-3" gives -3, while " 12" and
    // "+5" give 0. A number outside the range of int gives 0 too.
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) return 0;
    return value;
}

std::string CharToHex(unsigned char value)
{
    return {HEX_DIGITS[value >> 4], HEX_DIGITS[value & 0x0Fu]};
}

std::string FormatClockTime(std::int64_t secondsSinceEpoch)
{
    const std::time_t time = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm local = {};
    // The reentrant forms: the engine's log formats times on other threads at the same moment.
#if defined(_WIN32)
    localtime_s(&local, &time);
#else
    localtime_r(&time, &local);
#endif
    char text[16];
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::int64_t CurrentTimeSeconds()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

// The Windows build has its own (platform/windows/gjText_windows.cpp).
#if !defined(_WIN32)
void MakeFolders(const std::string& path)
{
    // Each search starts two characters on, so a separator straight after another (or a path
    // that starts with one) never names an empty folder.
    std::size_t start = 2u;
    while (true)
    {
        const std::size_t separator = (start < path.size()) ? path.find_first_of("/\\", start) : std::string::npos;
        if (separator == std::string::npos)
        {
            MakeOneFolder(path);
            return;
        }
        MakeOneFolder(path.substr(0u, separator));
        // Parents come before children, since MakeOneFolder adds a single level: "data/user/x"
        // makes "data", "data/user", then the whole path.
        start = separator + 2u;
    }
}
#endif
