#pragma once
// "Hot Keys": the keys of commands and of fonts, font sizes, font colours and highlight
// colours, edited in the hot-key manager while the dialog is open; Cancel puts everything
// back. "Assigned Hot Keys" lists every key in use, and "Choose Hot Key" offers the unused
// ones.

#include "shell/HotKeyEditing.h"
#include "ui/gui/Forms.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace vel {

class TCommandManager;
class THotKey;

inline constexpr int32_t cmHotKeys = 642;

class THotKeysFrm : public TStdDlgForm {
public:
    THotKeysFrm(THotKeyManager& keys, TCommandManager& commands);

    QListWidget* CatLstBx = nullptr;
    QListWidget* CmdLstBx = nullptr;
    QListWidget* AssignedLstBx = nullptr;
    QListWidget* OriginalLstBx = nullptr;
    THotKey* HotKey = nullptr;
    QPushButton* RmvBtn = nullptr;
    QPushButton* ChooseBtn = nullptr;
    QPushButton* AssignBtn = nullptr;
    QPushButton* RestoreBtn = nullptr;
    QPushButton* RestoreAllBtn = nullptr;
    QPushButton* HotKeyListBtn = nullptr;
    int32_t AllCommandsIndex = -1;

    // Picks an unused key (true with the code); the Choose Hot Key dialog by default.
    std::function<bool(int32_t& code, bool withChords)> ChooseKey;

    // The selected category's object (a category index, 30 all commands, -1 - i
    // complex-command list i) and the target of the selected command list item.
    int32_t CategoryObject() const;
    bool SelectedTarget(THotKeyTarget& target) const;

    void CatLstBxClick();
    void CmdLstBxClick();
    void UpdateAssignButton();
    void ChooseBtnClick();
    void AssignBtnClick();
    void RmvBtnClick();
    void RestoreBtnClick();
    void RestoreAllBtnClick();
    void DlgButtonClick(QObject* sender) override;

private:
    THotKeyManager& keys_;
    TCommandManager& commands_;
};

// The modal list of every assigned key, with Copy To Clipboard.
class TAssignedHotKeysForm : public TFormEx {
public:
    explicit TAssignedHotKeysForm(const std::vector<TAssignedHotKey>& lines);
    QListWidget* LstBx = nullptr;
    QPushButton* CopyBtn = nullptr;
    void CopyBtnClick();
};

class TChooseHotKeyFrm : public TStdDlgForm {
public:
    explicit TChooseHotKeyFrm(const std::vector<int32_t>& codes);
    QListWidget* LstBx = nullptr;
    std::vector<int32_t> Codes;
};

void ShowAssignedHotKeys(THotKeyManager& keys, TCommandManager& commands);
bool ChooseUnusedHotKey(THotKeyManager& keys, int32_t& code, bool withChords);
// Runs the Hot Keys dialog with its backup: on OK applied calls the refresh of menus and
// hints; on Cancel the keys as they were are put back.
bool ShowHotKeysDialog(THotKeyManager& keys, TCommandManager& commands,
                       const std::function<void()>& applied);

} // namespace vel
