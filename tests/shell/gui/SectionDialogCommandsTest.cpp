// The note dialogs as a person uses them: the real "Footnote & Endnote" dialog answered on
// the offscreen platform, its settings applied to the sections and the note inserted as one
// undo step; the settings-only variant; "Convert Notes"; and the refusals of a bad start
// number and of inserting a note inside a note.

#include "shell/gui/SectionDialogCommands.h"

#include "dialogs/gui/NoteDlgs.h"
#include "engine/model/StyleSheet.h"
#include "shell/Command.h"
#include "shell/EditCommands.h"
#include "shell/NoteCommands.h"
#include "tests/dialogs/gui/DialogGuiTools.h"
#include "tests/engine/EditFixture.h"
#include "ui/gui/ValidCmp.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

namespace vel::test {
namespace {

// Undo goes through the command manager like the commands under test, so the tests that use it
// cover the registered undo command as well as the document's own undo data.
constexpr int32_t kUndo = 3840;

// Each test hands its answers to WhileModal before it executes a command, because Execute does not
// return until the modal dialog has been closed. Only then does the test read the outcome from the
// document's sections and notes. Where undo matters, a dump of the model taken before the command
// is compared with one taken after a single undo, so a second undo entry or a leftover setting
// shows up as a difference.
class SectionDialogCommandsTest : public EditTest {
protected:
    // The style manager goes in before the base suite is set up and comes out after the base has
    // been torn down, so it is there for as long as base code runs.
    static void SetUpTestSuite() {
        InstallStyleManager();
        EditTest::SetUpTestSuite();
    }
    static void TearDownTestSuite() {
        EditTest::TearDownTestSuite();
        SetStyleManagerSlot({});
    }
    void SetUp() override {
        EditTest::SetUp();
        StyleManager()->EnsureNormalStyle(*doc.Styles);
        Para("One two three.");
        Para("Four five six.");
        RegisterEditCommands(manager);
        RegisterNoteCommands(manager);
        RegisterSectionDialogCommands(manager);
        // Execute takes no document, only a command id; the commands find their document through
        // this push, which TearDown has to match with a pop.
        PushCommandDocument(&doc);
        // The insert command writes the chosen kind back into the program-wide options, so the old
        // value is kept here and restored in TearDown.
        kind_ = Options().Internal.NoteKind;
        // The function hands out a reference to a value that outlives the test, so it is reset
        // here to keep one test's choice from reaching the next.
        RememberedNoteApplyTo() = 255;
    }
    void TearDown() override {
        Options().Internal.NoteKind = kind_;
        PopCommandDocument();
        EditTest::TearDown();
    }
    // Story 1 holds the footnotes and story 2 the endnotes. The tests look only at how many notes
    // come back and keep no pointer across a command or an undo.
    std::vector<TField*> Notes(uint8_t story) {
        std::vector<TField*> notes;
        doc.ListNotesOfStory(notes, story);
        return notes;
    }
    const TSection& Section() { return *doc.Sections.front(); }
    // Gives null when no such dialog is the active modal window; the start number test relies on
    // that to see that Cancel closed it.
    static TFootnoteFrm* Form() { return ModalWindow<TFootnoteFrm>(); }
    static QStringList Items(QComboBox* box) {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }
    TCommandManager manager;
    // The start number test reads the refusal from here straight after the click, without a modal
    // step for a message box.
    TBoxScope boxes;

private:
    uint8_t kind_ = 1;
};

TEST_F(SectionDialogCommandsTest, InsertingARomanEndnoteIsOneUndoStep) {
    // Kind 1 makes the dialog open on footnotes, which the first checks below depend on.
    Options().Internal.NoteKind = 1;
    doc.SetCaret(0, 3);
    const std::string before = ModelDump(doc);
    WhileModal({[] {
        TFootnoteFrm* form = Form();
        ASSERT_TRUE(form);
        EXPECT_TRUE(form->FootnoteRadBtn->isChecked());
        EXPECT_TRUE(form->FootnoteLocCmbBx->isEnabled());
        EXPECT_FALSE(form->EndnoteLocCmbBx->isEnabled());
        // Footnotes offer one numbering choice more than endnotes. The list changes with the radio
        // button, so an index into it has a meaning only after the kind has been chosen.
        EXPECT_EQ(Items(form->NumberingCmbBx).size(), 3);
        EXPECT_EQ(form->FormatCmbBx->itemText(0), "1, 2, 3, 4, 5, 6, 7...");
        EXPECT_EQ(form->FormatCmbBx->itemText(2), "i, ii, iii, iv, v, vi, vii...");

        form->EndnoteRadBtn->click();
        EXPECT_FALSE(form->FootnoteLocCmbBx->isEnabled());
        EXPECT_TRUE(form->EndnoteLocCmbBx->isEnabled());
        EXPECT_EQ(Items(form->NumberingCmbBx), QStringList({"Continuous", "Restart each section"}));

        // Arabic numbers from 4, then lower-case roman: the box shows iv.
        form->FormatCmbBx->setCurrentIndex(0);
        form->StartEdt->setText("4");
        form->FormatCmbBx->setCurrentIndex(2);
        EXPECT_EQ(form->StartEdt->text(), "iv");
        // In the endnote list index 1 is "Restart each section", and it is stored as Restart 1.
        form->NumberingCmbBx->setCurrentIndex(1);
        form->InsertBtn->click();
    }});
    ASSERT_TRUE(manager.Execute(5050));
    EXPECT_EQ(Options().Internal.NoteKind, 2);
    EXPECT_EQ(Section().Endnotes.NumberFormat, 2);
    // The box read "iv" when Insert was clicked, yet the section holds the number 4: the text is
    // read back in the chosen format.
    EXPECT_EQ(Section().Endnotes.StartNumber, 4);
    EXPECT_EQ(Section().Endnotes.Restart, 1);
    // The note lands in story 2 although the options said footnotes when the dialog opened, so the
    // radio button decides.
    EXPECT_EQ(Notes(2).size(), 1u);
    EXPECT_TRUE(Notes(1).empty());

    // One undo has to take back both the note and the three section settings. Were they separate
    // steps, the dump would still differ here.
    ASSERT_TRUE(manager.Execute(kUndo));
    EXPECT_EQ(ModelDump(doc), before);
}

TEST_F(SectionDialogCommandsTest, InsideANoteOnlyTheSettingsCanBeApplied) {
    doc.SetCaret(0, 3);
    ASSERT_TRUE(manager.Execute(5051)); // the caret goes into the new footnote
    ASSERT_EQ(doc.GetStoryOfParagraph(doc.Caret.Par), 1);
    // The dump already contains the footnote from 5051, so the undo below must remove the settings
    // and leave that note alone.
    const std::string before = ModelDump(doc);
    WhileModal({[] {
        TFootnoteFrm* form = Form();
        ASSERT_TRUE(form);
        EXPECT_FALSE(form->InsertBtn->isEnabled());
        EXPECT_FALSE(form->MarkEdt->isEnabled());
        EXPECT_TRUE(form->ConvertBtn->isEnabled());
        // This test does not set the remembered kind, so it picks footnotes itself before it
        // changes the format.
        form->FootnoteRadBtn->click();
        form->FormatCmbBx->setCurrentIndex(1);
        form->ApplyBtn->click();
    }});
    ASSERT_TRUE(manager.Execute(5050));
    EXPECT_EQ(Section().Footnotes.NumberFormat, 1);
    // This is still the note from 5051; Apply has added none.
    EXPECT_EQ(Notes(1).size(), 1u);
    ASSERT_TRUE(manager.Execute(kUndo));
    EXPECT_EQ(ModelDump(doc), before);
}

TEST_F(SectionDialogCommandsTest, SettingsOnlyHidesInsertAndTheCustomMark) {
    const std::string before = ModelDump(doc);
    WhileModal({[] {
        TFootnoteFrm* form = Form();
        ASSERT_TRUE(form);
        // Commands 5050 and 5074 open the same form class. Here the controls are hidden, while
        // inside a note they are merely disabled.
        EXPECT_TRUE(form->InsertBtn->isHidden());
        EXPECT_TRUE(form->MarkEdt->isHidden());
        // With Insert out of sight, Apply is the button that Enter presses.
        EXPECT_TRUE(form->ApplyBtn->isDefault());
        form->FootnoteRadBtn->click();
        form->NumberingCmbBx->setCurrentIndex(2);
        form->ApplyBtn->click();
    }});
    ASSERT_TRUE(manager.Execute(5074));
    EXPECT_EQ(Section().Footnotes.Restart, 2);
    EXPECT_TRUE(Notes(1).empty());
    ASSERT_TRUE(manager.Execute(kUndo));
    EXPECT_EQ(ModelDump(doc), before);
}

TEST_F(SectionDialogCommandsTest, AStartNumberOutOfRangeKeepsTheDialogOpen) {
    // This is a copy on purpose: a reference would follow any change to the section, and the
    // comparison at the end could not fail.
    const TNoteSettings footnotes = Section().Footnotes;
    WhileModal({[this] {
                    TFootnoteFrm* form = Form();
                    ASSERT_TRUE(form);
                    form->FootnoteRadBtn->click();
                    // The limit is 16383, so this is the smallest number that is too large.
                    form->StartEdt->setText("16384");
                    form->ApplyBtn->click();
                    EXPECT_EQ(boxes.LastText(), "The number must be between 1 and 16383.");
                    EXPECT_TRUE(form->isVisible());
                    // The refused Apply leaves the dialog running, so it must be cancelled before
                    // Execute can return.
                    form->CancelBtn->click();
                },
                [] { EXPECT_FALSE(Form()); }});
    // The result says that the command ran, not that it changed something: it is true even though
    // the dialog was cancelled.
    ASSERT_TRUE(manager.Execute(5074));
    EXPECT_EQ(Section().Footnotes, footnotes);
}

TEST_F(SectionDialogCommandsTest, ConvertingNotesFromTheDialogRenamesCancel) {
    doc.SetCaret(0, 3);
    ASSERT_TRUE(manager.Execute(5051));
    // Command 5051 left the caret inside the new footnote, so it is moved back to the main text
    // before the dialog opens.
    doc.SetCaret(0, 0);
    WhileModal({[] {
        TFootnoteFrm* form = Form();
        ASSERT_TRUE(form);
        // "Convert Notes" runs modally inside the click.
        QTimer::singleShot(0, [] {
            auto* convert = ModalWindow<TConvertNotesForm>();
            ASSERT_TRUE(convert);
            // Footnotes only: only the first choice, and it is checked.
            EXPECT_TRUE(convert->ToEndnotesRadBtn->isEnabled());
            EXPECT_TRUE(convert->ToEndnotesRadBtn->isChecked());
            EXPECT_FALSE(convert->ToFootnotesRadBtn->isEnabled());
            EXPECT_FALSE(convert->SwapRadBtn->isEnabled());
            convert->DlgButtons->Buttons[bkOK]->click();
        });
        // The click returns only after the step queued above has answered the inner dialog, so the
        // next line already sees the state after the conversion.
        form->ConvertBtn->click();
        // The conversion is done by now and leaving the dialog does not take it back, as the note
        // counts after the command show.
        EXPECT_EQ(form->CancelBtn->text(), "Close");
        form->CancelBtn->click();
    }});
    ASSERT_TRUE(manager.Execute(5050));
    EXPECT_TRUE(Notes(1).empty());
    EXPECT_EQ(Notes(2).size(), 1u);
}

} // namespace
} // namespace vel::test
