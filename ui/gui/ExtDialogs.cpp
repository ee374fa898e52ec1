/*
 * Extends the open and save dialogs with a preview panel and a Folders box that lists a folder
 * history. ExecuteAs picks the starting folder and the template, runs the dialog and afterwards
 * drops the pointers to the added widgets, which DialogPlaced creates. The remaining methods react
 * to the dialog's events: they refill or reselect the Folders box, restore a typed file name after
 * a folder jump and ask the panel for a new preview. These methods test the widget pointers first,
 * so a dialog without the extra widgets works too.
 */
#include "ui/gui/ExtDialogs.h"

#include "core/DisplayText.h"
#include "core/FileHistory.h"
#include "core/HookSlots.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "ui/gui/Forms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <utility>

namespace vel {

namespace ext_dialogs {
namespace {

// Filled from outside through SetFilePreviewMaker; while it is empty the dialogs use the template
// without a preview.
THookSlot<TFilePreviewMaker> previewMaker("SetFilePreviewMaker");

THookSlot<TFilePreviewMaker>& PreviewMaker() {
    return previewMaker;
}

THookSlot<TFolderHistoryEditor> historyEditor("SetFolderHistoryEditor");

THookSlot<TFolderHistoryEditor>& HistoryEditor() {
    return historyEditor;
}

constexpr int32_t kFoldersBoxLines = 18;
constexpr size_t kSavedNameLimit = 260; // characters of the file name box kept

// A folder as the histories keep it: absolute, ending with "/".
std::string FolderWithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// The file name box's text cut to the characters the dialog keeps.
QString LimitedName(const QString& text) {
    return text.left(static_cast<qsizetype>(kSavedNameLimit));
}

} // namespace
} // namespace ext_dialogs

using namespace ext_dialogs;

// Has to be set before a dialog runs: ExecuteAs looks at it to choose the template, and
// DialogPlaced calls it to make the panel.
void SetFilePreviewMaker(TFilePreviewMaker maker) {
    PreviewMaker() = std::move(maker);
}

void SetFolderHistoryEditor(TFolderHistoryEditor editor) {
    HistoryEditor() = std::move(editor);
}

QLineEdit* TExOpenDialog::FileNameBox() const {
    // Found by the object name Qt gives the box inside its own file dialog. The result is null
    // when no dialog is open or no such child exists, so callers must test it.
    return Dialog() ? Dialog()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
}

bool TExOpenDialog::Execute() {
    return ExecuteAs(false);
}

bool TExSaveDialog::Execute() {
    return ExecuteAs(true);
}

bool TExOpenDialog::ExecuteAs(bool save) {
    // A starting folder set by the caller wins. Otherwise the file name "/home/a/x.txt" gives
    // "/home/a", while a bare "x.txt" or a relative path gives the current folder.
    if (InitialDir().empty()) {
        const std::filesystem::path name(FileName);
        const std::string folder = name.has_parent_path() && name.is_absolute()
                                       ? name.parent_path().string()
                                       : GetCurrentFolder();
        SetInitialDir(folder);
    }
    Template = ShowPreview && PreviewMaker() ? PictureDialogTemplate(MainMonitorRect().width())
                                             : "OPENDOC_NOPREVIEW";
    // Starts each run without a pending name, so that a name left from an earlier run cannot be
    // put into this dialog's box.
    nameSaved_ = false;
    savedName_.clear();
    const bool offered = !(Options & ofHideReadOnly);
    const bool ok = DoExecute(save);
    // The added widgets belong to the dialog that has just ended. With the pointers cleared, later
    // calls to the fill, select and preview methods return at once.
    previewPanel_ = nullptr;
    foldersRow_ = nullptr;
    foldersBox_ = nullptr;
    foldersLabel_ = nullptr;
    nameSaved_ = false;
    // Only an offered box answers; otherwise the document opens for writing.
    if (!save && !offered) Options &= ~ofReadOnly;
    // Runs only after an accepted dialog, so a cancelled one leaves the folder history unchanged.
    if (ok) AddFoldersToHistory();
    // Forgotten after each run, so the next one works out its folder from FileName again unless
    // the caller sets one.
    SetInitialDir(std::string());
    if (!save) SkipName.clear();
    return ok;
}

void TExOpenDialog::AddFoldersToHistory() {
    if (!FolderHistory) return;
    const int keep = vel::Options().General.DocsToKeep;
    for (const std::string& file : Files) {
        const std::filesystem::path path(file);
        if (!path.has_parent_path()) continue;
        // "/a/b/c.txt" is recorded as "/a/b/", in the form with the closing slash. The limit is
        // the general setting for the number of documents to keep.
        FolderHistory->AddFile(FolderWithSlash(path.parent_path().string()), keep);
    }
}

void TExOpenDialog::DialogPlaced() {
    QFileDialog* dialog = Dialog();
    auto* grid = dialog ? qobject_cast<QGridLayout*>(dialog->layout()) : nullptr;
    // The row can only be added to a grid layout; with any other layout the dialog stays as it is
    // and the added widgets stay null.
    if (!grid) return;
    if (QWidget* area = PreviewArea(); area && PreviewMaker()) {
        previewPanel_ = PreviewMaker()(area);
        // The maker may return null; previewPanel_ then stays null and the preview requests do
        // nothing.
        if (previewPanel_) {
            auto* column = new QVBoxLayout(area);
            column->setContentsMargins(0, 4, 0, 0);
            column->addWidget(previewPanel_);
            previewPanel_->Setup(PicturePanel);
        }
    }
    // The Folders row under the file name and type boxes: the label at the labels' edge, the
    // box under the file name box, the read-only box beside it.
    const int row = grid->rowCount();
    foldersLabel_ = new QLabel(QStringLiteral("&Folders:"), dialog);
    foldersLabel_->setObjectName(QStringLiteral("FoldersLabel"));
    foldersBox_ = new QComboBox(dialog);
    foldersBox_->setObjectName(QStringLiteral("FoldersBox"));
    foldersBox_->setMaxVisibleItems(kFoldersBoxLines);
    // Keeps long folder paths from widening the box, and with it the whole dialog.
    foldersBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    foldersLabel_->setBuddy(foldersBox_);
    foldersRow_ = new QWidget(dialog);
    auto* line = new QHBoxLayout(foldersRow_);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(foldersBox_, 1);
    if (QCheckBox* readOnly = ReadOnlyBox()) {
        // The check box leaves its old grid cell before it joins the new row, so that only one
        // layout places it. It starts unticked each time.
        grid->removeWidget(readOnly);
        readOnly->setText(QStringLiteral("Open as\nread-only"));
        readOnly->setChecked(false);
        line->addWidget(readOnly);
    }
    grid->addWidget(foldersLabel_, row, 0);
    // The label takes column 0 and a preview takes one more. Of 4 columns the row then spans 2, or
    // 3 without a preview; the max keeps the span at 1 or more in a narrow grid.
    const int previewColumns = PreviewArea() ? 1 : 0;
    grid->addWidget(foldersRow_, row, 1, 1, std::max(1, grid->columnCount() - 1 - previewColumns));
    // activated is sent only for a choice by the user, so the setCurrentIndex calls made here
    // never lead to FolderComboClick.
    QObject::connect(foldersBox_, &QComboBox::activated,
                     [this](int index) { FolderComboClick(static_cast<int32_t>(index)); });
    FillFolderCombo();
}

void TExOpenDialog::DoShow() {
    // Filled a second time because the paths are shortened to the box's width, which the layout
    // can have changed since DialogPlaced.
    FillFolderCombo();
    PreviewCurrentFile();
    TOpenDialog::DoShow();
}

void TExOpenDialog::FillFolderCombo() {
    if (!foldersBox_) return;
    const QSignalBlocker quiet(foldersBox_);
    foldersBox_->clear();
    if (FolderHistory && !FolderHistory->Items.empty()) {
        const QFontMetrics metrics = foldersBox_->fontMetrics();
        // The room for a path is the box's width less a scroll bar and 13 pixels more.
        const int32_t width = foldersBox_->width() -
                              foldersBox_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 13;
        const TTextMeasure measure = [&metrics](std::string_view text) {
            return static_cast<int32_t>(metrics.horizontalAdvance(
                QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))));
        };
        for (const std::string& folder : FolderHistory->Items)
            foldersBox_->addItem(QString::fromStdString(ShortenPathToWidth(folder, measure, width)),
                                 QString::fromStdString(folder));
        // Grows dash by dash until it is at least as wide as the box. It is an ordinary item that
        // the user can choose, so FolderComboClick has to handle it.
        QString separator = QStringLiteral("-");
        while (metrics.horizontalAdvance(separator) < foldersBox_->width())
            separator += u'-';
        foldersBox_->addItem(separator);
        foldersBox_->addItem(QString::fromUtf8(kRemoveObsoleteLine));
        foldersBox_->addItem(QString::fromUtf8(kRemoveAllLine));
    }
    foldersBox_->addItem(QString::fromUtf8(kEditHistoryLine));
    SelectCurrentFolder();
}

void TExOpenDialog::SelectCurrentFolder() {
    if (!foldersBox_) return;
    const QSignalBlocker quiet(foldersBox_);
    int index = -1;
    if (QFileDialog* dialog = Dialog()) {
        // Both sides get a closing slash before the comparison, so "/a/b" and "/a/b/" count as the
        // same folder.
        const std::string current =
            FolderWithSlash(dialog->directory().absolutePath().toStdString());
        for (int i = 0; FolderHistory && i < static_cast<int>(FolderHistory->Items.size()); ++i)
            if (PathsEqual(FolderWithSlash(FolderHistory->Items[static_cast<size_t>(i)]),
                           current)) {
                index = i;
                break;
            }
    }
    // Folders come first in the box, so the history index is also the row; -1 shows no choice when
    // the current folder is not in the history.
    foldersBox_->setCurrentIndex(index);
}

void TExOpenDialog::FolderComboClick(int32_t index) {
    if (!foldersBox_) return;
    const int32_t n = foldersBox_->count();
    if (index < 0 || index >= n) return;
    if (index == n - 1) {
        // Without a history or an editor the choice does nothing but refill the box, which selects
        // the current folder again.
        if (FolderHistory && HistoryEditor()) HistoryEditor()(*FolderHistory);
        FillFolderCombo();
        return;
    }
    // Only a history of folders has the lines above the last.
    if (!FolderHistory) return;
    if (index == n - 2) {
        FolderHistory->Items.clear();
        FillFolderCombo();
        return;
    }
    if (index == n - 3) {
        // The refill afterwards is needed because the rows must match the history's items one to
        // one.
        FolderHistory->RemoveMissing();
        FillFolderCombo();
        return;
    }
    if (index == n - 4) {
        const QSignalBlocker quiet(foldersBox_);
        // The separator leads nowhere: the box is left without a choice and the dialog keeps its
        // folder.
        foldersBox_->setCurrentIndex(-1);
        return;
    }
    if (index >= static_cast<int32_t>(FolderHistory->Items.size())) return;
    // The dialog opens the folder itself; what the user typed stays in the name box.
    const std::string folder = FolderHistory->Items[static_cast<size_t>(index)];
    // nameSaved_ marks a name waiting to be restored, cut to 260 characters. DoFolderChange clears
    // the mark, so if setDirectory already leads there, the explicit call below is skipped and the
    // name is restored once.
    if (QLineEdit* name = FileNameBox(); name && !nameSaved_) {
        savedName_ = LimitedName(name->text()).toStdString();
        nameSaved_ = true;
    }
    if (QFileDialog* dialog = Dialog()) dialog->setDirectory(QString::fromStdString(folder));
    // Qt reports the folder it was given only for a folder the user entered.
    if (nameSaved_) DoFolderChange();
}

void TExOpenDialog::DoFolderChange() {
    // The base class goes first, so that the saved name is written last and is what the box shows
    // in the end.
    TOpenDialog::DoFolderChange();
    if (nameSaved_) {
        if (QLineEdit* name = FileNameBox()) name->setText(QString::fromStdString(savedName_));
        nameSaved_ = false;
        savedName_.clear();
    }
    SelectCurrentFolder();
    PreviewCurrentFile();
}

void TExOpenDialog::DoSelectionChange() {
    TOpenDialog::DoSelectionChange();
    const std::string name = CurrentFileName();
    const bool skip = !SkipName.empty() && PathsEqual(name, SkipName);
    // Works for one selection only: the name is cleared whether it matched or not, so selecting
    // the same file later does preview it.
    SkipName.clear();
    if (!skip) PreviewCurrentFile();
}

void TExOpenDialog::DoTypeChange() {
    TOpenDialog::DoTypeChange();
    // The format depends on the chosen filter, so the same file may need another preview; the old
    // one is dropped before the new request.
    if (previewPanel_) previewPanel_->ForgetPreview();
    PreviewCurrentFile();
}

void TExOpenDialog::PreviewCurrentFile() {
    if (!previewPanel_) return;
    // The caller's PreviewFormat turns the filter index into a format; without that function 7 is
    // passed for every filter.
    const int32_t format = PreviewFormat ? PreviewFormat(GetFilterIndex()) : 7;
    previewPanel_->RequestPreview(CurrentFileName(), format);
}

} // namespace vel
