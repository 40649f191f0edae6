// Helpers of the Windows platform test, on the Windows API and the standard library.
#include "tests/platform/windows/coreWindowsTestSupport.h"

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
// Numbers the folders of this process; atomic, so that folders made on several threads still get
// different numbers.
std::atomic<unsigned> s_folderCount{0u};
}

coreWindowsTestFolder::coreWindowsTestFolder()
{
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    char longTemp[MAX_PATH] = {};
    // GetLongPathNameA returns 0 on failure, and the path is then used as GetTempPathA gave it.
    if (!GetLongPathNameA(temp, longTemp, MAX_PATH)) lstrcpynA(longTemp, temp, MAX_PATH);

    std::string base = longTemp;
    if (!base.empty() && base.back() == '\\') base.pop_back();
    // The process id keeps test programs running side by side apart, the counter the folders
    // within one: process 812 makes vellunor-812-1, then vellunor-812-2.
    m_path = base + "\\vellunor-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++s_folderCount);
    CreateDirectoryA(m_path.c_str(), nullptr);
}

coreWindowsTestFolder::~coreWindowsTestFolder()
{
    std::error_code error;
    // The prefix lifts the MAX_PATH limit, so folders from coreWindowsCreateLongFolder go too. The
    // error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(std::filesystem::path(L"\\\\?\\" + std::filesystem::path(m_path).wstring()), error);
}

coreWindowsWorkingFolder::coreWindowsWorkingFolder()
{
    wchar_t folder[1024] = {};
    GetCurrentDirectoryW(1024, folder);
    m_previous = folder;
}

coreWindowsWorkingFolder::~coreWindowsWorkingFolder()
{
    // Declare this object after the coreWindowsTestFolder a test switches to: it is then destroyed
    // first, and Windows does not remove a folder that is still the current one.
    SetCurrentDirectoryW(m_previous.c_str());
}

std::string coreWindowsReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void coreWindowsWriteText(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
}

bool coreWindowsIsFolder(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first check a missing path would
    // pass as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool coreWindowsExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool coreWindowsCreateLongFolder(const std::string& path)
{
    const std::wstring wide = L"\\\\?\\" + std::filesystem::path(path).wstring();
    return CreateDirectoryW(wide.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

int coreWindowsRunProgram(const std::string& program, const std::string& arguments, const std::string& workingFolder)
{
    std::string commandLine = "\"" + program + "\" " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0u, nullptr, workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &process)) return -1;

    WaitForSingleObject(process.hProcess, 60000u);
    DWORD code = 0u;
    // A child still running after the 60 seconds reports STILL_ACTIVE (259); it is terminated and
    // the result is -1, as for a failed start.
    const bool ended = GetExitCodeProcess(process.hProcess, &code) && code != STILL_ACTIVE;
    if (!ended) TerminateProcess(process.hProcess, 1u);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ended ? static_cast<int>(code) : -1;
}

std::string coreWindowsProgramFolder()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    return folder.substr(0u, folder.find_last_of('\\'));
}
