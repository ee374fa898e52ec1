#pragma once
// The "Edit Folder History List" dialog: adds and removes the folders of a file dialog's
// folder history and locks the list, so that the file dialogs stop recording folders in it.
// Folders are absolute paths ending with "/"; the list shows them in alphabetical order.

#include "ui/gui/Forms.h"

#include <string>
#include <vector>

class QCheckBox;
class QListWidget;
class QPushButton;

namespace vel {

class TFileList;

class TEdtFldrHistoryLstFrm : public TStdDlgForm {
public:
    explicit TEdtFldrHistoryLstFrm(const TFileList& history);

    QListWidget* LstBx = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* DelBtn = nullptr;
    QCheckBox* LockChkBx = nullptr;

    void AddBtnClick();
    void DelBtnClick();
    // Adds the folder (a "/" appended when it ends with none) unless it is listed, and
    // selects its line.
    void AddFolder(std::string folder);
    // The lines in their order.
    std::vector<std::string> Folders() const;
};

// Runs the dialog on the history; on OK the history takes the listed folders, in
// alphabetical order, and the locked flag. True when the user confirmed.
bool EditFolderHistory(TFileList& history);

} // namespace vel
