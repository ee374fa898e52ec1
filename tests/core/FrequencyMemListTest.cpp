/*
 * Adds counted four-byte records and checks that equal records share one entry whose counts add
 * up, and that the winning index changes only when another total is strictly higher.
 */
#include "core/FrequencyMemList.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace vel;

TEST(FrequencyMemList, TheMostFrequentRecordWinsAndTiesKeepTheFirst) {
    TFrequencyMemList list(sizeof(int32_t));
    EXPECT_EQ(list.MostFrequentIndex(), -1);
    const int32_t x = 7, y = 9, z = 11;
    list.AddRecord(x, 1);
    list.AddRecord(y, 5);
    list.AddRecord(x, 1);
    EXPECT_EQ(list.MostFrequentIndex(), 1) << "y (5) beats x (2)";
    // x now totals 1 + 1 + 3 = 5.
    list.AddRecord(x, 3);
    EXPECT_EQ(list.MostFrequentIndex(), 1) << "x reached 5 after y did";
    list.AddRecord(z, 6);
    EXPECT_EQ(list.MostFrequentIndex(), 2);
    EXPECT_EQ(list.HighestCount(), 6);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.CountOf(0), 5);
    EXPECT_EQ(list.IndexOf({reinterpret_cast<const uint8_t*>(&y), sizeof y}), 1);
}
