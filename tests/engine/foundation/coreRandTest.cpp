// Tests of the random table.
#include <gtest/gtest.h>

#include "engine/foundation/coreRand.h"
#include "tests/support/coreTestSupport.h"

TEST(coreRand, SeedZeroGivesTheStandardSequenceAndWraps)
{
    // Declared before the table, so that it catches the line the table logs when it is generated.
    coreTestLog log;
    coreRand table(4u, 0u);
    EXPECT_EQ(table.Raw(), 7719);
    EXPECT_EQ(table.Raw(), 21238);
    EXPECT_EQ(table.Raw(), 2437);
    EXPECT_EQ(table.Raw(), 38);
    // The table holds four values, so the fifth read starts over at the first.
    EXPECT_EQ(table.Raw(), 7719);
    EXPECT_NE(log.Lines().find("Random Numbers <span class=\"data\">&#40;4:0&#41;</span> generated"), std::string::npos);
}

TEST(coreRand, FloatCoversBothEnds)
{
    coreTestLog log;
    // Two tables of one seed run in step: one shows the raw value the other turns into a float.
    coreRand raw(1u << 20u, 0u), scaled(1u << 20u, 0u);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < (1 << 20); ++i)
    {
        const int value = raw.Raw();
        const float result = scaled.Float(90.0f, 210.0f);
        ASSERT_GE(result, 90.0f);
        ASSERT_LE(result, 210.0f);
        if (value == 0) { EXPECT_EQ(result, 90.0f); sawLow = true; }
        // The upper end is inclusive: dividing by 32768 instead of 32767 would give about 209.996
        // here and fail.
        if (value == 32767) { EXPECT_EQ(result, 210.0f); sawHigh = true; }
    }
    // Without this, a table lacking either extreme would pass with its ends unchecked.
    EXPECT_TRUE(sawLow && sawHigh);
}

TEST(coreRand, EmptyTableAndZeroCountNeverDivideByZero)
{
    coreTestLog log;
    coreRand empty(0u, 5u);
    EXPECT_EQ(empty.Raw(), 0);
    EXPECT_EQ(empty.Int(11), 0);

    coreRand table(4u, 0u);
    EXPECT_EQ(table.Int(0), 0);
    // A zero count still uses up an entry: Int(0) took 7719, so this call gets 21238, and the
    // remainder is 8.
    EXPECT_EQ(table.Int(11), 21238 % 11);
}

TEST(coreRand, CopyKeepsPositionAndMoveEmptiesTheSource)
{
    coreTestLog log;
    coreRand table(4u, 0u);
    table.Raw();
    coreRand copy(table);
    EXPECT_EQ(copy.Raw(), table.Raw());

    coreRand moved(std::move(table));
    EXPECT_EQ(moved.GetCount(), 4u);
    EXPECT_EQ(table.GetCount(), 0u);
    EXPECT_EQ(table.Raw(), 0);

    coreRand assigned(1u, 1u);
    assigned = copy;
    // The copy has read two entries by now, so both give the third, 2437.
    EXPECT_EQ(assigned.Raw(), copy.Raw());
}
