// Tests of the text helpers that build request texts.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "online/gjText.h"
#include "tests/support/coreTestSupport.h"

// Compares the text helpers with fixed tables of inputs and results, mostly edge cases such as
// empty, blank, overflowing and non-ASCII texts. This first table has a std::string input because
// one row holds a zero byte, which a plain C string would end at.
TEST(gjText, EscapeUrlTextKeepsOnlyTheUnreservedCharacters)
{
    const struct { std::string text; const char* escaped; } cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"Rock Star", "Rock%20Star"},
        {"a+b", "a%2Bb"},
        {"&user_token=x", "%26user_token%3Dx"},
        {"?#/%", "%3F%23%2F%25"},
        {"\xC3\xA9", "%C3%A9"},   // a two-byte UTF-8 character gives two sequences
        {std::string("a\0b", 3u), "a%00b"},
        {"\r\n\"", "%0D%0A%22"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.escaped);
        EXPECT_EQ(EscapeUrlText(row.text), row.escaped);
    }
}

// Blanks are cut only around other text: "  word \t" becomes "word", while " \t " comes back
// unchanged rather than empty.
TEST(gjText, TrimTextLeavesTextsOfOnlyBlanksAlone)
{
    const struct { const char* text; const char* trimmed; } cases[] = {
        {"  word \t", "word"},
        {"\r\nkey:\"value\"\r", "key:\"value\""},
        {"inner  blanks", "inner  blanks"},
        {" \t ", " \t "},
        {"\r", "\r"},
        {"", ""},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.text);
        std::string text = row.text;
        TrimText(&text);
        EXPECT_EQ(text, row.trimmed);
    }
}

// TextToInt takes the number a text starts with, so "12abc" gives 12. A leading blank or a value
// too large for an int gives 0, which callers cannot tell from a real "0".
TEST(gjText, NumbersAndHexDigits)
{
    EXPECT_EQ(IntToText(-42), "-42");
    EXPECT_EQ(IntToText(18996), "18996");
    const struct { const char* text; int value; } cases[] = {
        {"500", 500}, {"-1", -1}, {"12abc", 12}, {"", 0}, {"abc", 0}, {" 5", 0}, {"99999999999", 0},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(TextToInt(row.text), row.value);
    }
    EXPECT_EQ(CharToHex(0x0Au), "0A");
    EXPECT_EQ(CharToHex(0xFFu), "FF");
}

// The expected text comes from localtime too, so the test holds in whatever time zone it runs.
TEST(gjText, FormatClockTimeIsTheLocalTimeOfDay)
{
    const std::time_t time = 1700000000;
    char expected[16];
    std::strftime(expected, sizeof(expected), "%H:%M:%S", std::localtime(&time));
    EXPECT_EQ(FormatClockTime(time), expected);
}

TEST(gjText, MakeFoldersCreatesEveryLevelForTheOwnerOnly)
{
    coreTestFolder folder;
    MakeFolders(folder / "one/two/three");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "one/two/three"));
    // Looks at a folder in the middle of the path, since the levels created on the way need the
    // same permissions as the last.
    EXPECT_EQ(std::filesystem::status(folder / "one/two").permissions(), std::filesystem::perms::owner_all);
    // A second call on existing folders must do no harm.
    MakeFolders(folder / "one/two/three");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "one/two/three"));
}
