#pragma once
// The "Check for Updates" dialog: downloads the description file from the maker's web host
// on a worker, lists what changed in the newer releases, and on Update downloads the
// package, checked against the size and SHA-256 that the description gives. Nothing that
// arrives is started: a checked package is opened on the desktop after the program has
// ended, and only when the user says so.

#include "platform/net/Download.h"
#include "shell/UpdateCheck.h"
#include "ui/gui/Forms.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <memory>

namespace vel {

class TCheckUpdateForm : public TFormEx {
public:
    enum TPhase { phIntro, phContacting, phResult, phDownloading, phDone };

    TCheckUpdateForm();
    ~TCheckUpdateForm() override;

    QLabel* IntroLbl = nullptr;
    QCheckBox* AutoCheckChkBx = nullptr;
    QLabel* NewVerFoundLbl = nullptr;
    QPlainTextEdit* DetailsMemo = nullptr;
    QLabel* UpdtPromptLbl = nullptr;
    QLabel* PreparingLbl = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QPushButton* ContinueBtn = nullptr;
    QPushButton* MoreDetailsBtn = nullptr;
    QPushButton* UpdtBtn = nullptr;
    QPushButton* CloseBtn = nullptr;

    std::string Host;
    std::string InstallerFile;
    bool CloseAllowed = true;
    TUpdateDescription Description;
    TPhase Phase() const { return phase_; }
    // The worker of the running download, for tests; null when none runs.
    TDownloadWorker* Worker() const { return worker_.get(); }

    void ContinueBtnClick();
    void MoreDetailsBtnClick();
    void UpdtBtnClick();
    // One look at the worker: its questions, its progress and its end (every 100 ms).
    void PollWorker();

private:
    void DescriptionArrived(const TDownloadResult& result);
    // With a public key in the build: fetches the description's signature, then checks it.
    // False while the signature is on its way, and when it fails (the dialog closes).
    bool CheckDescriptionSignature(const TDownloadResult& result);
    void PackageArrived(const TDownloadResult& result);
    void AskAboutClosing(bool& canClose);
    bool AnswerQuestion(TDownloadError question);

    TPhase phase_ = phIntro;
    QTimer timer_;
    std::unique_ptr<TDownloadWorker> worker_;
    std::string descriptionFile_;
    std::string signatureFile_; // while the description's signature is fetched and checked
};

// The message shown for a failed download, or empty for a cancelled one.
std::string DownloadFailureMessage(const TDownloadResult& result);

// The "Check for updates" command: says so when no download source is set, else runs the
// dialog and remembers the day of the check.
void RunUpdateCheck();

class TCommandManager;
void RegisterUpdateCheckCommands(TCommandManager& manager);

} // namespace vel
