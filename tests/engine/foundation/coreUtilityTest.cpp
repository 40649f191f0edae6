// Tests of the print ring, the text utilities and the Linux platform calls.
#include <gtest/gtest.h>

#include <algorithm>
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
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "engine/foundation/coreUtility.h"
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

// Closing the terminal sends SIGHUP, which ends a process by default: it must ask for a quit
// instead, as INT and TERM do through SDL. A hang-up ignored before (nohup) stays ignored.
TEST(coreUtilityDeathTest, HangUpIsTakenAsAQuit)
{
    EXPECT_EXIT(
        {
            coreUtility::CatchHangUp();
            const bool before = coreUtility::TakeHangUp();
            raise(SIGHUP);
            const bool first = coreUtility::TakeHangUp();
            const bool second = coreUtility::TakeHangUp();
            std::fprintf(stderr, "hang-ups: %d %d %d\n", before, first, second);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "hang-ups: 0 1 0");
    EXPECT_EXIT(
        {
            std::signal(SIGHUP, SIG_IGN);
            coreUtility::CatchHangUp();
            raise(SIGHUP);
            std::fprintf(stderr, "hang-up seen: %d\n", coreUtility::TakeHangUp());
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "hang-up seen: 0");
}

namespace
{
// A bus socket of the test's own: it takes connections (the system does, without an accept)
// and, when it answers, replies to the first bytes it reads as a bus does to "AUTH".
class cBusSocket final
{
public:
    // An abstract name when the path starts with "@".
    cBusSocket(const std::string& path, bool answers)
    {
        m_socket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof(address.sun_path) - 1u);
        if (path[0] == '@') address.sun_path[0] = '\0';
        const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (path[0] == '@' ? 0u : 1u));
        EXPECT_EQ(bind(m_socket, reinterpret_cast<const sockaddr*>(&address), length), 0) << path;
        EXPECT_EQ(listen(m_socket, 4), 0);
        if (answers)
            m_server = std::thread([this]
                                   {
                const int client = accept(m_socket, nullptr, nullptr);
                if (client < 0) return;
                char greeting[16] = {};
                if (read(client, greeting, sizeof(greeting)) > 0) (void)!write(client, "REJECTED EXTERNAL\r\n", 19u);
                close(client); });
    }
    ~cBusSocket()
    {
        shutdown(m_socket, SHUT_RDWR);
        close(m_socket);
        if (m_server.joinable()) m_server.join();
    }

private:
    int m_socket = -1;
    std::thread m_server;
};

// Sets the bus address for the length of a test and puts the old one back.
class cBusAddress final
{
public:
    explicit cBusAddress(const char* address)
    {
        const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        m_had = old != nullptr;
        if (old) m_old = old;
        if (address)
            setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    ~cBusAddress()
    {
        if (m_had)
            setenv("DBUS_SESSION_BUS_ADDRESS", m_old.c_str(), 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

private:
    bool m_had = false;
    std::string m_old;
};
}

// A session bus that takes the connection and never answers would hold SDL's start for good:
// the process leaves it (its address is made one that fails at once) after a short wait. A bus
// that answers, one that is not there, and addresses of other kinds stay as they are.
TEST(coreUtility, SilentSessionBusIsLeftAndOthersAreKept)
{
    coreTestFolder folder;
    const cBusSocket silent(folder / "silent-bus", false);
    const cBusSocket answering(folder / "answering-bus", true);
    const std::string abstractName = "@vellunor-test-bus-" + std::to_string(getpid());
    const cBusSocket silentAbstract(abstractName, false);

    struct sCase
    {
        std::string address;
        bool left;
    };
    const std::vector<sCase> cases = {
        {"unix:path=" + (folder / "silent-bus"), true},
        // "%2d" is an escaped "-"; the guid after the path is no part of it.
        {"unix:path=" + (folder / "silent%2dbus") + ",guid=0123456789abcdef0123456789abcdef", true},
        {"unix:abstract=" + abstractName.substr(1u), true},
        {"unix:path=" + (folder / "answering-bus"), false},
        {"unix:path=" + (folder / "no-bus"), false},
        // The libraries go on to the next entry when one cannot be reached.
        {"unix:path=" + (folder / "no-bus") + ";unix:path=" + (folder / "silent-bus"), true},
        {"tcp:host=127.0.0.1,port=1", false},
    };
    for (const sCase& test : cases)
    {
        const cBusAddress address(test.address.c_str());
        std::string tried;
        EXPECT_EQ(coreUtility::LeaveSilentSessionBus(200u, &tried), test.left) << test.address;
        EXPECT_EQ(tried, test.address);
        EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), test.left ? "disabled:" : test.address.c_str()) << test.address;
    }

    const cBusAddress none(nullptr);
    std::string tried;
    EXPECT_FALSE(coreUtility::LeaveSilentSessionBus(200u, &tried));
    EXPECT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
}
