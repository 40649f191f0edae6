// The print ring and the text utilities shared by every platform.
#include "engine/foundation/coreUtility.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace
{
struct PrintRing
{
    char buffers[CORE_PRINT_RING_COUNT][CORE_PRINT_RING_SIZE];
    unsigned current = 0u;
};

// One ring per thread, so formatting never locks and never allocates.
thread_local PrintRing t_ring;

std::function<coreStatus(const char*)> s_externalOpener;

bool MatchFrom(const char* text, const char* pattern)
{
    for (; *pattern; ++pattern)
    {
        if (*pattern == '*')
        {
            // The rest of the pattern is tried at this position and at every later one.
            for (const char* rest = text;; ++rest)
            {
                if (MatchFrom(rest, pattern + 1)) return true;
                if (!*rest) return false;
            }
        }
        if (!*text) return false;
        if (*pattern != '?' && std::toupper(static_cast<unsigned char>(*pattern)) != std::toupper(static_cast<unsigned char>(*text))) return false;
        ++text;
    }
    return !*text;
}

bool IsTrimmed(char character)
{
    return character == ' ' || character == '\n' || character == '\r' || character == '\t';
}
}

char* coreUtility::NextRingBuffer()
{
    t_ring.current = (t_ring.current + 1u) % CORE_PRINT_RING_COUNT;
    return t_ring.buffers[t_ring.current];
}

const char* coreUtility::Print(const char* format, ...)
{
    char* buffer = NextRingBuffer();

    va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(buffer, CORE_PRINT_RING_SIZE, format, arguments);
    va_end(arguments);

    if (written < 0) buffer[0] = '\0';
    return buffer;
}

bool coreUtility::TextEqual(const char* first, const char* second)
{
    return std::strcmp(first, second) == 0;
}

const char* coreUtility::TextTail(const char* text, unsigned count)
{
    if (!text) return "";
    const std::size_t length = std::strlen(text);
    return text + (length - (count < length ? count : length));
}

const char* coreUtility::FileExtension(const char* path)
{
    if (!path) return "";

    // Only the last path component may hold the extension, never a folder name.
    const char* name = path;
    for (const char* cursor = path; *cursor; ++cursor)
    {
        if (*cursor == '/' || *cursor == '\\') name = cursor + 1;
    }
    const char* point = std::strrchr(name, '.');
    return point ? point + 1 : path;
}

float coreUtility::ParseVersion(const char* text)
{
    if (!text) return 0.0f;
    const char* point = std::strchr(text, '.');
    if (!point) return 0.0f;

    // Every digit before the point counts (10.2 is 10.2), and one digit after it (4.50 is 4.5).
    const char* start = point;
    while (start > text && std::isdigit(static_cast<unsigned char>(start[-1]))) --start;

    float major = 0.0f;
    for (const char* digit = start; digit < point; ++digit) major = major * 10.0f + static_cast<float>(*digit - '0');

    const float minor = std::isdigit(static_cast<unsigned char>(point[1])) ? static_cast<float>(point[1] - '0') : 0.0f;
    return major + 0.1f * minor;
}

void coreUtility::Trim(std::string& text)
{
    std::size_t first = 0u;
    while (first < text.size() && IsTrimmed(text[first])) ++first;
    if (first == text.size()) return;   // empty or only blanks: left as it is

    std::size_t last = text.size();
    while (IsTrimmed(text[last - 1u])) --last;
    text = text.substr(first, last - first);
}

const char* coreUtility::ToUpper(const char* text)
{
    char* buffer = NextRingBuffer();
    std::size_t i = 0u;
    for (; text && text[i] && i < CORE_PRINT_RING_SIZE - 1u; ++i) buffer[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    buffer[i] = '\0';
    return buffer;
}

const char* coreUtility::FormatDateTime(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);

    char* buffer = NextRingBuffer();
    const std::size_t length = format[0] ? std::strftime(buffer, CORE_PRINT_RING_SIZE, format, &local) : 0u;
    return length ? buffer : format;
}

void coreUtility::CurrentDateTime(int* year, int* month, int* day, int* hour, int* minute, int* second)
{
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);

    if (year) *year = local.tm_year + 1900;
    if (month) *month = local.tm_mon + 1;
    if (day) *day = local.tm_mday;
    if (hour) *hour = local.tm_hour;
    if (minute) *minute = local.tm_min;
    if (second) *second = local.tm_sec;
}

void coreUtility::MakeFolder(const char* path)
{
    if (!path) return;

    // A separator at index 0 is the root of an absolute path; from index 1 on every separator
    // ends a folder that must exist, so a one-letter top folder is created too.
    const std::string text = path;
    for (std::size_t i = text.find_first_of("/\\", 1u); i != std::string::npos; i = text.find_first_of("/\\", i + 2u))
    {
        CreateSingleFolder(text.substr(0u, i).c_str());
        if (i + 2u > text.size()) break;
    }
}

bool MatchWildcard(const char* text, const char* pattern)
{
    return MatchFrom(text, pattern);
}

coreStatus coreUtility::OpenExternal(const char* target)
{
    if (s_externalOpener) return s_externalOpener(target ? target : "");
    return OpenExternalSystem(target);
}

void coreUtility::SetExternalOpener(std::function<coreStatus(const char*)> opener)
{
    s_externalOpener = std::move(opener);
}
