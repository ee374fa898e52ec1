#pragma once
// The small organiser dialogs: "Default Language", "Clip Library Options", "Add to
// Favorites", "Organize Favorites", "Status Bar" and the style chooser "Style".

#include "dialogs/DocumentDialogs.h"
#include "ui/gui/Forms.h"

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace vel {

class TDoc;

class TDefLangForm : public TStdDlgForm {
public:
    TDefLangForm();
    TDoc* Document = nullptr;
    QCheckBox* DefLangChkBx = nullptr;
    QComboBox* LangCmbBx = nullptr;
    QPushButton* DefaultBtn = nullptr;
    std::vector<TLanguageItem> Items;
    int32_t RecentCount = 0;
    int32_t ChosenLanguage() const; // 0 when the box is unchecked
    void DlgButtonClick(QObject* sender) override;
};

class TOrganizeClipLibForm : public TStdDlgForm {
public:
    TOrganizeClipLibForm();
    QLineEdit* LocatEdt = nullptr;
    QPushButton* ViewBtn = nullptr;
    QCheckBox* RplcChkBx = nullptr;
};
void ShowClipLibraryOptions();

class TAddToFavFrm : public TStdDlgForm {
public:
    explicit TAddToFavFrm(const std::vector<std::string>& folders);
    QListWidget* LstBx = nullptr;
    std::vector<std::string> Folders;
    void DlgButtonClick(QObject* sender) override;
};
// True on OK; the choice is then the last favourites subfolder of the options.
bool ChooseFavoritesFolder(const std::vector<std::string>& folders);

class TOrgFavForm : public TStdDlgForm {
public:
    TOrgFavForm();
    QLineEdit* FldrEdt = nullptr;
    QPushButton* ViewBtn = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* RmvBtn = nullptr;
    // The open-document dialog for choosing the documents; tests replace it.
    std::function<bool(const std::string& title, std::vector<std::string>& files)> ChooseDocuments;
    // The folder question; tests replace it.
    std::function<bool(const std::vector<std::string>& folders)> ChooseFolder;
    void AddDocumentsClick();
    void RemoveObsoleteClick();
};
void ShowOrganizeFavorites();

class TCustomizeStatusBar : public TStdDlgForm {
public:
    TCustomizeStatusBar();
    QListWidget* ChkLstBx = nullptr;
    int32_t SavedItems = 0;
    bool Ready = false;
    void DlgButtonClick(QObject* sender) override;

private:
    void ItemsChecked();
};

class TStyleNameForm : public TStdDlgForm {
public:
    TStyleNameForm(const TStyleList* styles, const std::string& name);
    QLineEdit* Edt = nullptr;
    QListWidget* LstBx = nullptr;
    QPlainTextEdit* DescMemo = nullptr;
    std::vector<std::pair<std::string, int32_t>> Names;
    void DlgButtonClick(QObject* sender) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void EditChanged();
    const TStyleList* styles_;
};
// The styles of the command document; true on OK with the chosen name (possibly empty).
bool ChooseStyleName(std::string& name);

} // namespace vel
