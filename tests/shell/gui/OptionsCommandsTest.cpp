// Tools > Options and "More Options..." through the command manager, with the real dialog
// answered by the test.

#include "shell/gui/OptionsCommands.h"
#include "shell/gui/SpellDialogCommands.h"

#include "core/PendingProgram.h"
#include "core/PortableMode.h"
#include "core/Settings.h"
#include "dialogs/OptionsEditor.h"
#include "dialogs/gui/AssociateFrm.h"
#include "dialogs/gui/OptionalMsgFrm.h"
#include "dialogs/gui/OptionsFrm.h"
#include "dialogs/gui/SmallDlgs.h"
#include "language/Spellcheck.h"
#include "output/AddressBook.h"
#include "shell/Command.h"
#include "shell/InteractiveSpellcheck.h"
#include "tests/core/ScratchHome.h"
#include "tests/engine/EditFixture.h"
#include "tests/ui/gui/GuiTestTools.h"
#include "ui/FontManager.h"
#include "ui/MessageBox.h"
#include "ui/gui/AdvComboBox.h"
#include "ui/gui/ControlsW.h"
#include "ui/gui/StrLstEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace vel::test {
namespace {

// Runs the real Options dialog from its commands and checks which edits reach the live settings.
// SetUp registers the commands, pushes a document and installs a recording message box; each test
// then sets live options, and most call RunAnswered, which executes a command and works the dialog
// while it is modal. Checks inside the answer see the state before the dialog closes, those after
// it the state OK or Cancel left behind. Settings, hooks and the restart request outlive a test,
// so TearDown puts them back; a test that touches other shared state restores it itself.
class OptionsCommandsTest : public EditTest {
protected:
    // The settings are copied before anything changes them. The remembered page is reset because
    // it carries over between dialogs, and a test that expects page 0 would otherwise depend on
    // what ran before it.
    void SetUp() override {
        EditTest::SetUp();
        saved = Options();
        LastOptionsPage = 0;
        main.show();
        RegisterOptionsCommands(commands, main);
        // Stands in for the program's exit command. Hiding the main window is its only effect, so
        // a test chooses between an accepted and a refused exit through exitAllowed.
        commands.RegisterHandler({360,
                                  360,
                                  [this](int32_t) {
                                      if (exitAllowed) main.hide();
                                  },
                                  {}});
        PushCommandDocument(&doc);
        SetMessageBoxService(&boxes);
    }
    // Detaches the message box and the document while both still exist. Hooks set by tests capture
    // their local variables by reference, so they are cleared before another test could reach
    // them. The base class is torn down last, mirroring SetUp.
    void TearDown() override {
        SetMessageBoxService(nullptr);
        PopCommandDocument();
        OptionsDialogHooks() = {};
        ClearRestartRequest();
        Options() = saved;
        EditTest::TearDown();
    }
    // Runs the command with the dialog answered by `answer`.
    void RunAnswered(int32_t command, std::function<void(TOptionsEditorForm&)> answer) {
        // Execute does not return until the dialog is closed, so the answer has to be handed over
        // beforehand and must close the dialog itself. The flag catches a command that returns
        // without the dialog having been found; the ASSERT in the lambda leaves only the lambda.
        bool answered = false;
        WhileModal({[&] {
            auto* form = ModalWindow<TOptionsEditorForm>();
            ASSERT_NE(form, nullptr);
            answered = true;
            answer(*form);
        }});
        EXPECT_TRUE(commands.Execute(command));
        EXPECT_TRUE(answered);
    }
    TOptions saved;
    QWidget main;
    TCommandManager commands;
    TRecordingMessageBox boxes;
    // Refusing is the default, so a test has to opt in before the exit command hides the window.
    bool exitAllowed = false;
};

// The same edits are made twice, first dropped and then applied, so the second round also shows
// that nothing of the first one stuck.
TEST_F(OptionsCommandsTest, OkAppliesTheChangesAndCancelDropsThem) {
    Options().General.Measurements = 0;
    Options().View.SpecSymbTypesEx = 0xFF;
    RunAnswered(ChangeSettingsCommand, [](TOptionsEditorForm& form) {
        EXPECT_EQ(form.Pages->currentIndex(), 0);
        form.MeasSysCmbBx->setCurrentIndex(2);
        form.Pages->setCurrentIndex(opView);
        // With 0xFF stored, the click turns the symbols off: the box for tabs follows at once, and
        // OK later stores 0x80, the low seven bits cleared and the top bit kept.
        form.ViewAllSymbChkBx->click();
        EXPECT_FALSE(form.FlagBox("ViewTabsChkBx")->isChecked());
        form.DlgButtons->Buttons[1]->click(); // Cancel
    });
    EXPECT_EQ(Options().General.Measurements, 0);
    EXPECT_EQ(Options().View.SpecSymbTypesEx, 0xFF);
    RunAnswered(ChangeSettingsCommand, [](TOptionsEditorForm& form) {
        // Cancel drops the settings but not the page: the first round left the dialog on the view
        // page and this one opens there.
        EXPECT_EQ(form.Pages->currentIndex(), opView) << "the page shown last";
        form.MeasSysCmbBx->setCurrentIndex(2);
        form.ViewAllSymbChkBx->click();
        form.DlgButtons->Buttons[0]->click(); // OK
    });
    EXPECT_EQ(Options().General.Measurements, 2);
    EXPECT_EQ(Options().View.SpecSymbTypesEx, 0x80);
}

// SetUp left page 0 as the remembered one, so landing on the spelling page shows that the command
// picks the page itself.
TEST_F(OptionsCommandsTest, MoreOptionsOpensTheSpellcheckPage) {
    RunAnswered(MoreOptionsCommand, [](TOptionsEditorForm& form) {
        EXPECT_EQ(form.Pages->currentIndex(), opSpellcheck);
        form.DlgButtons->Buttons[1]->click();
    });
}

// The spelling commands, registered after these, leave "More Options..." to the Options
// dialog: the spellcheckers are one button of its spelling page.
TEST_F(OptionsCommandsTest, MoreOptionsStaysWithTheOptionsDialogBesideTheSpellingCommands) {
    RegisterSpellDialogCommands(commands, &main);
    RunAnswered(MoreOptionsCommand, [](TOptionsEditorForm& form) {
        EXPECT_EQ(form.Pages->currentIndex(), opSpellcheck);
        form.DlgButtons->Buttons[1]->click();
    });
    // The spelling dialog and these three callbacks are set through free functions and outlast the
    // fixture. TearDown does not reset them, so it is done here while the main window given to the
    // registration still exists.
    FreeSpellcheckDialog();
    SetLexiconWordsEditor(nullptr);
    SetWordCapitalizationConfirmer(nullptr);
    SetSpellLanguageChooser(nullptr);
}

// OK keeps the bars' options in the view block of the mode the active document shows: the
// Print Preview's own while it shows the preview.
TEST_F(OptionsCommandsTest, BarOptionsGoToTheViewBlockOfTheActiveDocumentsMode) {
    // The fixture restores only Options(), so the two view blocks are saved here and put back at
    // the end.
    const TViewRecord normal = OptionsHolder().NormalViewFlags;
    const TViewRecord preview = OptionsHolder().PreviewViewFlags;
    for (const bool inPreview : {false, true}) {
        SCOPED_TRACE(inPreview ? "Print Preview" : "normal view");
        // Both blocks start with the ruler off and only the edited view has it on. After OK
        // exactly one block may show it: the normal one with PrintPreview 0, the preview one with
        // PrintPreview 1.
        OptionsHolder().NormalViewFlags.Ruler = OptionsHolder().PreviewViewFlags.Ruler = false;
        Options().NormalView.Ruler = true;
        doc.PrintPreview = inPreview ? 1 : 0;
        SetActiveDocument(&doc);
        RunAnswered(ChangeSettingsCommand,
                    [](TOptionsEditorForm& form) { form.DlgButtons->Buttons[0]->click(); });
        EXPECT_EQ(OptionsHolder().PreviewViewFlags.Ruler, inPreview);
        EXPECT_EQ(OptionsHolder().NormalViewFlags.Ruler, !inPreview);
    }
    SetActiveDocument(nullptr);
    doc.PrintPreview = 0;
    OptionsHolder().NormalViewFlags = normal;
    OptionsHolder().PreviewViewFlags = preview;
}

TEST_F(OptionsCommandsTest, CancelPutsAPreviewedSchemeBack) {
    Options().Colors2 = "";
    int repaints = 0;
    RunAnswered(ChangeSettingsCommand, [&](TOptionsEditorForm& form) {
        OptionsDialogHooks().RepaintForColors = [&] { ++repaints; };
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
        // signal is raised by hand. Emitting it does not move the combo box either, which is why
        // the index is checked as well.
        emit form.ColSchemeCmbBx->activated(3);
        EXPECT_EQ(Options().Colors2, BuiltInColorSchemes()[3].SaveToHexText());
        EXPECT_EQ(form.ColSchemeCmbBx->currentIndex(), 3);
        form.DlgButtons->Buttons[1]->click();
    });
    // The preview writes the scheme into the live options before OK, so Cancel has to restore the
    // old value actively and repaint a second time.
    EXPECT_EQ(Options().Colors2, "");
    EXPECT_EQ(repaints, 2) << "the preview and its undoing repaint";
}

TEST_F(OptionsCommandsTest, LoadFromFileRestartsOnlyWhenTheProgramCloses) {
    struct TCase {
        bool ExitAllowed;
        bool RestartKept;
    };
    for (const TCase c : {TCase{false, false}, TCase{true, true}}) {
        exitAllowed = c.ExitAllowed;
        // An accepted exit hides the window, so each case begins by showing it again.
        main.show();
        Options().General.DocsToKeep = 10;
        // Answers the question that loading from a file asks.
        boxes.Answers = {mrYes};
        RunAnswered(ChangeSettingsCommand, [](TOptionsEditorForm& form) {
            // Makes the working copy differ from the live value, 3 against 10, so an unwanted
            // apply would show. No button is clicked afterwards: LoadFromFile ends the dialog
            // itself.
            form.Editor.Copy.General.DocsToKeep = 3;
            form.LoadFromFile("/tmp/other.ini");
        });
        EXPECT_EQ(Options().General.DocsToKeep, 10) << "the working copy is not applied";
        // The request must survive only an accepted exit. It then names this same program, with
        // parameters that carry the chosen file.
        if (c.RestartKept) {
            EXPECT_EQ(PendingProgram, ProgramFile());
            EXPECT_EQ(PendingParameters,
                      (std::vector<std::string>{"-lsi", "-sfn", "/tmp/other.ini"}));
        } else {
            EXPECT_TRUE(PendingProgram.empty()) << "a refused exit forgets the restart";
        }
        ClearRestartRequest();
    }
}

} // namespace
} // namespace vel::test

namespace vel::test {
namespace {

TEST_F(OptionsCommandsTest, OptionalMessagesAreSwitchedBackOnThroughOptions) {
    // One byte per message: zero means the message is shown, the high bit means it is switched
    // off, and the low bits hold the answer given in its place. Here 0x81 is message 0 switched
    // off with "No".
    Options().Internal.OptMsgs = std::string(54, '\0');
    Options().Internal.OptMsgs[0] = static_cast<char>(0x81);
    RunAnswered(ChangeSettingsCommand, [](TOptionsEditorForm& form) {
        // Answered inside the Options dialog's own step, which is still running.
        QTimer::singleShot(0, [] {
            auto* messages = ModalWindow<TOptionalMsgForm>();
            ASSERT_NE(messages, nullptr);
            EXPECT_EQ(messages->MessageOfRow(0), 0);
            EXPECT_TRUE(messages->AnswerCmbBx->isVisibleTo(messages));
            EXPECT_EQ(messages->AnswerCmbBx->currentText(), "No");
            // A checked row is a message that is shown again, so it needs no stored answer and the
            // answer box disappears.
            messages->ChkLstBx->item(0)->setCheckState(Qt::Checked);
            EXPECT_FALSE(messages->AnswerCmbBx->isVisibleTo(messages));
            // A message offering only OK.
            for (int row = 0; row < messages->ChkLstBx->count(); ++row)
                if (messages->MessageOfRow(row) == 48)
                    messages->ChkLstBx->item(row)->setCheckState(Qt::Unchecked);
            // Unchecking a row offers the answers that message allows. Message 48 has just one,
            // which is stored as 0x80 | mbOK.
            ASSERT_EQ(messages->AnswerCmbBx->count(), 1);
            EXPECT_EQ(messages->AnswerCmbBx->currentText(), "OK");
            messages->DlgButtons->Buttons[0]->click();
        });
        // The click returns only when the inner dialog has closed, so the timer that answers it
        // had to be queued first. The inner OK reaches the working copy only, and the live byte
        // stays 0x81 until the outer OK.
        form.OptionalMessagesBtn->click();
        EXPECT_EQ(Options().Internal.OptMsgs[0], static_cast<char>(0x81)) << "not before OK";
        form.DlgButtons->Buttons[0]->click();
    });
    EXPECT_EQ(Options().Internal.OptMsgs[0], '\0');
    EXPECT_EQ(static_cast<uint8_t>(Options().Internal.OptMsgs[48]), 0x80 | mbOK);
}

} // namespace
} // namespace vel::test

namespace vel::test {
namespace {

TEST_F(OptionsCommandsTest, FileAssociationsOpensAndIsRefusedOnARemovableDrive) {
    TScratchHome scratch; // nothing of the real user's associations is read
    bool opened = false;
    WhileModal({[&] {
        auto* form = ModalWindow<TAssociateForm>();
        ASSERT_NE(form, nullptr);
        opened = true;
        EXPECT_FALSE(form->DissociateBtn->isEnabled()) << "nothing is associated";
        EXPECT_EQ(form->CmbBx->count(), 9);
        form->CloseBtn->click();
    }});
    EXPECT_TRUE(commands.Execute(FileAssociationsCommand));
    EXPECT_TRUE(opened);

    SetPortableMode(true);
    // Forgets earlier boxes so that the count below covers the refused command alone. The command
    // still reports success, since it was handled by showing the message.
    boxes.Asked.clear();
    EXPECT_TRUE(commands.Execute(FileAssociationsCommand));
    // Switched off before the ASSERT, which would leave the test early and let portable mode leak
    // into later ones.
    SetPortableMode(false);
    ASSERT_EQ(boxes.Asked.size(), 1u);
    EXPECT_EQ(boxes.Asked[0].Text, "The \"File associations\" operation is not possible when "
                                   "Velmoran is used on a removable drive.");
}

} // namespace
} // namespace vel::test

namespace vel::test {
namespace {

TEST_F(OptionsCommandsTest, AnInvalidNumberKeepsTheDialogOpenAndSaveToFileWritesTheCopy) {
    TScratchHome scratch;
    const std::string ini = scratch.Root + "saved.ini";
    Options().General.DocsToKeep = 10;
    RunAnswered(ChangeSettingsCommand, [&](TOptionsEditorForm& form) {
        // Starts on a page that does not hold the history box, so the refused OK has to switch to
        // the general page to show the wrong entry.
        form.Pages->setCurrentIndex(opColors);
        form.HistEdt->setText("31");
        form.DlgButtons->Buttons[0]->click();
        EXPECT_EQ(form.ModalResult(), 0) << "OK refused";
        EXPECT_EQ(form.Pages->currentIndex(), opGeneral) << "the box is shown";
        // Saving runs the same check as OK: 31 is above the limit of 30, so it fails before a file
        // is created.
        EXPECT_FALSE(form.SaveToFile(ini));
        EXPECT_FALSE(std::filesystem::exists(ini));
        form.HistEdt->setText("7");
        // With 7 typed the file gets DocsToKeep=7, taken from the box, while the live value stays
        // 10 both now and after Cancel.
        ASSERT_TRUE(form.SaveToFile(ini));
        EXPECT_EQ(Options().General.DocsToKeep, 10) << "saving applies nothing";
        form.DlgButtons->Buttons[1]->click();
    });
    EXPECT_EQ(Options().General.DocsToKeep, 10);
    const std::string text = ReadWholeFile(ini);
    EXPECT_NE(text.find("DocsToKeep=7"), std::string::npos) << text.substr(0, 400);
}

} // namespace
} // namespace vel::test

namespace vel::test {
namespace {

// Records the box and, as a real message box does, runs an event loop while it is up.
class TLoopingMessageBox : public TRecordingMessageBox {
public:
    // The zero timer ends the loop after pending events have had a chance to run. A close of the
    // dialog queued before the message would thus take effect here, which the plain recording box
    // would not reveal.
    uint16_t Run(const TMessageDlgInfo& request) override {
        QEventLoop box;
        QTimer::singleShot(0, &box, &QEventLoop::quit);
        box.exec();
        return TRecordingMessageBox::Run(request);
    }
};

TEST_F(OptionsCommandsTest, AHistoryCountOutOfRangeOrNoNumberKeepsTheDialogOpen) {
    TLoopingMessageBox looping;
    // Replaces the fixture's box for this test; TearDown detaches it again.
    SetMessageBoxService(&looping);
    const std::pair<const char*, const char*> cases[] = {
        {"-1", "The number must be between 0 and 30."},
        {"99999999", "The number must be between 0 and 30."},
        {"abc", "The specified number is invalid."},
        {"1e3", "The specified number is invalid."},
    };
    // Numbers outside 0 to 30 and text that is no whole number get different messages. "1e3"
    // counts as invalid, not as 1000 out of range.
    for (const auto& [typed, message] : cases) {
        Options().General.DocsToKeep = 10;
        looping.Asked.clear();
        RunAnswered(ChangeSettingsCommand, [&, typed = typed](TOptionsEditorForm& form) {
            form.HistEdt->setText(typed);
            form.DlgButtons->Buttons[0]->click();
            QCoreApplication::processEvents(); // what the click left queued
            EXPECT_TRUE(form.isVisible()) << typed << ": the refused OK closed the dialog";
            form.DlgButtons->Buttons[1]->click();
        });
        EXPECT_EQ(Options().General.DocsToKeep, 10) << typed;
        // Exactly one box per round: the refused OK asks once, and Cancel does not check the bad
        // entry again.
        ASSERT_EQ(looping.Asked.size(), 1u) << typed;
        EXPECT_EQ(looping.Asked[0].Text, message) << typed;
    }
}

TEST_F(OptionsCommandsTest, SpellcheckerChangesAreRolledBackOnlyByCancel) {
    std::vector<std::string> calls;
    OptionsDialogHooks().ShowSpellcheckers = [&] { calls.push_back("show"); };
    OptionsDialogHooks().RollBackSpellcheckers = [&] { calls.push_back("roll back"); };
    OptionsDialogHooks().EndSpellcheckerBackup = [&] { calls.push_back("end"); };
    // Cancel comes first, then OK. Both end the backup, but Cancel rolls back before ending it,
    // while the backup is still there to restore from.
    for (int button : {1, 0}) {
        RunAnswered(MoreOptionsCommand, [&](TOptionsEditorForm& form) {
            form.SpellcheckersBtn->click();
            form.DlgButtons->Buttons[button]->click();
        });
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"show", "roll back", "end", "show", "end"}));
}

} // namespace
} // namespace vel::test

namespace vel::test {
namespace {

TEST_F(OptionsCommandsTest, FontSizesEditedFromOptionsStayOnlyWithOk) {
    Options().General.FontSizes = {16, 20, 24};
    // Unlike most options, the sizes change live as soon as the inner dialog is accepted, so
    // Cancel has to put them back. Cancel goes first, which gives the OK round the full list
    // again: removing row 0 turns 16, 20, 24 into 20, 24.
    for (int button : {1, 0}) {
        RunAnswered(ChangeSettingsCommand, [&](TOptionsEditorForm& form) {
            QTimer::singleShot(0, [] {
                auto* sizes = ModalWindow<TFontSizesForm>();
                ASSERT_NE(sizes, nullptr);
                sizes->LstBx->setCurrentRow(0);
                sizes->RemoveClick();
                sizes->DlgButtons->Buttons[0]->click();
            });
            form.FontSizesBtn->click();
            EXPECT_EQ(Options().General.FontSizes, (std::vector<int32_t>{20, 24}));
            form.DlgButtons->Buttons[button]->click();
        });
        if (button == 1)
            EXPECT_EQ(Options().General.FontSizes, (std::vector<int32_t>{16, 20, 24}))
                << "Cancel puts them back";
    }
    EXPECT_EQ(Options().General.FontSizes, (std::vector<int32_t>{20, 24}));
}

// My Favorite Fonts: the list editor offers the installed fonts; the list changes, for the
// font boxes and the stored settings, only with OK of the Options dialog.
TEST_F(OptionsCommandsTest, FavoriteFontsChangeOnlyWithOk) {
    Options().FontHistory = {"Arial"};
    ASSERT_NE(FontManager(), nullptr);
    // The font manager keeps its own list, which the saved options do not cover.
    const std::vector<std::string> kept = FontManager()->FontHistory;
    std::string added;
    for (int button : {1, 0}) {
        RunAnswered(ChangeSettingsCommand, [&](TOptionsEditorForm& form) {
            QTimer::singleShot(0, [&] {
                auto* list = ModalWindow<TStrLstEditForm>();
                ASSERT_NE(list, nullptr);
                EXPECT_EQ(list->windowTitle().toStdString(), "Favorite Fonts");
                EXPECT_EQ(list->MainLbl->text().toStdString(), "&Favorite Fonts:");
                EXPECT_EQ(list->Items(), (std::vector<std::string>{"Arial"}));
                // An installed font other than the one listed.
                ASSERT_GE(list->PredefCmbBx->count(), 2);
                // With two or more entries in the box, the search can step past "Arial" to another
                // font.
                int index = 0;
                while (list->PredefCmbBx->itemText(index) == "Arial")
                    ++index;
                list->PredefCmbBx->setCurrentIndex(index);
                added = list->PredefCmbBx->currentText().toStdString();
                list->AddBtnClick();
                list->DlgButtons->Buttons[0]->click();
            });
            form.FavoriteFontsBtn->click();
            EXPECT_TRUE(form.Editor.FavoritesChanged);
            EXPECT_EQ(Options().FontHistory, (std::vector<std::string>{"Arial"}))
                << "nothing live before OK";
            form.DlgButtons->Buttons[button]->click();
        });
        if (button == 1)
            EXPECT_EQ(Options().FontHistory, (std::vector<std::string>{"Arial"})) << "Cancel";
    }
    // The stored list is kept sorted, so the expected one is sorted too: the added font may come
    // before or after "Arial". Options and font manager must agree.
    std::vector<std::string> both{"Arial", added};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(Options().FontHistory, both);
    EXPECT_EQ(FontManager()->FontHistory, both);
    FontManager()->FontHistory = kept;
}

// "Address Books..." opens the address-book manager over the dialog.
TEST_F(OptionsCommandsTest, AddressBooksOpensTheAddressBookManager) {
    // Counts how often the manager is opened instead of showing it. The other two dialogs answer
    // false, as if nothing had been chosen.
    struct TRecordedBookDialogs : TAddressBookDialogs {
        void ShowAddressBooksDialog() override { ++Shown; }
        bool EditAddress(std::string&, std::string&, std::string&, bool) override { return false; }
        bool ChooseAddresses(const std::string&, TEnvAddressList&, bool) override { return false; }
        int Shown = 0;
    } books;
    TAddressBookDialogs* installed = AddressBookDialogs();
    SetAddressBookDialogs(&books);
    RunAnswered(640, [&](TOptionsEditorForm& form) {
        form.AddressBooksBtn->click();
        form.DlgButtons->Buttons[1]->click();
    });
    // Puts the previous dialogs back before the local ones go out of scope.
    SetAddressBookDialogs(installed);
    EXPECT_EQ(books.Shown, 1);
    EXPECT_TRUE(boxes.Asked.empty());
}

} // namespace
} // namespace vel::test
