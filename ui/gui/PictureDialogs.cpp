#include "ui/gui/PictureDialogs.h"

#include "ui/gui/Forms.h"

#include <QDir>
#include <QFileDialog>

#include <algorithm>
#include <filesystem>

namespace vel {

bool TOpenPictureDialog::Execute() {
    Template = PictureDialogTemplate(MainMonitorRect().width());
    return DoExecute(false);
}

bool TSavePictureDialog::Execute() {
    Template = PictureDialogTemplate(MainMonitorRect().width());
    if (!DoExecute(true)) return false;
    AddFoldersToHistory();
    return true;
}

void TOpenPictureDialog::DialogPlaced() {
    if (!FolderHistory || !OnFillFolderHistory || !Dialog()) return;
    // The folder the dialog opens in stands for the current folder: Qt's dialog does not
    // change the process's folder as the system's dialogs do.
    const std::string folder = Dialog()->directory().absolutePath().toStdString();
    const auto& history = *FolderHistory;
    const auto found = std::find(history.begin(), history.end(), folder);
    OnFillFolderHistory(*this, history,
                        found == history.end() ? -1
                                               : static_cast<int32_t>(found - history.begin()));
}

void TOpenPictureDialog::AddFoldersToHistory() {
    if (!FolderHistory) return;
    for (const std::string& file : Files) {
        const std::string folder = std::filesystem::path(file).parent_path().string();
        if (folder.empty()) continue;
        auto& history = *FolderHistory;
        history.erase(std::remove(history.begin(), history.end(), folder), history.end());
        history.insert(history.begin(), folder);
    }
}

} // namespace vel
