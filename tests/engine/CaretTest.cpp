// The caret: where positions land in the layout (paginating only as far as needed), how the
// caret stands before line-ending breaks and out of merged cells, its size and slant, its
// place in view pixels, and how the view scrolls to it.

#include "engine/layout/Box.h"
#include "engine/layout/Line.h"
#include "engine/layout/LineFormats.h"
#include "engine/model/TableRow.h"
#include "platform/gdi/Canvas.h"
#include "tests/engine/PaintFixture.h"
#include "ui/FontManager.h"
#include "ui/ServiceBitmap.h"
#include "ui/SharedManagers.h"

#include <algorithm>

using namespace vel;

namespace {

class Caret : public test::PaintTest {
public:
    void SetUp() override {
        test::PaintTest::SetUp();
        doc.ClientSize[0] = view_.Width;
        doc.ClientSize[1] = view_.Height;
    }
    void TearDown() override {
        Options().Edit.EditFlags = savedEditFlags_;
        test::PaintTest::TearDown();
    }
    // Paragraphs of one short 12-point line each, enough for several pages.
    std::vector<TPar*> ManyLines(int32_t count) {
        std::vector<TPar*> out;
        for (int32_t i = 0; i < count; ++i)
            out.push_back(Add(In(Times(), 24).Text("line").ParMark()));
        return out;
    }
    // The caret rectangle in the window (view pixels less the scroll position).
    gdi::TRect InWindow() {
        const gdi::TRect a = doc.GetCaretArea();
        return {a.Left + 14 - doc.ScrollPos[0], a.Top + 2 - doc.ScrollPos[1],
                a.Right - 14 - doc.ScrollPos[0], a.Bottom - 2 - doc.ScrollPos[1]};
    }

private:
    uint32_t savedEditFlags_ = Options().Edit.EditFlags;
};

TEST_F(Caret, StandsBeforeBreaksThatEndItsLine) {
    // "ab", a line break, "cd", the paragraph mark: offsets 0 1 | 2 = break | 3 4 | 5 = mark.
    TPar* p = Add(In(Times(), 24).Text("ab").Special(scLineBreak).Text("cd").ParMark());
    doc.PaginateAll();
    ASSERT_EQ(p->LineCount(), 2);
    struct Case {
        int32_t Offset, Hint;
        uint8_t Flags;
        int32_t Expected, Line;
    } cases[] = {
        {3, 0, 0, 3, 1}, // after a break: the next line's start, whatever the hint
        {3, INT32_MAX, 0, 3, 1},
        {99, 0, 0, 5, 1}, // beyond the end: clamped, then before the paragraph mark
        {-4, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        doc.SetCaret(p->Index, c.Offset, c.Hint, c.Flags);
        EXPECT_EQ(doc.Caret.Offset, c.Expected) << c.Offset << " " << c.Hint;
        EXPECT_EQ(doc.Caret.Line, c.Line) << c.Offset << " " << c.Hint;
        EXPECT_EQ(doc.Caret.Page, 0);
    }
    // Keys that keep the caret at line ends put it after the break on the break's line:
    // there it stands before the break instead, unless bit 2 keeps it.
    view_.LineEnd = true;
    doc.MoveCaret({p->Index, 3, 0, 0}, 1, 39);
    EXPECT_EQ(doc.Caret.Offset, 2);
    EXPECT_EQ(doc.Caret.Line, 0);
    TDocPosition after{p->Index, 3, 0, 0};
    doc.LocatePosition(after, true);
    ASSERT_EQ(after.Line, 0);
    doc.SetCaretPosition(after, TDoc::cpKeepBeforeBreaks);
    EXPECT_EQ(doc.Caret.Offset, 3);
}

TEST_F(Caret, LeavesCellsThatContinueAVerticalMerge) {
    TTableRow* first = Row({1, 1});
    first->Format.Cells[0].Merged = first->Format.Cells[0].MergeFirst = 1;
    TTableRow* second = Row({1, 1});
    second->Format.Cells[0].Merged = 1; // continues the cell above
    doc.PaginateAll();
    const int32_t continuation = 3, next = 4; // row 1: cells 0 1, row end 2; row 2: 3 4 5
    doc.SetCaret(continuation, 2, 0, 0);
    EXPECT_EQ(doc.Caret.Par, next);
    EXPECT_EQ(doc.Caret.Offset, 0);
    doc.SetCaret(1, 2, 0, 0);
    EXPECT_EQ(doc.Caret.Par, 1) << "an ordinary cell keeps the caret";
}

TEST_F(Caret, LocatingPaginatesOnlyAsFarAsThePositionNeeds) {
    std::vector<TPar*> pars = ManyLines(60);
    TDocPosition position{pars[25]->Index, 2, 0, 0};
    EXPECT_TRUE(doc.LocatePosition(position, false));
    const TLine& line = *pars[25]->Lines.front();
    ASSERT_NE(line.Box, nullptr);
    EXPECT_EQ(doc.Pages[static_cast<size_t>(position.Page)], line.Box->Page);
    EXPECT_GT(position.Page, 0);
    EXPECT_FALSE(doc.Pagination.Complete);
    EXPECT_LT(static_cast<int32_t>(doc.Pages.size()), position.Page + 1 + 8)
        << "pages are made in doubling steps, never far beyond the position";

    // A position that is out of the document is clamped first.
    TDocPosition wild{pars[2]->Index, 500, 0, 77};
    EXPECT_TRUE(doc.LocatePosition(wild, false));
    EXPECT_EQ(wild.Offset, pars[2]->CharCount());
    EXPECT_EQ(wild.Line, 0);
}

TEST_F(Caret, LocatingTextThatNoPageHoldsEndsWithoutAPlace) {
    TSection* section = doc.Sections.front().get();
    HeaderFooter(section, hfOddHeader, 1);
    Add(In(Times(), 24).Text("body").ParMark());
    FinishNotes();
    const int32_t header = doc.ParagraphCount() - 1;
    ASSERT_EQ(doc.GetStoryOfParagraph(header), 3);
    TDocPosition position{header, 1, 0, 0};
    EXPECT_FALSE(doc.LocatePosition(position, false)) << "headers are laid out only to paint";
    EXPECT_TRUE(doc.Pagination.Complete);
    EXPECT_EQ(position.Page, 0);
}

TEST_F(Caret, StepBackCrossesIntoThePreviousParagraph) {
    TPar* a = Add(In(Times(), 24).Text("ab").ParMark());
    TPar* b = Add(In(Times(), 24).Text("c").ParMark());
    struct Case {
        TDocPosition From;
        bool Moved;
        TDocPosition To;
    } cases[] = {
        {{b->Index, 1}, true, {b->Index, 0}},
        {{b->Index, 0}, true, {a->Index, 2}}, // onto the paragraph mark, length - 1
        {{a->Index, 0}, false, {a->Index, 0}},
    };
    for (const Case& c : cases) {
        TDocPosition at = c.From;
        EXPECT_EQ(doc.StepBack(at), c.Moved);
        EXPECT_EQ(at.Par, c.To.Par);
        EXPECT_EQ(at.Offset, c.To.Offset);
    }
}

TEST_F(Caret, SizeFollowsTheFontAndSlantsInItalics) {
    struct Case {
        int32_t HalfPoints;
        bool Italic, SmallCaps;
    } cases[] = {{16, false, false},
                 {24, false, false},
                 {24, false, true},
                 {40, true, false},
                 {24, true, false}};
    for (const Case& c : cases) {
        Fresh();
        test::RunBuilder run = In(Times(), c.HalfPoints);
        if (c.Italic) run.Attr(cfItalic, 1);
        if (c.SmallCaps) run.Attr(cfSmallCaps, 1);
        TPar* p = Add(run.Text("word").ParMark());
        doc.PaginateAll();
        doc.SetCaret(p->Index, 2, 0, 0);
        TCharFormat f = DefaultCharFormat;
        f[cfFont] = Times();
        f[cfSize] = c.HalfPoints;
        f[cfItalic] = c.Italic;
        const gdi::TTextMetric m = doc.SelectFormatFont(f, sffZoomed).Font->Metrics;
        const TCaretState& s = doc.CaretState;
        const int32_t height = c.SmallCaps ? MulDiv(m.Ascent, 100, 80) + MulDiv(m.Descent, 100, 80)
                                           : m.Ascent + m.Descent;
        EXPECT_EQ(s.Height, height) << c.HalfPoints;
        EXPECT_EQ(s.Width, height < 16 ? 1 : 2) << c.HalfPoints;
        EXPECT_EQ(s.Slanted, c.Italic);
        if (!c.Italic) {
            EXPECT_EQ(s.SlantShift, 1);
            continue;
        }
        EXPECT_EQ(s.SlantShift, (m.Descent + m.ExternalLeading / 2) / 4 + 1);
        // White steps of the plain width, 4 pixels high, one pixel further right each.
        TCaretBitmap& bitmap = *CaretBitmap();
        ASSERT_NE(bitmap.Bitmap(), nullptr);
        ASSERT_EQ(bitmap.Width(), height / 4 + 1);
        ASSERT_EQ(bitmap.Height(), height);
        gdi::TCanvas& b = *bitmap.Bitmap();
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < bitmap.Width(); ++x) {
                const int32_t d = (height - 1 - y) / 4; // the step this row belongs to
                const bool white = d < height / 4 && x >= d && x < d + s.Width;
                EXPECT_EQ(b.GetPixel(x, y), white ? 0xFFFFFFu : 0u) << x << "," << y;
            }
    }
}

TEST_F(Caret, StandsOnTheBaselineAndRisesWithScripts) {
    TPar* p = Add(In(Times(), 48)
                      .Text("ab")
                      .Attr(cfVertPos, 1)
                      .Text("cd")
                      .Attr(cfVertPos, 2)
                      .Text("ef")
                      .Attr(cfVertPos, 0)
                      .Attr(cfPosition, 6)
                      .Text("gh")
                      .ParMark());
    doc.PaginateAll();
    const int32_t base = Baseline(p);
    auto at = [&](int32_t offset) {
        doc.SetCaret(p->Index, offset, 0, 0);
        const TCaretState& s = doc.CaretState;
        return std::make_tuple(s.X - doc.ScrollPos[0], s.Y - doc.ScrollPos[1], s.FontMetrics.Ascent,
                               s.FontMetrics.Descent);
    };
    const auto [x, y, ascent, descent] = at(1);
    EXPECT_EQ(x, CharX(p, 1) - 1) << "one pixel left of the boundary";
    EXPECT_EQ(y, base - ascent);
    // Offsets 3, 5 and 7 take the format of the character before them.
    const auto [xs, ys, as, ds] = at(3);
    EXPECT_EQ(ys, base - MulDiv(as, 100, 65)) << "superscript";
    const auto [xb, yb, ab, db] = at(5);
    EXPECT_EQ(yb, base + MulDiv(db, 100, 65) - ab - db) << "subscript";
    const auto [xr, yr, ar, dr] = at(7);
    EXPECT_EQ(yr, base - ar - doc.TwipsToPixelsY(6 * 20)) << "raised by 6 points";
    (void)xs, (void)xb, (void)xr, (void)ds, (void)descent;
}

TEST_F(Caret, ScrollModesBringTheCaretWhereTheySay) {
    std::vector<TPar*> pars = ManyLines(80);
    doc.PaginateAll();
    const int32_t ch = doc.ClientSize[1];
    struct Case {
        const char* Name;
        int32_t Paragraph;
        int32_t ScrollY; // before
        uint8_t Mode;
        // What must hold afterwards, in window pixels.
        std::function<bool(const gdi::TRect& caret, int32_t before, int32_t after)> Holds;
    } cases[] = {
        {"0 visible: stays", 3, 0, 0, [](auto&, int32_t b, int32_t a) { return a == b; }},
        {"0 below: just into view", 30, 0, 0,
         [&](const gdi::TRect& c, int32_t, int32_t) { return c.Bottom + 2 + 4 == ch; }},
        {"0 above: its line's top at the window's top", 3, 600, 0,
         [&](const gdi::TRect& c, int32_t, int32_t) { return c.Top >= 0 && c.Top < 20; }},
        {"1 below the middle: bottom to the middle", 30, 0, 1,
         [&](const gdi::TRect& c, int32_t, int32_t) { return c.Bottom + 2 + 4 == ch / 2; }},
        {"1 above the middle: never upwards", 8, 100, 1,
         [](auto&, int32_t b, int32_t a) { return a == b; }},
        {"2: to the top", 30, 0, 2,
         [&](const gdi::TRect& c, int32_t, int32_t) { return c.Top >= 0 && c.Top < 40; }},
        {"4 below: two caret heights beneath it", 30, 0, 4,
         [&](const gdi::TRect& c, int32_t, int32_t) {
             return ch - (c.Bottom + 2) == 2 * (c.Height() + 4);
         }},
        {"7 below: at the window's foot", 30, 0, 7,
         [&](const gdi::TRect& c, int32_t, int32_t) { return c.Bottom + 2 == ch; }},
    };
    for (const Case& c : cases) {
        doc.ScrollTo(0, c.ScrollY);
        const int32_t before = doc.ScrollPos[1];
        ASSERT_EQ(before, c.ScrollY) << c.Name;
        doc.PushFlagOn(flKeepView); // place the caret without scrolling to it
        doc.SetCaret(pars[static_cast<size_t>(c.Paragraph)]->Index, 1, 0, 0);
        doc.PopFlag();
        doc.ScrollToCaret(c.Mode);
        EXPECT_TRUE(c.Holds(InWindow(), before, doc.ScrollPos[1]))
            << c.Name << ": caret " << InWindow().Top << "-" << InWindow().Bottom << " scroll "
            << before << " -> " << doc.ScrollPos[1];
    }
}

TEST_F(Caret, AnticipatoryScrollingLeavesAThirdOfTheFreeHeight) {
    std::vector<TPar*> pars = ManyLines(80);
    doc.PaginateAll();
    const int32_t ch = doc.ClientSize[1];
    for (const bool anticipatory : {false, true}) {
        Options().Edit.EditFlags = anticipatory ? 0x40 : 0;
        doc.ScrollTo(0, 0);
        doc.SetCaret(pars[2]->Index, 0, 0, 0);
        doc.MoveCaret({pars[30]->Index, 0, 0, 0}, 1, 40); // Down
        const gdi::TRect c = InWindow();
        const int32_t target = c.Height() + 4 + 4; // the caret area with its foot padding
        const int32_t below = ch - (c.Bottom + 2 + 4);
        EXPECT_EQ(below, anticipatory ? (ch - target) / 3 : 0) << anticipatory;
        EXPECT_EQ(doc.Flag(flAnticipatoryScroll), 0);
    }
}

TEST_F(Caret, UpdatesOnlyWhenNeededWithBitOne) {
    TPar* p = Add(In(Times(), 24).Text("abc def").ParMark());
    doc.PaginateAll();
    view_.Focused = true;
    doc.SetCaret(p->Index, 2, 0, 0);
    view_.Log.clear();
    doc.SetCaret(p->Index, 2, 0, TDoc::cpUpdateIfNeeded);
    EXPECT_TRUE(view_.Log.empty()) << "same place, still visible";
    doc.SetCaret(p->Index, 3, 0, TDoc::cpUpdateIfNeeded);
    EXPECT_NE(std::find(view_.Log.begin(), view_.Log.end(), "ui"), view_.Log.end());
    EXPECT_NE(std::find(view_.Log.begin(), view_.Log.end(), "show caret"), view_.Log.end());

    // Bit 4 drops the selection.
    doc.SetSelection(p->Index, 0, p->Index, 3, TDoc::ssNoUIUpdate);
    ASSERT_TRUE(doc.HasSelection());
    doc.SetCaret(p->Index, 1, 0, TDoc::cpClearSelection);
    EXPECT_FALSE(doc.HasSelection());
}

TEST_F(Caret, RangeVisibilityLooksOnlyAtTheVisiblePages) {
    std::vector<TPar*> pars = ManyLines(80);
    doc.ScrollTo(0, 0);
    const auto range = [&](int32_t i) {
        const int32_t par = pars[static_cast<size_t>(i)]->Index;
        return TDocRange{{par, 0}, {par, 4}};
    };
    EXPECT_TRUE(doc.IsRangeVisible(range(1)));
    EXPECT_FALSE(doc.IsRangeVisible(range(70)));
    EXPECT_FALSE(doc.Pagination.Complete) << "pagination went only past the view";
}

// A multiple selection of three words far apart: near the top, in the middle and near the end.
TEST_F(Caret, NextSelectedRangeComesIntoViewWhileCaretAndSelectionStay) {
    std::vector<TPar*> pars = ManyLines(90);
    const auto word = [&](int32_t i) {
        const int32_t par = pars[static_cast<size_t>(i)]->Index;
        return TDocRange{{par, 0}, {par, 4}};
    };
    doc.SetSelection(word(1).Start.Par, 0, word(1).Start.Par, 4, 0);
    doc.StoreSelectionBase();
    for (int32_t i : {45, 85}) {
        doc.SetSelection(word(i).Start.Par, 0, word(i).Start.Par, 4, TDoc::ssAddToBase);
        doc.StoreSelectionBase();
    }
    ASSERT_EQ(doc.Selection->GetCount(), 3);
    doc.ScrollTo(0, 0);
    const TDocPosition caret = doc.Caret;
    EXPECT_FALSE(doc.IsSelectionOffScreen());

    // The nearest hidden range below the window comes first, then the one after it.
    EXPECT_TRUE(doc.ShowNextSelectedFragment());
    EXPECT_TRUE(doc.IsRangeVisible(word(45)));
    EXPECT_FALSE(doc.IsRangeVisible(word(1)));
    EXPECT_TRUE(doc.ShowNextSelectedFragment());
    EXPECT_TRUE(doc.IsRangeVisible(word(85)));
    EXPECT_EQ(doc.Caret.Par, caret.Par);
    EXPECT_EQ(doc.Caret.Offset, caret.Offset);
    EXPECT_EQ(doc.Selection->GetCount(), 3);

    // With every hidden range above the view, the search wraps to the first range.
    EXPECT_TRUE(doc.ShowNextSelectedFragment());
    EXPECT_TRUE(doc.IsRangeVisible(word(1)));
}

TEST_F(Caret, SelectionIsOffScreenOnlyWhenNoRangeShows) {
    std::vector<TPar*> pars = ManyLines(90);
    const int32_t par = pars[2]->Index;
    doc.SetSelection(par, 0, par, 4, 0);
    doc.ScrollTo(0, 0);
    EXPECT_FALSE(doc.IsSelectionOffScreen());
    doc.ScrollTo(0, doc.GetPageRect(static_cast<int32_t>(doc.Pages.size()) - 1).Top);
    EXPECT_TRUE(doc.IsSelectionOffScreen());
    EXPECT_TRUE(doc.Pagination.Complete) << "the question paginates the whole document";
}

// Commands that select a whole part of the text (Select Current Section, Page) then put the
// caret at its start: it is located there and the view follows it.
TEST_F(Caret, MovedToTheSelectionsStartTheCaretIsLocatedAndScrolledTo) {
    std::vector<TPar*> pars = ManyLines(80);
    doc.PaginateAll();
    doc.ScrollTo(0, 0);
    const int32_t first = pars[60]->Index;
    doc.SetSelection(first, 1, pars[62]->Index, 2, 0);
    ASSERT_EQ(doc.ScrollPos[1], 0) << "selecting alone does not scroll";
    doc.MoveCaretToSelectionStart();
    EXPECT_EQ(doc.Caret.Par, first);
    EXPECT_EQ(doc.Caret.Offset, 1);
    EXPECT_GT(doc.Caret.Page, 0) << "located on its page";
    EXPECT_GE(InWindow().Top, 0);
    EXPECT_LE(InWindow().Bottom, doc.ClientSize[1]);
    EXPECT_TRUE(doc.HasSelection()) << "the selection stays";
    EXPECT_EQ(doc.SelectionAnchor.Par, first);
}

// Shift+Tab from the first cell of a row at the top of the view goes to the last cell of the
// row above, out of sight: the view follows the caret there.
TEST_F(Caret, ShiftTabIntoACellAboveTheViewScrollsToIt) {
    for (int32_t i = 0; i < 40; ++i)
        Row({1, 1});
    doc.PaginateAll();
    const int32_t row = 30, cell = row * 3; // each row: two cells and its row end
    doc.PushFlagOn(flKeepView);
    doc.SetCaret(cell, 0, 0, 0);
    doc.PopFlag();
    doc.ScrollTo(0, doc.GetCaretArea().Top);
    doc.SetCaret(cell, 0, 0, 0);
    ASSERT_GE(InWindow().Top, 0);
    const int32_t scrolled = doc.ScrollPos[1];

    ASSERT_EQ(doc.MoveToPreviousCell(cell), TCellMove::Moved);
    EXPECT_EQ(doc.Caret.Par, cell - 2) << "the last cell of the row above";
    EXPECT_LT(doc.ScrollPos[1], scrolled);
    EXPECT_GE(InWindow().Top, 0);
    EXPECT_LE(InWindow().Bottom, doc.ClientSize[1]);
}

// Arranging the pages again (a wider window, pagination going on in the background) moves
// the caret with its page, and the focused window's caret is placed there.
TEST_F(Caret, ArrangingThePagesPlacesTheCaretAgain) {
    Add(In(Times(), 24).Text("some words").ParMark());
    doc.PaginateAll();
    view_.Focused = true;
    doc.SetCaret(0, 4, 0, 0);
    const gdi::TRect before = doc.GetCaretArea();
    view_.Width += 200;
    view_.Log.clear();
    doc.ArrangePages();
    const gdi::TRect after = doc.GetCaretArea();
    EXPECT_EQ(after.Left, before.Left + 100) << "the page is centred in the wider view";
    EXPECT_EQ(after.Top, before.Top);
    EXPECT_TRUE(std::any_of(view_.Log.begin(), view_.Log.end(),
                            [](const std::string& e) { return e.starts_with("caret "); }));
    view_.Width -= 200;
}

} // namespace
