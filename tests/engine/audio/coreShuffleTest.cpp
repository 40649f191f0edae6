// Tests of the minimal standard generator and the shuffle of the music player and the game.
#include <gtest/gtest.h>

#include <ctime>
#include <numeric>
#include <vector>

#include "engine/foundation/coreShuffle.h"

namespace
{
std::vector<int> Shuffled(std::uint32_t seed, int count)
{
    std::vector<int> values(static_cast<std::size_t>(count));
    std::iota(values.begin(), values.end(), 0);
    coreShuffle(seed).Shuffle(values.data(), values.size());
    return values;
}
}

TEST(coreShuffle, GeneratorFollowsParkAndMiller)
{
    coreShuffle generator(1u);
    EXPECT_EQ(generator.Next(), 16807u);
    EXPECT_EQ(generator.Next(), 282475249u);
    EXPECT_EQ(generator.Next(), 1622650073u);
}

// Orders worked out by hand from the rule (x = next - 1 until x < k x (2147483645 / k), then
// j = x / scaling); the standard library's shuffle gives others for the same generator.
TEST(coreShuffle, OrdersFollowTheRule)
{
    const struct
    {
        std::uint32_t seed;
        std::vector<int> three;
        std::vector<int> twenty;
    } cases[] = {
        {1u, {2, 0, 1}, {18, 6, 4, 5, 11, 3, 12, 19, 0, 16, 10, 13, 17, 1, 7, 14, 8, 9, 15, 2}},
        {42u, {1, 2, 0}, {1, 11, 19, 17, 16, 9, 18, 7, 2, 3, 12, 6, 13, 5, 4, 0, 8, 15, 14, 10}},
        {123456789u, {1, 0, 2}, {16, 19, 7, 3, 2, 13, 18, 5, 6, 8, 1, 14, 15, 12, 9, 4, 17, 11, 10, 0}},
        {1700000000u, {0, 1, 2}, {0, 10, 3, 5, 7, 19, 12, 1, 11, 15, 18, 16, 8, 14, 6, 9, 17, 2, 4, 13}},
        // Seeds are taken modulo 2147483647, and 0 becomes 1.
        {0u, {2, 0, 1}, {18, 6, 4, 5, 11, 3, 12, 19, 0, 16, 10, 13, 17, 1, 7, 14, 8, 9, 15, 2}},
        {2147483647u, {2, 0, 1}, {18, 6, 4, 5, 11, 3, 12, 19, 0, 16, 10, 13, 17, 1, 7, 14, 8, 9, 15, 2}},
        {2147483653u, {1, 0, 2}, {18, 12, 7, 16, 2, 15, 19, 6, 1, 8, 3, 4, 5, 13, 11, 0, 14, 9, 17, 10}},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.seed);
        EXPECT_EQ(Shuffled(row.seed, 3), row.three);
        EXPECT_EQ(Shuffled(row.seed, 20), row.twenty);
    }
}

TEST(coreShuffle, DrawsStayInRangeAndShortListsStay)
{
    coreShuffle generator(7u);
    for (std::uint32_t maximum : {0u, 1u, 2u, 19u, 1000000u})
    {
        for (int i = 0; i < 200; ++i) ASSERT_LE(generator.Draw(maximum), maximum);
    }
    EXPECT_EQ(Shuffled(5u, 0), std::vector<int>());
    EXPECT_EQ(Shuffled(5u, 1), std::vector<int>{0});
}

TEST(coreShuffle, PartOfAListShufflesOnlyThatPart)
{
    // The game reshuffles its pattern order in two steps over parts of the list.
    std::vector<int> values(20);
    std::iota(values.begin(), values.end(), 0);
    coreShuffle(9u).Shuffle(values.data() + 2, 18u);
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(values[1], 1);

    std::vector<int> part(18);
    std::iota(part.begin(), part.end(), 2);
    coreShuffle(9u).Shuffle(part.data(), part.size());
    EXPECT_EQ(std::vector<int>(values.begin() + 2, values.end()), part);
}

TEST(coreShuffle, ClockSeedIsTheCalendarSecond)
{
    const std::uint32_t before = static_cast<std::uint32_t>(std::time(nullptr) % 2147483647);
    const std::uint32_t seed = coreShuffle::ClockSeed();
    const std::uint32_t after = static_cast<std::uint32_t>(std::time(nullptr) % 2147483647);
    EXPECT_GE(seed, before);
    EXPECT_LE(seed, after);

    coreShuffle::SetClockSeed(1234u);
    EXPECT_EQ(coreShuffle::ClockSeed(), 1234u);
    coreShuffle::SetClockSeed(std::nullopt);
}
