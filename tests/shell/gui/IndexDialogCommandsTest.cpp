// The index entry dialog and the New Index Entry command as a person uses them: the real
// dialog on the offscreen platform, answered by the test; each change is one undo step (the
// model dump after Ctrl+Z equals the one before).

#include "shell/gui/IndexDialogCommands.h"

#include "dialogs/gui/IndexEntryDlg.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/FieldIndex.h"
#include "shell/Command.h"
#include "shell/EditCommands.h"
#include "shell/WaitingCommands.h"
#include "tests/engine/EditFixture.h"
#include "tests/ui/gui/GuiTestTools.h"
#include "ui/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace vel::test {
namespace {

constexpr int32_t kUndo = 3840;

class IndexDialogCommandsTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        SetMessageBoxService(&boxes);
        RegisterEditCommands(manager);
        RegisterIndexDialogCommands(manager);
        PushCommandDocument(&doc);
    }
    void TearDown() override {
        PopCommandDocument();
        SetMessageBoxService(nullptr);
        EditTest::TearDown();
    }
    void Bookmark(int32_t par, int32_t from, int32_t to, std::u16string name) {
        doc.SetSelection(par, from, par, to, 0);
        doc.Perform(otInsertBookmarks, {&name});
        doc.ClearSelection(0);
    }
    std::vector<std::u16string> Entries() {
        doc.FieldIndex.Dirty = true;
        doc.RebuildFieldIndex();
        doc.FieldIndex.IndexEntriesValid = false;
        doc.UpdateIndexEntryList();
        std::vector<std::u16string> out;
        for (const TField* f : doc.FieldIndex.IndexEntries)
            out.push_back(f->Instruction);
        return out;
    }
    TCommandManager manager;
    TRecordingMessageBox boxes;
};

TEST_F(IndexDialogCommandsTest, NewEntryProposesTheSelectionAndMarksItInOneUndoStep) {
    EXPECT_FALSE(IsWaitingCommand(5300));
    EXPECT_FALSE(IsWaitingCommand(5301));
    Para("Brown \"bears\" live here.");
    doc.SetSelection(0, 6, 0, 14, 0); // "\"bears\" " with its trailing blank
    const std::string before = ModelDump(doc);
    WhileModal({[] {
        auto* form = ModalWindow<TXEForm>();
        ASSERT_TRUE(form);
        EXPECT_EQ(form->windowTitle(), "Mark Index Entry");
        EXPECT_EQ(form->XEEdt->text(), "\"bears\"") << "trimmed, shown unescaped";
        EXPECT_EQ(form->HintLbl->text().toStdString(), IndexEntryHint);
        EXPECT_TRUE(form->CurPageRadBtn->isChecked());
        EXPECT_EQ(form->CrossRefEdt->text(), "See ");
        EXPECT_EQ(form->MarkBtn->text(), "Mark");
        EXPECT_FALSE(form->MarkAllBtn->isHidden());
        form->XEEdt->setText("mammals:\"bears\"");
        form->BoldChkBx->setChecked(true);
        form->MarkBtn->click();
    }});
    ASSERT_TRUE(manager.Execute(5300));
    EXPECT_EQ(Entries(), (std::vector<std::u16string>{u"XE \"mammals:\\\"bears\\\"\" \\b"}));
    ASSERT_TRUE(manager.Execute(kUndo));
    EXPECT_EQ(ModelDump(doc), before);
}

TEST_F(IndexDialogCommandsTest, CancelLeavesTheDocumentAlone) {
    Para("Bears live here.");
    doc.SetCaret(0, 2);
    const std::string before = ModelDump(doc);
    WhileModal({[] {
        auto* form = ModalWindow<TXEForm>();
        ASSERT_TRUE(form);
        EXPECT_EQ(form->XEEdt->text(), "Bears") << "the word at the caret";
        form->CancelBtn->click();
    }});
    ASSERT_TRUE(manager.Execute(5301));
    EXPECT_EQ(ModelDump(doc), before);
    EXPECT_TRUE(boxes.Asked.empty());
}

TEST_F(IndexDialogCommandsTest, MarkAllMarksEveryParagraphAndCountsWhatItAdded) {
    Para("Bears sleep.");
    Para("Old bears and young Bears.");
    Para("No such animal.");
    Para("Bearskin is not a bear.");
    doc.SetCaret(0, 1);
    const std::string before = ModelDump(doc);
    WhileModal({[] {
        auto* form = ModalWindow<TXEForm>();
        ASSERT_TRUE(form);
        form->XEEdt->setText("Bear");
        form->MarkAllBtn->click();
    }});
    ASSERT_TRUE(manager.Execute(5300));
    ASSERT_FALSE(boxes.Asked.empty());
    // the first whole-word "Bears" of paragraphs 1 and 2; "Bearskin" is no match
    EXPECT_EQ(boxes.Asked.back().Text, "New entries added: 2");
    EXPECT_EQ(Entries(), (std::vector<std::u16string>(2, u"XE \"Bear\"")));
    ASSERT_TRUE(manager.Execute(kUndo));
    EXPECT_EQ(ModelDump(doc), before);
}

// Each row sets the dialog up, clicks Mark or Mark All and says what the dialog answers: a
// message and staying open, or closing.
TEST_F(IndexDialogCommandsTest, ChecksRefuseWhatCannotBeAnEntry) {
    Para("Zoo animals.");
    Bookmark(0, 0, 3, u"Zoo");
    enum TRef { Cross, Page, Range };
    struct TCase {
        const char* Entry;
        TRef Reference;
        const char* Text; // the cross-reference or the bookmark name
        bool MarkAll;
        uint16_t Answer; // to a question, if one comes
        const char* Message;
        bool Closes;
    };
    const std::string unknown = "There is no bookmark with name \"<b>x</b>\" in the active "
                                "document. Are you sure that you want the index entry to refer "
                                "to this bookmark name?";
    const TCase cases[] = {
        {"   ", Page, "", false, 0, IndexEntryEmptyMessage, false},
        {"mammals: :bears", Page, "", false, 0, IndexEntryInvalidMessage, false},
        {":bears", Page, "", false, 0, IndexEntryInvalidMessage, false},
        {"bears :", Page, "", false, 0, IndexEntryInvalidMessage, false},
        {"mammals:bears", Page, "", false, 0, nullptr, true},
        {"mammals:bears", Page, "", true, 0, nullptr, true},
        {"bears", Range, "Zoo", true, 0, MarkAllNeedsCurrentPageMessage, false},
        {"bears", Cross, "", false, 0, CrossReferenceEmptyMessage, false},
        {"bears", Cross, "See lions", true, 0, MarkAllNeedsCurrentPageMessage, false},
        {"bears", Range, "  ", false, 0, NoBookmarkNameMessage, false},
        {"bears", Range, " zoo ", false, 0, nullptr, true},
        {"bears", Range, "<b>x</b>", false, mrNo, unknown.c_str(), false},
        {"bears", Range, "<b>x</b>", false, mrYes, unknown.c_str(), true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Entry) + " / " + c.Text);
        boxes.Asked.clear();
        if (c.Answer) boxes.Answers.push_back(c.Answer);
        TXEForm form(doc, u"XE \"x\"", 0);
        form.XEEdt->setText(c.Entry);
        QRadioButton* radio[] = {form.CrossRefRadBtn, form.CurPageRadBtn, form.PageRangeRadBtn};
        radio[c.Reference]->setChecked(true);
        if (c.Reference == Cross) form.CrossRefEdt->setText(c.Text);
        if (c.Reference == Range) form.BookmarkCmbBx->setEditText(c.Text);
        (c.MarkAll ? form.MarkAllBtn : form.MarkBtn)->click();
        if (c.Message) {
            ASSERT_EQ(boxes.Asked.size(), 1u);
            EXPECT_EQ(boxes.Asked[0].Text, c.Message);
        } else {
            EXPECT_TRUE(boxes.Asked.empty());
        }
        EXPECT_EQ(form.ModalResult() != 0, c.Closes);
        boxes.Answers.clear();
    }
}

TEST_F(IndexDialogCommandsTest, ModifyingKeepsTheReferenceAndEscapesEveryArgument) {
    Para("Zoo animals.");
    Bookmark(0, 0, 3, u"Zoo");
    struct TCase {
        std::u16string Given;
        std::u16string Built; // after OK with nothing changed
    };
    const TCase cases[] = {
        {u"XE \"bears\" \\t \"See \\\"lions\\\"\" \\i",
         u"XE \"bears\" \\t \"See \\\"lions\\\"\" \\i"},
        {u"XE \"a\\\\b\" \\r \"Zoo\" \\b", u"XE \"a\\\\b\" \\r \"Zoo\" \\b"},
        {u"XE \"plain\"", u"XE \"plain\""},
    };
    for (const TCase& c : cases) {
        std::u16string instruction = c.Given;
        WhileModal({[] {
            auto* form = ModalWindow<TXEForm>();
            ASSERT_TRUE(form);
            EXPECT_EQ(form->windowTitle(), "Modify Index Entry");
            EXPECT_EQ(form->MarkBtn->text(), "OK");
            EXPECT_TRUE(form->MarkAllBtn->isHidden());
            form->MarkBtn->click();
        }});
        EXPECT_EQ(ShowIndexEntryDialog(doc, instruction, 1), kIndexEntryMark);
        EXPECT_EQ(instruction, c.Built);
    }

    std::u16string instruction = u"XE \"bears\" \\t \"See lions\"";
    WhileModal({[] {
        auto* form = ModalWindow<TXEForm>();
        ASSERT_TRUE(form);
        EXPECT_TRUE(form->CrossRefRadBtn->isChecked());
        EXPECT_EQ(form->CrossRefEdt->text(), "See lions");
        // a quote and a backslash in a typed argument cannot end it or add switches
        form->XEEdt->setText("x\" \\b \\");
        form->PageRangeRadBtn->setChecked(true);
        form->BookmarkCmbBx->setEditText("Zoo");
        form->ItalicChkBx->setChecked(true);
        form->MarkBtn->click();
    }});
    EXPECT_EQ(ShowIndexEntryDialog(doc, instruction, 1), kIndexEntryMark);
    EXPECT_EQ(instruction, u"XE \"x\\\" \\\\b \\\\\" \\r \"Zoo\" \\i");
    TXEOptions parsed;
    ParseXEField(instruction, parsed);
    EXPECT_EQ(parsed.Entry, u"x\" \\b \\");
    EXPECT_EQ(parsed.Bookmark, "Zoo");
    EXPECT_EQ(parsed.Bold, 0);

    instruction = u"XE \"kept\"";
    WhileModal({[] { ModalWindow<TXEForm>()->CancelBtn->click(); }});
    EXPECT_EQ(ShowIndexEntryDialog(doc, instruction, 1), mrCancel);
    EXPECT_EQ(instruction, u"XE \"kept\"");
}

TEST_F(IndexDialogCommandsTest, BookmarkNamesAreListedAsPlainText) {
    Para("Zoo animals.");
    Bookmark(0, 0, 3, u"<b>x</b>");
    TXEForm form(doc, u"XE \"a\"", 0);
    ASSERT_EQ(form.BookmarkCmbBx->count(), 1);
    EXPECT_EQ(form.BookmarkCmbBx->itemText(0), "<b>x</b>");
}

TEST_F(IndexDialogCommandsTest, EnteringABoxChoosesItsReferenceType) {
    Para("Zoo animals.");
    TXEForm form(doc, u"XE \"a\"", 0);
    const auto enter = [](QWidget* widget, Qt::FocusReason reason) {
        QFocusEvent in(QEvent::FocusIn, reason);
        QApplication::sendEvent(widget, &in);
    };
    enter(form.CrossRefEdt, Qt::MouseFocusReason);
    EXPECT_TRUE(form.CrossRefRadBtn->isChecked());
    enter(form.BookmarkCmbBx, Qt::MouseFocusReason);
    EXPECT_TRUE(form.PageRangeRadBtn->isChecked());
    form.CurPageRadBtn->setChecked(true);
    enter(form.PageRangeRadBtn, Qt::TabFocusReason);
    EXPECT_EQ(form.focusWidget(), form.BookmarkCmbBx) << "a tab onto the radio goes on";
    enter(form.CrossRefRadBtn, Qt::TabFocusReason);
    EXPECT_EQ(form.focusWidget(), form.CrossRefEdt);
    EXPECT_EQ(form.CrossRefEdt->focusPolicy(), Qt::ClickFocus) << "no tab stop of its own";
}

} // namespace
} // namespace vel::test
