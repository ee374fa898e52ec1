// The Table menu's commands on a document: Insert Table and its remembered size, the
// conversion it becomes with a selection, Split Cells with 1 x 1, Delete Cells without a
// dialog for whole rows, Repeat as header row on and off, and the cell alignment grid.

#include "shell/TableCommands.h"

#include "core/Settings.h"
#include "engine/layout/CommandQueries.h"
#include "shell/Command.h"
#include "tests/engine/TableTestSupport.h"
#include "ui/MessageBox.h"

namespace vel::test {
namespace {

// Drives table commands by number against a document built in memory and compares the outcome with
// a short text picture of it. Each test lays out rows and paragraphs, queues with Answer what the
// dialog would return, then calls Run, which executes the command and checks the table structure.
// An answer must be queued before the command that uses it. The options, the dialog service and
// the command document are shared beyond one test, so SetUp and TearDown set, clear and restore
// them. The merge test runs no command and compares two queries directly.
class TableCommandsTest : public TableEditTest {
protected:
    void SetUp() override {
        TableEditTest::SetUp();
        // The commands write their last used sizes and flags into these options, so TearDown puts
        // this copy back for the tests that follow.
        saved_ = Options().Internal;
        RegisterTableCommands(manager);
        PushCommandDocument(&doc);
        dialogs().Answers.clear();
        dialogs().Asked.clear();
    }
    void TearDown() override {
        PopCommandDocument();
        Options().Internal = saved_;
        dialogs().Answers.clear();
        TableEditTest::TearDown();
    }
    static TTableDialogService& dialogs() { return TableDialogs(); }
    // T must be the very type the command hands to its dialog, because the void pointer is cast
    // without a check. Returning true stands for OK; a command that finds no answer queued is
    // treated as cancelled.
    template <class T> void Answer(std::function<void(T&)> fill) {
        dialogs().Answers.push_back([fill](void* request) {
            fill(*static_cast<T*>(request));
            return true;
        });
    }
    void Run(int32_t id) {
        // A failed ASSERT_TRUE leaves only this helper, and the calling test goes on. Execute also
        // returns true when the dialog is cancelled or the command refuses with a message, so
        // tests check the effect separately.
        ASSERT_TRUE(manager.Execute(id)) << id;
        EXPECT_EQ(CheckTableInvariants(doc), "") << id;
    }
    TCommandManager manager;

private:
    TInternalOptions saved_;
};

TEST_F(TableCommandsTest, InsertTableRemembersItsSizeAndUndoesInOneStep) {
    Para("text");
    Options().Internal.InsTableCols = Options().Internal.InsTableRows = 5;
    doc.SetCaret(0, 0);
    Answer<TInsertTableRequest>([](TInsertTableRequest& r) {
        EXPECT_EQ(r.Mode, 0);
        EXPECT_EQ(r.Columns, 5);
        EXPECT_EQ(r.Rows, 5);
        r.Columns = 3;
        r.Rows = 2;
    });
    Run(15900);
    // A bar ends a cell, # ends a row and a slash ends an ordinary paragraph, so two rows of three
    // empty cells read |||#|||#.
    EXPECT_EQ(Shape(), "|||#|||#text/");
    EXPECT_EQ(Options().Internal.InsTableCols, 3);
    EXPECT_EQ(Options().Internal.InsTableRows, 2);
    doc.Undo(true);
    EXPECT_EQ(Shape(), "text/");
    // Cancel changes nothing.
    Run(15900);
    EXPECT_EQ(Shape(), "text/");
}

TEST_F(TableCommandsTest, WithTextSelectedInsertTableConvertsAndKeepsTheSize) {
    Para("a,b");
    Para("c,d");
    Para("after");
    Options().Internal.InsTableCols = 4;
    Select(0, 0, 1, 3);
    Answer<TInsertTableRequest>([](TInsertTableRequest& r) {
        EXPECT_EQ(r.Mode, 1);
        r.Columns = 2;
        r.Rows = 2;
        // 44 is the character code of the comma, at which "a,b" and "c,d" each fall into two
        // cells.
        r.Separator = 44;
    });
    Run(15900);
    EXPECT_EQ(Shape(), "a|b|#c|d|#after/");
    // The conversion used 2 columns, yet the remembered 4 stays: only a plain insertion updates
    // the size.
    EXPECT_EQ(Options().Internal.InsTableCols, 4);
}

TEST_F(TableCommandsTest, SeveralFragmentsAreRefusedBeforeTheDialog) {
    Para("one");
    Para("two");
    Select(0, 0, 0, 2);
    // Adds a second fragment in "two" beside the one in "one", which is what the command has to
    // refuse.
    doc.Selection->Insert(1, {{1, 0, 0, 0}, {1, 2, 0, 0}});
    DefaultMessageBox().Asked.clear();
    Run(15900);
    EXPECT_TRUE(dialogs().Asked.empty());
    ASSERT_EQ(DefaultMessageBox().Asked.size(), 1u);
    EXPECT_EQ(DefaultMessageBox().Asked[0].Text, MultipleFragmentsMessage);
}

TEST_F(TableCommandsTest, SplitCellsOneByOneSplitsNothingAndProposesTwoColumns) {
    Row({"a", "b"});
    Para("after");
    doc.SetCaret(0, 0);
    Answer<std::pair<int32_t*, int32_t*>>([](auto& counts) {
        *counts.first = 1;
        *counts.second = 1;
    });
    Run(16111);
    EXPECT_EQ(Shape(), "a|b|#after/");
    EXPECT_EQ(Options().Internal.SplitCellsCols, 2);
    // A 1 x 1 split must not even leave an empty undo step.
    EXPECT_FALSE(doc.CanUndo());
    Answer<std::pair<int32_t*, int32_t*>>([](auto& counts) {
        // The first count is the columns, the second the rows. Only the rows are overwritten, so
        // the proposed 2 columns stand and "a" gains one empty neighbour.
        EXPECT_EQ(*counts.first, 2);
        *counts.second = 1;
    });
    Run(16111);
    EXPECT_EQ(Shape(), "a||b|#after/");
}

TEST_F(TableCommandsTest, DeleteCellsAsksOnlyForCellsAndRemembersTheDirection) {
    Row({"a1", "b1"}); // 0-2
    Row({"a2", "b2"}); // 3-5
    Para("after");
    // Paragraph 2 is the end mark of the first row, after cells 0 and 1; ending at offset 1 takes
    // the mark in and makes the row whole.
    doc.SetSelection(0, 0, 2, 1, 0); // the first row, whole
    Run(16150);
    EXPECT_TRUE(dialogs().Asked.empty());
    EXPECT_EQ(Shape(), "a2|b2|#after/");

    doc.SetCaret(0, 0);
    Answer<bool>([](bool& left) {
        EXPECT_FALSE(left);
        left = true;
    });
    Run(16150);
    EXPECT_EQ(Shape(), "b2|#after/");
    // Bit 13 keeps the choice of closing up to the left.
    EXPECT_NE(Options().Internal.InternalFlags & (1 << 13), 0);
}

TEST_F(TableCommandsTest, RepeatAsHeaderRowTurnsTheTopRowsOnAndOff) {
    Row({"a"}); // 0-1
    Row({"b"}); // 2-3
    Row({"c"}); // 4-5
    Para("after");
    // Each row takes two paragraphs, cell and end mark, so rows start at 0, 2 and 4. The selection
    // ends in the second row's cell and touches two rows.
    doc.SetSelection(0, 0, 2, 1, 0);
    Run(16190);
    EXPECT_TRUE(doc.GetTableRow(0)->Format.HeadingRow);
    EXPECT_TRUE(doc.GetTableRow(2)->Format.HeadingRow);
    EXPECT_FALSE(doc.GetTableRow(4)->Format.HeadingRow);
    Run(16190);
    EXPECT_FALSE(doc.GetTableRow(0)->Format.HeadingRow);
    EXPECT_FALSE(doc.GetTableRow(2)->Format.HeadingRow);
    // A row below a body row never becomes a header row.
    doc.SetSelection(4, 0, 4, 1, 0);
    Run(16190);
    EXPECT_FALSE(doc.GetTableRow(4)->Format.HeadingRow);
    // The top row of three header rows turned off: the two below it follow.
    doc.SetSelection(0, 0, 4, 1, 0);
    Run(16190);
    ASSERT_TRUE(doc.GetTableRow(4)->Format.HeadingRow);
    doc.SetCaret(0, 0);
    Run(16190);
    for (int32_t row : {0, 2, 4})
        EXPECT_FALSE(doc.GetTableRow(row)->Format.HeadingRow) << row;
    // One undo step brings back all three rows, including the two that only followed the top one.
    doc.Undo(true);
    for (int32_t row : {0, 2, 4})
        EXPECT_TRUE(doc.GetTableRow(row)->Format.HeadingRow) << row;
}

TEST_F(TableCommandsTest, TheAlignmentGridSetsCellsAndParagraphs) {
    Row({"a", "b"});
    Para("after");
    doc.SetCaret(1, 0);
    // The offset splits as 5 = 1 * 3 + 2: the 1 is the vertical alignment expected below, the 2
    // the paragraph alignment.
    Run(16120 + 5); // centre vertically, right
    EXPECT_EQ(doc.GetTableRow(0)->Format.Cells[1].VerticalAlignment, 1);
    EXPECT_EQ(doc.GetTableRow(0)->Format.Cells[0].VerticalAlignment, 0);
    EXPECT_EQ(doc.GetParagraph(1)->Format[paAlignment], 2);
    EXPECT_EQ(doc.GetParagraph(0)->Format[paAlignment], 0);
    doc.Undo(true);
    EXPECT_EQ(doc.GetParagraph(1)->Format[paAlignment], 0);
    EXPECT_EQ(doc.GetTableRow(0)->Format.Cells[1].VerticalAlignment, 0);
}

TEST_F(TableCommandsTest, TheMergeItemAsksTheMergeCommandsOwnQuestion) {
    Row({"a1", "b1"}); // 0-2
    Row({"a2", "b2"}); // 3-5
    Para("after");
    uint8_t reason = 0;
    doc.SetSelection(0, 0, 1, 2, 0);
    EXPECT_TRUE(CanMergeCells(doc, reason));
    doc.GetTableRow(3)->Format.LeftEdge = 200;
    doc.SetSelection(0, 0, 0, 2, 0);
    // Together with the first fragment this selects a1 and a2, one above the other, in rows whose
    // left edges now differ.
    doc.Selection->Insert(1, {{3, 0, 0, 0}, {3, 2, 0, 0}});
    // The fragment went into the selection directly, so what is derived from the selection is
    // refreshed before the queries.
    doc.UpdateSelectionFormat();
    EXPECT_FALSE(CanMergeCells(doc, reason));
    EXPECT_EQ(reason, 50) << "cells of different left edges";
    EXPECT_FALSE(doc.GetMergeBlock().Possible);
}

} // namespace
} // namespace vel::test
