// Tests of the Windows entry point: a copy of the entry program (platform/windows/main.cpp with
// a stand-in main loop) starts in bin\windows and runs its loop in the game folder, with the
// game's shout lists built before it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tests/platform/windows/coreWindowsTestSupport.h"

TEST(EntryPointWindows, BuildsTheShoutListsAndRunsTheMainLoopTwoFoldersUp)
{
    coreWindowsTestFolder folder;
    const std::string bin = folder / "game\\bin\\windows";
    ASSERT_TRUE(CreateDirectoryA((folder / "game").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((folder / "game\\bin").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(bin.c_str(), nullptr));
    const std::string program = bin + "\\vellunor.exe";
    ASSERT_TRUE(CopyFileA((coreWindowsProgramFolder() + "\\test_platform_windows_entry.exe").c_str(), program.c_str(), FALSE));

    EXPECT_EQ(coreWindowsRunProgram(program, "", bin), 7);
    EXPECT_EQ(coreWindowsReadText(folder / "game\\entry.txt"), folder / "game" + "\ntexts built");
    EXPECT_FALSE(coreWindowsExists(bin + "\\entry.txt"));
}
