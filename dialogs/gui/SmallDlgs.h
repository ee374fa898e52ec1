#pragma once
// Four small dialogs: "Font Sizes" (the sizes the size pickers offer), "Document Formats &
// Templates" (the template of each new-document format and the default format), the list of
// document windows to pick one from, and the one-line text entry with optional validation.

#include "core/Settings.h"
#include "ui/gui/Forms.h"

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vel {

class TDoc;
class TUpDownEdit;

// Half-points: 8 to 72 pt.
extern const std::vector<int32_t> DefaultFontSizes;

class TFontSizesForm : public TStdDlgForm {
public:
    TFontSizesForm();
    QListWidget* LstBx = nullptr;
    TUpDownEdit* UpDnEdt = nullptr;
    QPushButton *AddBtn = nullptr, *RemoveBtn = nullptr, *RestoreBtn = nullptr;

    std::vector<int32_t> Sizes() const; // half-points, in list order
    void AddClick();
    void RemoveClick();
    void RestoreClick();
    void UpdateRestoreButton();
    void DlgButtonClick(QObject* sender) override;

private:
    void Fill(const std::vector<int32_t>& sizes);
};

// Runs "Font Sizes" on the program's list; OK replaces it.
bool EditFontSizes();

class TDocFmtAssocForm : public TStdDlgForm {
public:
    explicit TDocFmtAssocForm(const TDefDocTemplates& record);
    QListWidget* DocFmtLstBx = nullptr;
    QLineEdit* TemplateEdt = nullptr;
    QPushButton* ChangeTemplateBtn = nullptr;
    QComboBox* DocFmtCmbBx = nullptr;
    TDefDocTemplates Record;

    void DocFmtLstBxClick();
    void ChangeTemplateBtnClick();

private:
    int32_t SelectedSlot() const; // index into Record.Templates, -1 for none
};

// The slot of a writable format's template in the record.
int32_t TemplateSlotOfFormat(int32_t code); // -1 for formats that cannot be written

bool EditDocumentTemplates(TDefDocTemplates& record);

class TDocListForm : public TStdDlgForm {
public:
    TDocListForm(const std::string& caption, const TDoc* excluded, int32_t helpTopic);
    QListWidget* WndLstBx = nullptr;
    TDoc* Selected() const;
};

// The chosen document, or nullptr on Cancel or when the list is empty.
TDoc* ChooseDocumentWindow(const std::string& caption, const TDoc* excluded, int32_t helpTopic);

// The most characters the one-line text dialog takes; 0 for no limit. Callers that set it
// put it back to 0 afterwards.
extern int32_t StringEditMaxLength;

using TStringValidator = std::function<bool(void* object, const std::string& text)>;

class TStrEditForm : public TStdDlgForm {
public:
    TStrEditForm(const std::string& text, const std::string& caption, TStringValidator validator,
                 void* object);
    QLineEdit* StrEdt = nullptr;
    void DlgButtonClick(QObject* sender) override;

private:
    TStringValidator validator_;
    void* object_;
};

// True on OK with the text; a validator that refuses keeps the dialog open (it says why).
bool EditStringValue(std::string& text, const std::string& caption,
                     const TStringValidator& validator = nullptr, void* object = nullptr);

} // namespace vel
