/*
 * Checks a scrolling pick list without showing a window. LayoutBrowseList works out sizes from the
 * item count, text size and monitor size, while TBrowseListModel holds the top item, the current
 * item and the typed prefix. Buttons move the top, keys and typing concern the current item, and a
 * TBrowseListMemory carries both positions from one model to the next.
 */
#include "ui/BrowseList.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

// Makes names that differ for up to 26 x 26 items: item 0 ends in "Aa", item 25 in "Za" and item
// 26 in "Ab".
std::vector<std::u16string> Numbered(int n) {
    std::vector<std::u16string> items;
    for (int i = 0; i < n; ++i)
        items.push_back(u"item " + std::u16string(1, char16_t(u'A' + i % 26)) +
                        std::u16string(1, char16_t(u'a' + i / 26)));
    return items;
}

TEST(BrowseList, ALongListScrollsWithTwoButtonRows) {
    // 600 x 3/4 = 450 pixels; rows of 14 + 6 = 20: 100 items do not fit
    const TBrowseListLayout l = LayoutBrowseList(100, 120, 14, 800, 600);
    EXPECT_TRUE(l.Scrollable);
    EXPECT_EQ(l.ItemHeight, 20);
    const int32_t rows = (450 - 6) / 20; // 22
    EXPECT_EQ(l.VisibleCount, rows - 2) << "the button rows take one item height each";
    EXPECT_EQ(l.Height, rows * 20 + 6);
    EXPECT_EQ(l.Width, 120 + 40);
    // One button row of 20 pixels and 3 pixels of the 6 that the height adds.
    EXPECT_EQ(l.ListRect.Top, 23);
    EXPECT_EQ(l.ButtonRects[bbLast].Right, l.ListRect.Right) << "the rows span the list";
    EXPECT_EQ(l.ButtonRects[bbLineUp].Right, l.ListRect.Right);

    // Five rows need 5 x 20 + 6 = 106 pixels, so no buttons appear. The text width of 2000 is cut
    // to 533, giving 573 in all.
    const TBrowseListLayout shortList = LayoutBrowseList(5, 2000, 14, 800, 600);
    EXPECT_FALSE(shortList.Scrollable);
    EXPECT_EQ(shortList.VisibleCount, 5);
    EXPECT_EQ(shortList.Width, 800 * 2 / 3 + 40) << "at most two thirds of the monitor";
}

TEST(BrowseList, ButtonsScrollWithinTheList) {
    TBrowseListModel m(Numbered(30), 10, 0x0409);
    EXPECT_FALSE(m.CanScroll(bbLineUp));
    EXPECT_TRUE(m.CanScroll(bbLineDown));
    // With 30 items and 10 visible the last top is 20. A page moves by 9, so one item stays in
    // view: 1, 10, 19, and then 28 is cut to 20.
    struct Step {
        TBrowseButton button;
        int32_t top;
    } steps[] = {{bbLineDown, 1}, {bbPageDown, 10}, {bbPageDown, 19}, {bbPageDown, 20},
                 {bbLineUp, 19},  {bbPageUp, 10},   {bbLast, 20},     {bbFirst, 0}};
    for (const Step& s : steps) {
        m.Press(s.button);
        EXPECT_EQ(m.TopIndex, s.top) << int(s.button);
    }
    m.TopIndex = 20;
    EXPECT_FALSE(m.CanScroll(bbLineDown));
    EXPECT_FALSE(m.Press(bbLast));
}

TEST(BrowseList, ReopeningFindsThePreviousItemWhenItIsStillThere) {
    TBrowseListMemory memory;
    {
        TBrowseListModel m(Numbered(30), 10, 0x0409);
        // The page takes the top from 0 to 9. Item 12 is then already in view, so making it
        // current does not scroll.
        m.Press(bbPageDown);
        m.SetCurrent(12);
        m.Remember(memory);
    }
    TBrowseListModel same(Numbered(30), 10, 0x0409);
    same.Restore(memory);
    EXPECT_EQ(same.TopIndex, 9);
    EXPECT_EQ(same.CurrentIndex, 12);

    std::vector<std::u16string> changed = Numbered(30);
    changed[12] = u"another";
    TBrowseListModel other(changed, 10, 0x0409);
    other.Restore(memory);
    EXPECT_EQ(other.CurrentIndex, other.TopIndex) << "another item there: the top";

    // With 12 items and 10 visible the top can be 2 at most, so the remembered 9 cannot be used.
    TBrowseListModel shorter(Numbered(12), 10, 0x0409);
    shorter.Restore(memory);
    EXPECT_EQ(shorter.TopIndex, 0) << "too few items below the remembered top";
}

TEST(BrowseList, TypeAheadFindsThePrefixOrGivesUp) {
    TBrowseListModel m({u"Alpha", u"beta", u"Bravo", u"charlie"}, 4, 0x0409);
    EXPECT_TRUE(m.TypeChar(u'B'));
    EXPECT_EQ(m.CurrentIndex, 1) << "without regard to case";
    EXPECT_TRUE(m.TypeChar(u'r'));
    EXPECT_EQ(m.CurrentIndex, 2);
    EXPECT_EQ(m.TypedText, u"Br");
    EXPECT_FALSE(m.TypeChar(u'x')) << "no item begins with Brx";
    EXPECT_TRUE(m.TypedText.empty());
    EXPECT_EQ(m.CurrentIndex, 2);
    // The search does not restart from the beginning, or it would go back to "beta" at 1.
    EXPECT_TRUE(m.TypeChar(u'b'));
    EXPECT_EQ(m.CurrentIndex, 2) << "the current item already begins with it";
    // "charlie" does not begin with the typed "b", so the check discards the text.
    m.SetCurrent(3);
    m.CheckTypedText();
    EXPECT_TRUE(m.TypedText.empty());
}

TEST(BrowseList, KeysMoveWithinBounds) {
    TBrowseListModel m(Numbered(30), 10, 0x0409);
    using M = TBrowseListModel;
    // MoveTarget works out an index without moving: the End result below is still reckoned from
    // item 0.
    EXPECT_EQ(m.MoveTarget(M::mvUp), 0);
    EXPECT_EQ(m.MoveTarget(M::mvPageDown), 9);
    EXPECT_EQ(m.MoveTarget(M::mvEnd), 29);
    m.SetCurrent(29);
    EXPECT_EQ(m.TopIndex, 20) << "scrolled so the item shows";
    EXPECT_EQ(m.MoveTarget(M::mvDown), 29);
    EXPECT_EQ(m.MoveTarget(M::mvPageUp), 20);
}

} // namespace
} // namespace vel
