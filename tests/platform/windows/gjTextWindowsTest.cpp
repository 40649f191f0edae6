// Tests of the online client's folder creation on Windows.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "online/gjText.h"
#include "tests/platform/windows/coreWindowsTestSupport.h"

TEST(gjTextWindows, MakeFoldersCreatesEveryLevelAndThePathItself)
{
    coreWindowsTestFolder folder;
    MakeFolders(folder / "one\\two/three");
    EXPECT_TRUE(coreWindowsIsFolder(folder / "one"));
    EXPECT_TRUE(coreWindowsIsFolder(folder / "one\\two"));
    EXPECT_TRUE(coreWindowsIsFolder(folder / "one\\two\\three"));

    // Existing levels are no failure: the missing last one is still made.
    MakeFolders(folder / "one\\two\\four");
    EXPECT_TRUE(coreWindowsIsFolder(folder / "one\\two\\four"));
}

TEST(gjTextWindows, MakeFoldersOnARelativePath)
{
    coreWindowsTestFolder folder;
    coreWindowsWorkingFolder restore;
    ASSERT_TRUE(SetCurrentDirectoryA(folder.GetPath().c_str()));

    MakeFolders("cache/trophies");
    EXPECT_TRUE(coreWindowsIsFolder(folder / "cache\\trophies"));
}
