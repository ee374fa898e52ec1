// What the command states ask of the selection: paragraphs, cells and the table commands'
// tests over a real table.

#include "engine/layout/CommandQueries.h"
#include "engine/model/TableRow.h"
#include "tests/engine/TextFixture.h"

using namespace vel;
using namespace vel::test;

namespace {

class CommandQueries : public TextTest {
protected:
    // 0 "before"; rows of cells a, b, c at 1-4, 5-8, 9-12 (the last of each the row-end
    // paragraph); 13 "after".
    void MakeTable() {
        Body("before");
        for (const char* n : {"1", "2", "3"})
            Row({std::string("a") + n, std::string("b") + n, std::string("c") + n});
        Body("after");
    }
    // A Ctrl multiple selection of two ranges.
    void SelectTwo(int32_t first, int32_t second) {
        doc.SetSelection(first, 0, first, 1, 0);
        doc.StoreSelectionBase();
        doc.SetSelection(second, 0, second, 1, TDoc::ssAddToBase);
    }
};

TEST_F(CommandQueries, SelectionAcrossParagraphsAndCells) {
    MakeTable();
    doc.SetSelection(0, 0, 0, 3, 0);
    EXPECT_FALSE(SelectionSpansParagraphs(doc));
    EXPECT_FALSE(SelectionEndsInDifferentCells(doc));
    doc.SetSelection(6, 0, 6, 1, 0);
    EXPECT_FALSE(SelectionEndsInDifferentCells(doc));
    doc.SetSelection(6, 0, 7, 1, 0);
    EXPECT_TRUE(SelectionSpansParagraphs(doc));
    EXPECT_TRUE(SelectionEndsInDifferentCells(doc));
    EXPECT_EQ(GetSelectedRowOrdinals(doc), (std::vector<int32_t>{1}));
}

TEST_F(CommandQueries, TableCommandsRefuseWithTheirReasons) {
    MakeTable();
    uint8_t reason = 0;
    // Rows to distribute.
    doc.SetSelection(6, 0, 6, 1, 0);
    EXPECT_FALSE(CanDistributeRows(doc, reason));
    EXPECT_EQ(reason, 52) << "one row";
    SelectTwo(2, 10);
    EXPECT_FALSE(CanDistributeRows(doc, reason));
    EXPECT_EQ(reason, 51) << "rows 1 and 3";
    doc.SetSelection(6, 1, 11, 1, 0); // the block b..c of rows 2 and 3
    EXPECT_TRUE(CanDistributeRows(doc, reason));

    // Cells to merge: a rectangle of two or more.
    EXPECT_TRUE(CanMergeCells(doc, reason));
    doc.SetSelection(6, 0, 6, 1, 0);
    EXPECT_FALSE(CanMergeCells(doc, reason));
    EXPECT_EQ(reason, 49);
    SelectTwo(2, 7);
    EXPECT_FALSE(CanMergeCells(doc, reason));
    EXPECT_EQ(reason, 50) << "b1 and c2 are no rectangle";

    // Header rows: from the first row, or right below a header row.
    doc.SetSelection(6, 0, 6, 1, 0);
    EXPECT_FALSE(CanRepeatHeaderRows(doc));
    doc.SetSelection(2, 0, 2, 1, 0);
    EXPECT_TRUE(CanRepeatHeaderRows(doc));
    doc.Rows[0]->Format.HeadingRow = 1;
    doc.SetSelection(6, 0, 6, 1, 0);
    EXPECT_TRUE(CanRepeatHeaderRows(doc));

    // The caret row's vertically merged cells refuse pasting columns into it.
    doc.Rows[1]->Format.Cells[0].MergeFirst = doc.Rows[1]->Format.Cells[0].Merged = 1;
    doc.Rows[2]->Format.Cells[0].Merged = 1;
    EXPECT_EQ(CountMergedCellsOfRow(doc, 6), 1);
    EXPECT_EQ(CountMergedCellsOfRow(doc, 2), 0);
    EXPECT_EQ(CountMergedCellsOfRow(doc, 0), 0) << "outside tables";
    // Columns: a merged row must match the row below it.
    doc.ClearSelection(0);
    doc.SetCaret(6, 0);
    EXPECT_TRUE(CanDistributeColumns(doc, reason));
    doc.Rows[2]->Format.Cells[1].RightEdge += 200;
    EXPECT_FALSE(CanDistributeColumns(doc, reason));
    EXPECT_EQ(reason, 56);
}

} // namespace
