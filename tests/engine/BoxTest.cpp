/*
 * Builds small box trees by hand, without flowing text, and checks what boxes, cells and pages
 * work out from them: pooling, checkpoints, line queries, cell edges, hit testing, pixel
 * rectangles, stacking and text widths. The fixture gives each test a document with one page;
 * Child hangs boxes below it and AddLine puts bare lines in them. Bounds are relative to the
 * parent box, so a place on the page is the sum of the offsets above it. Pixel results depend on
 * ComputePixelRects having run after the last change of bounds.
 */
#include "engine/layout/Box.h"

#include "core/Settings.h"
#include "engine/layout/Line.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/TableRow.h"

#include <gtest/gtest.h>

#include <type_traits>

using namespace vel;

namespace {

// Sets one bit per area number, so Mask({0, 1, 2}) is 1 | 2 | 4 = 7. In the queries below, bit 0
// is the main text, bit 1 the footnotes and bit 3 the header and footer.
constexpr uint8_t Mask(std::initializer_list<int> areas) {
    uint8_t mask = 0;
    for (int a : areas)
        mask |= static_cast<uint8_t>(1 << a);
    return mask;
}

// Pages built by hand: lengths in twips, 15 twips to a pixel at 96 dpi and 100 %.
class Boxes : public ::testing::Test {
protected:
    void SetUp() override {
        EngineUnitInit(0x0409);
        page = TPage::Allocate(&doc);
        // At 15 twips to a pixel this is 816 by 1056 pixels, the page edges that the pixel test
        // expects.
        page->Bounds = {0, 0, 12240, 15840};
        doc.Pages.push_back(page);
    }
    // The pages go first because their boxes still list the lines. The lines are then given back
    // here, including those that a test has taken out of their boxes.
    void TearDown() override {
        doc.ClearPages();
        for (TLine* line : lines)
            TLine::Recycle(line);
    }

    // Bounds are in twips relative to the parent, and flags replace what Allocate set. The kind
    // must be bkCell or bkTable wherever the caller casts the result to TCellBox or TTableBox.
    TBox* Child(TBox* parent, uint16_t flags, uint8_t area, gdi::TRect bounds,
                TBoxKind kind = bkBox) {
        TBox* box = TBox::Allocate(parent, kind);
        box->Flags = flags;
        box->Area = area;
        box->Bounds = bounds;
        // Allocate gives the box its link upwards; the parent's list has to be filled here, or
        // walks down the tree would miss the box.
        parent->Children.push_back(box);
        return box;
    }
    // The line has no paragraph, which is enough for tests that only ask where lines hang.
    TLine* AddLine(TBox* box) {
        TLine* line = TLine::Allocate(nullptr);
        line->Box = box;
        // Read before the push, so the index equals the line's position: 0 for the first line, 1
        // for the second.
        line->BoxIndex = static_cast<int32_t>(box->Lines.size());
        box->Lines.push_back(line);
        lines.push_back(line);
        return line;
    }
    // Page, region, column, body area and one line box with two lines.
    TBox* BodyLineBox() {
        // The region starts 1440 twips (96 pixels) in from the page's corner and is 10800 - 1440 =
        // 9360 wide and 12960 high; the column and the area fill it exactly.
        TBox* region = Child(page, bfRegion, akNone, {1440, 1440, 10800, 14400});
        TBox* column = Child(region, bfColumn, akNone, {0, 0, 9360, 12960});
        TBox* area = Child(column, bfArea, akMain, {0, 0, 9360, 12960});
        TBox* lineBox = Child(area, bfLineBox, akNone, {0, 0, 9360, 600});
        AddLine(lineBox);
        AddLine(lineBox);
        return lineBox;
    }

    TDoc doc;
    TPage* page = nullptr;
    std::vector<TLine*> lines;
};

} // namespace

// Dirties a box and a page, recycles them and expects the same objects back with their defaults. A
// field that is not reset on reuse would carry layout from one page into another.
TEST_F(Boxes, BoxesFromThePoolStartClean) {
    TBox* used = Child(page, bfColumn | bfArea, akFootnotes, {1, 2, 3, 4});
    used->AvailableHeight = 100;
    used->Padding = {5, 6, 7, 8};
    used->FilledHeight = 9;
    // The page must forget the box before it is recycled, or the tree would still point at an
    // object the pool may hand out again.
    page->Children.clear();
    TBox::Recycle(used);
    TBox* box = TBox::Allocate(page, bkBox);
    EXPECT_EQ(box, used) << "the pool gives the recycled box back";
    EXPECT_EQ(box->Flags, 0);
    EXPECT_EQ(box->Area, akNone);
    EXPECT_EQ(box->AvailableHeight, INT32_MAX);
    EXPECT_EQ(box->Padding, gdi::TRect{});
    EXPECT_EQ(box->Bounds, gdi::TRect{});
    EXPECT_EQ(box->FilledHeight, 0);
    EXPECT_EQ(box->Page, page);
    EXPECT_EQ(box->Document, &doc);
    // This box was never added to the page's children, so it is given back by hand.
    TBox::Recycle(box);

    // The cast only supplies a pointer that is not null, to show that reuse clears it.
    page->HeaderObject = reinterpret_cast<TField*>(&doc);
    page->NextFootnote = 7;
    page->PendingFootnotes->SetSingle(1, 0, 2, 0);
    doc.ClearPages();
    TPage* again = TPage::Allocate(&doc);
    EXPECT_EQ(again, page);
    EXPECT_EQ(again->HeaderObject, nullptr);
    EXPECT_EQ(again->NextFootnote, 0);
    EXPECT_TRUE(again->PendingFootnotes->IsEmpty());
    // Handed back to the document so that TearDown clears it. The fixture's page pointer stays
    // valid because the pool returned the same object.
    doc.Pages.push_back(again);
}

// Checkpoints form a stack. RestoreCheckpoint takes no argument and goes back to the latest one,
// and DiscardCheckpoint then removes it, so the inner pair has to finish before the outer one can
// be restored.
TEST_F(Boxes, CheckpointsTakeBackWhatNestedPlacementsAdded) {
    TBox* lineBox = BodyLineBox();
    TBox* area = lineBox->Parent;
    // The state the outer checkpoint must bring back: one pending range ending at offset 3 and
    // next footnote 2. Both are changed below before the restore.
    page->PendingFootnotes->SetSingle(5, 0, 5, 3);
    page->NextFootnote = 2;
    TCheckpoint* outer = page->SaveCheckpoint();

    // A line more, a new line box, a longer area, a footnote placed.
    TLine* added = AddLine(lineBox);
    lineBox->FilledHeight = 900;
    area->Bounds.Bottom = 5000;
    TBox* second = Child(area, bfLineBox, akNone, {0, 600, 9360, 900});
    AddLine(second);
    page->PendingFootnotes->Clear();
    page->NextFootnote = 3;

    // A table tried inside: taken back on its own.
    TCheckpoint* inner = page->SaveCheckpoint();
    TBox* table = Child(area, bfTable, akNone, {0, 900, 9360, 2000}, bkTable);
    TBox* cell = Child(table, bfCell | bfArea, akNone, {0, 0, 4680, 1100}, bkCell);
    // Puts a line three levels below the area, so that taking back the table has to deal with a
    // whole subtree and not just one box.
    AddLine(Child(cell, bfLineBox, akNone, {0, 0, 4680, 300}));
    page->RestoreCheckpoint();
    page->DiscardCheckpoint(inner);
    ASSERT_EQ(area->Children.size(), 2u);
    EXPECT_EQ(area->Children[1], second) << "the table is gone, the second line box stays";
    EXPECT_EQ(page->Checkpoints.size(), 1u);

    // With the inner checkpoint discarded, the outer one is the latest again, and this undoes
    // everything since the start of the placement.
    page->RestoreCheckpoint();
    page->DiscardCheckpoint(outer);
    EXPECT_EQ(area->Children.size(), 1u);
    EXPECT_EQ(lineBox->Lines.size(), 2u);
    EXPECT_EQ(added->Box, nullptr) << "the removed line no longer names the box";
    EXPECT_EQ(lineBox->FilledHeight, 0);
    EXPECT_EQ(area->Bounds.Bottom, 12960);
    EXPECT_EQ(page->NextFootnote, 2);
    ASSERT_EQ(page->PendingFootnotes->GetCount(), 1);
    EXPECT_EQ(page->PendingFootnotes->GetItem(0).End.Offset, 3);
    EXPECT_TRUE(page->Checkpoints.empty());
}

// The header area is added before the body, so it comes first in tree order; the footnote area
// hangs in the same column after the main text.
TEST_F(Boxes, LineQueriesWalkTheTreeByArea) {
    TBox* header = Child(page, bfArea, akHeaderFooter, {0, 720, 12240, 1000});
    TBox* headerLines = Child(header, bfLineBox, akNone, {0, 0, 12240, 280});
    TLine* headerLine = AddLine(headerLines);
    TBox* body = BodyLineBox();
    TBox* column = body->Parent->Parent;
    // GetArea creates a missing area on first request, as wide as its column, and later calls
    // return the same box.
    TBox* footnotes = column->GetArea(akFootnotes);
    ASSERT_NE(footnotes, nullptr);
    EXPECT_EQ(footnotes->Width(), 9360);
    EXPECT_EQ(column->GetArea(akFootnotes), footnotes) << "made once";
    TLine* noteLine = AddLine(Child(footnotes, bfLineBox, akNone, {0, 0, 9360, 240}));

    EXPECT_EQ(page->FirstLine(0), headerLine) << "an empty mask is any area";
    EXPECT_EQ(page->FirstLine(Mask({0, 1, 2})), body->Lines[0]);
    EXPECT_EQ(page->LastLine(Mask({0})), body->Lines[1]);
    EXPECT_EQ(page->LastLine(0), noteLine);
    // The value 0 acts differently here than in FirstLine and LastLine: all lines on this page lie
    // under some area, so none is counted.
    EXPECT_EQ(page->CountLines(0), 0) << "an empty mask passes only boxes without an area";
    // One header line, two body lines and one footnote line.
    EXPECT_EQ(page->CountLines(Mask({0, 1, 2, 3})), 4);
    EXPECT_EQ(page->CollectLines(Mask({1})), std::vector<TLine*>{noteLine});
    EXPECT_FALSE(page->IsEmpty());
    EXPECT_TRUE(column->GetArea(akEndnotes)->IsEmpty());

    // Ordinals count the header's lines and the body's apart.
    EXPECT_EQ(page->LineOrdinal(headerLine), 0);
    EXPECT_EQ(page->LineOrdinal(body->Lines[0]), 0);
    EXPECT_EQ(page->LineOrdinal(body->Lines[1]), 1);
    EXPECT_EQ(page->LineOrdinal(noteLine), 2);
    TLine* elsewhere = TLine::Allocate(nullptr);
    EXPECT_EQ(page->LineOrdinal(elsewhere), 3) << "not on the page: the count";
    TLine::Recycle(elsewhere);
}

// A cell's left edge is the right edge of the cell before it, or the row's LeftEdge for the first:
// cell 1 runs from 2000 to 4000. An index outside the row gives 0x3FFFFFFF for both edges.
TEST_F(Boxes, CellEdgesComeFromTheRowRecord) {
    TTableRow row;
    row.Format.LeftEdge = 100;
    row.Format.CellCount = 2;
    row.Format.Cells[0].RightEdge = 2000;
    row.Format.Cells[1].RightEdge = 4000;
    TBox* table = Child(page, bfTable, akNone, {0, 0, 4000, 500}, bkTable);
    auto* cell = static_cast<TCellBox*>(Child(table, bfCell | bfArea, akNone, {}, bkCell));
    cell->Row = &row;
    const struct {
        int32_t Index, Left, Right;
    } cases[] = {
        {0, 100, 2000}, {1, 2000, 4000}, {-1, 0x3FFFFFFF, 0x3FFFFFFF}, {2, 0x3FFFFFFF, 0x3FFFFFFF}};
    for (const auto& c : cases) {
        cell->CellIndex = c.Index;
        int32_t left = 0, right = 0;
        cell->GetCellEdges(left, right);
        EXPECT_EQ(left, c.Left) << c.Index;
        EXPECT_EQ(right, c.Right) << c.Index;
    }
    // A count beyond the 63 a row can hold, as a damaged file may give.
    row.Format.CellCount = 1000;
    EXPECT_EQ(row.CellCountClamped(), MAX_ROW_CELLS);
    // Index 500 is below the stored count of 1000 but beyond the clamped one, so it must be
    // refused by the clamped count and not looked up in the cell array.
    cell->CellIndex = 500;
    int32_t left = 0, right = 0;
    cell->GetCellEdges(left, right);
    EXPECT_EQ(left, 0x3FFFFFFF);

    // The row format is one plain unit: copying it copies no layout link.
    static_assert(std::is_trivially_copyable_v<TRowFormat>);
    TTableRow other;
    row.NextRow = &other;
    row.LayoutWidth = 5000;
    TTableRow copy;
    // Only the format is assigned, so the copy keeps its own null NextRow and zero LayoutWidth.
    copy.Format = row.Format;
    EXPECT_EQ(copy.Format, row.Format);
    EXPECT_EQ(copy.NextRow, nullptr);
    EXPECT_EQ(copy.LayoutWidth, 0);
}

// FindNearestBox takes page pixels and leaves the distances it measured in HitDistance, which is
// read right after a search. A mask of 0 lets every area through.
TEST_F(Boxes, NearestBoxDistancesDepthAndTies) {
    // Two line boxes side by side with a gap; the page's pixels at 100 %.
    TBox* body = BodyLineBox();
    TBox* area = body->Parent;
    body->Bounds = {0, 0, 1500, 600};                                   // 100 × 40 pixels
    TBox* right = Child(area, bfLineBox, akNone, {3015, 0, 4515, 600}); // from x 201
    AddLine(right);
    // Hit testing reads pixel rectangles, so they must be computed again after boxes are added or
    // moved, as is done once more for the table below.
    page->ComputePixelRects();
    const gdi::TPoint origin = area->LocalToPage({0, 0});
    EXPECT_EQ(origin.X, 96);
    EXPECT_EQ(origin.Y, 96);

    // Inside the left box; three pixels left of it; at x = its width.
    EXPECT_EQ(FindNearestBox(*page, origin.X + 10, origin.Y + 10, 0, false), body);
    FindNearestBox(*page, origin.X - 3, origin.Y + 10, 0, false);
    EXPECT_EQ(body->HitDistance[0], 3);
    FindNearestBox(*page, origin.X + 100, origin.Y + 10, 0, false);
    // The right edge is exclusive: the box covers pixels 0 to 99, so x = 100 is one pixel away.
    EXPECT_EQ(body->HitDistance[0], 1);
    // Nearer to the right box (52 against 50); then equally far (51 each): the tie goes to
    // the box visited later, the first in child order.
    EXPECT_EQ(FindNearestBox(*page, origin.X + 151, origin.Y + 10, 0, false), right);
    EXPECT_EQ(FindNearestBox(*page, origin.X + 150, origin.Y + 10, 0, false), body);
    EXPECT_EQ(right->HitDistance[0], 51);

    // With any box asked for, a point in a cell gives the deepest box holding it.
    TBox* table = Child(area, bfTable, akNone, {0, 1500, 4500, 3000}, bkTable);
    TBox* cell = Child(table, bfCell | bfArea, akNone, {0, 0, 2250, 1500}, bkCell);
    TBox* cellLines = Child(cell, bfLineBox, akNone, {0, 0, 2250, 300});
    AddLine(cellLines);
    // Covers the same rectangle with a line box of full height, so it would win at 50 pixels down
    // if hidden cells took part.
    TBox* hidden = Child(table, bfCell | bfArea | bfHiddenCell, akNone, {0, 0, 2250, 1500}, bkCell);
    AddLine(Child(hidden, bfLineBox, akNone, {0, 0, 2250, 1500}));
    page->ComputePixelRects();
    EXPECT_EQ(FindNearestBox(*page, origin.X + 5, origin.Y + 100 + 5, 0, true), cellLines);
    EXPECT_EQ(FindNearestBox(*page, origin.X + 5, origin.Y + 100 + 50, 0, true), cell);
    // Only boxes with lines otherwise, and never a hidden cell's.
    EXPECT_EQ(FindNearestBox(*page, origin.X + 5, origin.Y + 100 + 50, 0, false), cellLines);
    // Areas outside the mask are passed over.
    EXPECT_EQ(FindNearestBox(*page, origin.X + 5, origin.Y + 5, Mask({1}), false), nullptr);
}

// Twips become pixels at 15 to 1, but a border that has any width keeps at least one pixel, while
// a width of zero stays zero.
TEST_F(Boxes, PixelRectanglesBordersAndTableHandles) {
    TTableRow row;
    row.Format.CellCount = 1;
    row.BorderWidths[0][bsLeft].EffectiveWidth = 5;   // a third of a pixel
    row.BorderWidths[0][bsTop].EffectiveWidth = 0;    // no border
    row.BorderWidths[0][bsRight].EffectiveWidth = 45; // three pixels
    auto* table = static_cast<TTableBox*>(Child(page, bfTable | bfTableStart | bfTableComplete,
                                                akNone, {0, 0, 12240, 15840}, bkTable));
    table->CellBounds = {0, 0, 12240, 15840};
    auto* cell =
        static_cast<TCellBox*>(Child(table, bfCell | bfArea, akNone, {0, 0, 20000, 300}, bkCell));
    cell->Row = &row;
    page->ComputePixelRects();
    // 20000 twips would be about 1333 pixels; the parent ends at 12240 / 15 = 816.
    EXPECT_EQ(cell->PixelBounds.Right, 816) << "clipped to the parent's width";
    EXPECT_EQ(row.BorderWidths[0][bsLeft].PixelWidth, 1);
    EXPECT_EQ(row.BorderWidths[0][bsTop].PixelWidth, 0);
    EXPECT_EQ(row.BorderWidths[0][bsRight].PixelWidth, 3);
    // A table at the page's top-left corner keeps its move handle on the page, and one at
    // the bottom-right its size handle.
    EXPECT_EQ(table->MoveHandle, (gdi::TRect{0, 0, TableHandleSize, TableHandleSize}));
    // How far the size handle reaches back from the corner; its other side stops at the page's
    // edge.
    const int32_t s = TableHandleSize / 2 + 1;
    EXPECT_EQ(table->SizeHandle, (gdi::TRect{816 - s, 1056 - s, 816, 1056}));
}

// The padding leaves 800 of the 1000 twips and the lines take 200 + 300, so 300 are free. The
// stack starts at 100 for top, 100 + 150 for centre and 100 + 300 for bottom, with the second box
// always 200 further down.
TEST_F(Boxes, StackingAndCellAlignment) {
    TTableRow row;
    row.Format.CellCount = 1;
    TBox* table = Child(page, bfTable, akNone, {0, 0, 2000, 1000}, bkTable);
    auto* cell =
        static_cast<TCellBox*>(Child(table, bfCell | bfArea, akNone, {0, 0, 2000, 1000}, bkCell));
    cell->Row = &row;
    cell->Padding = {0, 100, 0, 100};
    TBox* a = Child(cell, bfLineBox, akNone, {0, 0, 2000, 200});
    TBox* b = Child(cell, bfLineBox, akNone, {0, 0, 2000, 300});
    const struct {
        uint8_t Alignment;
        int32_t TopA, TopB;
    } cases[] = {{0, 100, 300}, {1, 250, 450}, {2, 400, 600}};
    // The same boxes go through all three cases, so each result must not depend on where the
    // previous alignment left them.
    for (const auto& c : cases) {
        row.Format.Cells[0].VerticalAlignment = c.Alignment;
        cell->ApplyVerticalAlignment();
        EXPECT_EQ(a->Bounds.Top, c.TopA) << int(c.Alignment);
        EXPECT_EQ(b->Bounds.Top, c.TopB) << int(c.Alignment);
        EXPECT_EQ(b->HeightTwips(), 300);
    }
    // Content taller than the box starts above the top padding when centred.
    b->Bounds.Bottom = b->Bounds.Top + 1200;
    cell->StackTop();
    cell->StackCentered();
    // The content is 200 + 1200 = 1400 in a space of 800, which gives a top of -200.
    EXPECT_EQ(a->Bounds.Top, 100 + (800 - 1400) / 2);
}

// A line box answers for the cell around it, both for selection and for shading, by walking up to
// the cell box.
TEST_F(Boxes, CellsSelectedAndShaded) {
    TTableRow row;
    row.Format.CellCount = 1;
    row.Format.Cells[0].Shading = 0x000080;
    TBox* table = Child(page, bfTable, akNone, {}, bkTable);
    auto* cell = static_cast<TCellBox*>(Child(table, bfCell | bfArea, akNone, {}, bkCell));
    cell->Row = &row;
    cell->CellRange = {{0, 0}, {0, 3}};
    TBox* lineBox = Child(cell, bfLineBox, akNone, {});
    EXPECT_FALSE(lineBox->IsCellSelected()) << "nothing selected";
    // Covers only part of the cell's text, but reaches its end at offset 3, which is what makes
    // the whole cell count as selected.
    doc.Selection->SetSingle(0, 2, 0, 3);
    EXPECT_TRUE(lineBox->IsCellSelected()) << "the range holds the cell's end";
    doc.Selection->Clear();
    EXPECT_EQ(lineBox->FindCellBox(), cell);
    EXPECT_EQ(lineBox->FindTableBox(), table);
    EXPECT_TRUE(lineBox->IsInside(table));
    EXPECT_FALSE(table->IsInside(lineBox));
    EXPECT_EQ(lineBox->GetCellShading(), 0x000080);
    // A header's cell is dimmed while the main text is edited: its shading is lightened.
    doc.StoryCounts[3] = 1;
    doc.StoryCounts[0] = 0;
    EXPECT_NE(lineBox->GetCellShading(), 0x000080);
    doc.StoryCounts[0] = 1;
    doc.StoryCounts[3] = 0;
    // An index of -1 has no cell record to take a shading from, and neither has the page, which
    // lies in no cell.
    cell->CellIndex = -1;
    EXPECT_EQ(lineBox->GetCellShading(), AUTOMATIC_COLOR) << "the row-end box";
    EXPECT_EQ(page->GetCellShading(), AUTOMATIC_COLOR);
}

// The page view takes the width from the box, while the draft view takes it from the section's
// page setup and ignores the area's padding. Inside a table the box rules in both.
TEST_F(Boxes, TextWidthIsTheBoxLessItsSidePadding) {
    TBox* body = BodyLineBox();
    TBox* area = body->Parent;
    area->Padding = {100, 0, 200, 0};
    TPar* p = doc.GetParagraph(0);
    EXPECT_EQ(area->GetTextWidth(*p), 9360 - 300);
    // In the draft view the section's text width, outside tables.
    doc.ViewMode = 1;
    const TPageSetup& setup = doc.Sections.front()->PageSetup;
    EXPECT_EQ(area->GetTextWidth(*p), setup[psWidth] - setup[psLeft] - setup[psRight]);
    TBox* table = Child(area, bfTable, akNone, {0, 0, 4000, 100}, bkTable);
    EXPECT_EQ(table->GetTextWidth(*p), 4000);
    doc.ViewMode = 0;
}

// The edited object is matched against the page's HeaderObject and FooterObject, and only the box
// of the one that matches is emptied.
TEST_F(Boxes, AnEditedHeaderIsClearedAndLaidOutAgain) {
    TField* header = doc.AddField(std::make_unique<TField>(fkHeaderFooter));
    TField* footer = doc.AddField(std::make_unique<TField>(fkHeaderFooter));
    page->HeaderObject = header;
    page->FooterObject = footer;
    // The box is both a child of the page and its HeaderBox; clearing drops the lines below it but
    // keeps the box itself.
    page->HeaderBox = Child(page, bfArea, akHeaderFooter, {0, 720, 12240, 1000});
    page->FooterBox = Child(page, bfArea, akHeaderFooter, {0, 14800, 12240, 15120});
    AddLine(Child(page->HeaderBox, bfLineBox, akNone, {0, 0, 12240, 280}));
    AddLine(Child(page->FooterBox, bfLineBox, akNone, {0, 0, 12240, 280}));
    page->ClearEditedHeaderFooter();
    EXPECT_EQ(page->HeaderBox->Children.size(), 1u) << "nothing is edited";
    doc.EditedHeaderFooter = footer;
    page->ClearEditedHeaderFooter();
    EXPECT_EQ(page->HeaderBox->Children.size(), 1u);
    EXPECT_TRUE(page->FooterBox->Children.empty());
    // Laid out again: its text is not in the document, so nothing is flowed.
    doc.EditedHeaderFooter = header;
    // Relayout empties the box before flowing the text, so the old line box must be gone even
    // though nothing takes its place.
    page->RelayoutHeaderFooter(header);
    EXPECT_TRUE(page->HeaderBox->Children.empty());
    doc.EditedHeaderFooter = nullptr;
}
