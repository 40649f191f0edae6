// Tests of the configuration: value rules, write-back, the saved shape and safe saving.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <future>
#include <malloc.h>
#include <string>
#include <thread>
#include <vector>

#include <SDL2/SDL_thread.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreConfig.h"
#include "tests/engine/foundation/coreSaveTestSupport.h"
#include "tests/support/coreTestSupport.h"

namespace
{
// Follows settings from the text of a file to typed values and back to the saved text. The parse
// rules are tested directly; the other tests write a file, let coreConfig load it, use its getters
// and setters and compare what is on disk afterwards. Getters count as changes too, since they may
// write their default into the document. The destructor saves, so a test ends the configuration in
// an inner block before it reads the final text. A file that could not be read whole is kept
// untouched, and SIGNATURE is the UTF-8 mark that saved files begin with.
const std::string SIGNATURE = "\xEF\xBB\xBF";

// Counts hits that do not overlap, because each search goes on behind the last hit. The needle
// must not be empty, or the search would stay in place forever.
std::size_t Count(const std::string& text, const std::string& needle)
{
    std::size_t count = 0u;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++count;
    return count;
}

// Loads a file text, runs the accesses, saves and returns the saved text.
template <typename F>
std::string RoundTrip(const std::string& text, F access)
{
    // Declared outside the inner block, so the log and its folder outlive the configuration and
    // its last save.
    coreTestLog log;
    const std::string path = log.GetFolder() / "config.ini";
    coreWriteText(path, text);
    {
        // Nothing calls Save here: leaving the block destroys the configuration, and that writes
        // the file read below.
        coreConfig config(path.c_str());
        access(config);
    }
    return coreReadText(path);
}
}

TEST(coreConfig, BoolRule)
{
    // The first letter decides, in either case: 1, t and y mean true, 0, f and n mean false. For o
    // the second letter decides, n for true and f for false. Anything else gives the default, so
    // "maybe" appears with both defaults, and a lone "o" or "2" is no value either.
    const struct { const char* text; bool defaultValue; bool value; } cases[] = {
        {"1", false, true}, {"true", false, true}, {"T", false, true}, {"yes", false, true}, {"Yikes", false, true},
        {"0", true, false}, {"false", true, false}, {"F", true, false}, {"no", true, false}, {"N", true, false},
        {"On", false, true}, {"oN", false, true}, {"Off", true, false}, {"of", true, false},
        {"maybe", true, true}, {"maybe", false, false}, {"o", true, true}, {"", false, false}, {"2", false, false},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(coreConfig::ParseBool(row.text, row.defaultValue), row.value);
    }
    // A missing text counts like one that cannot be read.
    EXPECT_TRUE(coreConfig::ParseBool(nullptr, true));
}

TEST(coreConfig, IntRule)
{
    // Spaces before the number are accepted, but any character behind it gives the default.
    // Numbers too large keep their low 32 bits: 4294967297 is 2 to the power of 32 plus 1 and
    // gives 1. The smallest int is written as a subtraction because 2147483648 itself does not fit
    // an int. A text of 64 characters is refused, one of 63 is still read.
    const struct { const char* text; int value; } cases[] = {
        {"16", 16}, {"0x10", 16}, {"0X1f", 31}, {"-5", -5}, {"  42", 42}, {"+7", 7},
        {"0x", -1}, {"", -1}, {"12abc", -1}, {"12 ", -1}, {"abc", -1}, {"1.5", -1},
        {"4294967297", 1}, {"0xFFFFFFFF", -1}, {"2147483648", -2147483647 - 1},
        {"0000000000000000000000000000000000000000000000000000000000000001", -1},   // 64 characters
        {"000000000000000000000000000000000000000000000000000000000000001", 1},     // 63 characters
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(coreConfig::ParseInt(row.text, -1), row.value);
    }
}

TEST(coreConfig, FloatRule)
{
    // The whole text has to be a number. Even a single space behind it gives the default of -1.
    const struct { const char* text; float value; } cases[] = {
        {"1.5", 1.5f}, {"7", 7.0f}, {"-0.25", -0.25f}, {"1e2", 100.0f},
        {"", -1.0f}, {"1.5x", -1.0f}, {"abc", -1.0f}, {"1.0 ", -1.0f},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.text);
        EXPECT_FLOAT_EQ(coreConfig::ParseFloat(row.text, -1.0f), row.value);
    }
    // NaN equals nothing, not even itself, so it cannot stand as a row in the table above.
    EXPECT_TRUE(std::isnan(coreConfig::ParseFloat("nan", 1.0f)));
}

TEST(coreConfig, GettersWriteBackTheirDefaultOnlyWhenTheValueEqualsIt)
{
    // The value returned decides, not the text. "0x10" equals the default 16 and is rewritten as
    // "16"; "12abc" is unreadable, yields the default 5 and is replaced by it. "Keep = 3" and "A =
    // Off" differ from their defaults and stay as typed, and so does "nan".
    const std::string saved = RoundTrip("[Audio]\nSources = 0x10\nGlobalVolume = 1.0\nOther = 12abc\nKeep = 3\n[Flags]\nA = Off\nB = maybe\nC = yes\nD = nan\n",
                                        [](coreConfig& config) {
                                            EXPECT_EQ(config.GetInt("Audio", "Sources", 16), 16);
                                            EXPECT_FLOAT_EQ(config.GetFloat("Audio", "GlobalVolume", 1.0f), 1.0f);
                                            EXPECT_EQ(config.GetInt("Audio", "Other", 5), 5);
                                            EXPECT_EQ(config.GetInt("Audio", "Keep", 4), 3);
                                            // This key is missing from the file, so the default is
                                            // returned and added at the end of its section.
                                            EXPECT_FLOAT_EQ(config.GetFloat("Audio", "MusicVolume", 1.0f), 1.0f);
                                            EXPECT_FALSE(config.GetBool("Flags", "A", true));
                                            EXPECT_TRUE(config.GetBool("Flags", "B", true));
                                            EXPECT_TRUE(config.GetBool("Flags", "C", true));
                                            EXPECT_TRUE(std::isnan(config.GetFloat("Flags", "D", 2.0f)));
                                        });
    // Floats are written with six decimals, and two blank lines separate the sections.
    EXPECT_EQ(saved, SIGNATURE + "[Audio]\nSources = 16\nGlobalVolume = 1.000000\nOther = 5\nKeep = 3\nMusicVolume = 1.000000\n\n\n"
                                 "[Flags]\nA = Off\nB = true\nC = true\nD = nan\n");
}

// The document keeps every text it was given until it is emptied: a getter that writes its
// default back every frame, or a setter that stores the same value again, must not make it grow.
TEST(coreConfig, StoringTheSameValueAgainKeepsNoNewCopy)
{
    coreTestLog log;
    const std::string path = log.GetFolder() / "config.ini";
    coreWriteText(path, "[Game]\nScore = 0\nName = Rock\n");
    coreConfig config(path.c_str());
    EXPECT_EQ(config.GetInt("Game", "Score", 0), 0);
    // Adds the missing key before the measurement begins, so the loop finds it already stored.
    EXPECT_EQ(config.GetInt("Game", "Trophy", 0), 0);

    // The bytes the C library's allocator has handed out at this moment. The difference across the
    // loop shows copies the document keeps, which the text of the file would not.
    const std::size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 100000; ++i)
    {
        config.GetInt("Game", "Score", 0);
        config.GetInt("Game", "Trophy", 0);
        // Not read before the loop, so its single insertion falls within the measurement; the
        // allowance of 64 KiB covers it.
        config.GetFloat("Game", "Volume", 1.0f);
        config.SetString("Game", "Name", "Rock");
    }
    // 400000 copies of a few bytes each would be megabytes.
    EXPECT_LT(mallinfo2().uordblks, before + 64u * 1024u);
    EXPECT_EQ(config.GetString("Game", "Name", ""), "Rock");
}

TEST(coreConfig, TextGetterWritesOnlyWhenTheKeyIsMissing)
{
    // An empty value counts as present: it is returned as it is and the default is ignored. The
    // number getters differ, since for them an empty text is unreadable and gives the default.
    const std::string saved = RoundTrip("[System]\nLanguage =\n", [](coreConfig& config) {
        EXPECT_EQ(config.GetString("System", "Language", "data/languages/english.lng"), "");
        EXPECT_EQ(config.GetString("System", "Other", "fallback"), "fallback");
        EXPECT_EQ(config.GetString("system", "OTHER", "ignored"), "fallback");   // names ignore case
        // A null section returns the default and adds nothing, as the saved text below shows.
        EXPECT_EQ(config.GetInt(nullptr, "X", 3), 3);
    });
    EXPECT_EQ(saved, SIGNATURE + "[System]\nLanguage = \nOther = fallback\n");
}

TEST(coreConfig, SavedShapeKeepsLoadOrderCommentsAndSecondValues)
{
    // Key "b" appears twice: the second value wins, but at the place of the first. New keys go to
    // the end of their section and a new section to the end of the file, while a changed key keeps
    // its place. Each comment stays with what followed it.
    const std::string saved = RoundTrip("; settings\n\n[Zeta]\nb = 1\na = 2\nb = 3\n\n; about graphics\n[Graphics]\nQuality = 2\n", [](coreConfig& config) {
        config.SetInt("Zeta", "c", 9);
        config.SetBool("New", "Flag", true);
        config.SetFloat("Graphics", "Gamma", 2.2f);
        config.SetString("Zeta", "a", "two");
    });
    EXPECT_EQ(saved, SIGNATURE + "; settings\n\n\n[Zeta]\nb = 3\na = two\nc = 9\n\n\n; about graphics\n[Graphics]\nQuality = 2\nGamma = 2.200000\n\n\n[New]\nFlag = true\n");
}

TEST(coreConfig, MissingFileIsCreatedWithEveryKeyRead)
{
    coreTestLog log;
    const std::string path = log.GetFolder() / "config.ini";
    {
        // There is no file at this path yet. That is logged but does not block saving, unlike a
        // file that exists and cannot be read.
        coreConfig config(path.c_str());
        config.GetInt("System", "Width", 800);
        config.GetBool("System", "DebugMode", false);
    }
    EXPECT_EQ(coreReadText(path), SIGNATURE + "[System]\nWidth = 800\nDebugMode = false\n");
    const std::string lines = log.Lines();
    EXPECT_NE(lines.find("Configuration <span class=\"data\">&#40;" + path + "&#41;</span> could not be loaded"), std::string::npos);
    EXPECT_NE(lines.find("Configuration <span class=\"data\">&#40;" + path + "&#41;</span> saved"), std::string::npos);
}

TEST(coreConfig, EmptyFileIsAnEmptyLoad)
{
    // A file of zero bytes is a successful load, so the settings read from it are saved as usual.
    const std::string saved = RoundTrip("", [](coreConfig& config) { config.GetInt("A", "b", 1); });
    EXPECT_EQ(saved, SIGNATURE + "[A]\nb = 1\n");
}

TEST(coreConfig, ValuesListIsSortedAndMasksTheToken)
{
    coreTestLog log;
    const std::string path = log.GetFolder() / "config.ini";
    // The sections and the keys of "System" stand in reverse order, so a list in file order would
    // fail the checks below.
    coreWriteText(path, "[System]\nwidth = 800\nDebugMode = false\n[Game]\nToken = secret-token-123\nName = player\n");
    {
        // Loading and closing is enough to produce the list in the log.
        coreConfig config(path.c_str());
    }
    const std::string lines = log.Lines();
    // Searches the whole log and not just the list, so the value may not slip out through another
    // message.
    EXPECT_EQ(lines.find("secret-token-123"), std::string::npos);
    const std::size_t name = lines.find("<li><b>Game.Name:</b> player</li>");
    // The mask has eight characters while the value has sixteen, so it does not give away the
    // length.
    const std::size_t token = lines.find("<li><b>Game.Token:</b> ********</li>");
    const std::size_t debug = lines.find("<li><b>System.DebugMode:</b> false</li>");
    const std::size_t width = lines.find("<li><b>System.width:</b> 800</li>");
    ASSERT_NE(name, std::string::npos);
    EXPECT_LT(name, token);
    EXPECT_LT(token, debug);
    EXPECT_LT(debug, width);
    // The file itself keeps the token as it was (the game decides how it is stored).
    EXPECT_NE(coreReadText(path).find("Token = secret-token-123"), std::string::npos);
}

TEST(coreConfig, RemovedKeysAreNotSaved)
{
    const std::string file = "; top\n[Game]\nName = player\n; the old login\nToken = secret-token-123\nScore = 5\n[Other]\nOnly = 1\n";
    // The same content in the shape of a save: the signature in front, two blank lines between
    // sections and one before a comment inside a section. Removing nothing still rewrites the file
    // this way.
    const std::string unchanged = SIGNATURE + "; top\n\n\n[Game]\nName = player\n\n; the old login\nToken = secret-token-123\nScore = 5\n\n\n[Other]\nOnly = 1\n";
    // The comment above a key goes with the key, as the rows for "Token" show. Names are matched
    // without regard to case. A missing key, a missing section and a null section change nothing.
    const struct { const char* section; const char* key; std::string saved; } cases[] = {
        {"Game", "Token", SIGNATURE + "; top\n\n\n[Game]\nName = player\nScore = 5\n\n\n[Other]\nOnly = 1\n"},
        {"game", "TOKEN", SIGNATURE + "; top\n\n\n[Game]\nName = player\nScore = 5\n\n\n[Other]\nOnly = 1\n"},
        // The section's last key takes the section with it.
        {"Other", "Only", SIGNATURE + "; top\n\n\n[Game]\nName = player\n\n; the old login\nToken = secret-token-123\nScore = 5\n"},
        // Nothing to remove: the document stays as it was.
        {"Game", "Missing", unchanged},
        {"Missing", "Token", unchanged},
        {nullptr, "Token", unchanged},
    };
    for (const auto& row : cases)
    {
        // A string must not be built from a null pointer, so the row without a section gets a
        // label.
        SCOPED_TRACE(std::string(row.section ? row.section : "(none)") + "/" + row.key);
        EXPECT_EQ(RoundTrip(file, [&](coreConfig& config) { config.Remove(row.section, row.key); }), row.saved);
    }
}

TEST(coreConfig, ARemovedKeyStaysOutOfLaterSavesAndReads)
{
    coreTestLog log;
    const std::string path = log.GetFolder() / "config.ini";
    coreWriteText(path, "[Game]\nToken = secret-token-123\nName = player\n");
    {
        coreConfig config(path.c_str());
        config.Remove("Game", "Token");
        // Saved while the configuration is still open, so the next line checks this save and not
        // the one at the end of the block.
        EXPECT_EQ(config.Save(), CORE_OK);
        EXPECT_EQ(coreReadText(path).find("secret-token-123"), std::string::npos);
        // Gives the destructor's save new content, which would carry the removed key along if the
        // document still held it.
        config.SetString("Game", "Name", "other");
    }
    // Neither the second save (the destructor's) nor the next load brings it back.
    EXPECT_EQ(coreReadText(path), SIGNATURE + "[Game]\nName = other\n");
    // A fresh load from disk; getting the default back proves that the key is gone there too.
    coreConfig again(path.c_str());
    EXPECT_EQ(again.GetString("Game", "Token", "none"), "none");
}

TEST(coreConfig, FailedSaveKeepsTheOldFile)
{
    coreTestLog log;
    const std::string path = log.GetFolder() / "config.ini";
    const std::string original = "[System]\nWidth = 1024\n";
    coreWriteText(path, original);
    {
        coreConfig config(path.c_str());
        config.SetInt("System", "Width", 640);
        // A value longer than the file size limit makes the write fail, as a full disk does.
        const std::string large(1u << 16u, 'x');
        config.SetString("System", "Large", large.c_str());
        {
            // The value has 65536 characters and the limit is 32768 bytes, so the write breaks off
            // part way. The inner block lifts the limit before the second save.
            const coreFileSizeLimit limit(1u << 15u);
            EXPECT_EQ(config.Save(), CORE_FAILED_FILE);
        }
        // Still the text the test wrote, without the signature that a save would have put in
        // front.
        EXPECT_EQ(coreReadText(path), original);
        EXPECT_EQ(coreTemporaryFiles(log.GetFolder().GetPath(), "config.ini"), std::vector<std::string>());
        // With the limit gone the large value would now be saved as well, and the comparison below
        // would fail.
        config.Remove("System", "Large");
        EXPECT_EQ(config.Save(), CORE_OK);
    }
    // The 640 was set before the failed save: the failure did not drop changes from memory, so a
    // later save can still write them.
    EXPECT_EQ(coreReadText(path), SIGNATURE + "[System]\nWidth = 640\n");
    EXPECT_NE(log.Lines().find("could not be saved"), std::string::npos);
}

// The system lets root write any file; a file without write permission is read-only for the
// configuration all the same, so this holds in CI, which runs as root.
TEST(coreConfig, ReadOnlyFileIsKeptAndItsChangesAreLost)
{
    coreTestLog log;
    const std::string path = log.GetFolder() / "config.ini";
    const std::string original = "[Game]\nScore = 4711\n";
    coreWriteText(path, original);
    // Done after the text is written, since the test needs write access itself until then.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    {
        coreConfig config(path.c_str());
        EXPECT_EQ(config.GetInt("Game", "Score", 0), 4711);
        // The setter still works on the document in memory; only the way to the disk is closed, as
        // CanSave tells.
        config.SetInt("Game", "Score", 5000);
        EXPECT_FALSE(config.CanSave());
    }
    EXPECT_EQ(coreReadText(path), original);
    // Saving must not get round the missing write permission by putting a new file in place or by
    // changing the permissions.
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    EXPECT_EQ(Count(log.Lines(), "Configuration <span class=\"data\">&#40;" + path + "&#41;</span> could not be saved"), 1u);
    EXPECT_EQ(coreTemporaryFiles(log.GetFolder().GetPath(), "config.ini"), std::vector<std::string>());
}

// Saves cut short by a kill (or by earlier versions, which used one fixed name) leave temporary
// files; the next start removes them. A folder or link planted under the old name blocks no save
// and is not written through.
TEST(coreConfig, LeftoversOfCutSavesGoAtTheStart)
{
    coreTestLog log;
    const coreTestFolder& folder = log.GetFolder();
    const std::string path = folder / "config.ini";
    coreWriteText(path, "[Game]\nScore = 10\n");
    // The target of the link below. Writing or deleting through the link would change it.
    coreWriteText(folder / "victim", "untouched");
    // The half-written text that a killed save would leave behind.
    coreWriteText(folder / "config.ini.tmp-99999-3", "[Game]\nSco");
    std::filesystem::create_symlink(folder / "victim", folder / "config.ini.tmp");
    std::filesystem::create_directory(folder / "config.ini.tmp-1-2");
    {
        coreConfig config(path.c_str());
        // The constructor has already removed the plain file and the link. The folder stays, here
        // and after the save.
        EXPECT_EQ(coreTemporaryFiles(folder.GetPath(), "config.ini"), std::vector<std::string>{"config.ini.tmp-1-2"});
        config.SetInt("Game", "Score", 20);
        EXPECT_EQ(config.Save(), CORE_OK);
    }
    EXPECT_EQ(coreReadText(path), SIGNATURE + "[Game]\nScore = 20\n");
    // Only the link itself was removed, and the save did not go through it.
    EXPECT_EQ(coreReadText(folder / "victim"), "untouched");
    EXPECT_EQ(coreTemporaryFiles(folder.GetPath(), "config.ini"), std::vector<std::string>{"config.ini.tmp-1-2"});
}

// The document's parser ends at a NUL byte and passes over lines that are no comment, section or
// key: loading such a file would lose those settings at the next save. It is kept as it is, with
// one warning that names the first line not read (line numbers counted by hand). Every other
// kind of line is read, and such files load and save as before (line 0 below).
TEST(coreConfig, FileNotReadWholeIsKeptWithOneWarningAndOthersSave)
{
    const std::string records = "[Game]\nScore = 4711\nTime = 95\nTrophy = 7\nGuest = Ann\n";
    const struct
    {
        const char* name;
        std::string text;
        // 0 stands for a file that is read whole; it also chooses which half of the checks runs.
        unsigned line;
        int score;         // what the file gives for "Game"/"Score"
        std::string saved; // when the file is read whole
    } cases[] = {
        {"NUL byte inside a record", "[Game]\nScore = 47" + std::string(1u, '\0') + "11\nTime = 95\n", 2u, 0, ""},
        {"NUL byte at the end", records + std::string(1u, '\0'), 6u, 0, ""},
        {"saved as UTF-16 with its mark", std::string("\xFF\xFE[\0G\0a\0m\0e\0]\0\n\0", 16u), 1u, 0, ""},
        {"saved as UTF-16 without a mark", std::string("[\0G\0]\0", 6u), 1u, 0, ""},
        {"random bytes before the records", std::string("\x8F\xE3\x01\x7F\xC0\n", 6u) + records, 1u, 0, ""},
        {"random bytes with a NUL before the records", std::string("\x13\x00\x91=", 4u) + "\n" + records, 1u, 0, ""},
        {"line that lost its equals sign", "[Game]\r\nScore = 4711\r\nTime 95\r\nTrophy = 7\r\n", 3u, 0, ""},
        {"section without its bracket", "; comment\n\n[Game\nScore = 4711\n", 3u, 0, ""},
        {"key without a name", "[Game]\n  = 4711\n", 2u, 0, ""},
        {"line of carriage returns", "[Game]\rScore = 1\r\r\r\x01\r", 5u, 0, ""},
        {"signature, comments, blanks and line ends of both kinds", "\xEF\xBB\xBF; first\r\n\r\n[Game]\r\n  Score = 4711\r\n\t# why\nTime=95", 0u, 4711,
         SIGNATURE + "; first\n\n\n[Game]\nScore = 1\n\n# why\nTime = 95\n"},
        {"text after a section's bracket, empty value, blank lines of spaces", "[Game] old\n \t \nGuest =\n", 0u, 0, SIGNATURE + "[Game]\nGuest = \nScore = 1\n"},
        {"keys before any section", "Name = x\n[Game]\nScore = 4711\n", 0u, 4711, SIGNATURE + "Name = x\n\n\n[Game]\nScore = 1\n"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        coreTestLog log;
        const std::string path = log.GetFolder() / "config.ini";
        coreWriteText(path, row.text);
        {
            coreConfig config(path.c_str());
            // The constructor has loaded the file already. This second load is there for its
            // result, which a constructor cannot return.
            EXPECT_EQ(config.Load(), row.line ? CORE_BAD_DATA : CORE_OK);
            EXPECT_EQ(config.GetInt("Game", "Score", 0), row.score);
            // Accepted for a damaged file too, but then only in memory. In the files read whole it
            // explains the "Score = 1" of the saved texts.
            config.SetInt("Game", "Score", 1);
            EXPECT_EQ(config.CanSave(), !row.line);
        }
        if (!row.line)
        {
            EXPECT_EQ(coreReadText(path), row.saved);
            EXPECT_EQ(log.Lines().find("<span class=\"warning\">"), std::string::npos) << log.Lines();
            continue;
        }
        // Not even the signature may be added to a file that was not read whole.
        EXPECT_EQ(coreReadText(path), row.text);
        const std::string warning = "Configuration <span class=\"data\">&#40;" + path + "&#41;</span> could not be loaded: line " + std::to_string(row.line) + " is damaged";
        // The constructor's load and the test's second one.
        EXPECT_EQ(Count(log.Lines(), warning), 2u) << log.Lines();
        // Both warnings come from the two loads, so the message that the file was not saved is no
        // warning of its own.
        EXPECT_EQ(Count(log.Lines(), "<span class=\"warning\">"), 2u);
        EXPECT_NE(log.Lines().find("was not saved"), std::string::npos);
    }
}

// Opening a FIFO for reading waits for a writer: the start would hang for good. Only a regular
// file is opened. The wait is bounded, so a loader that blocks fails the test instead of hanging.
TEST(coreConfig, FifoIsNotOpened)
{
    coreTestLog log;
    const std::string path = log.GetFolder() / "config.ini";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);

    // Runs on a thread of its own, so that this one can give up waiting.
    std::future<int> done = std::async(std::launch::async, [&]
                                       {
        // The configuration is a temporary: it is loaded, read and destroyed within this
        // statement, so the save on destruction is covered by the time limit as well.
        const int width = coreConfig(path.c_str()).GetInt("System", "Width", 800);
        // SDL frees the error text of a thread only on its own threads.
        SDL_TLSCleanup();
        return width; });
    if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
    {
        // The future of an asynchronous call waits for its thread, in get and in its destructor. A
        // loader still stuck on the FIFO has to be let go first, or the test would hang after all.
        coreReleaseFifoReaders(path, [&]
                               { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        ADD_FAILURE() << "the configuration waited on the FIFO";
    }
    EXPECT_EQ(done.get(), 800);
    // Saving has not replaced the FIFO with a regular file either.
    EXPECT_EQ(std::filesystem::status(path).type(), std::filesystem::file_type::fifo);
    EXPECT_EQ(Count(log.Lines(), "<span class=\"warning\">"), 1u);
    EXPECT_NE(log.Lines().find("the file is kept as it is and not saved"), std::string::npos);
}

TEST(coreConfig, UnreadableFileIsNotOverwrittenWithDefaults)
{
    // The second file starts with a valid width of 640 and is filled up with 17 MiB of comment
    // signs. Getting 800 shows that it was refused as a whole because of its size.
    const struct { const char* name; std::function<void(const std::string&)> make; } cases[] = {
        {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); }},
        {"larger than any settings file", [](const std::string& path) { coreWriteText(path, "[System]\nWidth = 640\n" + std::string(17u << 20u, ';')); }},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        coreTestLog log;
        const std::string path = log.GetFolder() / "config.ini";
        row.make(path);
        const auto before = std::filesystem::status(path).type();
        // Only a regular file is asked for its size; 0 stands for the folder and skips the
        // comparison below.
        const std::uintmax_t size = std::filesystem::is_regular_file(path) ? std::filesystem::file_size(path) : 0u;
        {
            coreConfig config(path.c_str());
            EXPECT_EQ(config.GetInt("System", "Width", 800), 800);
        }
        EXPECT_EQ(std::filesystem::status(path).type(), before);
        if (size)
        {
            EXPECT_EQ(std::filesystem::file_size(path), size);
        }
        EXPECT_EQ(coreTemporaryFiles(log.GetFolder().GetPath(), "config.ini"), std::vector<std::string>());
        EXPECT_NE(log.Lines().find("could not be loaded; the file is kept as it is and not saved"), std::string::npos);
        EXPECT_NE(log.Lines().find("was not saved"), std::string::npos);
        // The message that the file was not saved is logged, but not as a second warning.
        EXPECT_EQ(Count(log.Lines(), "<span class=\"warning\">"), 1u);
    }
}

TEST(coreConfig, GarbageFilesGiveDefaults)
{
    // The first text needs its length of 12 because it starts with a NUL byte. The last is a
    // single line of 100000 opening brackets without an end. What matters is that loading comes to
    // an end and the default is returned.
    const std::string cases[] = {
        std::string("\x00\x01\x02[\xFF]=\n==\n[", 12),
        "[unterminated\nkey\n= value without key\n",
        std::string(100000u, '['),
    };
    for (const std::string& text : cases)
    {
        RoundTrip(text, [](coreConfig& config) { EXPECT_EQ(config.GetInt("System", "Width", 800), 800); });
    }
}

TEST(coreConfig, ConcurrentReadersWithWriteBackDoNotCorruptTheDocument)
{
    coreTestLog log;
    const std::string path = log.GetFolder() / "config.ini";
    {
        coreConfig config(path.c_str());
        // The first read of each missing key writes its default, so this thread changes the
        // document while the other one stores the score.
        std::thread worker([&] {
            for (int i = 0; i < 2000; ++i)
            {
                config.GetBool("Graphics", "FallbackMode", false);
                config.GetInt("Graphics", "Quality", 0);
            }
        });
        for (int i = 0; i < 2000; ++i)
        {
            config.SetInt("Game", "Score", i);
            config.GetString("System", "Language", "data/languages/english.lng");
        }
        // The worker uses the configuration by reference and must have ended before the block
        // destroys it.
        worker.join();
        // The last value of the loop above, which no access of the other thread may have undone.
        EXPECT_EQ(config.GetInt("Game", "Score", 0), 1999);
    }
    // Only the text is searched, since the order of the sections depends on which thread came
    // first.
    EXPECT_NE(coreReadText(path).find("Quality = 0"), std::string::npos);
}

// The change stamp: renewed by each step that changes the document, kept by each that leaves it
// as it was, and never the stamp of another configuration.
TEST(coreConfig, ChangeStampRenewsExactlyWhenTheDocumentChanges)
{
    coreTestLog log;
    const std::string path = log.GetFolder() / "config.ini";
    coreWriteText(path, "[Game]\nScore = 120\n");
    coreConfig config(path.c_str());

    // The steps run in this order on one configuration and build on each other: "Time" is missing,
    // then stored by its default, then found, then removed, then missing again.
    const struct
    {
        const char* step;
        std::function<void(coreConfig&)> run;
        bool changes;
    } steps[] = {
        {"the stored value read", [](coreConfig& c)
         { c.GetInt("Game", "Score", 0); },
         false},
        {"the same value set", [](coreConfig& c)
         { c.SetInt("Game", "Score", 120); },
         false},
        {"a new value set", [](coreConfig& c)
         { c.SetInt("Game", "Score", 121); },
         true},
        {"a missing key read (its default written back)", [](coreConfig& c)
         { c.GetInt("Game", "Time", 7); },
         true},
        {"that key read again", [](coreConfig& c)
         { c.GetInt("Game", "Time", 7); },
         false},
        {"a key removed", [](coreConfig& c)
         { c.Remove("Game", "Time"); },
         true},
        {"a missing key removed", [](coreConfig& c)
         { c.Remove("Game", "Time"); },
         false},
        {"the file loaded again", [](coreConfig& c)
         { c.Load(); },
         true},
    };
    for (const auto& step : steps)
    {
        const std::uint32_t before = config.GetChangeStamp();
        step.run(config);
        // Checks both directions: a change must renew the stamp, and a step without one must leave
        // it alone.
        EXPECT_EQ(config.GetChangeStamp() != before, step.changes) << step.step;
    }

    const std::string otherPath = log.GetFolder() / "other.ini";
    // No file exists at this path, so the second configuration starts out empty.
    coreConfig other(otherPath.c_str());
    EXPECT_NE(other.GetChangeStamp(), config.GetChangeStamp());
}
