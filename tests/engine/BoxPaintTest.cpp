// Box painting checked in pixels: collapsed table borders and gridlines, cell shading and
// selected cells, and the labels of the header and footer areas while one is edited.

#include "engine/layout/Box.h"
#include "engine/layout/Line.h"
#include "engine/model/TableRow.h"
#include "tests/engine/PaintFixture.h"
#include "ui/ColorManager.h"

using namespace vel;

namespace {

constexpr gdi::TColorRef kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00C000;
constexpr int32_t kNoBorder = 255;

class BoxPaint : public test::PaintTest {
public:
    // A row of two cells an inch wide, every side a single black border of 1 pixel.
    TTableRow* TwoCells() {
        TTableRow* row = Row({1, 1}, 1440);
        for (int32_t c = 0; c < 2; ++c)
            for (TBorderRec& b : row->Format.Cells[static_cast<size_t>(c)].Borders)
                b = {15, 1, 0};
        return row;
    }
    // The cell box of a cell paragraph in the view.
    gdi::TRect CellRect(const TPar* p) {
        const TBox* cell = p->Lines.front()->Box->FindCellBox();
        const gdi::TPoint at = cell->LocalToGlobal({0, 0});
        return {at.X - doc.ScrollPos[0], at.Y - doc.ScrollPos[1],
                at.X - doc.ScrollPos[0] + cell->PixelBounds.Width(),
                at.Y - doc.ScrollPos[1] + cell->PixelBounds.Height()};
    }
    int32_t Pixels(const gdi::TRect& r, gdi::TColorRef color) {
        return Count(r, [&](gdi::TColorRef x) { return x == color; });
    }
};

TEST_F(BoxPaint, StrongerBorderWinsTheSharedCellEdge) {
    TTableRow* row = TwoCells();
    row->Format.Cells[0].Borders[bsRight] = {60, 1, static_cast<int32_t>(kRed)}; // 4 pixels
    row->Format.Cells[1].Borders[bsLeft] = {15, 1, static_cast<int32_t>(kBlue)}; // 1 pixel
    PaintAll();
    const TPar* first = doc.GetParagraph(0);
    const gdi::TRect a = CellRect(first), b = CellRect(doc.GetParagraph(1));
    ASSERT_EQ(a.Right, b.Left);
    const int32_t middle = a.Top + 3; // above the cells' text
    const auto runs = DarkRuns(middle, a.Right - 8, a.Right + 8);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], std::make_pair(a.Right - 2, 4)) << "centred on the edge, 4 pixels";
    EXPECT_EQ(Surface().GetPixel(a.Right, middle), kRed);
    const gdi::TRect edge{a.Right - 8, a.Top - 4, a.Right + 8, a.Bottom + 4};
    EXPECT_EQ(Pixels(edge, kBlue), 0) << "the weaker border is not drawn where they meet";
    // The thick border runs past the horizontal borders it meets by half their width.
    EXPECT_EQ(Surface().GetPixel(a.Right, a.Top), kRed);
    EXPECT_EQ(Surface().GetPixel(a.Left, middle), 0x000000u);
}

TEST_F(BoxPaint, ACellEdgeDownManyRowsIsDrawnTheWholeWay) {
    // The third row's shared edge is thicker and red: it wins that row's stretch only.
    for (int32_t r = 0; r < 6; ++r)
        TwoCells();
    doc.GetTableRow(8)->Format.Cells[0].Borders[bsRight] = {60, 1, static_cast<int32_t>(kRed)};
    PaintAll();
    const gdi::TRect top = CellRect(doc.GetParagraph(0));
    const gdi::TRect last = CellRect(doc.GetParagraph(15));
    ASSERT_GT(last.Bottom, top.Bottom);
    for (int32_t y = top.Top; y < last.Bottom; ++y) {
        EXPECT_EQ(Surface().GetPixel(top.Left, y), 0x000000u) << "left edge, y " << y;
        EXPECT_NE(Surface().GetPixel(top.Right, y), 0xFFFFFFu) << "shared edge, y " << y;
    }
    for (int32_t r = 0; r < 6; ++r) {
        const gdi::TRect cell = CellRect(doc.GetParagraph(r * 3));
        EXPECT_EQ(Surface().GetPixel(cell.Right, (cell.Top + cell.Bottom) / 2),
                  r == 2 ? kRed : 0x000000u)
            << "row " << r;
    }
}

TEST_F(BoxPaint, BorderlessCellsShowGridlinesOnlyWhenTheViewAsks) {
    TTableRow* row = TwoCells();
    for (TCellRecord& cell : row->Format.Cells)
        for (TBorderRec& b : cell.Borders)
            b = {0, kNoBorder, 0};
    for (const bool grid : {false, true}) {
        Options().View.ViewFlags = grid ? kViewTableGridLines : 0;
        PaintAll();
        const gdi::TRect a = CellRect(doc.GetParagraph(0));
        // The gridline runs through the cells' top edge, one dot every 5 pixels.
        std::vector<int32_t> dots;
        for (int32_t y = a.Top - 1; y <= a.Top; ++y)
            for (int32_t x = a.Left + 4; x < a.Right - 4; ++x)
                if (Surface().GetPixel(x, y) != 0xFFFFFF) dots.push_back(x);
        if (!grid) {
            EXPECT_TRUE(dots.empty());
            continue;
        }
        ASSERT_GE(dots.size(), 10u);
        for (size_t i = 1; i < dots.size(); ++i)
            EXPECT_EQ(dots[i] - dots[i - 1], 5);
        EXPECT_EQ(Surface().GetPixel(dots[0], a.Top + 2), 0xFFFFFFu) << "one pixel thin";
    }
}

TEST_F(BoxPaint, CellShadingAndSelectedCellsFillTheWholeCell) {
    TTableRow* row = TwoCells();
    row->Format.Cells[0].Shading = static_cast<int32_t>(kGreen);
    PaintAll();
    const gdi::TRect a = CellRect(doc.GetParagraph(0)), b = CellRect(doc.GetParagraph(1));
    const gdi::TRect foot0{a.Left + 3, a.Bottom - 4, a.Right - 3, a.Bottom - 2};
    const gdi::TRect foot1{b.Left + 3, b.Bottom - 4, b.Right - 3, b.Bottom - 2};
    EXPECT_EQ(Pixels(foot0, kGreen), foot0.Width() * foot0.Height());
    EXPECT_EQ(Pixels(foot1, 0xFFFFFF), foot1.Width() * foot1.Height());

    // Both cells selected: every pixel of both cells takes the tint, paper and shading
    // alike, and nothing beside the table does.
    doc.Selection->SetSingle(0, 0, 2, 0);
    PaintAll();
    const gdi::TColorRef tint = PaletteColor(crSelection);
    EXPECT_EQ(Pixels(foot1, tint), foot1.Width() * foot1.Height());
    EXPECT_EQ(Pixels(foot0, 0xFFFFFF), 0);
    EXPECT_EQ(Pixels(foot0, kGreen), 0) << "the shading is tinted too";
    EXPECT_EQ(Pixels({b.Right + 4, b.Top, b.Right + 20, b.Bottom}, tint), 0);
}

TEST_F(BoxPaint, EditedHeaderShowsItsAreaLabels) {
    TSection* section = doc.Sections.front().get();
    TField* header = HeaderFooter(section, hfOddHeader, 1);
    HeaderFooter(section, hfOddFooter, 1);
    Add(In(Times(), 24).Text("body").ParMark());
    FinishNotes();
    const gdi::TColorRef marks = PaletteColor(crSpecialSymbol);
    for (const bool editing : {false, true}) {
        doc.EditedHeaderFooter = editing ? header : nullptr;
        doc.EditedPage = editing ? 0 : -1;
        PaintAll();
        const TPage& page = *doc.Pages.front();
        const gdi::TRect at = page.PixelBounds;
        ASSERT_NE(page.HeaderBox, nullptr);
        const gdi::TRect area = page.HeaderBox->PixelBounds;
        // The header's text is laid out for the paint, unless it is the one edited here,
        // which the editing mode lays out live.
        EXPECT_EQ(InkIn({at.Left + area.Left, at.Top + area.Top + 1, at.Left + area.Right,
                         at.Top + area.Bottom}) > 0,
                  !editing);
        EXPECT_TRUE(page.HeaderBox->Children.empty()) << "and dropped after it";
        int32_t dotted = 0, labelInk = 0;
        if (page.HeaderBox) {
            const int32_t top = at.Top + page.HeaderBox->PixelBounds.Top - 1;
            dotted = Pixels({at.Left, top, at.Right, top + 1}, marks);
            labelInk = InkIn({at.Left + 10, at.Top + 1, at.Left + 60, top - 1});
        }
        if (!editing) {
            EXPECT_EQ(dotted, 0);
            EXPECT_EQ(labelInk, 0);
            continue;
        }
        // Pattern 3: two dots of every eight pixels.
        EXPECT_NEAR(dotted, at.Width() / 4, 2);
        EXPECT_GT(labelInk, 20) << "the \"Header\" label above the area";
    }
}

} // namespace
