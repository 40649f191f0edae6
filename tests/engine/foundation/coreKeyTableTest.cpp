// Tests of the key table: appending lookups, the last-hit cache and ordered removal.
#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/coreKeyTable.h"

TEST(coreKeyTable, LookupOfMissingKeyAppendsOnceAndFindsItFromAnotherBuffer)
{
    coreKeyTable<int> table;
    table["alpha"] = 7;
    ASSERT_EQ(table.size(), 1u);

    const std::string other = "alpha";
    EXPECT_EQ(table[other.c_str()], 7);
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(table["missing"], 0);
    EXPECT_EQ(table.size(), 2u);
}

TEST(coreKeyTable, CountNeverAppends)
{
    coreKeyTable<std::string> table;
    table["a"] = "x";
    EXPECT_FALSE(table.count("b"));
    EXPECT_EQ(table.size(), 1u);
    EXPECT_TRUE(table.count("a"));
    EXPECT_EQ(table["a"], "x");
}

TEST(coreKeyTable, KeysDifferingInCaseAreTwoEntries)
{
    coreKeyTable<int> table;
    table["Data/x.png"] = 1;
    table["data/x.png"] = 2;
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(table["Data/x.png"], 1);
    EXPECT_EQ(table[""], 0);   // the empty text is a key too
    EXPECT_EQ(table.size(), 3u);
}

TEST(coreKeyTable, RepeatedLookupOfTheLastKeyIsACacheHit)
{
    coreKeyTable<int> table;
    table["a"] = 1; // appended: the new entry is the cache
    table["b"] = 2;
    EXPECT_EQ(table.GetCacheHits(), 0u);

    const std::string other = "b";
    EXPECT_EQ(table[other.c_str()], 2); // the same text from another buffer
    EXPECT_EQ(table.GetCacheHits(), 1u);
    EXPECT_EQ(table["a"], 1); // found by the search, then cached
    EXPECT_EQ(table.GetCacheHits(), 1u);
    EXPECT_EQ(table["a"], 1);
    EXPECT_EQ(table.GetCacheHits(), 2u);

    // A hit of count becomes the cache too, a miss leaves it.
    EXPECT_TRUE(table.count("b"));
    EXPECT_FALSE(table.count("c"));
    EXPECT_EQ(table["b"], 2);
    EXPECT_EQ(table.GetCacheHits(), 3u);
}

TEST(coreKeyTable, EraseKeepsOrderAndTheCacheNeverPointsAtAMovedEntry)
{
    coreKeyTable<int> table;
    table["a"] = 1;
    table["b"] = 2;
    table["c"] = 3;
    EXPECT_EQ(table["b"], 2); // cache on b
    table.erase("a");         // b moves to index 0, c to index 1 where b was
    const std::size_t hits = table.GetCacheHits();

    std::string order;
    for (const auto& entry : table) order += entry.first;
    EXPECT_EQ(order, "bc");
    EXPECT_EQ(table["c"], 3); // found by a search: the cache was cleared
    EXPECT_EQ(table["b"], 2);
    EXPECT_EQ(table.GetCacheHits(), hits);
    EXPECT_EQ(table["b"], 2);
    EXPECT_EQ(table.GetCacheHits(), hits + 1u);
    EXPECT_EQ(table.size(), 2u);

    table.erase_value(3);
    EXPECT_EQ(table["b"], 2);
    EXPECT_EQ(table.GetCacheHits(), hits + 1u);
}

TEST(coreKeyTable, EraseByValueRemovesTheFirstHolder)
{
    int first = 0, second = 0, absent = 0;
    coreKeyTable<int*> table;
    table["x"] = &first;
    table["y"] = &second;
    table["z"] = &first;

    table.erase_value(&absent);
    EXPECT_EQ(table.size(), 3u);

    table.erase_value(&first);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.at(0).first, "y");
    EXPECT_EQ(table.at(1).first, "z");
}

TEST(coreKeyTable, CacheSurvivesGrowthOfTheStorage)
{
    coreKeyTable<int> table;
    table.reserve(1u);
    for (int i = 0; i < 100; ++i) table[std::to_string(i).c_str()] = i;
    EXPECT_EQ(table.GetCacheHits(), 0u);

    // The last entry appended is still the cache after every reallocation.
    EXPECT_EQ(table["99"], 99);
    EXPECT_EQ(table.GetCacheHits(), 1u);
    EXPECT_EQ(table["0"], 0);
    EXPECT_EQ(table.GetCacheHits(), 1u);
    EXPECT_EQ(table.size(), 100u);
}
