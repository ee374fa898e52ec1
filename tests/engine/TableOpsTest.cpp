// The table operations: normalising, inserting tables, rows, columns and cells, deleting
// them, merging and splitting. Every operation is checked by PerformChecked: the table
// invariants after it, after its undo and after its redo, and undo and redo give back the
// documents exactly.

#include "core/Settings.h"
#include "engine/layout/Box.h"
#include "engine/layout/DocView.h"
#include "engine/layout/Line.h"
#include "engine/ops/TableConvert.h"
#include "engine/ops/TableEdit.h"
#include "engine/ops/TableFormat.h"
#include "engine/readers/rtf/RtfReader.h"
#include "tests/core/ScratchHome.h"
#include "tests/engine/TableTestSupport.h"
#include "ui/MessageBox.h"
#include "ui/Tabs.h"

#include <fstream>

using namespace vel;
using namespace vel::test;

namespace {

class TableOps : public TableEditTest {
protected:
    // Normalises inside an operation of its own, as the commands do.
    bool Normalize(int32_t paragraph) {
        TOperation op(&doc, 0);
        doc.BeginOperation(&op);
        const bool deleted = doc.NormalizeTable(paragraph);
        doc.EndOperation();
        return deleted;
    }
    TPerformResult InsertTable(int32_t rows, int32_t columns) {
        return PerformChecked(otInsertTable, {&rows, &columns});
    }
    TPerformResult DeleteCells(uint8_t kind) { return PerformChecked(otDeleteTableCells, {&kind}); }
    TPerformResult InsertCells(uint8_t kind) { return PerformChecked(otInsertCells, {&kind}); }
    TPerformResult Split(int32_t columns, int32_t rows) {
        return PerformChecked(otSplitCells, {&columns, &rows});
    }
    void Reset() {
        doc.ClearUndoHistory();
        doc.ClearSelection(0);
        while (doc.ParagraphCount() > 0)
            doc.DeleteParagraph(0);
        doc.Rows.clear();
    }
    TRowFormat& Fmt(int32_t paragraph) { return doc.GetTableRow(paragraph)->Format; }
    int32_t Edge(int32_t paragraph, int32_t cell) {
        return Fmt(paragraph).Cells[static_cast<size_t>(cell)].RightEdge;
    }
    // A vertical merge of cell c from the row at `top` over the row at `below`.
    void MergeDown(int32_t top, int32_t below, int32_t c) {
        TCellRecord& start = Fmt(top).Cells[static_cast<size_t>(c)];
        start.MergeFirst = start.Merged = 1;
        Fmt(below).Cells[static_cast<size_t>(c)].Merged = 1;
    }
};

// ---- normalisation ----

TEST_F(TableOps, NormalizingPutsTheTableRight) {
    Para("before");
    Row({"a", "b"}); // 1-3
    Row({"", ""});   // 4-6
    Row({"c", "d"}); // 7-9
    Para("after");
    // An edge one twip off the others goes onto theirs.
    Fmt(7).Cells[0].RightEdge = 1441;
    // A continuation with content and no start above becomes a start; with nothing below,
    // an ordinary cell.
    Fmt(7).Cells[1].Merged = 1;
    // The middle row continues every cell above it: it goes.
    MergeDown(1, 4, 0);
    MergeDown(1, 4, 1);
    // A header row below a body row is none.
    Fmt(7).HeadingRow = 1;

    EXPECT_TRUE(Normalize(1));
    EXPECT_EQ(Shape(), "before/a|b|#c|d|#after/");
    EXPECT_EQ(CheckTableInvariants(doc), "");
    EXPECT_EQ(Edge(4, 0), 1440);
    EXPECT_FALSE(Fmt(4).Cells[1].Merged);
    EXPECT_FALSE(Fmt(1).Cells[0].Merged) << "a start with nothing below is no merge";
    EXPECT_FALSE(Fmt(4).HeadingRow);
}

TEST_F(TableOps, HeaderRowsGrowOnlyThroughMergesFromTheTop) {
    Row({"a", "b"});
    Row({"c", "d"});
    Row({"", "e"});
    Para("after");
    Fmt(0).HeadingRow = Fmt(3).HeadingRow = 1;
    MergeDown(3, 6, 0);
    EXPECT_FALSE(Normalize(0));
    EXPECT_TRUE(Fmt(6).HeadingRow) << "it continues a cell of a header row";
    EXPECT_TRUE(Fmt(6).Cells[0].Merged);
    EXPECT_EQ(Fmt(1).CellPadding, Fmt(6).CellPadding);
}

// Only the rows normalising changes are laid out again, unless the rows are sized in
// percent: the table's width comes from every row, so then all are.
TEST_F(TableOps, NormalizingLaysOutTheRowsItChanges) {
    for (const int32_t percent : {0, 5000}) {
        SCOPED_TRACE(percent);
        Reset();
        Row({"a", "b"});
        Row({"c", "d"});
        Row({"e", "f"});
        Para("after");
        for (const int32_t row : {0, 3, 6}) {
            Fmt(row).PreferredWidth = percent;
            doc.GetTableRow(row)->Dirty = 0;
        }
        Fmt(3).Cells[0].RightEdge = 1441;
        EXPECT_FALSE(Normalize(0));
        EXPECT_EQ(Edge(3, 0), 1440);
        EXPECT_TRUE(doc.GetTableRow(3)->Dirty);
        EXPECT_EQ(doc.GetTableRow(0)->Dirty != 0, percent != 0);
        EXPECT_EQ(doc.GetTableRow(6)->Dirty != 0, percent != 0);
        // Nothing to change: nothing is laid out again.
        doc.GetTableRow(0)->Dirty = doc.GetTableRow(3)->Dirty = doc.GetTableRow(6)->Dirty = 0;
        EXPECT_FALSE(Normalize(0));
        EXPECT_FALSE(doc.GetTableRow(0)->Dirty || doc.GetTableRow(3)->Dirty ||
                     doc.GetTableRow(6)->Dirty);
    }
}

// ---- new tables ----

TEST_F(TableOps, InsertTableGivesAFiveByFiveTableThatUndoRemoves) {
    Para("text");
    doc.SetCaret(0, 4);
    EXPECT_EQ(InsertTable(5, 5), TPerformResult::Done);
    // The paragraph is cut; a paragraph follows the table.
    std::string rows;
    for (int r = 0; r < 5; ++r)
        rows += "|||||#";
    EXPECT_EQ(Shape(), "text/" + rows + "/");
    EXPECT_EQ(doc.Rows.size(), 5u);
    EXPECT_EQ(Cells(1), 5);
    EXPECT_EQ(doc.Caret.Par, 1);
    EXPECT_EQ(doc.Caret.Offset, 0);
    EXPECT_TRUE(doc.GetParagraph(1)->Format[paInTable]);
    const TRowFormat& f = Fmt(1);
    EXPECT_EQ(f.PreferredWidth, 5000);
    EXPECT_EQ(f.CellPadding[bsLeft], 108);
    EXPECT_EQ(f.Cells[0].Borders[bsTop].Style, 1);
    doc.Undo(true);
    EXPECT_EQ(Shape(), "text/");
    EXPECT_TRUE(doc.Rows.empty());
}

TEST_F(TableOps, ANewTableNeverJoinsTheTableAboveFromTheCommand) {
    Row({"a"});
    Para("");
    doc.SetCaret(2, 0);
    EXPECT_EQ(InsertTable(1, 2), TPerformResult::Done);
    EXPECT_EQ(Shape(), "a|#/||#/");
    // AutoCorrect joins its row to the table above.
    int32_t rows = 1, columns = 1, join = 1;
    doc.SetCaret(6, 0);
    const TPerformResult joined = PerformChecked(otInsertTable, {&rows, &columns, &join});
    EXPECT_EQ(joined, TPerformResult::Done);
    EXPECT_EQ(Shape(), "a|#/||#|#/");
}

TEST_F(TableOps, NewTablesTakeTheDefaultTablesFormats) {
    TScratchHome home;
    InstallRtfReader();
    TRecordingMessageBox box;
    SetMessageBoxService(&box);
    const std::string file = GetDefaultTableFileName();
    EXPECT_TRUE(LoadDefaultTableFormat(nullptr).empty()) << "no file, no default table";
    // Three rows of two cells: heights 100, 200, 300; the first row's cells centred and bold,
    // right-aligned.
    std::ofstream(file)
        << "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}"
           "\\trowd\\trrh100\\cellx1000\\cellx2000\\pard\\intbl\\qc\\b x\\cell"
           "\\pard\\intbl\\qr\\b0 y\\cell\\row"
           "\\trowd\\trrh200\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell\\row"
           "\\trowd\\trrh300\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell\\row"
           "\\pard\\par}";
    Para("");
    doc.SetCaret(0, 0);
    ASSERT_EQ(InsertTable(4, 3), TPerformResult::Done);
    // Rows: the first, the last, and in between the default's row of the same index but
    // never its last.
    const int32_t heights[] = {100, 200, 200, 300};
    for (int32_t r = 0; r < 4; ++r)
        EXPECT_EQ(Fmt(4 * r + 3).RowHeight, heights[r]) << "row " << r;
    // Cells likewise: the first two from the default's first cell, the last from its last.
    const int32_t alignments[] = {1, 1, 2};
    for (int32_t c = 0; c < 3; ++c) {
        EXPECT_EQ(doc.GetParagraph(c)->Format[paAlignment], alignments[c]) << "cell " << c;
        EXPECT_EQ(FormatAtStart(doc, c)[cfBold] != 0, c < 2) << "cell " << c;
        EXPECT_TRUE(doc.GetParagraph(c)->Format[paInTable]);
    }

    // A damaged file is passed over without a word: the built-in default serves.
    Reset();
    std::ofstream(file) << "{\\rtf1 \\trowd\\cellx";
    Para("");
    doc.SetCaret(0, 0);
    ASSERT_EQ(InsertTable(1, 2), TPerformResult::Done);
    EXPECT_EQ(Fmt(2).RowHeight, 0);
    EXPECT_EQ(Fmt(2).CellPadding[bsLeft], 108);
    EXPECT_TRUE(box.Asked.empty());
    SetMessageBoxService(nullptr);
}

TEST_F(TableOps, InsertTableRefusesSizesOutsideItsLimits) {
    Para("x");
    struct Case {
        int32_t rows, columns;
    } cases[] = {{0, 5}, {5, 0}, {16385, 1}, {1, 64}, {-1, -1}};
    for (const Case& c : cases) {
        doc.SetCaret(0, 0);
        EXPECT_EQ(InsertTable(c.rows, c.columns), TPerformResult::Nothing)
            << c.rows << " x " << c.columns;
    }
    EXPECT_EQ(InsertTable(1, 63), TPerformResult::Done);
    EXPECT_EQ(Cells(0), 63);
}

// ---- rows ----

TEST_F(TableOps, RowsAreInsertedAsManyAsSelectedAndCopyTheirTemplate) {
    Para("before");
    Row({"a1", "b1"}); // 1-3
    Row({"a2", "b2"}); // 4-6
    Row({"a3", "b3"}); // 7-9
    Para("after");
    Fmt(1).RowHeight = 500;
    Select(1, 0, 8, 2);
    EXPECT_EQ(PerformChecked(otInsertRowsAbove), TPerformResult::Done);
    EXPECT_EQ(Shape(), "before/||#||#||#a1|b1|#a2|b2|#a3|b3|#after/");
    EXPECT_EQ(Fmt(1).RowHeight, 500);
    EXPECT_EQ(Fmt(7).RowHeight, 500);
}

TEST_F(TableOps, ARowBelowTheLastRowHasNoMerges) {
    Row({"a", "b"});
    Row({"", "c"});
    Para("after");
    MergeDown(0, 3, 0);
    doc.SetCaret(4, 0);
    EXPECT_EQ(PerformChecked(otInsertRowsBelow), TPerformResult::Done);
    EXPECT_EQ(Shape(), "a|b|#|c|#||#after/");
    EXPECT_FALSE(Fmt(6).Cells[0].Merged);
    EXPECT_TRUE(Fmt(3).Cells[0].Merged);
}

TEST_F(TableOps, TheWindowsMarkersInsertARowOrAColumn) {
    Row({"a", "b"});
    Para("after");
    doc.TableInsertion = {1, 0, doc.GetTableRow(0), doc.GetTableRow(0), 0};
    EXPECT_EQ(PerformChecked(otInsertRowOrColumn), TPerformResult::Done);
    EXPECT_EQ(Shape(), "||#a|b|#after/");
    doc.TableInsertion = {2, 0, nullptr, nullptr, 1440};
    EXPECT_EQ(PerformChecked(otInsertRowOrColumn), TPerformResult::Done);
    EXPECT_EQ(Shape(), "|||#a||b|#after/");
    // A new cell as wide as the others: the narrow table grows by it.
    EXPECT_EQ(Edge(4, 0), 1440);
    EXPECT_EQ(Edge(4, 1), 2880);
    EXPECT_EQ(Edge(4, 2), 4320);
}

TEST_F(TableOps, AColumnBesideSelectedColumnsSharesTheirWidth) {
    Row({"a1", "b1", "c1"}); // 0-3
    Row({"a2", "b2", "c2"}); // 4-7
    Para("after");
    doc.Selection->SetCount(0);
    doc.Selection->Insert(0, {{1, 0, 0, 0}, {2, 3, 0, 0}});
    doc.Selection->Insert(1, {{5, 0, 0, 0}, {6, 3, 0, 0}});
    doc.UpdateSelectionFormat();
    ASSERT_EQ(doc.GetTableSelectionKind(), 1);
    // At the block's left edge: the new cell is a third of the block's 2880 twips, and each
    // selected cell gives up a third of its own width, so the table keeps its width.
    doc.TableInsertion = {2, 0, nullptr, nullptr, 1440};
    EXPECT_EQ(PerformChecked(otInsertRowOrColumn), TPerformResult::Done);
    EXPECT_EQ(Shape(), "a1||b1|c1|#a2||b2|c2|#after/");
    for (int32_t row : {4, 9}) {
        EXPECT_EQ(Edge(row, 0), 1440);
        EXPECT_EQ(Edge(row, 1), 2400);
        EXPECT_EQ(Edge(row, 2), 3360);
        EXPECT_EQ(Edge(row, 3), 4320);
    }
    // Cells that would end up narrower than 180 twips take the ordinary width instead.
    doc.UndoAll();
    Fmt(3).Cells[1].RightEdge = Fmt(7).Cells[1].RightEdge = 1700;
    Fmt(3).Cells[2].RightEdge = Fmt(7).Cells[2].RightEdge = 1960;
    doc.Selection->SetCount(0);
    doc.Selection->Insert(0, {{1, 0, 0, 0}, {2, 3, 0, 0}});
    doc.Selection->Insert(1, {{5, 0, 0, 0}, {6, 3, 0, 0}});
    doc.UpdateSelectionFormat();
    EXPECT_EQ(PerformChecked(otInsertRowOrColumn), TPerformResult::Done);
    // As wide as the cell that begins at the edge (260), the narrow table growing by it.
    EXPECT_EQ(Edge(4, 1), 1700);
    EXPECT_EQ(Edge(4, 3), 2220);
}

// ---- columns and cells ----

TEST_F(TableOps, ColumnsGoInAtTheSelectionsEdgeAsWideAsTheNarrowestCell) {
    Row({"a1", "b1", "c1"}); // 0-3
    Row({"a2", "b2", "c2"}); // 4-7
    Para("after");
    Fmt(4).Cells[1].RightEdge = 2000; // b2 is 560 wide; c2 1440 + 880
    Fmt(0).Cells[1].RightEdge = 2000;
    Select(1, 0, 2, 3);
    EXPECT_EQ(PerformChecked(otInsertColumnsLeft), TPerformResult::Done);
    EXPECT_EQ(Shape(), "a1|||b1|c1|#a2|||b2|c2|#after/");
    EXPECT_EQ(Cells(0), 5);
    // Two new cells at 1440, each as wide as the narrowest cell right of that edge (b: 560),
    // in every row; the table, far from the margin, grows by them.
    const int32_t edges[] = {1440, 2000, 2560, 3120, 5440};
    for (int32_t row : {0, 6})
        for (int32_t c = 0; c < 5; ++c)
            EXPECT_EQ(Edge(row, c), edges[c]) << row << " " << c;
}

// A column put into a table that fills the text width (8640 twips) takes its width from the
// other columns, so the table stays within the margins; a narrow table grows by the new
// column up to the margin, and one already past the margin keeps its width.
TEST_F(TableOps, InsertedColumnsKeepTheTableWithinTheMargins) {
    ASSERT_EQ(doc.Sections.front()->PageSetup[psTextWidth], 8640);
    const struct {
        const char* Name;
        uint8_t Operation;
        int32_t Width; // of each of the three cells
        int32_t Right; // the table's right edge after
    } cases[] = {
        {"full width, a column right of the caret", otInsertColumnsRight, 2880, 8640},
        {"full width, a column left of the caret", otInsertColumnsLeft, 2880, 8640},
        {"narrow, growing by the new column", otInsertColumnsRight, 1440, 5760},
        {"narrow, growing up to the margin", otInsertColumnsRight, 2400, 8640},
        {"past the margin already", otInsertColumnsLeft, 3600, 10800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Reset();
        RowOf({"a1", "b1", "c1"}, c.Width); // 0-3
        RowOf({"a2", "b2", "c2"}, c.Width); // 4-7
        Para("after");
        doc.SetCaret(1, 0);
        EXPECT_EQ(PerformChecked(c.Operation), TPerformResult::Done);
        ASSERT_EQ(Cells(0), 4);
        for (int32_t row : {0, 5}) {
            EXPECT_EQ(Fmt(row).LeftEdge, 0);
            EXPECT_EQ(Edge(row, 3), c.Right);
        }
        // The four columns share the width equally.
        EXPECT_EQ(Edge(0, 0), c.Right / 4);
        EXPECT_EQ(Edge(0, 1), c.Right / 2);
    }
    // Cells inserted into one row move that row's cells right, as before.
    Reset();
    Row({"a1", "b1"}); // 0-2
    Row({"a2", "b2"}); // 3-5
    Para("after");
    doc.SetCaret(0, 0);
    EXPECT_EQ(InsertCells(0), TPerformResult::Done);
    EXPECT_EQ(Edge(0, 2), 4320);
    EXPECT_EQ(Edge(4, 1), 2880);
}

TEST_F(TableOps, AColumnPastTheCellLimitIsRefusedWithTheMessage) {
    Row({"a", "b"});
    Para("after");
    doc.SetCaret(0, 0);
    for (int i = 0; i < 60; ++i)
        ASSERT_EQ(doc.Perform(otInsertColumnsRight), TPerformResult::Done) << i;
    ASSERT_EQ(Cells(0), 62);
    // Two more columns would make 64: the message, and nothing changes.
    Select(0, 0, 1, 1);
    DefaultMessageBox().Asked.clear();
    EXPECT_EQ(PerformChecked(otInsertColumnsLeft), TPerformResult::Nothing);
    ASSERT_EQ(DefaultMessageBox().Asked.size(), 1u);
    EXPECT_EQ(DefaultMessageBox().Asked[0].Text, COLUMN_LIMIT_MESSAGE);
    EXPECT_EQ(Cells(0), 62);
    doc.ClearSelection(0);
    doc.SetCaret(0, 0);
    EXPECT_EQ(PerformChecked(otInsertColumnsLeft), TPerformResult::Done);
    EXPECT_EQ(Cells(0), 63);
    EXPECT_EQ(PerformChecked(otInsertColumnsLeft), TPerformResult::Nothing);
    EXPECT_EQ(InsertCells(0), TPerformResult::Nothing);
    EXPECT_EQ(Split(2, 1), TPerformResult::Nothing);
    EXPECT_EQ(Cells(0), 63);
}

TEST_F(TableOps, InsertedCellsShiftTheRowRightOrTheColumnDown) {
    Row({"a1", "b1"}); // 0-2
    Row({"a2", "b2"}); // 3-5
    Para("after");
    doc.SetCaret(3, 0);
    EXPECT_EQ(InsertCells(0), TPerformResult::Done);
    EXPECT_EQ(Shape(), "a1|b1|#|a2|b2|#after/");
    EXPECT_EQ(Cells(0), 2);
    EXPECT_EQ(Cells(3), 3);

    doc.UndoAll();
    doc.ClearSelection(0);
    doc.SetCaret(1, 0);
    EXPECT_EQ(InsertCells(1), TPerformResult::Done);
    EXPECT_EQ(Shape(), "a1||#a2|b1|#|b2|#after/");
}

// ---- deleting ----

TEST_F(TableOps, DeletingCellsShiftsUpOrLeftOrTakesWholeRows) {
    Row({"a1", "b1"}); // 0-2
    Row({"a2", "b2"}); // 3-5
    Row({"a3", "b3"}); // 6-8
    Para("after");
    struct Case {
        uint8_t kind;
        int32_t sp, so, ep, eo; // selection; sp < 0: caret at so
        const char* shape;
    } cases[] = {
        {0, -1, 0, 0, 0, "a2|b1|#a3|b2|#|b3|#after/"}, // shift up from a1
        {1, -1, 4, 0, 0, "a1|b1|#a2|#a3|b3|#after/"},  // b2 out, shift left
        {1, 3, 0, 4, 2, "a1|b1|#a3|b3|#after/"},       // every cell of a row: the row
        {2, -1, 4, 0, 0, "a1|b1|#a3|b3|#after/"},      // the caret's row
        {3, -1, 4, 0, 0, "after/"},                    // the table
    };
    for (const Case& c : cases) {
        doc.UndoAll();
        doc.ClearSelection(0);
        if (c.sp < 0)
            doc.SetCaret(c.so, 0);
        else
            Select(c.sp, c.so, c.ep, c.eo);
        EXPECT_EQ(DeleteCells(c.kind), TPerformResult::Done) << c.shape;
        EXPECT_EQ(Shape(), c.shape);
    }
    doc.UndoAll();
    doc.SetCaret(4, 0);
    DeleteCells(1);
    EXPECT_EQ(Edge(3, 0), 1440) << "the row keeps the left cell's width";
}

// Every note's reference is a field of the document, and the other way round.
std::string CheckNoteLinks(const TDoc& doc) {
    auto live = [&](const TField* f) {
        return std::any_of(doc.Fields.begin(), doc.Fields.end(),
                           [&](const auto& own) { return own.get() == f; });
    };
    std::string out;
    for (const auto& f : doc.Fields) {
        if (f->Kind == fkNote && !live(f->Reference)) out += "a note without its reference\n";
        if (f->Kind == fkNoteReference && !live(f->Note)) out += "a reference without its note\n";
    }
    return out;
}

TEST_F(TableOps, DeletingARowTakesTheNotesItsCellsReferTo) {
    const char* file = "{\\rtf1\\ansi\\pard before{\\super\\chftn}{\\footnote\\pard one\\par}\\par "
                       "\\trowd\\cellx1000\\cellx2000\\intbl a{\\super\\chftn}{\\footnote\\pard "
                       "two\\par}\\cell b\\cell\\row\\trowd\\cellx1000\\cellx2000\\intbl c\\cell "
                       "d\\cell\\row\\pard after\\par}";
    auto notes = [&] {
        return std::count_if(doc.Fields.begin(), doc.Fields.end(),
                             [](const auto& f) { return f->Kind == fkNote; });
    };
    for (bool hidden : {false, true}) {
        Reset();
        doc.Fields.clear(); // the reader adds to what is there
        doc.RebuildFieldIndex();
        ASSERT_TRUE(LoadRtfFromMemory(doc, file).Ok());
        doc.SetFlag(flHidden, hidden);
        ASSERT_EQ(notes(), 2);
        uint8_t wholeRows = 2;
        doc.ClearSelection(0);
        doc.SetCaret(1, 0);
        if (hidden)
            doc.Perform(otDeleteTableCells, {&wholeRows});
        else
            DeleteCells(wholeRows);
        EXPECT_EQ(notes(), 1) << "hidden " << hidden;
        EXPECT_EQ(CheckNoteLinks(doc), "");
        // Another row operation reorders the notes over what is left.
        doc.SetCaret(1, 0);
        doc.Perform(otInsertRowsBelow);
        EXPECT_EQ(CheckNoteLinks(doc), "");
        if (hidden) continue;
        doc.UndoAll();
        EXPECT_EQ(notes(), 2);
        EXPECT_EQ(CheckNoteLinks(doc), "");
    }
}

// ---- merging ----

TEST_F(TableOps, MergingJoinsContentAndDropsEmptyCells) {
    Row({"a", "b", "", "d"}); // 0-4
    Para("after");
    Select(0, 0, 1, 1);
    EXPECT_EQ(PerformChecked(otMergeCells), TPerformResult::Done);
    EXPECT_EQ(Shape(), "a/b||d|#after/");
    EXPECT_EQ(Edge(0, 0), 2880);
    EXPECT_FALSE(Fmt(0).Cells[0].Merged) << "a one-row merge keeps no marks";
    // An empty cell merged with one that has content leaves no empty paragraph.
    doc.ClearSelection(0);
    Select(2, 0, 3, 1);
    EXPECT_EQ(PerformChecked(otMergeCells), TPerformResult::Done);
    EXPECT_EQ(Shape(), "a/b|d|#after/");
}

TEST_F(TableOps, MergingABlockMarksTheRowsAndMovesTheContentUp) {
    Row({"a1", "b1", "c1"}); // 0-3
    Row({"a2", "b2", "c2"}); // 4-7
    Para("after");
    Select(0, 0, 1, 2);
    doc.Selection->Insert(1, {{4, 0, 0, 0}, {5, 2, 0, 0}});
    EXPECT_TRUE(doc.GetMergeBlock().Possible);
    EXPECT_EQ(PerformChecked(otMergeCells), TPerformResult::Done);
    EXPECT_EQ(Shape(), "a1/b1/a2/b2|c1|#|c2|#after/");
    const TRowFormat& top = Fmt(0);
    EXPECT_EQ(top.CellCount, 2);
    EXPECT_TRUE(top.Cells[0].MergeFirst && top.Cells[0].Merged);
    const TRowFormat& below = Fmt(6);
    EXPECT_TRUE(below.Cells[0].Merged && !below.Cells[0].MergeFirst);
    EXPECT_EQ(below.Cells[0].RightEdge, 2880);
}

TEST_F(TableOps, OnlyABlockOfCellsMerges) {
    Row({"a1", "b1"}); // 0-2
    Row({"a2", "b2"}); // 3-5
    Row({"a3", "b3"}); // 6-8
    Para("after");
    struct Case {
        const char* what;
        std::vector<TDocRange> ranges;
        uint8_t reason;
    } cases[] = {
        {"one cell", {{{0, 0, 0, 0}, {0, 1, 0, 0}}}, 49},
        {"rows 1 and 3", {{{0, 0, 0, 0}, {0, 3, 0, 0}}, {{6, 0, 0, 0}, {6, 3, 0, 0}}}, 50},
        {"different left edges", {{{0, 0, 0, 0}, {0, 3, 0, 0}}, {{4, 0, 0, 0}, {4, 3, 0, 0}}}, 50},
        {"only row ends", {{{2, 0, 0, 0}, {2, 1, 0, 0}}, {{5, 0, 0, 0}, {5, 1, 0, 0}}}, 8},
    };
    for (const Case& c : cases) {
        doc.Selection->SetCount(0);
        for (const TDocRange& r : c.ranges)
            doc.Selection->Insert(doc.Selection->GetCount(), r);
        doc.UpdateSelectionFormat();
        const TMergeBlock block = doc.GetMergeBlock();
        EXPECT_FALSE(block.Possible) << c.what;
        EXPECT_EQ(block.Reason, c.reason) << c.what;
        EXPECT_EQ(PerformChecked(otMergeCells), TPerformResult::Nothing) << c.what;
    }
}

// ---- splitting ----

TEST_F(TableOps, SplittingSharesTheParagraphsAndTheWidth) {
    Para(In(Times()).Text("p1").ParMark(), DefaultCellParFormat);
    Para(In(Times()).Text("p2").ParMark(), DefaultCellParFormat);
    Add(In(Times()).Text("p3").Rec(ccCellEnd, 0), DefaultCellParFormat);
    Add(In(Times()).Text("q").Rec(ccCellEnd, 0), DefaultCellParFormat);
    doc.Rows.push_back(std::make_unique<TTableRow>(&doc));
    TTableRow* row = doc.Rows.back().get();
    row->Format.CellCount = 2;
    row->Format.Cells[0].RightEdge = 600;
    row->Format.Cells[1].RightEdge = 2000;
    Add(In(Times()).Rec(ccRowEnd, static_cast<int32_t>(row->Handle())), DefaultCellParFormat);
    Para("after");
    doc.SetCaret(0, 0);
    EXPECT_EQ(Split(2, 1), TPerformResult::Done);
    EXPECT_EQ(Shape(), "p1/p2|p3|q|#after/");
    EXPECT_EQ(Edge(0, 0), 300);
    EXPECT_EQ(Edge(0, 1), 600);

    doc.UndoAll();
    doc.SetCaret(0, 0);
    EXPECT_EQ(Split(4, 1), TPerformResult::Done);
    EXPECT_EQ(Shape(), "p1|p2|p3||q|#after/");
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(Edge(0, c), 150 * (c + 1)) << c;

    doc.UndoAll();
    doc.SetCaret(3, 0);
    EXPECT_EQ(Split(3, 1), TPerformResult::Done);
    EXPECT_EQ(Shape(), "p1/p2/p3|q|||#after/");
}

TEST_F(TableOps, SplittingIntoRowsAddsRowsThatContinueTheOtherCells) {
    Row({"a", "b"}); // 0-2
    Para("after");
    doc.SetCaret(1, 0); // in b
    EXPECT_EQ(Split(2, 2), TPerformResult::Done);
    EXPECT_EQ(Shape(), "a|b||#|||#after/");
    EXPECT_EQ(Cells(0), 3);
    EXPECT_TRUE(Fmt(0).Cells[0].MergeFirst);
    EXPECT_TRUE(Fmt(4).Cells[0].Merged && !Fmt(4).Cells[0].MergeFirst);
    EXPECT_FALSE(Fmt(4).Cells[1].Merged);
}

// ---- cutting and converting ----

TEST_F(TableOps, SplittingATableAtAContinuationKeepsBothPartsConsistent) {
    Row({"a1", "b1"}); // 0-2
    Row({"", "b2"});   // 3-5
    Para("after");
    MergeDown(0, 3, 0);
    doc.SetCaret(4, 0);
    EXPECT_EQ(PerformChecked(otSplitTable), TPerformResult::Done);
    EXPECT_EQ(Shape(), "a1|b1|#/|b2|#after/");
    EXPECT_FALSE(Fmt(0).Cells[0].Merged);
    EXPECT_FALSE(Fmt(4).Cells[0].Merged);
    EXPECT_FALSE(doc.GetParagraph(3)->Format[paInTable]);
    EXPECT_EQ(doc.Caret.Par, 3);
}

TEST_F(TableOps, TextBecomesATable) {
    struct Case {
        std::vector<std::string> paragraphs;
        int32_t columns, rows, separator;
        const char* shape;
    } cases[] = {
        {{"one,two,three,four"}, 3, 1, 44, "one|two|three,four|#after/"},
        {{"a", "b", "c"}, 2, 2, 2, "a|b|#c||#after/"},
        {{"x\ty", "\t\tz"}, 2, 2, 9, "x|y|#|z|#after/"},
        {{"p-q", "r"}, 2, 2, '-', "p|q|#r||#after/"},
    };
    for (const Case& c : cases) {
        Reset();
        for (const std::string& text : c.paragraphs) {
            RunBuilder run = In(Times());
            for (char ch : text) {
                if (ch == '\t')
                    run.Rec(ccSpecialChar, scTab);
                else
                    run.Text(std::string(1, ch));
            }
            Para(run.ParMark());
        }
        Para("after");
        const int32_t last = static_cast<int32_t>(c.paragraphs.size()) - 1;
        Select(0, 0, last, doc.GetParagraph(last)->CharCount() - 1);
        int32_t columns = c.columns, rows = c.rows, separator = c.separator;
        EXPECT_EQ(PerformChecked(otConvertTextToTable, {&columns, &rows, &separator}),
                  TPerformResult::Done)
            << c.shape;
        EXPECT_EQ(Shape(), c.shape);
    }
}

TEST_F(TableOps, TextAcrossASectionBreakBecomesATableInOneSection) {
    TSection* first = SectionBreakPara("a,b");
    first->PageSetup[psLeft] = 2000;
    first->PageSetup[psTextWidth] -= 200;
    Para("c,d");
    Para("after");
    ASSERT_NE(doc.GetSectionOfParagraph(0), doc.GetSectionOfParagraph(1));
    Select(0, 0, 1, 3);
    int32_t columns = 2, rows = 2, comma = 44;
    EXPECT_EQ(PerformChecked(otConvertTextToTable, {&columns, &rows, &comma}),
              TPerformResult::Done);
    EXPECT_EQ(Shape(), "a|b|#c|d|#after/");
    TSection* section = doc.GetSectionOfParagraph(0);
    EXPECT_EQ(section, doc.GetSectionOfParagraph(doc.ParagraphCount() - 1));
    EXPECT_EQ(section->PageSetup[psLeft], 2000) << "the earlier section's formatting stays";
}

TEST_F(TableOps, DeletingAcrossTheTablesEndPutsItsMergesRight) {
    Row({"a", "b"}); // 0-2
    Row({"", "c"});  // 3-5, its first cell continues a
    Para("after");   // 6
    MergeDown(2, 5, 0);
    TDocPosition from{3, 0, 0, 0}, to{6, 2, 0, 0};
    uint16_t flags = 0;
    EXPECT_EQ(PerformChecked(otDeleteText, {nullptr, &from, &to, &flags}), TPerformResult::Done);
    EXPECT_EQ(Shape(), "a|b|#ter/");
    EXPECT_FALSE(Fmt(2).Cells[0].Merged) << "a merge with nothing below is no merge";
}

// Rows moved up or down (Alt+Shift+arrows) leave both tables they touch valid: a header
// row moved below a body row, a row moved away from a vertical merge, a row moved out of
// the table above the paragraph before it.
TEST_F(TableOps, MovedRowsLeaveTheirTablesValid) {
    struct Case {
        const char* Name;
        bool HeaderRow; // else the first cell of the second row continues the first's
        int32_t Caret, Direction;
        const char* Shape;
    } cases[] = {
        {"header row down", true, 1, 1, "before/|d|#a|b|#e|f|#after/"},
        {"continuation down", false, 4, 1, "before/a|b|#e|f|#|d|#after/"},
        {"merge start up out of the table", false, 1, -1, "a|b|#before/|d|#e|f|#after/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Reset();
        Para("before");  // 0
        Row({"a", "b"}); // 1-3
        Row({"", "d"});  // 4-6
        Row({"e", "f"}); // 7-9
        Para("after");   // 10
        if (c.HeaderRow)
            Fmt(1).HeadingRow = 1;
        else
            MergeDown(1, 4, 0);
        ASSERT_EQ(CheckTableInvariants(doc), "");
        doc.SetCaret(c.Caret, 0);
        int32_t direction = c.Direction;
        EXPECT_EQ(PerformChecked(otMoveParagraphs, {&direction}), TPerformResult::Done);
        EXPECT_EQ(Shape(), c.Shape);
    }
}

TEST_F(TableOps, ATableBecomesText) {
    Row({"a1", "b1"}); // 0-2
    Row({"a2", "b2"}); // 3-5
    Para("after");
    int32_t tabs = 9;
    doc.SetCaret(0, 0);
    EXPECT_EQ(PerformChecked(otConvertTableToText, {&tabs}), TPerformResult::Done);
    EXPECT_EQ(Shape(), "a1\\tb1/a2\\tb2/after/");
    EXPECT_TRUE(doc.Rows.empty());
    const TTabTable* stops = TabManager()->Table(doc.GetParagraph(0)->Format[paTabs]);
    ASSERT_NE(stops, nullptr);
    ASSERT_EQ(stops->Count(), 2);
    EXPECT_EQ((*stops)[0] & 0xFFFFFF, 1440);
    EXPECT_EQ((*stops)[1] & 0xFFFFFF, 2880);

    doc.UndoAll();
    int32_t paragraphs = 2;
    doc.SetCaret(0, 0);
    EXPECT_EQ(PerformChecked(otConvertTableToText, {&paragraphs}), TPerformResult::Done);
    EXPECT_EQ(Shape(), "a1/b1/a2/b2/after/");
}

// ---- row records only ----

TEST_F(TableOps, EqualWidthsAndRowsAlignedWithTheRowAbove) {
    Row({"a", "b", "c"});
    Para("after");
    Fmt(0).Cells[0].RightEdge = 500;
    Fmt(0).Cells[1].RightEdge = 700;
    Fmt(0).Cells[2].RightEdge = 3000;
    doc.SetCaret(0, 0);
    EXPECT_EQ(PerformChecked(otEqualizeColumnWidths), TPerformResult::Done);
    EXPECT_EQ(Edge(0, 0), 1000);
    EXPECT_EQ(Edge(0, 1), 2000);
    EXPECT_EQ(Edge(0, 2), 3000);
}

TEST_F(TableOps, ARowIsAlignedWithThePreviousOnlyWithinTenPercent) {
    Row({"a", "b"}); // 0-2, width 2880
    Row({"c"});      // 3-4
    Para("after");
    struct Case {
        int32_t width;
        bool aligned;
    } cases[] = {{2700, true}, {2500, false}, {0, false}};
    for (const Case& c : cases) {
        doc.UndoAll();
        Fmt(3).LeftEdge = 0;
        Fmt(3).Cells[0].RightEdge = c.width;
        int32_t at = 3;
        PerformChecked(otAlignTableWithPrevious, {&at});
        EXPECT_EQ(Edge(3, 0) == 2880, c.aligned) << c.width;
    }
}

TEST_F(TableOps, FormattingRowsSnapsNearEdgesAndChangesOnlyTheRowsThatDiffer) {
    RowOf({"a", "b"}); // 0-2, edges 1440 and 2880
    RowOf({"c", "d"}); // 3-5
    Para("after");
    doc.ClearUndoHistory();
    const TRowFormat top = Fmt(2), bottom = Fmt(5);
    struct Case {
        const char* name;
        void (*edit)(TRowFormat& top, TRowFormat& bottom);
        void (*expect)(const TRowFormat& top, const TRowFormat& bottom);
    } cases[] = {
        {"every row changes",
         [](TRowFormat& t, TRowFormat& b) { t.Shading = b.Shading = 0x00FF00; },
         [](const TRowFormat& t, const TRowFormat& b) {
             EXPECT_EQ(t.Shading, 0x00FF00);
             EXPECT_EQ(b.Shading, 0x00FF00);
         }},
        {"an edge two twips off the grid goes onto it",
         [](TRowFormat& t, TRowFormat&) {
             t.Shading = 0x0000FF;
             t.Cells[0].RightEdge = 1442;
         },
         [](const TRowFormat& t, const TRowFormat& b) {
             EXPECT_EQ(t.Shading, 0x0000FF);
             EXPECT_EQ(t.Cells[0].RightEdge, 1440);
             EXPECT_EQ(b.Shading, AUTOMATIC_COLOR);
         }},
        {"one row of two changes", [](TRowFormat&, TRowFormat& b) { b.RowHeight = 400; },
         [](const TRowFormat& t, const TRowFormat& b) {
             EXPECT_EQ(b.RowHeight, 400);
             EXPECT_EQ(t.RowHeight, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.UndoAll();
        ASSERT_TRUE(Fmt(2) == top && Fmt(5) == bottom);
        TRowFormatRequest request;
        request.Rows = {doc.GetTableRow(2), doc.GetTableRow(5)};
        request.Formats = {top, bottom};
        c.edit(request.Formats[0], request.Formats[1]);
        request.TableParagraph = 0;
        EXPECT_EQ(PerformChecked(otFormatRows, {&request}), TPerformResult::Done);
        c.expect(Fmt(2), Fmt(5));
    }
}

TEST_F(TableOps, EqualRowHeightsComeFromTheLaidOutTable) {
    Row({"a"});
    Row({"b"});
    Para("after");
    Fmt(2).RowHeight = 1000;
    doc.PaginateAll();
    doc.SetCaret(0, 0);
    EXPECT_EQ(PerformChecked(otEqualizeRowHeights), TPerformResult::Done);
    EXPECT_EQ(Fmt(0).RowHeight, Fmt(2).RowHeight);
    EXPECT_GE(Fmt(0).RowHeight, 500);
}

// ---- the pages after a row operation ----

// A long table in a view that shows a page of its middle: an operation lays out only the pages
// around the view at once, the rest later. Whatever was laid out when, the pages start where a
// layout from scratch starts them, through rows of several lines, a heading row, a vertical
// merge, a row that may not split and a row that keeps with the next.
TEST_F(TableOps, PagesAfterARowOperationStartWhereAFreshLayoutStartsThem) {
    constexpr int32_t kRows = 240;
    const std::string_view tall = "word word word word word word word word word word word";
    for (int32_t r = 0; r < kRows; ++r)
        Row({r % 7 == 3 ? tall : std::string_view("a"), "b", r % 11 == 5 ? tall : "c"});
    Para("after");
    const auto first = [](int32_t row) { return row * 4; };
    Fmt(first(0)).HeadingRow = 1;
    MergeDown(first(100), first(101), 1);
    MergeDown(first(101), first(102), 1);
    Fmt(first(101)).Cells[1].MergeFirst = 0;
    Fmt(first(130)).CantSplit = 1;
    doc.GetParagraph(first(140))->Format[paKeepWithNext] = 1;
    ASSERT_EQ(CheckTableInvariants(doc), "");

    TRecordingDocView view(1000, 800);
    doc.View = &view;
    const auto pageStarts = [&] {
        std::vector<std::pair<int32_t, int32_t>> starts;
        for (const TPage* page : doc.Pages) {
            const TLine* line = page->FirstLine(1 << akMain);
            starts.emplace_back(line && line->Paragraph ? line->Paragraph->Index : -1,
                                line ? line->FirstChar : -1);
        }
        return starts;
    };
    const auto fresh = [&] {
        doc.InvalidateAllLines();
        doc.ClearPages();
        doc.Pagination.Complete = false;
        doc.PaginateAll();
        return pageStarts();
    };
    doc.PaginateAll();
    ASSERT_GE(doc.Pages.size(), 8u);
    const auto atRow = [&](int32_t row) {
        doc.ClearSelection(0);
        doc.SetCaret(first(row), 0);
        doc.ScrollToCaret(0);
        doc.PaintView(nullptr, nullptr);
    };
    uint8_t wholeRow = 2;
    const struct {
        const char* Name;
        std::function<void()> Step;
    } steps[] = {
        {"insert a row",
         [&] {
             atRow(120);
             doc.Perform(otInsertRowsBelow);
         }},
        {"undo", [&] { doc.Undo(true); }},
        {"redo", [&] { doc.Redo(); }},
        {"delete a row",
         [&] {
             atRow(60);
             doc.Perform(otDeleteTableCells, {&wholeRow});
         }},
        {"undo", [&] { doc.Undo(true); }},
        {"redo", [&] { doc.Redo(); }},
        {"insert a row above the merge",
         [&] {
             atRow(99);
             doc.Perform(otInsertRowsBelow);
         }},
        {"undo", [&] { doc.Undo(true); }},
    };
    for (const auto& step : steps) {
        step.Step();
        EXPECT_FALSE(doc.Pagination.Complete) << step.Name << ": only the pages near the view";
        doc.PaginateAll();
        const auto laidOut = pageStarts();
        EXPECT_EQ(laidOut, fresh()) << step.Name;
    }
    doc.View = nullptr;
}

// ---- what the dialog proposes ----

TEST_F(TableOps, TheSeparatorIsTheOneEveryParagraphHoldsEquallyOften) {
    struct Case {
        std::vector<RunBuilder> paragraphs;
        int32_t separator;
    } cases[] = {
        {{In(Times()).Text("a,b,c"), In(Times()).Text("d,e,f"), In(Times()).Text("g,h,i")}, 44},
        {{In(Times()).Text("a-b"), In(Times()).Text("c").Rec(ccSpecialChar, scEnDash).Text("d")},
         '-'},
        {{In(Times()).Text("a").Rec(ccSpecialChar, scTab).Rec(ccSpecialChar, scTab),
          In(Times())
              .Rec(ccSpecialChar, scTab)
              .Rec(ccSpecialChar, scTab)
              .Rec(ccSpecialChar, scTab)},
         2},
    };
    for (Case& c : cases) {
        Reset();
        for (RunBuilder& run : c.paragraphs)
            Para(run.ParMark());
        const int32_t last = doc.ParagraphCount() - 1;
        Select(0, 0, last, doc.GetParagraph(last)->CharCount() - 1);
        EXPECT_EQ(DetectTableSeparator(doc), c.separator);
    }
}

} // namespace

// Tables as files give them, damaged ones too: every operation leaves a valid model that
// keeps the invariants, and undoes and redoes exactly.
TEST_F(TableOps, EveryOperationOnReadTablesKeepsTheModelValid) {
    const char* files[] = {
        // Horizontal and vertical merges, a cell of two paragraphs.
        "{\\rtf1\\ansi\\trowd\\clvmgf\\cellx1000\\cellx2000\\cellx3000\\intbl a\\cell b\\par "
        "b2\\cell c\\cell\\row\\trowd\\clvmrg\\cellx1000\\cellx2000\\cellx3000\\intbl\\cell "
        "d\\cell e\\cell\\row\\pard after\\par}",
        // Rows of different edges, one a twip off.
        "{\\rtf1\\ansi\\trowd\\cellx1441\\cellx2880\\intbl a\\cell b\\cell\\row\\trowd\\cellx1440"
        "\\cellx2000\\cellx2880\\intbl c\\cell d\\cell e\\cell\\row\\pard after\\par}",
        // A continuation with no start, a table at the end of the text.
        "{\\rtf1\\ansi\\trowd\\clvmrg\\cellx1000\\cellx2000\\intbl x\\cell y\\cell\\row}",
    };
    const uint8_t types[] = {otInsertRowsAbove,      otInsertRowsBelow,    otInsertColumnsLeft,
                             otInsertColumnsRight,   otMergeCells,         otSplitTable,
                             otEqualizeColumnWidths, otEqualizeRowHeights, otConvertTableToText};
    for (const char* file : files) {
        for (uint8_t type : types) {
            Reset();
            ASSERT_TRUE(LoadRtfFromMemory(doc, file).Ok());
            doc.SetFlag(flHidden, false);
            doc.ClearSelection(0);
            doc.SetCaret(0, 0);
            SCOPED_TRACE(std::string(file).substr(0, 40) + " type " + std::to_string(type));
            PerformChecked(type);
            for (uint8_t kind : {0, 1, 2, 3}) {
                if (!doc.GetParagraph(0)->Format[paInTable]) break;
                doc.SetCaret(0, 0);
                PerformChecked(otDeleteTableCells, {&kind});
            }
            doc.SetCaret(0, 0);
            Split(2, 2);
            InsertCells(1);
        }
    }
}
