// Tests of Base64 with the URL-safe alphabet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/gjBase64.h"

// Checks encoding and decoding separately, each against a table of fixed texts instead of a round
// trip, so matching mistakes on both sides cannot cancel out. The encoder writes into a buffer
// sized by ComputeBase64Size, NUL included, and reports success as a bool. The decoder returns the
// number of bytes written, or -1 when the destination is too small.
TEST(gjBase64, EncodesTheRfc4648VectorsWithTheUrlAlphabet)
{
    // The bytes FB FF split into the six-bit values 62, 63 and 60, giving "-_8" and one "=". The
    // zero bytes need an explicit length, because a plain literal would end at the first NUL.
    const struct { std::string source; const char* text; } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xFB\xFF", "-_8="},
        {"\xFB\xEF\xBE", "----"},
        {std::string("\0\0\0", 3u), "AAAA"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.text);
        // The 'x' filling makes the string comparison fail unless the encoder writes its own NUL.
        std::vector<char> destination(ComputeBase64Size(row.source.size()), 'x');
        ASSERT_TRUE(Base64Encode(reinterpret_cast<const std::uint8_t*>(row.source.data()), row.source.size(), destination.data(), destination.size()));
        EXPECT_STREQ(destination.data(), row.text);
    }
}

TEST(gjBase64, EncodeRefusesADestinationWithoutRoomForTheNul)
{
    const std::uint8_t source[4] = {1u, 2u, 3u, 4u};
    // Four bytes make two groups of four characters, and the NUL is the ninth.
    EXPECT_EQ(ComputeBase64Size(4u), 9u);
    char destination[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_FALSE(Base64Encode(source, 4u, destination, sizeof(destination)));
    EXPECT_EQ(destination[0], 'x');
}

TEST(gjBase64, DecodesUpToThePaddedOrInvalidGroup)
{
    const struct { const char* text; long long result; std::string bytes; } cases[] = {
        {"", 0, ""},
        {"Zm9vYmFy", 6, "foobar"},
        {"Zm9vYmE=", 5, "fooba"},
        {"Zm9vYmE", 5, "fooba"},       // 3 modulo 4, no padding
        {"Zm9vYg", 4, "foob"},         // 2 modulo 4, no padding
        {"Zm9vY", 3, "foo"},           // a lone character carries no byte
        {"Zm9v\r\nYmFy", 6, "foobar"},
        {"Zm 9v\tYm Fy", 6, "foobar"},
        {"-_8=", 2, "\xFB\xFF"},
        {"+/8=", 0, ""},               // "+" and "/" are skipped: "8===" is no group
        {"Zg==Zm9v", 1, "f"},          // stops after the padded group
        {"Z=g=", 0, ""},               // padding before a letter
        {"====", 0, ""},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.text);
        std::vector<std::uint8_t> destination(16u, 0xEEu);
        EXPECT_EQ(Base64Decode(row.text, destination.data(), destination.size()), row.result);
        EXPECT_EQ(std::string(destination.begin(), destination.begin() + static_cast<long>(row.bytes.size())), row.bytes);
    }
}

TEST(gjBase64, DecodeIntoTooSmallADestinationKeepsTheFullGroupsThatFit)
{
    // Five bytes hold "foo" but not the second group, of which nothing may be written.
    std::vector<std::uint8_t> destination(5u, 0xEEu);
    EXPECT_EQ(Base64Decode("Zm9vYmFy", destination.data(), destination.size()), -1);
    EXPECT_EQ(std::string(destination.begin(), destination.begin() + 3), "foo");
    EXPECT_EQ(destination[3], 0xEEu);
}
