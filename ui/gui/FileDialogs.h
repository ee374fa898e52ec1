#pragma once
// The open, save and colour dialogs with the program's own behaviour: centred on the main
// window's monitor; the open and save dialogs come back at the size the user last gave them
// (a percentage of the monitor) and in the view the user last chose, and start in their
// initial folder; picture dialogs get an area right of the standard controls for a preview.
// The file dialog is Qt's own (not the desktop's), so that it can hold that area.

#include <QRect>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QFileDialog;
class QWidget;

namespace vel {

enum TOpenOption : uint32_t {
    ofReadOnly = 0x1,
    ofOverwritePrompt = 0x2,
    ofHideReadOnly = 0x4,
    ofNoChangeDir = 0x8,
    ofNoValidate = 0x100,
    ofAllowMultiSelect = 0x200,
    ofExtensionDifferent = 0x400,
    ofPathMustExist = 0x800,
    ofFileMustExist = 0x1000,
    ofShareAware = 0x4000,
    ofNoReadOnlyReturn = 0x8000,
    ofNoDereferenceLinks = 0x100000,
};

// The remembered size of the open and save dialogs: the width's percentage of the monitor
// in the high 16 bits, the height's in the low ones (the option "OpenDlgSize", 75 % × 75 %
// by default), and the view last chosen ("OpenDlg_ViewMode": 28716 list, 28717 details;
// the other codes show as a list).
inline constexpr uint32_t kDefaultOpenDialogSize = 0x4B004B;
inline constexpr int32_t kViewModeList = 28716, kViewModeDetails = 28717;
uint32_t OpenDialogSize();
void SetOpenDialogSize(uint32_t size);
int32_t OpenDialogViewMode();

// Moves the window, without resizing it, to the centre of the main window's monitor.
void CenterWindowOnMonitor(QWidget& window);

// The preview areas of picture dialogs, in dialog units; the standard controls take the
// first 204 units of the width.
struct TDialogTemplate {
    const char* Name;
    int32_t Width, Height;
};
inline constexpr TDialogTemplate DialogTemplates[] = {
    {"OPENDOC", 310, 90}, {"OPENDOC_HIRES", 390, 90}, {"OPENDOC_NOPREVIEW", 204, 90}};
// The template of the picture save dialog on a monitor of that width.
const char* PictureDialogTemplate(int32_t monitorWidth);

class TOpenDialog {
public:
    explicit TOpenDialog(QWidget* owner = nullptr) : owner_(owner) {}
    virtual ~TOpenDialog() = default;

    uint32_t Options = ofHideReadOnly;
    // Descriptions and masks, each followed by "|" but the last: "Text|*.txt|All|*.*".
    std::string Filter;
    int32_t FilterIndex = 1; // 1-based
    std::string Title, DefaultExt, FileName;
    std::vector<std::string> Files;
    std::string Template; // a picture dialog's preview area (DialogTemplates)
    std::function<void(TOpenDialog*sender)> OnShow, OnSelectionChange, OnFolderChange, OnTypeChange;

    const std::string& InitialDir() const { return initialDir_; }
    // Kept without a trailing separator, except for a root ("/", "C:\").
    void SetInitialDir(const std::string& folder);

    // True on OK: FileName (the first file), Files, FilterIndex and the options
    // ofExtensionDifferent and ofReadOnly follow the dialog. On Cancel only Files is cleared.
    virtual bool Execute();

    // While the dialog runs: the path it shows, its filter, the dialog itself, the
    // rectangle of its standard controls and the preview area (nullptr without a template).
    std::string GetFileName() const;
    // The file the list's current line names (the last one the dialog reported), or the
    // name the dialog would return when none was reported yet.
    std::string CurrentFileName() const;
    int32_t GetFilterIndex() const;
    QFileDialog* Dialog() const { return dialog_; }
    QRect GetStaticRect() const;
    QWidget* PreviewArea() const { return preview_; }
    // The "Open as read-only" box the dialog shows unless ofHideReadOnly is set; nullptr
    // otherwise and while no dialog runs. It starts ticked with ofReadOnly.
    QCheckBox* ReadOnlyBox() const { return readOnlyBox_; }
    // The file the preview area last showed, kept so that the same file is not loaded again;
    // cleared when the dialog closes and by ForgetPreview.
    std::string PreviewName;
    void ForgetPreview() { PreviewName.clear(); }

protected:
    bool DoExecute(bool save);
    // Called once the dialog stands at its size and place, before the user sees it.
    virtual void DialogPlaced() {}
    // The dialog's notifications: shown, the selection, the folder or the file type
    // changed. Each calls the matching On... function; derived dialogs add their own work.
    virtual void DoShow();
    virtual void DoSelectionChange();
    virtual void DoFolderChange();
    virtual void DoTypeChange();

private:
    QWidget* owner_;
    std::string initialDir_;
    QFileDialog* dialog_ = nullptr;
    QWidget* preview_ = nullptr;
    QCheckBox* readOnlyBox_ = nullptr;
    int32_t currentFilterIndex_ = 1;
    std::string currentPath_;
};

class TSaveDialog : public TOpenDialog {
public:
    using TOpenDialog::TOpenDialog;
    bool Execute() override;
};

// The colour dialog with the 16 custom colours that all colour dialogs share (kept in the
// options as "ColDlg_CustCols").
class TColorDialog {
public:
    explicit TColorDialog(QWidget* owner = nullptr) : owner_(owner) {}
    uint32_t Color = 0; // 0x00BBGGRR, in and out
    std::function<void(QWidget* dialog)> OnShow;
    bool Execute();

private:
    QWidget* owner_;
};

// The folder chooser: a dialog showing folders only, titled `title` and starting at `folder`;
// true on OK with the chosen folder in `folder`.
bool ChooseFolderDialog(const std::string& title, std::string& folder, QWidget* owner = nullptr);

} // namespace vel
