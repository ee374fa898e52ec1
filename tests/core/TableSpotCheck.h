#pragma once
// Spot checks of a string table: its first, a middle and its last entry, so that an entry
// shifted or dropped anywhere in the table shows.

#include <cstddef>
#include <gtest/gtest.h>

namespace vel {

struct TSpotCheck {
    const char* Table;
    const char* const* Entries;
    size_t Size;
    const char* First;
    size_t MiddleIndex;
    const char* Middle;
    const char* Last;
};

// nullptr stands for an entry that is left empty.
inline void ExpectEntry(const char* table, size_t index, const char* actual, const char* expected) {
    if (!expected) {
        EXPECT_EQ(actual, nullptr) << table << "[" << index << "]";
        return;
    }
    ASSERT_NE(actual, nullptr) << table << "[" << index << "]";
    EXPECT_STREQ(actual, expected) << table << "[" << index << "]";
}

inline void CheckSpots(const TSpotCheck& c) {
    ExpectEntry(c.Table, 0, c.Entries[0], c.First);
    ExpectEntry(c.Table, c.MiddleIndex, c.Entries[c.MiddleIndex], c.Middle);
    ExpectEntry(c.Table, c.Size - 1, c.Entries[c.Size - 1], c.Last);
}

} // namespace vel
