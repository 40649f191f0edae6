// Tests of the HTML log: its head, the line shapes, escaping, levels, threads and the fatal end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include <SDL2/SDL.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreLog.h"
#include "tests/support/coreTestSupport.h"

namespace
{
// The time prefix with a main-thread class, as a regular expression.
const std::string PREFIX = R"(<span class="time">\[\d\d:\d\d:\d\d\]</span> <span class="thread">\[\d{4}\]</span> )";

// Puts a backslash before each character that has a meaning in a regular expression, so literal
// log text can be joined to PREFIX. "$&" stands for the matched character: "(old).png" becomes
// "\(old\)\.png".
std::string Escape(const std::string& text)
{
    return std::regex_replace(text, std::regex(R"([\[\]\(\)\.\*\?\+\|\^\$\\])"), R"(\$&)");
}
}

// Compares the head byte for byte, padding included, then matches the remaining text as a whole,
// so an extra line after the start time fails too.
TEST(coreLog, HeadIsThirteenPaddedLinesThenExecutableAndStart)
{
    coreTestLog log;
    const std::string text = log.Text();

    const std::string head =
        "<!DOCTYPE html>                                 \n"
        "<style type=\"text/css\">                       \n"
        "  body    {font: 0.95em courier new;}           \n"
        " .time    {color: #AAA;}                        \n"
        " .thread  {color: green;}                       \n"
        " .thread2 {color: olive;}                       \n"
        " .data    {color: teal;}                        \n"
        " .gl      {color: purple;}                      \n"
        " .warning {font-weight: bold; color: coral;}    \n"
        " .error   {font-weight: bold; color: red;}      \n"
        " .header  {font-weight: bold; font-size: 1.4em;}\n"
        " .list    {font-weight: bold;}                  \n"
        "</style>                                        \n";
    // Ends the test on a short text, since substr throws when its start lies beyond the end.
    ASSERT_GE(text.size(), head.size());
    EXPECT_EQ(text.substr(0u, head.size()), head);

    // The day of the month may begin with a space instead of a digit, hence the class of space or
    // digit before its last digit.
    const std::regex rest(R"(<b>Executable:</b> test_engine_foundation [A-Z][a-z]{2} [ \d]\d \d{4} \d\d:\d\d:\d\d <br />\n)"
                          R"(<b>Started on:</b> \d{4}-\d\d-\d\d \d\d:\d\d:\d\d    <br />\n)");
    EXPECT_TRUE(std::regex_match(text.substr(head.size()), rest)) << text.substr(head.size());
}

TEST(coreLog, LineShapes)
{
    coreTestLog log;
    Core::Log->Info("plain %d", 5);
    Core::Log->Warning("careful");
    Core::Log->Header("Managers");
    Core::Log->ListStart(CORE_LOG_INFO, "Things");
    Core::Log->ListAdd("<b>%s:</b> %u", "first", 1u);
    Core::Log->ListEnd();

    // Matched against all lines at once, so order and count are checked too. The heading and the
    // list items carry no time prefix; the start of the list does.
    const std::regex expected(PREFIX + "plain 5<br />\n" +
                              PREFIX + R"(<span class="warning">careful</span><br />\n)" +
                              R"(<hr /><span class="header">Managers</span><br />\n)" +
                              PREFIX + R"(<span class="list">Things</span><ul>\n)" +
                              R"(<li><b>first:</b> 1</li>\n)" +
                              R"(</ul>\n)");
    EXPECT_TRUE(std::regex_match(log.Lines(), expected)) << log.Lines();
}

// Parentheses from the format and from the inserted text are treated alike. The inner pair around
// "old" gets its own span inside the outer one, and ".png" after it still belongs to the outer
// span.
TEST(coreLog, NestedParenthesesGetOneSpanEachInPlace)
{
    coreTestLog log;
    Core::Log->Warning("Texture (%s) could not be loaded", "data/tex (old).png");
    const std::string line = R"(<span class="warning">Texture <span class="data">&#40;data/tex <span class="data">&#40;old&#41;</span>.png&#41;</span> could not be loaded</span><br />)";
    EXPECT_TRUE(std::regex_match(log.Lines(), std::regex(PREFIX + Escape(line) + "\n"))) << log.Lines();
}

// An entry must stay on one line of the file even when its text has several, which is what lets a
// reader split the log at line ends.
TEST(coreLog, NewlineBecomesALineBreakInOneFileLine)
{
    coreTestLog log;
    Core::Log->Info("first\nsecond");
    EXPECT_TRUE(std::regex_match(log.Lines(), std::regex(PREFIX + "first<br />second<br />\n"))) << log.Lines();
}

TEST(coreLog, MarkupInInsertedTextIsEscaped)
{
    coreTestLog log;
    Core::Log->ListStart(CORE_LOG_INFO, "Values");
    // The tags of the format stay markup, while the inserted values are escaped. The parentheses
    // in the value still get their data span, just as in a warning.
    Core::Log->ListAdd("<b>%s.%s:</b> %s", "Game", "Name", "<script>alert(1)</script> & more");
    Core::Log->ListEnd();
    // "%5.3s" cuts "abcdef" to "abc" and pads it to five characters, and "%-4d" pads 7 on the
    // right.
    Core::Log->Warning("%5.3s|%-4d|%x|%%|%c|%lu|%.2f", "abcdef", 7, 255u, 'q', 12ul, 1.5);
    // Width and precision taken from the arguments: a width of -4 means left-aligned in four
    // characters, so 3 becomes "3   ". A precision of 2 cuts "xyz" to "xy", and -1 counts as no
    // precision, so "<all>" appears whole and escaped.
    Core::Log->Warning("%*d|%.*s|%.*s|%zu|%lld", -4, 3, 2, "xyz", -1, "<all>", std::size_t{9}, -5ll);
    // A heading has its own text escaped, unlike the format of a list item, whose tags are kept.
    Core::Log->Header("<i>");

    const std::string lines = log.Lines();
    EXPECT_NE(lines.find(R"(<li><b>Game.Name:</b> &lt;script&gt;alert<span class="data">&#40;1&#41;</span>&lt;/script&gt; &amp; more</li>)"), std::string::npos) << lines;
    EXPECT_NE(lines.find("  abc|7   |ff|%|q|12|1.50"), std::string::npos) << lines;
    EXPECT_NE(lines.find("3   |xy|&lt;all&gt;|9|-5"), std::string::npos) << lines;
    EXPECT_NE(lines.find(R"(<span class="header">&lt;i&gt;</span>)"), std::string::npos) << lines;
}

TEST(coreLog, ReducedLevelDropsInformationHeadersAndTheirListItems)
{
    coreTestLog log;
    // The level is a set of bits. Information is left out here, and the headings disappear along
    // with it.
    Core::Log->SetLevel(CORE_LOG_WARNING | CORE_LOG_ERROR);
    Core::Log->Info("hidden");
    Core::Log->Header("hidden");
    // The items and the end of a list have no level of their own: they follow the one given at its
    // start. Each dropped call carries the word "hidden", so a single search covers them all.
    Core::Log->ListStart(CORE_LOG_INFO, "hidden");
    Core::Log->ListAdd("hidden item");
    Core::Log->ListEnd();
    Core::Log->Warning("shown");
    Core::Log->ListStart(CORE_LOG_WARNING, "shown list");
    Core::Log->ListAdd("shown item");
    Core::Log->ListEnd();
    // The list before it was shown, yet this item is dropped, because ListEnd has closed the list
    // it could belong to.
    Core::Log->ListAdd("after the end");

    const std::string lines = log.Lines();
    EXPECT_EQ(lines.find("hidden"), std::string::npos);
    EXPECT_EQ(lines.find("after the end"), std::string::npos);
    EXPECT_NE(lines.find("shown</span>"), std::string::npos);
    EXPECT_NE(lines.find("<li>shown item</li>\n</ul>\n"), std::string::npos);
}

TEST(coreLog, OtherThreadsWriteWithTheSecondClass)
{
    coreTestLog log;
    // Any thread but the main one gets the class "thread2". The lambda captures nothing, as SDL
    // takes a plain function pointer.
    SDL_Thread* thread = SDL_CreateThread([](void*) -> int { Core::Log->Info("from the worker"); return 0; }, "worker", nullptr);
    ASSERT_NE(thread, nullptr);
    // Waiting here makes sure the worker's line is in the file before it is read back.
    SDL_WaitThread(thread, nullptr);
    Core::Log->Info("from the main thread");

    const std::string lines = log.Lines();
    EXPECT_TRUE(std::regex_search(lines, std::regex(R"(<span class="thread2">\[\d{4}\]</span> from the worker<br />)"))) << lines;
    EXPECT_TRUE(std::regex_search(lines, std::regex(R"(<span class="thread">\[\d{4}\]</span> from the main thread<br />)"))) << lines;
}

// Four threads write 200 lines each at the same time. Every line must match the full shape, and
// the count must be 800, so both a torn line and a lost one fail the test.
TEST(coreLog, LinesFromManyThreadsNeverInterleave)
{
    coreTestLog log;
    // LINES is a constant expression, so the thread function can use it without a capture, which a
    // plain function pointer would not allow.
    constexpr int THREADS = 4, LINES = 200;
    SDL_Thread* threads[THREADS];
    for (SDL_Thread*& thread : threads)
    {
        thread = SDL_CreateThread([](void*) -> int {
            for (int i = 0; i < LINES; ++i) Core::Log->Info("line %03d of a worker with some length to it", i);
            return 0;
        }, "writer", nullptr);
    }
    for (SDL_Thread* thread : threads) SDL_WaitThread(thread, nullptr);

    const std::string lines = log.Lines();
    const std::regex shape(R"(<span class="time">\[\d\d:\d\d:\d\d\]</span> <span class="thread2">\[\d{4}\]</span> line \d{3} of a worker with some length to it<br />)");
    std::size_t count = 0u, start = 0u;
    // Walks the text from one line break to the next: start moves past the old break first, and
    // the search for the next one begins there.
    for (std::size_t end = lines.find('\n'); end != std::string::npos; start = end + 1u, end = lines.find('\n', start))
    {
        ASSERT_TRUE(std::regex_match(lines.substr(start, end - start), shape)) << lines.substr(start, end - start);
        ++count;
    }
    EXPECT_EQ(count, static_cast<std::size_t>(THREADS * LINES));
}

// The folder "missing" does not exist, so the file cannot be opened. Writing must neither fail
// loudly nor create the folder or the file.
TEST(coreLog, UnwritableFileDropsLinesSilently)
{
    coreTestFolder folder;
    coreLog log((folder / "missing/logfile.html").c_str());
    log.Info("lost");
    log.Warning("lost too");
    EXPECT_FALSE(coreUtility::FileExists((folder / "missing/logfile.html").c_str()));
}

// The disk fills up after the log was made: the first line lost says so once on standard
// error, where the player can see it. A log that cannot even be written at its creation says
// nothing here (the start reports it). /dev/full fails every write as a full disk does.
TEST(coreLog, FirstLineLostToAFullDiskIsSaidOnceOnStandardError)
{
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    coreTestFolder folder;
    const std::string path = folder / "logfile.html";
    coreLog log(path.c_str());
    log.Info("kept");
    EXPECT_TRUE(log.IsWritable());

    // Swaps the file for a link to the full device under the same path. This reaches the log only
    // because it opens the path again for later lines; an open file would go on taking them after
    // its removal.
    std::filesystem::remove(path);
    std::filesystem::create_symlink("/dev/full", path);
    testing::internal::CaptureStderr();
    log.Info("lost");
    log.Warning("lost too");
    // Two lines were lost after the swap, but the message appears once. Its last part is the
    // system's text for a full disk.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Log (" + path + ") could not be written (No space left on device)\n");
    EXPECT_FALSE(log.IsWritable());

    testing::internal::CaptureStderr();
    // This log fails from its creation on, so standard error stays empty and the reason is
    // available from GetFailure alone.
    coreLog full("/dev/full");
    full.Warning("lost");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(full.IsWritable());
    EXPECT_EQ(full.GetFailure(), "No space left on device");
}

namespace
{
// Takes the place of the message box. It prints to standard error because that is the stream
// EXPECT_EXIT compares with its pattern.
void RecordFatal(const char* text)
{
    std::fprintf(stderr, "fatal box: %s\n", text);
}
}

TEST(coreLogDeathTest, ErrorWritesTheLineShowsTheTextAndEndsWithMinusOne)
{
    coreTestLog log;
    coreLog::SetFatalHook(RecordFatal);
    // The process ends with -1, of which the system keeps the low eight bits: 255. EXPECT_EXIT
    // runs the call in a child process, so this one goes on and can read the line the child left
    // in the file. The box gets the plain text, while the file gets it escaped.
    EXPECT_EXIT(Core::Log->Error("Main window could not be created (SDL: %s)", "<no video>"), testing::ExitedWithCode(255), "fatal box: Main window could not be created \\(SDL: <no video>\\)");
    EXPECT_NE(log.Lines().find(R"(<span class="error">Main window could not be created <span class="data">&#40;SDL: &lt;no video&gt;&#41;</span></span><br />)"), std::string::npos);

    // With every level off no line is written, but the process still ends.
    Core::Log->SetLevel(0u);
    EXPECT_EXIT(Core::Log->Error("silent"), testing::ExitedWithCode(255), "fatal box: silent");
    EXPECT_EQ(log.Lines().find("silent"), std::string::npos);
    // The hook is static and would otherwise stay in place for the tests that follow.
    coreLog::SetFatalHook(nullptr);
}

namespace
{
// Paths of the two marker files. They are global because the exit handler and the hook are plain
// functions and cannot capture the log's folder.
std::string g_exitMarker;
std::string g_boxMarker;
}

// SDL shows message boxes only on the main thread: on another the line is the whole report.
TEST(coreLogDeathTest, ErrorOnAnotherThreadEndsAtOnceWithoutBoxOrExitHandlers)
{
    coreTestLog log;
    g_exitMarker = log.GetFolder() / "exit handlers ran";
    g_boxMarker = log.GetFolder() / "box shown";
    coreLog::SetFatalHook([](const char* text) { coreWriteText(g_boxMarker, text); });
    // The child would end with 0 if Error merely ended its own thread, since std::exit(0) follows
    // the wait. Code 255 therefore shows that the worker ended the whole process.
    EXPECT_EXIT(
        {
            // A normal exit would run this (and the static destructors) while the main thread
            // still works; the fatal end must not.
            std::atexit([] { coreWriteText(g_exitMarker, "ran"); });
            SDL_Thread* thread = SDL_CreateThread([](void*) -> int { Core::Log->Error("Resource context could not be assigned to resource thread (SDL: %s)", "none"); }, "resource_thread", nullptr);
            SDL_WaitThread(thread, nullptr);
            std::exit(0);
        },
        testing::ExitedWithCode(255), "");
    coreLog::SetFatalHook(nullptr);

    // Neither marker may exist: the first would mean that exit handlers ran, the second that the
    // hook was called off the main thread.
    EXPECT_FALSE(coreUtility::FileExists(g_exitMarker.c_str()));
    EXPECT_FALSE(coreUtility::FileExists(g_boxMarker.c_str()));
    EXPECT_TRUE(std::regex_search(log.Lines(), std::regex(R"(<span class="thread2">\[\d{4}\]</span> <span class="error">Resource context could not be assigned)"))) << log.Lines();
}

namespace
{
// A death test's child ends through _Exit, like the fatal end, so it cannot remove the folders it
// made; the waiting process does.
void ExpectTheChildsFolderRemoved(const char* style)
{
    // The style is a global setting of the test framework, so the old value is kept and put back
    // below.
    const std::string previous = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, style);

    // A child started afresh runs the test from its top, so the record of its folder goes to a
    // place named in the environment it inherits (which it keeps).
    coreTestFolder record;
    // The last argument 0 keeps a value that is already set. A child that starts afresh makes a
    // record folder of its own, but still writes to the path inherited from the waiting process,
    // which is where that process looks.
    setenv("VELLUNOR_TEST_RECORD", (record / "child").c_str(), 0);
    // The child notes the path of its folder and ends through _Exit, which skips the destructor,
    // so the folder stays on disk. Code 7 shows that it got as far as that line.
    EXPECT_EXIT(
        {
            coreTestFolder folder;
            coreWriteText(std::getenv("VELLUNOR_TEST_RECORD"), folder.GetPath());
            std::_Exit(7);
        },
        testing::ExitedWithCode(7), "");
    // Removed so that the next call can set its own path, which the argument 0 above would
    // otherwise prevent.
    unsetenv("VELLUNOR_TEST_RECORD");
    GTEST_FLAG_SET(death_test_style, previous);

    const std::string childFolder = coreReadText(record / "child");
    ASSERT_FALSE(childFolder.empty());
    // The folder has to exist before the cleanup, or its absence afterwards would prove nothing.
    // The folder of the waiting process must survive the same cleanup.
    EXPECT_TRUE(std::filesystem::exists(childFolder));
    coreRemoveDeathTestFolders();
    EXPECT_FALSE(std::filesystem::exists(childFolder));
    EXPECT_TRUE(std::filesystem::exists(record.GetPath()));
}
}

// In the "fast" style the child is a fork that carries on from the death test statement with the
// memory of its parent.
TEST(coreLogDeathTest, FoldersOfAForkedChildAreRemovedAfterTheTest)
{
    ExpectTheChildsFolderRemoved("fast");
}

// In the "threadsafe" style the program is started again and runs this test from its top, so only
// the environment carries the record path to the child.
TEST(coreLogDeathTest, FoldersOfAChildStartedAfreshAreRemovedAfterTheTest)
{
    ExpectTheChildsFolderRemoved("threadsafe");
}
