#pragma once
// "Save Document As Web Page...": the page's file, title, keywords and author, the picture
// folder option and the page's background colour and picture with a preview. The options
// change while the dialog is open (the preview and the browser preview show them); the
// command puts them back when the dialog is cancelled.

#include "dialogs/SaveAsWeb.h"
#include "ui/gui/Forms.h"

#include <functional>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace vel {

class TEditW;
class TColorPalComboBox;

class TSaveAsWebForm : public TStdDlgForm {
public:
    explicit TSaveAsWebForm(TSaveAsWebSession& session);

    TSaveAsWebSession& Session;
    TEditW* HTMLFileNameEdt = nullptr;
    QPushButton* ChangeFileNameBtn = nullptr;
    TEditW* TitleEdt = nullptr;
    TEditW* KeywordsEdt = nullptr;
    TEditW* AuthorEdt = nullptr;
    QCheckBox* SepFldrChkBx = nullptr;
    QGroupBox* BkGrndGrpBx = nullptr;
    TColorPalComboBox* BkColorCmbBx = nullptr;
    TEditW* PictEdit = nullptr;
    QPushButton* BrowseBtn = nullptr;
    QPushButton* ClearPictBtn = nullptr;
    QLabel* BkPreviewImage = nullptr;
    QPushButton* PagePreviewBtn = nullptr;

    // The file dialogs of "..." and "&Browse...": true on OK with the chosen file. Tests
    // script them; the defaults are the program's save and open picture dialogs.
    std::function<bool(std::string&file)> ChoosePageFile, ChoosePicture;

    // Fields into the session and the options; false (the dialog stays) when the background
    // picture is missing.
    bool CommitFields();
    // The controls after a change of the options: colour, picture, Clear, preview.
    void Refresh();
    void DlgButtonClick(QObject* sender) override;

private:
    void DrawPreview();
    void PreviewPage();
    bool filling_ = false;
};

// The dialogs of the command on Qt: the target file dialog and this form.
class TQtSaveAsWebUi : public TSaveAsWebUi {
public:
    bool ChooseTarget(std::string& file) override;
    bool RunForm(TSaveAsWebSession& session) override;
};
// Installs the Qt dialogs for the command (the main window does at start-up).
void InstallSaveAsWebDialogs();

} // namespace vel
