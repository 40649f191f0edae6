// The HTML log: fixed head, line shapes, escaping and the fatal end.
//
// Every line opens the file, appends and closes it again under the spin lock, so the file is
// complete up to the last line even when the process ends abruptly. Formatting happens before
// the lock, in the caller's own print ring.
#include "engine/foundation/coreLog.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <SDL2/SDL.h>

coreFatalHook coreLog::s_fatalHook = nullptr;

namespace
{
constexpr const char* HEAD_LINES[] = {
    "<!DOCTYPE html>",
    "<style type=\"text/css\">",
    "  body    {font: 0.95em courier new;}",
    " .time    {color: #AAA;}",
    " .thread  {color: green;}",
    " .thread2 {color: olive;}",
    " .data    {color: teal;}",
    " .gl      {color: purple;}",
    " .warning {font-weight: bold; color: coral;}",
    " .error   {font-weight: bold; color: red;}",
    " .header  {font-weight: bold; font-size: 1.4em;}",
    " .list    {font-weight: bold;}",
    "</style>"};

// Closes a file written to; false when anything written was lost (a full disk fails only when
// the buffer is written out, at the close).
bool CloseWritten(std::FILE* file)
{
    const bool failed = std::ferror(file) != 0;
    return std::fclose(file) == 0 && !failed;
}

unsigned long CurrentThreadNumber()
{
    return static_cast<unsigned long>(SDL_ThreadID() % 10000u);
}

// Appends text to a bounded buffer, escaping markup characters; returns false once full.
bool AppendEscaped(char* output, std::size_t& length, const char* text)
{
    for (; *text; ++text)
    {
        const char* piece = nullptr;
        switch (*text)
        {
        case '<': piece = "&lt;"; break;
        case '>': piece = "&gt;"; break;
        case '&': piece = "&amp;"; break;
        default: break;
        }
        const std::size_t pieceLength = piece ? std::strlen(piece) : 1u;
        if (length + pieceLength >= CORE_PRINT_RING_SIZE) return false;
        if (piece) std::memcpy(output + length, piece, pieceLength);
        else output[length] = *text;
        length += pieceLength;
    }
    output[length] = '\0';
    return true;
}

bool AppendRaw(char* output, std::size_t& length, const char* text)
{
    const std::size_t textLength = std::strlen(text);
    const std::size_t room = CORE_PRINT_RING_SIZE - 1u - length;
    const std::size_t copied = textLength < room ? textLength : room;
    std::memcpy(output + length, text, copied);
    length += copied;
    output[length] = '\0';
    return copied == textLength;
}
}

coreLog::coreLog(const char* path)
    : m_path(path)
    , m_level(CORE_LOG_ALL)
    , m_mainThreadID(SDL_ThreadID())
    , m_lock(0)
    , m_listOpen(false)
    , m_messageBox(true)
    , m_writable(true)
    , m_notWritableTold(false)
{
    std::FILE* file = std::fopen(m_path.c_str(), "w");
    if (!file)
    {
        m_failure = std::strerror(errno);
        m_writable.store(false);
        return;
    }

    for (std::size_t i = 0u; i < std::size(HEAD_LINES); ++i)
    {
        const int width = (i == 1u) ? 46 : 48;
        std::fprintf(file, "%-*s\n", width, HEAD_LINES[i]);
    }

    char name[CORE_PRINT_RING_SIZE] = {};
    std::size_t length = 0u;
    AppendEscaped(name, length, coreUtility::ExecutableName());
    std::fprintf(file, "<b>Executable:</b> %s %s %s <br />\n", name, __DATE__, __TIME__);
    std::fprintf(file, "<b>Started on:</b> %s %s    <br />\n", coreUtility::FormatDateTime("%Y-%m-%d"), coreUtility::FormatDateTime("%H:%M:%S"));
    if (!CloseWritten(file))
    {
        m_failure = std::strerror(errno);
        m_writable.store(false);
    }
}

const char* coreLog::PrintEscaped(const char* format, va_list arguments)
{
    char* output = coreUtility::NextRingBuffer();
    std::size_t length = 0u;
    output[0] = '\0';

    // Each conversion is formatted on its own with the C library, so the compiler-checked
    // format keeps its meaning; only the texts of "%s" are escaped.
    const char* cursor = format;
    while (*cursor)
    {
        if (*cursor != '%')
        {
            const char literal[2] = {*cursor++, '\0'};
            if (!AppendRaw(output, length, literal)) break;
            continue;
        }

        char spec[32] = "%";
        std::size_t specLength = 1u;
        const auto addSpec = [&](char character) {
            if (specLength < sizeof(spec) - 1u) spec[specLength++] = character;
            spec[specLength] = '\0';
        };
        const auto addNumber = [&](int number) {
            char digits[16];
            std::snprintf(digits, sizeof(digits), "%d", number);
            for (const char* digit = digits; *digit; ++digit) addSpec(*digit);
        };

        ++cursor;
        while (*cursor && std::strchr("-+ #0", *cursor)) addSpec(*cursor++);
        if (*cursor == '*') { addNumber(va_arg(arguments, int)); ++cursor; }
        while (*cursor >= '0' && *cursor <= '9') addSpec(*cursor++);
        if (*cursor == '.')
        {
            const std::size_t beforePoint = specLength;
            addSpec(*cursor++);
            if (*cursor == '*')
            {
                // A negative precision counts as none, as in the C library.
                const int precision = va_arg(arguments, int);
                ++cursor;
                if (precision >= 0) addNumber(precision);
                else spec[specLength = beforePoint] = '\0';
            }
            while (*cursor >= '0' && *cursor <= '9') addSpec(*cursor++);
        }

        char lengthModifier[3] = {};
        while (*cursor && std::strchr("hlLzjt", *cursor))
        {
            if (!lengthModifier[0]) lengthModifier[0] = *cursor;
            else lengthModifier[1] = *cursor;
            addSpec(*cursor++);
        }
        const char conversion = *cursor;
        if (!conversion) break;
        ++cursor;
        addSpec(conversion);

        char piece[CORE_PRINT_RING_SIZE];
        piece[0] = '\0';
        const bool isLong = lengthModifier[0] == 'l' && !lengthModifier[1];
        const bool isLongLong = lengthModifier[0] == 'l' && lengthModifier[1] == 'l';
        const bool isSize = lengthModifier[0] == 'z' || lengthModifier[0] == 'j' || lengthModifier[0] == 't';
        switch (conversion)
        {
        case '%':
            std::snprintf(piece, sizeof(piece), "%%");
            break;
        case 'd': case 'i':
            if (isLongLong || isSize) std::snprintf(piece, sizeof(piece), spec, va_arg(arguments, long long));
            else if (isLong) std::snprintf(piece, sizeof(piece), spec, va_arg(arguments, long));
            else std::snprintf(piece, sizeof(piece), spec, va_arg(arguments, int));
            break;
        case 'u': case 'o': case 'x': case 'X':
            if (isLongLong || isSize) std::snprintf(piece, sizeof(piece), spec, va_arg(arguments, unsigned long long));
            else if (isLong) std::snprintf(piece, sizeof(piece), spec, va_arg(arguments, unsigned long));
            else std::snprintf(piece, sizeof(piece), spec, va_arg(arguments, unsigned int));
            break;
        case 'c':
            std::snprintf(piece, sizeof(piece), spec, va_arg(arguments, int));
            break;
        case 'p':
            std::snprintf(piece, sizeof(piece), spec, va_arg(arguments, void*));
            break;
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
            if (lengthModifier[0] == 'L') std::snprintf(piece, sizeof(piece), spec, va_arg(arguments, long double));
            else std::snprintf(piece, sizeof(piece), spec, va_arg(arguments, double));
            break;
        case 's':
        {
            const char* text = va_arg(arguments, const char*);
            std::snprintf(piece, sizeof(piece), spec, text ? text : "(null)");
            if (!AppendEscaped(output, length, piece)) return output;
            continue;
        }
        default:
            // Unknown conversions (and %n) are written as they stand, without reading a value.
            std::snprintf(piece, sizeof(piece), "%s", spec);
            break;
        }
        if (!AppendRaw(output, length, piece)) break;
    }
    return output;
}

void coreLog::WriteFormatted(const char* before, const char* format, va_list arguments, const char* after, bool timePrefix)
{
    std::string line = before;
    line += PrintEscaped(format, arguments);
    line += after;
    Write(line.c_str(), timePrefix);
}

void coreLog::Info(const char* format, ...)
{
    if (!HasLevel(CORE_LOG_INFO)) return;
    va_list arguments;
    va_start(arguments, format);
    WriteFormatted("", format, arguments, "<br />", true);
    va_end(arguments);
}

void coreLog::Warning(const char* format, ...)
{
    if (!HasLevel(CORE_LOG_WARNING)) return;
    va_list arguments;
    va_start(arguments, format);
    WriteFormatted("<span class=\"warning\">", format, arguments, "</span><br />", true);
    va_end(arguments);
}

void coreLog::Error(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    if (HasLevel(CORE_LOG_ERROR))
    {
        va_list copy;
        va_copy(copy, arguments);
        WriteFormatted("<span class=\"error\">", format, copy, "</span><br />", true);
        va_end(copy);
    }

    // The message box shows the plain text, without markup.
    char text[CORE_PRINT_RING_SIZE];
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);

    // Also where nobody sees the box (a virtual display), and for whoever started the game
    // from a terminal.
    std::fprintf(stderr, "%s\n", text);
    // The box waits for a click; a quit signal meanwhile ends the process as this error does.
    coreUtility::EndOnQuitSignals();

    if (SDL_ThreadID() == m_mainThreadID && m_messageBox.load())
    {
        if (s_fatalHook) s_fatalHook(text);
        else SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", text, nullptr);
    }

    // Nothing is shut down or saved, and no static destructor runs while other threads work.
    std::_Exit(-1);
}

void coreLog::Header(const char* text)
{
    if (!HasLevel(CORE_LOG_INFO)) return;
    char escaped[CORE_PRINT_RING_SIZE];
    std::size_t length = 0u;
    escaped[0] = '\0';
    AppendEscaped(escaped, length, text);

    std::string line = "<hr /><span class=\"header\">";
    line += escaped;
    line += "</span><br />";
    Write(line.c_str(), false);
}

void coreLog::ListStart(std::uint8_t level, const char* title)
{
    if (!HasLevel(level)) return;
    char escaped[CORE_PRINT_RING_SIZE];
    std::size_t length = 0u;
    escaped[0] = '\0';
    AppendEscaped(escaped, length, title);

    std::string line = "<span class=\"list\">";
    line += escaped;
    line += "</span><ul>";
    Write(line.c_str(), true);
    m_listOpen.store(true);
}

void coreLog::ListAdd(const char* format, ...)
{
    if (!m_listOpen.load()) return;
    va_list arguments;
    va_start(arguments, format);
    WriteFormatted("<li>", format, arguments, "</li>", false);
    va_end(arguments);
}

void coreLog::ListEnd()
{
    if (!m_listOpen.load()) return;
    Write("</ul>", false);
    m_listOpen.store(false);
}

void coreLog::Write(const char* line, bool timePrefix)
{
    std::string text;
    text.reserve(std::strlen(line) + 64u);
    for (const char* cursor = line; *cursor; ++cursor)
    {
        switch (*cursor)
        {
        case '(': text += "<span class=\"data\">&#40;"; break;
        case ')': text += "&#41;</span>"; break;
        case '\n': text += "<br />"; break;
        default: text += *cursor; break;
        }
    }

    std::string prefix;
    if (timePrefix)
    {
        prefix = coreUtility::Print("<span class=\"time\">[%s]</span> <span class=\"%s\">[%04lu]</span> ", coreUtility::FormatDateTime("%H:%M:%S"), (SDL_ThreadID() == m_mainThreadID) ? "thread" : "thread2", CurrentThreadNumber());
    }

    SDL_AtomicLock(&m_lock);
    std::FILE* file = std::fopen(m_path.c_str(), "a");
    bool written = false;
    if (file)
    {
        std::fputs(prefix.c_str(), file);
        std::fputs(text.c_str(), file);
        std::fputc('\n', file);
        written = CloseWritten(file);
    }
    // The first line that is lost says so where the player can see it: every later warning (a
    // save that failed on the same full disk) would be lost unseen.
    const bool firstLoss = !written && m_writable.load();
    if (firstLoss)
    {
        m_failure = std::strerror(errno);
        m_writable.store(false);
    }
    SDL_AtomicUnlock(&m_lock);
    if (firstLoss) TellNotWritable("");
}

bool coreLog::TellNotWritable(const char* addition)
{
    if (m_notWritableTold.exchange(true)) return false;
    std::fprintf(stderr, "Log (%s) could not be written (%s)%s\n", m_path.c_str(), m_failure.c_str(), addition);
    return true;
}
