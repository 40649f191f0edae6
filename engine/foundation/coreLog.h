// The engine's HTML log, "logfile.html", written line by line from any thread.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <string>

#include <SDL2/SDL_atomic.h>

#include "engine/foundation/coreUtility.h"

enum coreLogLevel : std::uint8_t
{
    CORE_LOG_INFO = 0x01u,
    CORE_LOG_WARNING = 0x02u,
    CORE_LOG_ERROR = 0x04u,
    CORE_LOG_ALL = 0xFFu
};

// Replaces the message box of a fatal error (test seam), so it runs only where the box would;
// the process still ends afterwards.
using coreFatalHook = void (*)(const char* text);

class coreLog final
{
public:
    explicit coreLog(const char* path);
    ~coreLog() = default;

    coreLog(const coreLog&) = delete;
    coreLog& operator=(const coreLog&) = delete;

    // Each operation tests its own level bit, so callers need not. Texts inserted through "%s"
    // are escaped, so names from files, drivers or the network never become markup.
    void Info(const char* format, ...) CORE_PRINTF(2, 3);
    void Warning(const char* format, ...) CORE_PRINTF(2, 3);
    // Fatal: writes the line, shows the message box and ends the process with exit code -1.
    // SDL shows message boxes only on the main thread (the one that made the log); on any other
    // the line is the whole report.
    [[noreturn]] void Error(const char* format, ...) CORE_PRINTF(2, 3);
    void Header(const char* text);
    void ListStart(std::uint8_t level, const char* title);
    void ListAdd(const char* format, ...) CORE_PRINTF(2, 3);
    void ListEnd();

    // Appends one prepared line; parentheses become data spans and newlines line breaks.
    void Write(const char* line, bool timePrefix);

    // GL debug output for the context current on the calling thread (implemented with the
    // graphics layer, which owns the GL headers).
    void DebugOpenGL();
    static void WriteOpenGL(unsigned source, unsigned type, unsigned id, unsigned severity, int length, const char* message, const void* userParam);

    void SetLevel(std::uint8_t level) { m_level.store(level); }
    std::uint8_t GetLevel() const { return m_level.load(); }
    const std::string& GetPath() const { return m_path; }
    bool IsListOpen() const { return m_listOpen.load(); }

    // False once the file could not be created or a line could not be appended (a full disk);
    // the reason is the system's error text. The first failed line says so on standard error,
    // unless the file could not even be created (the start reports that).
    bool IsWritable() const { return m_writable.load(); }
    const std::string& GetFailure() const { return m_failure; }
    // Says on standard error that the log cannot be written, with the addition after it; once
    // for the log, whoever asks first. False when it had been said already.
    bool TellNotWritable(const char* addition);

    // A fatal error shows its message box only while it can be shown: once the display is lost
    // the error line is the whole report.
    void SetMessageBox(bool shown) { m_messageBox.store(shown); }

    static void SetFatalHook(coreFatalHook hook) { s_fatalHook = hook; }

    // Formats like Print, but escapes "<", ">" and "&" in every text inserted through "%s".
    static const char* PrintEscaped(const char* format, va_list arguments);

private:
    bool HasLevel(std::uint8_t level) const { return (m_level.load() & level) != 0u; }
    void WriteFormatted(const char* before, const char* format, va_list arguments, const char* after, bool timePrefix);

    std::string m_path;
    std::atomic<std::uint8_t> m_level;
    unsigned long m_mainThreadID;   // SDL's id of the thread that made the log
    SDL_SpinLock m_lock;
    std::atomic<bool> m_listOpen;
    std::atomic<bool> m_messageBox;
    std::atomic<bool> m_writable;
    std::string m_failure; // why the file could not be written; set once, before m_writable goes
    std::atomic<bool> m_notWritableTold;

    static coreFatalHook s_fatalHook;
};
