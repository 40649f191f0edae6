// Tests of the MD5 digest against RFC 1321's test suite and a request signature.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "online/gjMd5.h"

TEST(gjMd5, MatchesTheRfc1321TestSuite)
{
    const struct { const char* text; const char* digest; } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890", "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ComputeMd5Hex(row.text), row.digest);
    }
}

// Block and padding boundaries: 55, 56, 63, 64 and 65 bytes change how the padding is laid out.
TEST(gjMd5, FeedingInPiecesGivesTheSameDigestAsOnePass)
{
    std::string text;
    for (int i = 0; i < 3 * 256; ++i) text += static_cast<char>(i % 256);
    ASSERT_EQ(ComputeMd5Hex(text), "e6899eaaf06fd702f3ed3f988eb19362");

    for (const std::uint32_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 127u, 500u})
    {
        SCOPED_TRACE(piece);
        gjMd5 md5;
        for (std::size_t start = 0u; start < text.size(); start += piece)
            md5.Update(text.data() + start, static_cast<std::uint32_t>(std::min<std::size_t>(piece, text.size() - start)));
        md5.Finalize();
        EXPECT_EQ(md5.HexDigest(), "e6899eaaf06fd702f3ed3f988eb19362");
    }
    for (const std::size_t length : {55u, 56u, 63u, 64u, 65u})
    {
        SCOPED_TRACE(length);
        gjMd5 md5;
        md5.Update(reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<std::uint32_t>(length));
        md5.Finalize();
        EXPECT_EQ(md5.HexDigest(), ComputeMd5Hex(std::string_view(text).substr(0u, length)));
    }
}

TEST(gjMd5, AMillionCharacters)
{
    EXPECT_EQ(ComputeMd5Hex(std::string(1000000u, 'a')), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(gjMd5, DigestExistsOnlyOnceFinalized)
{
    gjMd5 md5;
    EXPECT_EQ(md5.HexDigest(), "");
    md5.Update("abc", 3u);
    EXPECT_EQ(md5.HexDigest(), "");
    md5.Finalize();
    md5.Finalize();
    EXPECT_EQ(md5.HexDigest(), "900150983cd24fb0d6963f7d28e17f72");

    std::ostringstream stream;
    stream << md5;
    EXPECT_EQ(stream.str(), "900150983cd24fb0d6963f7d28e17f72");

    md5.Init();
    EXPECT_FALSE(md5.IsFinalized());
    EXPECT_EQ(md5.HexDigest(), "");
}

// A request's signature is the MD5 of its whole URL followed by the game's private key.
TEST(gjMd5, SignsARequestUrl)
{
    const std::string url = "http://127.0.0.1:8080/api/game/v1/users/auth/?game_id=18996&username=Rock%20Star&user_token=t%2Bk";
    EXPECT_EQ(ComputeMd5Hex(url + "0123456789abcdef0123456789abcdef"), "526cab296513d85b8c014d274288aa7e");
}
