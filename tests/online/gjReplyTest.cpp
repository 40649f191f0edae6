// Tests of the reply parsers: one table of key-value replies, and the status dump.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "online/gjErrorLog.h"
#include "online/gjReply.h"
#include "online/gjResult.h"
#include "tests/online/gjOnlineTestSupport.h"

namespace
{
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Turns each record into its list of key-value pairs, so that one comparison checks keys, values,
// their order and where one object ends. A record without pairs stays in the result as an empty
// list; that is the {{}} expected for replies that hold no line at all.
std::vector<Pairs> ItemPairs(const std::vector<gjRecord>& items)
{
    std::vector<Pairs> pairs;
    for (const gjRecord& item : items) pairs.push_back(item.GetPairs());
    return pairs;
}

// Logged when neither a success value nor a message is found. The second line is the prefix with
// an empty message behind it, and the order counts, since the log is compared oldest first.
const std::vector<std::string> UNSUCCESSFUL = {"API Error: request was unsuccessful", "API Error: "};
}

// The parsers need no service; the base is here because it empties the client's error list before
// a test and offers LoggedMessages().
class gjReply : public gjOnlineTest
{
};

TEST_F(gjReply, ParsesKeyValueLines)
{
    // The rows pin how a line is cut: the key ends at the first colon, and the value is the rest
    // without its first and last character, whatever these are. So key:x gives an empty value, and
    // abcd, having no colon, is the key as a whole with the value "bc". The closing quote goes
    // before escapes are resolved, which leaves a lone backslash at the end of the title row. The
    // NUL row passes its length, 15 + 12 + 1 = 28 bytes, because a plain literal would end at the
    // first NUL.
    const struct
    {
        const char* name;
        std::string reply;
        int result;
        // Expected even where the result is a failure. Rows without a success line end with empty
        // "success" and "message" pairs: the check of the reply adds the keys it looks for and
        // does not find.
        std::vector<Pairs> items;
        std::vector<std::string> log;
    } cases[] = {
        {"empty reply", "", GJ_BAD_ARGUMENT, {{}}, {"API Error: string parsing failed"}},
        {"only line feeds", "\n\n\n", GJ_BAD_ARGUMENT, {{}}, {"API Error: string parsing failed"}},
        {"success", "success:\"true\"\n", GJ_OK, {{{"success", "true"}}}, {}},
        {"refused with a message", "success:\"false\"\nmessage:\"No such user\"\n", GJ_API_FAILED, {{{"success", "false"}, {"message", "No such user"}}},
         {"API Error: request was unsuccessful", "API Error: No such user"}},
        {"no success line", "id:\"1\"\n", GJ_API_FAILED, {{{"id", "1"}, {"success", ""}, {"message", ""}}}, UNSUCCESSFUL},
        {"three objects", "success:\"true\"\nid:\"1\"\ntitle:\"A\"\nid:\"2\"\ntitle:\"B\"\nid:\"3\"\ntitle:\"C\"",
         GJ_OK, {{{"success", "true"}, {"id", "1"}, {"title", "A"}}, {{"id", "2"}, {"title", "B"}}, {{"id", "3"}, {"title", "C"}}}, {}},
        {"a repeated key splits an object", "success:\"true\"\nid:\"1\"\nname:\"a\"\nname:\"b\"\n", GJ_OK,
         {{{"success", "true"}, {"id", "1"}, {"name", "a"}}, {{"name", "b"}}}, {}},
        {"carriage returns", "success:\"true\"\r\nid:\"4\"\r\n", GJ_OK, {{{"success", "true"}, {"id", "4"}}}, {}},
        {"blank lines are not skipped", "success:\"true\"\n   \n", GJ_OK, {{{"success", "true"}, {"   ", " "}}}, {}},
        {"equal blank lines split", "success:\"true\"\n\r\n\r\n", GJ_OK, {{{"success", "true"}, {"\r", ""}}, {{"\r", ""}}}, {}},
        {"colon as the last character", "success:\"true\"\nkey:\n", GJ_OK, {{{"success", "true"}, {"key", ""}}}, {}},
        {"colon and one character", "success:\"true\"\nkey:x\n", GJ_OK, {{{"success", "true"}, {"key", ""}}}, {}},
        {"a line without a colon", "success:\"true\"\nabcd\nx\n", GJ_OK, {{{"success", "true"}, {"abcd", "bc"}, {"x", ""}}}, {}},
        {"a lone colon", ":", GJ_API_FAILED, {{{"", ""}, {"success", ""}, {"message", ""}}}, UNSUCCESSFUL},
        {"values hold colons and quotes", "success:\"true\"\nurl:\"http://x/\"y\"\"\n", GJ_OK, {{{"success", "true"}, {"url", "http://x/\"y\""}}}, {}},
        {"escaped quotes and backslashes", "success:\"true\"\ntitle:\"Say \\\"Cheese\\\" \\\\o/ \\n\\\"\n", GJ_OK,
         {{{"success", "true"}, {"title", "Say \"Cheese\" \\o/ \\n\\"}}}, {}},
        {"NUL bytes", std::string("success:\"true\"\nda\0ta:\"a\0b\"\n\0", 28u), GJ_OK,
         {{{"success", "true"}, {std::string("da\0ta", 5u), std::string("a\0b", 3u)}, {std::string("\0", 1u), ""}}}, {}},
        {"shorter than a status line", "s", GJ_API_FAILED, {{{"s", ""}, {"success", ""}, {"message", ""}}}, UNSUCCESSFUL},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        // The error list outlives a row, so without this the log check would also see the lines of
        // the rows before.
        ClearClientErrorList();
        std::vector<gjRecord> items;
        EXPECT_EQ(ParseKeyValueLines(row.reply, &items), row.result);
        EXPECT_EQ(ItemPairs(items), row.items);
        EXPECT_EQ(LoggedMessages(), row.log);
    }
}

// A missing list is refused through the result alone: the log is still empty after both calls.
TEST_F(gjReply, KeyValueReplyNeedsAList)
{
    EXPECT_EQ(ParseKeyValueReply("success:\"true\"\n", nullptr), GJ_BAD_ARGUMENT);
    std::vector<gjRecord> items;
    EXPECT_EQ(ParseKeyValueReply("success:\"true\"\n", &items), GJ_OK);
    EXPECT_EQ(items.size(), 1u);
    EXPECT_TRUE(LoggedMessages().empty());
}

// Get() leaves a record as it was, while the operator inserts an absent key with an empty value.
// Add() keeps the first value of a key it already holds, and keys are compared with their case.
TEST_F(gjReply, RecordReadsAddOnlyThroughTheOperator)
{
    gjRecord record;
    EXPECT_EQ(record.Get("missing"), "");
    EXPECT_TRUE(record.IsEmpty());
    EXPECT_EQ(record["missing"], "");
    EXPECT_TRUE(record.Has("missing"));
    record.Add("key", "first");
    record.Add("key", "second");
    EXPECT_EQ(record["key"], "first");
    EXPECT_EQ(record.Get("Key"), "");
}

TEST_F(gjReply, ParsesStatusDumps)
{
    // The status is the first line, matched with its case, and the data is what follows its line
    // ending, byte for byte. Later line endings stay in the data. The binary row is 9 + 5 = 14
    // bytes long. An empty reply counts as a refusal here, not as a bad argument as with key-value
    // replies.
    const struct
    {
        std::string reply;
        int result;
        std::string data;
        std::vector<std::string> log;
    } cases[] = {
        {"SUCCESS\r\nsome data", GJ_OK, "some data", {}},
        {std::string("SUCCESS\r\n\0bin\0", 14u), GJ_OK, std::string("\0bin\0", 5u), {}},
        {"FAILURE\r\nKey not found", GJ_API_FAILED, "Key not found", {"API Error: request was unsuccessful", "API Error: Key not found"}},
        {"SUCCESS", GJ_OK, "", {}},
        {"SUCCESS\r", GJ_OK, "", {}},
        {"SUCCESS\r\n", GJ_OK, "", {}},
        {"", GJ_API_FAILED, "", UNSUCCESSFUL},
        {"success\r\ndata", GJ_API_FAILED, "data", {"API Error: request was unsuccessful", "API Error: data"}},
        // Line feeds alone end the status line as well.
        {"SUCCESS\nsome data\r\nmore", GJ_OK, "some data\r\nmore", {}},
        {"SUCCESS\n", GJ_OK, "", {}},
        {"FAILURE\nKey not found", GJ_API_FAILED, "Key not found", {"API Error: request was unsuccessful", "API Error: Key not found"}},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.reply);
        ClearClientErrorList();
        // Starts filled, so that the rows expecting an empty text prove that the parser overwrites
        // the output.
        std::string data = "old";
        EXPECT_EQ(ParseStatusDump(row.reply, &data), row.result);
        EXPECT_EQ(data, row.data);
        EXPECT_EQ(LoggedMessages(), row.log);
    }
    EXPECT_EQ(ParseStatusDump("SUCCESS\r\nx", nullptr), GJ_BAD_ARGUMENT);
}
