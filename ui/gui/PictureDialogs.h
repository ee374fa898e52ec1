#pragma once
// The picture open and save dialogs: the file dialogs with an area right of the standard
// controls for the picture preview, wider on monitors of 1024 pixels and more. After a
// confirmed save the folders of the chosen files join the dialog's folder history.

#include "ui/gui/FileDialogs.h"

#include <functional>
#include <string>
#include <vector>

namespace vel {

class TOpenPictureDialog : public TOpenDialog {
public:
    using TOpenDialog::TOpenDialog;
    bool Execute() override;

    // The folders last used, newest first; none kept while it is not set.
    std::vector<std::string>* FolderHistory = nullptr;
    // Adds the folder of every chosen file to the folder history, when there is one.
    void AddFoldersToHistory();
    // Called when the dialog is placed, while it has a folder history, for the dialog's folder
    // box to show the history again: the entries newest first and the index of the folder the
    // dialog opens in, -1 when it is not among them.
    std::function<void(TOpenPictureDialog& sender, const std::vector<std::string>& history,
                       int32_t current)>
        OnFillFolderHistory;

protected:
    void DialogPlaced() override;
};

class TSavePictureDialog : public TOpenPictureDialog {
public:
    using TOpenPictureDialog::TOpenPictureDialog;
    bool Execute() override;
};

} // namespace vel
