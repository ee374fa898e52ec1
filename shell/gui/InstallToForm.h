#pragma once
// "Install to Removable Drive" (or, in a portable copy, "Install to PC"): clones the running
// copy with its settings and user files. An introduction page, a destination page (a drive
// list watched every second while the target is a removable drive, a folder list, the
// folder), then a progress page while a worker copies the list; its questions (Abort, Retry,
// Ignore) and progress are polled every 50 ms.
//
// A copy on the PC goes to the user's own folders: shortcuts are desktop entries, and the
// uninstall entry is the copy's "Install.log", which its uninstall mode reads. The settings
// reach the new copy by starting it (an argument vector, never a shell) with the switches
// that load an INI file, save to its own store and end at once.

#include "core/InstallCopy.h"
#include "shell/InstallThread.h"
#include "ui/gui/Forms.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vel {

class TInstallToForm : public TStdDlgForm {
public:
    // The direction follows the running copy: portable copies install to the PC.
    explicit TInstallToForm(TDriveProbe probe = {});
    ~TInstallToForm() override;

    const TInstallDirection Direction;
    const TDriveProbe Probe;

    QLabel* Img = nullptr;
    QLabel* IntroLbl = nullptr;
    QLabel* DestLbl = nullptr;
    QComboBox* DestDirCmbBx = nullptr;
    QLineEdit* DestDirEdt = nullptr;
    QListWidget* DestDirLstBx = nullptr;
    QLabel* PSLbl = nullptr;
    QLabel* ProgressLbl = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QPushButton* NextBtn = nullptr;
    QPushButton* InstallBtn() const;

    std::string InstallFolder; // with "/"
    bool CloseAllowed = false;
    TInstallStatus InstallStatus;
    // The folder the folder list shows.
    std::string CurrentFolder;

    // Opens the installed folder on the desktop; starts the new copy (its process id is
    // given back to be waited for). Tests replace them.
    std::function<void(const std::string& folder)> OpenFolder;
    std::function<bool(const std::string& program, const std::vector<std::string>& arguments,
                       int* processId)>
        StartCopy;

    void NextBtnClick();
    void DestDirLstBxChange();
    void UpdateDestinationPanel();
    void NormalizeDestination();
    // Shows the folder in the folder list and takes it as the destination.
    void ShowFolder(const std::string& folder);
    void DlgButtonClick(QObject* sender) override;
    // Timer 2: rebuilds the drive list when drives came or went.
    void DriveTimerTick();
    // Timer 1: progress, questions and the end of the copying.
    void ProgressTimerTick();
    bool DriveTimerActive() const { return driveTimer_.isActive(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Install();
    void FillDriveList();
    void DriveChanged();
    void FormCloseQuery(bool& canClose);
    void CopyingFinished();
    void FinishOnPC();
    void SettingsHandedOver();
    std::string SkippedFilesText() const;
    std::string StartFolderOf(const std::string& drive) const;

    QTimer driveTimer_, progressTimer_;
    std::vector<TMountEntry> drives_;
    std::string fingerprint_;
    std::unique_ptr<TInstallThread> InstallWorker;
    std::string settingsFile_;
    int childProcess_ = -1;
    int childPolls_ = 0;
    bool filling_ = false;
};

// The install command: the dialog, modally.
void RunInstallTo();

class TCommandManager;
void RegisterInstallCommands(TCommandManager& manager);

} // namespace vel
