// Tests of the shout lists: the game's shuffle with a fixed seed, the cursor's cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/foundation/coreShuffle.h"
#include "game/cGameShuffle.h"
#include "game/cTextList.h"

namespace
{
class cTextListTest : public ::testing::Test
{
protected:
    cTextListTest() { coreShuffle::SetClockSeed(1234u); }
    ~cTextListTest() override { coreShuffle::SetClockSeed(std::nullopt); }
};
}

// The shuffle worked out by hand for the seed 1: states 16807, 282475249; with n + 1 = 2 the
// scaling is 1073741822 and 16806 / scaling = 0 (elements 1 and 0 swap: 11 10 12); with n + 1 = 3
// it is 715827881 and 282475248 / scaling = 0 (elements 2 and 0 swap: 12 10 11).
TEST_F(cTextListTest, ShuffleOfThreeWorkedOutByHand)
{
    coreShuffle::SetClockSeed(1u);
    int values[3] = {10, 11, 12};
    cGameShuffle(values, 3u);
    EXPECT_EQ(values[0], 12);
    EXPECT_EQ(values[1], 10);
    EXPECT_EQ(values[2], 11);
}

TEST_F(cTextListTest, FirstTextIsElementOneAndTheCycleShowsEveryTextOnce)
{
    const char* const texts[] = {"A", "B", "C", "D", "E", "F", "G"};
    cTextList list(texts, 7u);

    const std::string first = list.Next();
    EXPECT_EQ(first, list.GetText(1u));

    std::vector<std::string> cycle = {first};
    for (int i = 1; i < 7; ++i) cycle.push_back(list.Next());
    EXPECT_EQ(cycle.back(), list.GetText(0u)) << "element 0 comes last in the first cycle";
    EXPECT_EQ(std::set<std::string>(cycle.begin(), cycle.end()).size(), 7u);

    // The second cycle repeats the order of the first.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(list.Next(), cycle[static_cast<std::size_t>(i)]);
}

TEST_F(cTextListTest, ListsOfOneSecondShareTheirPermutation)
{
    InitGameTexts();
    ASSERT_EQ(g_pStartTexts->GetCount(), 7u);
    ASSERT_EQ(g_pFallTexts->GetCount(), 7u);
    ASSERT_EQ(g_pLaunchTexts->GetCount(), 9u);
    ASSERT_EQ(g_pSpeedUpTexts->GetCount(), 6u);

    // Same seed and length: the same positions hold the same construction index.
    const char* const slogans[] = {"SHOW US WHAT YOU'VE GOT", "GIVE THE KID SOME ROOM", "KEEP ON JUMPIN'", "FOLLOW THE BEAT", "SOUND FLY THROUGH THE NIGHT", "GET READY TO DISCO", "YOU SHOULD BE DANCING"};
    const char* const falls[] = {"SEE ME FALLING", "NOOOOO!", "COME ON", "AVENGE ME", "WHAT WAS THAT?", "OPEN YOUR EYES", "REALLY?"};
    for (std::uint32_t i = 0u; i < 7u; ++i)
    {
        const auto slogan = std::find_if(std::begin(slogans), std::end(slogans), [&](const char* text)
                                         { return std::string(text) == g_pStartTexts->GetText(i); });
        const auto fall = std::find_if(std::begin(falls), std::end(falls), [&](const char* text)
                                       { return std::string(text) == g_pFallTexts->GetText(i); });
        ASSERT_NE(slogan, std::end(slogans));
        ASSERT_NE(fall, std::end(falls));
        EXPECT_EQ(slogan - std::begin(slogans), fall - std::begin(falls)) << i;
    }

    // A different second gives another order.
    const std::vector<std::string> before = {g_pLaunchTexts->GetText(0u), g_pLaunchTexts->GetText(1u), g_pLaunchTexts->GetText(2u)};
    coreShuffle::SetClockSeed(98765u);
    InitGameTexts();
    const std::vector<std::string> after = {g_pLaunchTexts->GetText(0u), g_pLaunchTexts->GetText(1u), g_pLaunchTexts->GetText(2u)};
    EXPECT_NE(before, after);
}
