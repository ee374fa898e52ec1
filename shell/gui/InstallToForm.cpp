/*
 * Shows a two-page dialog that copies the program with its settings to a removable drive, or from
 * a portable copy to the PC. The first page explains, the second picks a drive and folder, and
 * Install then checks the destination and starts a worker thread with a list of files. Worker and
 * dialog meet only in InstallStatus, which the progress timer polls for progress, questions and
 * the end. A copy to the PC also gets shortcuts and a log, and the new program is started once to
 * take over the settings. Closing the dialog pauses the worker while the user is asked.
 */
#include "shell/gui/InstallToForm.h"

#include "core/PortableMode.h"
#include "core/ProgramData.h"
#include "core/Settings.h"
#include "core/Shortcut.h"
#include "core/TempFiles.h"
#include "dialogs/DialogServices.h"
#include "dialogs/gui/DialogBase.h"
#include "platform/system/Files.h"
#include "platform/system/Folders.h"
#include "platform/system/Process.h"
#include "shell/Command.h"
#include "ui/MessageBox.h"
#include "ui/WindowMetrics.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>

namespace vel {

namespace {

constexpr int32_t InstallToCommand = 660;
constexpr int32_t InstallHelpTopic = 232000;
// A longer list of skipped files is cut here, which keeps the final message box to a bounded
// height.
constexpr size_t ListedSkippedFiles = 20;
// How long the new copy may take to take the settings over: 60 s of 50 ms looks.
constexpr int MaxSettingsHandoverPolls = 1200;

constexpr const char* ShortcutName = "Velmoran Word Processor.desktop";
constexpr const char* ShortcutDescription =
    "Compact, fast-loading, but still powerful and efficient word processor";

const char* const IntroToRemovable =
    "Installed on a removable drive (memory flash drive, external hard disk, etc), Velmoran "
    "Word Processor becomes portable and will travel with you.\r\r\rOnce created, such a "
    "portable copy of Velmoran can be run on any computer directly from the removable drive. "
    "No further install is required. Simply plug the removable drive into the host PC, then "
    "launch Velmoran from the removable drive itself: Velmoran will automatically use the "
    "settings stored on the removable drive. Any change to these settings will automatically "
    "be saved back to the removable drive. No traces will be left on the host PC.\r\r\rClick "
    "\"Next\" to proceed.";
const char* const IntroToPC = "This will install a non-portable copy of Velmoran Word Processor "
                              "on the current host computer.\r\rClick \"Next\" to proceed.";
const char* const DestToRemovable =
    "Please choose the removable drive and the folder where you want to install Velmoran:";
const char* const DestToPC =
    "Please choose the fixed drive and the folder where you want to install Velmoran:";
const char* const PSToRemovable =
    "All the settings and files of your standard copy of Velmoran will automatically be "
    "transferred to that removable drive.\rIn effect, a portable clone of your current "
    "Velmoran copy will be created on the removable drive.\r\rNote that Velmoran files already "
    "present on the removable drive (if any) will be overwritten with the corresponding "
    "Velmoran files from your PC.";
const char* const PSToPC =
    "All the settings and files of your portable copy of Velmoran will automatically be "
    "transferred to your PC. In effect, a non-portable clone of your portable Velmoran copy "
    "will be created on your PC.\r\rNote that Velmoran files already present on your PC (if "
    "any) will be overwritten with the corresponding Velmoran files from the removable drive.";

// The texts use a bare \r as line break, which labels need as \n. The pair \r\n is replaced first,
// or it would turn into two breaks.
QString InstallShownText(const std::string& text) {
    QString shown = QString::fromStdString(text);
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

// Puts the values in place of "%s" one after the other. The second may be left out for messages
// with one placeholder, as the loop ends when no "%s" remains.
std::string InstallFormat(std::string text, const std::string& first,
                          const std::string& second = {}) {
    for (const std::string* value : {&first, &second}) {
        const size_t at = text.find("%s");
        if (at == std::string::npos) break;
        text.replace(at, 2, *value);
    }
    return text;
}

// "/media/stick//" becomes "/media/stick", while the root "/" keeps its slash. Folder paths are
// compared with mount points in this form.
std::string WithoutFinalSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The installed program keeps the file name of the running one, so the finish steps can build its
// path from InstallFolder and this name.
std::string ProgramFileName() {
    return ProgramFile().substr(ProgramFile().rfind('/') + 1);
}

// The sub-folders of a folder, sorted; hidden ones left out.
std::vector<std::string> InstallSubfolders(const std::string& folder) {
    std::vector<std::string> names;
    // A folder that can't be opened yields an empty list, so the user simply sees no sub-folders.
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            // Skipping names with a leading dot also drops the "." and ".." that readdir returns;
            // ShowFolder adds its own "..".
            if (name.empty() || name[0] == '.') continue;
            struct stat st {};
            // stat follows symbolic links, so a link to a folder is listed like a folder, and a
            // broken link is left out.
            if (stat((WithSlash(folder) + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The pictures of the left panel, drawn at the panel's scale.
void PaintComputer(QPainter& p, const QRect& r) {
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(220, 220, 220));
    // The screen takes the upper three quarters of the square, which leaves the rest for the stand
    // and the foot.
    const QRect screen(r.left(), r.top(), r.width(), r.height() * 3 / 4);
    p.drawRoundedRect(screen, 4, 4);
    p.setBrush(QColor(70, 130, 200));
    p.drawRect(screen.adjusted(6, 6, -6, -6));
    p.setBrush(QColor(200, 200, 200));
    const int foot = r.width() / 3;
    p.drawRect(r.left() + (r.width() - foot / 2) / 2, screen.bottom(), foot / 2, r.height() / 8);
    p.drawRect(r.left() + (r.width() - foot) / 2, r.bottom() - r.height() / 8, foot,
               r.height() / 8);
}

void PaintFlashDrive(QPainter& p, const QRect& r) {
    p.setPen(QPen(Qt::black, 2));
    const int plugWidth = r.width() / 3;
    p.setBrush(QColor(200, 200, 200));
    // The plug is the top quarter, a third of the width and centred; the body below it is two
    // thirds wide, starting a sixth in from the left.
    p.drawRect(r.left() + (r.width() - plugWidth) / 2, r.top(), plugWidth, r.height() / 4);
    p.setBrush(QColor(60, 60, 70));
    p.drawRoundedRect(QRect(r.left() + r.width() / 6, r.top() + r.height() / 4, r.width() * 2 / 3,
                            r.height() * 3 / 4),
                      6, 6);
}

void PaintDownArrow(QPainter& p, const QRect& r) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 160, 60));
    QPainterPath arrow;
    // The outline runs clockwise from the top left of the shaft. The shaft is a third of the width
    // and ends at half height, where the head spreads to the full width and narrows to the tip.
    const int shaft = r.width() / 3;
    arrow.moveTo(r.left() + (r.width() - shaft) / 2, r.top());
    arrow.lineTo(r.left() + (r.width() + shaft) / 2, r.top());
    arrow.lineTo(r.left() + (r.width() + shaft) / 2, r.top() + r.height() / 2);
    arrow.lineTo(r.right(), r.top() + r.height() / 2);
    arrow.lineTo(r.center().x(), r.bottom());
    arrow.lineTo(r.left(), r.top() + r.height() / 2);
    arrow.lineTo(r.left() + (r.width() - shaft) / 2, r.top() + r.height() / 2);
    arrow.closeSubpath();
    p.drawPath(arrow);
}

// A white picture of the panel's size: the source device in the upper third, the
// destination in the lower third, an arrow between them.
QPixmap InstallPicture(QSize size, TInstallDirection direction) {
    QPixmap picture(size);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // With a height of 300 and an unscaled font, a third is 100, so the device is min(64, 80) = 64
    // and the arrow min(32, 90) = 32. The upper device then starts at 28, the arrow at 134 and the
    // lower device at 208.
    const int third = size.height() / 3;
    // The lower bound of 8 keeps the size positive when the panel is very low and third - 20 would
    // drop to zero or below.
    const int device = std::min(ScaleByUIFont(64), std::max(8, third - 20));
    const int arrow = std::min(ScaleByUIFont(32), std::max(8, third - 10));
    const int x = (size.width() - device) / 2;
    const QRect upper(x, (third - device) / 2 + 10, device, device);
    const QRect lower(x, 2 * third + (third - device) / 2 - 10, device, device);
    // Source and destination swap with the direction, so the same layout serves both by choosing
    // which painter draws above and which below.
    const bool toRemovable = direction == TInstallDirection::ToRemovable;
    (toRemovable ? PaintComputer : PaintFlashDrive)(p, upper);
    (toRemovable ? PaintFlashDrive : PaintComputer)(p, lower);
    PaintDownArrow(p, QRect((size.width() - arrow) / 2, third + (third - arrow) / 2, arrow, arrow));
    return picture;
}

} // namespace

// The direction follows from the running copy: a portable one installs to the PC, any other to a
// removable drive. It is fixed here, since texts, picture, timers and copy list all depend on it.
TInstallToForm::TInstallToForm(TDriveProbe probe)
    : TStdDlgForm(505, 341),
      Direction(PortableMode() ? TInstallDirection::ToPC : TInstallDirection::ToRemovable),
      Probe(std::move(probe)) {
    const bool toRemovable = Direction == TInstallDirection::ToRemovable;
    SetHelpTopic(InstallHelpTopic);
    setWindowTitle(toRemovable ? QStringLiteral("Install to Removable Drive")
                               : QStringLiteral("Install to PC"));
    // Opening the folder and starting the new copy go through function members, which can be
    // replaced from outside. Both are checked for being empty before they are called.
    OpenFolder = [](const std::string& folder) { DialogServices().OpenFolder(folder); };
    StartCopy = [](const std::string& program, const std::vector<std::string>& arguments,
                   int* processId) {
        return StartProgram(program, arguments, FolderOf(program), processId);
    };

    QWidget* body = DialogBody(*this);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, ScaleByUIFont(8), 0);
    auto* panel = new QFrame(body);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setFixedWidth(ScaleByUIFont(120));
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(2, 2, 2, 2);
    Img = new QLabel(panel);
    panelLayout->addWidget(Img);
    // The width of 116 is the panel's 120 less the 2-pixel margin on each side, and the height is
    // cut by the same two margins.
    Img->setPixmap(InstallPicture(QSize(ScaleByUIFont(116), body->height() - 4), Direction));
    row->addWidget(panel);

    auto* page = new QVBoxLayout;
    row->addLayout(page, 1);
    IntroLbl = new QLabel(InstallShownText(toRemovable ? IntroToRemovable : IntroToPC), body);
    IntroLbl->setWordWrap(true);
    DestLbl = new QLabel(InstallShownText(toRemovable ? DestToRemovable : DestToPC), body);
    DestLbl->setWordWrap(true);
    DestDirCmbBx = new QComboBox(body);
    DestDirEdt = new QLineEdit(body);
    DestDirLstBx = new QListWidget(body);
    PSLbl = new QLabel(InstallShownText(toRemovable ? PSToRemovable : PSToPC), body);
    PSLbl->setWordWrap(true);
    ProgressLbl = new QLabel(QStringLiteral("Installing. Please wait..."), body);
    ProgressBar = new QProgressBar(body);
    for (QWidget* control :
         std::initializer_list<QWidget*>{IntroLbl, DestLbl, DestDirCmbBx, DestDirEdt, DestDirLstBx,
                                         PSLbl, ProgressLbl, ProgressBar})
        page->addWidget(control);
    page->addStretch();
    // The first page shows only the introduction. The controls of both later stages already exist
    // in the same layout, and NextBtnClick and Install just show or hide them.
    for (QWidget* hidden : std::initializer_list<QWidget*>{
             DestLbl, DestDirCmbBx, DestDirEdt, DestDirLstBx, PSLbl, ProgressLbl, ProgressBar})
        hidden->hide();

    // FillDriveList changes the box several times while it refills it; filling_ keeps those
    // changes from listing folders of a half-built drive list.
    QObject::connect(DestDirCmbBx, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) DriveChanged();
    });
    QObject::connect(
        DestDirLstBx, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
            // The list is filled anew once the activation is over.
            const std::string name = item->text().toStdString();
            // A listed folder can't itself be named "..", because names with a leading dot are
            // left out, so this text always means the step up.
            const std::string folder = name == ".." ? FolderOf(WithoutFinalSlash(CurrentFolder))
                                                    : WithSlash(CurrentFolder) + name;
            // The path is captured by value, because ShowFolder clears the list and deletes the
            // item it was read from.
            QTimer::singleShot(0, this, [this, folder] { ShowFolder(folder); });
        });

    // The row's OK button is "Install", hidden until the destination page; "Next >" stands
    // in its place meanwhile.
    TDlgButton* install = DlgButtons->Buttons[bkOK];
    install->setText(QStringLiteral("Install"));
    install->setDefault(false);
    install->hide();
    // Both buttons share one place and only one of them is visible at a time; the default role
    // moves along with it in NextBtnClick.
    NextBtn = new QPushButton(QStringLiteral("Next >"), this);
    NextBtn->setGeometry(install->geometry());
    NextBtn->setDefault(true);
    QObject::connect(NextBtn, &QPushButton::clicked, this, [this] { NextBtnClick(); });

    OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
    // Drives are looked for once a second, while the progress timer ticks every 50 ms. The limit
    // on settings handover polls counts ticks of that second timer.
    driveTimer_.setInterval(1000);
    QObject::connect(&driveTimer_, &QTimer::timeout, this, [this] { DriveTimerTick(); });
    progressTimer_.setInterval(50);
    QObject::connect(&progressTimer_, &QTimer::timeout, this, [this] { ProgressTimerTick(); });
}

// The order matters: the worker may still be copying the settings file and the started program may
// still be reading it, so both are waited for before the file is removed. waitpid also collects
// the ended child, which would otherwise stay as a zombie.
TInstallToForm::~TInstallToForm() {
    driveTimer_.stop();
    progressTimer_.stop();
    InstallWorker.reset(); // stops after the current file and waits
    if (childProcess_ > 0) waitpid(childProcess_, nullptr, 0);
    if (!settingsFile_.empty()) std::remove(settingsFile_.c_str());
}

void TInstallToForm::showEvent(QShowEvent* event) {
    TStdDlgForm::showEvent(event);
    // The row may have moved when the dialog grew to fit its body.
    NextBtn->setGeometry(InstallBtn()->geometry());
}

QPushButton* TInstallToForm::InstallBtn() const {
    return DlgButtons->Buttons[bkOK];
}

// Switches to the destination page. The drive list must be filled before UpdateDestinationPanel,
// which decides by its count whether to show the choice or the request to connect a drive.
void TInstallToForm::NextBtnClick() {
    IntroLbl->hide();
    FillDriveList();
    UpdateDestinationPanel();
    DestLbl->show();
    NextBtn->hide();
    InstallBtn()->show();
    InstallBtn()->setDefault(true);
    // Only removable drives are watched for coming and going; the drive list for the PC is read
    // once.
    if (Direction == TInstallDirection::ToRemovable) driveTimer_.start();
}

void TInstallToForm::FillDriveList() {
    // The fingerprint is taken before the list. A drive mounted between the two calls then makes
    // the next tick see a difference and fill the list again.
    fingerprint_ = MountTableFingerprint(Probe);
    drives_ = ListInstallDrives(Direction, Probe);
    filling_ = true;
    DestDirCmbBx->clear();
    for (const TMountEntry& drive : drives_)
        DestDirCmbBx->addItem(QString::fromStdString(drive.MountPoint));
    // A combo box selects its first item by itself when filled. Going back to -1 leaves the choice
    // to the callers, and makes even a choice of row 0 a change that runs DriveChanged.
    DestDirCmbBx->setCurrentIndex(-1);
    filling_ = false;
}

std::string TInstallToForm::StartFolderOf(const std::string& drive) const {
    // On the drive of the user's programs folder a copy on the PC starts there.
    if (Direction == TInstallDirection::ToPC) {
        const std::string programs = ProgramFilesFolder();
        // The programs folder is offered only when its mount point is the chosen drive; other
        // drives start at their top folder.
        if (MountOfPath(programs, Probe).MountPoint == drive) return programs;
    }
    return drive;
}

void TInstallToForm::DriveChanged() {
    const int index = DestDirCmbBx->currentIndex();
    // The index is also negative while nothing is chosen, and it must lie within drives_, whose
    // order matches the rows of the box.
    if (index < 0 || static_cast<size_t>(index) >= drives_.size()) return;
    ShowFolder(StartFolderOf(drives_[static_cast<size_t>(index)].MountPoint));
}

void TInstallToForm::ShowFolder(const std::string& folder) {
    // Stored without the final slash so that the comparison with the mount point below holds.
    CurrentFolder = WithoutFinalSlash(folder);
    DestDirLstBx->clear();
    const int index = DestDirCmbBx->currentIndex();
    // ".." is left out at the top of the chosen drive, which keeps browsing by the list within
    // that drive. Without a valid choice there is no known top, and it is left out as well.
    const bool atDrive = index < 0 || static_cast<size_t>(index) >= drives_.size() ||
                         drives_[static_cast<size_t>(index)].MountPoint == CurrentFolder;
    if (!atDrive) DestDirLstBx->addItem(QStringLiteral(".."));
    for (const std::string& name : InstallSubfolders(CurrentFolder))
        DestDirLstBx->addItem(QString::fromStdString(name));
    DestDirLstBxChange();
}

// Writes the browsed folder to the edit field and then normalizes it, so the field may differ from
// CurrentFolder, which keeps following the list.
void TInstallToForm::DestDirLstBxChange() {
    DestDirEdt->setText(QString::fromStdString(CurrentFolder));
    NormalizeDestination();
}

void TInstallToForm::NormalizeDestination() {
    const int index = DestDirCmbBx->currentIndex();
    const std::string drive = index >= 0 && static_cast<size_t>(index) < drives_.size()
                                  ? drives_[static_cast<size_t>(index)].MountPoint
                                  : std::string();
    // The vel:: prefix is needed, as the plain name would find this member function and not the
    // free one. With no drive chosen, an empty drive is passed.
    DestDirEdt->setText(QString::fromStdString(
        vel::NormalizeDestination(DestDirEdt->text().toStdString(), drive, Direction, Probe)));
}

// Brings the page in line with the drive list and is called after each refill. It must be able to
// go both ways, since drives may come and go while the page is open.
void TInstallToForm::UpdateDestinationPanel() {
    const std::initializer_list<QWidget*> controls = {DestDirCmbBx, DestDirEdt, DestDirLstBx,
                                                      PSLbl};
    // Without a removable drive the page shrinks to a bold request and Install is disabled; a
    // later tick that finds a drive undoes both.
    if (Direction == TInstallDirection::ToRemovable && DestDirCmbBx->count() == 0) {
        DestLbl->setText(
            InstallShownText("\r\rPlease connect a removable drive to your computer."));
        QFont bold = DestLbl->font();
        bold.setBold(true);
        DestLbl->setFont(bold);
        for (QWidget* control : controls)
            control->hide();
        InstallBtn()->setEnabled(false);
        return;
    }
    // Chooses a drive only when none is selected, so a selection made by the user or by
    // DriveTimerTick stays.
    if (DestDirCmbBx->currentIndex() < 0 && DestDirCmbBx->count() > 0) {
        int index = 0;
        if (Direction == TInstallDirection::ToPC) {
            // On the PC the drive that holds the programs folder is preferred; if no listed drive
            // matches, the first one is used.
            const std::string programsDrive = MountOfPath(ProgramFilesFolder(), Probe).MountPoint;
            for (size_t i = 0; i < drives_.size(); ++i)
                if (drives_[i].MountPoint == programsDrive) index = static_cast<int>(i);
        }
        DestDirCmbBx->setCurrentIndex(index); // shows the drive's folder
    }
    DestLbl->setText(
        InstallShownText(Direction == TInstallDirection::ToRemovable ? DestToRemovable : DestToPC));
    QFont normal = DestLbl->font();
    normal.setBold(false);
    DestLbl->setFont(normal);
    for (QWidget* control : controls)
        control->show();
    InstallBtn()->setEnabled(true);
}

void TInstallToForm::DriveTimerTick() {
    // The list is rebuilt only when the mount table changed, so the user's choice and browsed
    // folder are not disturbed each second.
    if (MountTableFingerprint(Probe) == fingerprint_) return;
    // Both are copied first, because FillDriveList replaces drives_ and clears the selection.
    const std::vector<TMountEntry> old = drives_;
    const QString selected = DestDirCmbBx->currentText();
    FillDriveList();
    // The first drive that came, else the one chosen before while it is still there.
    int index = -1;
    // A new drive wins over the old choice: if /media/a was listed and /media/b joins it, row 1 is
    // chosen. The device is compared too, so another stick at the same mount point counts as new.
    for (size_t i = 0; i < drives_.size() && index < 0; ++i)
        if (std::none_of(old.begin(), old.end(), [&](const TMountEntry& d) {
                return d.MountPoint == drives_[i].MountPoint && d.Device == drives_[i].Device;
            }))
            index = static_cast<int>(i);
    if (index < 0 && !selected.isEmpty()) index = DestDirCmbBx->findText(selected);
    if (index >= 0) DestDirCmbBx->setCurrentIndex(index);
    // Runs last, so that it falls back to a default only if neither a new drive nor the former one
    // was found.
    UpdateDestinationPanel();
}

void TInstallToForm::DlgButtonClick(QObject* sender) {
    if (TDlgButtons::KindOf(sender) != bkOK) return; // Cancel closes through the close query
    // The result is cleared so that the dialog stays open; copying runs on while it is shown, and
    // the final steps set the real result.
    SetModalResult(0);
    Install();
}

// Validates the destination, writes a temporary settings file if needed and starts the worker.
// Each refusal leaves through stay(), which keeps the page usable; once the worker is started,
// ProgressTimerTick carries on.
void TInstallToForm::Install() {
    // A running worker or a disabled button blocks a second start, for instance by the keyboard.
    if (!InstallBtn()->isEnabled() || InstallWorker) return;
    const bool toRemovable = Direction == TInstallDirection::ToRemovable;
    // Stopped before the checks, because a tick during one of the message boxes could change the
    // drive and the destination text.
    driveTimer_.stop();
    NormalizeDestination();
    const std::string destination = DestDirEdt->text().toStdString();
    // Every way back to the destination page must resume the watch for drives that was stopped
    // above.
    auto stay = [this, toRemovable] {
        if (toRemovable) driveTimer_.start();
    };
    // A copy inside what it copies (or around it) would copy a tree into itself.
    const std::vector<std::string> copied =
        toRemovable ? std::vector<std::string>{ProgramFolder(), GetDataFolder(4), GetDataFolder(3)}
                    : std::vector<std::string>{ProgramFolder(), InstallTargetFolder(4),
                                               InstallTargetFolder(3)};
    // Only an absolute path is accepted; a relative one would depend on the program's working
    // folder.
    if (destination.empty() || destination[0] != '/') {
        ShowErrorMessage(InstallFormat("Cannot create folder \"%s\".", destination));
        return stay();
    }
    if (const std::string nested = NestedInstallFolder(destination, copied); !nested.empty()) {
        ShowErrorMessage(InstallFormat("Velmoran cannot be installed to \"%s\": that folder lies "
                                       "inside the folder \"%s\" whose files are copied, or "
                                       "holds it.\r\rPlease choose another folder.",
                                       destination, WithoutFinalSlash(nested)));
        return stay();
    }
    // A noexec mount is only a warning, as the files can still be copied. Any answer but Yes
    // returns to the page.
    if (!MountAllowsExecution(destination, Probe) &&
        ShowMessageBox(InstallFormat("The drive \"%s\" does not let programs start from it (it "
                                     "is mounted with the option \"noexec\"), so the copy "
                                     "installed there will not run until the drive is mounted "
                                     "without that option.\r\rInstall anyway?",
                                     MountOfPath(destination, Probe).MountPoint),
                       mtWarning, ButtonBit(mbYes) | ButtonBit(mbNo)) != mrYes)
        return stay();
    MakeFolders(destination);
    // Success is judged by whether the folder exists afterwards, so a folder that was there before
    // is accepted too.
    if (!FolderExists(destination)) {
        ShowErrorMessage(InstallFormat("Cannot create folder \"%s\".", destination));
        return stay();
    }

    InstallFolder = WithSlash(destination);
    TInstallCopyList list;
    if (toRemovable) {
        // The current options are written to a temporary file, which then goes into the copy list.
        // It has to stay until the worker is done.
        settingsFile_ = MakeTempFileName(".ini");
        try {
            if (settingsFile_.empty()) throw std::runtime_error(TempFolderFailureMessage);
            OptionsHolder().SaveToIniFile(Options(), settingsFile_);
        } catch (const std::exception&) {
            // An empty name means that no temporary file could be made; otherwise the writing
            // failed and the message names the file.
            ShowErrorMessage(settingsFile_.empty()
                                 ? std::string(TempFolderFailureMessage)
                                 : InstallFormat("Error writing file \"%s\".", settingsFile_));
            settingsFile_.clear();
            return stay();
        }
        list = BuildRemovableCopyList(InstallFolder, settingsFile_);
    } else {
        list = BuildPcCopyList(InstallFolder);
    }
    for (QWidget* hidden :
         std::initializer_list<QWidget*>{DestLbl, DestDirCmbBx, DestDirEdt, DestDirLstBx, PSLbl})
        hidden->hide();
    ProgressLbl->show();
    ProgressBar->show();
    InstallBtn()->setEnabled(false);
    // The bar ends 10 percent above the count of files: it is full only after the final steps.
    ProgressBar->setRange(0, static_cast<int>(std::lround(static_cast<double>(list.Size()) * 1.1)));
    ProgressBar->setValue(0);
    // Painted at once, so the progress page is visible before the copying starts.
    repaint();
    // The list is moved into the worker, so its size must be read for the bar before this line.
    InstallWorker = std::make_unique<TInstallThread>(std::move(list), InstallStatus);
    // The shared status is started ahead of the thread that reports through it, and the polling
    // comes last.
    InstallStatus.Start();
    InstallWorker->Start();
    progressTimer_.start();
}

// One timer serves two stages: while childProcess_ is set it waits for the started copy, otherwise
// it follows the worker's state. All dialog work is done here on the window's thread, not in the
// worker.
void TInstallToForm::ProgressTimerTick() {
    if (childProcess_ > 0) {
        int status = 0;
        // A result of 0 means that the child still runs, and only then is the poll counted. An
        // ended child, an error or the 1200th look (60 s) goes on to the finish.
        if (waitpid(childProcess_, &status, WNOHANG) == 0 &&
            ++childPolls_ < MaxSettingsHandoverPolls)
            return;
        // Cleared before the finish, since FormCloseQuery refuses to close and the destructor
        // waits as long as it is set.
        childProcess_ = -1;
        SettingsHandedOver();
        return;
    }
    switch (InstallStatus.State()) {
    case isCopying:
        ProgressBar->setValue(InstallStatus.FilesCopied());
        break;
    case isQuestion:
        // The question can be taken only if it is there; when nothing comes back, the next tick
        // looks again.
        if (const std::optional<std::string> question = InstallStatus.TakeQuestion()) {
            progressTimer_.stop(); // no second look while the box is open
            const uint16_t answer = ShowMessageBox(
                *question, mtError, ButtonBit(mbAbort) | ButtonBit(mbRetry) | ButtonBit(mbIgnore));
            // Anything but Retry or Ignore counts as Abort, including a box closed without a
            // choice.
            InstallStatus.Answer(answer == mrRetry    ? TCopyFailureAnswer::Retry
                                 : answer == mrIgnore ? TCopyFailureAnswer::Ignore
                                                      : TCopyFailureAnswer::Abort);
            progressTimer_.start();
        }
        break;
    // The copying was aborted. The worker is released first, and CloseAllowed spares the user a
    // second question about aborting.
    case isStopped:
        progressTimer_.stop();
        InstallWorker.reset();
        CloseAllowed = true;
        SetModalResult(mrCancel);
        break;
    case isFinished:
        progressTimer_.stop();
        InstallWorker.reset();
        CopyingFinished();
        break;
    default:
        break;
    }
}

// Returns an addition for the success message, starting with its own blank line, or nothing if no
// file was skipped. With 23 skipped files it lists 20 and ends with "... (3 more)".
std::string TInstallToForm::SkippedFilesText() const {
    const std::vector<std::string> skipped = InstallStatus.Skipped();
    if (skipped.empty()) return {};
    std::string text = "\r\rThese files could not be copied and are missing in the copy:\r";
    for (size_t i = 0; i < skipped.size() && i < ListedSkippedFiles; ++i)
        text += "\r" + skipped[i];
    if (skipped.size() > ListedSkippedFiles)
        text += "\r... (" + std::to_string(skipped.size() - ListedSkippedFiles) + " more)";
    return text;
}

void TInstallToForm::CopyingFinished() {
    // With 200 files the range ends at 220, so the bar stood at 200 at most while copying and is
    // filled only here.
    ProgressBar->setValue(ProgressBar->maximum());
    // The PC branch has more to do and ends the dialog itself, through SettingsHandedOver.
    if (Direction == TInstallDirection::ToPC) return FinishOnPC();
    if (!settingsFile_.empty()) std::remove(settingsFile_.c_str());
    // The name is cleared together with the file, so the destructor does not try to remove it
    // again.
    settingsFile_.clear();
    const std::string program = InstallFolder + ProgramFileName();
    ShowInfoMessage(InstallFormat("A portable copy of your Velmoran has been successfully "
                                  "installed to drive \"%s\".\r\rTo launch it, run the following "
                                  "executable file:\r\r%s",
                                  MountOfPath(InstallFolder, Probe).MountPoint, program) +
                    SkippedFilesText());
    if (OpenFolder) OpenFolder(InstallFolder);
    CloseAllowed = true;
    SetModalResult(mrOK);
}

// Completes a copy on the PC in order: shortcuts, install log, then the settings handover.
// Failures in the log or the handover are reported but don't undo the copy.
void TInstallToForm::FinishOnPC() {
    TInstallLog log;
    // An existing log in the folder is loaded first, so that its entries are carried over into the
    // one saved below.
    log.Load(InstallFolder + "Install.log");
    const std::string program = InstallFolder + ProgramFileName();
    // The programs menu, then the desktop; no copy is installed for all users.
    const std::string menu = DataHomeFolder() + "applications/";
    MakeFolders(menu);
    for (const std::string& folder : {menu, DesktopFolder()}) {
        // A missing desktop folder is skipped without a message. The name is appended directly, so
        // each folder here must end with a slash.
        if (folder.empty() || !FolderExists(folder)) continue;
        const std::string shortcut = folder + ShortcutName;
        // Only shortcuts that were really created are entered in the log.
        if (CreateShortcut(shortcut, program, {}, InstallFolder, ShortcutDescription))
            log.LogFileCopy(shortcut);
    }
    log.LogFileCopy(program);
    log.LogFileCopy(InstallFolder + "Hyphenation.dat");
    try {
        log.Save(InstallFolder + "Install.log");
    } catch (const std::system_error&) {
        ShowErrorMessage(
            InstallFormat("Error writing file \"%s\".", InstallFolder + "Install.log"));
    }
    // The settings, with every path written in full, go to the new copy, which stores them
    // as its own and ends.
    settingsFile_ = MakeTempFileName(".ini");
    bool written = false;
    if (!settingsFile_.empty()) {
        SetProgramDrivePathsEnabled(false);
        try {
            OptionsHolder().SaveToIniFile(Options(), settingsFile_);
            written = true;
        } catch (const std::system_error&) {
        }
        // Stands after the catch, so that drive paths are switched on again for this running copy
        // even when writing fails with a system_error.
        SetProgramDrivePathsEnabled(true);
    }
    int processId = -1;
    // Checked from left to right: without a written file or a start function nothing is started.
    // All these failures share one message, and the installation still counts as done.
    if (!written || !StartCopy ||
        !StartCopy(program, {"-lsi", "-sfn", settingsFile_, "-ssr", "-sd"}, &processId)) {
        ShowErrorMessage(InstallFormat("Your settings could not be handed over to the new copy "
                                       "of Velmoran (\"%s\"): it starts with its own defaults.",
                                       program));
        // Makes sure that no process number left by a failed start is waited for.
        processId = -1;
    }
    if (processId > 0) {
        // Waited for on timer 1, so that the window keeps painting meanwhile.
        childProcess_ = processId;
        childPolls_ = 0;
        // The timer was stopped when the worker finished; it is started again for the second
        // stage, and the final steps move to ProgressTimerTick.
        progressTimer_.start();
        return;
    }
    SettingsHandedOver();
}

// The common end of a PC installation, reached after the child ended, after the wait ran out, or
// directly when there was no process to wait for. It must run after childProcess_ is cleared, or
// the dialog could not close.
void TInstallToForm::SettingsHandedOver() {
    progressTimer_.stop();
    if (!settingsFile_.empty()) std::remove(settingsFile_.c_str());
    settingsFile_.clear();
    ShowInfoMessage("A non-portable copy of Velmoran has been successfully installed to your PC."
                    "\r\rTo launch it, double-click the Velmoran shortcut on your Desktop." +
                    SkippedFilesText());
    CloseAllowed = true;
    SetModalResult(mrOK);
}

// Decides whether the dialog may close, in three steps: never during the settings handover, not
// while a question of the worker is open, and otherwise only after the user confirmed. canClose is
// only ever set to false here.
void TInstallToForm::FormCloseQuery(bool& canClose) {
    if (childProcess_ > 0) { // the settings are being handed over
        canClose = false;
        return;
    }
    // Pausing comes before the question, so that no more files are copied while the user thinks
    // about it.
    if (!InstallStatus.PauseCopying()) {
        // A question of the worker is being answered: no closing meanwhile.
        if (InstallWorker && InstallStatus.State() != isStopped) canClose = false;
        return;
    }
    if (!CloseAllowed) {
        // Any answer but Abort resumes the worker and keeps the dialog open, so every refusal must
        // undo the pause.
        if (ShowMessageBox("Are you sure that you want to abort the installation?", mtConfirmation,
                           ButtonBit(mbNo) | ButtonBit(mbAbort)) != mrAbort) {
            InstallStatus.ResumeCopying();
            canClose = false;
            return;
        }
        // Remembered, so a further close query doesn't ask again.
        CloseAllowed = true;
    }
    InstallStatus.Stop(); // the worker ends after the current file
}

// The dialog lives only for this call; its destructor then waits for the worker and the child and
// removes the temporary file.
void RunInstallTo() {
    TInstallToForm form;
    form.ShowModal();
}

void RegisterInstallCommands(TCommandManager& manager) {
    manager.RegisterHandler(
        {InstallToCommand, InstallToCommand, [](int32_t) { RunInstallTo(); }, {}});
}

} // namespace vel
