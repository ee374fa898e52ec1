/*
 * Runs the update check as a modal dialog that moves through phases from the introduction over
 * contacting the host, showing the result and downloading the package to the end. Downloads run on
 * a TDownloadWorker, and a timer in the dialog polls it, answers its questions, moves the bar and
 * passes a finished result to the handler of the current phase. The description is read first,
 * after a signature step if a public key is set, and only then can the package be fetched. One
 * worker exists at a time, and the package is left for PendingProgram to open after the program
 * has ended.
 */
#include "shell/gui/CheckUpdateForm.h"

#include "core/PendingProgram.h"
#include "core/Settings.h"
#include "core/TempFiles.h"
#include "shell/Command.h"
#include "shell/EnablingRules.h"
#include "shell/ShellManagers.h"
#include "shell/gui/MainForm.h"
#include "ui/MessageBox.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>

namespace vel {

namespace {

constexpr int32_t CheckForUpdatesCommand = 101210;
// One mebibyte, 1048576 bytes, as the upper bound for the description download.
constexpr int64_t kDescriptionLimit = int64_t{1} << 20;

// Replaces only the first %s, by plain text search and not by printf. A percent sign inside the
// value is therefore harmless to the formatting, and a text without %s comes back unchanged.
std::string FormatWithText(const char* format, const std::string& value) {
    std::string text = format;
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

QString UpdateText(const std::string& text) {
    QString shown = QString::fromStdString(text);
    // Pairs are replaced before single carriage returns; the other way round "\r\n" would become
    // two line breaks. So "a\r\nb\rc" turns into three lines.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

const char* const CancelledUpdatingNote =
    "You just canceled updating because of connection problems. You can always choose the "
    "\"Help | Check for Updates\" menu command at a later stage when you have restored your "
    "Internet connection.";

void OpenHttpsAddress(const std::string& address) {
    // Addresses can come from the downloaded description, so only those starting with exactly
    // these 8 characters are opened. Others are ignored without a message, including ones written
    // in capitals.
    if (address.compare(0, 8, "https://") != 0) return;
    QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
}

} // namespace

// Turns a download result into the text for the user. An empty text means there is nothing to
// tell, as after a cancellation, so callers test for it before showing a box.
std::string DownloadFailureMessage(const TDownloadResult& result) {
    switch (result.Error) {
    case TDownloadError::None:
    case TDownloadError::Cancelled:
        return {};
    case TDownloadError::CannotConnect:
    case TDownloadError::ConnectionLost:
        return CancelledUpdatingNote;
    case TDownloadError::NotHttps:
        return FormatWithText("The remote host %s offered no secure (https) connection.\r"
                              "Nothing was downloaded.",
                              result.Host);
    case TDownloadError::Certificate:
        return FormatWithText("The remote host %s could not prove that it is the host it "
                              "claims to be.\rNothing was downloaded.",
                              result.Host);
    case TDownloadError::HttpStatus:
        return FormatWithText("The remote host %s does not offer the file (status ", result.Host) +
               std::to_string(result.Status) + ").";
    case TDownloadError::TooLarge:
        return FormatWithText("The file offered by %s is larger than expected.\rIt has been "
                              "deleted.",
                              result.Host);
    case TDownloadError::HashMismatch:
        return FormatWithText("The file downloaded from %s is not the one expected.\rIt has "
                              "been deleted.",
                              result.Host);
    case TDownloadError::WriteFailed:
        return "The downloaded file could not be written.";
    }
    return {};
}

// Creates the widgets of all phases at once and hides those that belong to later ones; the phase
// handlers then only show and hide them.
TCheckUpdateForm::TCheckUpdateForm() {
    setWindowTitle(QStringLiteral("Check for Updates"));
    // The host is read once and kept, so the messages and all requests of one dialog name the same
    // host.
    Host = UpdateHost();
    auto* layout = new QVBoxLayout(this);
    IntroLbl = new QLabel(
        UpdateText("When you press the Continue button below, Velmoran will attempt to connect "
                   "to our Web server to check for newer releases of Velmoran.\r\r\r\rClick "
                   "Continue to check for updates now,\ror click Close if you do not wish to do "
                   "the checking at present."),
        this);
    IntroLbl->setTextFormat(Qt::PlainText); // it shows the host's name
    IntroLbl->setWordWrap(true);
    AutoCheckChkBx =
        new QCheckBox(QStringLiteral("&Remind me to check for updates on a monthly basis"), this);
    QFont bold = AutoCheckChkBx->font();
    bold.setBold(true);
    AutoCheckChkBx->setFont(bold);
    // Bit 16 of InternalFlags holds the reminder setting; the destructor writes it back.
    AutoCheckChkBx->setChecked((Options().Internal.InternalFlags & 16) != 0);
    NewVerFoundLbl = new QLabel(this);
    // it shows the server's text: never as rich text
    NewVerFoundLbl->setTextFormat(Qt::PlainText);
    NewVerFoundLbl->setWordWrap(true);
    NewVerFoundLbl->setFont(bold);
    DetailsMemo = new QPlainTextEdit(this);
    DetailsMemo->setReadOnly(true);
    DetailsMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    UpdtPromptLbl = new QLabel(QStringLiteral("Click Update to continue."), this);
    UpdtPromptLbl->setFont(bold);
    PreparingLbl =
        new QLabel(QStringLiteral("Preparing the Velmoran update. Please wait..."), this);
    PreparingLbl->setFont(bold);
    PreparingLbl->setAlignment(Qt::AlignCenter);
    ProgressBar = new QProgressBar(this);
    for (QWidget* widget :
         std::initializer_list<QWidget*>{IntroLbl, AutoCheckChkBx, NewVerFoundLbl, DetailsMemo,
                                         UpdtPromptLbl, PreparingLbl, ProgressBar})
        layout->addWidget(widget);
    layout->addStretch();
    auto* row = new QHBoxLayout;
    auto makeButton = [this, row](const char* caption) {
        auto* button = new TModalButton(this);
        button->setText(QString::fromUtf8(caption));
        row->addWidget(button);
        return button;
    };
    row->addStretch();
    auto* moreDetails = makeButton("More Details...");
    auto* cont = makeButton("Continue >");
    auto* update = makeButton("Update >");
    auto* close = makeButton("Close");
    // Only Close ends the dialog by itself. The other three buttons have click handlers and leave
    // the dialog open unless a handler sets a modal result.
    close->ModalResult = mrCancel;
    close->Cancel = true;
    moreDetails->OnClick = [this](TModalButton*) { MoreDetailsBtnClick(); };
    cont->OnClick = [this](TModalButton*) { ContinueBtnClick(); };
    update->OnClick = [this](TModalButton*) { UpdtBtnClick(); };
    MoreDetailsBtn = moreDetails;
    ContinueBtn = cont;
    UpdtBtn = update;
    CloseBtn = close;
    ContinueBtn->setDefault(true);
    layout->addLayout(row);
    for (QWidget* hidden :
         std::initializer_list<QWidget*>{NewVerFoundLbl, DetailsMemo, UpdtPromptLbl, PreparingLbl,
                                         ProgressBar, MoreDetailsBtn, UpdtBtn})
        hidden->hide();
    SetClientSize(447, 280);
    OnCloseQuery = [this](bool& canClose) { AskAboutClosing(canClose); };
    // Ten polls a second keep the bar moving while the event loop stays free. The timer runs from
    // the start, and PollWorker returns at once while there is no worker.
    timer_.setInterval(100);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { PollWorker(); });
    timer_.start();
}

// The order matters: the worker must have stopped before the temporary files are removed, since it
// may still be writing to one of them.
TCheckUpdateForm::~TCheckUpdateForm() {
    timer_.stop();
    worker_.reset(); // cancels and waits
    if (!descriptionFile_.empty()) std::remove(descriptionFile_.c_str());
    if (!signatureFile_.empty()) std::remove(signatureFile_.c_str());
    int32_t& flags = Options().Internal.InternalFlags;
    // Sets or clears only bit 16 and keeps the others: 3 becomes 19 with the box checked, and 19
    // becomes 3 without. This happens however the dialog ended.
    flags = AutoCheckChkBx->isChecked() ? (flags | 16) : (flags & ~16);
}

void TCheckUpdateForm::ContinueBtnClick() {
    // Guards against a second start, since the phase changes as soon as a worker is created.
    if (phase_ != phIntro) return;
    CloseBtn->setText(QStringLiteral("Cancel"));
    ContinueBtn->setEnabled(false);
    IntroLbl->setText(
        UpdateText(FormatWithText("Contacting remote host %s. Please wait...", Host)));
    descriptionFile_ = MakeTempFileName("tmp");
    if (descriptionFile_.empty()) {
        ShowErrorMessage(TempFolderFailureMessage);
        SetModalResult(mrCancel);
        return;
    }
    TDownloadRequest request;
    request.Url = "https://" + Host + "/" + UpdateDescriptionFile;
    request.LocalFile = descriptionFile_;
    request.MaxBytes = kDescriptionLimit;
    worker_ = std::make_unique<TDownloadWorker>(request);
    phase_ = phContacting;
    worker_->Start();
}

void TCheckUpdateForm::MoreDetailsBtnClick() {
    OpenHttpsAddress("https://" + Host + "/en/news/release_notes.php?v=" + RunningVersionText);
}

// Checks the description, prepares the dialog and starts the package download. It works only in
// the result phase, so a repeated click cannot start a second worker.
void TCheckUpdateForm::UpdtBtnClick() {
    if (phase_ != phResult) return;
    const std::string package = UpdatePackageName(Description.UpdatePath);
    // Without a checksum the package could not be verified, and without a file name it could not
    // be stored, so either ends the check before anything is fetched.
    if (Description.UpdateSha256.empty() || package.empty()) {
        ShowErrorMessage("The update description names no checked package.\rNothing was "
                         "downloaded.");
        SetModalResult(mrCancel);
        return;
    }
    for (QWidget* hidden : std::initializer_list<QWidget*>{NewVerFoundLbl, DetailsMemo,
                                                           UpdtPromptLbl, MoreDetailsBtn})
        hidden->hide();
    UpdtBtn->setEnabled(false);
    PreparingLbl->show();
    ProgressBar->show();
    ProgressBar->setValue(0);
    // From here AskAboutClosing asks before the dialog may close, once the phase is phDownloading.
    CloseAllowed = false;
    const std::string temp = GetTempFolder();
    // The local name is the temp folder joined directly to the package name, so GetTempFolder has
    // to return a path that ends with a separator.
    InstallerFile = temp.empty() ? std::string() : temp + package;
    if (InstallerFile.empty()) {
        ShowErrorMessage(TempFolderFailureMessage);
        CloseAllowed = true;
        SetModalResult(mrCancel);
        return;
    }
    TDownloadRequest request;
    request.Url = "https://" + Host + "/" + Description.UpdatePath;
    request.LocalFile = InstallerFile;
    request.Sha256 = Description.UpdateSha256;
    // A size of 0 or less in the description falls back to 1073741824 bytes, so that the download
    // is bounded in every case.
    request.MaxBytes = Description.UpdateSize > 0 ? Description.UpdateSize : int64_t{1} << 30;
    worker_ = std::make_unique<TDownloadWorker>(request);
    phase_ = phDownloading;
    worker_->Start();
}

// Returns true only for Retry. Any other way out of the box counts as giving up, and the waiting
// worker gets that answer through PollWorker.
bool TCheckUpdateForm::AnswerQuestion(TDownloadError question) {
    const std::string text =
        question == TDownloadError::CannotConnect
            ? FormatWithText("Cannot connect to the remote host %s.\rIf you are not connected "
                             "to the Internet, please connect and click Retry.",
                             Host)
            : FormatWithText("The connection to %s has been closed.\rVelmoran is unable to "
                             "proceed with the updating.\r\rPlease log into the Internet again, "
                             "then click Retry in this dialog.\rVelmoran will resume "
                             "downloading automatically.",
                             Host);
    return ShowMessageBox(text, mtError, ButtonBit(mbAbort) | ButtonBit(mbRetry)) == mrRetry;
}

// Handles at most one matter per tick: a waiting question comes first, then progress, then the end
// of the download. A question skips the rest until the next tick.
void TCheckUpdateForm::PollWorker() {
    if (!worker_) return;
    TDownloadHandover& handover = worker_->Handover();
    if (const std::optional<TDownloadError> question = handover.PendingQuestion()) {
        timer_.stop(); // no second look while the box is open
        handover.Answer(AnswerQuestion(*question));
        timer_.start();
        return;
    }
    if (phase_ == phDownloading) {
        const int64_t total = handover.Total();
        // The bar counts kilobytes, so that files beyond 2 GB fit its int range.
        ProgressBar->setRange(0, static_cast<int>(std::max<int64_t>(1, total / 1024)));
        // Uses the same unit as the range: 3145728 bytes received show as 3072. The range is at
        // least 1 because Qt shows a bar with the range 0 to 0 as a busy indicator.
        ProgressBar->setValue(static_cast<int>(handover.Received() / 1024));
    }
    if (!worker_->Finished()) return;
    const TDownloadResult result = worker_->Wait();
    // The finished worker is dropped before the handlers run, as DescriptionArrived may put a new
    // one for the signature into worker_. Resetting afterwards would cancel that download.
    worker_.reset();
    if (phase_ == phContacting)
        DescriptionArrived(result);
    else if (phase_ == phDownloading)
        PackageArrived(result);
}

// Runs twice when a key is set. The first call starts the signature download and returns false
// with the phase unchanged, so PollWorker comes back through DescriptionArrived with the
// signature's result. The second call checks it, and only true lets the description be read.
bool TCheckUpdateForm::CheckDescriptionSignature(const TDownloadResult& result) {
    const std::string key = UpdatePublicKey();
    if (key.empty()) return true;
    if (signatureFile_.empty()) {
        // The description is here; its signature comes next, on a worker too.
        signatureFile_ = MakeTempFileName("tmp");
        if (signatureFile_.empty()) {
            phase_ = phDone;
            ShowErrorMessage(TempFolderFailureMessage);
            SetModalResult(mrCancel);
            return false;
        }
        TDownloadRequest request;
        request.Url = "https://" + Host + "/" + UpdateSignatureFile;
        request.LocalFile = signatureFile_;
        request.MaxBytes = UpdateSignatureLimit;
        worker_ = std::make_unique<TDownloadWorker>(request);
        worker_->Start();
        return false;
    }
    // The result now belongs to the signature download, not to the description. A failed download
    // skips the verification.
    const bool signedByMaker =
        result.Ok() && VerifyUpdateSignature(descriptionFile_, signatureFile_, key);
    std::remove(signatureFile_.c_str());
    // Clearing the name keeps the destructor from removing the file a second time.
    signatureFile_.clear();
    if (signedByMaker) return true;
    phase_ = phDone;
    std::remove(descriptionFile_.c_str());
    descriptionFile_.clear();
    const std::string failure = DownloadFailureMessage(result);
    // A lost connection or similar failure gets its own message. An HTTP status error, such as a
    // signature file the host does not have, is treated like an invalid signature.
    if (!result.Ok() && result.Error != TDownloadError::HttpStatus) {
        if (!failure.empty()) ShowMessageBox(failure, mtInformation, ButtonBit(mbOK));
    } else {
        ShowErrorMessage(FormatWithText("The update description from %s does not carry a valid "
                                        "signature of the maker of Velmoran.\rIt has been "
                                        "deleted; nothing was downloaded.",
                                        Host));
    }
    SetModalResult(mrCancel);
    return false;
}

void TCheckUpdateForm::DescriptionArrived(const TDownloadResult& result) {
    // An empty signatureFile_ shows that this result is the description's own. Once the name is
    // set, a failure is left to CheckDescriptionSignature, which also removes the files.
    if (!result.Ok() && signatureFile_.empty()) {
        phase_ = phDone;
        const std::string message = DownloadFailureMessage(result);
        if (!message.empty()) ShowMessageBox(message, mtInformation, ButtonBit(mbOK));
        SetModalResult(mrCancel);
        return;
    }
    if (!CheckDescriptionSignature(result)) return;
    Description = ReadUpdateDescription(descriptionFile_);
    // The file is no longer needed after parsing; what follows works from Description.
    std::remove(descriptionFile_.c_str());
    descriptionFile_.clear();
    if (!Description.Newer.empty()) {
        phase_ = phResult;
        IntroLbl->hide();
        AutoCheckChkBx->hide();
        ContinueBtn->hide();
        NewVerFoundLbl->setText(UpdateText(FormatWithText(
            "Version %s of Velmoran is available.\rCompared to your current version of "
            "Velmoran, this latest version of Velmoran contains the following changes:",
            Description.Newer.front().Version)));
        NewVerFoundLbl->show();
        DetailsMemo->setPlainText(UpdateText(UpdateDetailsText(Description)));
        DetailsMemo->show();
        UpdtPromptLbl->show();
        MoreDetailsBtn->show();
        UpdtBtn->show();
        UpdtBtn->setDefault(true);
        UpdtBtn->setFocus();
        return;
    }
    // There is no newer public version. The user hears that, or is offered the beta page if a
    // newer beta exists, and the dialog ends either way.
    phase_ = phDone;
    if (!Description.BetaNewer) {
        ShowMessageBox("You are using the latest version of Velmoran.\r\rPlease try checking at "
                       "a later date.",
                       mtInformation, ButtonBit(mbOK));
    } else if (ShowMessageBox(FormatWithText("You are using the latest public version of "
                                             "Velmoran.\r\rBut a new beta version of Velmoran - "
                                             "%s - is available for download from our "
                                             "site.\r\rWould you like to visit the Betatesting "
                                             "page of the Velmoran site for information on this "
                                             "new beta version?",
                                             Description.BetaVersion),
                              mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo)) == mrYes) {
        OpenHttpsAddress(Description.BetaUrl);
    }
    SetModalResult(mrCancel);
}

void TCheckUpdateForm::PackageArrived(const TDownloadResult& result) {
    phase_ = phDone;
    // Set before any message box, so that closing is no longer questioned once the download is
    // over.
    CloseAllowed = true;
    if (!result.Ok()) {
        const std::string message = DownloadFailureMessage(result);
        if (!message.empty()) ShowMessageBox(message, mtInformation, ButtonBit(mbOK));
        SetModalResult(mrCancel);
        return;
    }
    hide();
    // The package is only opened, on the desktop, once the program has ended: nothing that
    // arrived is started from here.
    if (ShowMessageBox("Velmoran needs to be closed now for the update process to continue.\r"
                       "This will be done automatically after you have pressed the OK button.",
                       mtInformation, ButtonBit(mbOK) | ButtonBit(mbCancel)) == mrOK) {
        // These globals only record what to open. They are set after OK alone, so Cancel leaves
        // nothing pending.
        PendingProgram = "xdg-open";
        PendingParameters = {InstallerFile};
        // The modal result is set first, and the main window's close is queued with a zero timer
        // so that it runs from the event loop and not inside this handler.
        SetModalResult(mrOK);
        // Started from the close query, the main window is closing already.
        if (TMainForm* main = GetMainForm(); main && !main->Flags.CloseInProgress)
            QTimer::singleShot(0, main, [main] { main->close(); });
    } else {
        SetModalResult(mrCancel);
    }
}

// Acts only while a package download is running; in other phases canClose keeps its value. The
// worker is paused while the question is open.
void TCheckUpdateForm::AskAboutClosing(bool& canClose) {
    if (phase_ != phDownloading || CloseAllowed || !worker_) return;
    worker_->Handover().Pause();
    if (ShowMessageBox("Do you really want to abort updating Velmoran?", mtConfirmation,
                       ButtonBit(mbYes) | ButtonBit(mbNo)) == mrYes) {
        CloseAllowed = true;
        worker_->Handover().Cancel();
        // Cancel is given before Resume, so the worker finds the cancellation when it goes on.
        // Wait then lets it finish before it is destroyed.
        worker_->Handover().Resume();
        worker_->Wait();
        worker_.reset();
        phase_ = phDone;
        return;
    }
    canClose = false;
    worker_->Handover().Resume();
}

void RunUpdateCheck() {
    if (UpdateHost().empty()) {
        ShowInfoMessage("No download source is set for the update check.\rVelmoran has not "
                        "contacted any server.");
        return;
    }
    {
        // The inner block destroys the form, and so writes back the reminder setting and removes
        // the temporary files, before the day of the check is recorded.
        TCheckUpdateForm form;
        form.ShowModal();
    }
    Options().Internal.LastChkForUpd = TodayDayNumber();
}

void RegisterUpdateCheckCommands(TCommandManager& manager) {
    // The settings are loaded before the handlers are set, since the check and the reminder both
    // depend on the host.
    LoadUpdateSettings(OptionsHolder().GetStorage());
    manager.RegisterHandler(
        {CheckForUpdatesCommand, CheckForUpdatesCommand, [](int32_t) { RunUpdateCheck(); }, {}});
    // The downloader is built in: the command is always there (it says so when no download
    // source is set).
    // The monthly reminder at closing, where a download source is set.
    TShellManagers& shell = ShellManagers();
    // The host is tested first, so without a download source the reminder is never due. The inner
    // call is to the free function and not to the member being assigned.
    shell.IsUpdateCheckDue = [] { return !UpdateHost().empty() && IsUpdateCheckDue(); };
    shell.RunUpdateCheck = [] { RunUpdateCheck(); };
    if (TEnablingRules* rules = EnablingRules())
        rules->Environment.InternetLibraryLoaded = [] { return true; };
}

} // namespace vel
