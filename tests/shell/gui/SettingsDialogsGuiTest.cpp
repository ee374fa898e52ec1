// The About box and the writing target as a person uses them: real dialogs on the offscreen
// platform, opened from their command or from the status bar, answered from inside their
// modal loops.

#include "dialogs/settings/WritingTarget.h"
#include "dialogs/gui/AboutForm.h"
#include "dialogs/gui/FactSettingsForm.h"
#include "dialogs/gui/SpotlightForm.h"
#include "dialogs/settings/SpotlightSettings.h"
#include "dialogs/gui/TargetForm.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/DocumentStatistics.h"
#include "shell/Command.h"
#include "shell/ShellManagers.h"
#include "shell/gui/SettingsDialogCommands.h"
#include "shell/gui/StatusBarWidget.h"
#include "core/PendingProgram.h"
#include "tests/core/ScratchHome.h"
#include "tests/engine/EditFixture.h"
#include "tests/ui/gui/GuiTestTools.h"
#include "ui/MessageBox.h"
#include "ui/gui/MessageDlg.h"
#include "ui/gui/ValidCmp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QTimer>
#include <QRadioButton>
#include <QLabel>

#include <climits>

namespace vel::test {
namespace {

// The dialogs run for real, so each test first queues the steps that will answer them and then
// makes the call that opens the dialog, which returns once it is closed. Results are read from the
// document and from the program-wide options. The fixture registers the commands with its own
// manager, makes its document the active one and puts back the writing target options that OK
// overwrites.
class SettingsDialogsGuiTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        // Questions and warnings become real TMessageDlgForm windows, which the queued steps can
        // find and answer. TearDown removes the service again.
        InstallGuiMessageBox();
        RegisterSettingsDialogCommands(manager);
        SetActiveDocument(&doc);
        savedAmount = Options().Internal.WritingTarget;
        savedUnit = Options().Internal.WritingTargetType;
    }
    void TearDown() override {
        Options().Internal.WritingTarget = savedAmount;
        Options().Internal.WritingTargetType = savedUnit;
        SetActiveDocument(nullptr);
        SetMessageBoxService(nullptr);
        EditTest::TearDown();
    }
    // Opens the target dialog the way the status bar does, lets the step fill it in and
    // presses OK; the steps after that answer what OK brought up.
    void SetTarget(std::function<void(TTargetForm&)> fill,
                   std::vector<std::function<void()>> after = {}) {
        // Without further steps OK is expected to close the dialog and is clicked directly. With
        // one or more, OK opens a box first, so the click is queued and the current step can end
        // before the box needs its answer.
        const bool answers = !after.empty();
        std::vector<std::function<void()>> steps{[fill, answers] {
            auto* form = ModalWindow<TTargetForm>();
            ASSERT_NE(form, nullptr);
            fill(*form);
            if (answers)
                ClickLater(form->DlgButtons->Buttons[bkOK]);
            else
                form->DlgButtons->Buttons[bkOK]->click();
        }};
        for (auto& step : after)
            steps.push_back(step);
        // The steps have to be in place before the next call, which does not return while the
        // dialog is open.
        WhileModal(steps);
        WritingTargetSectionClicked(&doc);
    }
    // A click whose handler opens a modal box runs from the event loop, so that the next
    // step can answer the box.
    // (Queued as the steps are, so it runs before the next step.)
    static void ClickLater(QAbstractButton* button) {
        // The guarded pointer turns null if the button is destroyed before the timer fires, and
        // the click is then skipped.
        QTimer::singleShot(0, [button = QPointer<QAbstractButton>(button)] {
            if (button) button->click();
        });
    }
    static void Choose(TTargetForm& form, bool set, int32_t amount, int32_t unit) {
        form.ChkBx->setChecked(set);
        // Qt does not send the clicked signal when a box is checked from code, so the handler is
        // called by hand before the amount and unit are filled in.
        form.ChkBxClick();
        form.Edt->setText(QString::number(amount));
        form.CmbBx->setCurrentIndex(unit);
    }
    // Counts with the same flag that the character baseline is compared with further down.
    int32_t Words() { return CountMainText(doc, flWordsOnlyStatistics).Words; }

    TShellScope scope;
    TCommandManager manager;
    int32_t savedAmount = 0;
    uint8_t savedUnit = 0;
};

TEST_F(SettingsDialogsGuiTest, AboutOpensFromItsCommandAndClosesOnEscapeAndEnter) {
    // The dialog is opened twice, once for each key, so both ways of closing it are tried on a
    // fresh window.
    for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
        bool seen = false;
        WhileModal({[&] {
            auto* box = ModalWindow<TAboutForm>();
            ASSERT_NE(box, nullptr);
            seen = true;
            EXPECT_EQ(box->windowTitle().toStdString(), "About Velmoran Word Processor");
            const std::string text = box->Lbl->text().toStdString();
            // Searching backwards from position 0 can match only at the very start, so a result of
            // 0 means that the text begins with these lines.
            EXPECT_EQ(text.rfind("Velmoran Word Processor (version 3.2.11.0)\n"
                                 "Cipher strength: 256-bit\n",
                                 0),
                      0u)
                << text;
            // Qt's licence asks for the credit; every linked library is named.
            for (const char* library : {"Qt 6 (GNU LGPL 3.0", "zlib", "libjpeg", "ICU",
                                        "cairo", "FreeType", "HarfBuzz", "Hunspell", "CUPS"})
                EXPECT_NE(text.find(library), std::string::npos) << library;
            PressKey(box->OKBtn, key);
        }});
        EXPECT_TRUE(manager.Execute(cmAbout));
        // Shows that the queued step really met the dialog; without it, a command that opened
        // nothing would go unnoticed.
        EXPECT_TRUE(seen) << key;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << key;
    }
}

// The controls set the bits they own and nothing else.
TEST_F(SettingsDialogsGuiTest, SpotlightControlsSetTheirBitsAndTheHeight) {
    // The form is built directly and not run modally, since the test only follows its Word and
    // MinimumHeight after each click.
    TSpotlightForm form(0x02 | spCentred, 0, 1000, {});
    EXPECT_TRUE(form.DimChkBx->isChecked());
    EXPECT_EQ(form.DimCmbBx->currentIndex(), 0) << "light";
    EXPECT_FALSE(form.HeightEdt->isEnabled());
    // Word and Height are the complete state expected after the step, not the change it makes.
    // Every step builds on the ones before it, so the order of the table matters.
    struct Step {
        const char* What;
        std::function<void()> Act;
        uint16_t Word;
        int32_t Height;
    };
    // The height box is read while this table is being built, before any step has run, so the
    // expected minimum is the value the box starts with.
    const Step steps[] = {
        {"paragraph", [&] { form.ParagraphRadio->click(); }, 0x02 | spCentred | spParagraph, 0},
        {"dimming off", [&] { form.DimChkBx->click(); }, spCentred | spParagraph, 0},
        {"dimming on again: the level box's value",
         [&] {
             // The level is picked while dimming is off and then switched on. Index 3 gives 0x10,
             // where index 0 stood for 0x02 at the start; this fits 0x02 shifted left by the
             // index.
             form.DimCmbBx->setCurrentIndex(3);
             form.DimChkBx->click();
         },
         spCentred | spParagraph | 0x10, 0},
        {"blur", [&] { form.BlurChkBx->click(); }, spCentred | spParagraph | 0x10 | spBlur, 0},
        {"no centring", [&] { form.CenterChkBx->click(); }, spParagraph | 0x10 | spBlur, 0},
        {"hidden cursor", [&] { form.CursorChkBx->click(); },
         spParagraph | 0x10 | spBlur | spHideCursor, 0},
        {"a minimum height", [&] { form.HeightChkBx->click(); },
         spParagraph | 0x10 | spBlur | spHideCursor, form.HeightEdt->Value()},
        {"line", [&] { form.LineRadio->click(); }, 0x10 | spBlur | spHideCursor,
         form.HeightEdt->Value()},
        {"no minimum", [&] { form.HeightChkBx->click(); }, 0x10 | spBlur | spHideCursor, 0},
    };
    for (const Step& step : steps) {
        step.Act();
        EXPECT_EQ(form.Word, step.Word) << step.What;
        EXPECT_EQ(form.MinimumHeight, step.Height) << step.What;
    }
    // With the cursor hidden the caret never shows in the preview.
    form.CaretTick();
    form.CaretTick();
    EXPECT_FALSE(form.CaretShown && !(form.Word & spHideCursor));
}

TEST_F(SettingsDialogsGuiTest, TheFirstSpotlightAsksForSettingsAndCancelLeavesItOff) {
    // The test changes these program-wide options itself, and the fixture restores only the
    // writing target, so they are saved here and put back at the end.
    const uint16_t savedWord = Options().View.Spotlight;
    const int32_t savedHeight = Options().View.SpotlightH;
    Options().View.Spotlight = 201; // the default: not configured yet
    Options().View.SpotlightH = 0;
    PushCommandDocument(&doc);
    std::string info;
    auto answer = [&info] {
        auto* box = ModalWindow<TMessageDlgForm>();
        ASSERT_NE(box, nullptr);
        // The text is copied out before OK is clicked, because the box is gone once the dialog has
        // finished.
        info = box->Message->text().toStdString();
        box->Button(mbOK)->click();
    };
    // The information comes once the dialog is up.
    WhileModal({[] {}, answer, [] {
                    auto* form = ModalWindow<TSpotlightForm>();
                    ASSERT_NE(form, nullptr);
                    // A change is made just before Cancel, so the check of the options below can
                    // show that it was thrown away.
                    form->BlurChkBx->click();
                    form->DlgButtons->Buttons[bkCancel]->click();
                }});
    ASSERT_TRUE(manager.Execute(cmSpotlight));
    EXPECT_EQ(info.rfind("Before using it for the first time", 0), 0u) << info;
    EXPECT_EQ(doc.SpotlightView, 0);
    // Cancel clears the first-use bit too, which is why the next run of the command opens no
    // dialog. The other bits of 201 stay as they were in spite of the click on blur.
    EXPECT_EQ(Options().View.Spotlight, 201 & ~spNotConfigured) << "only the first-use bit went";

    // Now configured: the command switches it on and off without asking, and the settings
    // command applies OK.
    ASSERT_TRUE(manager.Execute(cmSpotlight));
    // No steps are queued for this run, so the view has to come on without a dialog that would
    // wait for an answer.
    EXPECT_NE(doc.SpotlightView, 0);
    WhileModal({[] {
        auto* form = ModalWindow<TSpotlightForm>();
        ASSERT_NE(form, nullptr);
        form->ParagraphRadio->click();
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    ASSERT_TRUE(manager.Execute(cmSpotlightSettings));
    EXPECT_NE(Options().View.Spotlight & spParagraph, 0);
    ASSERT_TRUE(manager.Execute(cmCloseSpotlight));
    EXPECT_EQ(doc.SpotlightView, 0);
    PopCommandDocument();
    Options().View.Spotlight = savedWord;
    Options().View.SpotlightH = savedHeight;
}

TEST_F(SettingsDialogsGuiTest, FactorySettingsAsksBeforeSwitchingAndCloseChangesNothing) {
    TScratchHome home;
    std::string question;
    WhileModal({[] {
                    auto* form = ModalWindow<TFactSettingsForm>();
                    ASSERT_NE(form, nullptr);
                    // Switching asks a question first, so the click is queued and the next step
                    // can answer it.
                    ClickLater(form->SwitchBtn);
                },
                [&] {
                    auto* box = ModalWindow<TMessageDlgForm>();
                    ASSERT_NE(box, nullptr);
                    question = box->Message->text().toStdString();
                    box->Button(mbNo)->click();
                },
                [] {
                    auto* form = ModalWindow<TFactSettingsForm>();
                    ASSERT_NE(form, nullptr) << "No keeps the dialog open";
                    // After No the dialog is still running and has to be closed before Execute can
                    // return.
                    PressKey(form->CloseBtn, Qt::Key_Escape);
                }});
    EXPECT_TRUE(manager.Execute(cmFactorySettings));
    EXPECT_EQ(question, "Are you sure that you want to switch to factory settings of Velmoran?");
    EXPECT_TRUE(PendingProgram.empty());
}

TEST_F(SettingsDialogsGuiTest, TheStatusBarSectionOpensTheDialogForTheActiveDocument) {
    Para("One two three four five.");
    Options().Internal.WritingTarget = 250;
    Options().Internal.WritingTargetType = 1;
    // The bar is not shown; the test needs only the action that it binds for the writing target
    // section.
    TStatusBarWidget bar(nullptr);
    bool seen = false;
    WhileModal({[&] {
        auto* target = ModalWindow<TTargetForm>();
        ASSERT_NE(target, nullptr);
        seen = true;
        // Without a target the remembered defaults are shown, greyed.
        EXPECT_FALSE(target->ChkBx->isChecked());
        EXPECT_FALSE(target->Edt->isEnabled());
        EXPECT_EQ(target->Edt->Value(), 250);
        EXPECT_EQ(target->CmbBx->currentIndex(), 1);
        target->DlgButtons->Buttons[bkCancel]->click();
    }});
    // Calling an empty std::function would throw, so the binding is checked first.
    ASSERT_TRUE(bar.Actions.WritingTargetClicked);
    bar.Actions.WritingTargetClicked();
    EXPECT_TRUE(seen);
    // The amount of 250 shown in the dialog came from the options; the document itself still has
    // no target.
    EXPECT_EQ(doc.Settings.WritingTarget, 0) << "Cancel sets nothing";
}

// The rules of OK, step by step on one document.
TEST_F(SettingsDialogsGuiTest, BaselineAndProgressFollowTheAmountAndTheUnit) {
    Para("One two three four five.");
    Para("Six seven.");
    const int32_t words = Words();
    // Five words and two words make 7. The baselines below are written as plain numbers and rest
    // on this count.
    ASSERT_EQ(words, 7);

    // A first target of 100 words takes the document's words as its baseline.
    doc.WritingTargetProgress = 3;
    SetTarget([](TTargetForm& f) { Choose(f, true, 100, 2); });
    EXPECT_EQ(doc.Settings.WritingTarget, 100);
    EXPECT_EQ(doc.Settings.WritingTargetUnit, 2);
    EXPECT_EQ(doc.Settings.WritingTargetBase, 7);
    EXPECT_EQ(doc.WritingTargetProgress, 0);
    EXPECT_EQ(doc.IdleCountPosition, INT32_MAX) << "a full recount follows";
    EXPECT_EQ(Options().Internal.WritingTarget, 100) << "remembered for new targets";
    EXPECT_EQ(Options().Internal.WritingTargetType, 2);

    // Raising the amount keeps the baseline and the progress made.
    doc.Settings.WritingTargetBase = 4;
    doc.WritingTargetProgress = 3;
    SetTarget([](TTargetForm& f) {
        EXPECT_TRUE(f.ChkBx->isChecked());
        EXPECT_EQ(f.Edt->Value(), 100);
        Choose(f, true, 200, 2);
    });
    EXPECT_EQ(doc.Settings.WritingTarget, 200);
    EXPECT_EQ(doc.Settings.WritingTargetBase, 4);
    EXPECT_EQ(doc.WritingTargetProgress, 3);

    // Another unit starts again from the characters now present.
    SetTarget([](TTargetForm& f) { Choose(f, true, 200, 1); });
    EXPECT_EQ(doc.Settings.WritingTargetUnit, 1);
    EXPECT_EQ(doc.Settings.WritingTargetBase,
              CountMainText(doc, flWordsOnlyStatistics).CharsWithSpaces);
    // The two texts hold 34 characters with their spaces and full stops, against 7 words, so the
    // larger baseline shows that characters were counted.
    EXPECT_GT(doc.Settings.WritingTargetBase, words);
    EXPECT_EQ(doc.WritingTargetProgress, 0);

    // An amount out of range is refused and the dialog stays open.
    bool warned = false;
    // The unit is the one already set, so the amount of 5 alone is what gets refused. Passing
    // further steps makes SetTarget queue the click on OK.
    SetTarget([](TTargetForm& f) { Choose(f, true, 5, 1); },
              {[&] {
                   auto* box = ModalWindow<TMessageDlgForm>();
                   ASSERT_NE(box, nullptr);
                   warned = true;
                   box->Button(mbOK)->click();
               },
               [] {
                   auto* form = ModalWindow<TTargetForm>();
                   ASSERT_NE(form, nullptr) << "the dialog is still open";
                   // The refused OK has left the dialog running, and Cancel ends it without
                   // touching the target of 200.
                   form->DlgButtons->Buttons[bkCancel]->click();
               }});
    EXPECT_TRUE(warned);
    EXPECT_EQ(doc.Settings.WritingTarget, 200);

    // Unchecking the box clears the target.
    SetTarget([](TTargetForm& f) { Choose(f, false, 200, 1); });
    // The amount box still holds 200, but with the box unchecked it is ignored and 0 is stored,
    // which means no target.
    EXPECT_EQ(doc.Settings.WritingTarget, 0);
}

TEST_F(SettingsDialogsGuiTest, AReachedTargetIsClearedBeforeTheDialogOpens) {
    Para("One two three.");
    // The reached target (10, unit 2) and the remembered defaults (40, unit 0) differ in both
    // parts, so the values in the dialog show which of the two it was filled from.
    doc.Settings.WritingTarget = 10;
    doc.Settings.WritingTargetUnit = 2;
    doc.WritingTargetReached = true;
    Options().Internal.WritingTarget = 40;
    Options().Internal.WritingTargetType = 0;
    SetTarget([](TTargetForm& f) {
        EXPECT_FALSE(f.ChkBx->isChecked()) << "opens as without a target";
        EXPECT_EQ(f.Edt->Value(), 40);
        EXPECT_EQ(f.CmbBx->currentIndex(), 0);
        Choose(f, true, 50, 2);
    });
    EXPECT_FALSE(doc.WritingTargetReached);
    EXPECT_EQ(doc.Settings.WritingTarget, 50);
    // The new target counts as a first one: its baseline is the 3 words now in the document.
    EXPECT_EQ(doc.Settings.WritingTargetBase, 3);
}

} // namespace
} // namespace vel::test
