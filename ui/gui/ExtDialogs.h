#pragma once
// The program's own open and save dialogs: the file dialogs with a preview panel on the right,
// a "Folders" box under the file name box that lists the folders used recently (with commands
// to tidy that history), and the read-only box when the caller offers it. After a confirmed
// dialog the folders of the chosen files join the dialog's folder history.
//
// The preview panel loads documents, which needs the engine; it is made above this layer by
// the maker the program installs (SetFilePreviewMaker). Likewise "Edit History List..." runs
// the history dialog the program installs (SetFolderHistoryEditor). Without a maker the dialog
// has no preview; without an editor that line changes nothing.

#include "ui/gui/FileDialogs.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;

namespace vel {

class TFileList;

// What the dialogs ask of their preview panel.
class TFilePreviewArea : public QWidget {
public:
    using QWidget::QWidget;
    // Sets the panel up for documents or, for the picture dialogs, pictures.
    virtual void Setup(bool picturePanel) = 0;
    // Previews the file (loaded with the format code) once the selection has rested a moment;
    // a later request replaces one still waiting.
    virtual void RequestPreview(const std::string& fileName, int32_t format) = 0;
    // Forgets the file last previewed, so that the next request loads it again.
    virtual void ForgetPreview() = 0;
};

using TFilePreviewMaker = std::function<TFilePreviewArea*(QWidget* parent)>;
void SetFilePreviewMaker(TFilePreviewMaker maker); // empty: no preview
// Edits a folder history; true when the user confirmed.
using TFolderHistoryEditor = std::function<bool(TFileList& history)>;
void SetFolderHistoryEditor(TFolderHistoryEditor editor);

// The lines that close the Folders box below the folders.
inline constexpr const char* kRemoveObsoleteLine = "Remove Obsolete";
inline constexpr const char* kRemoveAllLine = "Remove All";
inline constexpr const char* kEditHistoryLine = "Edit History List...";

class TExOpenDialog : public TOpenDialog {
public:
    explicit TExOpenDialog(QWidget* owner = nullptr) : TOpenDialog(owner) {}

    bool Execute() override;

    // Set by the caller before Execute.
    TFileList* FolderHistory = nullptr; // may be nullptr
    // A file name that the next selection change does not preview (cleared then).
    std::string SkipName;
    bool ShowPreview = true;
    bool PicturePanel = false; // the panel shows pictures (the picture dialogs)
    // The format code a preview loads with for a filter index; detect when unset.
    std::function<int32_t(int32_t filterIndex)> PreviewFormat;

    // Adds the folder of every chosen file (ending with "/") to the folder history; a locked
    // history takes none.
    void AddFoldersToHistory();

    // While the dialog runs (nullptr otherwise).
    TFilePreviewArea* PreviewPanel() const { return previewPanel_; }
    QComboBox* FoldersBox() const { return foldersBox_; }
    QLabel* FoldersLabel() const { return foldersLabel_; }
    QLineEdit* FileNameBox() const;

    // Refills the Folders box from the history, selecting the dialog's folder.
    void FillFolderCombo();
    // The user chose line `index` of the Folders box.
    void FolderComboClick(int32_t index);

protected:
    bool ExecuteAs(bool save);
    void DialogPlaced() override;
    void DoShow() override;
    void DoSelectionChange() override;
    void DoFolderChange() override;
    void DoTypeChange() override;

private:
    void PreviewCurrentFile();
    void SelectCurrentFolder();

    TFilePreviewArea* previewPanel_ = nullptr;
    QWidget* foldersRow_ = nullptr;
    QComboBox* foldersBox_ = nullptr;
    QLabel* foldersLabel_ = nullptr;
    bool nameSaved_ = false;
    std::string savedName_;
};

class TExSaveDialog : public TExOpenDialog {
public:
    using TExOpenDialog::TExOpenDialog;
    bool Execute() override;
};

} // namespace vel
