// Tests of the Windows platform calls of coreUtility, run under Wine in CI.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreLog.h"
#include "engine/foundation/coreUtility.h"
#include "game/cTokenStore_system.h"
#include "platform/windows/coreUtility_windows.h"
#include "tests/platform/windows/coreLogStandIn.h"
#include "tests/platform/windows/coreWindowsTestSupport.h"

namespace
{
// Installs the stand-in log with empty warnings for the length of a test.
class WindowsPlatformTest : public ::testing::Test
{
protected:
    // The warnings live in one string shared by the whole program. Lines left by an earlier test
    // would break the checks for an empty log.
    void SetUp() override
    {
        Core::Log = &m_log;
        coreStandInClearWarnings();
    }
    // m_log dies with the fixture, so the global pointer must not outlive it.
    void TearDown() override { Core::Log = nullptr; }

private:
    coreLog m_log{"logfile.html"};
};

// Fills every buffer of the ring with old text, so a call that leaves its buffer unwritten shows.
void FillRingWithOldText()
{
    // One Print for each slot overwrites the whole ring, whichever slot is next in turn.
    for (unsigned i = 0u; i < CORE_PRINT_RING_COUNT; ++i) coreUtility::Print("old ring text %u", i);
}

// Appends "\<name>" levels to the folder until its path has at least the length; every level
// is created.
std::string MakeDeepFolder(const std::string& base, std::size_t length)
{
    std::string path = base;
    while (path.size() < length)
    {
        // A step counts the backslash, so 40 means a backslash and 39 letters. From a base of 50
        // characters to 220, four steps of 40 and one of 10 land exactly. If a single character is
        // left, the level still needs two, and the path ends one longer than asked; callers that
        // depend on the exact length check it.
        const std::size_t step = std::min<std::size_t>(40u, length - path.size());
        path += "\\" + std::string(std::max<std::size_t>(step, 2u) - 1u, 'd');
        // An empty result tells the caller that a level could not be created.
        if (!coreWindowsCreateLongFolder(path)) return "";
    }
    return path;
}

// One call to the replaced shell. The texts are copied, because the caller's pointers need not
// outlive the call. For parameters and folder it is enough to know whether they were given.
struct ShellCall
{
    HWND window;
    std::string verb;
    std::string target;
    bool hasParameters;
    bool hasFolder;
    INT show;
};
std::vector<ShellCall> s_shellCalls;
// What the recorder returns in place of a real shell; values above 32 mean success, so 42 lets a
// call pass unless a test sets another.
INT_PTR s_shellResult = 42;

// The signature and calling convention must match those of ShellExecuteA, since the code under
// test calls this through a function pointer.
HINSTANCE WINAPI RecordShellOpen(HWND window, LPCSTR verb, LPCSTR target, LPCSTR parameters, LPCSTR folder, INT show)
{
    // A null text becomes an empty one, as a std::string must not be built from a null pointer.
    s_shellCalls.push_back({window, verb ? verb : "", target ? target : "", parameters != nullptr, folder != nullptr, show});
    // The shell's result is a number dressed up as a handle, so the cast through INT_PTR carries
    // it unchanged.
    return reinterpret_cast<HINSTANCE>(s_shellResult);
}

// Replaces the shell for the length of a test: no handler is ever started.
class OpenExternalTest : public WindowsPlatformTest
{
protected:
    void SetUp() override
    {
        WindowsPlatformTest::SetUp();
        s_shellCalls.clear();
        s_shellResult = 42;
        coreSetShellOpen(RecordShellOpen);
    }
    // PATHEXT belongs to the whole process, so a test's change would reach the tests after it. A
    // null value removes the variable, which restores the state where it was not set.
    void TearDown() override
    {
        coreSetShellOpen(nullptr);
        SetEnvironmentVariableA("PATHEXT", m_pathExt.empty() ? nullptr : m_pathExt.c_str());
        WindowsPlatformTest::TearDown();
    }

    // Read while the fixture is built, before a test body can change PATHEXT.
    std::string m_pathExt = []
    {
        char value[1024] = {};
        const DWORD length = GetEnvironmentVariableA("PATHEXT", value, sizeof(value));
        // For a buffer that is too small the system returns the size it needs, not a count of
        // copied characters. A length of 1024 or more must therefore not be used to build the
        // string.
        return std::string(value, length < sizeof(value) ? length : 0u);
    }();
};
}

TEST_F(WindowsPlatformTest, ExecutablePathAndName)
{
    const std::string path = coreUtility::ExecutablePath();
    // Stops the test before substr could throw on a path that is too short.
    ASSERT_GE(path.size(), 4u);
    EXPECT_EQ(path.substr(1u, 2u), ":\\");
    EXPECT_TRUE(coreWindowsExists(path));
    EXPECT_FALSE(coreWindowsIsFolder(path));

    EXPECT_STREQ(coreUtility::ExecutableName(), "test_platform_windows.exe");
    EXPECT_EQ(path, coreWindowsProgramFolder() + "\\test_platform_windows.exe");
    EXPECT_EQ(coreStandInWarnings(), "");
}

// A copy of this program under a path of 257 characters reports its own path as too long.
TEST_F(WindowsPlatformTest, ExecutablePathTooLongIsReportedNotCut)
{
    coreWindowsTestFolder folder;
    const std::string deep = MakeDeepFolder(folder.GetPath(), 220u);
    ASSERT_FALSE(deep.empty());

    // With a folder of 220 characters this gives 257 - 220 - 1 = 36: 32 letters and the four of
    // ".exe". The folder, one backslash and the name add up to 257, which is still below MAX_PATH,
    // so CopyFileA can write the copy.
    const std::size_t nameLength = 257u - deep.size() - 1u;
    const std::string program = deep + "\\" + std::string(nameLength - 4u, 'p') + ".exe";
    ASSERT_EQ(program.size(), 257u);
    ASSERT_TRUE(CopyFileA(coreUtility::ExecutablePath(), program.c_str(), FALSE));

    const std::string result = folder / "result.txt";
    // A running program can't change its own path, so the copy is started as a child and main
    // takes its --executable-path branch. The quotes keep a result path with blanks in one
    // argument.
    ASSERT_EQ(coreWindowsRunProgram(program, "--executable-path \"" + result + "\"", ""), 0);
    const std::string text = coreWindowsReadText(result);
    // The child writes its path, a line break and then its warnings. An empty first line means
    // that no shortened path was returned.
    EXPECT_EQ(text.substr(0u, text.find('\n')), "");
    EXPECT_NE(text.find("Executable path is too long"), std::string::npos) << text;
}

TEST_F(WindowsPlatformTest, ChangeFolderAndWorkingFolder)
{
    coreWindowsTestFolder folder;
    // The declaration order counts: restore is destroyed before folder, and Windows does not
    // delete a folder while it is a process's working folder.
    coreWindowsWorkingFolder restore;

    EXPECT_EQ(coreUtility::ChangeFolder(folder.GetPath().c_str()), CORE_OK);
    EXPECT_EQ(std::string(coreUtility::WorkingFolder()), folder.GetPath() + "\\");

    // A failed change must leave the working folder where it was, which the next check confirms.
    EXPECT_EQ(coreUtility::ChangeFolder("no\\such\\folder"), CORE_FAILED_SYSTEM);
    EXPECT_EQ(std::string(coreUtility::WorkingFolder()), folder.GetPath() + "\\");
    EXPECT_EQ(coreStandInWarnings(), "");
}

// Folders of 254 characters fit with their backslash; longer ones are not written by the system,
// and the ring buffer's old text must not come back in their place.
TEST_F(WindowsPlatformTest, WorkingFolderTooLongIsReportedNotOldRingText)
{
    coreWindowsTestFolder folder;
    coreWindowsWorkingFolder restore;

    const std::string fits = MakeDeepFolder(folder.GetPath(), 254u);
    ASSERT_EQ(fits.size(), 254u);
    ASSERT_EQ(coreUtility::ChangeFolder(fits.c_str()), CORE_OK);
    FillRingWithOldText();
    EXPECT_EQ(std::string(coreUtility::WorkingFolder()), fits + "\\");
    EXPECT_EQ(coreStandInWarnings(), "");

    // Two more characters give a path of 256. ChangeFolder still accepts it, so the failure seen
    // below comes from WorkingFolder alone.
    const std::string tooLong = fits + "\\e";
    ASSERT_TRUE(coreWindowsCreateLongFolder(tooLong));
    ASSERT_EQ(coreUtility::ChangeFolder(tooLong.c_str()), CORE_OK);
    FillRingWithOldText();
    EXPECT_EQ(std::string(coreUtility::WorkingFolder()), "");
    EXPECT_NE(coreStandInWarnings().find("Working folder is too long"), std::string::npos);
}

TEST_F(WindowsPlatformTest, ListFolderListsFilesAndFoldersButNoDotNames)
{
    coreWindowsTestFolder folder;
    // "Two.OGG" shows that the pattern ignores case, and ".hidden.ogg" fits the pattern but must
    // be left out for its leading dot.
    for (const char* name : {"one.ogg", "Two.OGG", "notes.txt", ".hidden.ogg"}) coreWindowsWriteText(folder / name, "x");
    ASSERT_TRUE(CreateDirectoryA((folder / "sub.ogg").c_str(), nullptr));

    // The entry already in the list shows that ListFolder appends and does not clear.
    std::vector<std::string> list = {"kept"};
    EXPECT_EQ(coreUtility::ListFolder(folder.GetPath().c_str(), "*.ogg", &list), CORE_OK);
    // The system promises no order of entries, so the new ones are sorted behind "kept". The sort
    // goes by character code, which puts the capital T before o and s.
    std::sort(list.begin() + 1, list.end());
    // Entries are joined to the folder with a forward slash, even where the folder's own path has
    // backslashes.
    const std::string prefix = folder.GetPath() + "/";
    EXPECT_EQ(list, (std::vector<std::string>{"kept", prefix + "Two.OGG", prefix + "one.ogg", prefix + "sub.ogg"}));

    // "*" also finds "." and "..", which are skipped like every dot name.
    list.clear();
    EXPECT_EQ(coreUtility::ListFolder(folder.GetPath().c_str(), "*", &list), CORE_OK);
    // one.ogg, Two.OGG, notes.txt and the folder sub.ogg remain; the hidden file is skipped.
    EXPECT_EQ(list.size(), 4u);
    for (const std::string& entry : list) EXPECT_NE(entry.substr(prefix.size(), 1u), ".") << entry;
    EXPECT_EQ(coreStandInWarnings(), "");
}

TEST_F(WindowsPlatformTest, ListFolderFailures)
{
    coreWindowsTestFolder folder;
    coreWindowsWriteText(folder / "one.ogg", "x");
    std::vector<std::string> list = {"kept"};

    // Unlike on Linux, a folder without a matching entry is reported like a missing one.
    EXPECT_EQ(coreUtility::ListFolder(folder.GetPath().c_str(), "*.wav", &list), CORE_FAILED_FILE);
    EXPECT_NE(coreStandInWarnings().find("Folder (" + folder.GetPath() + ") could not be opened"), std::string::npos);
    // Without this, the warning of the first failure would satisfy the search after the second.
    coreStandInClearWarnings();
    EXPECT_EQ(coreUtility::ListFolder((folder / "missing").c_str(), "*", &list), CORE_FAILED_FILE);
    EXPECT_NE(coreStandInWarnings().find("could not be opened"), std::string::npos);
    EXPECT_EQ(list, std::vector<std::string>{"kept"});

    // A null argument has its own error code, apart from the one for a folder that can't be
    // listed, and the list stays as it was.
    EXPECT_EQ(coreUtility::ListFolder(nullptr, "*", &list), CORE_BAD_ARGUMENT);
    EXPECT_EQ(coreUtility::ListFolder(folder.GetPath().c_str(), nullptr, &list), CORE_BAD_ARGUMENT);
    EXPECT_EQ(coreUtility::ListFolder(folder.GetPath().c_str(), "*", nullptr), CORE_BAD_ARGUMENT);
    EXPECT_EQ(list, std::vector<std::string>{"kept"});
}

TEST_F(WindowsPlatformTest, ListFolderSkipsPathsTheRingWouldCut)
{
    coreWindowsTestFolder folder;
    const std::string deep = MakeDeepFolder(folder.GetPath(), 200u);
    ASSERT_FALSE(deep.empty());
    coreWindowsWriteText(deep + "\\short", "x");
    // The name fills the path up to 256 characters: with a folder of 200, one backslash and 55
    // letters. That is short enough for the system to create and find the file, but too long for
    // ListFolder to return.
    const std::string longName = deep + "\\" + std::string(255u - deep.size(), 'n');
    coreWindowsWriteText(longName, "x");
    ASSERT_TRUE(coreWindowsExists(longName)) << longName.size();

    std::vector<std::string> list;
    // A skipped entry is no failure of the call: the result is still CORE_OK, and a warning tells
    // of the gap.
    EXPECT_EQ(coreUtility::ListFolder(deep.c_str(), "*", &list), CORE_OK);
    EXPECT_EQ(list, std::vector<std::string>{deep + "/short"});
    EXPECT_NE(coreStandInWarnings().find(") has an entry with a path"), std::string::npos);
}

// The folders each path makes, relative to a fresh working folder: every prefix that ends at a
// separator from index 1 on (a one-letter top folder too), never the last component.
TEST_F(WindowsPlatformTest, MakeFolderCreatesEveryFolderButTheLastComponent)
{
    // The path handed to MakeFolder, the folders that must exist afterwards and the names that
    // must not. The expected names use backslashes even where the path has slashes, as Windows
    // treats both as separators.
    struct Case
    {
        const char* path;
        std::vector<const char*> made;
        std::vector<const char*> notMade;
    };
    const Case cases[] = {
        {"screenshots/screenshot_1.png", {"screenshots"}, {"screenshots\\screenshot_1.png"}},
        {"a/b/c", {"a", "a\\b"}, {"a\\b\\c"}},
        {"x\\y\\z.txt", {"x", "x\\y"}, {"x\\y\\z.txt"}},
        {"mixed/inner\\last", {"mixed", "mixed\\inner"}, {"mixed\\inner\\last"}},
        {"plain.txt", {}, {"plain.txt"}},
        {"", {}, {}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.path);
        // A new folder for each case, so that "x" or "a" left by an earlier one can't make a later
        // one pass.
        coreWindowsTestFolder folder;
        coreWindowsWorkingFolder restore;
        ASSERT_EQ(coreUtility::ChangeFolder(folder.GetPath().c_str()), CORE_OK);

        coreUtility::MakeFolder(test.path);
        for (const char* made : test.made) EXPECT_TRUE(coreWindowsIsFolder(folder / made)) << made;
        for (const char* notMade : test.notMade) EXPECT_FALSE(coreWindowsExists(folder / notMade)) << notMade;

        // Running it again over existing folders changes nothing and fails nowhere.
        coreUtility::MakeFolder(test.path);
        for (const char* made : test.made) EXPECT_TRUE(coreWindowsIsFolder(folder / made)) << made;
    }

    coreWindowsTestFolder folder;
    // An absolute path starts with the drive and folders that exist already. That these can't be
    // created must not keep the levels below them from being made.
    coreUtility::MakeFolder((folder / "absolute\\inner\\file.bin").c_str());
    EXPECT_TRUE(coreWindowsIsFolder(folder / "absolute\\inner"));
    EXPECT_FALSE(coreWindowsExists(folder / "absolute\\inner\\file.bin"));
}

TEST_F(OpenExternalTest, WebAddressesAndViewableFilesGoToTheShell)
{
    coreWindowsTestFolder folder;
    coreWindowsWriteText(folder / "notes.txt", "x");
    coreWindowsWriteText(folder / "README", "x");

    // The capital scheme shows that case does not matter, README that a file without an extension
    // may be opened, and the last target that a plain folder may be too.
    const std::string targets[] = {"http://127.0.0.1/search?q=facepalm&tbm=isch", "https://localhost/search/images?p=facepalm",
                                   "HTTPS://localhost/", folder / "notes.txt", folder / "README", folder.GetPath()};
    for (const std::string& target : targets)
    {
        SCOPED_TRACE(target);
        // Emptied for each target, so a size of one means exactly one shell call for this target.
        s_shellCalls.clear();
        EXPECT_EQ(coreUtility::OpenExternal(target.c_str()), CORE_OK);
        ASSERT_EQ(s_shellCalls.size(), 1u);
        EXPECT_EQ(s_shellCalls[0].window, nullptr);
        EXPECT_EQ(s_shellCalls[0].verb, "open");
        // The target must arrive unchanged, without being rewritten or split into parameters.
        EXPECT_EQ(s_shellCalls[0].target, target);
        EXPECT_FALSE(s_shellCalls[0].hasParameters);
        EXPECT_FALSE(s_shellCalls[0].hasFolder);
        EXPECT_EQ(s_shellCalls[0].show, SW_SHOWNORMAL);
    }
    EXPECT_EQ(coreStandInWarnings(), "");

    // The shell's results of 32 and less are failures.
    for (const INT_PTR result : {0, 2, 32})
    {
        s_shellResult = result;
        EXPECT_EQ(coreUtility::OpenExternal("https://localhost/"), CORE_FAILED_SYSTEM) << result;
    }
    // 33 is the lowest result that counts as success, right above the last failure of 32.
    s_shellResult = 33;
    EXPECT_EQ(coreUtility::OpenExternal("https://localhost/"), CORE_OK);
}

TEST_F(OpenExternalTest, ProgramsOtherSchemesAndMissingFilesAreRefused)
{
    coreWindowsTestFolder folder;
    // The files exist, so their refusal comes from the name and not from a missing file.
    for (const char* name : {"tool.exe", "run.bat", "Script.JS", "setup.msi", "link.lnk", "page.hta", "data.xyz", "notes.txt"}) coreWindowsWriteText(folder / name, "x");
    ASSERT_TRUE(CreateDirectoryA((folder / "folder.exe").c_str(), nullptr));
    // The list leaves out .BAT, .JS, .MSI, .LNK and .HTA, so these must be refused without its
    // help. It adds .XYZ, an extension that can be refused only because PATHEXT names it.
    SetEnvironmentVariableA("PATHEXT", ".COM;.EXE;.XYZ");

    // After the programs come a missing file and a stream of a text file that would open by its
    // plain name. Then follow other schemes, web addresses without a host or with a single slash,
    // and addresses with a quote, a blank or a line break.
    const std::string targets[] = {
        folder / "tool.exe",
        folder / "tool.exe.", // Windows drops trailing points and blanks: this opens tool.exe
        folder / "tool.exe ",
        folder / "run.bat",
        folder / "Script.JS",
        folder / "setup.msi",
        folder / "link.lnk",
        folder / "page.hta",
        folder / "data.xyz", // an extension the system runs by its PATHEXT
        folder / "folder.exe",
        folder / "folder.exe\\",
        folder / "missing.txt",
        folder / "notes.txt:stream",
        "ftp://localhost/file",
        "file:///C:/windows/notepad.exe",
        "javascript:alert(1)",
        "mailto:someone@localhost",
        "http://",
        "https:///path",
        "http:/localhost",
        "http://localhost/\" --argument",
        "https://localhost/with blank",
        "https://localhost/line\nbreak",
        "",
    };
    for (const std::string& target : targets)
    {
        SCOPED_TRACE(target);
        // The warning found below must have been written for this target, not for the one before.
        coreStandInClearWarnings();
        EXPECT_EQ(coreUtility::OpenExternal(target.c_str()), CORE_FAILED_SYSTEM);
        EXPECT_NE(coreStandInWarnings().find("External target (" + target + ")"), std::string::npos) << coreStandInWarnings();
    }
    EXPECT_EQ(coreUtility::OpenExternal(nullptr), CORE_FAILED_SYSTEM);
    // Checked once for the whole test: the record was emptied in SetUp, so a single target that
    // got through would show here.
    EXPECT_TRUE(s_shellCalls.empty());
}

// A short (8.3) name shows only the first three letters of the extension: the long name counts.
TEST_F(OpenExternalTest, ShortNamesAreJudgedByTheirLongName)
{
    coreWindowsTestFolder folder;
    // The short form of this name ends in .APP, so a check of the short name would not see the
    // real extension.
    const std::string program = folder / "installer.application";
    coreWindowsWriteText(program, "x");

    char shortPath[MAX_PATH] = {};
    // The result is 0 on failure and the needed size if the buffer is too small. A length between
    // 0 and MAX_PATH means the short path was written.
    const DWORD length = GetShortPathNameA(program.c_str(), shortPath, MAX_PATH);
    ASSERT_GT(length, 0u);
    ASSERT_LT(length, static_cast<DWORD>(MAX_PATH));
    const std::string shortName = std::string(shortPath).substr(std::string(shortPath).find_last_of('\\') + 1u);
    // On a volume that makes no short names the path would come back unchanged, and the test would
    // prove nothing. Only the last component is compared, as a parent folder may be shortened too.
    ASSERT_NE(shortName, "installer.application");

    EXPECT_EQ(coreUtility::OpenExternal(shortPath), CORE_FAILED_SYSTEM) << shortPath;
    EXPECT_TRUE(s_shellCalls.empty());
}

// The C library's rename refuses an existing target on Windows; saved settings replace the old
// file in one step.
TEST_F(WindowsPlatformTest, RenameOverReplacesAnExistingFile)
{
    coreWindowsTestFolder folder;
    coreWindowsWriteText(folder / "config.ini.tmp", "new");
    coreWindowsWriteText(folder / "config.ini", "old");
    EXPECT_EQ(coreUtility::RenameOver((folder / "config.ini.tmp").c_str(), (folder / "config.ini").c_str()), CORE_OK);
    EXPECT_EQ(coreWindowsReadText(folder / "config.ini"), "new");
    EXPECT_FALSE(coreWindowsExists(folder / "config.ini.tmp"));

    // The same call must also work when there is no old file to replace.
    coreWindowsWriteText(folder / "first.tmp", "first");
    EXPECT_EQ(coreUtility::RenameOver((folder / "first.tmp").c_str(), (folder / "first.ini").c_str()), CORE_OK);
    EXPECT_EQ(coreWindowsReadText(folder / "first.ini"), "first");

    // A call that succeeds does not reset errno, so it is cleared here to show that ENOENT comes
    // from this rename.
    errno = 0;
    EXPECT_EQ(coreUtility::RenameOver((folder / "missing.tmp").c_str(), (folder / "config.ini").c_str()), CORE_FAILED_FILE);
    EXPECT_EQ(errno, ENOENT);
    // A failed rename must leave the existing target untouched.
    EXPECT_EQ(coreWindowsReadText(folder / "config.ini"), "new");
}

TEST_F(WindowsPlatformTest, FlushToDiskWritesTheStreamsBufferOut)
{
    coreWindowsTestFolder folder;
    std::FILE* file = std::fopen((folder / "data.bin").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("buffered", file);
    // The eight characters are still in the stream's buffer before this call, as so short a text
    // doesn't fill it.
    EXPECT_EQ(coreUtility::FlushToDisk(file), CORE_OK);
    // Read through another handle while the stream is still open.
    EXPECT_EQ(coreWindowsReadText(folder / "data.bin"), "buffered");
    std::fclose(file);

    // A null stream is reported as a file failure and not passed on to the C library.
    EXPECT_EQ(coreUtility::FlushToDisk(nullptr), CORE_FAILED_FILE);
    EXPECT_EQ(coreUtility::FlushFolder(folder.GetPath().c_str()), CORE_OK);
}

// Runs as the child of ExecutablePathTooLongIsReportedNotCut: writes its executable path and
// its warnings to the file named by the second argument.
int main(int argc, char** argv)
{
    // The child modes come before the test framework starts, so a copy started as a child does its
    // one task and runs no tests. Exit code 0 means that the result file was written.
    if (argc == 3 && std::strcmp(argv[1], "--executable-path") == 0)
    {
        // No fixture runs in the child, so it needs its own log to collect the warning that the
        // parent looks for. The log is local, so the global pointer is cleared before returning.
        coreLog log("logfile.html");
        Core::Log = &log;
        const std::string path = coreUtility::ExecutablePath();
        std::FILE* file = std::fopen(argv[2], "wb");
        if (!file) return 1;
        std::fprintf(file, "%s\n%s", path.c_str(), coreStandInWarnings().c_str());
        std::fclose(file);
        Core::Log = nullptr;
        return 0;
    }

    // The token store's child: writes the token it finds to the file named by the second argument.
    if (argc == 3 && std::strcmp(argv[1], "--load-token") == 0)
    {
        std::string token, reason;
        // A failed load ends with 1 and creates no result file; the reason is not passed on.
        if (!TokenSystem::Load(&token, &reason)) return 1;
        std::FILE* file = std::fopen(argv[2], "wb");
        if (!file) return 1;
        // Written without a line break, so the file holds exactly the token.
        std::fputs(token.c_str(), file);
        std::fclose(file);
        return 0;
    }

    ::testing::InitGoogleTest(&argc, argv);
    // Tests defined below main run too: TEST_F registers them while static objects are built,
    // before main starts.
    return RUN_ALL_TESTS();
}

TEST_F(WindowsPlatformTest, OpenRegularStreamOpensFilesOnly)
{
    coreWindowsTestFolder folder;
    coreWindowsWriteText(folder / "file.ini", "[Game]\r\n");
    CreateDirectoryA((folder / "folder").c_str(), nullptr);

    // A pipe with a waiting server opens at once; it is still no file.
    const std::string pipe = "\\\\.\\pipe\\vellunor-test-" + std::to_string(GetCurrentProcessId());
    // The server only writes, so a client may open the pipe for reading. The process id in its
    // name keeps two runs at the same time apart.
    const HANDLE server = CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1u, 64u, 64u, 0u, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);

    struct Case
    {
        std::string path;
        const char* reason; // null: opens
    };
    // The last path is broken UTF-8: the byte C3 must be followed by a continuation byte, and "("
    // is none. Like the empty path, it is refused as a path and not reported as a missing file.
    const Case cases[] = {
        {folder / "file.ini", nullptr},
        {folder / "folder", "not a regular file"},
        {folder / "missing.ini", "Couldn't open"},
        {"NUL", "not a regular file"},
        {pipe, "not a regular file"},
        {"", "not a valid path"},
        {"\xC3(", "not a valid path"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.path);
        std::string error;
        std::FILE* file = coreOpenRegularStream(test.path.c_str(), &error);
        if (!test.reason)
        {
            ASSERT_NE(file, nullptr) << error;
            char text[16] = {};
            // "[Game]" and the two line end characters make 8 bytes. Text mode would turn the line
            // end into one character and give 7. The zeroed rest of the buffer ends the string for
            // the next check.
            EXPECT_EQ(std::fread(text, 1u, sizeof(text), file), 8u);
            EXPECT_EQ(std::string(text), "[Game]\r\n");
            std::fclose(file);
            continue;
        }
        EXPECT_EQ(file, nullptr);
        // EXPECT_EQ goes on after a failure, so a stream opened by mistake still has to be closed.
        if (file) std::fclose(file);
        EXPECT_NE(error.find(test.reason), std::string::npos) << error;
    }
    // The pipe exists while its server handle is open, so this has to wait until the cases are
    // done.
    CloseHandle(server);
}

TEST_F(WindowsPlatformTest, CreateNewStreamSkipsTakenNames)
{
    coreWindowsTestFolder folder;
    const std::string prefix = folder / "config.ini.tmp";
    const std::string process = std::to_string(GetCurrentProcessId());

    std::string first, error;
    std::FILE* file = coreCreateNewStream(prefix.c_str(), &first, &error);
    ASSERT_NE(file, nullptr) << error;
    std::fclose(file);
    // rfind with start 0 looks at the beginning alone, so this checks that the name starts with
    // the prefix and the process id.
    ASSERT_EQ(first.rfind(prefix + "-" + process + "-", 0u), 0u) << first;
    // The 2 skips the hyphens on both sides of the process id: for process 1234,
    // "config.ini.tmp-1234-5" gives 5. The counter's start is read from the first name, as other
    // calls in this process may have moved it on.
    const unsigned count = static_cast<unsigned>(std::stoul(first.substr(prefix.size() + process.size() + 2u)));

    // The next two names are taken by a file and a folder: the file keeps its text, the third
    // name is used, and it starts empty.
    const std::string name = prefix + "-" + process + "-";
    coreWindowsWriteText(name + std::to_string(count + 1u), "kept");
    ASSERT_TRUE(CreateDirectoryA((name + std::to_string(count + 2u)).c_str(), nullptr));
    std::string third;
    file = coreCreateNewStream(prefix.c_str(), &third, &error);
    ASSERT_NE(file, nullptr) << error;
    // From a count of 5, the names with 6 and 7 are taken, so the call must try both and settle on
    // 8.
    EXPECT_EQ(third, name + std::to_string(count + 3u));
    EXPECT_EQ(std::fwrite("new", 1u, 3u, file), 3u);
    EXPECT_EQ(coreUtility::FlushToDisk(file), CORE_OK);
    std::fclose(file);
    EXPECT_EQ(coreWindowsReadText(third), "new");
    EXPECT_EQ(coreWindowsReadText(name + std::to_string(count + 1u)), "kept");
    EXPECT_TRUE(coreWindowsIsFolder(name + std::to_string(count + 2u)));

    // A folder that is not there is no name taken: the call fails and says which name.
    std::string none = "untouched";
    file = coreCreateNewStream((folder / "missing\\config.ini.tmp").c_str(), &none, &error);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(none, "untouched");
    // Looks for the name up to the process id, so the check does not depend on how far the counter
    // has got.
    EXPECT_NE(error.find("missing\\config.ini.tmp-" + process), std::string::npos) << error;
}

TEST_F(WindowsPlatformTest, IsReadOnlyByTheAttribute)
{
    coreWindowsTestFolder folder;
    coreWindowsWriteText(folder / "plain.ini", "x");
    coreWindowsWriteText(folder / "locked.ini", "x");
    ASSERT_TRUE(SetFileAttributesA((folder / "locked.ini").c_str(), FILE_ATTRIBUTE_READONLY));

    EXPECT_FALSE(coreUtility::IsReadOnly((folder / "plain.ini").c_str()));
    EXPECT_TRUE(coreUtility::IsReadOnly((folder / "locked.ini").c_str()));
    // A missing file counts as not read-only, so a file that is yet to be written is not reported
    // as locked.
    EXPECT_FALSE(coreUtility::IsReadOnly((folder / "absent.ini").c_str()));

    // Windows refuses to delete a read-only file, so the attribute is taken off before the test
    // folder goes.
    SetFileAttributesA((folder / "locked.ini").c_str(), FILE_ATTRIBUTE_NORMAL);
}
