// The Windows build's own parts of the platform calls: what OpenExternal hands to the shell, and
// the path conversion the platform files share.
#pragma once

#include <cstdio>
#include <string>

#include <windows.h>

// The shell's open call with ShellExecuteA's arguments; ShellExecuteA itself unless replaced.
using coreShellOpen = HINSTANCE(WINAPI*)(HWND window, LPCSTR verb, LPCSTR target, LPCSTR parameters, LPCSTR folder, INT show);

// Test seam: replaces the shell's open call, so a test sees what would be opened without
// starting a handler; null restores ShellExecuteA. Main thread only.
void coreSetShellOpen(coreShellOpen function);

// The path (UTF-8, as SDL takes it on Windows) for the system's wide calls; empty when it is no
// valid UTF-8 text.
std::wstring coreWidePath(const char* path);

// Opens a regular disk file for reading as a stream; null for a folder, a pipe, a device or a
// failure, with the reason in the error text. The caller closes the stream.
std::FILE* coreOpenRegularStream(const char* path, std::string* error);
// Creates a new, empty file for writing, named the prefix, "-", the process number, "-" and a
// count; a name that is taken (whatever is there, a link is not followed) is skipped. Null on
// failure, with the reason in the error text. The caller closes the stream.
std::FILE* coreCreateNewStream(const char* prefix, std::string* name, std::string* error);
