// Tests of the print ring, the text utilities and the Linux platform calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <SDL2/SDL_rwops.h>
#include <SDL2/SDL_thread.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreUtility.h"
#include "tests/engine/foundation/coreTestBus.h"
#include "tests/engine/foundation/coreSaveTestSupport.h"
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
// The result tells whether the opener started, not how it ended: the game never waits for it.
TEST(coreUtility, OpenExternalPassesTheTargetAsOneArgumentWithoutAShell)
{
    coreTestFolder folder;
    const std::string record = folder / "arguments";
    coreWriteText(folder / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record + ".part'\nmv '" + record + ".part' '" + record + "'\nexit 3\n");
    std::filesystem::permissions(folder / "xdg-open", std::filesystem::perms::owner_all);

    const std::string previousPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (folder.GetPath() + ":" + previousPath).c_str(), 1);

    const char* target = "https://example.invalid/search?q=a b;touch pwned&x=$(id)";
    EXPECT_EQ(coreUtility::OpenExternal(target), CORE_OK);
    EXPECT_TRUE(coreRunUntil([&]
                             { return std::filesystem::exists(record); },
                             [] {}, 30.0f));
    EXPECT_EQ(coreReadText(record), std::string("1\n") + target + "\n");
    EXPECT_FALSE(std::filesystem::exists("pwned"));

    setenv("PATH", folder.GetPath().c_str(), 1);
    std::filesystem::remove(folder / "xdg-open");
    EXPECT_EQ(coreUtility::OpenExternal("x"), CORE_FAILED_SYSTEM);
    setenv("PATH", previousPath.c_str(), 1);
}

namespace
{
// The state letter of a process ("Z" for one that ended and was not reaped), or "" once it is
// gone from the process table.
std::string ProcessState(const std::string& process)
{
    const std::string status = coreReadText("/proc/" + process + "/status");
    const std::size_t at = status.find("State:\t");
    return at == std::string::npos ? std::string() : status.substr(at + 7u, 1u);
}

std::string Trimmed(std::string text)
{
    coreUtility::Trim(text);
    return text;
}
}

// The opener may run as long as the browser it starts; the game's frame must not wait for it.
// The stand-in waits for a file that the test writes only once OpenExternal has returned, so a
// waiting call never returns and fails the bounded wait. Once the opener ends it is reaped
// without anyone waiting in a frame: no finished process stays behind.
TEST(coreUtility, OpenExternalDoesNotWaitForTheOpener)
{
    coreTestFolder folder;
    const std::string started = folder / "started", release = folder / "release";
    // Its number and its session (the sixth field of its stat line), then the wait.
    coreWriteText(folder / "xdg-open", "#!/bin/sh\nread -r stat < /proc/$$/stat\nset -- $stat\necho \"$1 $6\" > '" + started + ".part'\nmv '" + started + ".part' '" + started +
                                           "'\nwhile [ ! -e '" + release + "' ]; do sleep 0.05; done\n");
    std::filesystem::permissions(folder / "xdg-open", std::filesystem::perms::owner_all);
    const std::string previousPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (folder.GetPath() + ":" + previousPath).c_str(), 1);

    std::future<coreStatus> result = std::async(std::launch::async, []
                                                { return coreUtility::OpenExternal("https://example.invalid/"); });
    const bool returned = result.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    coreWriteText(release, "");
    setenv("PATH", previousPath.c_str(), 1);
    ASSERT_TRUE(returned) << "OpenExternal waited for the opener";
    EXPECT_EQ(result.get(), CORE_OK);

    ASSERT_TRUE(coreRunUntil([&]
                             { return std::filesystem::exists(started); },
                             [] {}, 30.0f));
    std::string process, session;
    std::istringstream(Trimmed(coreReadText(started))) >> process >> session;
    // A session of its own: the terminal's Ctrl+C and hang-up do not reach the page.
    EXPECT_EQ(session, process);
    EXPECT_TRUE(coreRunUntil([&]
                             { return ProcessState(process).empty(); },
                             [] {}, 30.0f))
        << "state " << ProcessState(process);
}

namespace
{
// Runs the call on a thread of its own and waits for it for a while; a call that waits for a
// FIFO's writer is let go (as often as it opens the FIFO), and counts as failed.
template <typename T, typename F>
T WithoutWaitingOnFifo(const std::string& fifo, F call, T blocked)
{
    // SDL frees the error text of a thread only on its own threads.
    std::future<T> done = std::async(std::launch::async, [&call]
                                     {
        const T result = call();
        SDL_TLSCleanup();
        return result; });
    if (done.wait_for(std::chrono::seconds(30)) == std::future_status::ready) return done.get();
    coreReleaseFifoReaders(fifo, [&done]
                           { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return blocked;
}
}

TEST(coreUtility, OnlyRegularFilesAreOpened)
{
    coreTestFolder folder;
    coreWriteText(folder / "file", "data");
    coreWriteText(folder / "empty", "");
    std::filesystem::create_directory(folder / "folder");
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink(folder / "file", folder / "link-to-file");
    std::filesystem::create_symlink(folder / "fifo", folder / "link-to-fifo");

    const struct
    {
        const char* name;
        bool opens;
    } cases[] = {
        {"file", true},
        {"empty", true},
        {"link-to-file", true},
        {"absent", false},
        {"folder", false},
        {"fifo", false},
        {"link-to-fifo", false},
        {"/dev/zero", false},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        const std::string path = row.name[0] == '/' ? std::string(row.name) : folder / row.name;
        const int opened = WithoutWaitingOnFifo(
            folder / "fifo", [&]
            {
            SDL_RWops* file = coreUtility::OpenRegularFile(path.c_str());
            if (!file) return 0;
            SDL_RWclose(file);
            return 1; },
            -1);
        EXPECT_EQ(opened, row.opens ? 1 : 0);
        EXPECT_EQ(WithoutWaitingOnFifo(
                      folder / "fifo", [&]
                      { return coreUtility::FileExists(path.c_str()) ? 1 : 0; },
                      -1),
                  row.opens ? 1 : 0);
    }
    EXPECT_EQ(coreUtility::OpenRegularFile(nullptr), nullptr);

    SDL_RWops* file = coreUtility::OpenRegularFile((folder / "file").c_str());
    ASSERT_NE(file, nullptr);
    char data[8] = {};
    EXPECT_EQ(SDL_RWread(file, data, 1u, sizeof(data)), 4u);
    EXPECT_STREQ(data, "data");
    SDL_RWclose(file);
}

// The system lets root write any file, so root counts a file without write permission as
// read-only by its permissions; that is what this test sees in CI.
TEST(coreUtility, ReadOnlyFiles)
{
    coreTestFolder folder;
    using std::filesystem::perms;
    const struct
    {
        const char* name;
        perms permissions;
        bool readOnly;
    } cases[] = {
        {"usual", perms::owner_read | perms::owner_write | perms::group_read, false},
        {"read only", perms::owner_read | perms::group_read | perms::others_read, true},
        {"no permission at all", perms::none, true},
        {"written by the group only", perms::owner_read | perms::group_write, false},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        const std::string path = folder / row.name;
        coreWriteText(path, "x");
        std::filesystem::permissions(path, row.permissions);
        EXPECT_EQ(coreUtility::IsReadOnly(path.c_str()), row.readOnly);
    }
    EXPECT_FALSE(coreUtility::IsReadOnly((folder / "absent").c_str()));
}

// The temporary file's name can be guessed (the process number and a count), so whatever is
// planted under the names that come next (a link to another file, a dangling link, a file) is
// passed over: the file is created anew under a free name, and nothing is written through.
TEST(coreUtility, TemporaryFileIsCreatedAnewUnderAFreeName)
{
    coreTestFolder folder;
    coreWriteText(folder / "victim", "untouched");
    const std::string prefix = folder / "save.ini.tmp";

    std::string first;
    std::FILE* file = coreUtility::CreateTemporaryFile(prefix.c_str(), &first);
    ASSERT_NE(file, nullptr) << SDL_GetError();
    std::fclose(file);
    // A name of its own: the prefix, "-", the process number, "-" and a count.
    ASSERT_EQ(first.rfind(prefix + "-", 0u), 0u) << first;
    const std::size_t dash = first.rfind('-');
    const std::string stem = first.substr(0u, dash + 1u);
    unsigned long count = 0u;
    const std::from_chars_result parsed = std::from_chars(first.data() + dash + 1u, first.data() + first.size(), count);
    ASSERT_TRUE(parsed.ec == std::errc() && parsed.ptr == first.data() + first.size()) << first;
    const std::vector<std::string> planted = {stem + std::to_string(count + 1u), stem + std::to_string(count + 2u), stem + std::to_string(count + 3u)};
    std::filesystem::create_symlink(folder / "victim", planted[0]);
    std::filesystem::create_symlink(folder / "nowhere", planted[1]);
    coreWriteText(planted[2], "planted");

    std::string name;
    file = coreUtility::CreateTemporaryFile(prefix.c_str(), &name);
    ASSERT_NE(file, nullptr) << SDL_GetError();
    std::fputs("new", file);
    std::fclose(file);

    EXPECT_EQ(std::find(planted.begin(), planted.end(), name), planted.end()) << name;
    EXPECT_EQ(name.rfind(prefix + "-", 0u), 0u) << name;
    EXPECT_EQ(std::filesystem::symlink_status(name).type(), std::filesystem::file_type::regular);
    EXPECT_EQ(coreReadText(name), "new");
    EXPECT_EQ(coreReadText(folder / "victim"), "untouched");
    EXPECT_FALSE(std::filesystem::exists(folder / "nowhere"));
    EXPECT_EQ(coreReadText(planted[2]), "planted");
    EXPECT_EQ(std::filesystem::symlink_status(planted[0]).type(), std::filesystem::file_type::symlink);
}

// Closing the terminal (HUP), Ctrl+C (INT) and a plain kill (TERM) end a process by default:
// each must ask for a quit instead. A signal ignored before (nohup, a job without job control)
// stays ignored.
TEST(coreUtilityDeathTest, QuitSignalsAreTakenAsAQuit)
{
    for (const int signal : {SIGHUP, SIGINT, SIGTERM})
    {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(
            {
                coreUtility::CatchQuitSignals();
                const bool before = coreUtility::TakeQuitSignal();
                raise(signal);
                const bool first = coreUtility::TakeQuitSignal();
                const bool second = coreUtility::TakeQuitSignal();
                std::fprintf(stderr, "quits: %d %d %d\n", before, first, second);
                std::_Exit(0);
            },
            testing::ExitedWithCode(0), "quits: 0 1 0");
        EXPECT_EXIT(
            {
                std::signal(signal, SIG_IGN);
                coreUtility::CatchQuitSignals();
                raise(signal);
                std::fprintf(stderr, "quit seen: %d\n", coreUtility::TakeQuitSignal());
                std::_Exit(0);
            },
            testing::ExitedWithCode(0), "quit seen: 0");
    }
}

// A fatal error's message box waits for a click that may never come (a virtual display): from
// then on a quit signal ends the process with the fatal error's -1, whether the quit signals
// were caught before or not, and a quit asked for before the error is not waited for either.
TEST(coreUtilityDeathTest, QuitSignalsEndAFatalErrorWithItsExitCode)
{
    enum sStep
    {
        CATCH,
        END,
        RAISE
    };
    const std::vector<std::vector<sStep>> orders = {{CATCH, END, RAISE}, {END, RAISE}, {CATCH, RAISE, END}};
    for (const int signal : {SIGHUP, SIGINT, SIGTERM})
    {
        for (const std::vector<sStep>& order : orders)
        {
            SCOPED_TRACE(testing::Message() << signal << " " << order.size() << " steps, signal at " << (std::find(order.begin(), order.end(), RAISE) - order.begin()));
            EXPECT_EXIT(
                {
                    for (const sStep step : order)
                    {
                        if (step == CATCH) coreUtility::CatchQuitSignals();
                        if (step == END) coreUtility::EndOnQuitSignals();
                        if (step == RAISE) raise(signal);
                    }
                    std::_Exit(0);
                },
                testing::ExitedWithCode(255), "");
        }
    }
}

#if defined(__SANITIZE_THREAD__)
#define CORE_TEST_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CORE_TEST_THREAD_SANITIZER 1
#endif
#endif

#if defined(__x86_64__) && !defined(CORE_TEST_THREAD_SANITIZER)
namespace
{
// The step of the quit signal's handler at which the fatal error starts, and the steps taken.
std::atomic<int> s_fatalAtStep(0);
std::atomic<int> s_steps(0);

// The processor's single-step trap: it comes after every instruction while the trap flag is set.
void OnStep(int)
{
    if (s_steps.fetch_add(1) + 1 == s_fatalAtStep.load()) coreUtility::EndOnQuitSignals();
}

// Runs the handler one instruction at a time. The stack pointer first moves past the red zone,
// which the flags' push would otherwise overwrite.
void RunStepByStep(void (*handler)(int), int signal)
{
    asm volatile("sub $128, %%rsp\n\tpushfq\n\torq $0x100, (%%rsp)\n\tpopfq\n\tadd $128, %%rsp" ::: "memory", "cc");
    handler(signal);
    asm volatile("sub $128, %%rsp\n\tpushfq\n\tandq $~0x100, (%%rsp)\n\tpopfq\n\tadd $128, %%rsp" ::: "memory", "cc");
}
}
#endif

// The quit signals' handler may run on any thread while another one starts a fatal error: a
// signal at any moment of that start must end the process, never be left as a quit request that
// nobody reads behind the message box. The start is made between each two instructions of the
// handler in turn, in a process of its own each time.
TEST(coreUtility, AQuitSignalDuringAFatalErrorsStartIsNeverLost)
{
#if !defined(__x86_64__)
    GTEST_SKIP() << "the handler is stepped through with the x86-64 trap flag";
#elif defined(CORE_TEST_THREAD_SANITIZER)
    GTEST_SKIP() << "ThreadSanitizer's atomics take locks of its own, which a fatal error's start between two of their steps would wait for";
#else
    constexpr int ENDED = 255;
    constexpr int KEPT_RUNNING = 0;
    constexpr int HANDLER_DONE_FIRST = 3;
    int step = 1;
    for (;; ++step)
    {
        SCOPED_TRACE(step);
        ASSERT_LT(step, 100000) << "the handler never ended";
        const pid_t process = fork();
        ASSERT_GE(process, 0);
        if (process == 0)
        {
            coreUtility::CatchQuitSignals();
            (void)coreUtility::TakeQuitSignal();
            struct sigaction caught = {};
            sigaction(SIGTERM, nullptr, &caught);
            struct sigaction trap = {};
            trap.sa_handler = OnStep;
            sigemptyset(&trap.sa_mask);
            sigaction(SIGTRAP, &trap, nullptr);
            s_fatalAtStep.store(step);
            RunStepByStep(caught.sa_handler, SIGTERM);
            _exit(s_steps.load() < step ? HANDLER_DONE_FIRST : KEPT_RUNNING);
        }
        int status = 0;
        ASSERT_EQ(waitpid(process, &status, 0), process);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        if (WEXITSTATUS(status) == HANDLER_DONE_FIRST) break;
        EXPECT_EQ(WEXITSTATUS(status), ENDED) << (WEXITSTATUS(status) == KEPT_RUNNING ? "the signal was left as a quit request behind the fatal error" : "");
    }
    // More than a store, a load and a return: the handler was really stepped through.
    EXPECT_GT(step, 4) << "the trap flag took no step";
#endif
}

// The message box runs in a child process of the display library's own that the process waits
// for: when a signal ends the process, that child goes with it instead of holding the display.
TEST(coreUtility, AFatalErrorsChildEndsWithTheProcess)
{
    int ends[2] = {-1, -1};
    ASSERT_EQ(pipe(ends), 0);
    const pid_t process = fork();
    ASSERT_GE(process, 0);
    if (process == 0)
    {
        coreUtility::EndOnQuitSignals();
        int ready[2] = {-1, -1};
        if (pipe(ready) != 0) _exit(1);
        const pid_t box = fork();
        if (box == 0)
        {
            // The box: it never ends on its own, and holds nothing of the test's but its end of
            // the pipe, which closes when it ends. It says it runs only after the handlers of
            // the fork have run in it, while the process is still there.
            close(ready[0]);
            signal(SIGTERM, SIG_IGN);
            const int nothing = open("/dev/null", O_RDWR);
            dup2(nothing, 1);
            dup2(nothing, 2);
            (void)!write(ready[1], "r", 1u);
            close(ready[1]);
            for (;;) pause();
        }
        close(ready[1]);
        char running = 0;
        // A box that ended at once (it found the process gone) never says it runs.
        if (read(ready[0], &running, 1u) != 1) _exit(2);
        (void)!write(ends[1], &box, sizeof(box));
        close(ends[1]);
        kill(getpid(), SIGTERM);
        _exit(0);
    }
    close(ends[1]);
    int status = 0;
    ASSERT_EQ(waitpid(process, &status, 0), process);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << status;

    pid_t box = 0;
    ASSERT_EQ(read(ends[0], &box, sizeof(box)), static_cast<ssize_t>(sizeof(box)));
    pollfd end = {ends[0], POLLIN, 0};
    const bool ended = poll(&end, 1u, 10000) == 1;
    EXPECT_TRUE(ended) << "the box outlived the process";
    if (!ended) kill(box, SIGKILL);
    close(ends[0]);
}

namespace
{
// Sets an environment variable for the length of a test (unsets it for null) and puts the old
// value back.
class cEnvironmentValue final
{
public:
    cEnvironmentValue(const char* name, const char* value)
        : m_name(name)
    {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (old) m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~cEnvironmentValue()
    {
        if (m_had)
            setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    bool m_had = false;
    std::string m_old;
};
}

namespace
{
// What a row whose bus stalls must wait for: the check leaves the bus after its limit, whatever
// the limit. A bus that is kept ends the check as soon as its probe is done, so those rows get a
// limit that no machine, however busy, comes near.
constexpr unsigned STALLING_BUS_LIMIT_MS = 200u;
constexpr unsigned KEPT_BUS_LIMIT_MS = 60000u;
}

// A session bus that does not go through the whole handshake would hold SDL's start for good
// (its D-Bus library waits without end at every step): the process leaves it (its address is
// made one that fails at once) after the wait. The check goes by the same address rules as the
// libraries: the variable, else the user's bus in the runtime folder. A bus that answers in
// time, one that is not there and one that closes the connection stay as they are.
TEST(coreUtility, SessionBusThatStallsIsLeftAndOthersAreKept)
{
    coreTestFolder folder;
    std::filesystem::create_directory(folder / "runtime");
    const std::string abstractName = "@vellunor-test-bus-" + std::to_string(getpid());
    const cTestBus silent(folder / "silent-bus", cTestBusBehaviour::Silent);
    const cTestBus silentAbstract(abstractName, cTestBusBehaviour::Silent);
    const cTestBus silentTcp("", cTestBusBehaviour::Silent);
    const cTestBus authThenNothing(folder / "auth-bus", cTestBusBehaviour::AnswersAuth);
    const cTestBus helloThenNothing(folder / "hello-bus", cTestBusBehaviour::AnswersHello);
    const cTestBus answering(folder / "answering-bus", cTestBusBehaviour::Answers);
    const cTestBus closing(folder / "closing-bus", cTestBusBehaviour::Closes);
    const std::string runtime = folder / "runtime";
    const cTestBus userBus(runtime + "/bus", cTestBusBehaviour::Silent);
    const std::string tcp = "tcp:host=127.0.0.1,port=" + std::to_string(silentTcp.GetPort());

    struct sCase
    {
        std::string address; // "-" for none
        std::string runtime; // the runtime folder, empty for none
        bool left;
        std::string tried;                  // the address the libraries go by
        const cTestBus* stalling = nullptr; // a bus the check must have reached its stall with
    };
    const std::vector<sCase> cases = {
        {"unix:path=" + (folder / "silent-bus"), "", true, ""},
        // "%2d" is an escaped "-"; the guid after the path is no part of it.
        {"unix:path=" + (folder / "silent%2dbus") + ",guid=" + cTestBus::GUID, "", true, ""},
        {"unix:abstract=" + abstractName.substr(1u), "", true, ""},
        {tcp, "", true, ""},
        {"unix:path=" + (folder / "auth-bus"), "", true, "", &authThenNothing},
        {"unix:path=" + (folder / "hello-bus"), "", true, "", &helloThenNothing},
        {"unix:path=" + (folder / "answering-bus") + ",guid=" + cTestBus::GUID, "", false, ""},
        {"unix:path=" + (folder / "closing-bus"), "", false, ""},
        {"unix:path=" + (folder / "no-bus"), "", false, ""},
        // The libraries go on to the next entry when one cannot be reached.
        {"unix:path=" + (folder / "no-bus") + ";unix:path=" + (folder / "silent-bus"), "", true, ""},
        {"tcp:host=127.0.0.1,port=1", "", false, ""},
        // Without the variable: the user's bus in the runtime folder.
        {"-", runtime, true, "unix:path=" + runtime + "/bus"},
        // Nor that: the libraries would launch a bus for the display (where dbus-launch is
        // installed), which would outlive the test. Without a display they fail at once.
        {"-", "", false, "autolaunch:"},
    };
    for (const sCase& test : cases)
    {
        SCOPED_TRACE(test.address + " " + test.runtime);
        const cEnvironmentValue folderValue("XDG_RUNTIME_DIR", test.runtime.empty() ? nullptr : test.runtime.c_str());
        const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
        const bool launches = test.address == "-" && test.runtime.empty();
        const cEnvironmentValue displayValue("DISPLAY", launches || display.empty() ? nullptr : display.c_str());

        // A row of a bus that stalls part-way shows that stall only when the probe got there
        // before the limit, which a busy machine does not promise: it is checked again with twice
        // the limit until it did.
        unsigned limit = test.left ? STALLING_BUS_LIMIT_MS : KEPT_BUS_LIMIT_MS;
        for (bool stalled = false; !stalled; limit *= 2u)
        {
            ASSERT_LE(limit, KEPT_BUS_LIMIT_MS) << "the probe never reached the bus's stall";
            const cEnvironmentValue address("DBUS_SESSION_BUS_ADDRESS", test.address == "-" ? nullptr : test.address.c_str());
            const int stallsBefore = test.stalling ? test.stalling->GetStalls() : 0;
            std::string tried;
            const bool left = coreUtility::LeaveSilentSessionBus(limit, &tried);
            EXPECT_EQ(left, test.left);
            EXPECT_EQ(tried, test.tried.empty() ? test.address : test.tried);
            const char* after = std::getenv("DBUS_SESSION_BUS_ADDRESS");
            if (test.left)
                EXPECT_STREQ(after, "disabled:");
            else if (test.address == "-")
                EXPECT_EQ(after, nullptr);
            else
                EXPECT_STREQ(after, test.address.c_str());
            stalled = !test.stalling || left != test.left || test.stalling->GetStalls() > stallsBefore;
        }
    }
    // The answering bus was asked the registration and one call.
    EXPECT_EQ(answering.GetCalls(), 2);
    EXPECT_EQ(closing.GetConnections(), 1);
}

namespace
{
void CountSignal(int)
{
}
}

// Signals that come during the wait (a timer, a child that ended) cut the wait short: none of
// them is an answer of the bus.
TEST(coreUtility, SignalsDuringTheBusCheckAreNoAnswer)
{
    coreTestFolder folder;
    const cTestBus silent(folder / "silent-bus", cTestBusBehaviour::Silent);
    const std::string value = "unix:path=" + (folder / "silent-bus");
    const cEnvironmentValue address("DBUS_SESSION_BUS_ADDRESS", value.c_str());

    struct sigaction action = {};
    action.sa_handler = CountSignal;
    sigemptyset(&action.sa_mask);
    struct sigaction old = {};
    sigaction(SIGALRM, &action, &old);
    const itimerval every20Ms = {{0, 20000}, {0, 20000}};
    setitimer(ITIMER_REAL, &every20Ms, nullptr);

    std::string tried;
    const bool left = coreUtility::LeaveSilentSessionBus(STALLING_BUS_LIMIT_MS, &tried);

    const itimerval off = {};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &old, nullptr);
    EXPECT_TRUE(left);
    EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "disabled:");
}

// A desktop bus that is slow but answers is kept, at the start's own limit: leaving it would
// cost the run its keyring.
TEST(coreUtility, SessionBusThatAnswersIn200MsIsKept)
{
    coreTestFolder folder;
    const cTestBus slow(folder / "slow-bus", cTestBusBehaviour::Answers, std::chrono::milliseconds(200));
    const std::string value = "unix:path=" + (folder / "slow-bus");
    const cEnvironmentValue address("DBUS_SESSION_BUS_ADDRESS", value.c_str());

    std::string tried;
    EXPECT_FALSE(coreUtility::LeaveSilentSessionBus(CORE_SYSTEM_BUS_TIMEOUT_MS, &tried));
    EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), value.c_str());
    EXPECT_EQ(slow.GetCalls(), 2);
}
