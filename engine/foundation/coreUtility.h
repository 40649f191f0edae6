// Small static utilities: the per-thread print ring, text helpers and the platform calls.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/coreStatus.h"

struct SDL_RWops;

#define CORE_STRINGIFY_TEXT(x) #x
#define CORE_STRINGIFY(x) CORE_STRINGIFY_TEXT(x)

// True when a build option macro is defined. The test stays an ordinary expression, so the code
// for both states is compiled in every build: an undefined option expands to its own name.
#define CORE_BUILD_OPTION(x) (!coreUtility::TextEqual(#x, CORE_STRINGIFY(x)))

#if defined(__GNUC__)
    #define CORE_PRINTF(formatIndex, firstArg) __attribute__((format(printf, formatIndex, firstArg)))
    #define CORE_STRFTIME(formatIndex) __attribute__((format(strftime, formatIndex, 0)))
#else
    #define CORE_PRINTF(formatIndex, firstArg)
    #define CORE_STRFTIME(formatIndex)
#endif

// Number and size of the buffers in each thread's print ring.
constexpr unsigned CORE_PRINT_RING_COUNT = 32u;
constexpr unsigned CORE_PRINT_RING_SIZE = 256u;

class coreUtility final
{
public:
    coreUtility() = delete;

    // Texts marked "ring" live in the calling thread's print ring and stay valid until 32 further
    // ring operations on the same thread; copy them to keep them longer.

    // Formats into the next ring buffer; results longer than 255 characters are cut.
    static const char* Print(const char* format, ...) CORE_PRINTF(1, 2);
    // The next ring buffer itself, for callers that format on their own.
    static char* NextRingBuffer();

    static bool TextEqual(const char* first, const char* second);
    static const char* TextTail(const char* text, unsigned count);
    static const char* FileExtension(const char* path);
    static float ParseVersion(const char* text);
    static void Trim(std::string& text);
    static const char* ToUpper(const char* text);   // ring

    static const char* FormatDateTime(const char* format) CORE_STRFTIME(1);   // ring, or the format itself
    static void CurrentDateTime(int* year, int* month, int* day, int* hour, int* minute, int* second);

    // Platform calls, one implementation per operating system.
    static const char* ExecutablePath();   // ring; empty when the path cannot be read whole
    static const char* ExecutableName();   // points into the ring text of ExecutablePath
    static coreStatus ChangeFolder(const char* path);
    static const char* WorkingFolder();    // ring, ends with "/"; empty when it cannot be read
    // Starts the desktop's opener with the target as its single argument (never through a shell)
    // and returns at once: CORE_OK when it started, CORE_FAILED_SYSTEM when it could not. The
    // opener runs on its own, apart from the terminal's signals, and is reaped when it ends; the
    // caller never waits for it.
    static coreStatus OpenExternal(const char* target);
    // True for a regular file that opens for reading; folders, FIFOs and devices are no files.
    static bool FileExists(const char* path);
    // Opens a regular file for reading through SDL's file I/O; none for anything else (a folder,
    // a FIFO, a device), whose opening or reading may wait for ever. SDL's error text says why.
    // The caller closes the stream.
    static SDL_RWops* OpenRegularFile(const char* path);
    // True when the file exists and must not be written: the system refuses it, or it has no
    // write permission at all (which counts for root too, whom the system lets write anyway).
    static bool IsReadOnly(const char* path);
    // Creates a new, empty file for writing under a name nobody uses: the prefix followed by a
    // part of its own ("-" and digits). Whatever exists under a name (a file, a folder, a symbolic
    // link) is never opened or followed; another name is tried. The name goes to the output;
    // on failure SDL's error text says why. The caller closes the file.
    static std::FILE* CreateTemporaryFile(const char* prefix, std::string* name);
    static void MakeFolder(const char* path);
    static coreStatus ListFolder(const char* folder, const char* pattern, std::vector<std::string>* output);
    // Writes the stream's buffer out and waits until its data is on the disk.
    static coreStatus FlushToDisk(std::FILE* file);
    // Waits until the folder's entries (a file just renamed into it) are on the disk.
    static coreStatus FlushFolder(const char* path);
    // Renames the file to the target path, replacing a file there in one step.
    static coreStatus RenameOver(const char* source, const char* target);

    // From the first call on, a quit signal (the terminal's hang-up, Ctrl+C, TERM) is taken as
    // a request to quit instead of ending the process, to the end of the process (also through
    // the shut-down, so that a second one cannot cut the save short); TakeQuitSignal tells once
    // per signal. A signal that is ignored at the first call (nohup) stays ignored.
    static void CatchQuitSignals();
    static bool TakeQuitSignal();
    // From the call on, a quit signal ends the process at once with exit code -1, and so does
    // one taken before: for a fatal error, whose message box would otherwise hold the process
    // for good where nobody sees it.
    static void EndOnQuitSignals();
    // While set, a lost connection to the display server calls the handler (with the display's
    // name) wherever the connection is used, on any thread; the handler must end the process,
    // since the display library would otherwise end it from inside its call. Null: the
    // library's own handling again.
    static void SetDisplayLostHandler(void (*handler)(const char* display));
    // Keeps the process off a desktop session bus that does not go through its handshake,
    // which SDL's and the Secret Service's D-Bus libraries would wait for without end at any of
    // its steps: when a connection made as those libraries make it (their address rules, every
    // transport they know, authentication, registration and a first call) is not done within
    // the time, the process's bus address is replaced by one that fails at once, for the rest of
    // the run. True when it was replaced; the address the libraries go by goes to the output. A
    // bus that answers, refuses or is not there is left as it is. It starts a child process and
    // writes the environment: call it before any other thread starts.
    static bool LeaveSilentSessionBus(unsigned milliseconds, std::string* address);

    // Test seam: while set, OpenExternal hands its target to this function instead of the
    // desktop's opener, so no test ever starts a browser.
    static void SetExternalOpener(std::function<coreStatus(const char*)> opener);

private:
    // The platform's opener.
    static coreStatus OpenExternalSystem(const char* target);
    // Creates one folder (no parents); failures are ignored by MakeFolder.
    static void CreateSingleFolder(const char* path);
};

// Case-insensitive match with "*" (any run, also empty) and "?" (exactly one character).
bool MatchWildcard(const char* text, const char* pattern);
