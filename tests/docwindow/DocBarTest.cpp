// The document bar's arithmetic at the design metrics: where the buttons go in each position,
// the scroll arrows, captions that do not fit, the slot a dragged button would drop into, and
// the rows a dragged edge gives.

#include "docwindow/DocBar.h"

#include <gtest/gtest.h>

namespace vel::test {
namespace doc_bar_test {

// The expected numbers in these tests are worked out from the default metrics, so changing a
// default there means recalculating them.
const TDocBarMetrics kDesign;

// Fields not set here keep the defaults of TDocBarLayoutInput. Top and bottom bars are given a
// height of 0 where the layout is to work the height out from the rows.
TDocBarLayoutInput BarInput(int32_t position, int32_t width, int32_t height, int32_t count,
                            int32_t rows = 1) {
    TDocBarLayoutInput in;
    in.Position = position;
    in.Width = width;
    in.Height = height;
    in.Count = count;
    in.Rows = rows;
    return in;
}

TEST(DocBarTest, TopAndBottomBarsFillTheirRowsOrScrollByArrows) {
    struct Case {
        const char* name;
        int32_t rows, width, count, active;
        int32_t perRow, buttonWidth, emptyRows, first;
        bool arrows, back, forward;
        int32_t height;
    } cases[] = {
        {"three fit one row", 1, 800, 3, -1, 3, 160, 0, 0, false, false, false, 31},
        {"two rows, the lower filled first", 2, 800, 3, -1, 3, 160, 1, 0, false, false, false, 57},
        {"ten in a narrow bar, the last active", 1, 300, 10, 9, 2, 116, 0, 8, true, true, false,
         31},
        {"ten in a narrow bar, the first active", 1, 300, 10, 0, 2, 116, 0, 0, true, false, true,
         31},
        {"five rows", 5, 300, 10, -1, 2, 148, 0, 0, false, false, false, 135},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDocBarLayoutInput in = BarInput(dbpTop, c.width, 0, c.count, c.rows);
        in.Active = c.active;
        // Scrolling to the active button fixes the first one shown: with ten buttons, two to a row
        // and button 9 active, the bar starts at 8; with button 0 active it starts at 0.
        in.ScrollToActive = true;
        const TDocBarLayout out = ArrangeDocBar(in, kDesign);
        EXPECT_EQ(out.PerRow, c.perRow);
        // Buttons are at most 160 wide in these cases. In a 300 wide bar the margins take 2 on
        // each side and the arrows 32 each, so (300 - 4 - 64) / 2 = 116; with five rows no arrows
        // are needed and (300 - 4) / 2 = 148.
        EXPECT_EQ(out.ButtonWidth, c.buttonWidth);
        EXPECT_EQ(out.EmptyRows, c.emptyRows);
        EXPECT_EQ(out.FirstVisible, c.first);
        EXPECT_EQ(out.Arrows, c.arrows);
        EXPECT_EQ(out.BackEnabled, c.back);
        EXPECT_EQ(out.ForwardEnabled, c.forward);
        // Each row adds 26 to a fixed 5: one row gives 31, two give 57 and five give 135.
        EXPECT_EQ(out.Height, c.height);
    }
    TDocBarLayoutInput in = BarInput(dbpBottom, 300, 0, 10);
    in.Active = 9;
    in.ScrollToActive = true;
    const TDocBarLayout out = ArrangeDocBar(in, kDesign);
    EXPECT_FALSE(out.Shown(0));
    // The back arrow ends at 2 + 32 = 34, where the first visible button begins. The next follows
    // at 34 + 116 = 150, and the forward arrow at 266.
    EXPECT_EQ(out.Buttons[8], (TDocBarRect{34, 3, 116, 26}));
    EXPECT_EQ(out.Buttons[9], (TDocBarRect{150, 3, 116, 26}));
    EXPECT_EQ(out.Forward, (TDocBarRect{266, 3, 32, 26}));
    // Each arrow click moves a page less one button (here one), never past either end.
    EXPECT_EQ(ScrollDocBar(in, out, -1), 7);
    // Already at the end: the last two of ten buttons are showing, so the first visible index
    // cannot exceed 8.
    EXPECT_EQ(ScrollDocBar(in, out, +1), 8);
    in.FirstVisible = 0;
    // Left on, this would bring button 9 back into view and undo the start at 0 that the next
    // check needs.
    in.ScrollToActive = false;
    EXPECT_EQ(ScrollDocBar(in, ArrangeDocBar(in, kDesign), -1), 0);

    const TDocBarLayout two = ArrangeDocBar(BarInput(dbpTop, 800, 0, 3, 2), kDesign);
    // All three fit in one row and the upper row stays empty, so the third lands at x = 2 + 2 *
    // 160 = 322 and y = 3 + 26 = 29.
    EXPECT_EQ(two.Buttons[2], (TDocBarRect{322, 29, 160, 26})) << "in the lower row";
}

TEST(DocBarTest, SideBarsStackTheirButtonsAndScrollBetweenArrows) {
    const TDocBarLayout left = ArrangeDocBar(BarInput(dbpLeft, 100, 200, 3), kDesign);
    EXPECT_FALSE(left.Arrows);
    // In a side bar PerRow counts the buttons stacked in the column. Seven of 26 take 182 of the
    // 200 pixels, and an eighth would not fit.
    EXPECT_EQ(left.PerRow, 7);
    EXPECT_EQ(left.Buttons[1], (TDocBarRect{2, 28, 95, 26})) << "one pixel narrower on the left";

    TDocBarLayoutInput in = BarInput(dbpRight, 100, 150, 10);
    const TDocBarLayout right = ArrangeDocBar(in, kDesign);
    EXPECT_TRUE(right.Arrows);
    EXPECT_EQ(right.PerRow, 3);
    EXPECT_EQ(right.Back, (TDocBarRect{2, 3, 96, 33}));
    EXPECT_EQ(right.Buttons[0], (TDocBarRect{2, 35, 96, 26}));
    // Three buttons from 35 end at 35 + 3 * 26 = 113, and the forward arrow takes the remaining 37
    // down to the bar's edge at 150.
    EXPECT_EQ(right.Forward, (TDocBarRect{2, 113, 96, 37}));
    EXPECT_FALSE(right.BackEnabled);
    EXPECT_TRUE(right.ForwardEnabled);
    EXPECT_FALSE(right.Shown(3));
    // A page is three buttons, and one of them stays in sight as a link: 0 + 3 - 1 = 2.
    EXPECT_EQ(ScrollDocBar(in, right, +1), 2);
}

TEST(DocBarTest, TheEmbeddedBarAndItsOverflowBarWithMore) {
    TDocBarLayoutInput in = BarInput(dbpEmbedded, 400, 0, 5);
    in.PerRow = 3;
    in.Spacing = 4;
    TDocBarLayout out = ArrangeDocBar(in, kDesign);
    // Index 4 is the second button of the second row. Rows are 22 + 4 = 26 apart and the first
    // starts at 2, which gives y = 28; the two rows make a height of 52.
    EXPECT_EQ(out.Buttons[4], (TDocBarRect{134, 28, 132, 22}));
    EXPECT_FALSE(out.More);
    EXPECT_EQ(out.Height, 52);
    in.Overflow = true;
    // Documents that fit in neither bar bring up the "More" button, which takes a third row at 2 *
    // 26 = 52.
    in.DocumentsBeyond = 2;
    out = ArrangeDocBar(in, kDesign);
    EXPECT_EQ(out.Buttons[4], (TDocBarRect{134, 26, 132, 22}))
        << "no gap above with the toolbars on top";
    EXPECT_TRUE(out.More);
    EXPECT_EQ(out.MoreRect.Y, 52);
    EXPECT_EQ(out.Height, 76);
}

// Inside the tool band the first documents fill the slot's rows; the next ones go to the
// overflow bar (at most its row limit), and what neither holds is left to "More...".
TEST(DocBarTest, EmbeddedDocumentsShareTheBarAndItsOverflowBar) {
    // In each case shown, overflow and beyond add up to count. With 40 documents and two columns,
    // 2 are shown, the overflow bar takes 15 * 2 = 30, and 8 are left over.
    struct Case {
        const char* name;
        int32_t count, width, rows;
        bool onTop;
        int32_t perRow, shown, overflow, overflowPerRow, beyond;
    } cases[] = {
        {"all fit", 3, 400, 1, true, 3, 3, 0, 3, 0},
        {"two rows hold six", 7, 400, 2, true, 3, 6, 1, 3, 0},
        {"narrower than a column still shows one", 4, 50, 1, true, 1, 1, 3, 1, 0},
        {"beside the documents a narrow bar's overflow doubles", 9, 240, 1, false, 2, 2, 7, 4, 0},
        {"on top it does not", 9, 240, 1, true, 2, 2, 7, 2, 0},
        {"the overflow holds at most 15 rows", 40, 240, 1, true, 2, 2, 30, 2, 8},
        {"no documents", 0, 400, 1, true, 3, 0, 0, 3, 0},
    };
    for (const Case& c : cases) {
        TEmbeddedDocBarInput in;
        in.Count = c.count;
        in.Width = c.width;
        in.Rows = c.rows;
        in.ToolbarsOnTop = c.onTop;
        in.ScreenWidth = 1920;
        in.ScreenHeight = 1080;
        in.ToolButtonHeight = 24;
        in.Spacing = 2;
        const TEmbeddedDocBarSplit out = SplitEmbeddedDocBar(in, kDesign);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(out.PerRow, c.perRow);
        EXPECT_EQ(out.Shown, c.shown);
        EXPECT_EQ(out.Overflow, c.overflow);
        EXPECT_EQ(out.OverflowPerRow, c.overflowPerRow);
        // Columns keep their width in the overflow bar, so doubling them from 2 to 4 widens it
        // from 240 to 480.
        EXPECT_EQ(out.OverflowWidth, c.width * c.overflowPerRow / c.perRow);
        EXPECT_EQ(out.Beyond, c.beyond);
    }
}

TEST(DocBarTest, ALongNameEndsInDotsWithoutSplittingACharacter) {
    const auto sevenEach = [](std::u16string_view text) {
        return static_cast<int32_t>(text.size()) * 7;
    };
    EXPECT_EQ(FitDocBarCaption(u"Report", 100, sevenEach, kDesign), u"Report");
    // The full name needs 16 * 7 = 112 pixels. "Quarter..." needs 70 and one more letter would
    // make 77, so a 100 wide button leaves the text less than its whole width.
    EXPECT_EQ(FitDocBarCaption(u"Quarterly report", 100, sevenEach, kDesign), u"Quarter...");
    EXPECT_EQ(FitDocBarCaption(u"Quarterly report", 160, sevenEach, kDesign),
              u"Quarterly report")
        << "a wider button shows all of it";
    // Each of these characters is a surrogate pair, so ten of them make 20 units or 140 pixels,
    // too wide for the button.
    std::u16string pairs;
    for (int i = 0; i < 10; ++i)
        pairs += u"\U0001F600";
    const std::u16string fitted = FitDocBarCaption(pairs, 100, sevenEach, kDesign);
    // The size is unsigned, so subtracting the three dots from a shorter text would wrap around.
    ASSERT_GE(fitted.size(), 3u);
    EXPECT_EQ((fitted.size() - 3) % 2, 0u) << "pairs stay whole";
    // A plain cut would keep seven units, as in "Quarter", and end on the first half of a pair.
    // The unit before the dots must therefore not be a high surrogate.
    EXPECT_FALSE(fitted[fitted.size() - 4] >= 0xD800 && fitted[fitted.size() - 4] <= 0xDBFF);
}

TEST(DocBarTest, DropSlotsAndWhatADropMoves) {
    const TDocBarLayoutInput top = BarInput(dbpTop, 800, 31, 3);
    const TDocBarLayout row = ArrangeDocBar(top, kDesign);
    // Slots are numbered by the button they come before, and the mark sits on that button's left
    // edge. Past the last button the index equals the count, with the mark at 2 + 3 * 160 = 482. A
    // point slightly outside, such as x = -5, finds no slot but does not count as off the bar; -20
    // does.
    struct Case {
        int32_t x, y;
        bool found;
        int32_t index, markX;
        bool offBar;
    } cases[] = {
        {10, 10, true, 0, 2, false},   {170, 10, true, 1, 162, false},
        {500, 10, true, 3, 482, false}, {-5, 10, false, -1, 0, false},
        {-20, 10, false, -1, 0, true},  {400, 45, false, -1, 0, true},
    };
    for (const Case& c : cases) {
        const TDocBarSlot slot = FindDropSlot(top, row, c.x, c.y, kDesign);
        EXPECT_EQ(slot.Found, c.found) << c.x << "," << c.y;
        EXPECT_EQ(slot.Index, c.index) << c.x << "," << c.y;
        // The mark has a meaning only when a slot was found.
        if (c.found) EXPECT_EQ(slot.MarkX, c.markX) << c.x << "," << c.y;
        EXPECT_EQ(slot.OffBar, c.offBar) << c.x << "," << c.y;
    }
    const TDocBarLayoutInput side = BarInput(dbpLeft, 100, 200, 3);
    const TDocBarSlot slot = FindDropSlot(side, ArrangeDocBar(side, kDesign), 50, 30, kDesign);
    EXPECT_EQ(slot.Index, 1);
    // In a side bar the mark runs along the top edge: y = 30 falls on button 1, which starts at
    // 28.
    EXPECT_EQ(slot.MarkY, 28);

    EXPECT_EQ(DocBarDropIndex(1, 1, false), -1) << "its own place";
    EXPECT_EQ(DocBarDropIndex(1, 2, false), -1) << "the place after it";
    // Slots are counted with the dragged button still in place. Taking button 1 out moves the
    // later ones down by one, so slot 3 becomes index 2; a move towards the front, as in the next
    // check, needs no such correction.
    EXPECT_EQ(DocBarDropIndex(1, 3, false), 2);
    EXPECT_EQ(DocBarDropIndex(2, 0, false), 0);
    EXPECT_EQ(DocBarDropIndex(2, 0, true), -1) << "sorted buttons keep their order";

    // 57 and 83 are the exact heights of two and three rows. 95 already gives four, though four
    // rows are 109 high, and the ends are held to 1 and 5.
    for (auto [distance, rows] : {std::pair{0, 1}, std::pair{57, 2}, std::pair{83, 3},
                                  std::pair{95, 4}, std::pair{500, 5}})
        EXPECT_EQ(DocBarRowsForDistance(distance, kDesign), rows) << distance;
}

} // namespace doc_bar_test
} // namespace vel::test
