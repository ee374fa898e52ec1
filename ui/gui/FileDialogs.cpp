/*
 * Runs the open, save, colour and folder dialogs on Qt's own dialog classes and carries settings
 * between them and the program's options. TOpenDialog and TSaveDialog share DoExecute, which
 * builds a QFileDialog on the stack, applies the caller's fields, runs it, and copies the results
 * back only on OK. While it runs, dialog_, preview_ and readOnlyBox_ point into that local dialog,
 * and the getters switch from the stored fields to its live state; they are reset before it is
 * destroyed. Size and view mode are saved even after Cancel, as are the colour dialog's custom
 * colours.
 */
#include "ui/gui/FileDialogs.h"

#include "core/Settings.h"
#include "core/Units.h"
#include "ui/gui/Forms.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QTimer>

#include <cstring>
#include <iterator>

namespace vel {

// Zero means that no size is stored yet. The default 0x4B004B unpacks to 0x4B = 75 in each half.
uint32_t OpenDialogSize() {
    const auto size = static_cast<uint32_t>(Options().Internal.OpenDlgSize);
    return size != 0 ? size : kDefaultOpenDialogSize;
}

void SetOpenDialogSize(uint32_t size) {
    Options().Internal.OpenDlgSize = static_cast<int32_t>(size);
}

// The fallback for an unset option is neither kViewModeList nor kViewModeDetails, so DoExecute
// shows it as a list.
int32_t OpenDialogViewMode() {
    const int32_t mode = Options().Internal.OpenDlg_ViewMode;
    return mode != 0 ? mode : 28715;
}

void CenterWindowOnMonitor(QWidget& window) {
    const QRect m = MainMonitorRect();
    window.move(m.left() + (m.width() - window.width()) / 2,
                m.top() + (m.height() - window.height()) / 2);
}

// Below 1024 pixels the narrower area is used: 310 - 204 = 106 dialog units for the preview
// instead of 390 - 204 = 186.
const char* PictureDialogTemplate(int32_t monitorWidth) {
    return monitorWidth < 1024 ? "OPENDOC" : "OPENDOC_HIRES";
}

// At most one trailing separator goes: "/home/me/" becomes "/home/me". The length test keeps the
// root "/" from becoming empty.
void TOpenDialog::SetInitialDir(const std::string& folder) {
    initialDir_ = folder;
    const size_t n = initialDir_.size();
    if (n < 2 || (initialDir_.back() != '/' && initialDir_.back() != '\\')) return;
    if (n == 3 && initialDir_[1] == ':') return; // a drive root keeps its separator
    initialDir_.pop_back();
}

namespace {

// A description's own list of patterns at its end ("Rich Text Format (*.rtf)"): Qt shows
// the patterns it filters by in that place, so the description gives it up.
QString WithoutPatternList(const QString& description) {
    // Only a closing group that contains an asterisk is cut: "Text (*.txt)" gives "Text", while
    // "Text (plain)" stays whole.
    if (!description.endsWith(u')')) return description;
    const qsizetype open = description.lastIndexOf(u'(');
    if (open < 0 || !description.mid(open).contains(u'*')) return description;
    return description.left(open).trimmed();
}

// "Text (*.txt)|*.txt;*.text|All|*.*" as Qt's name filters: "Text (*.txt *.text)",
// "All (*)". Qt filters by the patterns in the last parentheses, which it also shows.
QStringList NameFilters(const std::string& filter) {
    QStringList parts = QString::fromUtf8(filter).split(u'|');
    QStringList filters;
    // Parts are taken in pairs of description and masks, so a last description without masks is
    // dropped, and an empty filter yields no entries.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString masks = parts[i + 1];
        masks.replace(u';', u' ');
        QStringList list = masks.split(u' ', Qt::SkipEmptyParts);
        // As a wildcard "*.*" would match only names with a dot; "*" also lets files without an
        // extension through.
        for (QString& mask : list)
            if (mask == QLatin1String("*.*")) mask = QStringLiteral("*");
        filters << WithoutPatternList(parts[i]) + QStringLiteral(" (") + list.join(u' ') + u')';
    }
    return filters;
}

const TDialogTemplate* FindTemplate(const std::string& name) {
    for (const TDialogTemplate& t : DialogTemplates)
        if (name == t.Name) return &t;
    return nullptr;
}

} // namespace

std::string TOpenDialog::GetFileName() const {
    if (!dialog_) return FileName;
    const QStringList files = dialog_->selectedFiles();
    return files.isEmpty() ? std::string() : files.first().toStdString();
}

// currentPath_ keeps its value after the dialog closes, so the test of dialog_ stops an old path
// from being returned then.
std::string TOpenDialog::CurrentFileName() const {
    return dialog_ && !currentPath_.empty() ? currentPath_ : GetFileName();
}

int32_t TOpenDialog::GetFilterIndex() const {
    return dialog_ ? currentFilterIndex_ : FilterIndex;
}

// QRect's right edge is inclusive, hence the 1 subtracted to end just before the preview.
QRect TOpenDialog::GetStaticRect() const {
    if (!dialog_) return {};
    QRect rect = dialog_->rect();
    if (preview_) rect.setRight(preview_->geometry().left() - 1);
    return rect;
}

bool TOpenDialog::Execute() {
    return DoExecute(false);
}

bool TSaveDialog::Execute() {
    return DoExecute(true);
}

bool TOpenDialog::DoExecute(bool save) {
    Files.clear();
    QFileDialog dialog(owner_);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowTitle(QString::fromUtf8(Title));
    const QStringList filters = NameFilters(Filter);
    dialog.setNameFilters(filters);
    // FilterIndex itself changes only on OK; the filter chosen meanwhile is tracked in
    // currentFilterIndex_.
    currentFilterIndex_ = FilterIndex;
    if (FilterIndex >= 1 && FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[FilterIndex - 1]);
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !(Options & ofOverwritePrompt));
    } else {
        // Multiple selection is tested first, and its mode accepts existing files only, even
        // without ofFileMustExist.
        dialog.setFileMode(Options & ofAllowMultiSelect ? QFileDialog::ExistingFiles
                           : Options & ofFileMustExist  ? QFileDialog::ExistingFile
                                                        : QFileDialog::AnyFile);
    }
    dialog.setOption(QFileDialog::DontResolveSymlinks, Options & ofNoDereferenceLinks);
    if (!DefaultExt.empty()) dialog.setDefaultSuffix(QString::fromUtf8(DefaultExt));

    // The initial folder wins over whatever folder was used last.
    const QString name = QString::fromUtf8(FileName);
    if (!initialDir_.empty()) dialog.setDirectory(QString::fromUtf8(initialDir_));
    if (!name.isEmpty()) {
        // This comes after initialDir_ is applied, so the folder of an absolute FileName overrides
        // it; a relative name is selected in the folder already set.
        const QFileInfo info(name);
        if (info.isAbsolute()) dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.isAbsolute() ? info.fileName() : name);
    }
    dialog.setViewMode(OpenDialogViewMode() == kViewModeDetails ? QFileDialog::Detail
                                                                : QFileDialog::List);

    preview_ = nullptr;
    if (const TDialogTemplate* area = FindTemplate(Template); area && area->Width > 204) {
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            // Dialog units: a quarter of the average character width across.
            const int unit = std::max(1, dialog.fontMetrics().averageCharWidth() / 4);
            preview_ = new QWidget(&dialog);
            // With an average character width of 8 pixels a unit is 2, so "OPENDOC" gets 106 * 2 =
            // 212 pixels. The minimum of 1 keeps very small fonts from giving a width of zero.
            preview_->setFixedWidth((area->Width - 204) * unit);
            grid->addWidget(preview_, 0, grid->columnCount(), grid->rowCount(), 1);
        }
    }

    readOnlyBox_ = nullptr;
    if (!(Options & ofHideReadOnly)) {
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            readOnlyBox_ = new QCheckBox(QStringLiteral("Open as &read-only"), &dialog);
            readOnlyBox_->setChecked(Options & ofReadOnly);
            // Added after the preview, as a new bottom row across all columns, so it also runs
            // beneath the preview.
            grid->addWidget(readOnlyBox_, grid->rowCount(), 0, 1, -1);
        }
    }

    const QRect m = MainMonitorRect();
    const uint32_t size = OpenDialogSize();
    // With the default 75 % on a 1920 × 1080 monitor this gives 1440 × 810.
    dialog.resize(MulDiv(m.width(), static_cast<int32_t>(size >> 16), 100),
                  MulDiv(m.height(), static_cast<int32_t>(size & 0xFFFF), 100));
    CenterWindowOnMonitor(dialog);
    // Set before DialogPlaced, whose overrides reach the dialog through Dialog() and
    // PreviewArea(). The signals are connected only afterwards, so the preparation above raises no
    // notifications.
    dialog_ = &dialog;
    DialogPlaced();

    currentPath_.clear();
    QObject::connect(&dialog, &QFileDialog::currentChanged, [this](const QString& path) {
        currentPath_ = path.toStdString();
        DoSelectionChange();
    });
    QObject::connect(&dialog, &QFileDialog::directoryEntered, [this] { DoFolderChange(); });
    QObject::connect(&dialog, &QFileDialog::filterSelected, [this, filters](const QString& filter) {
        // indexOf gives -1 for an unknown filter, which becomes 0 and is ignored, as is choosing
        // the current filter again.
        const auto index = static_cast<int32_t>(filters.indexOf(filter)) + 1;
        if (index < 1 || index == currentFilterIndex_) return;
        currentFilterIndex_ = index;
        DoTypeChange();
    });
    // The timer fires only once exec() runs its event loop, so DoShow finds the dialog already
    // shown.
    QTimer::singleShot(0, &dialog, [this] { DoShow(); });
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // The box must be read before its pointer is reset below.
    const bool readOnlyTicked = readOnlyBox_ && readOnlyBox_->isChecked();
    const bool readOnlyShown = readOnlyBox_ != nullptr;
    dialog_ = nullptr;
    preview_ = nullptr;
    readOnlyBox_ = nullptr;
    PreviewName.clear();

    SetOpenDialogSize(static_cast<uint32_t>(MulDiv(dialog.width(), 100, m.width())) << 16 |
                      static_cast<uint32_t>(MulDiv(dialog.height(), 100, m.height())));
    // A stored code other than details survives when the user stays in the list view. The vel::
    // prefix is needed because the member Options hides the function.
    if (dialog.viewMode() == QFileDialog::Detail)
        vel::Options().Internal.OpenDlg_ViewMode = kViewModeDetails;
    else if (OpenDialogViewMode() == kViewModeDetails)
        vel::Options().Internal.OpenDlg_ViewMode = kViewModeList;
    if (!accepted) return false;

    for (const QString& file : dialog.selectedFiles())
        Files.push_back(file.toStdString());
    FileName = Files.empty() ? std::string() : Files.front();
    const auto index = static_cast<int32_t>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (index >= 1) FilterIndex = index;
    const QString suffix = QFileInfo(QString::fromUtf8(FileName)).suffix();
    // With DefaultExt "txt", "a.TXT" counts as the same and "a.rtf" as different; without a
    // DefaultExt the flag is cleared.
    const bool different = !DefaultExt.empty() &&
                           suffix.compare(QString::fromUtf8(DefaultExt), Qt::CaseInsensitive) != 0;
    Options = different ? Options | ofExtensionDifferent : Options & ~ofExtensionDifferent;
    // If the box was not shown, the caller's ofReadOnly stays as it was.
    if (readOnlyShown) Options = readOnlyTicked ? Options | ofReadOnly : Options & ~ofReadOnly;
    return true;
}

// An override of this or the next three must call the base version, or the caller's On... function
// does not run.
void TOpenDialog::DoShow() {
    if (OnShow) OnShow(this);
}

void TOpenDialog::DoSelectionChange() {
    if (OnSelectionChange) OnSelectionChange(this);
}

void TOpenDialog::DoFolderChange() {
    if (OnFolderChange) OnFolderChange(this);
}

void TOpenDialog::DoTypeChange() {
    if (OnTypeChange) OnTypeChange(this);
}

bool TColorDialog::Execute() {
    auto& custom = vel::Options().CustomColors;
    for (int i = 0; i < 16; ++i) {
        // Colours are packed with red in the low byte, so 0x0000FF is pure red. The marker
        // 0xFFFFFFFF shows as white and is stored back as 0x00FFFFFF after the dialog.
        const uint32_t c = custom[static_cast<size_t>(i)];
        QColorDialog::setCustomColor(i, c == 0xFFFFFFFF
                                            ? QColor(Qt::white)
                                            : QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
    }
    QColorDialog dialog(QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF), owner_);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.adjustSize();
    CenterWindowOnMonitor(dialog);
    QTimer::singleShot(0, &dialog, [this, &dialog] {
        if (OnShow) OnShow(&dialog);
    });
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // The custom colours are shared, whether this dialog was confirmed or not.
    for (int i = 0; i < 16; ++i) {
        const QColor c = QColorDialog::customColor(i);
        custom[static_cast<size_t>(i)] =
            static_cast<uint32_t>(c.red() | c.green() << 8 | c.blue() << 16);
    }
    if (!accepted) return false;
    const QColor chosen = dialog.selectedColor();
    Color = static_cast<uint32_t>(chosen.red() | chosen.green() << 8 | chosen.blue() << 16);
    return true;
}

bool ChooseFolderDialog(const std::string& title, std::string& folder, QWidget* owner) {
    QFileDialog dialog(owner, QString::fromStdString(title), QString::fromStdString(folder));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    CenterWindowOnMonitor(dialog);
    // On Cancel, or when nothing is selected, the caller's folder is left unchanged.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    folder = dialog.selectedFiles().first().toStdString();
    return true;
}

} // namespace vel
