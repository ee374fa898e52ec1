// Tables flowed into pages of ten one-word lines: rows that may not split, heading rows
// repeated on later parts, vertical merges across pages, row heights and collapsed borders.

#include "tests/engine/PageFixture.h"

#include <gtest/gtest.h>

using namespace vel;

namespace {

class TableFlow : public test::PageTest {
public:
    // The table parts of the document, page by page.
    std::vector<const TTableBox*> Parts() const {
        std::vector<const TTableBox*> parts;
        for (const TPage* page : doc.Pages)
            Walk(*page, parts);
        return parts;
    }
    static std::vector<const TCellBox*> Cells(const TTableBox& part) {
        std::vector<const TCellBox*> cells;
        for (const TBox* child : part.Children)
            if (child->Kind == bkCell && child->IsRealCell())
                cells.push_back(static_cast<const TCellBox*>(child));
        return cells;
    }

private:
    static void Walk(const TBox& box, std::vector<const TTableBox*>& parts) {
        for (const TBox* child : box.Children) {
            if (child->Kind == bkTable)
                parts.push_back(static_cast<const TTableBox*>(child));
            else
                Walk(*child, parts);
        }
    }
};

} // namespace

TEST_F(TableFlow, RowsThatMayNotSplitMoveOnWhole) {
    const struct {
        const char* Name;
        int32_t Before; // lines of text before the row
        int32_t CellLines;
        bool CantSplit;
        bool Merged;
        std::vector<std::string> Pages;
    } cases[] = {
        {"a row may split", 8, 3, false, false, {"0:0-7 1:0-1 2:0-0", "1:2-2"}},
        {"a row that may not split moves on", 8, 3, true, false, {"0:0-7", "1:0-2 2:0-0"}},
        {"unless it is the first row at the column top",
         0,
         12,
         true,
         false,
         {"0:0-9 1:0-0", "0:10-11"}},
        {"or one of its cells is merged", 8, 3, true, true, {"0:0-7 1:0-1 2:0-0", "1:2-2"}},
    };
    for (const auto& c : cases) {
        if (c.Before) Para(c.Before);
        TTableRow* row = Row({c.CellLines});
        row->Format.CantSplit = c.CantSplit;
        row->Format.Cells[0].Merged = row->Format.Cells[0].MergeFirst = c.Merged;
        doc.PaginateAll();
        EXPECT_TRUE(doc.Pagination.Complete) << c.Name;
        EXPECT_EQ(Pages(), c.Pages) << c.Name;
        TearDown();
        SetUp();
    }
}

TEST_F(TableFlow, HeadingRowsAndAMergeAcrossAPageBreak) {
    doc.Sections.front()->PageSetup[psWidth] = 2 * kTextWidth + 2 * kMargin;
    doc.UpdatePixelMetrics();
    TTableRow* heading = Row({1, 1});
    heading->Format.HeadingRow = 1;
    std::vector<TTableRow*> rows{heading};
    for (int i = 0; i < 14; ++i)
        rows.push_back(Row({1, 1}));
    // Cell 0 of rows 8 to 11 is one merged cell; rows 1 to 9 fill page 1 under the heading.
    rows[8]->Format.Cells[0].MergeFirst = 1;
    for (int r = 8; r <= 11; ++r)
        rows[static_cast<size_t>(r)]->Format.Cells[0].Merged = 1;
    doc.PaginateAll();
    const auto parts = Parts();
    ASSERT_EQ(parts.size(), 2u);
    const TTableBox& start = *parts[0];
    const TTableBox& next = *parts[1];
    EXPECT_TRUE(start.Flags & bfTableStart);
    EXPECT_TRUE(next.Flags & bfTableComplete);
    EXPECT_EQ(start.HeadingRows, 1);
    EXPECT_EQ(start.HeadingHeight, LineTwips());
    // The part on page 2 leaves room for the repeated heading row.
    EXPECT_EQ(next.HeadingHeight, start.HeadingHeight);
    for (const TCellBox* cell : Cells(next))
        if (cell->Flags & bfFirstRow) {
            EXPECT_EQ(cell->Bounds.Top, next.HeadingHeight);
        }

    // One box per page for the merged cell, spanning its rows there.
    const TCellBox* merged = nullptr;
    for (const TCellBox* cell : Cells(start))
        if (cell->Row == rows[8] && cell->CellIndex == 0) merged = cell;
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->MergeLastRow, rows[8]->RowNumber + 3);
    EXPECT_EQ(merged->Bounds.Bottom, start.CellBounds.Bottom);
    EXPECT_EQ(merged->Bounds.Bottom - merged->Bounds.Top, 2 * LineTwips()) << "rows 8 and 9";
    const TCellBox* continued = nullptr;
    for (const TCellBox* cell : Cells(next))
        if (cell->CellRange.Start.Par == merged->CellRange.Start.Par) continued = cell;
    ASSERT_TRUE(continued);
    EXPECT_EQ(continued->Bounds.Bottom - continued->Bounds.Top, 2 * LineTwips()) << "rows 10, 11";
    EXPECT_EQ(continued->MergeLastRow, merged->MergeLastRow);
    // Rows are a cell paragraph each and the row end: the continuations of cell 0 (of rows
    // 9 to 11) know where their merged cell starts.
    for (int r = 9; r <= 11; ++r)
        EXPECT_EQ(doc.GetParagraph(3 * r)->MergedCellStart, 3 * 8) << "row " << r;
}

TEST_F(TableFlow, ExactRowHeightsHoldWhateverTheCellHolds) {
    TTableRow* exact = Row({4});
    exact->Format.RowHeight = -600;
    TTableRow* atLeast = Row({1});
    atLeast->Format.RowHeight = 600;
    TTableRow* automatic = Row({2});
    doc.PaginateAll();
    const auto cells = Cells(*Parts().front());
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0]->HeightTwips(), 600) << "four lines cut to 600 twips";
    EXPECT_EQ(cells[1]->HeightTwips(), 600) << "one line grown to 600 twips";
    EXPECT_EQ(cells[2]->HeightTwips(), 2 * LineTwips());
    EXPECT_EQ(cells[1]->Bounds.Top, cells[0]->Bounds.Bottom);
    (void)automatic;
}

TEST_F(TableFlow, BordersCollapseWhereCellsMeet) {
    doc.Sections.front()->PageSetup[psWidth] = 2 * kTextWidth + 2 * kMargin;
    doc.UpdatePixelMetrics();
    TTableRow* row = Row({1, 1});
    auto& cells = row->Format.Cells;
    cells[0].Borders[bsRight] = {20, 1, 0};
    cells[1].Borders[bsLeft] = {40, 1, 0};
    cells[0].Borders[bsTop] = {30, 0, 0};  // style 0 counts as a border at the top
    cells[0].Borders[bsLeft] = {30, 0, 0}; // but not at the side
    cells[1].Borders[bsBottom] = {60, 255, 0};
    row->Format.CellPadding = {100, 100, 100, 100};
    doc.PaginateAll();
    const auto& widths = row->BorderWidths;
    EXPECT_EQ(widths[0][bsRight].CollapsedWidth, 40);
    EXPECT_EQ(widths[1][bsLeft].CollapsedWidth, 40);
    EXPECT_EQ(widths[0][bsRight].EffectiveWidth, 20);
    EXPECT_EQ(widths[0][bsTop].EffectiveWidth, 30);
    EXPECT_EQ(widths[1][bsTop].CollapsedWidth, 30) << "the widest top of the row";
    EXPECT_EQ(widths[0][bsLeft].EffectiveWidth, 0);
    EXPECT_EQ(widths[1][bsBottom].EffectiveWidth, 0) << "style 255 is no border";
    // Paddings: half the collapsed width above and below, at least half the border beside.
    const auto parts = Parts();
    const TCellBox& first = *Cells(*parts.front())[0];
    EXPECT_EQ(first.Padding.Top, 100 + 15);
    EXPECT_EQ(first.Padding.Right, 100);
    EXPECT_EQ(first.Bounds.Top, 15) << "half the top border above the first row";
}

TEST_F(TableFlow, CentredRowsStandInTheMiddle) {
    doc.Sections.front()->PageSetup[psWidth] = 3 * kTextWidth + 2 * kMargin;
    doc.UpdatePixelMetrics();
    TTableRow* row = Row({1});
    row->Format.Alignment = 1;
    doc.PaginateAll();
    const TTableBox& part = *Parts().front();
    EXPECT_EQ(part.CellBounds.Left, kMargin + kTextWidth);
    EXPECT_EQ(part.CellBounds.Right, kMargin + 2 * kTextWidth);
}
