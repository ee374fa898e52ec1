/*
 * Checks the arithmetic on lists of half-open text ranges, each running from a paragraph and
 * offset up to but not including another. Most tests build a list from literal ranges, apply one
 * operation and compare the list printed as text, so order, count and empty leftovers all matter.
 * The later tests cover queries, copying and the reuse of recycled lists.
 */
#include "engine/model/CompoundFragment.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

using namespace vel;

namespace {

TDocRange R(int p0, int o0, int p1, int o1) {
    TDocRange r;
    MakeFragment(p0, o0, p1, o1, r);
    return r;
}

// Ranges are appended in the order given, unsorted and possibly overlapping, so a test can hand
// over a list that still needs normalizing. Emptying the list first lets one object serve several
// cases.
void Fill(TCompoundFragment& f, std::initializer_list<TDocRange> ranges) {
    f.SetCount(0);
    for (const TDocRange& r : ranges)
        f.Insert(f.GetCount(), r);
}

std::string Show(const TCompoundFragment& f) {
    std::string s;
    for (int32_t i = 0; i < f.GetCount(); ++i) {
        const TDocRange& r = f.GetItem(i);
        s += "[(" + std::to_string(r.Start.Par) + "," + std::to_string(r.Start.Offset) + "),(" +
             std::to_string(r.End.Par) + "," + std::to_string(r.End.Offset) + "))";
    }
    return s;
}

} // namespace

// Ranges that touch are joined as well as those that overlap: (1,0)-(1,3) and (1,3)-(1,8) become
// (1,0)-(1,8). An empty range goes when a non-empty one exists, but if all are empty the first
// stays, so the list still has an item.
TEST(CompoundFragment, NormalizeSortsMergesAndDropsEmptyRanges) {
    struct Case {
        std::initializer_list<TDocRange> in;
        const char* out;
    } cases[] = {
        {{R(2, 0, 2, 5), R(1, 0, 1, 3), R(1, 3, 1, 8)}, "[(1,0),(1,8))[(2,0),(2,5))"},
        {{R(0, 4, 0, 4), R(0, 7, 0, 7)}, "[(0,4),(0,4))"},
        {{R(0, 1, 0, 1), R(0, 3, 0, 6)}, "[(0,3),(0,6))"},
        {{R(0, 0, 3, 0), R(1, 2, 1, 4), R(2, 9, 4, 1)}, "[(0,0),(4,1))"},
    };
    TCompoundFragment f;
    for (const Case& c : cases) {
        Fill(f, c.in);
        f.Normalize();
        EXPECT_EQ(Show(f), c.out);
        EXPECT_EQ(f.LastRange, &f.GetItem(f.GetCount() - 1));
    }
}

// A cut may span several ranges and trims each. Cutting away everything leaves one empty range at
// the old end, (0,10), rather than an empty list.
TEST(CompoundFragment, SubtractCutsFrontsBacksAndMiddles) {
    struct Case {
        std::initializer_list<TDocRange> from, cut;
        const char* out;
    } cases[] = {
        {{R(0, 0, 0, 10)}, {R(0, 3, 0, 5)}, "[(0,0),(0,3))[(0,5),(0,10))"},
        {{R(0, 0, 0, 10)}, {R(0, 0, 0, 4)}, "[(0,4),(0,10))"},
        {{R(0, 0, 0, 10)}, {R(0, 6, 1, 0)}, "[(0,0),(0,6))"},
        {{R(0, 0, 0, 10), R(2, 0, 2, 9)}, {R(0, 8, 2, 3)}, "[(0,0),(0,8))[(2,3),(2,9))"},
        {{R(0, 0, 0, 10)}, {R(0, 0, 0, 10)}, "[(0,10),(0,10))"},
    };
    TCompoundFragment f, cut;
    for (const Case& c : cases) {
        Fill(f, c.from);
        Fill(cut, c.cut);
        f.Subtract(cut);
        EXPECT_EQ(Show(f), c.out);
    }
}

TEST(CompoundFragment, AdjustForReplaceKeepsInnerBoundariesInsideTheNewText) {
    TCompoundFragment f;
    Fill(f, {R(0, 9, 0, 10), R(0, 12, 0, 13), R(1, 13, 1, 20)});
    f.AdjustForReplace({0, 10}, 3, 5);
    EXPECT_EQ(Show(f), "[(0,9),(0,10))[(0,12),(0,15))[(1,13),(1,20))");

    // Five characters from offset 10 become two. The end at 20 lies past them and moves back by
    // three to 17; the start at 13 was inside them and lands on 11, still within the new text.
    Fill(f, {R(0, 13, 0, 20)});
    f.AdjustForReplace({0, 10}, 5, 2);
    EXPECT_EQ(Show(f), "[(0,11),(0,17))");
}

TEST(CompoundFragment, AdjustForEditGrowsARangeEndingWhereTextIsTyped) {
    struct Case {
        TDocRange range, deleted, inserted;
        const char* out;
    } cases[] = {
        {R(0, 2, 0, 6), R(0, 6, 0, 6), R(0, 6, 0, 10), "[(0,2),(0,10))"}, // typed at its end
        {R(0, 2, 0, 6), R(0, 2, 0, 2), R(0, 2, 0, 6), "[(0,2),(0,10))"},  // typed at its start
        // Enter at (0,5) splits the paragraph: what followed moves to paragraph 1.
        {R(0, 3, 0, 8), R(0, 5, 0, 5), R(0, 5, 1, 0), "[(0,3),(1,3))"},
        {R(2, 1, 3, 4), R(0, 5, 0, 5), R(0, 5, 1, 0), "[(3,1),(4,4))"},
        // Joining paragraphs 0 and 1 (deleting the mark at (0,5)) and more.
        {R(1, 2, 1, 6), R(0, 5, 1, 0), R(0, 5, 0, 5), "[(0,7),(0,11))"},
        {R(0, 1, 2, 3), R(0, 5, 1, 2), R(0, 5, 0, 5), "[(0,1),(1,3))"},
        {R(0, 6, 1, 1), R(0, 5, 1, 2), R(0, 5, 0, 5), "[(0,5),(0,5))"}, // inside the deletion
        // Replacing [(0,2),(0,4)) by three characters.
        {R(0, 3, 0, 9), R(0, 2, 0, 4), R(0, 2, 0, 5), "[(0,2),(0,10))"},
    };
    TCompoundFragment f;
    for (const Case& c : cases) {
        Fill(f, {c.range});
        // The deletion is applied before the insertion. In the last case the start, 3, falls back
        // to the deletion's start, 2, and stays there, while the end goes from 9 to 7 and then to
        // 10.
        f.AdjustForEdit(c.deleted, c.inserted);
        EXPECT_EQ(Show(f), c.out);
    }
}

TEST(CompoundFragment, QueriesOverSeveralRanges) {
    TCompoundFragment f, g;
    Fill(f, {R(0, 0, 0, 5), R(1, 0, 2, 0)});
    EXPECT_EQ(f.FindContaining(R(1, 3, 1, 9)), 1);
    // The range crosses the gap between the two items, and a match must lie within a single item.
    EXPECT_EQ(f.FindContaining(R(0, 3, 1, 1)), -1);
    Fill(g, {R(0, 1, 0, 2), R(1, 5, 2, 0)});
    EXPECT_TRUE(f.ContainsAll(g));
    EXPECT_FALSE(g.ContainsAll(f));
    EXPECT_TRUE(PosInCompound({1, 7}, f));
    EXPECT_FALSE(PosInCompound({0, 5}, f));
    EXPECT_TRUE(PosInCompoundInclusive({0, 5}, f));
    TDocRange bounds;
    f.GetBounds(bounds);
    EXPECT_TRUE(SameFragments(bounds, R(0, 0, 2, 0)));

    TCompoundFragment copy;
    f.BlockMark = 1;
    copy.Assign(f);
    EXPECT_TRUE(copy.SameAs(f));
    EXPECT_EQ(copy.BlockMark, 1);
    f.Delete(0);
    EXPECT_FALSE(copy.SameAs(f));
    f.SetSingle(3, 1, 3, 2);
    EXPECT_EQ(f.BlockMark, 0);
    EXPECT_FALSE(f.IsEmpty());
    f.Clear();
    EXPECT_TRUE(f.IsEmpty());
}

TEST(CompoundFragment, RecycledFragmentComesBackWithOneZeroRange) {
    TCompoundFragment* f = TCompoundFragment::Allocate();
    Fill(*f, {R(0, 1, 0, 4), R(2, 0, 2, 3)});
    f->BlockMark = 1;
    TCompoundFragment::Recycle(f);
    TCompoundFragment* again = TCompoundFragment::Allocate();
    // Only the pointer is compared here, since the list was given up when recycled.
    EXPECT_EQ(again, f);
    EXPECT_TRUE(again->IsEmpty());
    EXPECT_EQ(Show(*again), "[(0,0),(0,0))");
    EXPECT_EQ(again->BlockMark, 0);
    TCompoundFragment::Recycle(again);

    TPostActions post;
    post.Caret = {4, 2};
    post.FirstPageToLayOut = 3;
    post.Selection->SetSingle(1, 0, 1, 5);
    post.Reset();
    EXPECT_EQ(post.FirstPageToLayOut, UNDEFINED_VALUE);
    EXPECT_TRUE(post.Selection->IsEmpty());
    // Reset leaves the caret alone while clearing the page and the selection.
    EXPECT_EQ(post.Caret.Par, 4);
}
