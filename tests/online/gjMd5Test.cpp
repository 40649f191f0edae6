// Tests of the MD5 digest against RFC 1321's test suite, md5sum's digests and a request signature.
#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <string_view>

#include "online/gjMd5.h"

// Compares digests with fixed values by two routes: ComputeMd5Hex, which takes the whole text in
// one call, and a gjMd5 object, which is fed through Update, closed by Finalize and read by
// HexDigest, in that order. MD5 works on blocks of 64 bytes, so the lengths and piece sizes are
// chosen around that number. The last tests cover a long input, the object's states before and
// after Finalize, and the text that a request signature is computed from.
TEST(gjMd5, MatchesTheRfc1321TestSuite)
{
    // The longer texts cross a block. The 62 characters fit into one, but the padding needs at
    // least nine more bytes, so two blocks are hashed. The 80 digits fill one block and put 16
    // bytes into the second.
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
    // The text is 768 bytes, each byte value three times, so it contains NULs and values above
    // 127. A digest that stopped at a NUL or depended on the sign of char would differ. It is
    // exactly 12 blocks long, which leaves the padding a block of its own.
    for (int i = 0; i < 3 * 256; ++i) text += static_cast<char>(i % 256);
    // This fixed digest is the reference for all the piece sizes below, so the test stops here if
    // it does not match.
    ASSERT_EQ(ComputeMd5Hex(text), "e6899eaaf06fd702f3ed3f988eb19362");

    // The sizes make updates start and end at different places in a block. With 55, the first
    // piece leaves a block unfinished and the second completes it with 9 bytes, leaving 46 over.
    // With 65, each piece is longer than a block, and with 500 one update spans several.
    for (const std::uint32_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 127u, 500u})
    {
        SCOPED_TRACE(piece);
        gjMd5 md5;
        // The last piece is cut to what is left, so nothing past the end is read: with 500, the
        // pieces are 500 and 268 bytes. The explicit type of std::min is needed because its
        // arguments are of different integer types.
        for (std::size_t start = 0u; start < text.size(); start += piece)
            md5.Update(text.data() + start, static_cast<std::uint32_t>(std::min<std::size_t>(piece, text.size() - start)));
        md5.Finalize();
        EXPECT_EQ(md5.HexDigest(), "e6899eaaf06fd702f3ed3f988eb19362");
    }
    // These lengths compare the two routes with each other, not with a fixed digest. Update is
    // given std::uint8_t data here and char data above, so both ways of calling it are covered.
    for (const std::size_t length : {55u, 56u, 63u, 64u, 65u})
    {
        SCOPED_TRACE(length);
        gjMd5 md5;
        md5.Update(reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<std::uint32_t>(length));
        md5.Finalize();
        EXPECT_EQ(md5.HexDigest(), ComputeMd5Hex(std::string_view(text).substr(0u, length)));
    }
}

// The padding's edges: 55 bytes leave room for the length in the last block, 56 to 63 push it
// into a block of its own, 64 fills one exactly, and 119, 120 and 128 do the same a block on.
// The digests of every length from 0 to 130 bytes (byte k of the text is k) are Debian's
// md5sum's (GNU coreutils 9.1) of the same bytes.
TEST(gjMd5, MatchesMd5sumAtEveryLengthUpTo130Bytes)
{
    // The padding is one marker byte, as many zeros as needed and eight bytes of length. So 55 + 1
    // + 8 = 64 fills one block exactly, while 56 needs 65 bytes and therefore two blocks. In the
    // same way 119 + 9 = 128 fills two blocks, and 120 needs a third.
    const struct
    {
        std::size_t length;
        const char* digest;
    } cases[] = {
        {0, "d41d8cd98f00b204e9800998ecf8427e"},
        {1, "93b885adfe0da089cdf634904fd59f71"},
        {2, "441077cc9e57554dd476bdfb8b8b8102"},
        {3, "b95f67f61ebb03619622d798f45fc2d3"},
        {4, "37b59afd592725f9305e484a5d7f5168"},
        {5, "d05374dc381d9b52806446a71c8e79b1"},
        {6, "d15ae53931880fd7b724dd7888b4b4ed"},
        {7, "9aa461e1eca4086f9230aa49c90b0c61"},
        {8, "3677509751ccf61539174d2b9635a7bf"},
        {9, "a6e7d3b46fdfaf0bde2a1f832a00d2de"},
        {10, "c56bd5480f6e5413cb62a0ad9666613a"},
        {11, "5b86fa8ad8f4357ea417214182177be8"},
        {12, "50a73d7013e9803e3b20888f8fcafb15"},
        {13, "b20d4797e23eea3ea5778970d2e226f3"},
        {14, "aa541e601b7b9ddd0504d19866350d4e"},
        {15, "58b7ce493ac99c66058538dacb1e3c94"},
        {16, "1ac1ef01e96caf1be0d329331a4fc2a8"},
        {17, "1bdd36b0a024c90db383512607293692"},
        {18, "633ab81aea5942052b794524e1a28477"},
        {19, "2d325313eb5df436c078435fa0f5eff1"},
        {20, "1549d1aae20214e065ab4b76aaac89a8"},
        {21, "7e437c81824d3982e70c88b5da8ea94b"},
        {22, "2f5f7e7216832ae19c353023618a35a8"},
        {23, "6535e52506c27eaa1033891ff4f3a74e"},
        {24, "8bd9c8efbbac58748951ca5a45cfd386"},
        {25, "d983c63bf41853056787fe1bb764dbff"},
        {26, "b4f24c1219fb00d081c4020c56263451"},
        {27, "b0ae6708c5e1be10668f57d3916cf423"},
        {28, "ba7bb5ad4dba5bde028703007969cb25"},
        {29, "ea880e16eac1b1488aff8a25d11d6271"},
        {30, "c7172f0903c4919eb232f18ab7a30c42"},
        {31, "e9e77893ba926e732f483282f416ffac"},
        {32, "b4ffcb23737cec315a4a4d1aa2a620ce"},
        {33, "5506a276a0a9acc3093f9169c73cf8c5"},
        {34, "e5a849897d9cc0b25b286c1f0bfb50e3"},
        {35, "f54fa30ea7b26d3e11c54d3c8451bcf0"},
        {36, "07602fe0229e486957081a49e3f06f83"},
        {37, "7c4bba98253ca834bf9ed43fd8b2f959"},
        {38, "cf8df427548bbfdb1e11143fdf008b85"},
        {39, "1431a6895a8f435755395f9ba83e76bf"},
        {40, "30dd5e4cae35ba892cc66d7736723980"},
        {41, "8ee247a1063931bedaf4c2fa3e4e261a"},
        {42, "c32ceee2d2245df8589f94fcda0c9f2c"},
        {43, "f25fa0e071d1f1cdc6632c6b673bccd5"},
        {44, "370491b643e97577f4f74bd88576d1ec"},
        {45, "b292bf16e3aafaf41f19c921068214f8"},
        {46, "52921aae5ccc9b6e8e45853419d0c80f"},
        {47, "f1375be31969155ef76f04741cd861d7"},
        {48, "04605ca542b2d82b9886a4b4b9acfb1c"},
        {49, "fa887ba0fa491faaacbb82bc5fefcd5b"},
        {50, "06470e932ad7c7cedf548b5ccb9d4806"},
        {51, "ad130b245e2dd894267cb0ddc532d169"},
        {52, "a9eeb95053682248608e97d79e89ca82"},
        {53, "cc26a3dc608268b98ecd1f3946c4b718"},
        {54, "33dd62a2df6538daf1cf821d9cde61f9"},
        {55, "6912ee65fff2d9f9ce2508cddf8bcda0"},
        {56, "51fdd1acda72405dfdfa03fcb85896d7"},
        {57, "5320ef4c17ef34a0cf2db763338d25eb"},
        {58, "9f4f41b5cde885f94cfc0e06e78f929d"},
        {59, "e39965bc00ecacd90fd875f77eff499a"},
        {60, "63ed72093ae09e2c8553ee069e63d702"},
        {61, "0d08fc14ac5baa37792377355dbad0ae"},
        {62, "f3cdffe2e160a061754a06dafcfd688b"},
        {63, "48a6295221902e8e0938f773a7185e72"},
        {64, "b2d3f56bc197fd985d5965079b5e7148"},
        {65, "8bd7053801c768420faf816fadba971c"},
        {66, "e58b3261a467f02ba51b215c013df4c3"},
        {67, "73062234b55754c3383480d5ef70dce5"},
        {68, "f752ebd79a813ef27c35bed69e2ee69f"},
        {69, "10907846eb89ef5dc5d4935a09dad0e7"},
        {70, "5f1f5f64b84400fb9ad6d8ecd9c142a0"},
        {71, "3157d7bb98a202b50cf0c437aa216c39"},
        {72, "70e7ade70281b0afcb1d4ed13efc2e25"},
        {73, "0bb96a503b1626c9ab16c1291c663e75"},
        {74, "5bed4126b3c973f685fcf92a738d4dab"},
        {75, "7523c240f2a44e86dd22504ca49f098d"},
        {76, "6710949ed8ae17c44fb77496bedcb2ab"},
        {77, "4a4c43373b9e40035e6e40cba227ce0b"},
        {78, "91977cbcc32cdeaec7a0fa24bb948d6a"},
        {79, "a6a0f1373cf3dbee116df2738d6f544d"},
        {80, "761f6d007f6e5c64c8d161a5ced4e0aa"},
        {81, "d44ea4d5a7074b88883a82f2b4cfbe67"},
        {82, "3097eda5666e2b2723e8949fcff2f244"},
        {83, "ab247a3d9bc600f594d5a6c50b80583f"},
        {84, "b229430e3db2dfdd13aa1da1bac14d5c"},
        {85, "befef62987c6dcdf24febd0bb7cd3678"},
        {86, "bfc3e5c7c461500ff085a66548378e0e"},
        {87, "a5712194537c75f0dd5a5ab3e9ebaf03"},
        {88, "8daac097e9044b85b75999d6c3bccd24"},
        {89, "b8124df21129685597c53a3f606ffd28"},
        {90, "8fbc4d795c22d958248582a8df7332ed"},
        {91, "36d217135db136b2bdf1617d7e9c79ce"},
        {92, "1b3e6271a3a4b663c509a1255027ca99"},
        {93, "a25f596574031ff9c34314c1b1f6bf34"},
        {94, "aca7017e5bb62bfdd5bbfded78c8987a"},
        {95, "8129e53a694add0560b1534b32fe5912"},
        {96, "da0e48224106c7535a4cd8db2ac7b8e3"},
        {97, "cbd4ace3d766d8e44f63e0de8f110f04"},
        {98, "bdc17a0ef2777512cb402c90e9d13e31"},
        {99, "47695ad6af968d6f1cdd2d8c5c87a466"},
        {100, "7acedd1a84a4cfcb6e7a16003242945e"},
        {101, "225489d3d073ac705f7b3ad358eabab2"},
        {102, "301da87a7b2ec27514c3a2789d5dbe49"},
        {103, "16222c503718f1420958133c330fe3f8"},
        {104, "d778ce7f642aa23355948477da4cc11c"},
        {105, "e873c37f8977e200a594b815e1a87ef3"},
        {106, "e8f8f41528d4f855d8fdf4055bbabe2f"},
        {107, "cacf3d3d1e7d21c97d265f64d9864b75"},
        {108, "6bf48f161eff9f7005bd6667f30a5c27"},
        {109, "42e7bb8e780b3b26616ecbcace81fa1a"},
        {110, "225afd8ec21f86f66211adf54afc2e86"},
        {111, "4fad3ab7d8546851ec1bb63ea7e6f5a8"},
        {112, "d1fec2ac3715e791ca5f489f300381b3"},
        {113, "f62807c995735b44699bb8179100ce87"},
        {114, "54050b090344e3284f390806ff716371"},
        {115, "50482241280543b88f7af3fc13d65c65"},
        {116, "4c36f27d4786fe2fb8caac690b6d62f7"},
        {117, "5a0edf0b97977ee5afb3d185b64fb610"},
        {118, "4541055c6675b614d27c537c3bb15675"},
        {119, "1c772251899a7ff007400b888d6b2042"},
        {120, "b7ba1efc6022e9ed272f00b8831e26e6"},
        {121, "b0b2d719a838db877b6d6571a39a1cdc"},
        {122, "800aa956ec16f603ecdba66c2dc6e4cf"},
        {123, "8827d2778287c58a242acd4c549beb31"},
        {124, "cfbc5aa0b61103c1a982d8927b26f575"},
        {125, "a1f5b691f74f566a2be1765731084f8a"},
        {126, "80749be03f5724fa4ca0aef8909379b7"},
        {127, "8402b21e7bc7906493bae0dac017f1f9"},
        {128, "37eff01866ba3f538421b30b7cbefcac"},
        {129, "46f986692847558fc38b0cece591c20f"},
        {130, "7c05c285d0263c40a0437421b387a2a1"},
    };
    std::string text;
    // The first byte is NUL, so the text has to be handled by length and never as a C string. The
    // last two bytes, 128 and 129, are above the range of a signed char and take part only in the
    // rows for 129 and 130.
    for (int k = 0; k < 130; ++k) text += static_cast<char>(k);
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.length);
        // The view shares the bytes of text, so no row copies them. For length 0 it is empty.
        const std::string_view bytes = std::string_view(text).substr(0u, row.length);
        EXPECT_EQ(ComputeMd5Hex(bytes), row.digest);
        // Fed one byte at a time, the padding starts from a buffer filled piece by piece.
        gjMd5 md5;
        // Each call passes the address of a loop variable that is gone after the iteration, so
        // Update has to take the byte in before it returns. For length 0 the loop does not run,
        // and Finalize works on an object that was never fed.
        for (const char byte : bytes) md5.Update(&byte, 1u);
        md5.Finalize();
        EXPECT_EQ(md5.HexDigest(), row.digest);
    }
}

TEST(gjMd5, AMillionCharacters)
{
    // A million bytes are exactly 15625 blocks, so the padding again stands alone in a last block.
    // The length is stored in bits, here 8,000,000, which takes three of its eight bytes, more
    // than the short texts use.
    EXPECT_EQ(ComputeMd5Hex(std::string(1000000u, 'a')), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(gjMd5, DigestExistsOnlyOnceFinalized)
{
    gjMd5 md5;
    // An unfinished object gives an empty string, not the digest of an empty input, so a caller
    // can tell the two apart.
    EXPECT_EQ(md5.HexDigest(), "");
    md5.Update("abc", 3u);
    // Data alone does not produce a digest either. It takes Finalize.
    EXPECT_EQ(md5.HexDigest(), "");
    md5.Finalize();
    // The second call must change nothing. If it padded again, the digest would no longer be that
    // of "abc".
    md5.Finalize();
    EXPECT_EQ(md5.HexDigest(), "900150983cd24fb0d6963f7d28e17f72");

    std::ostringstream stream;
    // Streaming the object prints the same hex text as HexDigest.
    stream << md5;
    EXPECT_EQ(stream.str(), "900150983cd24fb0d6963f7d28e17f72");

    // Init discards the finished digest and takes the object back to the unfinalized state it had
    // at the start of the test.
    md5.Init();
    EXPECT_FALSE(md5.IsFinalized());
    EXPECT_EQ(md5.HexDigest(), "");
}

// A request's signature is the MD5 of its whole URL followed by the game's private key.
TEST(gjMd5, SignsARequestUrl)
{
    // The URL is in its encoded form, with the space as "%20" and the plus sign as "%2B". The
    // signature covers these exact characters, so encoding has to come before signing, and signing
    // the plain values would give another digest.
    const std::string url = "http://127.0.0.1:8080/api/game/v1/users/auth/?game_id=18996&username=Rock%20Star&user_token=t%2Bk";
    // The key follows the URL directly, with no separator. It is added only to the hashed text,
    // and url itself stays without it.
    EXPECT_EQ(ComputeMd5Hex(url + "0123456789abcdef0123456789abcdef"), "526cab296513d85b8c014d274288aa7e");
}
