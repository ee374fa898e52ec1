#include "ui/WindowMetrics.h"

#include <gtest/gtest.h>

#include <limits>

namespace vel {
namespace {

TEST(WindowMetrics, ScaleByUIFontNeverScalesDown) {
    const int32_t saved = UIFontHeight;
    struct Case {
        int32_t height, pixels, expected;
    } cases[] = {
        {0, 74, 74},                // not measured yet
        {11, 74, 74},               // a smaller font keeps the design size
        {13, 74, 74}, {16, 74, 91}, // 74 × 16 / 13 = 91.08
        {26, 15, 30},
    };
    for (const Case& c : cases) {
        UIFontHeight = c.height;
        EXPECT_EQ(ScaleByUIFont(c.pixels), c.expected) << "font height " << c.height;
    }
    UIFontHeight = saved;
}

TEST(WindowMetrics, TotalMemoryFromMeminfo) {
    EXPECT_EQ(MemTotalFromMeminfo("MemFree:  100 kB\nMemTotal:       16318412 kB\n"),
              16318412LL * 1024);
    EXPECT_EQ(MemTotalFromMeminfo("MemFree: 5 kB\n"), -1);
    EXPECT_EQ(MemTotalFromMeminfo("MemTotal: lots\n"), -1);
    // This machine's memory either fits an int32 or is reported as the largest one.
    const int32_t total = GetTotalPhysicalMemory();
    EXPECT_GT(total, 0);
    EXPECT_LE(total, std::numeric_limits<int32_t>::max());
}

} // namespace
} // namespace vel
