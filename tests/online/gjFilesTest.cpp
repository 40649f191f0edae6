// Tests of the readers of the trophy cache file and the credentials file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "online/gjFiles.h"
#include "online/gjResult.h"
#include "tests/online/gjOnlineTestSupport.h"
#include "tests/support/coreTestSupport.h"

// Feeds file contents as strings to the two parsers, then real paths to the functions that open
// files. The cached reply is what remains after the first line, whatever that line says.
// Credentials are two fields, name and then token, and both outputs are written even when the file
// is missing or refused. Checks on missing files, FIFOs and folders make sure a caller gets an
// error code and empty fields instead of old values or a wait.
TEST(gjFiles, ExtractCachedReplyTakesEveryLineAfterTheHeader)
{
    const std::string longLine = "description:\"" + std::string(3000u, 'x') + "\"";
    // Lines shorter than two characters are dropped, which removes blank lines, a lone "\r" and
    // also "a". Kept lines retain their "\r" and end in a line feed, added if the last one lacked
    // it.
    const struct { const char* name; std::string file; std::string reply; } cases[] = {
        {"plain", "[TROPHY]\nsuccess:\"true\"\nid:\"1\"\n", "success:\"true\"\nid:\"1\"\n"},
        {"blank lines", "[TROPHY]\n\nsuccess:\"true\"\n\n\nid:\"1\"\n", "success:\"true\"\nid:\"1\"\n"},
        {"lone carriage returns", "[TROPHY]\r\n\r\nid:\"1\"\r\n", "id:\"1\"\r\n"},
        {"last line without a line feed", "[TROPHY]\nid:\"1\"\nid:\"2\"", "id:\"1\"\nid:\"2\"\n"},
        {"a long line stays whole", "[TROPHY]\n" + longLine + "\n", longLine + "\n"},
        {"an empty header line", "\nid:\"1\"\n", "id:\"1\"\n"},
        {"a long header line", std::string(100u, 'h') + "\nid:\"1\"\n", "id:\"1\"\n"},
        {"header only", "[TROPHY]\n", ""},
        {"empty", "", ""},
        {"one character lines", "[TROPHY]\na\nb\n", ""},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ExtractCachedReply(row.file), row.reply);
    }
}

TEST(gjFiles, ParseCredentialsReadsTwoLines)
{
    const std::string name127(127u, 'n');
    // A field holds at most 127 characters and ends at the first carriage return. With 127 letters
    // followed by "XYZ", the "X" is lost and "YZ" becomes the token, so "token-1" is not reached.
    const struct { const char* name; std::string file; std::string user; std::string token; } cases[] = {
        {"two lines", "Rock Star\ntoken-1\n", "Rock Star", "token-1"},
        {"carriage returns", "Rock Star\r\ntoken-1\r\n", "Rock Star", "token-1"},
        {"no final line feed", "Rock Star\ntoken-1", "Rock Star", "token-1"},
        {"one line only", "Rock Star\n", "Rock Star", ""},
        {"empty first line", "\ntoken-1\n", "", "token-1"},
        {"empty file", "", "", ""},
        {"a carriage return inside", "Rock\rStar\ntok\ren\n", "Rock", "tok"},
        {"a 127 character line", name127 + "\ntoken-1\n", name127, "token-1"},
        {"a longer line continues as the next field", name127 + "XYZ\ntoken-1\n", name127, "YZ"},
        {"more lines than two", "a\nb\nc\n", "a", "b"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        // The old values show that a field absent from the file is cleared, not left alone.
        std::string user = "old", token = "old";
        ParseCredentials(row.file, &user, &token);
        EXPECT_EQ(user, row.user);
        EXPECT_EQ(token, row.token);
    }
}

TEST(gjFiles, ReadCredentialsFileReportsAMissingFile)
{
    coreTestFolder folder;
    std::string name = "old", token = "old";
    EXPECT_EQ(ReadCredentialsFile(&name, &token, (folder / "missing.txt").c_str()), GJ_FILE_MISSING);
    EXPECT_EQ(name, "");
    EXPECT_EQ(token, "");

    coreWriteText(folder / "credentials.txt", "Rock Star\r\ntoken-1\r\n");
    EXPECT_EQ(ReadCredentialsFile(&name, &token, (folder / "credentials.txt").c_str()), GJ_OK);
    EXPECT_EQ(name, "Rock Star");
    EXPECT_EQ(token, "token-1");
}

// A FIFO in the place of a file hung the start (opening it waits for a writer), and a folder is
// no file either: both readers refuse them at once.
TEST(gjFiles, ReadersRefuseWhatIsNotARegularFile)
{
    coreTestFolder folder;
    const std::string fifo = folder / "fifo";
    const std::string credentials = folder / "credentials";
    const std::string directory = folder / "folder";
    std::filesystem::create_directory(directory);

    std::string text = "old";
    // The inner check proves the refusal, the outer one that the call came back without a writer.
    EXPECT_TRUE(gjReturnsWithoutAWriter(fifo, [&] { EXPECT_FALSE(ReadFileText(fifo.c_str(), &text)); }));
    EXPECT_EQ(text, "");
    // On POSIX a folder can be opened for reading, so a successful open alone does not prove a
    // regular file.
    EXPECT_FALSE(ReadFileText(directory.c_str(), &text));

    std::string name = "old", token = "old";
    // GJ_FILE_MISSING also stands for a path that exists but is no regular file.
    EXPECT_TRUE(gjReturnsWithoutAWriter(credentials, [&] { EXPECT_EQ(ReadCredentialsFile(&name, &token, credentials.c_str()), GJ_FILE_MISSING); }));
    EXPECT_EQ(name, "");
    EXPECT_EQ(token, "");
    EXPECT_EQ(ReadCredentialsFile(&name, &token, directory.c_str()), GJ_FILE_MISSING);
}
