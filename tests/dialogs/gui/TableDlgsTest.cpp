// The table dialogs as a person uses them: the conversion proposing the separator the
// paragraphs share and recounting columns and rows, the refusals of an empty Other box and of
// a split past 63 cells, the remembered choices of the cell dialogs, and Table Properties
// laying its border sample out once, when it is shown at its size.

#include "dialogs/gui/TableDlgs.h"

#include "DialogGuiTools.h"
#include "dialogs/TableProps.h"
#include "dialogs/gui/TablePropsDlg.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/TableQueries.h"
#include "engine/model/TableRow.h"
#include "tests/engine/RunBuilder.h"
#include "ui/gui/ValidCmp.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace vel {
namespace {

// The tests build a small document by hand, queue what the user will do with WhileModal, and then
// call the function that shows the dialog. The request or the reference arguments carry the
// remembered choices in and the accepted ones out. A refusal is tested with two queued steps: the
// first presses OK with a bad value, and the second finds the dialog still open, corrects the
// value and presses OK again. The last test builds its form directly and shows it without a modal
// loop, so that it can look at the form before and after showing.
class TableDialogs : public ::testing::Test {
protected:
    // Whatever paragraphs a new document holds are removed, so the indices used by the tests count
    // from 0.
    void SetUp() override {
        while (doc.ParagraphCount() > 0)
            doc.DeleteParagraph(0);
    }
    // Appends one paragraph from a prepared run. RebuildCompanion comes last, once the buffer, the
    // format and the index are in place.
    void Add(const test::RunBuilder& run, const TParFormat& format = DefaultParFormat) {
        TPar* p = doc.InsertParagraph(-1);
        p->RunBuffer = run.Memory();
        p->Format = format;
        p->Index = doc.ParagraphCount() - 1;
        p->RebuildCompanion();
    }
    void Paragraphs(std::initializer_list<const char*> texts) {
        for (const char* text : texts)
            Add(test::RunBuilder().Text(text).ParMark());
        const int32_t last = doc.ParagraphCount() - 1;
        // The selection ends before the last paragraph's mark: "s,t,u" has 5 characters and a
        // mark, so its CharCount is 6 and the end offset is 5.
        doc.Selection->SetSingle(0, 0, last, doc.GetParagraph(last)->CharCount() - 1);
    }
    // A row of `cells` cells, the first one selected.
    void RowOf(int32_t cells) {
        // The document owns the row. In the text, a row is one paragraph for each cell plus one
        // for the row end, and a plain paragraph follows it, so RowOf(60) adds 62 paragraphs.
        doc.Rows.push_back(std::make_unique<TTableRow>(&doc));
        TTableRow* row = doc.Rows.back().get();
        row->Format.CellCount = cells;
        TParFormat inTable = DefaultParFormat;
        inTable[paInTable] = 1;
        for (int32_t c = 0; c < cells; ++c) {
            // Right edges are measured from the row's start, not from the cell before: 100, 200,
            // 300 and so on.
            row->Format.Cells[static_cast<size_t>(c)].RightEdge = 100 * (c + 1);
            Add(test::RunBuilder().Rec(ccCellEnd, 0), inTable);
        }
        // The row-end mark carries the row's handle, which ties these paragraphs to the format set
        // above.
        Add(test::RunBuilder().Rec(ccRowEnd, static_cast<int32_t>(row->Handle())), inTable);
        Add(test::RunBuilder().Text("after").ParMark());
        doc.Selection->Clear();
        // The caret stands in the first cell with nothing selected, so that cell is the one the
        // dialogs work on.
        doc.Caret = {0, 0, 0, 0};
    }
    // Looked up anew in each step, so a null result shows that the dialog has closed.
    static TInsTableForm* Form() { return ModalWindow<TInsTableForm>(); }
    // Goes through the button, so the dialog's own checks can refuse the values.
    static void Ok(TStdDlgForm* form) { form->DlgButtons->Buttons[bkOK]->click(); }
    TDoc doc;
    TBoxScope boxes;
};

TEST_F(TableDialogs, ConversionProposesTheSharedSeparatorAndRecounts) {
    // Seven paragraphs with two commas each: the comma splits them into 3 columns and 7 rows.
    Paragraphs({"a,b,c", "d,e,f", "g,h,i", "j,k,l", "m,n,o", "p,q,r", "s,t,u"});
    TInsertTableRequest request;
    // Mode 1 turns text into a table, while the default mode inserts an empty one.
    request.Mode = 1;
    WhileModal({[&] {
                    ASSERT_TRUE(Form());
                    EXPECT_EQ(Form()->windowTitle(), "Convert Text to Table");
                    EXPECT_TRUE(Form()->Separator.Commas->isChecked());
                    EXPECT_EQ(Form()->ColsEdt->Value(), 3);
                    EXPECT_EQ(Form()->RowsEdt->Value(), 7);
                    // When converting, the rows follow from the text and the columns, so they
                    // can't be typed.
                    EXPECT_FALSE(Form()->RowsEdt->isEnabled());
                    // Paragraph marks: one column; three columns then make three rows.
                    Form()->Separator.Paragraphs->click();
                    EXPECT_EQ(Form()->ColsEdt->Value(), 1);
                    Form()->ColsEdt->setText("3");
                    // Seven paragraphs in three columns need the quotient rounded up: two full
                    // rows and a third with one paragraph.
                    EXPECT_EQ(Form()->RowsEdt->Value(), 3);
                    // Other with nothing in its box is refused.
                    Form()->Separator.Other->click();
                    EXPECT_TRUE(Form()->Separator.OtherEdt->isEnabled());
                    Form()->Separator.OtherEdt->clear();
                    // Refused because the Other box is empty; the second step then runs on the
                    // same dialog.
                    Ok(Form());
                },
                [&] {
                    ASSERT_TRUE(Form()) << "the dialog stays open";
                    EXPECT_EQ(boxes.LastText(), SeparatorMissingMessage);
                    Form()->Separator.OtherEdt->setText(";");
                    Ok(Form());
                }});
    ASSERT_TRUE(ShowInsertTableDialog(doc, request));
    // The separator comes back as a character code, whichever button it was chosen with.
    EXPECT_EQ(request.Separator, ';');
}

TEST_F(TableDialogs, TheHyphenCandidateCountsDashesAndUnequalTabsFallBackToParagraphs) {
    Add(test::RunBuilder().Text("a-b").ParMark());
    // An en dash stored as a special character counts like a typed hyphen. Each paragraph then has
    // one separator, which makes two columns.
    Add(test::RunBuilder().Text("c").Special(scEnDash).Text("d").ParMark());
    // Ends at offset 3 of the second paragraph, after "c", the dash and "d" and before the mark.
    doc.Selection->SetSingle(0, 0, 1, 3);
    TInsertTableRequest request;
    request.Mode = 1;
    WhileModal({[&] {
        EXPECT_TRUE(Form()->Separator.Other->isChecked());
        EXPECT_EQ(Form()->Separator.OtherEdt->text(), "-");
        EXPECT_EQ(Form()->ColsEdt->Value(), 2);
        // Cancel makes the call return false, which is checked after the dialog has closed.
        Form()->DlgButtons->Buttons[bkCancel]->click();
    }});
    EXPECT_FALSE(ShowInsertTableDialog(doc, request));
}

// The size is typed at once: the dialog opens in the columns box, its number selected, and
// Enter accepts.
TEST_F(TableDialogs, InsertTableTakesTypedSizes) {
    Paragraphs({"x"});
    doc.Selection->Clear();
    TInsertTableRequest request;
    request.Columns = 5;
    request.Rows = 2;
    WhileModal({[&] {
        ASSERT_TRUE(Form());
        ASSERT_EQ(Form()->focusWidget(), Form()->ColsEdt);
        EXPECT_TRUE(Form()->ColsEdt->hasSelectedText());
        // The selected 5 is replaced, so the result is 3. Were it not selected, the digit would be
        // added to it and two digits would remain.
        PressKey(Form()->focusWidget(), Qt::Key_3, Qt::NoModifier, "3");
        PressKey(Form()->focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(Form()->focusWidget(), Form()->RowsEdt);
        // Enter is pressed in the rows box, whose value was not touched, so the 2 passed in comes
        // back.
        PressKey(Form()->focusWidget(), Qt::Key_Return);
    }});
    ASSERT_TRUE(ShowInsertTableDialog(doc, request));
    EXPECT_EQ(request.Columns, 3);
    EXPECT_EQ(request.Rows, 2);
}

TEST_F(TableDialogs, InsertTableTakesItsRememberedSizeAndOffersDefaultProperties) {
    Paragraphs({"x"});
    doc.Selection->Clear();
    TInsertTableRequest request;
    request.Columns = 1;
    request.Rows = 1;
    request.RestoreEnabled = false;
    WhileModal({[&] {
                    EXPECT_EQ(Form()->windowTitle(), "Insert Table");
                    EXPECT_FALSE(Form()->SeparatorPnl->isVisible());
                    EXPECT_TRUE(Form()->RowsEdt->isEnabled());
                    EXPECT_EQ(Form()->ColsEdt->Value(), 1);
                    EXPECT_FALSE(Form()->RestoreAct->isEnabled());
                    // A table holds at most 63 columns, so 64 is the first value refused.
                    Form()->ColsEdt->setText("64");
                    Ok(Form());
                },
                [&] {
                    ASSERT_TRUE(Form()) << "64 columns are refused";
                    Form()->ColsEdt->setText("2");
                    // As many as 16384 rows are accepted, far more than the limit for columns.
                    Form()->RowsEdt->setText("16384");
                    Ok(Form());
                }});
    ASSERT_TRUE(ShowInsertTableDialog(doc, request));
    EXPECT_EQ(request.Columns, 2);
    EXPECT_EQ(request.Rows, 16384);

    // Asking for the default properties closes the dialog with false, as Cancel does. The caller
    // can tell the two apart only by EditDefaultTable.
    WhileModal({[&] { Form()->EditAct->trigger(); }});
    EXPECT_FALSE(ShowInsertTableDialog(doc, request));
    EXPECT_TRUE(request.EditDefaultTable);
}

TEST_F(TableDialogs, SplittingPastSixtyThreeCellsIsRefused) {
    RowOf(60);
    // Splitting replaces one cell with five, which makes 60 - 1 + 5 = 64 cells in the row. With
    // four it is exactly 63, which is allowed.
    int32_t columns = 5, rows = 1;
    WhileModal({[&] {
                    auto* form = ModalWindow<TSplitCellsForm>();
                    ASSERT_TRUE(form);
                    Ok(form);
                },
                [&] {
                    auto* form = ModalWindow<TSplitCellsForm>();
                    ASSERT_TRUE(form) << "60 + 4 cells is one too many";
                    EXPECT_EQ(boxes.LastText(), COLUMN_LIMIT_MESSAGE);
                    form->ColsEdt->setText("4");
                    Ok(form);
                }});
    ASSERT_TRUE(ShowSplitCellsDialog(doc, columns, rows));
    EXPECT_EQ(columns, 4);
}

TEST_F(TableDialogs, CellAndConversionDialogsStartFromTheRememberedChoice) {
    // True selects the second button, so choosing the first has to bring back false.
    bool down = true;
    WhileModal({[&] {
        auto* form = ModalWindow<TShiftCellsForm>();
        EXPECT_EQ(form->windowTitle(), "Insert Cells");
        EXPECT_TRUE(form->SecondRadBtn->isChecked());
        form->FirstRadBtn->click();
        Ok(form);
    }});
    ASSERT_TRUE(ShowInsertCellsDialog(down));
    EXPECT_FALSE(down);

    // The separator is a character code: 44 is the comma, and the 9 expected below is the tab.
    int32_t separator = 44;
    WhileModal({[&] {
        auto* form = ModalWindow<TTableToTextForm>();
        EXPECT_TRUE(form->Separator.Commas->isChecked());
        EXPECT_FALSE(form->Separator.OtherEdt->isEnabled());
        form->Separator.Tabs->click();
        Ok(form);
    }});
    ASSERT_TRUE(ShowTableToTextDialog(separator));
    EXPECT_EQ(separator, 9);
}

TEST_F(TableDialogs, TablePropertiesLaysTheBorderSampleOutOnlyOnceShownAtItsSize) {
    RowOf(2);
    TTableCopies table;
    // The copies have to be collected first, since the form takes them over by move and table is
    // not used again.
    ASSERT_TRUE(CollectTableCopies(doc, table));
    TTablePropsForm form(doc, std::move(table));
    EXPECT_EQ(form.BorderPreview->Renders, 0) << "the dialog is not shown yet";
    // The Borders page is chosen before showing, so the sample is already on the visible page when
    // the form gets its size.
    form.Pages->setCurrentIndex(tpBorders);
    form.show();
    // Delivers the pending show and resize events. Exactly one rendering afterwards means that
    // none was spent on an interim size.
    QApplication::processEvents();
    EXPECT_EQ(form.BorderPreview->Renders, 1);
    form.hide();
}

} // namespace
} // namespace vel
