// The Windows build's own seam of the platform calls: what OpenExternal hands to the shell.
#pragma once

#include <windows.h>

// The shell's open call with ShellExecuteA's arguments; ShellExecuteA itself unless replaced.
using coreShellOpen = HINSTANCE(WINAPI*)(HWND window, LPCSTR verb, LPCSTR target, LPCSTR parameters, LPCSTR folder, INT show);

// Test seam: replaces the shell's open call, so a test sees what would be opened without
// starting a handler; null restores ShellExecuteA. Main thread only.
void coreSetShellOpen(coreShellOpen function);
