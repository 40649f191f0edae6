// The Windows versions of the platform calls of coreUtility.
#include "engine/foundation/coreUtility.h"
#include "platform/windows/coreUtility_windows.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreLog.h"

namespace
{
coreShellOpen s_shellOpen = nullptr;

// Set by the console's handler, which the system runs on a thread of its own.
std::atomic<bool> s_hangUp(false);
bool s_hangUpCaught = false;

// Closing the console window is the terminal's hang-up here. The system ends the process as soon
// as the handler returns (or after a few seconds), so the handler does not return: the main loop
// takes the quit, saves and ends the process, which ends this thread too. Other events go to the
// next handler (Ctrl+C to the C library's, which SDL turns into a quit).
BOOL WINAPI OnConsoleEvent(DWORD event)
{
    if (event != CTRL_CLOSE_EVENT) return FALSE;
    s_hangUp.store(true);
    Sleep(INFINITE);
    return TRUE;
}

// Extensions the shell's "open" verb runs as a program, a script or an installer, or that
// lead to one (shortcuts). The PATHEXT variable adds whatever the system runs besides.
constexpr const char* PROGRAM_EXTENSIONS[] = {
    "exe", "com", "bat", "cmd", "pif", "scr", "cpl", "msc", "msi", "msp", "mst", "lnk", "url", "hta", "js", "jse",
    "vb", "vbs", "vbe", "wsf", "wsh", "wsc", "ws", "ps1", "ps1xml", "ps2", "ps2xml", "psc1", "psc2", "psm1", "msh",
    "msh1", "msh2", "mshxml", "reg", "inf", "ins", "isp", "jar", "application", "appref-ms", "gadget", "scf", "shb",
    "shs", "xbap", "chm", "hlp", "settingcontent-ms", "library-ms", "appx", "appxbundle", "msix", "msixbundle"};

bool TextEqualNoCase(const char* first, const char* second, std::size_t length)
{
    for (std::size_t i = 0u; i < length; ++i)
    {
        if (std::tolower(static_cast<unsigned char>(first[i])) != std::tolower(static_cast<unsigned char>(second[i]))) return false;
    }
    return true;
}

bool StartsWithNoCase(const char* text, const char* prefix)
{
    const std::size_t length = std::strlen(prefix);
    return std::strlen(text) >= length && TextEqualNoCase(text, prefix, length);
}

// True when the extension (without its point) is one in the list or in PATHEXT.
bool IsProgramExtension(const std::string& extension)
{
    for (const char* known : PROGRAM_EXTENSIONS)
    {
        if (extension.size() == std::strlen(known) && TextEqualNoCase(extension.c_str(), known, extension.size())) return true;
    }

    char list[1024] = {};
    const DWORD length = GetEnvironmentVariableA("PATHEXT", list, sizeof(list));
    if (length == 0u || length >= sizeof(list)) return false;
    for (const char* entry = list; *entry;)
    {
        const char* end = std::strchr(entry, ';');
        const std::size_t size = end ? static_cast<std::size_t>(end - entry) : std::strlen(entry);
        if (size == extension.size() + 1u && entry[0] == '.' && TextEqualNoCase(entry + 1, extension.c_str(), extension.size())) return true;
        if (!end) break;
        entry = end + 1;
    }
    return false;
}

// True when the path's last component has an extension the shell would run. Windows drops
// trailing points and blanks from names, so "tool.exe." opens tool.exe; a trailing separator
// names the same entry too.
bool HasProgramExtension(const char* path)
{
    std::string name = path;
    while (!name.empty() && (name.back() == '.' || name.back() == ' ' || name.back() == '/' || name.back() == '\\')) name.pop_back();
    const std::size_t separator = name.find_last_of("/\\");
    if (separator != std::string::npos) name.erase(0u, separator + 1u);

    const std::size_t point = name.rfind('.');
    return point != std::string::npos && IsProgramExtension(name.substr(point + 1u));
}

// A web address with a host and nothing the browser's command line could split on.
bool IsWebAddress(const char* target)
{
    const char* rest = nullptr;
    if (StartsWithNoCase(target, "http://"))
        rest = target + 7;
    else if (StartsWithNoCase(target, "https://"))
        rest = target + 8;
    if (!rest || !*rest || *rest == '/') return false;

    for (const char* cursor = target; *cursor; ++cursor)
    {
        const unsigned char character = static_cast<unsigned char>(*cursor);
        if (character <= ' ' || character == '"' || character == 0x7Fu) return false;
    }
    return true;
}

// An existing file or folder that the shell opens with a viewer instead of running it. Its
// long name is checked as well, since a short name ("SETUP~1.APP") hides the real extension.
bool IsViewableFile(const char* target)
{
    // A colon past the drive names a data stream of the file, not the file.
    if (std::strchr(target + (target[0] && target[1] == ':' ? 2 : 0), ':')) return false;
    if (GetFileAttributesA(target) == INVALID_FILE_ATTRIBUTES) return false;
    if (HasProgramExtension(target)) return false;

    char longPath[MAX_PATH * 2] = {};
    const DWORD length = GetLongPathNameA(target, longPath, sizeof(longPath));
    if (length == 0u || length >= sizeof(longPath)) return false;
    return !HasProgramExtension(longPath);
}

// The system's text for its last error.
std::string SystemErrorText()
{
    const DWORD error = GetLastError();
    char text[256] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0u, text, sizeof(text), nullptr);
    std::string result = length ? std::string(text, length) : "error " + std::to_string(error);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == ' ' || result.back() == '.')) result.pop_back();
    return result;
}

// Hands the handle to the C library as a stream; on failure the handle is closed.
std::FILE* StreamFromHandle(HANDLE handle, int flags, const char* mode)
{
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
    if (descriptor < 0)
    {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(descriptor, mode);
    if (!file) _close(descriptor);
    return file;
}
}

void coreSetShellOpen(coreShellOpen function)
{
    s_shellOpen = function;
}

std::wstring coreWidePath(const char* path)
{
    if (!path || !*path) return std::wstring();
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide.data(), length) != length) return std::wstring();
    wide.pop_back();
    return wide;
}

const char* coreUtility::ExecutablePath()
{
    char* buffer = NextRingBuffer();

    // A path that fills the whole buffer has been cut by the system, so it is not handed out.
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetModuleFileNameA(nullptr, buffer, CORE_PRINT_RING_SIZE);
    if (length == 0u || length >= CORE_PRINT_RING_SIZE || GetLastError() == ERROR_INSUFFICIENT_BUFFER)
    {
        if (length > 0u && Core::Log) Core::Log->Warning("Executable path is too long to be used");
        buffer[0] = '\0';
        return buffer;
    }
    buffer[length] = '\0';
    return buffer;
}

const char* coreUtility::ExecutableName()
{
    const char* path = ExecutablePath();
    const char* separator = std::strrchr(path, '\\');
    return separator ? separator + 1 : path;
}

coreStatus coreUtility::ChangeFolder(const char* path)
{
    return SetCurrentDirectoryA(path) ? CORE_OK : CORE_FAILED_SYSTEM;
}

const char* coreUtility::WorkingFolder()
{
    char* buffer = NextRingBuffer();

    // A folder too long for the buffer is not written at all (the call returns the size it
    // needs), so the buffer would still hold an older ring text: it is reported instead.
    const DWORD length = GetCurrentDirectoryA(CORE_PRINT_RING_SIZE - 1u, buffer);
    if (length == 0u || length >= CORE_PRINT_RING_SIZE - 1u)
    {
        if (length > 0u && Core::Log) Core::Log->Warning("Working folder is too long to be used");
        buffer[0] = '\0';
        return buffer;
    }
    buffer[length] = '\\';
    buffer[length + 1u] = '\0';
    return buffer;
}

coreStatus coreUtility::OpenExternalSystem(const char* target)
{
    // The shell's "open" verb starts programs too, so only web addresses and files that are
    // opened with a viewer go there.
    if (!target || (!IsWebAddress(target) && !IsViewableFile(target)))
    {
        if (Core::Log) Core::Log->Warning("External target (%s) is neither a web address nor a file that can be opened safely", target ? target : "");
        return CORE_FAILED_SYSTEM;
    }

    const coreShellOpen open = s_shellOpen ? s_shellOpen : ShellExecuteA;
    const HINSTANCE result = open(nullptr, "open", target, nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32 ? CORE_OK : CORE_FAILED_SYSTEM;
}

std::FILE* coreOpenRegularStream(const char* path, std::string* error)
{
    const std::wstring wide = coreWidePath(path);
    if (wide.empty())
    {
        *error = std::string("Couldn't open ") + (path ? path : "") + ": not a valid path";
        return nullptr;
    }

    // A folder opens only with backup semantics; with them it opens here and is refused below
    // like a pipe or a device, so every kind that is no file gets the same answer.
    const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
    {
        *error = std::string("Couldn't open ") + path + ": " + SystemErrorText();
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info = {};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    {
        *error = std::string("Couldn't open ") + path + ": not a regular file";
        CloseHandle(handle);
        return nullptr;
    }

    std::FILE* file = StreamFromHandle(handle, _O_RDONLY | _O_BINARY, "rb");
    if (!file) *error = std::string("Couldn't open ") + path + ": no stream for it";
    return file;
}

std::FILE* coreCreateNewStream(const char* prefix, std::string* name, std::string* error)
{
    // The process number keeps two running games apart, the count two files of one game.
    static std::atomic<unsigned> s_count(0u);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const std::string candidate = std::string(prefix) + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(s_count.fetch_add(1u));
        const std::wstring wide = coreWidePath(candidate.c_str());
        if (wide.empty())
        {
            *error = "Couldn't create " + candidate + ": not a valid path";
            return nullptr;
        }

        // CREATE_NEW opens nothing that exists, and a reparse point (a link) under the name is
        // taken as the entry itself, never followed.
        const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
        {
            if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) continue;
            *error = "Couldn't create " + candidate + ": " + SystemErrorText();
            return nullptr;
        }

        std::FILE* file = StreamFromHandle(handle, _O_WRONLY | _O_BINARY, "wb");
        if (!file)
        {
            *error = "Couldn't create " + candidate + ": no stream for it";
            DeleteFileW(wide.c_str());
            return nullptr;
        }
        *name = candidate;
        return file;
    }
    *error = std::string("Couldn't create a file named ") + prefix + "-...: the names are taken";
    return nullptr;
}

bool coreUtility::IsReadOnly(const char* path)
{
    // The read-only attribute is what the system refuses to write over, for every user. On a
    // folder it means nothing of the kind (the shell uses it for its own settings).
    const std::wstring wide = coreWidePath(path);
    if (wide.empty()) return false;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    return (attributes & FILE_ATTRIBUTE_READONLY) != 0u;
}

void coreUtility::CatchQuitSignals()
{
    // Without a console (the game's own window) the handler is never called.
    if (s_hangUpCaught) return;
    s_hangUpCaught = true;
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool coreUtility::TakeQuitSignal()
{
    return s_hangUp.exchange(false);
}

void coreUtility::EndOnQuitSignals()
{
    // The message box is the process's own window there, and closing the console ends it.
}

void coreUtility::SetDisplayLostHandler(void (*)(const char*))
{
    // Windows has no display server whose connection could be lost: nothing to handle.
}

bool coreUtility::LeaveSilentSessionBus(unsigned, std::string*)
{
    // Windows has no desktop session bus the libraries could wait for.
    return false;
}

void coreUtility::CreateSingleFolder(const char* path)
{
    CreateDirectoryA(path, nullptr);
}

coreStatus coreUtility::ListFolder(const char* folder, const char* pattern, std::vector<std::string>* output)
{
    if (!folder || !pattern || !output) return CORE_BAD_ARGUMENT;

    // Windows matches the pattern itself. A search text cut by the ring would ask for another
    // folder or pattern, so it is not used; nor is a folder with no matching entry.
    const char* search = Print("%s/%s", folder, pattern);
    WIN32_FIND_DATAA entry = {};
    const HANDLE find = (std::strlen(folder) + 1u + std::strlen(pattern) < CORE_PRINT_RING_SIZE) ? FindFirstFileA(search, &entry) : INVALID_HANDLE_VALUE;
    if (find == INVALID_HANDLE_VALUE)
    {
        if (Core::Log) Core::Log->Warning("Folder (%s) could not be opened", folder);
        return CORE_FAILED_FILE;
    }

    do
    {
        if (entry.cFileName[0] == '.') continue;

        // A path cut by the ring buffer would name another file, so it is skipped and reported.
        const char* path = Print("%s/%s", folder, entry.cFileName);
        if (std::strlen(folder) + 1u + std::strlen(entry.cFileName) >= CORE_PRINT_RING_SIZE)
        {
            if (Core::Log) Core::Log->Warning("Folder (%s) has an entry with a path too long to be listed", folder);
            continue;
        }
        output->push_back(path);
    } while (FindNextFileA(find, &entry));

    FindClose(find);
    return CORE_OK;
}

coreStatus coreUtility::FlushToDisk(std::FILE* file)
{
    if (!file || std::fflush(file) != 0) return CORE_FAILED_FILE;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    return (handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle)) ? CORE_OK : CORE_FAILED_FILE;
}

coreStatus coreUtility::FlushFolder(const char*)
{
    // Windows keeps no folder to flush: RenameOver has the rename written through already.
    return CORE_OK;
}

coreStatus coreUtility::RenameOver(const char* source, const char* target)
{
    // The C library's rename refuses an existing target on Windows.
    if (MoveFileExA(source, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return CORE_OK;
    errno = (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND) ? ENOENT : EACCES;
    return CORE_FAILED_FILE;
}
