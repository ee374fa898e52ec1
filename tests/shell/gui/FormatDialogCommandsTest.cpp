// The Font, Paragraph and Tabs commands as a person uses them: the real dialog on the
// selection, OK, and Ctrl+Z through the command manager takes the change out again as one
// step; Cancel changes nothing and leaves nothing to undo.

#include "shell/gui/FormatDialogCommands.h"

#include "core/Units.h"
#include "dialogs/gui/FontFrmt.h"
#include "dialogs/gui/ParFrmt.h"
#include "dialogs/gui/TabsFrmt.h"
#include "dialogs/gui/ZoomDlgs.h"
#include "engine/model/FormatBrush.h"
#include "panels/ClipboardManager.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"
#include "shell/EditCommands.h"
#include "shell/ViewCommands.h"
#include "tests/engine/EditFixture.h"
#include "tests/ui/gui/GuiTestTools.h"
#include "ui/MessageBox.h"
#include "ui/gui/ValidCmp.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

namespace vel::test {
namespace {

// Command number that the tests hand to the manager to take back one step, the same way the
// dialogs are started.
constexpr int32_t kUndo = 3840;

// Gives each test a fresh two-paragraph document, "one two" and "three", with the edit and dialog
// commands registered on its own manager. The measurement unit, the command document and the
// format brush state live outside the fixture, so TearDown has to put them back.
class FormatDialogCommandsTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        unit_ = MeasurementUnit();
        // The dialogs' text is typed as plain numbers, so the unit must be points for "36" to mean
        // 720 and "90" to mean 1800, at 20 stored units a point.
        SetMeasurementUnit(muPoint);
        RegisterEditCommands(manager);
        RegisterFormatDialogCommands(manager);
        PushCommandDocument(&doc);
        Para("one two");
        Para("three");
    }
    void TearDown() override {
        PopCommandDocument();
        // Format brush state outlives the fixture, so it is reset to its default here to keep one
        // test from influencing the next.
        FormatBrushState() = TFormatBrushState();
        SetMeasurementUnit(unit_);
        EditTest::TearDown();
    }
    TCommandManager manager;

private:
    int32_t unit_ = 0;
};

// Bold is clicked while the size box stays blank, so OK must apply bold to the whole selection and
// leave each part's own size alone: 24 in "one", 40 in "two".
TEST_F(FormatDialogCommandsTest, FontOkIsOneUndoStepAndMixedSizesStayMixed) {
    // Offsets 4 to 7 cover "two", which gives the selection its second size.
    const TDocRange second{{0, 4, 0, 0}, {0, 7, 0, 0}};
    TCharFormat big = UndefinedCharFormat;
    big[cfSize] = 40;
    uint8_t flags = 0;
    doc.Perform(otFormatFont, {nullptr, &second, &flags, &big});
    doc.SetSelection(0, 0, 0, 7, 0);
    // Taken after the size change, so a single undo must come back to the mixed sizes and not to
    // the text before them.
    const std::string before = ModelDump(doc);
    // The steps are queued before Execute, because the command does not return until the dialog
    // has closed.
    WhileModal({[] {
        auto* form = ModalWindow<TFontFormatForm>();
        ASSERT_TRUE(form);
        EXPECT_TRUE(form->FontSizeEdt->text().isEmpty()) << "mixed sizes";
        form->BChkBx->click();
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    ASSERT_TRUE(manager.Execute(12000));
    TCharFormat at;
    doc.GetCharFormatAt({0, 1, 0, 0}, at);
    EXPECT_EQ(at[cfBold], 1);
    EXPECT_EQ(at[cfSize], 24);
    doc.GetCharFormatAt({0, 6, 0, 0}, at);
    EXPECT_EQ(at[cfBold], 1);
    EXPECT_EQ(at[cfSize], 40);
    ASSERT_TRUE(manager.Execute(kUndo));
    EXPECT_EQ(ModelDump(doc), before);
}

TEST_F(FormatDialogCommandsTest, CancelChangesNothing) {
    doc.SetSelection(0, 0, 0, 7, 0);
    const std::string before = ModelDump(doc);
    // The fixture's own edits may already be undoable, so the test compares with this value
    // instead of expecting false.
    const bool couldUndo = doc.CanUndo();
    for (int32_t command : {12000, 9000, 9280}) {
        WhileModal({[] {
            // Casting to the shared base form lets one step cancel the Font, Paragraph and Tabs
            // dialogs alike.
            auto* form = dynamic_cast<TStdDlgForm*>(QApplication::activeModalWidget());
            ASSERT_TRUE(form);
            form->DlgButtons->Buttons[bkCancel]->click();
        }});
        manager.Execute(command);
        EXPECT_EQ(ModelDump(doc), before) << command;
        EXPECT_EQ(doc.CanUndo(), couldUndo) << command;
    }
}

TEST_F(FormatDialogCommandsTest, ParagraphOkIsOneUndoStep) {
    // The selection ends two characters into "three", yet both paragraphs must take the format in
    // full.
    doc.SetSelection(0, 0, 1, 2, 0);
    const std::string before = ModelDump(doc);
    WhileModal({[] {
        auto* form = ModalWindow<TParFormatForm>();
        ASSERT_TRUE(form);
        form->LIUpDnEdt->setText("36");
        form->AlignCmbBx->setCurrentIndex(1);
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    ASSERT_TRUE(manager.Execute(9000));
    for (int32_t par : {0, 1}) {
        EXPECT_EQ(doc.GetParagraph(par)->Format[paLeftIndent], 720);
        EXPECT_EQ(doc.GetParagraph(par)->Format[paAlignment], 1);
    }
    ASSERT_TRUE(manager.Execute(kUndo));
    EXPECT_EQ(ModelDump(doc), before);
}

TEST_F(FormatDialogCommandsTest, TabsOkIsOneUndoStep) {
    doc.SetCaret(0, 1);
    const std::string before = ModelDump(doc);
    WhileModal({[] {
                    auto* form = ModalWindow<TEditTabsForm>();
                    ASSERT_TRUE(form);
                    // Queued: the position box runs its own modal loop.
                    QMetaObject::invokeMethod(form->AddTabStopBtn, "click", Qt::QueuedConnection);
                },
                [] {
                    auto* position = ModalWindow<TEditTabStopForm>();
                    ASSERT_TRUE(position);
                    position->TabStopUpDnEdt->setText("90");
                    position->DlgButtons->Buttons[bkOK]->click();
                },
                [] {}, // the position box's loop ends
                [] {
                    auto* form = ModalWindow<TEditTabsForm>();
                    ASSERT_TRUE(form);
                    form->DlgButtons->Buttons[bkOK]->click();
                }});
    ASSERT_TRUE(manager.Execute(9280));
    // The paragraph's paTabs value is a key into the tab manager, so the stop is read from the
    // table it leads to.
    const TTabTable* table = TabManager()->Table(doc.GetParagraph(0)->Format[paTabs]);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->Count(), 1);
    EXPECT_EQ(TabPosition((*table)[0]), 1800);
    ASSERT_TRUE(manager.Execute(kUndo));
    EXPECT_EQ(ModelDump(doc), before);
}

TEST_F(FormatDialogCommandsTest, ZoomFollowsTheDialogAndCancelRestoresIt) {
    RegisterViewCommands(manager);
    doc.SetZoom(100);
    WhileModal({[this] {
        auto* form = ModalWindow<TZoomForm>();
        ASSERT_TRUE(form);
        form->Choices.Buttons[0]->click();
        // Checked while the dialog is still open: the choice reaches the document before OK, so
        // Cancel has to bring back 100.
        EXPECT_EQ(doc.Zoom, 200) << "live";
        form->DlgButtons->Buttons[bkCancel]->click();
    }});
    manager.Execute(6200);
    EXPECT_EQ(doc.Zoom, 100);
    EXPECT_EQ(doc.ZoomMode, 0);
}

TEST_F(FormatDialogCommandsTest, CalculateFindsTheSumAndPutsItOnTheClipboard) {
    TMemoryClipboard system;
    TClipboardManager clipboard(system);
    SetClipboardManager(&clipboard);
    TRecordingMessageBox boxes;
    SetMessageBoxService(&boxes);
    Para("the total is 12 + 30 items");
    // Offset 19 falls inside "30", with nothing selected, so the command has to find "12 + 30"
    // around the caret itself.
    doc.SetCaret(2, 19);
    const std::string before = ModelDump(doc);
    boxes.Answers.push_back(mrYes); // detect an expression
    EXPECT_TRUE(manager.Execute(4120));
    std::string text;
    EXPECT_TRUE(system.GetData(CF_TEXT, text));
    EXPECT_EQ(text, "42");
    EXPECT_TRUE(system.GetData(CF_NON_WHOLE_WORDS, text));
    EXPECT_EQ(ModelDump(doc), before) << "the document keeps its text";

    // With a selection the selected text is itself the expression, and "one" fails as a number, so
    // Execute returns false and the message names it.
    doc.SetSelection(0, 0, 0, 7, 0); // "one two"
    EXPECT_FALSE(manager.Execute(4120));
    ASSERT_FALSE(boxes.Asked.empty());
    EXPECT_EQ(boxes.Asked.back().Text, "Calculation error: invalid number \"one\".");
    // Both services point at locals of this test, so they are cleared before those objects go out
    // of scope.
    SetMessageBoxService(nullptr);
    SetClipboardManager(nullptr);
}

} // namespace
} // namespace vel::test
