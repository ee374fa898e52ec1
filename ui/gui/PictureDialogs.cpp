#include "ui/gui/PictureDialogs.h"

#include "ui/gui/Forms.h"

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
