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
#include <QTimer>

#include <gtest/gtest.h>

namespace vel::test {
namespace {

class HotKeysFrmTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedSlots = ShellManagers();
        savedLookup = GetCommandManager().Environment.FirstHotKey;
        InstallHotKeyManager();
        keys = GetHotKeyManager();
        InstallGuiMessageBox();
        RegisterSettingsDialogCommands(manager);
    }
    void TearDown() override {
        SetMessageBoxService(nullptr);
        ShellManagers() = savedSlots;
        GetCommandManager().Environment.FirstHotKey = savedLookup;
    }
    // The first command of the first category that has no key yet, selected.
    static int32_t SelectCommandWithoutKeys(THotKeysFrm& form, THotKeyManager& keys) {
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
    static void ClickLater(QAbstractButton* button) {
        QTimer::singleShot(0, button, [button] { button->click(); });
    }
    static std::function<void()> Answer(uint8_t button, std::string* text = nullptr) {
        return [button, text] {
            auto* box = ModalWindow<TMessageDlgForm>();
            ASSERT_NE(box, nullptr);
            if (text) *text = box->Message->text().toStdString();
            box->Button(button)->click();
        };
    }

    TShellScope scope;
    TShellManagers savedSlots;
    std::function<int32_t(int32_t)> savedLookup;
    THotKeyManager* keys = nullptr;
    TCommandManager manager;
};

TEST_F(HotKeysFrmTest, AssignedKeysStayWithOkAndGoWithCancel) {
    std::vector<int32_t> unused;
    keys->ListUnusedHotKeys(unused, false);
    ASSERT_FALSE(unused.empty());
    const int32_t fresh = unused.back();
    for (bool ok : {false, true}) {
        int32_t command = 0;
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
    keys->Overrides.clear();
}

TEST_F(HotKeysFrmTest, AKeyOfAnotherCommandMovesOnlyAfterYes) {
    const int32_t owner = 180; // Save: Ctrl+S
    const int32_t key = keys->GetCommandKeys(owner).at(0);
    std::string question;
    int32_t command = 0;
    WhileModal({[&] {
                    auto* form = ModalWindow<THotKeysFrm>();
                    ASSERT_NE(form, nullptr);
                    command = SelectCommandWithoutKeys(*form, *keys);
                    form->HotKey->SetHotKey(key);
                    ClickLater(form->AssignBtn);
                },
                Answer(mbNo, &question),
                [&] {
                    EXPECT_EQ(keys->FindCommandByKey(key), owner) << "No leaves it";
                    ClickLater(ModalWindow<THotKeysFrm>()->AssignBtn);
                },
                Answer(mbYes),
                [&] {
                    EXPECT_EQ(keys->FindCommandByKey(key), command);
                    ModalWindow<THotKeysFrm>()->DlgButtons->Buttons[bkCancel]->click();
                }});
    ASSERT_TRUE(manager.Execute(cmHotKeys));
    EXPECT_NE(question.find("\" hot key is already assigned to the \""), std::string::npos)
        << question;
    EXPECT_EQ(keys->FindCommandByKey(key), owner) << "Cancel gave it back";
    EXPECT_TRUE(keys->Overrides.empty());
}

TEST_F(HotKeysFrmTest, OkWithATypedButUnassignedKeyAsksFirst) {
    std::vector<int32_t> unused;
    keys->ListUnusedHotKeys(unused, false);
    ASSERT_FALSE(unused.empty());
    const int32_t typed = unused.front();
    std::string question;
    WhileModal({[&] {
                    auto* form = ModalWindow<THotKeysFrm>();
                    ASSERT_NE(form, nullptr);
                    SelectCommandWithoutKeys(*form, *keys);
                    form->HotKey->SetHotKey(typed);
                    ClickLater(form->DlgButtons->Buttons[bkOK]);
                },
                Answer(mbNo, &question),
                [] {
                    auto* form = ModalWindow<THotKeysFrm>();
                    ASSERT_NE(form, nullptr) << "No keeps the dialog open";
                    form->DlgButtons->Buttons[bkCancel]->click();
                }});
    ASSERT_TRUE(manager.Execute(cmHotKeys));
    EXPECT_EQ(question.rfind("Are you sure that you want to close this dialog without assigning "
                             "the \"" + HotKeyCodeToText(typed) + "\" hot key",
                             0),
              0u)
        << question;
}

} // namespace
} // namespace vel::test
