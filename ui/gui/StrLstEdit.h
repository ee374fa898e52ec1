#pragma once
// The string-list editor: a modal dialog in which the user keeps a sorted list of strings
// (word lists, exceptions, histories), typed in any script or picked from a predefined list,
// with loading and saving as plain text files. Items are bytes in the code page of the
// list's language.

#include "ui/gui/FileDialogs.h"
#include "ui/gui/Forms.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace vel {

class TAdvComboBox;
class TEditW;

// The language of the list being edited (its code page converts every text) and the text
// the edit starts with, for the next editor.
extern uint32_t ListLanguage;
extern std::u16string InitialEditText;

using TStringItemCheck = std::function<bool(const std::string& item)>;

class TStrLstEditForm : public TStdDlgForm {
public:
    TStrLstEditForm(const std::vector<std::string>& items, int32_t helpTopic,
                    const std::vector<std::string>* predefined, QWidget* parent = nullptr);

    QLabel* MainLbl = nullptr;
    TEditW* StrEdt = nullptr;
    TAdvComboBox* PredefCmbBx = nullptr;
    QListWidget* StrLstBx = nullptr;
    QPushButton *AddBtn = nullptr, *DelBtn = nullptr, *DelAllBtn = nullptr;
    QPushButton *LoadBtn = nullptr, *SaveBtn = nullptr;
    TOpenDialog OpenDlg;
    TSaveDialog SaveDlg;

    bool ReactToChanges = true;
    bool SyncingFromList = false;
    bool HasPredefined = false;
    TStringItemCheck ItemCheck;
    std::function<bool()> OkCheck;

    // The list's items in order (code-page bytes).
    const std::vector<std::string>& Items() const { return items_; }
    void SetLoadSaveVisible(bool visible);

    void ControlChange();
    void ListClick();
    void AddBtnClick();
    void DelBtnClick();
    void DelAllBtnClick();
    void LoadBtnClick();
    void SaveBtnClick();
    void UpdateButtons(bool fromListClick = false);
    void DlgButtonClick(QObject* sender) override;

private:
    std::string TypedItem() const; // the edit's or the combo's text, in the code page
    int32_t IndexOf(const std::string& item) const;
    void FillList(int32_t select);
    void InsertSorted(const std::string& item);
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::vector<std::string> items_;
};

struct TStringListEditor {
    const std::vector<std::string>* Predefined = nullptr; // nullptr: items are typed
    std::string Caption, LabelCaption;
    std::function<void(TStrLstEditForm&)> Init;
    std::function<bool()> OkCheck;
    TStringItemCheck ItemCheck;
    bool LoadSave = false;
    int32_t HelpTopic = 0;
    uint32_t Language = 0x0409;
};

// Shows the editor on the items; true (and the items replaced) on OK.
bool EditStringList(std::vector<std::string>& items, const TStringListEditor& editor);

} // namespace vel
