// Tests of the stage generator: rows worked out by hand for a few patterns, the connection rule,
// and invariants over many seeds (lanes, pattern lengths, the pass).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "engine/foundation/coreShuffle.h"
#include "game/Globals.h"
#include "game/cGame.h"
#include "tests/game/cGameTestSupport.h"

namespace
{
class cGeneratorTest : public cGameWorldTest
{
protected:
    cGeneratorTest()
    {
        coreShuffle::SetClockSeed(7u);
        g_pGame = std::make_unique<cGame>(false);
    }
    ~cGeneratorTest() override { coreShuffle::SetClockSeed(std::nullopt); }

    // The next row as text: one character per cell, '#' floor, '.' hole.
    std::string Row()
    {
        cGame::cRow row = {1, 1, 1, 1, 1, 1, 1, 1};
        g_pGame->GenerateRow(300.0f, row);
        std::string text;
        for (std::uint8_t cell : row) text += cell ? '.' : '#';
        return text;
    }
    // The lanes of the drinks and traps the last row added.
    std::vector<int> NewLanes(std::size_t drinksBefore, std::size_t trapsBefore) const
    {
        std::vector<int> lanes;
        const auto& drinks = g_pGame->GetDrinkQueue();
        for (std::size_t i = drinksBefore; i < drinks.size(); ++i) lanes.push_back(Lane(drinks[i]->GetPosition().x));
        const auto& traps = g_pGame->GetTraps();
        for (std::size_t i = trapsBefore; i < traps.size(); ++i) lanes.push_back(10 + Lane(traps[i]->GetPosition().x));
        return lanes;
    }
    static int Lane(float x) { return static_cast<int>(std::lround(x / 21.84f + 2.5f)); }

    void Order(std::initializer_list<std::uint8_t> first)
    {
        std::vector<std::uint8_t> order(first);
        for (std::uint8_t pattern = 0u; pattern < GAME_PATTERNS; ++pattern)
            if (std::find(order.begin(), order.end(), pattern) == order.end()) order.push_back(pattern);
        g_pGame->SetPatternOrder(order);
    }
};
}

// Pattern 0, a chain of diamonds around lane 2: half-widths 0, 1, 2, 1, 0, then an empty row.
TEST_F(cGeneratorTest, DiamondsWorkedOutByHand)
{
    Order({0u});
    const char* const rows[] = {"...#....", "..###...", ".#####..", "..###...", "...#....", "........", "....#...", "...###.."};
    for (const char* expected : rows) EXPECT_EQ(Row(), expected);
}

// Pattern 5 does not connect: its row 0 is an ordinary row (two drinks in the middle), row 2 has
// the two traps; pattern 0 after it begins with an empty row.
TEST_F(cGeneratorTest, IslandsThenAnEmptyRowBeforeAConnectingPattern)
{
    Order({5u, 0u});
    std::size_t drinks = g_pGame->GetDrinkQueue().size(), traps = g_pGame->GetTraps().size();
    EXPECT_EQ(Row(), "...##...");
    EXPECT_EQ(NewLanes(drinks, traps), (std::vector<int>{2, 3}));
    EXPECT_EQ(Row(), "...##...");
    drinks = g_pGame->GetDrinkQueue().size();
    traps = g_pGame->GetTraps().size();
    EXPECT_EQ(Row(), "...##...");
    EXPECT_EQ(NewLanes(drinks, traps), (std::vector<int>{12, 13}));
    for (int c = 3; c < 7; ++c) EXPECT_EQ(Row(), "........") << c;
    EXPECT_EQ(Row(), ".###....");   // c = 7: lanes 0..2 with three drinks
    EXPECT_EQ(Row(), ".###....");   // c = 8: the trap on lane 1
    for (int c = 9; c < 27; ++c) Row();
    EXPECT_EQ(g_pGame->GetPatternIndex(), 1u);
    EXPECT_EQ(Row(), "........") << "pattern 0 begins with its empty row";
    EXPECT_EQ(Row(), "...#....");
}

TEST_F(cGeneratorTest, TwoConnectingPatternsJoinWithoutAGap)
{
    Order({0u, 7u});
    for (int c = 1; c < 61; ++c) Row();
    EXPECT_EQ(g_pGame->GetPatternIndex(), 1u);
    // Pattern 7's first row is its row 1: a three-lane path with a drink, not an empty row.
    EXPECT_NE(Row(), "........");
}

TEST_F(cGeneratorTest, InvariantsOverManySeeds)
{
    for (std::uint32_t seed = 1u; seed <= 12u; ++seed)
    {
        SCOPED_TRACE(seed);
        SeedRandom(seed);
        coreShuffle::SetClockSeed(seed * 7919u);
        g_pGame = std::make_unique<cGame>(false);
        const float target = g_fTargetSpeed;

        int rows = 0;
        int passRows = 0;
        int passes = 0;
        while (passes < 2 && rows < 5000)
        {
            const std::size_t drinks = g_pGame->GetDrinkQueue().size(), traps = g_pGame->GetTraps().size();
            const std::uint8_t index = g_pGame->GetPatternIndex();
            const std::uint8_t pattern = g_pGame->GetPatternOrder()[index];
            const std::string row = Row();
            ++rows;
            ++passRows;
            ASSERT_EQ(row.front(), '.') << "pattern " << int(pattern);
            ASSERT_EQ(row.back(), '.') << "pattern " << int(pattern);
            for (int lane : NewLanes(drinks, traps)) ASSERT_TRUE((lane >= 0 && lane <= 5) || (lane >= 10 && lane <= 15)) << int(pattern) << " " << lane;

            if (g_pGame->GetPatternIndex() == 0u && index == GAME_PATTERNS - 1)
            {
                ++passes;
                // 1159 rows, less one for each connecting pattern that follows a connecting one.
                // The first pass starts connected; a later one may also begin after a pattern
                // that does not connect, which can add a fifth empty row.
                EXPECT_GE(passRows, 1143);
                EXPECT_LE(passRows, passes == 1 ? 1147 : 1148);
                passRows = 0;
                // The pattern that closed the pass is not among the first two of the next.
                std::vector<std::uint8_t> order = g_pGame->GetPatternOrder();
                EXPECT_NE(order[0], pattern);
                EXPECT_NE(order[1], pattern);
                std::sort(order.begin(), order.end());
                std::vector<std::uint8_t> all(GAME_PATTERNS);
                std::iota(all.begin(), all.end(), std::uint8_t(0u));
                EXPECT_EQ(order, all);
            }
        }
        EXPECT_EQ(passes, 2);
        EXPECT_NEAR(g_fTargetSpeed, target + 0.66f, 1e-5f);
        EXPECT_NEAR(g_fCurrentSpeed, g_fTargetSpeed + 0.2f, 1e-5f);
        EXPECT_TRUE(g_pGame->IsTrophySent(12)) << "a full pass awards it";
    }
}

TEST_F(cGeneratorTest, SpecialModePlacesOnlyColasWithoutTraps)
{
    g_pGame = std::make_unique<cGame>(true);
    for (int i = 0; i < 400; ++i) Row();
    ASSERT_FALSE(g_pGame->GetDrinkQueue().empty());
    for (const auto& drink : g_pGame->GetDrinkQueue()) EXPECT_EQ(drink->GetType(), DRINK_COLA);
    for (const auto& trap : g_pGame->GetTraps()) EXPECT_FALSE(trap->IsInert());
}
