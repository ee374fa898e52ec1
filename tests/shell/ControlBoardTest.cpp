#include "shell/ControlBoard.h"

#include "core/Settings.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

// Buttons 30 pixels square, 2 apart: a button takes 32 pixels of a row.
TToolbarMetrics Metrics(int32_t step = 30, int32_t gap = 2) {
    TToolbarMetrics m;
    m.ButtonStep = step;
    m.Gap = gap;
    return m;
}

TEST(ControlBoardLayout, PageButtonsFillTheirRowsEvenly) {
    struct TCase {
        const char* Name;
        int32_t Buttons, Width;
        TButtonRows Rows;
    };
    const TCase cases[] = {
        // room for four a row: (132 - 2 - 2) / 32
        {"seven pages, four a row", 7, 132, {4, 2}},
        {"seven pages, one short of four a row", 7, 131, {3, 3}},
        {"one page", 1, 132, {1, 1}},
        // ten at seven a row make two rows of five, not seven and three
        {"ten pages at the minimum width", 10, 228, {5, 2}},
        {"ten pages, four a row", 10, 132, {4, 3}},
        {"ten pages on a wide board", 10, 400, {10, 1}},
        {"a board too narrow for one button still has a row", 3, 10, {1, 3}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TButtonRows rows = PageButtonRows(c.Buttons, c.Width, Metrics());
        EXPECT_EQ(rows.PerRow, c.Rows.PerRow);
        EXPECT_EQ(rows.Rows, c.Rows.Rows);
    }
    // A row of four is built at its own width; a row of three in a bar of 130 moves right
    // by half the room left over (rounding towards zero).
    EXPECT_EQ(PageButtonRowWidth(4, Metrics()), 132);
    EXPECT_EQ(CentringShift(130, 3, 3 + 3 * 32 - 2), (130 - 97 - 3) / 2);
    EXPECT_EQ(CentringShift(10, 3, 10), -1); // a row wider than its bar moves left
}

TEST(ControlBoardLayout, MinimumWidthHoldsSevenButtonsAndTheWidthHalfTheScreen) {
    EXPECT_EQ(ControlBoardMinWidth(Metrics()), 7 * 32 + 2 + 2);
    EXPECT_EQ(ControlBoardMinWidth(Metrics(45, 1)), 7 * 46 + 1 + 2);
    EXPECT_EQ(ControlBoardWidth(228, 0, 1920), 228);
    EXPECT_EQ(ControlBoardWidth(228, 100, 1920), 328);
    EXPECT_EQ(ControlBoardWidth(228, 1000, 1024), 512);
    EXPECT_EQ(ControlBoardWidth(228, -5, 1920), 228);
}

TEST(ControlBoardPages, SwitchingPagesOffAndOnChoosesThePageToShow) {
    struct TCase {
        const char* Name;
        int32_t Off, Current, Page;
        int32_t OffAfter, Select;
    };
    constexpr int32_t all = 0x3FF;
    const TCase cases[] = {
        {"off: another page stays", 0, 4, 2, 1 << 2, -1},
        {"off: the current page goes to the lowest page on", 0b11, 4, 4, 0b10011, 2},
        {"off: the last page on brings Headings back", all & ~(1 << 6), 6, 6, all & ~1, 0},
        {"off: the last page on, Headings itself", all & ~1, 0, 0, all & ~1, -1},
        {"on: the page is selected", 1 << 5, 0, 5, 0, 5},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TViewOptions view;
        view.DisabledControlBoardTabs = c.Off;
        view.ControlBoardTab = static_cast<uint8_t>(c.Current);
        EXPECT_EQ(ToggleBoardPage(view, c.Page), c.Select);
        EXPECT_EQ(view.DisabledControlBoardTabs, c.OffAfter);
    }
    EXPECT_EQ(BoardPageButtons(0b1111111010),
              (std::vector<int32_t>{cmFirstBoardPageButton, cmFirstBoardPageButton + 2}));
}

TEST(ControlBoardPages, BottomBarsEndAtTheirFirstEmptySlot) {
    EXPECT_EQ(BoardBarCommands(3), (std::vector<int32_t>{15670, 15664, 15662, 15663, 15661}));
    EXPECT_EQ(BoardBarCommands(6), (std::vector<int32_t>{17000, 17001, 17002, 17005}));
    EXPECT_EQ(BoardBarCommands(9).size(), 7u);
}

} // namespace
} // namespace vel
