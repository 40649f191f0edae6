// Tests of the print ring, the text utilities and the Linux platform calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/coreUtility.h"
#include "tests/support/coreTestSupport.h"

TEST(coreUtility, PrintRingReusesItsBufferAfter32Prints)
{
    const char* first = coreUtility::Print("%d", 1);
    for (int i = 2; i <= 32; ++i) EXPECT_NE(coreUtility::Print("%d", i), first);
    EXPECT_EQ(coreUtility::Print("%d", 33), first);
    EXPECT_STREQ(first, "33");
}

TEST(coreUtility, PrintCutsLongResultsTo255Characters)
{
    const std::string text(300u, 'x');
    EXPECT_EQ(std::string(coreUtility::Print("%s", text.c_str())), std::string(255u, 'x'));
}

TEST(coreUtility, PrintRingIsPerThread)
{
    const char* mine = coreUtility::Print("main");
    const char* theirs = nullptr;
    std::thread([&] { theirs = coreUtility::Print("other"); }).join();
    EXPECT_NE(mine, theirs);
    EXPECT_STREQ(mine, "main");
}

TEST(coreUtility, MatchWildcard)
{
    const struct { const char* text; const char* pattern; bool match; } cases[] = {
        {"Track01.OGG", "*.ogg", true},
        {"a", "?*", true},
        {"", "?", false},
        {"x", "", false},
        {"", "", true},
        {"", "*", true},
        {"anything at all", "*", true},
        {"music.ogg", "m?sic.*", true},
        {"music.ogg", "*.wav", false},
        {"ab", "a?b", false},
        {"abcabc", "*c*c", true},
        {"abc", "ABC", true},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(std::string(row.text) + " ~ " + row.pattern);
        EXPECT_EQ(MatchWildcard(row.text, row.pattern), row.match);
    }
}

TEST(coreUtility, FileExtensionNeverComesFromAFolderName)
{
    const struct { const char* path; const char* extension; } cases[] = {
        {"archive.tar.gz", "gz"},
        {"data/x", "data/x"},
        {"../data/x", "../data/x"},
        {"../data/x.png", "png"},
        {"cfa", "cfa"},
        {"music.CFA", "CFA"},
        {"dir.d/file", "dir.d/file"},
        {"dir.d\\file.wav", "wav"},
        {"name.", ""},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.path);
        EXPECT_STREQ(coreUtility::FileExtension(row.path), row.extension);
    }
    EXPECT_STREQ(coreUtility::FileExtension(nullptr), "");
}

TEST(coreUtility, ParseVersion)
{
    const struct { const char* text; float version; } cases[] = {
        {"3.3.0 Mesa 22.3.6", 3.3f},
        {"4.50", 4.5f},
        {"10.2", 10.2f},
        {"1.20", 1.2f},
        {"OpenGL ES 3.0 Mesa", 3.0f},
        {"no point", 0.0f},
        {".5", 0.5f},
        {"4.x", 4.0f},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.text);
        EXPECT_FLOAT_EQ(coreUtility::ParseVersion(row.text), row.version);
    }
    EXPECT_FLOAT_EQ(coreUtility::ParseVersion(nullptr), 0.0f);
}

TEST(coreUtility, Trim)
{
    const struct { const char* text; const char* trimmed; } cases[] = {
        {"  word \t", "word"},
        {"   ", "   "},
        {"", ""},
        {"\r\nline one\nline two\r\n", "line one\nline two"},
        {"inner  blanks", "inner  blanks"},
    };
    for (const auto& row : cases)
    {
        std::string text = row.text;
        coreUtility::Trim(text);
        EXPECT_EQ(text, row.trimmed);
    }
}

TEST(coreUtility, TextHelpers)
{
    EXPECT_TRUE(coreUtility::TextEqual("abc", "abc"));
    EXPECT_FALSE(coreUtility::TextEqual("abc", "ABC"));
    EXPECT_FALSE(coreUtility::TextEqual("abc", "abcd"));
    EXPECT_STREQ(coreUtility::TextTail("screenshot.png", 3u), "png");
    EXPECT_STREQ(coreUtility::TextTail("ab", 10u), "ab");
    EXPECT_STREQ(coreUtility::TextTail(nullptr, 2u), "");
    EXPECT_STREQ(coreUtility::ToUpper("Start Game 1"), "START GAME 1");
    EXPECT_EQ(std::string(coreUtility::ToUpper(std::string(300u, 'a').c_str())).size(), 255u);
}

TEST(coreUtility, BuildOptionTestSeesOnlyDefinedOptions)
{
#define CORE_TEST_OPTION_SET
    EXPECT_TRUE(CORE_BUILD_OPTION(CORE_TEST_OPTION_SET));
    EXPECT_FALSE(CORE_BUILD_OPTION(CORE_TEST_OPTION_UNSET));
    EXPECT_FALSE(CORE_BUILD_OPTION(_CORE_GLES_));
    EXPECT_FALSE(CORE_BUILD_OPTION(_CORE_ANDROID_));
#undef CORE_TEST_OPTION_SET
}

TEST(coreUtility, DateAndTime)
{
    // Through a variable, since the compiler's format check rightly warns of an empty literal.
    const std::string empty;
    EXPECT_EQ(coreUtility::FormatDateTime(empty.c_str()), empty.c_str());
    const std::string date = coreUtility::FormatDateTime("%Y-%m-%d");
    EXPECT_EQ(date.size(), 10u);

    int year = 0, month = 0, day = 0;
    coreUtility::CurrentDateTime(&year, &month, &day, nullptr, nullptr, nullptr);
    EXPECT_EQ(date, std::string(coreUtility::Print("%04d-%02d-%02d", year, month, day)));
}

TEST(coreUtility, MakeFolderCreatesEveryFolderButTheLastComponent)
{
    coreTestFolder folder;
    coreUtility::MakeFolder((folder / "screenshots/screenshot_1.png").c_str());
    EXPECT_TRUE(std::filesystem::is_directory(folder / "screenshots"));
    EXPECT_FALSE(std::filesystem::exists(folder / "screenshots/screenshot_1.png"));

    coreUtility::MakeFolder((folder / "a/b/c").c_str());
    EXPECT_TRUE(std::filesystem::is_directory(folder / "a/b"));
    EXPECT_FALSE(std::filesystem::exists(folder / "a/b/c"));

    // A relative path with a one-letter top folder is created whole.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.GetPath());
    coreUtility::MakeFolder("x/y/z.txt");
    std::filesystem::current_path(previous);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "x/y"));
}

TEST(coreUtility, ListFolder)
{
    coreTestLog log;
    coreTestFolder folder;
    coreWriteText(folder / "one.ogg", "");
    coreWriteText(folder / "Two.OGG", "");
    coreWriteText(folder / "three.wav", "");
    coreWriteText(folder / ".hidden.ogg", "");
    std::filesystem::create_directory(folder / "sub.ogg");

    std::vector<std::string> list = {"kept"};
    EXPECT_EQ(coreUtility::ListFolder(folder.GetPath().c_str(), "*.ogg", &list), CORE_OK);
    std::sort(list.begin() + 1, list.end());
    const std::vector<std::string> expected = {"kept", folder / "Two.OGG", folder / "one.ogg", folder / "sub.ogg"};
    EXPECT_EQ(list, expected);

    EXPECT_EQ(coreUtility::ListFolder((folder / "missing").c_str(), "*", &list), CORE_FAILED_FILE);
    EXPECT_EQ(list.size(), 4u);
    EXPECT_NE(log.Lines().find("could not be opened"), std::string::npos);
    EXPECT_EQ(coreUtility::ListFolder(nullptr, "*", &list), CORE_BAD_ARGUMENT);
    EXPECT_EQ(coreUtility::ListFolder(folder.GetPath().c_str(), "*", nullptr), CORE_BAD_ARGUMENT);
}

TEST(coreUtility, ListFolderSkipsPathsTheRingWouldCut)
{
    coreTestLog log;
    coreTestFolder folder;
    const std::string longName(250u, 'n');
    coreWriteText(folder / longName, "");
    coreWriteText(folder / "short", "");

    std::vector<std::string> list;
    EXPECT_EQ(coreUtility::ListFolder(folder.GetPath().c_str(), "*", &list), CORE_OK);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], folder / "short");
    EXPECT_NE(log.Lines().find("too long"), std::string::npos);
}

TEST(coreUtility, FileExistsAndWorkingFolder)
{
    coreTestFolder folder;
    coreWriteText(folder / "present", "x");
    EXPECT_TRUE(coreUtility::FileExists((folder / "present").c_str()));
    EXPECT_FALSE(coreUtility::FileExists((folder / "absent").c_str()));

    const std::filesystem::path previous = std::filesystem::current_path();
    EXPECT_EQ(coreUtility::ChangeFolder(folder.GetPath().c_str()), CORE_OK);
    EXPECT_EQ(std::string(coreUtility::WorkingFolder()), std::filesystem::canonical(folder.GetPath()).string() + "/");
    EXPECT_EQ(coreUtility::ChangeFolder("no/such/folder"), CORE_FAILED_SYSTEM);
    std::filesystem::current_path(previous);
}

TEST(coreUtility, WorkingFolderTooLongForTheRingIsReportedNotUsed)
{
    coreTestLog log;
    coreTestFolder folder;
    std::string deep = folder.GetPath();
    while (deep.size() < CORE_PRINT_RING_SIZE) deep += "/" + std::string(40u, 'd');
    std::filesystem::create_directories(deep);

    const std::filesystem::path previous = std::filesystem::current_path();
    ASSERT_EQ(coreUtility::ChangeFolder(deep.c_str()), CORE_OK);
    const std::string working = coreUtility::WorkingFolder();
    std::filesystem::current_path(previous);

    EXPECT_EQ(working, "");
    EXPECT_NE(log.Lines().find("Working folder is too long to be used"), std::string::npos);
}

TEST(coreUtility, ExecutablePathAndName)
{
    EXPECT_EQ(std::string(coreUtility::ExecutablePath()), std::filesystem::canonical("/proc/self/exe").string());
    EXPECT_STREQ(coreUtility::ExecutableName(), "test_engine_foundation");
}

// A stand-in opener on PATH records its arguments, so the test sees exactly what was started.
TEST(coreUtility, OpenExternalPassesTheTargetAsOneArgumentWithoutAShell)
{
    coreTestFolder folder;
    const std::string record = folder / "arguments";
    coreWriteText(folder / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record + "'\n[ \"$1\" != fail ]\n");
    std::filesystem::permissions(folder / "xdg-open", std::filesystem::perms::owner_all);

    const std::string previousPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (folder.GetPath() + ":" + previousPath).c_str(), 1);

    const char* target = "https://example.invalid/search?q=a b;touch pwned&x=$(id)";
    EXPECT_EQ(coreUtility::OpenExternal(target), CORE_OK);
    EXPECT_EQ(coreReadText(record), std::string("1\n") + target + "\n");
    EXPECT_FALSE(std::filesystem::exists("pwned"));

    EXPECT_EQ(coreUtility::OpenExternal("fail"), CORE_FAILED_SYSTEM);

    setenv("PATH", folder.GetPath().c_str(), 1);
    std::filesystem::remove(folder / "xdg-open");
    EXPECT_EQ(coreUtility::OpenExternal("x"), CORE_FAILED_SYSTEM);
    setenv("PATH", previousPath.c_str(), 1);
}
