// The index entry dialog and the New Index Entry command as a person uses them: the real
// dialog on the offscreen platform, answered by the test; each change is one undo step (the
// model dump after Ctrl+Z equals the one before).

#include "shell/gui/IndexDialogCommands.h"

#include "core/Languages.h"
#include "core/Settings.h"
#include "dialogs/DialogServices.h"
#include "dialogs/gui/IndexDlg.h"
#include "dialogs/gui/IndexEntryDlg.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/FieldIndex.h"
#include "engine/model/Section.h"
#include "platform/text/Locale.h"
#include "shell/Command.h"
#include "shell/EditCommands.h"
#include "tests/engine/EditFixture.h"
#include "tests/ui/gui/GuiTestTools.h"
#include "ui/LangManager.h"
#include "ui/MessageBox.h"
#include "ui/gui/ValidCmp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace vel::test {
namespace {

// Number of the undo command. Tests run it through the manager, so undo takes the same route as
// the commands they check.
constexpr int32_t kUndo = 3840;

// Joins the edit fixture's document to a command manager and records message boxes instead of
// showing them. Commands find their document through the pushed command document, so a test needs
// no main window, just a paragraph or two and a call to Execute.
class IndexDialogCommandsTest : public EditTest {
protected:
    // The base runs first because the later steps use what it provides. The box service and the
    // command document are global registrations pointing into this fixture, so each one made here
    // must be withdrawn in TearDown.
    void SetUp() override {
        EditTest::SetUp();
        SetMessageBoxService(&boxes);
        RegisterEditCommands(manager);
        RegisterIndexDialogCommands(manager);
        PushCommandDocument(&doc);
    }
    // Withdraws the global pointers before the base cleans up, so that nothing global still refers
    // to doc or boxes once the fixture is gone.
    void TearDown() override {
        PopCommandDocument();
        SetMessageBoxService(nullptr);
        EditTest::TearDown();
    }
    // Names the characters from..to of paragraph par through the same operation the program
    // performs. The selection exists just to mark the range and is dropped afterwards, so the
    // steps that follow start without one. The name is taken by value because Perform receives its
    // address.
    void Bookmark(int32_t par, int32_t from, int32_t to, std::u16string name) {
        doc.SetSelection(par, from, par, to, 0);
        doc.Perform(otInsertBookmarks, {&name});
        doc.ClearSelection(0);
    }
    // Returns the instructions of the document's index entries, read afresh. Both caches are
    // invalidated by hand: first the field index is rebuilt, then the entry list derived from it.
    // Skipping either could compare a list from before the command or the undo.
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
    // Asked collects the boxes that came up. Answers holds the replies, which a test must push
    // before the step that raises the question.
    TRecordingMessageBox boxes;
};

TEST_F(IndexDialogCommandsTest, NewEntryProposesTheSelectionAndMarksItInOneUndoStep) {
    Para("Brown \"bears\" live here.");
    // Offset 6 is the opening quote and 13 the blank after the closing one, so the range 6 to 14
    // takes in one character more than the entry should have.
    doc.SetSelection(0, 6, 0, 14, 0); // "\"bears\" " with its trailing blank
    const std::string before = ModelDump(doc);
    // The dialog's answers are handed over before Execute, because the command does not return
    // until its modal dialog has closed.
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
        // The colon parts the main entry from its subentry, while the quotes belong to the text
        // and have to survive being stored inside a quoted argument.
        form->XEEdt->setText("mammals:\"bears\"");
        form->BoldChkBx->setChecked(true);
        form->MarkBtn->click();
    }});
    ASSERT_TRUE(manager.Execute(5300));
    // Without the C++ escapes the instruction reads XE "mammals:\"bears\"" \b: each typed quote
    // gains a backslash, and the Bold box adds the switch at the end.
    EXPECT_EQ(Entries(), (std::vector<std::u16string>{u"XE \"mammals:\\\"bears\\\"\" \\b"}));
    // the new entry is the current one, to be brought into view
    const TField* current = TField::FromHandle(doc.FieldIndex.CurrentIndexEntry);
    ASSERT_TRUE(current);
    EXPECT_EQ(current->Instruction, doc.FieldIndex.IndexEntries.front()->Instruction);
    EXPECT_LT(doc.FieldIndex.IndexEntriesTopRow, 0);
    // A single undo must be enough. If marking had left two steps behind, the dump would still
    // differ from the first one.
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
    // Another command number than the 5300 used above, but it opens the same entry dialog. Execute
    // answers true although the dialog is cancelled, so the unchanged dump is what proves that
    // nothing was marked.
    ASSERT_TRUE(manager.Execute(5301));
    EXPECT_EQ(ModelDump(doc), before);
    EXPECT_TRUE(boxes.Asked.empty());
}

TEST_F(IndexDialogCommandsTest, MarkAllMarksEveryParagraphAndCountsWhatItAdded) {
    Para("Bears sleep.");
    Para("Old bears and young Bears.");
    Para("No such animal.");
    Para("Bearskin is not a bear.");
    // With nothing selected, the caret inside "Bears" decides which word Mark All looks for.
    doc.SetCaret(0, 1);
    const std::string before = ModelDump(doc);
    WhileModal({[] {
        auto* form = ModalWindow<TXEForm>();
        ASSERT_TRUE(form);
        // This changes what the entries say, not what is searched for. The search stays with
        // "Bears" from the document: looking for the whole word "Bear" could not give the count of
        // 2 expected below.
        form->XEEdt->setText("Bear");
        form->MarkAllBtn->click();
    }});
    ASSERT_TRUE(manager.Execute(5300));
    ASSERT_FALSE(boxes.Asked.empty());
    // the first whole-word "Bears" of paragraphs 1 and 2; "Bearskin" is no match
    EXPECT_EQ(boxes.Asked.back().Text, "New entries added: 2");
    // One entry for each matching paragraph, both with the typed text. The second paragraph has
    // the word twice, in different case, and still gets a single entry.
    EXPECT_EQ(Entries(), (std::vector<std::u16string>(2, u"XE \"Bear\"")));
    // Both entries vanish with one undo, so Mark All is a single step however many paragraphs it
    // touches.
    ASSERT_TRUE(manager.Execute(kUndo));
    EXPECT_EQ(ModelDump(doc), before);
}

// Each row sets the dialog up, clicks Mark or Mark All and says what the dialog answers: a
// message and staying open, or closing.
TEST_F(IndexDialogCommandsTest, ChecksRefuseWhatCannotBeAnEntry) {
    Para("Zoo animals.");
    Bookmark(0, 0, 3, u"Zoo");
    // The values index the radio button array in the loop below, so the two orders must stay the
    // same.
    enum TRef { Cross, Page, Range };
    struct TCase {
        const char* Entry;
        TRef Reference;
        const char* Text; // the cross-reference or the bookmark name
        bool MarkAll;
        // Zero means that no reply is queued for the row.
        uint16_t Answer; // to a question, if one comes
        // Null means that the click must raise no message at all.
        const char* Message;
        bool Closes;
    };
    // Holds the text that two rows point into through c_str, so it has to outlive the table. The
    // markup in the name must come out in the message as typed.
    const std::string unknown = "There is no bookmark with name \"<b>x</b>\" in the active "
                                "document. Are you sure that you want the index entry to refer "
                                "to this bookmark name?";
    // An entry is refused when a level between colons is blank, be it in the middle, in front or
    // at the end. Mark All is refused with a cross-reference or a page range, even a valid one.
    // The name " zoo " is accepted for the bookmark "Zoo", so blanks around it and case do not
    // count. An unknown name is a question: No keeps the dialog open, Yes closes it.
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
        // The form is built directly and never run modally, so the click returns at once and
        // ModalResult can be read afterwards. The 0 opens it for a new entry, where the 1 in the
        // next test opens it for modifying.
        TXEForm form(doc, u"XE \"x\"", 0);
        form.XEEdt->setText(c.Entry);
        QRadioButton* radio[] = {form.CrossRefRadBtn, form.CurPageRadBtn, form.PageRangeRadBtn};
        radio[c.Reference]->setChecked(true);
        if (c.Reference == Cross) form.CrossRefEdt->setText(c.Text);
        if (c.Reference == Range) form.BookmarkCmbBx->setEditText(c.Text);
        (c.MarkAll ? form.MarkAllBtn : form.MarkBtn)->click();
        if (c.Message) {
            // Has to stop the test on a mismatch, since the next line reads the first element.
            ASSERT_EQ(boxes.Asked.size(), 1u);
            EXPECT_EQ(boxes.Asked[0].Text, c.Message);
        } else {
            EXPECT_TRUE(boxes.Asked.empty());
        }
        // A result of 0 means that the dialog is still open.
        EXPECT_EQ(form.ModalResult() != 0, c.Closes);
        // Drops a reply that no question used up, which would otherwise answer a question in a
        // later row.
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
    // These must come back unchanged from a trip through the dialog. In the second row the field
    // holds a\\b, which stands for the entry a\b: it is unescaped for the box and has to be
    // escaped again when the instruction is built.
    const TCase cases[] = {
        {u"XE \"bears\" \\t \"See \\\"lions\\\"\" \\i",
         u"XE \"bears\" \\t \"See \\\"lions\\\"\" \\i"},
        {u"XE \"a\\\\b\" \\r \"Zoo\" \\b", u"XE \"a\\\\b\" \\r \"Zoo\" \\b"},
        {u"XE \"plain\"", u"XE \"plain\""},
    };
    for (const TCase& c : cases) {
        // Works on a copy because the dialog writes the rebuilt instruction back into its
        // argument.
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
        // Moves the entry from a cross-reference to a page range. The result must then carry the
        // \r switch and lose the \t it was opened with.
        form->PageRangeRadBtn->setChecked(true);
        form->BookmarkCmbBx->setEditText("Zoo");
        form->ItalicChkBx->setChecked(true);
        form->MarkBtn->click();
    }});
    EXPECT_EQ(ShowIndexEntryDialog(doc, instruction, 1), kIndexEntryMark);
    EXPECT_EQ(instruction, u"XE \"x\\\" \\\\b \\\\\" \\r \"Zoo\" \\i");
    TXEOptions parsed;
    ParseXEField(instruction, parsed);
    // Reading the instruction back gives exactly what was typed. Bold staying 0 shows that the \b
    // inside the entry was not taken for a switch.
    EXPECT_EQ(parsed.Entry, u"x\" \\b \\");
    EXPECT_EQ(parsed.Bookmark, "Zoo");
    EXPECT_EQ(parsed.Bold, 0);

    instruction = u"XE \"kept\"";
    WhileModal({[] { ModalWindow<TXEForm>()->CancelBtn->click(); }});
    // Cancel comes back as the return value, and the caller's instruction must be left as it was.
    EXPECT_EQ(ShowIndexEntryDialog(doc, instruction, 1), mrCancel);
    EXPECT_EQ(instruction, u"XE \"kept\"");
}

TEST_F(IndexDialogCommandsTest, BookmarkNamesAreListedAsPlainText) {
    Para("Zoo animals.");
    Bookmark(0, 0, 3, u"<b>x</b>");
    TXEForm form(doc, u"XE \"a\"", 0);
    // The single bookmark must give a single item, and its tags must be shown rather than
    // interpreted.
    ASSERT_EQ(form.BookmarkCmbBx->count(), 1);
    EXPECT_EQ(form.BookmarkCmbBx->itemText(0), "<b>x</b>");
}

TEST_F(IndexDialogCommandsTest, EnteringABoxChoosesItsReferenceType) {
    Para("Zoo animals.");
    TXEForm form(doc, u"XE \"a\"", 0);
    // Sends the focus event straight to the widget. The reason matters, since the form treats a
    // tab onto a radio button differently from a click into a box.
    const auto enter = [](QWidget* widget, Qt::FocusReason reason) {
        QFocusEvent in(QEvent::FocusIn, reason);
        QApplication::sendEvent(widget, &in);
    };
    enter(form.CrossRefEdt, Qt::MouseFocusReason);
    EXPECT_TRUE(form.CrossRefRadBtn->isChecked());
    enter(form.BookmarkCmbBx, Qt::MouseFocusReason);
    EXPECT_TRUE(form.PageRangeRadBtn->isChecked());
    // Goes back to the current page, so that neither of the other two choices is checked when the
    // tab cases begin.
    form.CurPageRadBtn->setChecked(true);
    enter(form.PageRangeRadBtn, Qt::TabFocusReason);
    EXPECT_EQ(form.focusWidget(), form.BookmarkCmbBx) << "a tab onto the radio goes on";
    enter(form.CrossRefRadBtn, Qt::TabFocusReason);
    EXPECT_EQ(form.focusWidget(), form.CrossRefEdt);
    EXPECT_EQ(form.CrossRefEdt->focusPolicy(), Qt::ClickFocus) << "no tab stop of its own";
}

// ---- the index dialog ----

class IndexDialogTest : public IndexDialogCommandsTest {
protected:
    // The INDEX instruction is a global option that the dialog's command overwrites, so it is
    // saved here and put back in TearDown to keep tests independent of their order.
    void SetUp() override {
        IndexDialogCommandsTest::SetUp();
        saved_ = Options().Internal.INDEX_Instr;
    }
    void TearDown() override {
        Options().Internal.INDEX_Instr = saved_;
        IndexDialogCommandsTest::TearDown();
    }
    // Chooses the row by its stored code and not by its position. For a code that is not in the
    // list findData gives -1, which leaves the box without a choice.
    static void Leader(TIndexForm& form, int32_t code) {
        form.TabLeaderCmbBx->setCurrentIndex(form.TabLeaderCmbBx->findData(code));
    }
    static void Language(TIndexForm& form, int32_t id) {
        form.LangCmbBx->setCurrentIndex(form.LangCmbBx->findData(id));
    }
    std::u16string saved_;
};

TEST_F(IndexDialogTest, InstructionHasItsSwitchesInOrder) {
    Para("Text.");
    struct TCase {
        bool RunIn, Align;
        int32_t Leader, Columns;
        bool Headings;
        int32_t Language;
        std::u16string Expected;
    };
    // The number after \y is the leader's code plus one: code 1 gives \y2 and code 3 gives \y4.
    // Zero columns write no \c switch, and without aligned page numbers both \e and \y are absent.
    const TCase cases[] = {
        {false, true, 1, 2, true, 1033, u"INDEX \\c \"2\" \\h \"A\" \\e \"\t\" \\y2 \\z \"1033\""},
        {false, true, 3, 0, false, 1033, u"INDEX \\e \"\t\" \\y4 \\z \"1033\""},
        {false, true, 0, 1, false, 1031, u"INDEX \\c \"1\" \\e \"\t\" \\y1 \\z \"1031\""},
        {false, false, 2, 4, false, 1036, u"INDEX \\c \"4\" \\z \"1036\""},
        // run-in drops the page-number switches whatever the alignment box says
        {true, true, 2, 3, true, 1033, u"INDEX \\c \"3\" \\h \"A\" \\r \\z \"1033\""},
    };
    for (const TCase& c : cases) {
        TIndexForm form(doc, u"INDEX", true);
        (c.RunIn ? form.RunInBtn : form.IndentedBtn)->setChecked(true);
        form.AlignNumChkBx->setChecked(c.Align);
        Leader(form, c.Leader);
        form.ColUpDnEdt->SetValue(c.Columns);
        form.HChkBx->setChecked(c.Headings);
        Language(form, c.Language);
        EXPECT_EQ(form.BuildInstruction(false), c.Expected);
        // Run-in turns the alignment box off, and the leader box needs both an indented index and
        // aligned numbers.
        EXPECT_EQ(form.AlignNumChkBx->isEnabled(), !c.RunIn);
        EXPECT_EQ(form.TabLeaderCmbBx->isEnabled(), !c.RunIn && c.Align);
    }
}

TEST_F(IndexDialogTest, OpensOnTheInstructionItEdits) {
    Para("Text.");
    const std::u16string given = u"INDEX \\c \"3\" \\h \"A\" \\e \"\t\" \\y4 \\z \"1031\"";
    TIndexForm form(doc, given, true);
    EXPECT_TRUE(form.IndentedBtn->isChecked());
    EXPECT_TRUE(form.AlignNumChkBx->isChecked());
    EXPECT_EQ(form.TabLeaderCmbBx->currentText(), "_____");
    EXPECT_EQ(form.ColUpDnEdt->Value(), 3);
    EXPECT_EQ(form.LangCmbBx->currentData().toInt(), 1031);
    EXPECT_TRUE(form.HChkBx->isChecked());
    // With nothing touched, the form must give back the same instruction, so opening the dialog
    // and pressing OK does not alter an index.
    EXPECT_EQ(form.BuildInstruction(false), given);
}

TEST_F(IndexDialogTest, AutoColumnsWriteNoSwitchButThePreviewUsesTheSection) {
    Para("Text.");
    // Gives the section three columns, a number that the form can have only from the document, as
    // the instruction names none.
    doc.GetSectionOfParagraph(0)->Format[sfColumnCount] = 3;
    TIndexForm form(doc, u"INDEX \\z \"1033\"", true);
    EXPECT_EQ(form.ColUpDnEdt->text(), "Auto");
    // With false the result is the instruction to store, where automatic columns stay unwritten.
    // With true it is the one for the preview, which needs the real number and takes the section's
    // 3.
    EXPECT_EQ(form.BuildInstruction(false), u"INDEX \\z \"1033\"");
    EXPECT_EQ(form.BuildInstruction(true), u"INDEX \\c \"3\" \\z \"1033\"");
    EXPECT_EQ(form.PreviewSectionColumns, 3);
    form.ColUpDnEdt->setText("auto");
    EXPECT_TRUE(form.ColUpDnEdt->IsValueValid()) << "\"Auto\" may be typed";
    // Auto is the value 0 of the box: one step up from it gives 1, and one step down from there
    // shows "Auto" again.
    form.ColUpDnEdt->Step(1);
    EXPECT_EQ(form.BuildInstruction(false), u"INDEX \\c \"1\" \\z \"1033\"");
    form.ColUpDnEdt->Step(-1);
    EXPECT_EQ(form.ColUpDnEdt->text(), "Auto");

    // in a table no columns are allowed: the box is off at 0 and nothing is written
    TIndexForm inTable(doc, u"INDEX \\c \"3\" \\z \"1033\"", false);
    EXPECT_FALSE(inTable.ColUpDnEdt->isEnabled());
    EXPECT_EQ(inTable.ColUpDnEdt->Value(), 0);
    // Even the preview's instruction has no \c here, although the form was opened on one asking
    // for 3 columns.
    EXPECT_EQ(inTable.BuildInstruction(true), u"INDEX \\z \"1033\"");
}

TEST_F(IndexDialogTest, RecentLanguagesComeFirst) {
    Para("Text.");
    struct TServices : TWindowlessDialogServices {
        std::vector<int32_t> RecentLanguages() override { return {1036, 1031}; }
    } services;
    // The services are installed just while the form is built, which is when it fills its list.
    // They are withdrawn before the first check, so a failing assertion cannot leave a global
    // pointer to this local object.
    SetDialogServices(&services);
    TIndexForm form(doc, u"INDEX \\z \"1033\"", true);
    SetDialogServices(nullptr);
    ASSERT_EQ(form.RecentCount(), 2);
    EXPECT_EQ(form.LangCmbBx->itemData(0).toInt(), 1036);
    EXPECT_EQ(form.LangCmbBx->itemData(1).toInt(), 1031);
    // The recent languages change the order of the list, not the choice, which still comes from
    // the instruction.
    EXPECT_EQ(form.LangCmbBx->currentData().toInt(), 1033);
}

TEST_F(IndexDialogTest, ALanguageOutsideTheListIsAddedAtItsEnd) {
    Para("Text.");
    // a language the system knows but that does not name itself, so no list shows it
    int32_t missing = 0;
    const auto& names = GetLangManager().Names();
    // Stops at the first identifier that the system knows and the manager's list lacks. Which one
    // it is depends on the machine, so the instruction below is put together from the result.
    for (uint32_t id = 1025; id < 0x5000 && missing == 0; ++id)
        if (IsKnownLangId(id) &&
            std::none_of(names.begin(), names.end(), [id](const auto& e) { return e.Id == id; }))
            missing = static_cast<int32_t>(id);
    if (missing == 0) GTEST_SKIP() << "every known language is listed here";
    const std::u16string instruction =
        u"INDEX \\z \"" + Utf8ToWide(std::to_string(missing)) + u"\"";
    TIndexForm form(doc, instruction, true);
    EXPECT_EQ(form.LangCmbBx->currentIndex(), form.LangCmbBx->count() - 1);
    EXPECT_EQ(form.LangCmbBx->currentData().toInt(), missing);
    EXPECT_EQ(form.BuildInstruction(false), instruction);
}

TEST_F(IndexDialogTest, PreviewShowsTheSampleIndexAndStaysWhileColumnsAreInvalid) {
    Para("Text.");
    TIndexForm form(doc, u"INDEX \\h \"A\" \\z \"1033\"", true);
    const std::u16string& text = form.PreviewText;
    // Main entries and a cross-reference of the sample, each of which has to turn up in the
    // generated index.
    for (const char16_t* expected : {u"Apple", u"Berry", u"Strawberry", u"See Banana", u"Lime"})
        EXPECT_NE(text.find(expected), std::u16string::npos) << WideToUtf8(expected);
    EXPECT_EQ(text.find(u"orchards"), std::u16string::npos) << "the sample text is gone";
    ASSERT_FALSE(form.PreviewImg->pixmap().isNull());
    // The picture shows the laid-out index, not a blank page.
    const QImage shown = form.PreviewImg->pixmap().toImage();
    bool inked = false;
    // Ends at the first pixel that is not white. The mask drops the alpha byte, so only the colour
    // is compared.
    for (int y = 0; y < shown.height() && !inked; ++y)
        for (int x = 0; x < shown.width() && !inked; ++x)
            inked = (shown.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    EXPECT_TRUE(inked);

    // The counter tells a kept picture from one rebuilt with the same look.
    const int32_t builds = form.PreviewBuilds;
    form.ColUpDnEdt->setText("7");
    EXPECT_EQ(form.PreviewBuilds, builds) << "the old picture stays";
    struct TCase {
        const char* Text;
        const char* Message;
    };
    for (const TCase& c : {TCase{"7", "The number must be between 0 and 4."},
                           TCase{"x", "The specified number is invalid."}}) {
        boxes.Asked.clear();
        form.ColUpDnEdt->setText(c.Text);
        // OK must be refused with one message and leave the form open: 7 is a number out of range,
        // x is no number.
        form.DlgButtons->Buttons[bkOK]->click();
        EXPECT_EQ(form.ModalResult(), 0) << c.Text;
        ASSERT_EQ(boxes.Asked.size(), 1u);
        EXPECT_EQ(boxes.Asked[0].Text, c.Message);
    }
    // The column box still holds the "x" of the last row, so even a change of another option must
    // not rebuild the preview.
    form.RunInBtn->setChecked(true);
    EXPECT_EQ(form.PreviewBuilds, builds);
}

TEST_F(IndexDialogTest, InsertAndModifyIndexAreOneUndoStepEach) {
    Para("Apples grow here.");
    Para("");
    doc.SetCaret(0, 0);
    std::u16string entry = u"XE \"Apple\"";
    doc.Perform(otMarkIndexEntry, {&entry});
    doc.SetCaret(1, 0);
    Options().Internal.INDEX_Instr = u"INDEX \\h \"A\" \\z \"1033\"";
    // Taken after the entry is marked, so the undo steps at the end lead back to a document that
    // has the entry but no index.
    const std::string before = ModelDump(doc);
    WhileModal({[] {
        auto* form = ModalWindow<TIndexForm>();
        ASSERT_TRUE(form);
        EXPECT_TRUE(form->HChkBx->isChecked()) << "the remembered instruction";
        form->HChkBx->setChecked(false);
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    ASSERT_TRUE(manager.Execute(5295));
    EXPECT_EQ(Options().Internal.INDEX_Instr, u"INDEX \\z \"1033\"");
    doc.FieldIndex.Dirty = true;
    doc.RebuildFieldIndex();
    // Rebuilds the field index on every call, since the command or undo just run may have changed
    // the fields, and returns the instructions of the index fields in the document.
    const auto indexes = [this] {
        doc.FieldIndex.Dirty = true;
        doc.RebuildFieldIndex();
        std::vector<std::u16string> out;
        for (const TField* f : doc.FieldIndex.Fields)
            if (f->Kind == fkField && f->Type == ftIndex) out.push_back(f->Instruction);
        return out;
    };
    ASSERT_EQ(indexes(), (std::vector<std::u16string>{u"INDEX \\z \"1033\""}));
    const std::string withIndex = ModelDump(doc);

    // elsewhere, Insert Index asks about the index there is; Cancel changes nothing
    doc.SetCaret(0, 2);
    boxes.Answers.push_back(mrCancel);
    ASSERT_TRUE(manager.Execute(5295));
    ASSERT_FALSE(boxes.Asked.empty());
    EXPECT_EQ(boxes.Asked.back().Text,
              "This document already contains an index.\r\rClick \"Yes\" to modify the "
              "selected index.\r\rClick \"No\" to create a new index.");
    // Cancel at the question must leave the document without any trace, even though the command
    // itself counts as executed.
    EXPECT_EQ(ModelDump(doc), withIndex);
    EXPECT_EQ(doc.Caret.Par, 0) << "the caret is put back";

    // Yes modifies it: run-in
    boxes.Answers.push_back(mrYes);
    WhileModal({[] {
        auto* form = ModalWindow<TIndexForm>();
        ASSERT_TRUE(form);
        form->RunInBtn->setChecked(true);
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    ASSERT_TRUE(manager.Execute(5295));
    EXPECT_EQ(indexes(), (std::vector<std::u16string>{u"INDEX \\r \\z \"1033\""}));
    EXPECT_EQ(Options().Internal.INDEX_Instr, u"INDEX \\z \"1033\"") << "only new ones count";
    const std::string runIn = ModelDump(doc);

    // Modify Index opens on the index at the caret; Cancel changes nothing
    TDocRange range;
    // Finds where the one index field lies. Its fields are current because the last call of
    // indexes rebuilt them.
    for (const TField* f : doc.FieldIndex.Fields) {
        if (f->Type == ftIndex) {
            ASSERT_TRUE(doc.GetFieldRange(f, range));
        }
    }
    // Two characters past the start puts the caret inside the field and not at its edge, as the
    // command acts on the index around the caret.
    doc.SetCaret(range.Start.Par, range.Start.Offset + 2);
    ASSERT_TRUE(manager.IsEnabled(5330));
    WhileModal({[] {
        auto* form = ModalWindow<TIndexForm>();
        ASSERT_TRUE(form);
        EXPECT_TRUE(form->RunInBtn->isChecked());
        form->DlgButtons->Buttons[bkCancel]->click();
    }});
    ASSERT_TRUE(manager.Execute(5330));
    EXPECT_EQ(ModelDump(doc), runIn);
    // The cancelled dialogs left no undo steps. The first undo therefore takes back the run-in
    // change and the second the insertion.
    ASSERT_TRUE(manager.Execute(kUndo));
    EXPECT_EQ(ModelDump(doc), withIndex);
    ASSERT_TRUE(manager.Execute(kUndo));
    EXPECT_EQ(ModelDump(doc), before);
}

} // namespace
} // namespace vel::test
