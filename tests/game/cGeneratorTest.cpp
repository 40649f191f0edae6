// Tests of the stage generator: rows worked out by hand for a few patterns, the connection rule,
// and invariants over many seeds (lanes, pattern lengths, the pass).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreRand.h"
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
    // The next row with what it added: its cells, then each new drink by its kind (S sunrise,
    // M mojito, B blue, C cola) and lane, then each new trap (T, or I when inert) and lane.
    std::string RowWithObjects()
    {
        const std::size_t drinks = g_pGame->GetDrinkQueue().size(), traps = g_pGame->GetTraps().size();
        std::string text = Row();
        const auto& drinkQueue = g_pGame->GetDrinkQueue();
        for (std::size_t i = drinks; i < drinkQueue.size(); ++i)
        {
            const char* const kinds = "?SMBC";
            const int type = drinkQueue[i]->GetType();
            text += ' ';
            text += (type >= 1 && type <= 4) ? kinds[type] : '?';
            text += std::to_string(Lane(drinkQueue[i]->GetPosition().x));
        }
        const auto& trapQueue = g_pGame->GetTraps();
        for (std::size_t i = traps; i < trapQueue.size(); ++i) text += std::string(trapQueue[i]->IsInert() ? " I" : " T") + std::to_string(Lane(trapQueue[i]->GetPosition().x));
        return text;
    }

    void Order(const std::vector<std::uint8_t>& first)
    {
        std::vector<std::uint8_t> order(first);
        for (std::uint8_t pattern = 0u; pattern < GAME_PATTERNS; ++pattern)
            if (std::find(order.begin(), order.end(), pattern) == order.end()) order.push_back(pattern);
        g_pGame->SetPatternOrder(order);
    }
};
}

// Every pattern worked out by hand from its row rule and the values the random table gives:
// each case lists those values in the order the rows use them (the pattern's own draws and one
// for the kind of every drink: r mod 11 is 0..5 sunrise, 6..9 mojito, 10 blue) and the rows that
// follow, with the row counter of each. A row is its cells ('#' floor) and what it placed.
TEST_F(cGeneratorTest, EveryPatternRowByRowFromTheRandomTable)
{
    struct sPatternRows
    {
        std::vector<std::uint8_t> order; // the order begins with these; the last is worked out
        std::uint32_t seed;              // of the random table
        int skip;                        // rows made before the table starts
        std::vector<int> draws;          // the random values from there on, in the order used
        std::vector<const char*> rows;
        int takenAfterFirstRow = 0; // values taken between the first two rows, as plates do
    };
    const sPatternRows cases[] = {
        // 0: centre lane 2 for rows 1-5, lane 3 for 7-11; half-widths 0, 1, 2, 1, 0 and an empty row;
        // three drinks wherever the half-width is 1 or more (18467 mod 11 = 9: a mojito).
        {{0u}, 1u, 0, {18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464, 5705, 28145, 23281, 16827, 9961, 491, 2995, 11942, 4827},
         {
             "...#....",          // 1
             "..###... M1 M2 S3", // 2
             ".#####.. M1 S2 S3", // 3
             "..###... B1 S2 S3", // 4
             "...#....",          // 5
             "........",          // 6
             "....#...",          // 7
             "...###.. M2 M3 S4", // 8
             "..#####. M2 M3 M4", // 9
             "...###.. S2 M3 M4", // 10
             "....#...",          // 11
             "........",          // 12
             "...#....",          // 13
         }},
        // 1: A = 0 puts the platform on lanes 0-2 with its drink on lane 1, and on k = 2 the drinks
        // of lanes 1, 0, 2 in that order; row 5 draws 11478: A = (0 + 1 + 11478 mod 3) mod 4 = 1, lanes 2-4.
        {{1u}, 1u, 0, {18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464, 5705, 28145, 23281, 16827, 9961, 491, 2995},
         {
             ".###.... M1",       // 1
             ".###.... M1 S0 M2", // 2
             ".###.... S1",       // 3
             "........",          // 4
             "........",          // 5
             "...###.. B3",       // 6
             "...###.. S3 S2 M4", // 7
             "...###.. M3",       // 8
             "........",          // 9
             "........",          // 10
             "....###. M4",       // 11
             "....###. M4 M3 S5", // 12
         }},
        // 2: row 1 draws v = 28170 mod 3 = 0, so A stays 0: both mirrored paths (p and 5 - p) from
        // row 3 on, joining on lanes 2 and 3; row 9 draws v = 17642 mod 3 = 2: A = 2, only path p;
        // row 17 draws v = 2974 mod 3 = 1, neither it nor A 0, so A stays 2.
        {{2u}, 8u, 0, {28170, 311, 31103, 25835, 10443, 497, 8867, 11471, 14195, 4670, 28453, 14413, 1579, 1466, 23553, 26881, 9847, 17642, 6269, 13996, 24666, 10702, 16487, 4209, 24257, 2741, 2974, 24133, 31519},
         {
             "...##... S2 M3", // 1
             "...##... M2 S3", // 2
             "..####.. S3 S2", // 3
             "..####.. M3 S2", // 4
             ".##..##. M4 M1", // 5
             ".##..##. S4 M1", // 6
             "..####.. S3 S2", // 7
             "..####.. M3 S2", // 8
             "...##... B2",    // 9
             "...##... S2",    // 10
             "..##.... S1",    // 11
             "..##.... B1",    // 12
             ".##..... M0",    // 13
             ".##..... M0",    // 14
             "..##.... S1",    // 15
             "..##.... S1",    // 16
             "...##... B2",    // 17
             "...##... S2",    // 18
         }},
        // 3: A = (29216 mod 2) x 5 = 0: n runs from 2, o = 0, 1, 2, 1, 0 (turning back on the left
        // edge), n = 7 and 8 wrap to lanes 4-5 and 3-4; rows 5 and 10 draw A again (even: 0).
        {{3u}, 2u, 0, {29216, 24198, 17795, 29484, 19650, 14590, 26431, 10705, 18316, 5557, 28189, 12652, 606, 32153, 17829, 29813, 30367, 6658, 28961, 11039, 30085, 18917},
         {
             ".##.....",       // 1
             "..##....",       // 2
             "...##... M2 M3", // 3
             "..##.... S1 S2", // 4
             ".##..... M0 S1", // 5
             ".....##.",       // 6
             "....##..",       // 7
             "...##... S2 S3", // 8
             "....##.. M3 S4", // 9
             ".....##. S4 M5", // 10
             ".##.....",       // 11
             "..##....",       // 12
             "...##... S2 M3", // 13
             "..##.... S1 M2", // 14
             ".##..... S0 M1", // 15
             ".##.....",       // 16
         }},
        // 4: A = 3 + (18467 mod 2) x 3 = 6, C = 1 at row 1: single lanes 0, 2, 4 with the drink on
        // 2; at row 7 m = 1, C = clamp(1 - 1 + 26962 mod 3, 0, 2) = 1: lanes 1, 3, 5, drink on 3;
        // at row 13 m = 0, C = 1 - 1 + 491 mod 3 = 2: drink on 4; at row 19 m = 1 and
        // C = 2 - 1 + 3902 mod 3 = 3 is clamped to 2: drink on 5.
        {{4u}, 1u, 0, {18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464, 5705, 28145, 23281, 16827, 9961, 491, 2995, 11942, 4827, 5436, 32391, 14604, 3902, 153},
         {
             ".#.#.#.. M2", // 1
             ".#.#.#.. S2", // 2
             ".#.#.#.. M2", // 3
             ".#.#.#.. S2", // 4
             ".#.#.#.. S2", // 5
             ".#.#.#.. B2", // 6
             "..#.#.#. S3", // 7
             "..#.#.#. M3", // 8
             "..#.#.#. M3", // 9
             "..#.#.#. S3", // 10
             "..#.#.#. M3", // 11
             "..#.#.#. M3", // 12
             ".#.#.#.. S4", // 13
             ".#.#.#.. M4", // 14
             ".#.#.#.. M4", // 15
             ".#.#.#.. S4", // 16
             ".#.#.#.. M4", // 17
             ".#.#.#.. M4", // 18
             "..#.#.#. B5", // 19
         }},
        // 5 starts with row 0: drinks, then traps on lanes 2 and 3; islands on lanes 0-2 and 3-5 with
        // three drinks, then the trap on lane 1 or 4; rows 25 and 26 are the middle again.
        {{5u}, 1u, 0, {18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464, 5705, 28145, 23281, 16827, 9961, 491, 2995, 11942},
         {
             "...##... M2 M3",    // 0
             "...##... S2 M3",    // 1
             "...##... T2 T3",    // 2
             "........",          // 3
             "........",          // 4
             "........",          // 5
             "........",          // 6
             ".###.... S0 S1 B2", // 7
             ".###.... T1",       // 8
             "........",          // 9
             "........",          // 10
             "........",          // 11
             "........",          // 12
             "....###. S3 S4 M5", // 13
             "....###. T4",       // 14
             "........",          // 15
             "........",          // 16
             "........",          // 17
             "........",          // 18
             ".###.... M0 S1 M2", // 19
             ".###.... T1",       // 20
             "........",          // 21
             "........",          // 22
             "........",          // 23
             "........",          // 24
             "...##... M2 M3",    // 25
             "...##... S2 M3",    // 26
         }},
        // 6: row 2 draws 23577 (odd): A = 6, the drink of row 7 on lane 5; row 14 draws 12168
        // (even): A = 1, the drink of row 19 on lane 0; traps on the outer lanes at rows 8 and 20;
        // row 26 holds drinks instead of traps.
        {{6u}, 3u, 0, {7196, 9294, 9091, 7031, 23577, 17702, 23503, 27217, 12168, 5409, 28233, 2023, 17152, 21578},
         {
             "...##... S2 B3", // 0
             "...##... S2 S3", // 1
             "...##... T2 T3", // 2
             "........",       // 3
             "........",       // 4
             "........",       // 5
             "........",       // 6
             ".#....#. S5",    // 7
             ".#....#. T0 T5", // 8
             "........",       // 9
             "........",       // 10
             "........",       // 11
             "........",       // 12
             "...##... M2 S3", // 13
             "...##... T2 T3", // 14
             "........",       // 15
             "........",       // 16
             "........",       // 17
             "........",       // 18
             ".#....#. M0",    // 19
             ".#....#. T0 T5", // 20
             "........",       // 21
             "........",       // 22
             "........",       // 23
             "........",       // 24
             "...##... M2 B3", // 25
             "...##... S2 M3", // 26
         }},
        // 7: A = 1 + 18467 mod 2 = 2: the path runs from lane 0 to lane 5 one lane per row.
        {{7u}, 1u, 0, {18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464, 5705, 28145, 23281, 16827},
         {
             ".##..... M0", // 1
             ".###.... S1", // 2
             "..###... M2", // 3
             "...###.. S3", // 4
             "....###. S4", // 5
             ".....##. B5", // 6
             ".##..... S0", // 7
             ".###.... S1", // 8
             "..###... M2", // 9
             "...###.. M3", // 10
             "....###. S4", // 11
             ".....##. M5", // 12
         }},
        // 8: A = 1 + 29216 mod 2 = 1: the path runs from lane 5 to lane 0 one lane per two rows.
        {{8u}, 2u, 0, {29216, 24198, 17795, 29484, 19650, 14590, 26431, 10705, 18316, 5557, 28189, 12652, 606, 32153},
         {
             ".....##. M5", // 1
             ".....##. M5", // 2
             "....###. S4", // 3
             "....###. S4", // 4
             "...###.. S3", // 5
             "...###.. M3", // 6
             "..###... S2", // 7
             "..###... S2", // 8
             ".###.... S1", // 9
             ".###.... M1", // 10
             ".##..... S0", // 11
             ".##..... S0", // 12
             ".....##. S5", // 13
         }},
        // 9: A = 2 + 18467 mod 2 = 3; row 4 draws A = 1 + 15724 mod 4 = 1 and holds the four traps;
        // row 9 draws A = 1 + 5705 mod 4 = 2: the narrow stretch on lane 2 for two rows.
        {{9u}, 1u, 0, {18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464, 5705, 28145, 23281, 16827, 9961, 491},
         {
             "..####.. M3",          // 1
             "..####.. S3",          // 2
             "..####.. M3",          // 3
             "..####.. T1 T2 T3 T4", // 4
             "..####.. S1",          // 5
             "..####.. B1",          // 6
             "..####.. S1",          // 7
             "..####.. S1",          // 8
             "...#....",             // 9
             "...#....",             // 10
             "..####.. S2",          // 11
             "..####.. M2",          // 12
             "..####.. M2",          // 13
             "..####.. T1 T2 T3 T4", // 14
         }},
        // 10: row 1 moves the pair to lanes 2-3 without traps; row 6 draws 29358 (even): A = 0 with
        // traps on 2 and 3; row 11 (A = 0) goes back to 2 with traps on 0 and 1; row 16 draws
        // 32391 (odd): A = 4, traps on 2 and 3.
        {{10u}, 1u, 0, {18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464, 5705, 28145, 23281, 16827, 9961, 491, 2995, 11942, 4827, 5436, 32391},
         {
             "...##...",       // 1
             "...##... M2 M3", // 2
             "...##... S2 M3", // 3
             "...##... S2 S3", // 4
             "...##...",       // 5
             ".####... T2 T3", // 6
             ".##..... S0 S1", // 7
             ".##..... M0 M1", // 8
             ".##..... S0 M1", // 9
             ".##.....",       // 10
             ".####... T0 T1", // 11
             "...##... M2 M3", // 12
             "...##... S2 M3", // 13
             "...##... M2 S3", // 14
             "...##...",       // 15
             "...####. T2 T3", // 16
         }},
        // 11: the first row sets A = 0, B = 2 + 18467 mod 2 = 3; k = 4 turns B to 2; k = 8 is the
        // trap row; row 9 sets A = 3 (A was 0) and B = 2 + 24464 mod 2 = 2, so k = 0..3 are gaps;
        // row 18 draws A = (9961 mod 2) x 3 = 3 and B = 3.
        {{11u}, 1u, 0, {18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464, 5705, 28145, 23281, 16827, 9961, 491},
         {
             "...##... M3",    // 1
             "...##... S3",    // 2
             "...##... M3",    // 3
             "...##... S2",    // 4
             "...##... S2",    // 5
             "...##... B2",    // 6
             "...##... S2",    // 7
             "...##... T2 T3", // 8
             "........",       // 9
             "........",       // 10
             "........",       // 11
             "........",       // 12
             "...##... M3",    // 13
             "...##... M3",    // 14
             "...##... S3",    // 15
             "...##... M3",    // 16
             "...##... T2 T3", // 17
             "........",       // 18
             "........",       // 19
             "........",       // 20
         }},
        // 12: A = 0 from the start: the drink on lane 4; row 6 draws 11478 (even), row 12 23281
        // (odd): A = 1, the drink on lane 1.
        {{12u}, 1u, 0, {18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464, 5705, 28145, 23281, 16827, 9961, 491, 2995},
         {
             ".##..##. M4", // 1
             ".##..##. M4", // 2
             ".##..##. S4", // 3
             ".##..##. M4", // 4
             ".##..##. S4", // 5
             "........",    // 6
             ".##..##. B4", // 7
             ".##..##. S4", // 8
             ".##..##. S4", // 9
             ".##..##. M4", // 10
             ".##..##. M4", // 11
             "........",    // 12
             ".##..##. M1", // 13
             ".##..##. M1", // 14
             ".##..##. M1", // 15
             ".##..##. S1", // 16
         }},
        // 13 starts with row 0: A = 18467 mod 2 = 1, drinks on lanes 2 and 3; row 2 turns A to 0:
        // drinks on lane 5, with the gap of lane 0 at rows 6 and 7; row 14 turns A to 1: drinks on
        // lane 0 and the gap of lane 5 at rows 18 and 19.
        {{13u}, 1u, 0, {18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464, 5705, 28145, 23281, 16827, 9961, 491, 2995, 11942, 4827, 5436, 32391, 14604, 3902, 153, 292, 12382},
         {
             "...##... M2 S3", // 0
             "...##... M2 S3", // 1
             ".#....#. S5",    // 2
             ".#....#. B5",    // 3
             ".#....#. S5",    // 4
             ".#....#. S5",    // 5
             "......#. M5",    // 6
             "......#. M5",    // 7
             ".#....#. S5",    // 8
             ".#....#. M5",    // 9
             ".#....#. M5",    // 10
             ".#....#. M5",    // 11
             "...##... S2 M3", // 12
             "...##... M2 S3", // 13
             ".#....#. M0",    // 14
             ".#....#. M0",    // 15
             ".#....#. M0",    // 16
             ".#....#. B0",    // 17
             ".#...... M0",    // 18
             ".#...... M0",    // 19
         }},
        // 14 starts with row 0: A = 18467 mod 2 = 1 but row 3 draws A = 11478 mod 2 = 0: drinks on
        // lane 5, then lane 4 and the trap on lane 4 over the gap; row 15 draws 9961 (odd): the
        // same on lanes 0 and 1.
        {{14u}, 1u, 0, {18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464, 5705, 28145, 23281, 16827, 9961, 491, 2995, 11942, 4827, 5436, 32391, 14604},
         {
             ".#.##.#. M2 S3", // 0
             ".#.##.#. M2 S3", // 1
             ".#.##.#. T2 T3", // 2
             ".#....#.",       // 3
             ".#....#.",       // 4
             "........",       // 5
             "........",       // 6
             ".#....#. B5",    // 7
             ".#....#. S5",    // 8
             ".#....#. S5",    // 9
             ".#....#. M5",    // 10
             ".#....#. M5",    // 11
             ".#....#. S5",    // 12
             ".#...##. M4",    // 13
             ".#...##. T4",    // 14
             ".#....#.",       // 15
             ".#....#.",       // 16
             "........",       // 17
             "........",       // 18
             ".#....#. M0",    // 19
             ".#....#. S0",    // 20
             ".#....#. M0",    // 21
             ".#....#. M0",    // 22
             ".#....#. S0",    // 23
             ".#....#. M0",    // 24
             ".##...#. M1",    // 25
             ".##...#. T1",    // 26
         }},
        // 14 ends with drinks on lanes 2 and 3 at rows 61 and 62; pattern 0 after it begins with its
        // empty row 0.
        {{14u, 0u}, 1u, 60, {17673, 4664, 15141, 7711, 28253},
         {
             ".#....#. M0",    // 60
             ".#.##.#. S2 S3", // 61
             ".#.##.#. S2 S3", // 62
             "........",       // 0
             "...#....",       // 1
         }},
        // 15: A = 3 for rows 1 and 2; pairs 1-3 and 2-4 alternate; each row draws the step of A
        // (+1 on an even value) before its drink: 15724 even at row 4 gives 4, 24464 even at
        // row 6 gives clamp(5, 1, 3) = 3.
        {{15u}, 1u, 0, {18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464, 5705, 28145, 23281, 16827, 9961, 491, 2995, 11942, 4827, 5436, 32391, 14604, 3902, 153, 292, 12382},
         {
             "..####.. M3", // 1
             "..#.#... S3", // 2
             "..####.. M3", // 3
             "...#.#.. S4", // 4
             "..####.. B4", // 5
             "..#.#... S3", // 6
             "..####.. M3", // 7
             "...#.#.. S2", // 8
             "..####.. M2", // 9
             "..#.#... M1", // 10
             "..####.. S1", // 11
             "...#.#.. M2", // 12
             "..####.. S2", // 13
             "..#.#... M1", // 14
             "..####.. M1", // 15
             "...#.#.. M2", // 16
             "..####.. M2", // 17
         }},
        // 15 again, where row 2 draws an odd step (311): A = clamp(3 - 1, 1, 3) = 2, but A = 3 on
        // every row up to 2, so its drink stays on lane 3; row 4 draws 10443 (odd): clamp(2, 2, 4)
        // = 2; row 6 draws 11471 (odd): clamp(1, 1, 3) = 1.
        {{15u}, 8u, 0, {28170, 311, 31103, 25835, 10443, 497, 8867, 11471, 14195},
         {
             "..####.. B3", // 1
             "..#.#... M3", // 2
             "..####.. M3", // 3
             "...#.#.. S2", // 4
             "..####.. S2", // 5
             "..#.#... S1", // 6
         }},
        // 16: A = 1 + 18467 mod 2 = 2: drinks on lane 3, narrowing after two rows; row 7 (n = 6)
        // moves A = (2 + 1 + 11478 mod 3) mod 4 = 3; row 10 (A = 3) moves it to
        // (3 + 2 + 5705 mod 2) mod 4 = 2, row 15 to (2 + 1 + 9961 mod 3) mod 4 = 0, row 18 to 2.
        {{16u}, 1u, 0, {18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464, 5705, 28145, 23281, 16827, 9961, 491, 2995, 11942, 4827, 5436},
         {
             "..####.. M3", // 1
             "..####.. S3", // 2
             "....#... M3", // 3
             "....#... S3", // 4
             "........",    // 5
             "........",    // 6
             ".....#.. B4", // 7
             ".....#.. S4", // 8
             "..####.. S4", // 9
             "..####.. M3", // 10
             "....#... S3", // 11
             "....#... M3", // 12
             "........",    // 13
             "........",    // 14
             "..#..... M1", // 15
             "..#..... S1", // 16
             "..####.. M1", // 17
             "..####.. S3", // 18
         }},
        // 16 again, where A reaches 3: A = 1 + 29216 mod 2 = 1; row 7 moves it to
        // (1 + 1 + 14590 mod 3) mod 4 = 3, drinks on lane 4; row 10 (A = 3) to
        // (3 + 2 + 5557 mod 2) mod 4 = 2, drinks on lane 3.
        {{16u}, 2u, 0, {29216, 24198, 17795, 29484, 19650, 14590, 26431, 10705, 18316, 5557, 28189, 12652},
         {
             "..####.. M2", // 1
             "..####.. M2", // 2
             "...#.... S2", // 3
             "...#.... S2", // 4
             "........",    // 5
             "........",    // 6
             ".....#.. M4", // 7
             ".....#.. S4", // 8
             "..####.. S4", // 9
             "..####.. M3", // 10
             "....#... S3", // 11
         }},
        // 16 ends with A still on 2 past row 57: row 58 (n = 1) no longer moves it, so its drink
        // stands on lane 3 as row 57's does; then the empty row 59, and pattern 0 joins at its row 1.
        {{16u, 0u}, 1u, 56, {9741, 27529},
         {
             "..####.. M3", // 57
             "..####.. M3", // 58
             "........",    // 59
             "...#....",    // 1
         }},
        // 17: A = 1 + 18467 mod 2 = 2: drinks on lane 3 of the platform; row 7 is the full row with
        // drinks on 2 and 3 and moves A = (2 + 1 + 26962 mod 3) mod 4 = 0; row 16 moves it to 3.
        {{17u}, 1u, 0, {18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464, 5705, 28145, 23281, 16827, 9961, 491, 2995, 11942},
         {
             "..####.. M3",    // 1
             "..####.. S3",    // 2
             "..####.. M3",    // 3
             "..####.. S3",    // 4
             "........",       // 5
             ".#....#.",       // 6
             ".######. S2 B3", // 7
             ".#....#.",       // 8
             "........",       // 9
             "..####.. S1",    // 10
             "..####.. M1",    // 11
             "..####.. M1",    // 12
             "..####.. S1",    // 13
             "........",       // 14
             ".#....#.",       // 15
             ".######. M2 M3", // 16
             ".#....#.",       // 17
             "........",       // 18
             "..####.. S4",    // 19
             "..####.. M4",    // 20
         }},
        // 18: row 1 starts a block with A = 0: C = 2, B = (18467 mod 2) x 2 = 2, D = 0, so A = 10:
        // lanes 2 and 4, a drink only in half 0; row 6: B = 0, C = 0, D = 0, A = 5: lane 1 only;
        // row 11: B = 2, C = 2; row 16: B = 1, A = 9, C = 0: lane 1 only.
        {{18u}, 1u, 0, {18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464, 5705, 28145, 23281, 16827, 9961, 491, 2995, 11942, 4827, 5436, 32391, 14604, 3902, 153, 292, 12382, 17421, 18716, 19718, 19895, 5447},
         {
             "...#.#.. M2", // 1
             "...#.#.. S2", // 2
             "...#.#.. M2", // 3
             "...#.#.. S2", // 4
             "...#.#.. S2", // 5
             "..#..... M1", // 6
             "..#..... M1", // 7
             "..#..... S1", // 8
             "..#..... M1", // 9
             "..#..... M1", // 10
             "...#.#.. M2", // 11
             "...#.#.. S2", // 12
             "...#.#.. M2", // 13
             "...#.#.. M2", // 14
             "...#.#.. M2", // 15
             "..#..... M1", // 16
             "..#..... S1", // 17
             "..#..... M1", // 18
             "..#..... M1", // 19
             "..#..... S1", // 20
         }},
        // 19: row 1 moves A = (0 + 1 + 18467 mod 2) mod 4 = 2 and B = 2 - (6334 mod 2) x 2 = 2:
        // lanes 2-4; traps on lane 3 at k = 3, 6, 9 with B alternating; row 15 moves
        // A = (2 + 1 + 16827 mod 3) mod 4 = 3.
        {{19u}, 1u, 0, {18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464, 5705, 28145, 23281, 16827, 9961, 491, 2995, 11942, 4827, 5436, 32391},
         {
             "...###.. S4",    // 1
             "...###.. M3",    // 2
             "...###.. S3",    // 3
             "...###.. S2 T3", // 4
             "...###.. B3",    // 5
             "...###.. S3",    // 6
             "...###.. S4 T3", // 7
             "...###.. M3",    // 8
             "...###.. M3",    // 9
             "...###.. S2 T3", // 10
             "........",       // 11
             "........",       // 12
             "........",       // 13
             "........",       // 14
             "....###. M3",    // 15
             "....###. S4",    // 16
             "....###. M4",    // 17
             "....###. M5 T4", // 18
             "....###. S4",    // 19
             "....###. M4",    // 20
         }},
        // 19 ends with drinks on lanes 2 and 3 at rows 57 and 58 and the empty row 59; pattern 0 after
        // it joins at its row 1.
        {{19u, 0u}, 1u, 56, {6868, 25547, 27644, 32662},
         {
             "...##... S2 S3", // 57
             "...##... S2 S3", // 58
             "........",       // 59
             "...#....",       // 1
         }},
        // 12 after pattern 5 begins with its empty row 0, which draws A = 4827 mod 2 = 1: the
        // drinks of rows 1-5 on lane 1; row 6 draws A = 292 mod 2 = 0: lane 4.
        {{5u, 12u}, 1u, 27, {4827, 5436, 32391, 14604, 3902, 153, 292, 12382},
         {
             "........",    // 0
             ".##..##. S1", // 1
             ".##..##. M1", // 2
             ".##..##. M1", // 3
             ".##..##. M1", // 4
             ".##..##. B1", // 5
             "........",    // 6
             ".##..##. M4", // 7
         }},
        // 1 after pattern 6: its empty row 0 draws A = (0 + 1 + 491 mod 3) mod 4 = 3: lanes 3-5.
        {{6u, 1u}, 1u, 27, {491, 2995, 11942, 4827, 5436, 32391, 14604, 3902},
         {
             "........",          // 0
             "....###. S4",       // 1
             "....###. M4 M3 S5", // 2
             "....###. M4",       // 3
             "........",          // 4
             "........",          // 5
             ".###.... M1",       // 6
         }},
        // 11 after pattern 6: its empty row 0 sets A = 0 and B = 2 + 491 mod 2 = 3, so row 1 is
        // already a later row; row 9 sets A = 3 and draws B.
        {{6u, 11u}, 1u, 27, {491, 2995, 11942, 4827, 5436, 32391, 14604, 3902, 153},
         {
             "........",       // 0
             "...##... S3",    // 1
             "...##... M3",    // 2
             "...##... M3",    // 3
             "...##... S2",    // 4
             "...##... M2",    // 5
             "...##... M2",    // 6
             "...##... M2",    // 7
             "...##... T2 T3", // 8
             "........",       // 9
         }},
        // The same with two values taken after row 0, as the plates of a row take theirs: B was
        // drawn in row 0 (491, B = 3), so row 1's drink stands on lane 3 whatever comes between;
        // k = 4 turns B to 2.
        {{6u, 11u}, 1u, 27, {491, 2995, 11942, 4827, 5436, 32391, 14604},
         {
             "........",    // 0
             "...##... M3", // 1
             "...##... S3", // 2
             "...##... M3", // 3
             "...##... M2", // 4
         },
         2},
    };
    for (const sPatternRows& entry : cases)
    {
        SCOPED_TRACE("pattern " + std::to_string(entry.order.back()) + " seed " + std::to_string(entry.seed));
        g_pGame = std::make_unique<cGame>(false);
        Order(entry.order);
        SeedRandom(entry.seed);
        for (int i = 0; i < entry.skip; ++i) Row();

        // The values are the table's own: a copy of it hands them out in this order.
        coreRand table(*Core::Rand);
        for (int value : entry.draws) ASSERT_EQ(table.Raw(), value);
        const int next = table.Raw();

        for (std::size_t i = 0u; i < entry.rows.size(); ++i)
        {
            EXPECT_EQ(RowWithObjects(), entry.rows[i]) << "row " << i;
            for (int taken = 0; i == 0u && taken < entry.takenAfterFirstRow; ++taken) Core::Rand->Raw();
        }
        EXPECT_EQ(Core::Rand->Raw(), next) << "the rows drew no more and no fewer values";
    }
}

// The length of every pattern and whether it joins the one before without an empty row: first
// in a game (which starts connected) a connecting pattern makes one row less than its length;
// after pattern 5, which does not connect, it begins with its empty row 0 and makes all of them.
// Every connecting pattern ends with an empty row, the others with a row of floor.
TEST_F(cGeneratorTest, PatternLengthsAndWhichPatternsConnect)
{
    const int lengths[GAME_PATTERNS] = {61, 60, 60, 62, 62, 27, 27, 62, 62, 65, 57, 63, 61, 62, 63, 63, 60, 60, 62, 60};
    const std::set<int> apart = {5, 6, 13, 14};
    for (int pattern = 0; pattern < GAME_PATTERNS; ++pattern)
    {
        SCOPED_TRACE(pattern);
        const bool connects = apart.count(pattern) == 0u;
        const std::uint8_t p = static_cast<std::uint8_t>(pattern);
        for (bool afterFive : {false, true})
        {
            g_pGame = std::make_unique<cGame>(false);
            Order(afterFive ? std::vector<std::uint8_t>{5u, p} : std::vector<std::uint8_t>{p});
            for (int c = 0; c < (afterFive ? 27 : 0); ++c) Row();
            ASSERT_EQ(g_pGame->GetPatternIndex(), afterFive ? 1u : 0u);

            const std::uint8_t index = g_pGame->GetPatternIndex();
            const std::string first = Row();
            std::string last = first;
            int rows = 1;
            while (g_pGame->GetPatternIndex() == index && rows < 100)
            {
                last = Row();
                ++rows;
            }
            EXPECT_EQ(rows, lengths[pattern] - ((connects && !afterFive) ? 1 : 0)) << "after 5: " << afterFive;
            if (afterFive)
            {
                EXPECT_EQ(first == "........", connects) << "its row 0";
            }
            EXPECT_EQ(last == "........", connects) << "its last row";
        }
    }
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
    EXPECT_EQ(Row(), ".###...."); // c = 7: lanes 0..2 with three drinks
    EXPECT_EQ(Row(), ".###...."); // c = 8: the trap on lane 1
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
