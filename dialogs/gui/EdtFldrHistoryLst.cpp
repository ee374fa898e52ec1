/*
 * Lets the user edit a file dialog's folder history in a list box whose lines are the only working
 * state. The constructor fills it from the history, the buttons change nothing but the dialog's
 * own controls, and EditFolderHistory writes the result back after OK. Lines come in through
 * AddFolder alone, both at loading and from the Add button, so the sorting and the check for
 * duplicates sit there.
 */
#include "dialogs/gui/EdtFldrHistoryLst.h"

#include "core/FileHistory.h"
#include "core/Paths.h"
#include "dialogs/gui/DialogBase.h"
#include "ui/MessageBox.h"
#include "ui/WindowMetrics.h"
#include "ui/gui/FileDialogs.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace vel {

namespace edit_folder_history {
namespace {

constexpr int32_t kHelpTopic = 37400;

} // namespace
} // namespace edit_folder_history

TEdtFldrHistoryLstFrm::TEdtFldrHistoryLstFrm(const TFileList& history) : TStdDlgForm(488, 239) {
    setWindowTitle(QStringLiteral("Edit Folder History List"));
    SetHelpTopic(edit_folder_history::kHelpTopic);
    QWidget* body = DialogBody(*this);
    // The controls stand at their design places, scaled to the interface font like the
    // dialog and its button row.
    const auto place = [](QWidget* control, int32_t x, int32_t y, int32_t width, int32_t height) {
        control->setGeometry(ScaleByUIFont(x), ScaleByUIFont(y), ScaleByUIFont(width),
                             ScaleByUIFont(height));
    };
    LstBx = new QListWidget(body);
    LstBx->setObjectName(QStringLiteral("LstBx"));
    place(LstBx, 9, 9, 470, 186);
    AddBtn = new QPushButton(QStringLiteral("&Add..."), body);
    place(AddBtn, 11, 209, 75, 22);
    DelBtn = new QPushButton(QStringLiteral("&Remove"), body);
    DelBtn->setObjectName(QStringLiteral("DelBtn"));
    place(DelBtn, 90, 209, 75, 22);
    LockChkBx = new QCheckBox(QStringLiteral("&Locked"), body);
    LockChkBx->setObjectName(QStringLiteral("LockChkBx"));
    place(LockChkBx, 188, 212, 66, 17);
    // Replaces the scaled design size by the size the caption needs in the current font; the
    // position set by place stays.
    LockChkBx->adjustSize();
    // DelBtn must exist by now, because AddFolder enables it. Loading this way also sorts the
    // history and merges equal paths. Each added line becomes the current one, hence the return to
    // row 0 afterwards.
    for (const std::string& folder : history.Items)
        AddFolder(folder);
    if (LstBx->count() > 0) LstBx->setCurrentRow(0);
    LockChkBx->setChecked(history.Locked);
    DelBtn->setEnabled(LstBx->count() > 0);
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
    connect(DelBtn, &QPushButton::clicked, this, [this] { DelBtnClick(); });
}

void TEdtFldrHistoryLstFrm::AddFolder(std::string folder) {
    if (folder.empty()) return;
    if (folder.back() != '/' && folder.back() != '\\') folder += '/';
    const QString text = QString::fromStdString(folder);
    // The list is sorted alphabetically, as the system's sorted list boxes sort: ignoring case.
    int row = 0;
    // One pass finds both a duplicate and the insertion row. With "b/" and "d/" listed, "C/"
    // passes row 0 and stops at row 1, where it is inserted. If no line sorts after the folder,
    // row ends at count() and the folder is appended.
    for (; row < LstBx->count(); ++row) {
        const QString line = LstBx->item(row)->text();
        if (PathsEqual(line.toStdString(), folder)) {
            LstBx->setCurrentRow(row);
            DelBtn->setEnabled(true);
            return;
        }
        if (QString::compare(line, text, Qt::CaseInsensitive) > 0) break;
    }
    LstBx->insertItem(row, text);
    LstBx->setCurrentRow(row);
    DelBtn->setEnabled(true);
}

void TEdtFldrHistoryLstFrm::AddBtnClick() {
    std::string folder = GetCurrentFolder();
    if (!ChooseFolderDialog("Choose a folder to add to the history list:", folder, this)) return;
    AddFolder(folder);
}

void TEdtFldrHistoryLstFrm::DelBtnClick() {
    const int row = LstBx->currentRow();
    if (row < 0) return;
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete LstBx->takeItem(row);
    // The selection stays on the same row, or moves to the new last one: removing row 4 of five
    // lines selects row 3.
    if (LstBx->count() > 0) LstBx->setCurrentRow(std::min(row, LstBx->count() - 1));
    DelBtn->setEnabled(LstBx->count() > 0);
}

std::vector<std::string> TEdtFldrHistoryLstFrm::Folders() const {
    std::vector<std::string> folders;
    for (int row = 0; row < LstBx->count(); ++row)
        folders.push_back(LstBx->item(row)->text().toStdString());
    return folders;
}

bool EditFolderHistory(TFileList& history) {
    TEdtFldrHistoryLstFrm form(history);
    // Any result but OK leaves before the history is touched.
    if (form.ShowModal() != mrOK) return false;
    history.Items = form.Folders();
    history.Locked = form.LockChkBx->isChecked();
    return true;
}

} // namespace vel
