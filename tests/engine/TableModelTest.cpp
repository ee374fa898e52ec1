// The table model: cells and rows found from the paragraphs, the column grid, blocks of
// cells, the kind of a table selection, the column limit, and Tab and Shift+Tab.

#include "engine/model/CompoundFragment.h"
#include "engine/model/TableQueries.h"
#include "tests/engine/TextFixture.h"
#include "ui/MessageBox.h"

using namespace vel;
using namespace vel::test;

namespace {

class TableModel : public TextTest {
protected:
    // 0 "before"; three rows of cells a, b, c (1440 twips each) at 1-4, 5-8, 9-12 (the
    // last of each the row-end paragraph); 13 "after". Cell "xN" is 3 characters long.
    void MakeTable(int32_t rows = 3) {
        Body("before");
        for (int32_t r = 1; r <= rows; ++r) {
            const std::string n = std::to_string(r);
            Row({"a" + n, "b" + n, "c" + n});
        }
        Body("after");
    }
    TTableRow& RowOf(int32_t paragraph) { return *doc.GetTableRow(paragraph); }
    std::string Range(const TDocRange& r) {
        TPooledFragment f;
        f->GetItem(0) = r;
        return Dump(*f);
    }
};

TEST_F(TableModel, CellsRowsAndTheirEdges) {
    Body("before");
    // A cell of three paragraphs, then an empty cell.
    doc.Rows.push_back(std::make_unique<TTableRow>(&doc));
    TTableRow* row = doc.Rows.back().get();
    row->Format.CellCount = 2;
    row->Format.Cells[0].RightEdge = 2000;
    row->Format.Cells[1].RightEdge = 4000;
    Add(In(Times()).Text("one").ParMark(), DefaultCellParFormat);
    Add(In(Times()).Text("two").ParMark(), DefaultCellParFormat);
    Add(In(Times()).Text("three").Rec(ccCellEnd, 0), DefaultCellParFormat);
    Add(In(Times()).Rec(ccCellEnd, 0), DefaultCellParFormat);
    Add(In(Times()).Rec(ccRowEnd, static_cast<int32_t>(row->Handle())), DefaultCellParFormat);

    TDocRange r;
    ASSERT_TRUE(doc.GetCellRange(2, r));
    EXPECT_EQ(Range(r), "1.0-3.6");
    EXPECT_FALSE(IsBareCellRange(r));
    ASSERT_TRUE(doc.GetCellRange(4, r));
    EXPECT_TRUE(IsBareCellRange(r));
    // The row end: a cell of its own, with the row's cell count as index and no edges.
    EXPECT_EQ(doc.GetCellIndex(5), 2);
    int32_t left = 0, right = 0;
    doc.GetCellEdges(5, left, right);
    EXPECT_EQ(left, 0x3FFFFFFF);
    EXPECT_EQ(right, 0x3FFFFFFF);
    doc.GetCellEdges(4, left, right);
    EXPECT_EQ(left, 2000);
    EXPECT_EQ(right, 4000);

    struct Case {
        int32_t from, n;
        const char* expected; // "" none
    } cases[] = {{2, 0, "1.0-3.6"}, {2, 1, "4.0-4.1"},  {2, 2, "5.0-5.1"},
                 {2, 3, ""},        {4, -1, "1.0-3.6"}, {1, -1, ""}};
    for (const Case& c : cases) {
        const bool found = doc.GetCellRangeByOffset(c.from, c.n, r);
        EXPECT_EQ(found ? Range(r) : "", c.expected) << c.from << " " << c.n;
    }
    EXPECT_FALSE(doc.GetCellRangeByOffset(0, 0, r));
}

TEST_F(TableModel, ColumnGridMergesNearEdgesToTheCommonerOne) {
    TTableRow a, b, c;
    for (TTableRow* row : {&a, &b, &c})
        row->Format.CellCount = 2;
    a.Format.Cells[0].RightEdge = b.Format.Cells[0].RightEdge = 1440;
    c.Format.Cells[0].RightEdge = 1442;
    a.Format.Cells[1].RightEdge = b.Format.Cells[1].RightEdge = c.Format.Cells[1].RightEdge = 2880;
    const std::vector<TTableRow*> rows{&a, &b, &c};
    EXPECT_EQ(TableColumnGrid(rows, false), (std::vector<int32_t>{0, 1440, 1442, 2880}));
    EXPECT_EQ(TableColumnGrid(rows, true), (std::vector<int32_t>{0, 1440, 2880}));
    // On a tie the left one stays.
    EXPECT_EQ(TableColumnGrid({&a, &c}, true), (std::vector<int32_t>{0, 1440, 2880}));
}

TEST_F(TableModel, RowEdgesMatchFromTheRightWithTolerance) {
    TTableRow a, b;
    a.Format.CellCount = 3;
    b.Format.CellCount = 2;
    a.Format.Cells[0].RightEdge = 1000, a.Format.Cells[1].RightEdge = 2000;
    a.Format.Cells[2].RightEdge = 3000;
    b.Format.LeftEdge = 1003, b.Format.Cells[0].RightEdge = 1997;
    b.Format.Cells[1].RightEdge = 3002;
    struct Case {
        TCellSpan spanA, spanB;
        bool match;
    } cases[] = {
        {{1, 2}, {0, 1}, true},  // 1000/1003, 2000/1997, 3000/3002
        {{0, 1}, {0, 1}, false}, // left edges 0 and 1003
        {{1, 1}, {0, 0}, true},  {{2, 2}, {1, 1}, true}, {{1, 2}, {1, 1}, false}, // lengths differ
        {{2, 3}, {0, 1}, false}, // beyond the row's cells
    };
    for (const Case& c : cases)
        EXPECT_EQ(RowEdgesMatch(a, b, c.spanA, c.spanB), c.match)
            << c.spanA.First << "-" << c.spanA.Last << " / " << c.spanB.First << "-"
            << c.spanB.Last;
}

TEST_F(TableModel, KindOfATableSelection) {
    MakeTable();
    struct Case {
        int32_t sp, so, ep, eo, kind;
        const char* what;
    } cases[] = {
        {1, 0, 3, 3, 2, "a whole row"},        {1, 0, 8, 1, 2, "two rows"},
        {1, 0, 12, 1, 3, "every row"},         {2, 0, 10, 3, 1, "the middle column"},
        {1, 1, 1, 2, 0, "text inside a cell"}, {1, 0, 6, 3, 0, "a block of cells"},
    };
    for (const Case& c : cases) {
        doc.SetSelection(c.sp, c.so, c.ep, c.eo, 0);
        EXPECT_EQ(doc.GetTableSelectionKind(), c.kind) << c.what << ": " << Selected();
    }
    // Row-end marks only: of some rows, of all of them.
    doc.SetSelection(4, 0, 4, 1, 0);
    EXPECT_EQ(doc.GetTableSelectionKind(), 2) << Selected();
    doc.Selection->SetCount(0);
    for (int32_t p : {4, 8, 12})
        doc.Selection->Insert(doc.Selection->GetCount(), {{p, 0}, {p, 1}});
    EXPECT_EQ(doc.GetTableSelectionKind(), 3);
    doc.ClearSelection(0);
    doc.Caret = {0, 0};
    EXPECT_EQ(doc.GetTableSelectionKind(), 0);
}

TEST_F(TableModel, ACaretInARowOfOneCellStandsForTheRow) {
    Row({"only"});
    Row({"alone"});
    doc.ClearSelection(0);
    doc.Caret = {0, 1};
    EXPECT_EQ(doc.GetTableSelectionKind(), 2);
    doc.DeleteParagraph(3);
    doc.DeleteParagraph(2);
    doc.ClearTableCache();
    EXPECT_EQ(doc.GetTableSelectionKind(), 3);
}

TEST_F(TableModel, BlocksOfWholeCellsAcrossColumns) {
    MakeTable();
    TDocRange table;
    ASSERT_TRUE(doc.GetTableRange(1, table));
    TPooledFragment block;
    doc.SetSelection(1, 0, 6, 3, 0); // a1 b1 / a2 b2
    ASSERT_TRUE(doc.GetMultiColumnCellBlock(table, *block)) << Selected();
    EXPECT_EQ(Dump(*block), "1.0-2.3 5.0-6.3");
    doc.SetSelection(1, 0, 5, 3, 0); // one column
    EXPECT_FALSE(doc.GetMultiColumnCellBlock(table, *block)) << Selected();
    EXPECT_TRUE(block->IsEmpty());

    // a1 merges down over a2 and a3: the block a1 b1 is no rectangle any more.
    for (int32_t p : {1, 5, 9})
        RowOf(p).Format.Cells[0].Merged = 1;
    RowOf(1).Format.Cells[0].MergeFirst = 1;
    EXPECT_EQ(doc.GetMergedCellContinuations(1), (std::vector<int32_t>{0, 0}));
    EXPECT_TRUE(doc.GetMergedCellContinuations(5).empty());
    doc.SetSelection(1, 0, 2, 3, 0);
    EXPECT_FALSE(doc.GetMultiColumnCellBlock(table, *block)) << Selected();
    // With b1 merged down as well, the block brings both continuations along.
    for (int32_t p : {2, 6, 10})
        RowOf(p).Format.Cells[1].Merged = 1;
    RowOf(2).Format.Cells[1].MergeFirst = 1;
    doc.SetSelection(1, 0, 2, 3, 0);
    ASSERT_TRUE(doc.GetMultiColumnCellBlock(table, *block)) << Selected();
    EXPECT_EQ(Dump(*block), "1.0-2.3 5.0-6.3 9.0-10.3");
}

TEST_F(TableModel, SplittingAtCellsGivesWholeCellsAndJoinsPiecesOfOneCell) {
    MakeTable(1);
    struct Case {
        std::vector<TDocRange> ranges;
        const char* expected;
    } cases[] = {
        {{{{1, 1}, {3, 1}}}, "1.0-1.3 2.0-2.3 3.0-3.3"},   // across three cells
        {{{{2, 0}, {2, 1}}, {{2, 2}, {2, 3}}}, "2.0-2.3"}, // two pieces of b1
        {{{{1, 1}, {1, 2}}}, "1.1-1.2"},                   // inside one cell
        {{{{0, 2}, {1, 1}}}, "0.2-0.7 1.0-1.3"},           // into the table
        {{{{3, 1}, {5, 2}}}, "3.0-3.3 4.0-4.1 5.0-5.2"},   // out of it
    };
    for (const Case& c : cases) {
        TPooledFragment f;
        f->SetCount(0);
        for (const TDocRange& r : c.ranges)
            f->Insert(f->GetCount(), r);
        doc.SplitFragmentsAtCells(*f);
        EXPECT_EQ(Dump(*f), c.expected);
    }
}

TEST_F(TableModel, TheColumnLimitIsToldAndRefused) {
    Row({"a", "b"});
    TDocRange table;
    ASSERT_TRUE(doc.GetTableRange(0, table));
    DefaultMessageBox().Asked.clear();
    EXPECT_TRUE(doc.CheckTableColumnLimit(0));
    EXPECT_TRUE(DefaultMessageBox().Asked.empty());
    RowOf(0).Format.CellCount = MAX_ROW_CELLS;
    EXPECT_FALSE(RowCanTakeCells(RowOf(0), 1));
    EXPECT_FALSE(doc.CheckTableColumnLimit(0));
    ASSERT_EQ(DefaultMessageBox().Asked.size(), 1u);
    EXPECT_EQ(DefaultMessageBox().Asked[0].Text,
              "This operation would exceed the maximum number of columns in a table row.");
    EXPECT_EQ(DefaultMessageBox().Asked[0].MsgType, mtInformation);
    RowOf(0).Format.CellCount = MAX_ROW_CELLS - 1;
    EXPECT_TRUE(doc.CheckTableColumnLimit(0));
    EXPECT_TRUE(doc.CheckTableColumnLimit(-5));
}

TEST_F(TableModel, TabAndShiftTabGoFromCellToCell) {
    MakeTable(2);
    doc.GetParagraph(3)->RunBuffer = In(Times()).Rec(ccCellEnd, 0).Memory(); // c1 empty
    doc.GetParagraph(3)->RebuildCompanion();
    struct Case {
        bool forward;
        int32_t from;
        TCellMove result;
        const char* selected; // "" a caret
        int32_t caretPar;
    } cases[] = {
        {true, 1, TCellMove::Moved, "2.0-2.2", 2}, // into b1: its text selected
        {true, 2, TCellMove::Moved, "", 3},        // into the empty c1: a caret
        {true, 3, TCellMove::Moved, "5.0-5.2", 5}, // over the row end to a2
        {true, 4, TCellMove::Moved, "5.0-5.2", 5}, // from the row end
        {false, 5, TCellMove::Moved, "", 3},       // back to c1
        {false, 1, TCellMove::None, "", -1},       // nothing before the first cell
        {true, 0, TCellMove::None, "", -1},        // outside
        {true, 7, TCellMove::RowNotAdded, "", -1}, // the last cell
        {true, 8, TCellMove::RowNotAdded, "", -1}, // the last row end
    };
    for (const Case& c : cases) {
        doc.ClearSelection(0);
        doc.Caret = {0, 0};
        const TCellMove moved =
            c.forward ? doc.MoveToNextCell(c.from) : doc.MoveToPreviousCell(c.from);
        EXPECT_EQ(moved, c.result) << c.forward << " from " << c.from;
        if (c.caretPar < 0) {
            EXPECT_FALSE(doc.HasSelection());
            EXPECT_EQ(doc.Caret.Par, 0) << "the caret stays";
            continue;
        }
        EXPECT_EQ(doc.HasSelection() ? Selected() : "", c.selected) << c.from;
        EXPECT_EQ(doc.Caret.Par, c.caretPar) << c.from;
    }
}

TEST_F(TableModel, TabStepsThroughTheRowsOfAMergedCell) {
    MakeTable();
    // a1 merges down over a2: Tab from c1 goes up to a1 (the continuation shows nothing),
    // the next Tab goes on to b2, not back to b1.
    RowOf(1).Format.Cells[0].Merged = RowOf(1).Format.Cells[0].MergeFirst = 1;
    RowOf(5).Format.Cells[0].Merged = 1;
    EXPECT_EQ(doc.MoveToNextCell(3), TCellMove::Moved);
    EXPECT_EQ(Selected(), "1.0-1.2");
    EXPECT_EQ(doc.MoveToNextCell(1), TCellMove::Moved);
    EXPECT_EQ(Selected(), "6.0-6.2");
    // Without the remembered Tab, a1 goes to b1; Shift+Tab from b2 goes to the merged cell.
    EXPECT_EQ(doc.MoveToNextCell(1), TCellMove::Moved);
    EXPECT_EQ(Selected(), "2.0-2.2");
    EXPECT_EQ(doc.MoveToPreviousCell(6), TCellMove::Moved);
    EXPECT_EQ(Selected(), "1.0-1.2");
}

TEST_F(TableModel, TheNewRowOfTabCopiesTheRowWithoutMergesAndEmptyCells) {
    MakeTable(1);
    TTableRow& row = RowOf(1);
    row.Format.LeftEdge = 100;
    row.Format.Cells[1].Merged = row.Format.Cells[1].MergeFirst = 1;
    TParFormat cellFormat = DefaultCellParFormat;
    cellFormat[paAlignment] = 1;
    doc.GetParagraph(3)->Format = cellFormat;

    TMemory runs;
    std::unique_ptr<TTableRow> added;
    ASSERT_EQ(doc.BuildNewRowRuns(3, runs, added), 4);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->Format.LeftEdge, 100);
    EXPECT_EQ(added->Format.CellCount, 3);
    EXPECT_EQ(added->Format.Cells[1].RightEdge, 2880);
    EXPECT_FALSE(added->Format.Cells[1].Merged || added->Format.Cells[1].MergeFirst);

    TTransferCursor cursor{{runs.Bytes(), static_cast<size_t>(runs.Size)}};
    std::vector<TTransferParagraph> paragraphs;
    while (!cursor.AtEnd()) {
        TTransferParagraph p;
        ASSERT_TRUE(ScanTransferParagraph(cursor, p, &doc).Ok());
        paragraphs.push_back(p);
    }
    ASSERT_EQ(paragraphs.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        const std::string dump = DumpRun({reinterpret_cast<const char*>(paragraphs[i].Bytes.data()),
                                          paragraphs[i].Bytes.size()});
        EXPECT_EQ(dump.substr(dump.size() - 6), "<26:0>") << "cell " << i << ": an empty cell";
        EXPECT_EQ(dump.find('c'), std::string::npos);
        EXPECT_EQ(paragraphs[i].Format, cellFormat);
    }
    EXPECT_EQ(paragraphs[3].Format, DefaultCellParFormat);
    EXPECT_EQ(doc.BuildNewRowRuns(0, runs, added), 0);
    EXPECT_FALSE(added);
}

} // namespace
