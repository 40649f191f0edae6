// Helpers of the Windows platform test: temporary folders, file contents and child programs.
#pragma once

#include <string>

// A fresh folder below the system's temporary folder (its long name, backslashes), removed
// with everything in it.
class coreWindowsTestFolder final
{
public:
    coreWindowsTestFolder();
    ~coreWindowsTestFolder();

    coreWindowsTestFolder(const coreWindowsTestFolder&) = delete;
    coreWindowsTestFolder& operator=(const coreWindowsTestFolder&) = delete;

    const std::string& GetPath() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "\\" + name; }

private:
    std::string m_path;
};

// Restores the working folder at the end of a test.
class coreWindowsWorkingFolder final
{
public:
    coreWindowsWorkingFolder();
    ~coreWindowsWorkingFolder();

    coreWindowsWorkingFolder(const coreWindowsWorkingFolder&) = delete;
    coreWindowsWorkingFolder& operator=(const coreWindowsWorkingFolder&) = delete;

private:
    std::wstring m_previous;
};

std::string coreWindowsReadText(const std::string& path);
void coreWindowsWriteText(const std::string& path, const std::string& text);
bool coreWindowsIsFolder(const std::string& path);
bool coreWindowsExists(const std::string& path);

// Creates a folder of any length through the wide call with the long-path prefix; the path
// must be absolute with backslashes.
bool coreWindowsCreateLongFolder(const std::string& path);

// Starts the program with the arguments in the given working folder (empty: the current one)
// and waits for it; its exit code, or -1 when it could not be started.
int coreWindowsRunProgram(const std::string& program, const std::string& arguments, const std::string& workingFolder);

// The full path of this test program's folder.
std::string coreWindowsProgramFolder();
