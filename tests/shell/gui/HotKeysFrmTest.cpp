// The Hot Keys dialog on the program's hot-key manager: real widgets on the offscreen
// platform, opened from its command; OK keeps what was assigned, Cancel puts it all back.

#include "shell/gui/HotKeysFrm.h"

#include "shell/Command.h"
#include "shell/ShellManagers.h"
#include "shell/gui/SettingsDialogCommands.h"
#include "tests/ui/gui/GuiTestTools.h"
#include "ui/KeyNames.h"
#include "ui/MessageBox.h"
#include "ui/gui/HotKeyControl.h"
#include "ui/gui/MessageDlg.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

namespace vel::test {
namespace {

// The tests run the dialog against the process-wide hot-key manager, whose keys are backed up
// before each test and put back after it. The dialog's command is registered in a command manager
// of the fixture's own, so Execute opens the dialog without the main program running.
class HotKeysFrmTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The program's manager, made once: windows of other tests may hold on to it.
        savedSlots = ShellManagers();
        // Saved before a hot-key manager may be installed below, so that TearDown restores the
        // lookup found at the start.
        savedLookup = GetCommandManager().Environment.FirstHotKey;
        if (!GetHotKeyManager()) InstallHotKeyManager();
        keys = GetHotKeyManager();
        savedKeys = BackUpHotKeys(*keys);
        InstallGuiMessageBox();
        RegisterSettingsDialogCommands(manager);
    }
    void TearDown() override {
        // The keys are restored first, while the manager they belong to is still the installed
        // one. The manager slots and the lookup follow.
        PutBackHotKeys(*keys, savedKeys);
        SetMessageBoxService(nullptr);
        ShellManagers() = savedSlots;
        GetCommandManager().Environment.FirstHotKey = savedLookup;
    }
    // The first command of the first category that has no key yet, selected.
    static int32_t SelectCommandWithoutKeys(THotKeysFrm& form, THotKeyManager& keys) {
        // Takes the first listed command without keys and makes it current, since the dialog
        // assigns to the current command. The command's number is kept in the item's data, not in
        // its text. If each command has a key the test fails and 0 is returned.
        for (int i = 0; i < form.CmdLstBx->count(); ++i) {
            const int32_t id = form.CmdLstBx->item(i)->data(Qt::UserRole + 1).toInt();
            if (keys.GetCommandKeys(id).empty()) {
                form.CmdLstBx->setCurrentRow(i);
                return id;
            }
        }
        ADD_FAILURE() << "every command has a key";
        return 0;
    }
    // A click whose handler asks a question runs from the event loop, so that the next step
    // can answer it.
    // (Queued as the steps are, so it runs before the next step.)
    static void ClickLater(QAbstractButton* button) {
        QTimer::singleShot(0, [button = QPointer<QAbstractButton>(button)] {
            if (button) button->click();
        });
    }
    static std::function<void()> Answer(uint8_t button, std::string* text = nullptr) {
        return [button, text] {
            auto* box = ModalWindow<TMessageDlgForm>();
            ASSERT_NE(box, nullptr) << (QApplication::activeModalWidget()
                                            ? QApplication::activeModalWidget()->metaObject()->className()
                                            : "none");
            if (text) *text = box->Message->text().toStdString();
            box->Button(button)->click();
        };
    }

    TShellScope scope;
    TShellManagers savedSlots;
    std::function<int32_t(int32_t)> savedLookup;
    THotKeyManager* keys = nullptr;
    THotKeyBackup savedKeys;
    TCommandManager manager;
};

TEST_F(HotKeysFrmTest, AssignedKeysStayWithOkAndGoWithCancel) {
    std::vector<int32_t> unused;
    keys->ListUnusedHotKeys(unused, false);
    ASSERT_FALSE(unused.empty());
    const int32_t fresh = unused.back();
    // Cancel comes first because it leaves the key free for the second round. After OK the key
    // would have an owner, and assigning it again would raise a question.
    for (bool ok : {false, true}) {
        int32_t command = 0;
        // The steps are handed over before the command runs, because Execute returns only after
        // the dialog has closed.
        WhileModal({[&] {
            auto* form = ModalWindow<THotKeysFrm>();
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->CatLstBx->item(form->AllCommandsIndex)->text().toStdString(),
                      "All Commands");
            command = SelectCommandWithoutKeys(*form, *keys);
            EXPECT_FALSE(form->AssignBtn->isEnabled());
            form->HotKey->SetHotKey(fresh);
            EXPECT_TRUE(form->AssignBtn->isEnabled());
            form->AssignBtn->click();
            // Assigning changes the shared manager at once, before OK is pressed. OK therefore
            // only keeps the change, while Cancel has to undo it.
            EXPECT_EQ(keys->GetCommandKeys(command), std::vector<int32_t>{fresh});
            EXPECT_EQ(form->AssignedLstBx->item(0)->text().toStdString(),
                      HotKeyCodeToText(fresh));
            // The same key again for the same command: nothing to assign.
            form->HotKey->SetHotKey(fresh);
            EXPECT_FALSE(form->AssignBtn->isEnabled());
            form->DlgButtons->Buttons[ok ? bkOK : bkCancel]->click();
        }});
        ASSERT_TRUE(manager.Execute(cmHotKeys));
        EXPECT_EQ(keys->GetCommandKeys(command),
                  ok ? std::vector<int32_t>{fresh} : std::vector<int32_t>{})
            << (ok ? "OK" : "Cancel");
    }
    // Removes the assignment that the OK round left behind.
    keys->Overrides.clear();
}

// The questions are answered by a recording message box, which keeps what it was asked.
TEST_F(HotKeysFrmTest, AKeyOfAnotherCommandMovesOnlyAfterYes) {
    TRecordingMessageBox box;
    // Replaces the message box installed by SetUp, so the questions get their answers from the
    // list and no second modal window opens.
    SetMessageBoxService(&box);
    // The answers are used in order: No for the first try, Yes for the second.
    box.Answers = {mrNo, mrYes};
    const int32_t owner = 180; // Save: Ctrl+S
    const int32_t key = keys->GetCommandKeys(owner).at(0);
    int32_t command = 0;
    WhileModal({[&] {
        auto* form = ModalWindow<THotKeysFrm>();
        ASSERT_NE(form, nullptr);
        command = SelectCommandWithoutKeys(*form, *keys);
        form->HotKey->SetHotKey(key);
        form->AssignBtn->click();
        EXPECT_EQ(keys->FindCommandByKey(key), owner) << "No leaves it";
        EXPECT_EQ(form->HotKey->HotKey, 0) << "the edit is emptied after each try";
        // The edit was emptied by the refused try, so the key has to be entered again before
        // Assign can do anything.
        form->HotKey->SetHotKey(key);
        form->AssignBtn->click();
        EXPECT_EQ(keys->FindCommandByKey(key), command) << "Yes moves it";
        // Cancel comes after the key has already moved, so the checks below show that both the new
        // owner and the loss of the old one are undone.
        form->DlgButtons->Buttons[bkCancel]->click();
    }});
    ASSERT_TRUE(manager.Execute(cmHotKeys));
    ASSERT_EQ(box.Asked.size(), 2u);
    EXPECT_NE(box.Asked[0].Text.find("\" hot key is already assigned to the \""),
              std::string::npos)
        << box.Asked[0].Text;
    EXPECT_EQ(keys->FindCommandByKey(key), owner) << "Cancel gave it back";
    EXPECT_TRUE(keys->Overrides.empty());
}

TEST_F(HotKeysFrmTest, OkWithATypedButUnassignedKeyAsksFirst) {
    TRecordingMessageBox box;
    SetMessageBoxService(&box);
    box.Answers = {mrNo, mrYes};
    std::vector<int32_t> unused;
    keys->ListUnusedHotKeys(unused, false);
    ASSERT_FALSE(unused.empty());
    const int32_t typed = unused.front();
    WhileModal({[&] {
        auto* form = ModalWindow<THotKeysFrm>();
        ASSERT_NE(form, nullptr);
        SelectCommandWithoutKeys(*form, *keys);
        form->HotKey->SetHotKey(typed);
        // The first OK is answered with No, so the result stays 0 and the typed key is still in
        // the edit. The second OK therefore asks again, and Yes closes the dialog.
        form->DlgButtons->Buttons[bkOK]->click();
        EXPECT_EQ(form->ModalResult(), 0) << "No keeps the dialog open";
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    ASSERT_TRUE(manager.Execute(cmHotKeys));
    ASSERT_EQ(box.Asked.size(), 2u);
    // rfind with start position 0 can match only at the beginning, so a result of 0 means the
    // question starts with this text, whatever follows the key's name.
    EXPECT_EQ(box.Asked[0].Text.rfind("Are you sure that you want to close this dialog without "
                                      "assigning the \"" + HotKeyCodeToText(typed) + "\" hot key",
                                      0),
              0u)
        << box.Asked[0].Text;
    EXPECT_TRUE(keys->Overrides.empty()) << "nothing was assigned";
}

} // namespace
} // namespace vel::test
