#pragma once
// The "Backup Files" options dialog, "Delete Backup Files" and the "Velmoran System
// Folders" question asked when the backup folder moves. Deleting and trimming act on the
// disk at once (Cancel does not bring files back) and only ever on backup files
// (dialogs/BackupFiles.h); the settings take effect on OK.

#include "core/Settings.h"
#include "ui/gui/Forms.h"

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;

namespace vel {

class TUpDownEdit;

class TBackupFilesForm : public TStdDlgForm {
public:
    explicit TBackupFilesForm(const TLoadSaveOptions& options);

    TLoadSaveOptions Options; // the working copy
    QCheckBox* DoBackupChkBx = nullptr;
    QComboBox* TimeDiffCmbBx = nullptr;
    QLineEdit* LocatEdt = nullptr;
    QPushButton* ChooseFldrBtn = nullptr;
    QCheckBox* SepFldrChkBx = nullptr;
    QComboBox* BackupFileNumLimitCmbBx = nullptr;
    QSlider* TrackBar = nullptr;
    TUpDownEdit* MaxAmountUpDnEdt = nullptr;
    QLabel* SizeLbl = nullptr;
    QPushButton* BrowseBtn = nullptr;
    QPushButton* DelBtn = nullptr;

    // The folder browser; tests replace it. True with the chosen folder on OK.
    std::function<bool(const std::string& title, std::string& folder)> ChooseFolder;
    // "Delete Backup Files"; tests replace it.
    std::function<bool()> RunDeleteDialog;

    void UpdateControls();
    void UpdateDiskLimit();
    void UpdateUsage();
    void ControlChange(QObject* sender);
    void ChooseFldrBtnClick();
    void DelBtnClick();
    void DlgButtonClick(QObject* sender) override;

private:
    void LimitChanged(int32_t index);
    void SeparateFoldersChanged();
    bool updating_ = false;
    int32_t shownLimit_ = 0;
};

class TDelBackupFilesForm : public TFormEx {
public:
    TDelBackupFilesForm();
    QListWidget* ChkLstBx = nullptr;
    TModalButton* SelectAllBtn = nullptr;
    TModalButton* DeleteBtn = nullptr;
    TModalButton* CancelBtn = nullptr;
    void DeleteBtnClick();
};

class TChangeSysFolderFrm : public TStdDlgForm {
public:
    TChangeSysFolderFrm();
    QRadioButton* IgnoreRadBtn = nullptr;
    QRadioButton* CopyRadBtn = nullptr;
    QRadioButton* MoveRadBtn = nullptr;
    QCheckBox* OverwriteChkBx = nullptr;
};

// The "Backup Files" dialog on a copy of the record; true on OK (or "Close" after the
// folder moved), with the copy written back.
bool EditBackupOptions(TLoadSaveOptions& options);
// Action 0 ignore, 1 copy, 2 move; false on Cancel.
bool AskSystemFolderAction(int32_t& action, bool& overwrite);
// "Delete Backup Files"; true when the user deleted.
bool RunDeleteBackupFiles();

} // namespace vel
