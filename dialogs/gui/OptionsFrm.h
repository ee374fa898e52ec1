#pragma once
// "Options": the program-wide settings on six pages over a working copy (dialogs/OptionsEditor.h
// holds the decisions). OK applies the copy; Cancel drops it and puts back a previewed colour
// scheme.

#include "dialogs/DlgFormManager.h"
#include "dialogs/OptionsEditor.h"
#include "dialogs/gui/DialogBase.h"
#include "ui/gui/Forms.h"

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace vel {

class TUpDownEdit;

class TOptionsEditorForm : public TStdDlgForm {
public:
    TOptionsEditorForm(TOptions& live, int32_t page);
    ~TOptionsEditorForm() override;

    TOptionsEditor Editor;
    TDlgFormManager Manager;

    QTabWidget* Pages = nullptr;
    std::vector<QCheckBox*> FlagBoxes; // one per OptionFlagBoxes row
    QCheckBox* ViewAllSymbChkBx = nullptr;
    TUpDownEdit* HistEdt = nullptr;
    QComboBox* MeasSysCmbBx = nullptr;
    QLineEdit* UserNameEdt = nullptr;
    QComboBox* FieldShadingCmbBx = nullptr;
    QComboBox* HLinkColCmbBx = nullptr;
    QCheckBox* HLinkULineChkBx = nullptr;
    QCheckBox* SafeguardChkBx = nullptr;
    TUpDownEdit* SafeguardIntEdt = nullptr;
    QLineEdit* DocFldrEdt = nullptr;
    QPushButton* BrowseBtn = nullptr;
    QComboBox* ColSchemeCmbBx = nullptr;
    QPushButton* SaveAsBtn = nullptr;
    QPushButton* DeleteBtn = nullptr;
    QListWidget* ColItemLstBx = nullptr;
    QComboBox* ColCmbBx = nullptr;
    QCheckBox* SmrtClrsChkBx = nullptr;
    QPushButton* SaveToFileBtn = nullptr;
    QPushButton* LoadFromFileBtn = nullptr;
    QPushButton* OptionalMessagesBtn = nullptr;
    QPushButton* SpellcheckersBtn = nullptr;
    QPushButton* FavoriteFontsBtn = nullptr;
    QPushButton* FontSizesBtn = nullptr;
    QPushButton* FormatsBtn = nullptr;
    QPushButton* BackupBtn = nullptr;
    QPushButton* AddressBooksBtn = nullptr;
    bool RestartRequested = false;

    QCheckBox* FlagBox(const char* name) const;
    void DlgButtonClick(QObject* sender) override;
    // Lets the user save the working copy to an INI file; false when nothing was written.
    bool SaveToFile(const std::string& fileName);
    // Asks, then requests the restart that loads the file and closes the dialog.
    void LoadFromFile(const std::string& fileName);
    // "My Favorite Fonts...": the list editor over the favourites, every installed font
    // offered; true on OK, which OK of this dialog then applies.
    bool EditFavoriteFonts();
    void SaveSchemeAs();
    void DeleteScheme();

private:
    void SetData(const void* sender);
    void GetData(const void* sender);
    void FillSchemeCombo();
    std::unique_ptr<TManagedValidationEdit> histBox_, safeguardBox_;
    bool accepted_ = false;
};

// Runs the dialog on the page (0-5); on OK the program's options change and are applied.
// A "Load from File..." that was confirmed leaves the restart requested: true then.
bool ShowOptionsDialog(int32_t page);

} // namespace vel
