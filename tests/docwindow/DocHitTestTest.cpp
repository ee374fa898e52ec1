// The hit test over a laid-out document shown in a fixed view: pages and the gaps between
// them, characters and boundaries, the selection margin, spaces, the draft views and the
// caret mode.

#include "docwindow/DocHitTest.h"

#include "tests/engine/PaintFixture.h"

namespace vel {
namespace {

class DocHitTest : public test::PaintTest {
public:
    // Paragraphs of "ab cd" on pages of about ten lines: enough for two pages.
    void Lines(int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            pars_.push_back(Add(In(Times(), 24).Text("ab cd").ParMark()));
        doc.PaginateAll();
        doc.ArrangePages();
    }
    TDocHitInfo Hit(gdi::TPoint p, THitTestContext context = {}) {
        TDocHitInfo info;
        HitTestDocument(doc, p, 0, context, info);
        return info;
    }
    // The middle of a line's height at an x (document pixels; nothing is scrolled).
    gdi::TPoint At(int32_t x, int32_t paragraph = 0) {
        const gdi::TRect r = LineRect(pars_[static_cast<size_t>(paragraph)]);
        return {x, (r.Top + r.Bottom) / 2};
    }
    std::vector<TPar*> pars_;
};

TEST_F(DocHitTest, CharactersAndBoundariesUnderThePoint) {
    Lines(3);
    const TPar* p = pars_[1];
    struct Case {
        const char* Name;
        int32_t X;
        int32_t Offset, CharOffset;
        bool InText;
    };
    const int32_t b1 = CharX(p, 1), b2 = CharX(p, 2), b4 = CharX(p, 4);
    const Case cases[] = {
        {"exactly on a boundary: the boundary", b2, 2, 2, true},
        {"just right of a boundary", b2 + 1, 2, 2, true},
        {"nearer the earlier boundary", b1 + 1, 1, 1, true},
        {"right of the text: its end", LineRect(p).Right + 30, 5, 5, false},
        {"left of the text: its start", LineRect(p).Left - 3, 0, 0, false},
        {"inside the last letter's right half", (b4 + CharX(p, 5)) / 2 + 1, 5, 4, true},
    };
    for (const Case& c : cases) {
        const TDocHitInfo info = Hit(At(c.X, 1));
        EXPECT_EQ(info.Pos.Par, p->Index) << c.Name;
        EXPECT_EQ(info.Pos.Offset, c.Offset) << c.Name;
        EXPECT_EQ(info.CharPos.Offset, c.CharOffset) << c.Name;
        EXPECT_EQ(info.InText, c.InText) << c.Name;
        EXPECT_TRUE(info.InLine) << c.Name;
        EXPECT_EQ(info.Pos.Page, 0) << c.Name;
        EXPECT_EQ(info.Pos.Line, 0) << c.Name;
    }
}

TEST_F(DocHitTest, SelectionMarginStartsTenPixelsLeftOfTheText) {
    Lines(1);
    const int32_t left = LineRect(pars_[0]).Left;
    EXPECT_FALSE(Hit(At(left - 8)).InLeftMargin);
    EXPECT_FALSE(Hit(At(left - 10)).InLeftMargin);
    EXPECT_TRUE(Hit(At(left - 11)).InLeftMargin);
}

TEST_F(DocHitTest, PosBeforeMarksASpace) {
    Lines(1);
    const TPar* p = pars_[0];
    // In the right half of the space (character 2): the boundary after it is the first at
    // or beyond the point, and the character before that boundary is the space.
    const TDocHitInfo space = Hit(At((CharX(p, 2) + 3 * CharX(p, 3)) / 4));
    EXPECT_EQ(space.PosBefore.Offset, kNoPosition);
    const TDocHitInfo letter = Hit(At((CharX(p, 3) + 3 * CharX(p, 4)) / 4));
    EXPECT_EQ(letter.PosBefore.Offset, 3);
}

TEST_F(DocHitTest, GapsBetweenPagesHitNothing) {
    Lines(30);
    ASSERT_GE(doc.Pages.size(), 2u);
    const gdi::TRect second = doc.GetPageRect(1);
    const int32_t x = second.Left + 60;
    EXPECT_TRUE(Hit({x, second.Top - 3}).InPageGap);
    EXPECT_TRUE(Hit({x, second.Top}).InPageGap) << "the page's top row belongs to the band";
    const gdi::TRect first = doc.GetPageRect(0);
    ASSERT_GT(second.Top - first.Bottom, 6);
    const TDocHitInfo between = Hit({x, first.Bottom + 1});
    EXPECT_FALSE(between.InPageGap);
    EXPECT_EQ(between.Pos.Par, kNoPosition);
    // Right of every page.
    EXPECT_EQ(Hit({second.Right + 5, second.Top + 60}).Pos.Par, kNoPosition);
    // A point on the second page finds its text.
    const TDocHitInfo on = Hit({x, second.Top + 60});
    EXPECT_EQ(on.Pos.Page, 1);
    EXPECT_GT(on.Pos.Par, 0);
}

TEST_F(DocHitTest, DraftViewsTakeTheNearestEndPage) {
    doc.ViewMode = 1;
    doc.ChunkHeight = 1440; // the draft views' pages are chunks of the text: small ones
    Lines(30);
    ASSERT_GE(doc.Pages.size(), 2u);
    const gdi::TRect last = doc.GetPageRect(static_cast<int32_t>(doc.Pages.size()) - 1);
    const TDocHitInfo below = Hit({last.Left + 60, last.Bottom + 50});
    EXPECT_EQ(below.Pos.Page, static_cast<int32_t>(doc.Pages.size()) - 1);
    EXPECT_EQ(below.Pos.Par, pars_.back()->Index);
    const TDocHitInfo above = Hit({doc.GetPageRect(0).Left + 60, -20});
    EXPECT_EQ(above.Pos.Page, 0);
    EXPECT_EQ(above.Pos.Par, 0);
}

TEST_F(DocHitTest, CaretModeDescribesTheCaret) {
    Lines(2);
    doc.SetCaret(pars_[1]->Index, 3, 0, 0);
    THitTestContext context;
    context.CaretMode = true;
    const TDocHitInfo info = Hit({-500, -500}, context);
    EXPECT_EQ(info.Pos.Par, pars_[1]->Index);
    EXPECT_EQ(info.Pos.Offset, 3);
    EXPECT_EQ(info.CharPos.Offset, 3);
    EXPECT_TRUE(info.InLine);
    EXPECT_FALSE(info.OverSelection);
}

TEST_F(DocHitTest, OverSelectionWhenTheCharacterIsSelected) {
    Lines(2);
    const TPar* p = pars_[0];
    doc.SetSelection(p->Index, 1, p->Index, 4, 0);
    EXPECT_TRUE(Hit(At((CharX(p, 2) + CharX(p, 3)) / 2)).OverSelection);
    EXPECT_FALSE(Hit(At((CharX(p, 0) + CharX(p, 1)) / 2 - 1)).OverSelection);
}

} // namespace
} // namespace vel
