// The note dialogs as a person uses them: the real "Footnote & Endnote" dialog answered on
// the offscreen platform, its settings applied to the sections and the note inserted as one
// undo step; the settings-only variant; "Convert Notes"; and the refusals of a bad start
// number and of inserting a note inside a note. The "Columns" dialog on a page whose text is
// 9360 twips wide: the spacing that equal widths leave, the scrolling rows, a count that
// differs between the selected sections, and the ready-made layouts. "Table Properties" on a
// table of 2-inch cells: the row scope labels and the header-row rule, a percent width, the
// 180-twip floor of cells, row shading handed to the cells, and a width typed just before OK.

#include "shell/gui/LayoutDialogCommands.h"

#include "core/Languages.h"
#include "core/Units.h"
#include "dialogs/DialogServices.h"
#include "dialogs/gui/ColumnsDlg.h"
#include "dialogs/gui/NoteDlgs.h"
#include "dialogs/gui/TablePropsDlg.h"
#include "engine/layout/DocView.h"
#include "engine/layout/Painter.h"
#include "engine/model/ColumnLayouts.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/TableEdit.h"
#include "engine/readers/rtf/RtfReader.h"
#include "panels/gui/InsertSymbol.h"
#include "shell/Command.h"
#include "shell/EditCommands.h"
#include "shell/NoteCommands.h"
#include "tests/core/ScratchHome.h"
#include "tests/dialogs/gui/DialogGuiTools.h"
#include "tests/engine/StyledEditFixture.h"
#include "ui/ColorManager.h"
#include "ui/gui/ColorPal.h"
#include "ui/gui/ValidCmp.h"

#include <QCheckBox>
#include <QComboBox>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <fstream>

namespace vel::test {
namespace {

// The undo command. Tests run it once after a dialog and compare ModelDump with the dump taken
// before, so a second undo step or a value that was not restored shows up as a difference.
constexpr int32_t kUndo = 3840;

// Fixture for dialogs run through their commands. WhileModal is given the steps to run while a
// dialog is up, and the command executed next opens that dialog and returns once it is closed.
// 5050 opens the note dialog, 5074 its settings-only form, and 5051 inserts a footnote without
// asking; the derived fixtures use 15600 for columns and 16000 for table properties. Message boxes
// are caught by the boxes member.
class LayoutDialogCommandsTest : public StyledEditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        StyleManager()->EnsureNormalStyle(*doc.Styles);
        Para("One two three.");
        Para("Four five six.");
        RegisterEditCommands(manager);
        RegisterNoteCommands(manager);
        RegisterLayoutDialogCommands(manager);
        // Makes doc the document the commands work on. The matching pop in TearDown must run, or
        // later tests would find this document still in place.
        PushCommandDocument(&doc);
        // The dialog writes the chosen kind into the global options, so the old value is kept for
        // TearDown.
        kind_ = Options().Internal.NoteKind;
        // Overwrites the scope an earlier test may have left, since the dialog starts from the
        // remembered one.
        RememberedNoteApplyTo() = 255;
    }
    void TearDown() override {
        Options().Internal.NoteKind = kind_;
        PopCommandDocument();
        EditTest::TearDown();
    }
    // Story 1 holds the footnotes and story 2 the endnotes.
    std::vector<TField*> Notes(uint8_t story) {
        std::vector<TField*> notes;
        doc.ListNotesOfStory(notes, story);
        return notes;
    }
    // Looks the first section up anew at each call, so checks after a command or an undo read its
    // current values.
    const TSection& Section() { return *doc.Sections.front(); }
    // Gives null when no such dialog is open, so each step checks the result before using it.
    static TFootnoteFrm* Form() { return ModalWindow<TFootnoteFrm>(); }
    static QStringList Items(QComboBox* box) {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }
    TCommandManager manager;
    TBoxScope boxes;

private:
    uint8_t kind_ = 1;
};

TEST_F(LayoutDialogCommandsTest, InsertingARomanEndnoteIsOneUndoStep) {
    // Kind 1 preselects footnotes; after an endnote has been inserted the option is 2.
    Options().Internal.NoteKind = 1;
    doc.SetCaret(0, 3);
    const std::string before = ModelDump(doc);
    WhileModal({[] {
        TFootnoteFrm* form = Form();
        // A failed ASSERT leaves only this step, not the test around it, so the checks after
        // Execute still run.
        ASSERT_TRUE(form);
        EXPECT_TRUE(form->FootnoteRadBtn->isChecked());
        EXPECT_TRUE(form->FootnoteLocCmbBx->isEnabled());
        EXPECT_FALSE(form->EndnoteLocCmbBx->isEnabled());
        // Footnotes have three numbering choices and endnotes two, so the list is refilled when
        // the kind changes.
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
        form->NumberingCmbBx->setCurrentIndex(1);
        // Insert applies the settings, adds the note and closes the dialog, all of which has to
        // fit into one undo step.
        form->InsertBtn->click();
    }});
    ASSERT_TRUE(manager.Execute(5050));
    EXPECT_EQ(Options().Internal.NoteKind, 2);
    // The stored format and restart values equal the indexes chosen in the boxes, and the start
    // number is the 4 behind the displayed "iv".
    EXPECT_EQ(Section().Endnotes.NumberFormat, 2);
    EXPECT_EQ(Section().Endnotes.StartNumber, 4);
    EXPECT_EQ(Section().Endnotes.Restart, 1);
    EXPECT_EQ(Notes(2).size(), 1u);
    EXPECT_TRUE(Notes(1).empty());

    ASSERT_TRUE(manager.Execute(kUndo));
    EXPECT_EQ(ModelDump(doc), before);
}

TEST_F(LayoutDialogCommandsTest, InsideANoteOnlyTheSettingsCanBeApplied) {
    doc.SetCaret(0, 3);
    ASSERT_TRUE(manager.Execute(5051)); // the caret goes into the new footnote
    ASSERT_EQ(doc.GetStoryOfParagraph(doc.Caret.Par), 1);
    // Taken after the footnote was inserted, so the undo at the end must return to a document that
    // still has it.
    const std::string before = ModelDump(doc);
    WhileModal({[] {
        TFootnoteFrm* form = Form();
        ASSERT_TRUE(form);
        // A note cannot be put inside a note, so inserting and the custom mark are off, while
        // applying settings and converting stay possible.
        EXPECT_FALSE(form->InsertBtn->isEnabled());
        EXPECT_FALSE(form->MarkEdt->isEnabled());
        EXPECT_TRUE(form->ConvertBtn->isEnabled());
        form->FootnoteRadBtn->click();
        form->FormatCmbBx->setCurrentIndex(1);
        form->ApplyBtn->click();
    }});
    ASSERT_TRUE(manager.Execute(5050));
    EXPECT_EQ(Section().Footnotes.NumberFormat, 1);
    // Apply changes the settings without adding a second note.
    EXPECT_EQ(Notes(1).size(), 1u);
    ASSERT_TRUE(manager.Execute(kUndo));
    EXPECT_EQ(ModelDump(doc), before);
}

TEST_F(LayoutDialogCommandsTest, SettingsOnlyHidesInsertAndTheCustomMark) {
    const std::string before = ModelDump(doc);
    WhileModal({[] {
        TFootnoteFrm* form = Form();
        ASSERT_TRUE(form);
        // isHidden tells whether the control itself was hidden, independent of whether its parent
        // is on screen.
        EXPECT_TRUE(form->InsertBtn->isHidden());
        EXPECT_TRUE(form->MarkEdt->isHidden());
        EXPECT_TRUE(form->ApplyBtn->isDefault());
        form->FootnoteRadBtn->click();
        // Index 2 exists only in the footnote list, so the footnote button has to be chosen first.
        form->NumberingCmbBx->setCurrentIndex(2);
        form->ApplyBtn->click();
    }});
    ASSERT_TRUE(manager.Execute(5074));
    EXPECT_EQ(Section().Footnotes.Restart, 2);
    EXPECT_TRUE(Notes(1).empty());
    ASSERT_TRUE(manager.Execute(kUndo));
    EXPECT_EQ(ModelDump(doc), before);
}

TEST_F(LayoutDialogCommandsTest, AStartNumberOutOfRangeKeepsTheDialogOpen) {
    // A copy, not a reference, so the comparison at the end is with the values from before the
    // dialog.
    const TNoteSettings footnotes = Section().Footnotes;
    WhileModal({[this] {
                    TFootnoteFrm* form = Form();
                    ASSERT_TRUE(form);
                    form->FootnoteRadBtn->click();
                    // One more than the highest number allowed, 16383.
                    form->StartEdt->setText("16384");
                    form->ApplyBtn->click();
                    EXPECT_EQ(boxes.LastText(), "The number must be between 1 and 16383.");
                    EXPECT_TRUE(form->isVisible());
                    // The dialog stayed open after the refusal; cancelling ends it, and the second
                    // step then finds no form.
                    form->CancelBtn->click();
                },
                [] { EXPECT_FALSE(Form()); }});
    ASSERT_TRUE(manager.Execute(5074));
    EXPECT_EQ(Section().Footnotes, footnotes);
}

TEST_F(LayoutDialogCommandsTest, ARememberedTextScopeBecomesSelectedSectionsOrTheWholeDocument) {
    SectionBreakPara("Break");
    Para("Seven eight nine.");
    // Paragraphs 0 to 2 now form the first section and paragraph 3 the second; the ranges must be
    // current before the dialog asks which sections a selection touches.
    doc.UpdateSectionRanges();
    struct Case {
        int32_t Remembered;
        bool Selection;
        int32_t Shown;
    };
    // Scopes that depend on text make no sense for note settings: with a selection they become the
    // selected sections, without one the whole document. A scope the dialog does offer, such as
    // this section, is kept.
    const Case cases[] = {
        {asThisPointForward, true, asSelectedSections},
        {asSelectedText, true, asSelectedSections},
        {asSelectedText, false, asWholeDocument},
        {asThisSection, false, asThisSection},
    };
    for (const Case& c : cases) {
        RememberedNoteApplyTo() = c.Remembered;
        // The selection of the previous case has to go first, as two cases depend on there being
        // none.
        doc.ClearSelection(0);
        doc.SetCaret(3, 0);
        // From paragraph 0 to paragraph 3, so the selection touches both sections.
        if (c.Selection) Select(0, 0, 3, 5);
        // A value that matches no expected scope, so a dialog that never opened fails the check.
        int32_t shown = -1;
        WhileModal({[&shown] {
            TFootnoteFrm* form = Form();
            ASSERT_TRUE(form);
            shown = form->ApplyToCode();
            form->CancelBtn->click();
        }});
        ASSERT_TRUE(manager.Execute(5074));
        EXPECT_EQ(shown, c.Shown) << c.Remembered << " " << c.Selection;
    }
}

TEST_F(LayoutDialogCommandsTest, APickedSymbolIsTheMarkInItsFontUntilTextIsTyped) {
    struct Case {
        bool TypeAfter;
        size_t SymbolFields;
    };
    const Case cases[] = {{false, 2}, {true, 0}}; // a symbol mark: in the reference and the note
    Options().Internal.NoteKind = 1;
    // The picker starts from this memory: font and character code, here U+2660, the black spade.
    NoteSymbolMemory() = {"DejaVu Sans", 0x2660};
    for (const Case& c : cases) {
        doc.SetCaret(0, 3);
        const std::string before = ModelDump(doc);
        // Fields added by the command come after this index, which lets the loop below ignore the
        // older ones.
        const size_t fields = doc.Fields.size();
        WhileModal({[&c] {
            TFootnoteFrm* form = Form();
            ASSERT_TRUE(form);
            ASSERT_TRUE(form->SymbolBtn->isEnabled());
            // The picker runs modally inside the click, at the remembered symbol.
            QTimer::singleShot(0, [] {
                auto* picker = ModalWindow<TInsertSymbolForm>();
                ASSERT_TRUE(picker);
                EXPECT_EQ(picker->CurrentFont(), "DejaVu Sans");
                EXPECT_EQ(picker->CurrentCode(), 0x2660);
                picker->DlgButtons->Buttons[bkOK]->click();
            });
            // The click returns only after the picker has closed, which is why its answer had to
            // be queued beforehand.
            form->SymbolBtn->click();
            EXPECT_EQ(form->MarkEdt->text(), QString(QChar(0x2660)));
            EXPECT_EQ(form->MarkEdt->font().family(), "DejaVu Sans");
            if (c.TypeAfter) {
                form->MarkEdt->setText("*");
                // QLineEdit sends textEdited only for input by the user, not for setText, so the
                // test sends it itself to count as typing.
                emit form->MarkEdt->textEdited("*");
            }
            form->InsertBtn->click();
        }});
        ASSERT_TRUE(manager.Execute(5050));
        size_t symbols = 0;
        for (size_t i = fields; i < doc.Fields.size(); ++i)
            if (const TField* field = doc.Fields[i].get(); field && field->Type == ftSymbol) {
                // With the picked symbol this reaches 2; once "*" is typed, the mark is plain text
                // and the count stays 0.
                ++symbols;
                EXPECT_NE(WideToUtf8(field->Instruction).find("DejaVu Sans"), std::string::npos);
            }
        EXPECT_EQ(symbols, c.SymbolFields) << "typed after: " << c.TypeAfter;
        ASSERT_EQ(Notes(1).size(), 1u);
        // Besides testing the undo, this gives the next case a document without the note.
        ASSERT_TRUE(manager.Execute(kUndo));
        EXPECT_EQ(ModelDump(doc), before);
    }
}

// Closing the dialog after a conversion keeps the converted notes, and the view shows them.
TEST_F(LayoutDialogCommandsTest, ConvertingNotesFromTheDialogRenamesCancel) {
    doc.SetCaret(0, 3);
    ASSERT_TRUE(manager.Execute(5051));
    // Command 5051 left the caret inside the new footnote; the dialog is to open from the body
    // text.
    doc.SetCaret(0, 0);
    TRecordingDocView view{800, 600};
    doc.View = &view;
    doc.ClientSize[0] = view.Width;
    doc.ClientSize[1] = view.Height;
    // The document is laid out for the view first and the log is emptied after that, so whatever
    // it holds later was painted because of the dialog.
    doc.PaginateAll();
    view.Log.clear();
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
        form->ConvertBtn->click();
        // The conversion has finished when the click returns, and Cancel can no longer take it
        // back, so the button now says "Close".
        EXPECT_EQ(form->CancelBtn->text(), "Close");
        form->CancelBtn->click();
    }});
    const bool ran = manager.Execute(5050);
    // The view is a local object. It is detached before the first ASSERT, because a failed one
    // would leave the test with the document still pointing at it.
    doc.View = nullptr;
    ASSERT_TRUE(ran);
    EXPECT_TRUE(Notes(1).empty());
    EXPECT_EQ(Notes(2).size(), 1u);
    // The recording view logs its calls as text, and an entry beginning with "present" shows that
    // a picture reached it.
    EXPECT_TRUE(std::any_of(view.Log.begin(), view.Log.end(),
                            [](const std::string& s) { return s.rfind("present", 0) == 0; }))
        << "the view is painted again";
}

// Adds what the dialogs with measurements need: points as the unit, so a typed number is
// multiplied by 20 to get twips (108 becomes 2160), a page of known width and a fresh remembered
// scope.
class ColumnsDialogTest : public LayoutDialogCommandsTest {
protected:
    void SetUp() override {
        LayoutDialogCommandsTest::SetUp();
        unit_ = MeasurementUnit();
        SetMeasurementUnit(muPoint);
        RememberedColumnsApplyTo() = 255;
        // Starts outside the page layout, so a test can see that OK switches to mode 0.
        doc.ViewMode = 1;
    }
    void TearDown() override {
        SetMeasurementUnit(unit_);
        LayoutDialogCommandsTest::TearDown();
    }
    // Letter paper with one-inch margins: 9360 twips of text.
    void Page() {
        // Changes only the sections that exist now, so it has to be called after a test has added
        // its section break. The text width is stored separately and must agree with the rest:
        // 12240 - 2 * 1440 = 9360.
        for (auto& section : doc.Sections) {
            TPageSetup& setup = section->PageSetup;
            setup[psWidth] = 12240;
            setup[psLeft] = setup[psRight] = 1440;
            setup[psTextWidth] = 9360;
        }
    }
    static TColumnEditForm* Form() { return ModalWindow<TColumnEditForm>(); }
    static void Ok(TColumnEditForm* form) { form->DlgButtons->Buttons[bkOK]->click(); }
    // Joins the column numbers of the visible rows into one string, for example "345" after
    // scrolling down by two.
    static std::string Labels(TColumnEditForm* form) {
        std::string shown;
        for (QLabel* label : form->ColLbls)
            if (!label->isHidden()) shown += label->text().toStdString();
        return shown;
    }

private:
    int32_t unit_ = 0;
};

TEST_F(ColumnsDialogTest, EqualWidthsGiveTheSpacingThatIsLeftAndOkIsOneUndoStep) {
    Page();
    const std::string before = ModelDump(doc);
    WhileModal({[] {
        TColumnEditForm* form = Form();
        ASSERT_TRUE(form);
        // The dialog works with the section's text width, on which the sums below are based.
        EXPECT_EQ(form->TextWidth(), 9360);
        form->CountEdt->setText("4");
        EXPECT_TRUE(form->EqualChkBx->isChecked());
        EXPECT_FALSE(form->WidthEdts[1]->isEnabled()) << "only the first width is typed";
        EXPECT_FALSE(form->SpacingEdts[1]->isEnabled());
        // (9360 - 4 * 2160) / 3 = 240 twips = 12 pt.
        form->WidthEdts[0]->setText("108");
        EXPECT_EQ(form->Format[sfColumnGap], 240);
        EXPECT_EQ(form->SpacingEdts[0]->Value(), TwipsToUnitValue(240));
        // Columns wider than a quarter leave no spacing, never less.
        form->WidthEdts[0]->setText("120");
        // 120 pt are 2400 twips, and four such columns need 9600, which is 240 more than the text
        // width. The gap stops at 0 instead of becoming negative.
        EXPECT_EQ(form->Format[sfColumnGap], 0);
        // Back to the width that leaves 240, the gap OK is expected to store.
        form->WidthEdts[0]->setText("108");
        form->LineBetweenChkBx->click();
        Ok(form);
    }});
    ASSERT_TRUE(manager.Execute(15600));
    const TSectionFormat& format = Section().Format;
    EXPECT_EQ(format[sfColumnCount], 4);
    EXPECT_EQ(format[sfEqualColumns], 1);
    EXPECT_EQ(format[sfColumnGap], 240);
    EXPECT_EQ(format[sfLineBetween], 1);
    EXPECT_EQ(doc.ViewMode, 0) << "columns show in the page layout";
    // Count, equal widths, gap and line are all taken back by a single undo.
    ASSERT_TRUE(manager.Execute(kUndo));
    EXPECT_EQ(ModelDump(doc), before);
}

TEST_F(ColumnsDialogTest, IndividualWidthsScrollAndFollowTheCount) {
    Page();
    WhileModal({[] {
        TColumnEditForm* form = Form();
        ASSERT_TRUE(form);
        form->CountEdt->setText("2");
        form->EqualChkBx->click(); // individual widths, starting from the equal ones
        ASSERT_EQ(form->Format[sfEqualColumns], 0);
        // The default gap of 720 twips is taken off first, so each of the two columns starts with
        // 4320.
        EXPECT_EQ(form->Format.Column(0, clWidth), (9360 - 720) / 2);
        form->WidthEdts[0]->setText("100"); // 2000 twips
        EXPECT_EQ(form->Format.Column(0, clWidth), 2000);

        // Raising the count gives all columns equal widths again.
        form->CountEdt->setText("5");
        for (int32_t c = 0; c < 5; ++c)
            EXPECT_EQ(form->Format.Column(c, clWidth), form->Format.Column(0, clWidth)) << c;
        EXPECT_TRUE(form->ScrollBar->isVisible());
        EXPECT_TRUE(form->ScrollBar->isEnabled());
        // Five columns in three visible rows leave two positions to scroll by.
        EXPECT_EQ(form->ScrollBar->maximum(), 2);
        EXPECT_EQ(Labels(form), "123");
        // The rows are reused when scrolling: the first edit box now belongs to column 3, the
        // second to column 4 and the third to column 5.
        form->ScrollBar->setValue(2);
        EXPECT_EQ(Labels(form), "345");
        EXPECT_TRUE(form->SpacingEdts[1]->isVisible());
        EXPECT_FALSE(form->SpacingEdts[2]->isVisible()) << "the last column has no spacing";

        // Lowering it keeps the widths of the columns that stay.
        form->WidthEdts[0]->setText("90"); // column 3: 1800 twips
        // Scrolled back, the same first edit box belongs to column 1 again.
        form->ScrollBar->setValue(0);
        form->WidthEdts[0]->setText("80"); // column 1: 1600 twips
        form->CountEdt->setText("3");
        EXPECT_EQ(form->Format.Column(0, clWidth), 1600);
        EXPECT_EQ(form->Format.Column(2, clWidth), 1800);
        // Three columns fit into the three rows, so there is nothing left to scroll.
        EXPECT_FALSE(form->ScrollBar->isVisible());
        form->DlgButtons->Buttons[bkCancel]->click();
    }});
    ASSERT_TRUE(manager.Execute(15600));
    // All edits went into the form's own Format, so after Cancel the section still has its single
    // column.
    EXPECT_EQ(Section().Format[sfColumnCount], 1);
}

TEST_F(ColumnsDialogTest, ACountThatDiffersBetweenSectionsStaysEachSections) {
    SectionBreakPara("Break");
    Para("Seven eight nine.");
    Page();
    doc.Sections[0]->Format[sfColumnCount] = 2;
    doc.Sections[0]->Format[sfEqualColumns] = 1;
    doc.Sections[1]->Format[sfColumnCount] = 3;
    doc.Sections[1]->Format[sfEqualColumns] = 1;
    doc.UpdateSectionRanges();
    // The selection reaches into both sections, whose counts of 2 and 3 cannot be shown as one
    // number.
    Select(0, 0, 3, 5);
    WhileModal({[] {
        TColumnEditForm* form = Form();
        ASSERT_TRUE(form);
        // An empty count stands for differing values. Without one count there are no common
        // columns to list, so the width rows and the scroll bar are hidden too.
        EXPECT_TRUE(form->CountEdt->text().isEmpty());
        EXPECT_TRUE(form->WidthHeadLbl->isHidden());
        EXPECT_TRUE(form->WidthEdts[0]->isHidden());
        EXPECT_TRUE(form->ScrollBar->isHidden());
        EXPECT_EQ(form->ApplyToCode(), asSelectedSections);
        // The only setting touched, and therefore the only one OK may write to both sections.
        form->LineBetweenChkBx->click();
        Ok(form);
    }});
    ASSERT_TRUE(manager.Execute(15600));
    EXPECT_EQ(doc.Sections[0]->Format[sfColumnCount], 2);
    EXPECT_EQ(doc.Sections[1]->Format[sfColumnCount], 3);
    EXPECT_EQ(doc.Sections[0]->Format[sfLineBetween], 1);
    EXPECT_EQ(doc.Sections[1]->Format[sfLineBetween], 1);
    EXPECT_EQ(doc.Sections[0]->Format[sfBreakType], 1) << "each section keeps its break";
}

// The count's arrows stand beside its box, clear of the preview beside them.
TEST_F(ColumnsDialogTest, TheCountArrowsStayBesideTheirBox) {
    WhileModal({[] {
        TColumnEditForm* form = Form();
        ASSERT_TRUE(form);
        const QWidget* arrows = form->CountEdt->UpDown;
        const QWidget* preview = form->PreviewImg->parentWidget();
        // geometry() is relative to the parent widget, so the rectangles can be compared only if
        // both have the same parent.
        ASSERT_EQ(arrows->parentWidget(), preview->parentWidget());
        EXPECT_TRUE(arrows->isVisible());
        EXPECT_FALSE(arrows->geometry().intersects(preview->geometry()));
        EXPECT_GT(arrows->geometry().left(), form->CountEdt->geometry().right());
        form->DlgButtons->Buttons[bkCancel]->click();
    }});
    ASSERT_TRUE(manager.Execute(15600));
}

TEST_F(ColumnsDialogTest, ForOneSectionOnlyThisSectionIsOffered) {
    // How a section's own page runs the command: the caret in it, the flag set around it.
    SectionBreakPara("Break");
    Para("Seven eight nine.");
    Page();
    doc.UpdateSectionRanges();
    // A remembered scope this dialog must neither follow nor overwrite.
    RememberedColumnsApplyTo() = asWholeDocument;
    // Paragraph 3 lies in the second section, which is therefore the one to change.
    doc.SetCaret(3, 0);
    const std::string before = ModelDump(doc);
    WhileModal({[] {
        TColumnEditForm* form = Form();
        ASSERT_TRUE(form);
        ASSERT_EQ(form->ApplyToCmbBx->count(), 1);
        EXPECT_EQ(form->ApplyToCmbBx->itemText(0), "This section");
        EXPECT_FALSE(form->ApplyToCmbBx->isEnabled());
        form->CountEdt->setText("2");
        Ok(form);
    }});
    manager.StateFlags |= sfOneSectionDialog;
    const bool ran = manager.Execute(15600);
    // Cleared before the ASSERT and the undo, so the flag covers just this one command.
    manager.StateFlags &= ~sfOneSectionDialog;
    ASSERT_TRUE(ran);
    EXPECT_EQ(doc.Sections[0]->Format[sfColumnCount], 1) << "the other section keeps its own";
    EXPECT_EQ(doc.Sections[1]->Format[sfColumnCount], 2);
    EXPECT_EQ(RememberedColumnsApplyTo(), asWholeDocument) << "the user's choice is kept";
    ASSERT_TRUE(manager.Execute(kUndo));
    EXPECT_EQ(ModelDump(doc), before);
}

TEST_F(ColumnsDialogTest, ReadyMadeLayoutsAreFramedWhenTheyMatch) {
    Page();
    // The ready-made layouts are computed from the page's text width, so this has to come before
    // they are read.
    ComputeColumnPresets(Section().PageSetup);
    // "Left": (9360 - 720) / 3 = 2880 and (9360 - 720) * 2 / 3 = 5760.
    EXPECT_EQ(ColumnPresets()[cpLeft].Column(0, clWidth), 2880);
    EXPECT_EQ(ColumnPresets()[cpLeft].Column(1, clWidth), 5760);
    EXPECT_EQ(ColumnPresets()[cpRight].Column(0, clWidth), 5760);
    // Gives the section exactly one of the layouts, so the dialog has a match to frame.
    doc.Sections[0]->Format = ColumnPresets()[cpLeft];
    WhileModal({[this] {
        TColumnEditForm* form = Form();
        ASSERT_TRUE(form);
        std::string framed;
        for (TColumnPatternBox* box : form->Patterns)
            framed += box->Framed ? '1' : '0';
        // One digit for each pattern box in order: only the fourth, the "Left" layout, is framed.
        EXPECT_EQ(framed, "00010");
        // One column: no line or equal-width choice, and the width is the text width.
        form->Patterns[0]->OnPick();
        EXPECT_TRUE(form->Patterns[0]->Framed);
        EXPECT_TRUE(form->LineBetweenChkBx->isHidden());
        EXPECT_TRUE(form->EqualChkBx->isHidden());
        EXPECT_FALSE(form->WidthEdts[0]->isEnabled());
        EXPECT_EQ(form->WidthEdts[0]->Value(), TwipsToUnitValue(9360));
        // A count out of range is refused at once.
        form->CountEdt->setText("65");
        // The message comes while the number is being entered, without OK; 65 is one above the
        // limit.
        EXPECT_EQ(boxes.LastText(), "The number must be between 1 and 64.");
        form->DlgButtons->Buttons[bkCancel]->click();
    }});
    ASSERT_TRUE(manager.Execute(15600));
}

// Adds a table after the two paragraphs of the base fixture. The dialog edits copies of the rows,
// and the document's rows are compared after the command has returned.
class TablePropertiesTest : public ColumnsDialogTest {
protected:
    void SetUp() override {
        ColumnsDialogTest::SetUp();
        // Clears what the dialog remembers from its last use, so each test starts from the same
        // state.
        TablePropsMemory() = {};
    }
    // Three rows of two cells 1440 twips wide each, the caret in the first cell.
    void Table(int32_t rows = 3) {
        Page();
        for (int32_t r = 0; r < rows; ++r)
            Row({"a", "b"});
        Para("after");
        // The rows were added straight to the model, so positions cached for tables could be out
        // of date.
        doc.ClearTableCache();
        // Paragraphs 0 and 1 come from the base fixture, so the table's first cell is paragraph 2.
        doc.SetCaret(2, 0);
    }
    // The first paragraph of row r.
    static int32_t RowStart(int32_t r) { return 2 + 3 * r; }
    static TTablePropsForm* Form() { return ModalWindow<TTablePropsForm>(); }
    TTableRow& RowAt(int32_t r) { return *doc.Rows[static_cast<size_t>(r)]; }
    void SelectRows(std::initializer_list<int32_t> rows) {
        bool first = true;
        for (int32_t r : rows) {
            // A row takes three paragraphs, its two cells and the row's end: row 0 runs from 2 to
            // 4 and row 1 from 5 to 7.
            const TDocRange range{{RowStart(r), 0, 0, 0}, {RowStart(r) + 2, 0, 0, 0}};
            // The first range replaces the old selection and later ones are added to it, so {0, 2}
            // selects two rows with an unselected one between them.
            if (first)
                doc.Selection->SetSingle(range.Start.Par, 0, range.End.Par, 0);
            else
                doc.Selection->Insert(doc.Selection->GetCount(), range);
            first = false;
        }
        doc.Caret = {RowStart(*rows.begin()), 0, 0, 0};
    }
};

TEST_F(TablePropertiesTest, RowScopesAndTheHeaderRowRule) {
    struct Case {
        std::initializer_list<int32_t> Rows;
        bool FirstIsHeader;
        const char* Label;
        bool HeaderEnabled;
    };
    // Header rows must run without a gap from the top of the table. Row 1 can always become one,
    // rows 2-3 only when row 1 already is, and rows 1 and 3 together would leave a gap.
    const Case cases[] = {
        {{0}, false, "Row 1", true},
        {{0, 2}, false, "2 rows", false},
        {{1, 2}, false, "Rows 2-3", false},
        {{1, 2}, true, "Rows 2-3", true},
    };
    Table();
    for (const Case& c : cases) {
        // Set in both directions, because the rows are shared by all the cases.
        RowAt(0).Format.HeadingRow = c.FirstIsHeader ? 1 : 0;
        SelectRows(c.Rows);
        WhileModal({[&c] {
            TTablePropsForm* form = Form();
            ASSERT_TRUE(form);
            EXPECT_EQ(form->RowLbl->text().toStdString(), c.Label);
            EXPECT_EQ(form->HeaderChkBx->isEnabled(), c.HeaderEnabled) << c.Label;
            EXPECT_TRUE(form->NextRowBtn->isEnabled());
            EXPECT_EQ(form->ColLbl->text(), "Columns 1-2") << "whole rows hold both columns";
            form->DlgButtons->Buttons[bkCancel]->click();
        }});
        ASSERT_TRUE(manager.Execute(16000));
    }
}

TEST_F(TablePropertiesTest, NextColumnSelectsItsCellsForTheCellPage) {
    Table(2);
    // RightEdge is measured from the table's left and not from the cell's own, so 3440 after a
    // first cell of 1440 makes the second cell 2000 wide.
    for (int32_t r = 0; r < 2; ++r)
        RowAt(r).Format.Cells[1].RightEdge = 1440 + 2000;
    WhileModal({[this] {
        TTablePropsForm* form = Form();
        ASSERT_TRUE(form);
        EXPECT_EQ(form->ColLbl->text(), "Column 1");
        form->NextColBtn->click();
        EXPECT_EQ(form->ColLbl->text(), "Column 2");
        EXPECT_EQ(form->ColWidthEdt->Value(), TwipsToUnitValue(2000));
        EXPECT_EQ(form->CellWidthEdt->Value(), TwipsToUnitValue(2000)) << "the cells follow";
        // The dialog moves the selection in the document itself while it is open, which is how the
        // cell page comes to mean the new column.
        EXPECT_TRUE(doc.HasSelection());
        form->NextColBtn->click(); // past the last column: the first again
        EXPECT_EQ(form->ColLbl->text(), "Column 1");
        form->DlgButtons->Buttons[bkCancel]->click();
    }});
    ASSERT_TRUE(manager.Execute(16000));
}

TEST_F(TablePropertiesTest, APercentWidthTypedJustBeforeOkIsOneUndoStep) {
    Table(2);
    // Two cells of 4680 fill the text width of 9360, which the dialog shows as 100%.
    for (int32_t r = 0; r < 2; ++r) {
        RowAt(r).Format.Cells[0].RightEdge = 4680;
        RowAt(r).Format.Cells[1].RightEdge = 9360;
    }
    RowAt(1).Format.LeftEdge = 360; // the table left stays at row 0's edge
    const std::string before = ModelDump(doc);
    WhileModal({[] {
        TTablePropsForm* form = Form();
        ASSERT_TRUE(form);
        form->Pages->setCurrentIndex(tpTable);
        form->TableKindCmbBx->setCurrentIndex(0); // "Percent"
        EXPECT_EQ(form->TableWidthEdt->text(), "100%");
        form->TableWidthEdt->setText("50");
        // The typed width has not been applied yet and waits in its box; OK has to apply it before
        // it writes the rows.
        EXPECT_EQ(form->PendingWidthEdit(), form->TableWidthEdt);
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    ASSERT_TRUE(manager.Execute(16000));
    EXPECT_EQ(RowAt(0).Format.LeftEdge, 0);
    // All edges are scaled by the same half: 4680 becomes 2340 and 9360 becomes 4680, while the
    // second row's indent of 360 shrinks to 180.
    EXPECT_EQ(RowAt(0).Format.Cells[0].RightEdge, 2340);
    EXPECT_EQ(RowAt(0).Format.Cells[1].RightEdge, 4680);
    EXPECT_EQ(RowAt(1).Format.LeftEdge, 180);
    EXPECT_EQ(RowAt(0).Format.PreferredWidth, 2500) << "50 % in fiftieths";
    ASSERT_TRUE(manager.Execute(kUndo));
    EXPECT_EQ(ModelDump(doc), before);
}

TEST_F(TablePropertiesTest, APercentTableWidthIsOfTheColumnInPageLayout) {
    // Two columns of 4320 twips on a text width of 9360; the table fills one column.
    struct Case {
        int32_t ViewMode;
        const char* Shown;
    };
    // In mode 0 the base is the column, (9360 - 720) / 2 = 4320, which the table fills. In mode 1
    // it is the text width: 4320 / 9360 is 46.15 percent, shown as 46.1 and not rounded up.
    const Case cases[] = {{0, "100%"}, {1, "46.1%"}};
    Table(1);
    TSectionFormat& format = doc.Sections.front()->Format;
    format[sfColumnCount] = 2;
    format[sfEqualColumns] = 1;
    format[sfColumnGap] = 720;
    RowAt(0).Format.Cells[0].RightEdge = 2160;
    RowAt(0).Format.Cells[1].RightEdge = 4320;
    for (const Case& c : cases) {
        doc.ViewMode = c.ViewMode;
        // The layout has to match the new view mode before the dialog measures the table against
        // it.
        doc.RelayoutAll();
        WhileModal({[&c] {
            TTablePropsForm* form = Form();
            ASSERT_TRUE(form);
            form->TableKindCmbBx->setCurrentIndex(0); // "Percent"
            EXPECT_EQ(form->TableWidthEdt->text(), c.Shown) << "view mode " << c.ViewMode;
            form->DlgButtons->Buttons[bkCancel]->click();
        }});
        ASSERT_TRUE(manager.Execute(16000));
    }
}

TEST_F(TablePropertiesTest, APercentCellWidthLeavesTheOtherCells180Twips) {
    Table(1);
    WhileModal({[] {
        TTablePropsForm* form = Form();
        ASSERT_TRUE(form);
        form->Pages->setCurrentIndex(tpCell);
        form->CellKindCmbBx->setCurrentIndex(0);
        // The cell is 1440 of the table's 2880 twips: a cell's percentage refers to the table, not
        // to the page.
        EXPECT_EQ(form->CellWidthEdt->text(), "50%");
        form->CellWidthEdt->setText("100");
        form->VAlignRadBtns[1]->click(); // applies the typed width first
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    ASSERT_TRUE(manager.Execute(16000));
    const TRowFormat& row = RowAt(0).Format;
    // The full 2880 was asked for, but the other cell keeps its least width of 180, so this edge
    // stops at 2700 and the table's right edge does not move.
    EXPECT_EQ(row.Cells[0].RightEdge, 2880 - 180);
    EXPECT_EQ(row.Cells[1].RightEdge, 2880);
    EXPECT_EQ(row.Cells[0].VerticalAlignment, 1);
    EXPECT_EQ(row.Cells[0].RelativeWidth, 1);
}

// The palette grid's cell of a colour.
TPalButton* GridCell(TColorPal* grid, uint32_t color) {
    // Returns the first match, or null if the grid has no such colour.
    for (TPalButton* button : grid->ColorButtons)
        if (button->Value == color) return button;
    return nullptr;
}

// The options' palette cut to its first `count` colours for a test, then put back.
class TShortPalette {
public:
    // The palette is kept before it is cut, as members are initialised before the body runs.
    explicit TShortPalette(size_t count) : kept_(Options().CustomPalette) {
        std::vector<uint32_t> colors = PaletteColors();
        // Limited to the present size, since resize would otherwise fill up with extra zero
        // entries.
        colors.resize(std::min(colors.size(), count));
        SetPaletteColors(colors);
    }
    // Running in a destructor, this also puts the palette back when an ASSERT leaves the test
    // early.
    ~TShortPalette() { Options().CustomPalette = kept_; }

private:
    std::vector<uint32_t> kept_;
};

TEST_F(TablePropertiesTest, ShadingACellInThePaletteGridHandsTheRowShadingToItsNeighbours) {
    const TShortPalette palette(40);
    Table(1);
    // Colours keep red in the lowest byte, so 0xFF0000 is blue.
    const uint32_t blue = 0xFF0000, red = PaletteColors().at(3);
    // The row's shading shows in the cells that have none of their own; at the start neither cell
    // has one.
    RowAt(0).Format.Shading = static_cast<int32_t>(blue);
    const std::string before = ModelDump(doc);
    WhileModal({[red] {
        TTablePropsForm* form = Form();
        ASSERT_TRUE(form);
        form->Pages->setCurrentIndex(tpShading);
        EXPECT_EQ(form->ShadingScopeCmbBx->itemText(0), "current cell");
        ASSERT_FALSE(form->ShadingPalGrid->isHidden()) << "a short palette shows as a grid";
        EXPECT_TRUE(form->ShadingCmbBx->isHidden());
        ASSERT_EQ(form->ShadingPalGrid->SpecialButtons.size(), 1u);
        EXPECT_EQ(form->ShadingPalGrid->SpecialButtons[0]->text(), "(None)");
        // The dialog shows the cell's own shading, so the colour it gets from the row does not
        // count here.
        EXPECT_TRUE(form->ShadingPalGrid->SpecialButtons[0]->isChecked()) << "not shaded";
        TPalButton* cell = GridCell(form->ShadingPalGrid, red);
        ASSERT_TRUE(cell);
        cell->click();
        // Looked up again instead of reusing the pointer, as the click may have rebuilt the grid's
        // buttons.
        cell = GridCell(form->ShadingPalGrid, red);
        ASSERT_TRUE(cell);
        EXPECT_TRUE(cell->isChecked());
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    ASSERT_TRUE(manager.Execute(16000));
    const TRowFormat& row = RowAt(0).Format;
    // Only the clicked cell may change its look. The row's blue is therefore written into the
    // neighbour, and the row itself goes back to automatic.
    EXPECT_EQ(row.Cells[0].Shading, static_cast<int32_t>(red));
    EXPECT_EQ(row.Cells[1].Shading, static_cast<int32_t>(blue));
    EXPECT_EQ(row.Shading, AUTOMATIC_COLOR);
    ASSERT_TRUE(manager.Execute(kUndo));
    EXPECT_EQ(ModelDump(doc), before);
}

TEST_F(TablePropertiesTest, TheShadingPickerFollowsThePaletteSize) {
    Table(1);
    const uint32_t outside = 0x123456; // in no palette
    RowAt(0).Format.Cells[0].Shading = static_cast<int32_t>(outside);
    {
        // A colour outside a short palette shows as the grid's custom colour.
        const TShortPalette palette(49);
        WhileModal({[outside] {
            TTablePropsForm* form = Form();
            ASSERT_TRUE(form);
            const TColorPal* grid = form->ShadingPalGrid;
            ASSERT_FALSE(grid->isHidden());
            EXPECT_TRUE(grid->Layout().ShowCustom);
            ASSERT_FALSE(grid->ColorButtons.empty());
            // The custom colour's button comes last, after those of the palette.
            EXPECT_EQ(grid->ColorButtons.back()->Value, outside);
            EXPECT_TRUE(grid->ColorButtons.back()->isChecked());
            // Adding it to the palette makes 50 colours: the colour box takes over.
            ASSERT_FALSE(grid->AddButton->isHidden());
            grid->AddButton->click();
            // 49 colours and the added one reach the limit of 50, at which the picker changes
            // while the dialog is open.
            EXPECT_EQ(PaletteColors().size(), 50u);
            EXPECT_TRUE(form->ShadingPalGrid->isHidden());
            EXPECT_FALSE(form->ShadingCmbBx->isHidden());
            EXPECT_EQ(form->ShadingCmbBx->SelectedColor(), static_cast<int32_t>(outside));
            form->DlgButtons->Buttons[bkCancel]->click();
        }});
        // The short palette ends with this block, which also drops the colour added to it.
        ASSERT_TRUE(manager.Execute(16000));
    }
    // With 50 colours or more (the built-in palette has 72) the colour box takes the grid's
    // place and picks as well.
    ASSERT_GE(PaletteColors().size(), 50u);
    const uint32_t green = PaletteColors()[9];
    WhileModal({[green] {
        TTablePropsForm* form = Form();
        ASSERT_TRUE(form);
        EXPECT_TRUE(form->ShadingPalGrid->isHidden());
        ASSERT_FALSE(form->ShadingCmbBx->isHidden());
        // Picks through the colour box's own palette, as choosing from its list would.
        form->ShadingCmbBx->Palette()->SelectColor(green);
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    ASSERT_TRUE(manager.Execute(16000));
    EXPECT_EQ(RowAt(0).Format.Cells[0].Shading, static_cast<int32_t>(green));
}

TEST_F(TablePropertiesTest, AnInvalidWidthKeepsTheDialogOpenOnItsPage) {
    Table(1);
    const std::string before = ModelDump(doc);
    WhileModal({[this] {
        TTablePropsForm* form = Form();
        ASSERT_TRUE(form);
        form->Pages->setCurrentIndex(tpTable);
        form->TableWidthEdt->setText("5"); // 100 twips: below the 180-twip least width
        // Leaving the page with the bad width raises no message; only OK checks it.
        form->Pages->setCurrentIndex(tpRow);
        form->DlgButtons->Buttons[bkOK]->click();
        EXPECT_EQ(boxes.LastText(), "The number must be between 9 pt and 1584 pt.");
        // OK goes back to the page that holds the refused value, so the user sees what to correct.
        // The 9 pt in the message are the 180 twips.
        EXPECT_EQ(form->Pages->currentIndex(), tpTable);
        form->DlgButtons->Buttons[bkCancel]->click();
    }});
    ASSERT_TRUE(manager.Execute(16000));
    EXPECT_EQ(ModelDump(doc), before);
}

// A click on the preview as the platform sends it: move, press, release, the clock telling
// how long the button was held.
void ClickEdge(TBorderPreview* preview, int32_t edge, int64_t heldMs) {
    // The edge must have a hit area for its centre to be on the line; inside lines have none when
    // the cells shown do not share such a line.
    const QPointF at = QRectF(preview->HitAreas[static_cast<size_t>(edge)]).center();
    const QPointF global = preview->mapToGlobal(at);
    int64_t now = 1000;
    // The preview takes its time from this counter, so a press of 1500 ms needs no waiting.
    preview->Clock = [&now] { return now; };
    QMouseEvent move(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(preview, &move);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(preview, &press);
    // Moved on between press and release, so the difference the preview sees is exactly the
    // holding time.
    now += heldMs;
    // The left button is named as the cause but no longer as held, which is how Qt reports a
    // release.
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(preview, &release);
}

TEST_F(TablePropertiesTest, TheInsideLineOfTwoCellsIsClickedInThePreview) {
    Table(1);
    // Paragraphs 2 and 3 are the two cells of the row, so there is one line between them.
    Select(2, 0, 3, 1);
    const std::string before = ModelDump(doc);
    // The page is switched in a step of its own, so that events can run and the preview can be
    // laid out before the second step uses its hit areas.
    WhileModal({[] {
                    ASSERT_TRUE(Form());
                    Form()->Pages->setCurrentIndex(tpBorders);
                },
                [] {
                    TTablePropsForm* form = Form();
                    ASSERT_TRUE(form);
                    TBorderPreview* preview = form->BorderPreview;
                    EXPECT_EQ(preview->Slots.Shape, 2) << "one row, two columns";
                    EXPECT_FALSE(form->BorderBtns[1]->isHidden());
                    EXPECT_FALSE(form->BorderBtns[1]->icon().isNull()) << "the strip's glyph";
                    // With a single row there is no horizontal inside line to click.
                    EXPECT_TRUE(preview->HitAreas[ecInsideH].isEmpty());
                    ASSERT_FALSE(preview->HitAreas[ecInsideV].isEmpty());
                    // Half a point is 10 twips, the width expected in the border records below.
                    EXPECT_EQ(form->BorderWidthLstBx->currentItem()->text(), "\u00bd pt");
                    ClickEdge(preview, ecInsideV, 100);
                    const TRowFormat& row = form->Table.Copies[0];
                    // The inside line belongs to both cells, so one click sets the right side of
                    // the first and the left side of the second.
                    EXPECT_EQ(row.Cells[0].Borders[ecRight], (TBorderRec{10, 1, AUTOMATIC_COLOR}));
                    EXPECT_EQ(row.Cells[1].Borders[ecLeft], (TBorderRec{10, 1, AUTOMATIC_COLOR}));
                    // The same click again takes the line away.
                    ClickEdge(preview, ecInsideV, 100);
                    // A style of 255 marks a side without a line.
                    EXPECT_EQ(form->Table.Copies[0].Cells[0].Borders[ecRight].Style, 255);
                    // Clicked a third time, so the line is there again when OK writes the rows.
                    ClickEdge(preview, ecInsideV, 100);
                    form->DlgButtons->Buttons[bkOK]->click();
                }});
    ASSERT_TRUE(manager.Execute(16000));
    EXPECT_EQ(RowAt(0).Format.Cells[0].Borders[ecRight].Style, 1);
    EXPECT_EQ(RowAt(0).Format.Cells[1].Borders[ecLeft].Style, 1);
    ASSERT_TRUE(manager.Execute(kUndo));
    EXPECT_EQ(ModelDump(doc), before);
}

// The highlight colour the hot edge's white turns into.
QColor FromSelectionColour() {
    // The palette colour holds red in its lowest byte and blue in its third, so it is taken apart
    // for QColor.
    const gdi::TColorRef c = PaletteColor(crSelection);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// A pixel of the area whose colour is near the given one.
bool Shows(const QImage& picture, const QRect& area, QColor colour) {
    // The area is cut to the picture, since pixels outside it cannot be read. Each channel may
    // differ by less than 40, which allows for blended edges.
    for (int y = std::max(0, area.top()); y <= std::min(picture.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(picture.width() - 1, area.right());
             ++x) {
            const QColor p = picture.pixelColor(x, y);
            if (std::abs(p.red() - colour.red()) < 40 && std::abs(p.green() - colour.green()) < 40 &&
                std::abs(p.blue() - colour.blue()) < 40)
                return true;
        }
    return false;
}

TEST_F(TablePropertiesTest, ThePreviewIsTheEnginesPictureOfTheBorders) {
    Table(1);
    // A 3-point red line over the caret's cell, nothing under it.
    RowAt(0).Format.Cells[0].Borders[ecTop] = {60, 1, 0x0000FF};
    // Raises a view option before the dialog opens, so a preview that changed the options for its
    // painting and did not put them back would be found out.
    const uint16_t flags = Options().View.ViewFlags;
    Options().View.ViewFlags = static_cast<uint16_t>(flags | kViewHideWhiteSpace);
    // The program's own colours: a white page and a highlight that is not white.
    ASSERT_TRUE(ColorManager());
    struct TDefaultColours {
        // The palette is switched for the rest of the test and put back by the destructor, even
        // when an ASSERT returns early.
        TDefaultColours() { ColorManager()->UseDefaultPalette(); }
        ~TDefaultColours() { ColorManager()->UseSchemePalette(); }
    } colours;
    ASSERT_EQ(PaletteColor(crPageBackground), 0xFFFFFFu);
    ASSERT_NE(PaletteColor(crSelection), 0xFFFFFFu);
    WhileModal({[] {
                    ASSERT_TRUE(Form());
                    Form()->Pages->setCurrentIndex(tpBorders);
                },
                [] {
                    TBorderPreview* preview = Form()->BorderPreview;
                    // Asks for the sample at the preview's present size, so the picture and the
                    // hit areas used below belong together.
                    preview->Layout();
                    const QImage& picture = preview->Picture();
                    ASSERT_FALSE(picture.isNull()) << "the engine painted the sample";
                    EXPECT_EQ(picture.size(), preview->size());
                    EXPECT_EQ(picture.pixelColor(2, 2), QColor(Qt::white));
                    EXPECT_TRUE(Shows(picture, preview->HitAreas[ecTop], Qt::red));
                    EXPECT_FALSE(Shows(picture, preview->HitAreas[ecBottom], Qt::red));
                    EXPECT_TRUE(Options().View.ViewFlags & kViewHideWhiteSpace)
                        << "the user's view options are back";
                    // Moving over an edge tints it and lays nothing out again.
                    const int32_t renders = preview->Renders;
                    // Checked beforehand, because finding the highlight after the move would
                    // otherwise prove nothing.
                    ASSERT_FALSE(
                        Shows(picture, preview->HitAreas[ecBottom], FromSelectionColour()));
                    preview->HotEdge = ecBottom;
                    // Grabs the widget as painted, since the tint is added there and not in the
                    // stored picture.
                    const QImage shown = preview->grab().toImage();
                    EXPECT_TRUE(Shows(shown, preview->HitAreas[ecBottom],
                                      FromSelectionColour()));
                    EXPECT_EQ(preview->Renders, renders);
                    // The width list draws each width as a bar that thick at the zoom.
                    QListWidget* widths = Form()->BorderWidthLstBx;
                    const QImage list = widths->viewport()->grab().toImage();
                    auto thickness = [&](int row) {
                        const QRect r = widths->visualItemRect(widths->item(row));
                        int rows = 0;
                        // Counts the dark pixels in one column, 20 pixels in from the row's right
                        // end, where the bar runs.
                        for (int y = r.top(); y <= r.bottom(); ++y)
                            if (list.pixelColor(r.right() - 20, y).lightness() < 100) ++rows;
                        return rows;
                    };
                    EXPECT_EQ(thickness(0), 1) << "a quarter point is one pixel";
                    EXPECT_EQ(widths->currentRow(), 6) << "3 pt, the border in use";
                    // The zoom gives 4/3 pixels to a point: 4.5 pt make 6 pixels and 6 pt make 8.
                    // A quarter point would be a third of a pixel and is still drawn as one.
                    EXPECT_EQ(thickness(7), 6) << "4 1/2 pt";
                    EXPECT_EQ(thickness(8), 8) << "6 pt";
                    Form()->DlgButtons->Buttons[bkCancel]->click();
                }});
    // An EXPECT and not an ASSERT, so that the last line, which restores the view flags, is
    // reached even on failure.
    EXPECT_TRUE(manager.Execute(16000));
    // A picture too small for the sample is refused, the options again as they were.
    QImage picture;
    QRect cells;
    // 20 by 20 pixels are too few for the sample. The refusal must still restore the options the
    // painting changes.
    EXPECT_FALSE(RenderBorderSample(TEdgeSlots{}, 20, 20, picture, cells));
    EXPECT_TRUE(Options().View.ViewFlags & kViewHideWhiteSpace);
    Options().View.ViewFlags = flags;
}

TEST_F(TablePropertiesTest, ALongPressPicksUpABorderThatSetAllThenSpreads) {
    // Static, so the lambdas without captures can use it even where EXPECT_EQ binds a reference to
    // it.
    static constexpr int32_t red = 0x0000FF;
    Table(1);
    RowAt(0).Format.Cells[0].Borders[ecTop] = {60, 1, red};
    WhileModal({[] {
                    ASSERT_TRUE(Form());
                    Form()->Pages->setCurrentIndex(tpBorders);
                },
                [] {
                    TTablePropsForm* form = Form();
                    ASSERT_TRUE(form);
                    EXPECT_TRUE(form->BorderBtns[1]->isHidden()) << "one cell: no inside lines";
                    EXPECT_TRUE(form->BorderBtns[2]->isHidden());
                    // The whole table shows as one row of two cells.
                    form->BordersScopeCmbBx->setCurrentIndex(1);
                    // Shape 2 is one row with two columns, and shape 0 is the single cell the
                    // dialog started with.
                    EXPECT_EQ(form->BorderPreview->Slots.Shape, 2);
                    form->BordersScopeCmbBx->setCurrentIndex(0);
                    EXPECT_EQ(form->BorderPreview->Slots.Shape, 0);
                    // Moves the width away from 3 pt, so the long press has something to change.
                    form->BorderWidthLstBx->setCurrentRow(0);
                    const std::vector<TRowFormat> before = form->Table.Copies;
                    // Held for 1500 ms this picks the border up, where the 100 ms clicks of the
                    // other test set a line.
                    ClickEdge(form->BorderPreview, ecTop, 1500);
                    EXPECT_EQ(form->BorderWidthLstBx->currentItem()->text(), "3 pt");
                    EXPECT_EQ(form->BorderColorCmbBx->SelectedColor(), red);
                    EXPECT_TRUE(form->Table.Copies == before) << "nothing applied";
                    // Uses the width and colour just picked up for all four sides of the cell.
                    form->BorderBtns[3]->click(); // "Set all borders"
                    form->DlgButtons->Buttons[bkOK]->click();
                }});
    ASSERT_TRUE(manager.Execute(16000));
    for (const TBorderRec& side : RowAt(0).Format.Cells[0].Borders)
        EXPECT_EQ(side, (TBorderRec{60, 1, red}));
    // The neighbour is outside the chosen scope, but its left side is the same line as this cell's
    // right side and has to follow.
    EXPECT_EQ(RowAt(0).Format.Cells[1].Borders[ecLeft], (TBorderRec{60, 1, red}))
        << "the shared edge is covered by the cell alone";
}

// The shell's way of writing the default table, as the main window installs it.
class TDefaultTableServices : public TWindowlessDialogServices {
public:
    // Registers itself as the global dialog services and withdraws on destruction, so an instance
    // has to live for as long as the dialog is open.
    TDefaultTableServices() { SetDialogServices(this); }
    ~TDefaultTableServices() override { SetDialogServices(nullptr); }
    bool SaveDefaultTable(TDoc& document, const TTableCopies& table) override {
        // The qualified name reaches the free function; without it the member would call itself
        // without end.
        return vel::SaveDefaultTable(document, table);
    }
};

TEST_F(TablePropertiesTest, DefaultWritesTheEditedTableOverTheOldDefault) {
    // Created before anything asks for the default table's file name, so the file lies in a
    // scratch home.
    TScratchHome home;
    InstallRtfReader();
    TDefaultTableServices services;
    // Writing stamps the user's name: the document must not take it.
    const std::string user = Options().General.UsrName;
    Options().General.UsrName = "Tester";
    Table(2);
    const std::string file = GetDefaultTableFileName();
    // Puts an older default in place, which the new table must replace.
    std::ofstream(file) << "{\\rtf1\\ansi old\\par}";
    const std::string before = ModelDump(doc);
    // Answers the question whether the current properties are to become the default.
    boxes.Boxes.Answers = {mrYes};
    WhileModal({[] {
        TTablePropsForm* form = Form();
        ASSERT_TRUE(form);
        ASSERT_TRUE(form->DefaultBtn->isEnabled());
        form->AlignRadBtns[1]->click();
        form->DefaultBtn->click();
        // The default was already written by its own button; Cancel only drops the changes to the
        // document's table.
        form->DlgButtons->Buttons[bkCancel]->click();
    }});
    ASSERT_TRUE(manager.Execute(16000));
    EXPECT_EQ(boxes.Boxes.Asked.front().Text,
              "Do you want the current table properties to be used to create new tables?");
    // Reads the file back through the RTF reader installed above, so the check covers what new
    // tables will really get.
    const auto rows = LoadDefaultTableFormat(nullptr);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->Format.Alignment, 1);
    EXPECT_EQ(rows[0]->Format.CellCount, 2);
    EXPECT_EQ(ModelDump(doc), before) << "Cancel leaves the document as it was";
    Options().General.UsrName = user;
}

TEST_F(TablePropertiesTest, AFailedDefaultWriteSaysSoAndKeepsWhatWasThere) {
    TScratchHome home;
    TDefaultTableServices services;
    Table(1);
    // Something that cannot be replaced by a file stands at the default's place.
    const std::string file = GetDefaultTableFileName();
    // A folder with something in it cannot be replaced by a file, so the write has to fail; the
    // inner folder shows afterwards that nothing was removed.
    std::filesystem::create_directories(file + "/keep");
    boxes.Boxes.Answers = {mrYes};
    WhileModal({[] {
        TTablePropsForm* form = Form();
        ASSERT_TRUE(form);
        form->DefaultBtn->click();
        // The failed write leaves the dialog open and usable, so it still has to be closed.
        form->DlgButtons->Buttons[bkCancel]->click();
    }});
    ASSERT_TRUE(manager.Execute(16000));
    EXPECT_EQ(boxes.LastText(), "The default table properties could not be saved; the "
                                "previous default table is kept.");
    EXPECT_TRUE(std::filesystem::exists(file + "/keep"));
}

} // namespace
} // namespace vel::test
