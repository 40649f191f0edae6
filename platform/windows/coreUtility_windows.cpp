// The Windows versions of the platform calls of coreUtility.
#include "engine/foundation/coreUtility.h"
#include "platform/windows/coreUtility_windows.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <io.h>
#include <shellapi.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreLog.h"

namespace
{
coreShellOpen s_shellOpen = nullptr;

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
}

void coreSetShellOpen(coreShellOpen function)
{
    s_shellOpen = function;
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
