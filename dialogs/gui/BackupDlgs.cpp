/*
 * Lets the user set up automatic backups, delete backup files and move the backup folder. The
 * settings form edits its own copy of the options: a control's signal goes to ControlChange, which
 * updates the copy and then redraws the controls from it, with updating_ blocking the signals that
 * the redraw causes. OK hands the copy back to the caller. Trimming, deleting and moving files
 * take effect at once, however, and Cancel does not undo them. Two smaller dialogs choose the
 * documents whose backups go and what happens to the files of a folder being replaced.
 */
#include "dialogs/gui/BackupDlgs.h"

#include "core/ProgramData.h"
#include "dialogs/BackupFiles.h"
#include "dialogs/DialogServices.h"
#include "dialogs/gui/DialogBase.h"
#include "ui/MessageBox.h"
#include "ui/WindowMetrics.h"
#include "ui/gui/ValidCmp.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace vel {

namespace {

// Single bits of LoadSaveFlags; the code below sets and clears them by mask so that the other bits
// of the word are kept.
constexpr uint16_t kCreateBackup = 0x10, kSeparateFolders = 0x20;
constexpr const char* kToggleQuestion =
    "Toggling this option will remove all current backup files.\rWould you like to proceed?";

// An empty message means there is nothing to report, so callers pass every result here without
// checking it first.
void ReportFailures(const std::vector<std::string>& failed, bool copying) {
    const std::string message = BackupFailureMessage(failed, copying);
    if (!message.empty()) ShowWarningMessage(message);
}

bool AskYesNo(const char* question) {
    return ShowMessageBox(question, mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo)) == mrYes;
}

} // namespace

TBackupFilesForm::TBackupFilesForm(const TLoadSaveOptions& options)
    : TStdDlgForm(351, 295), Options(options) {
    setWindowTitle("Backup Files");
    SetHelpTopic(31000);
    // ChooseFldrBtnClick asks through this member. An empty path means the user cancelled, and the
    // folder argument then keeps its value; otherwise it serves both as the starting folder and as
    // the result.
    ChooseFolder = [this](const std::string& title, std::string& folder) {
        const QString chosen = QFileDialog::getExistingDirectory(this, Q(title), Q(folder));
        if (chosen.isEmpty()) return false;
        folder = S(chosen);
        return true;
    };
    RunDeleteDialog = [] { return RunDeleteBackupFiles(); };

    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    auto* every = new QHBoxLayout;
    DoBackupChkBx = new QCheckBox("&Back up every", body);
    TimeDiffCmbBx = new QComboBox(body);
    for (const char* name : BackupIntervalNames)
        TimeDiffCmbBx->addItem(name);
    TimeDiffCmbBx->setMaxVisibleItems(10);
    every->addWidget(DoBackupChkBx);
    every->addWidget(TimeDiffCmbBx, 1);
    layout->addLayout(every);

    auto* frame = new QGroupBox(body);
    auto* frameLayout = new QGridLayout(frame);
    LocatEdt = new QLineEdit(frame);
    LocatEdt->setReadOnly(true);
    ChooseFldrBtn = new QPushButton("Br&owse...", frame);
    SepFldrChkBx = new QCheckBox("Each document has a &separate backup sub-folder", frame);
    frameLayout->addWidget(BuddyLabel("Backup &Folder:", LocatEdt, frame), 0, 0, 1, 2);
    frameLayout->addWidget(LocatEdt, 1, 0);
    frameLayout->addWidget(ChooseFldrBtn, 1, 1);
    frameLayout->addWidget(SepFldrChkBx, 2, 0, 1, 2);
    layout->addWidget(frame);

    BackupFileNumLimitCmbBx = new QComboBox(body);
    for (int32_t i = 0; i < 10; ++i)
        BackupFileNumLimitCmbBx->addItem(Q(BackupFileLimitText(i)));
    auto* limitRow = new QHBoxLayout;
    limitRow->addWidget(BuddyLabel(
        "Maximum &number of backup files for a document:", BackupFileNumLimitCmbBx, body));
    limitRow->addWidget(BackupFileNumLimitCmbBx);
    layout->addLayout(limitRow);

    layout->addWidget(new QLabel("Maximum amount of disk space to use for backup files:", body));
    auto* spaceRow = new QHBoxLayout;
    TrackBar = new QSlider(Qt::Horizontal, body);
    TrackBar->setTickPosition(QSlider::TicksBelow);
    MaxAmountUpDnEdt = new TUpDownEdit(body);
    MaxAmountUpDnEdt->SetNrOfDigitsAfterSeparator(0);
    MaxAmountUpDnEdt->SetTailString(" MB");
    MaxAmountUpDnEdt->Increment = 1;
    spaceRow->addWidget(TrackBar, 1);
    spaceRow->addWidget(MaxAmountUpDnEdt);
    spaceRow->addSpacing(MaxAmountUpDnEdt->UpDown->width() + 2); // the arrows beside the box
    layout->addLayout(spaceRow);
    SizeLbl = new QLabel(body);
    layout->addWidget(SizeLbl);
    auto* buttons = new QHBoxLayout;
    BrowseBtn = new QPushButton("&View Backups...", body);
    DelBtn = new QPushButton("&Delete Backup Files...", body);
    buttons->addWidget(BrowseBtn);
    buttons->addWidget(DelBtn);
    layout->addLayout(buttons);

    // The controls are filled before the signals are connected. UpdateDiskLimit has to come before
    // UpdateControls, because a QSlider forces a value into its current range, which is 0 to 99
    // until set, and a larger amount would be cut down.
    LocatEdt->setText(Q(GetBackupFolder()));
    LocatEdt->setToolTip(LocatEdt->text());
    UpdateDiskLimit();
    UpdateControls();
    UpdateUsage();

    connect(DoBackupChkBx, &QCheckBox::toggled, this, [this] { ControlChange(DoBackupChkBx); });
    connect(TimeDiffCmbBx, &QComboBox::currentIndexChanged, this,
            [this] { ControlChange(TimeDiffCmbBx); });
    connect(BackupFileNumLimitCmbBx, &QComboBox::currentIndexChanged, this,
            [this] { ControlChange(BackupFileNumLimitCmbBx); });
    connect(SepFldrChkBx, &QCheckBox::toggled, this, [this] { ControlChange(SepFldrChkBx); });
    connect(TrackBar, &QSlider::valueChanged, this, [this] { ControlChange(TrackBar); });
    MaxAmountUpDnEdt->OnValueChanged = [this](TValidationEdit*) {
        ControlChange(MaxAmountUpDnEdt);
    };
    connect(ChooseFldrBtn, &QPushButton::clicked, this, [this] { ChooseFldrBtnClick(); });
    // Back from another program (a file manager, say): the backups may have changed.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive) UpdateUsage();
            });
    connect(DelBtn, &QPushButton::clicked, this, [this] { DelBtnClick(); });
    connect(BrowseBtn, &QPushButton::clicked, this, [] {
        const std::string folder = GetBackupFolder();
        ForceFolder(folder);
        DialogServices().OpenFolder(folder);
    });
}

// Redraws the controls from Options without changing it. The setters emit change signals, which
// ControlChange drops while updating_ is set. The flag is a plain bool, not a counter, so calling
// this inside another guarded stretch would end that guard early.
void TBackupFilesForm::UpdateControls() {
    updating_ = true;
    const bool on = (Options.LoadSaveFlags & kCreateBackup) != 0;
    DoBackupChkBx->setChecked(on);
    TimeDiffCmbBx->setCurrentIndex(std::clamp(Options.Backup_MinDiff, 0, 16));
    TimeDiffCmbBx->setEnabled(on);
    // Kept as the limit on display, so that LimitChanged can tell whether a new choice is lower.
    shownLimit_ = std::clamp(Options.Backup_MaxFiles, 0, 9);
    BackupFileNumLimitCmbBx->setCurrentIndex(shownLimit_);
    // With the limit at index 0 the box is shown unchecked and disabled, whatever the flag in
    // Options says.
    SepFldrChkBx->setChecked((Options.LoadSaveFlags & kSeparateFolders) != 0 && shownLimit_ > 0);
    SepFldrChkBx->setEnabled(shownLimit_ > 0);
    TrackBar->setValue(Options.Backup_MaxAmount);
    // An invalid entry is left alone, so text the user is still typing is not overwritten.
    if (MaxAmountUpDnEdt->IsValueValid()) MaxAmountUpDnEdt->SetValue(Options.Backup_MaxAmount);
    updating_ = false;
}

void TBackupFilesForm::UpdateDiskLimit() {
    updating_ = true;
    // The limit depends on the backup folder, so this runs again after the folder changes. A limit
    // of 1000 gives ticks every 100, steps of 50 and pages of 333; for small limits the division
    // yields 0, which max raises to 1. A stored amount above the limit is only shown clamped:
    // Options keeps it.
    const int32_t limit = BackupDiskLimit(GetBackupFolder());
    TrackBar->setRange(1, limit);
    TrackBar->setTickInterval(std::max(1, limit / 10));
    TrackBar->setSingleStep(std::max(1, limit / 20));
    TrackBar->setPageStep(std::max(1, limit / 3));
    MaxAmountUpDnEdt->Min = 1;
    MaxAmountUpDnEdt->Max = limit;
    MaxAmountUpDnEdt->SetValue(std::clamp(Options.Backup_MaxAmount, 1, limit));
    TrackBar->setValue(Options.Backup_MaxAmount);
    updating_ = false;
}

void TBackupFilesForm::UpdateUsage() {
    const std::string folder = GetBackupFolder();
    SizeLbl->setText(Q(BackupUsageText(folder)));
    DelBtn->setEnabled(HasBackupFiles(folder));
}

// Most branches act on the control that sent the signal, but the backup flag is read again on
// every call. The closing UpdateControls also reverts refused changes: when the user answers No,
// Options stays as it was and the control returns to the old value.
void TBackupFilesForm::ControlChange(QObject* sender) {
    if (updating_) return;
    Options.LoadSaveFlags = static_cast<uint16_t>(DoBackupChkBx->isChecked()
                                                      ? (Options.LoadSaveFlags | kCreateBackup)
                                                      : (Options.LoadSaveFlags & ~kCreateBackup));
    if (sender == TimeDiffCmbBx) Options.Backup_MinDiff = TimeDiffCmbBx->currentIndex();
    if (sender == BackupFileNumLimitCmbBx) LimitChanged(BackupFileNumLimitCmbBx->currentIndex());
    if (sender == SepFldrChkBx) SeparateFoldersChanged();
    if (sender == TrackBar) {
        Options.Backup_MaxAmount = TrackBar->value();
        updating_ = true;
        // Written directly because UpdateControls skips the edit while its text is invalid; this
        // way moving the slider also replaces a bad entry.
        MaxAmountUpDnEdt->SetValue(Options.Backup_MaxAmount);
        updating_ = false;
    }
    if (sender == MaxAmountUpDnEdt && MaxAmountUpDnEdt->IsValueValid())
        Options.Backup_MaxAmount = MaxAmountUpDnEdt->Value();
    UpdateControls();
}

// A higher limit, or any limit when no backups exist, is simply stored. A lower one affects
// existing files and needs consent: from 5 to 7 is stored at once, from 5 to 2 asks and then trims
// to BackupFileLimits[2]. Index -1, an empty combo selection, changes nothing.
void TBackupFilesForm::LimitChanged(int32_t index) {
    const std::string folder = GetBackupFolder();
    if (index < 0 || index >= shownLimit_ || !HasBackupFiles(folder)) {
        if (index >= 0) Options.Backup_MaxFiles = index;
        return;
    }
    if (index > 0 || (Options.LoadSaveFlags & kSeparateFolders) == 0) {
        if (!AskYesNo(
                "Velmoran is about to remove excess backup files.\rWould you like to proceed?"))
            return;
        Options.Backup_MaxFiles = index;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const TBackupDeletion result = TrimBackupFiles(folder, BackupFileLimits[index]);
        // Restored before any failure message, so that the box does not appear under the wait
        // cursor.
        QApplication::restoreOverrideCursor();
        UpdateUsage();
        ReportFailures(result.Failed, false);
        return;
    }
    // Reached only for index 0 with separate folders on. That choice also shows the sub-folder box
    // as off, so it asks the toggle question and deletes all backups instead of trimming them.
    if (!AskYesNo(kToggleQuestion)) return;
    Options.Backup_MaxFiles = 0;
    const TBackupDeletion result = DeleteAllBackupFiles(folder);
    UpdateUsage();
    ReportFailures(result.Failed, false);
}

void TBackupFilesForm::SeparateFoldersChanged() {
    // Without backups the flag changes with no question. Otherwise a No returns before the flag is
    // touched, and the redraw in ControlChange puts the box back.
    const bool on = SepFldrChkBx->isChecked();
    const std::string folder = GetBackupFolder();
    if (HasBackupFiles(folder)) {
        if (!AskYesNo(kToggleQuestion)) return;
        const TBackupDeletion result = DeleteAllBackupFiles(folder);
        UpdateUsage();
        ReportFailures(result.Failed, false);
    }
    Options.LoadSaveFlags = static_cast<uint16_t>(on ? (Options.LoadSaveFlags | kSeparateFolders)
                                                     : (Options.LoadSaveFlags & ~kSeparateFolders));
}

void TBackupFilesForm::ChooseFldrBtnClick() {
    const std::string current = GetBackupFolder();
    std::string chosen = current;
    for (;;) {
        if (!ChooseFolder("Choose a folder for your backups:", chosen)) return;
        // Compared on copies with a trailing backslash, so "D:\Bak" and "D:\Bak\" count as the
        // same folder and nothing happens. A drive root brings the chooser up again, starting from
        // that root.
        std::string a = chosen, b = current;
        AddTrailingBackslash(a);
        AddTrailingBackslash(b);
        if (a == b) return;
        if (!IsDriveRootPath(chosen)) break;
        ShowInfoMessage("Backups cannot be saved to a drive root. Please select another folder.");
    }
    if (!IsFolderEmpty(current)) {
        int32_t action = 0;
        bool overwrite = false;
        // Cancelling here abandons the whole change; nothing has been stored or transferred yet.
        if (!AskSystemFolderAction(action, overwrite)) return;
        if (action != 0) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // Files that could not be transferred are reported, but the switch to the new folder
            // goes ahead.
            const std::vector<std::string> failed =
                TransferBackupFolder(current, chosen, action, overwrite);
            if (action == 2) ForceFolder(current);
            QApplication::restoreOverrideCursor();
            ReportFailures(failed, true);
        }
    }
    AddTrailingBackslash(chosen);
    // Goes straight into the program's options, not into this form's copy, so Cancel could not
    // take it back. It is stored before the location, usage and disk limit are refreshed, as these
    // ask GetBackupFolder again.
    OptionsHolder().BackupFolder = chosen;
    ForceFolder(chosen);
    LocatEdt->setText(Q(GetBackupFolder()));
    LocatEdt->setToolTip(LocatEdt->text());
    UpdateUsage();
    // The folder has moved already: closing keeps the settings as OK would.
    TDlgButton* cancel = DlgButtons->Buttons[bkCancel];
    cancel->setText("Close");
    cancel->ModalResult = mrOK;
    UpdateDiskLimit();
}

void TBackupFilesForm::DelBtnClick() {
    // Checked again at the click, since the files may have gone after the button was last enabled.
    if (!HasBackupFiles(GetBackupFolder())) return;
    if (RunDeleteDialog()) UpdateUsage();
}

void TBackupFilesForm::DlgButtonClick(QObject* sender) {
    // A plain Cancel skips the amount check, so a bad entry cannot hold the user in the dialog.
    // After a folder change the same button carries mrOK and is checked like OK. Setting the modal
    // result to 0 keeps the dialog open.
    if (TDlgButtons::KindOf(sender) == bkCancel && ModalResult() != mrOK) return;
    if (!MaxAmountUpDnEdt->IsValueValid()) {
        SetModalResult(0);
        MaxAmountUpDnEdt->ReportInvalidValue();
        return;
    }
    TStdDlgForm::DlgButtonClick(sender);
}

bool EditBackupOptions(TLoadSaveOptions& options) {
    TBackupFilesForm form(options);
    // On Cancel the caller's options stay as they were, though backups deleted meanwhile are gone.
    if (form.ShowModal() != mrOK) return false;
    options = form.Options;
    return true;
}

// ---------------------------------------------------------------------------------------

TDelBackupFilesForm::TDelBackupFilesForm() {
    setWindowTitle("Delete Backup Files");
    SetClientSize(ScaleByUIFont(390), ScaleByUIFont(293));
    auto* layout = new QVBoxLayout(this);
    ChkLstBx = new QListWidget(this);
    layout->addWidget(
        BuddyLabel("&Choose documents whose Backup Files you want to delete:", ChkLstBx, this));
    layout->addWidget(ChkLstBx);
    // The list is read once, when the dialog opens, and every document starts unchecked.
    for (const std::string& name : ListBackedUpDocuments(GetBackupFolder())) {
        auto* item = new QListWidgetItem(Q(name), ChkLstBx);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    auto* row = new QHBoxLayout;
    SelectAllBtn = new TModalButton(this);
    SelectAllBtn->setText("Select &All");
    DeleteBtn = new TModalButton(this);
    DeleteBtn->setText("Delete");
    DeleteBtn->setDefault(true);
    DeleteBtn->ModalResult = mrOK;
    CancelBtn = new TModalButton(this);
    CancelBtn->setText("Cancel");
    CancelBtn->ModalResult = mrCancel;
    CancelBtn->Cancel = true;
    row->addWidget(SelectAllBtn);
    row->addStretch(1);
    row->addWidget(DeleteBtn);
    row->addWidget(CancelBtn);
    layout->addLayout(row);
    // This button gets no modal result, so ticking the items leaves the dialog open for a closer
    // choice.
    SelectAllBtn->OnClick = [this](TModalButton*) {
        for (int i = 0; i < ChkLstBx->count(); ++i)
            ChkLstBx->item(i)->setCheckState(Qt::Checked);
    };
    DeleteBtn->OnClick = [this](TModalButton*) { DeleteBtnClick(); };
}

void TDelBackupFilesForm::DeleteBtnClick() {
    std::vector<std::string> chosen;
    for (int i = 0; i < ChkLstBx->count(); ++i)
        if (ChkLstBx->item(i)->checkState() == Qt::Checked)
            chosen.push_back(S(ChkLstBx->item(i)->text()));
    if (chosen.empty()) {
        // Takes back the mrOK that the Delete button carries, so the dialog stays open for another
        // try.
        SetModalResult(0);
        ShowInfoMessage("Please specify documents whose backup files you want to delete.");
        return;
    }
    const std::string folder = GetBackupFolder();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // With 3 of 3 documents ticked the whole folder is cleared; with 2 of 3 only those named are.
    // An empty list never gets here as "all ticked", because an empty choice has returned above.
    const TBackupDeletion result = chosen.size() == static_cast<size_t>(ChkLstBx->count())
                                       ? DeleteAllBackupFiles(folder)
                                       : DeleteBackupsOfDocuments(folder, chosen);
    QApplication::restoreOverrideCursor();
    ReportFailures(result.Failed, false);
}

bool RunDeleteBackupFiles() {
    TDelBackupFilesForm form;
    // True means the deletion was run, even if some files could not be removed; the caller then
    // refreshes its usage display.
    return form.ShowModal() == mrOK;
}

// ---------------------------------------------------------------------------------------

TChangeSysFolderFrm::TChangeSysFolderFrm() : TStdDlgForm(382, 224) {
    setWindowTitle("Velmoran System Folders");
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    auto* text = new QLabel(
        "You are changing the location of one of the system folders of Velmoran.\n\nFiles "
        "present in the current Velmoran system folder can be either ignored, copied, or moved "
        "to the new folder. Please specify which action should be taken:",
        body);
    text->setWordWrap(true);
    layout->addWidget(text);
    IgnoreRadBtn = new QRadioButton("&Ignore files from the current folder", body);
    CopyRadBtn = new QRadioButton("&Copy files to the new folder", body);
    MoveRadBtn = new QRadioButton("&Move files to the new folder", body);
    for (QRadioButton* button : {IgnoreRadBtn, CopyRadBtn, MoveRadBtn}) {
        QFont font = button->font();
        font.setBold(true);
        button->setFont(font);
        layout->addWidget(button);
    }
    OverwriteChkBx = new QCheckBox("Over&write files in the new folder (if any)", body);
    layout->addWidget(OverwriteChkBx);
    IgnoreRadBtn->setChecked(true);
    // Set by hand, as the connection below is made after the first check. Watching the Ignore
    // button alone is enough: switching between Copy and Move leaves it unchecked and the
    // overwrite box enabled.
    OverwriteChkBx->setEnabled(false);
    connect(IgnoreRadBtn, &QRadioButton::toggled, this,
            [this](bool ignore) { OverwriteChkBx->setEnabled(!ignore); });
}

// Sets action to 0 for ignore, 1 for copy or 2 for move; on Cancel neither argument is written.
// The overwrite box can stay checked while disabled, so its state counts only for copy and move.
bool AskSystemFolderAction(int32_t& action, bool& overwrite) {
    TChangeSysFolderFrm form;
    if (form.ShowModal() != mrOK) return false;
    action = form.MoveRadBtn->isChecked() ? 2 : form.CopyRadBtn->isChecked() ? 1 : 0;
    overwrite = action != 0 && form.OverwriteChkBx->isChecked();
    return true;
}

} // namespace vel
