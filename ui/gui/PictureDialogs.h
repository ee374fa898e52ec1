#pragma once
// The picture open and save dialogs: the program's extended file dialogs whose preview panel
// shows pictures (scaled to fit, with their size and file size) in an area right of the
// standard controls, wider on monitors of 1024 pixels and more. They share one folder history
// (the Folders box); after a confirmed dialog the folders of the chosen files join it.

#include "ui/gui/ExtDialogs.h"

namespace vel {

class TOpenPictureDialog : public TExOpenDialog {
public:
    explicit TOpenPictureDialog(QWidget* owner = nullptr) : TExOpenDialog(owner) {
        PicturePanel = true;
    }
};

class TSavePictureDialog : public TOpenPictureDialog {
public:
    using TOpenPictureDialog::TOpenPictureDialog;
    bool Execute() override;
};

} // namespace vel
