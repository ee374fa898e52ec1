#pragma once
// "Customize Toolbars": a window beside the main window that edits the toolbars live. Each
// change goes at once into the settings of the current toolbar style and the toolbars are
// rebuilt; the bar chosen in the list (or clicked in the main window) is edited in place,
// with the commands it lacks offered in a bar of available commands to drag onto it. Cancel
// puts both styles' settings and the options it touched back as they were.

#include "shell/ToolbarSettings.h"

#include <QDialog>

#include <cstdint>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;

namespace vel {

class TCommandBar;

// The hint beside a toolbar border being dragged: "%d pixels".
std::string FormatPixelsHint(int32_t width);

class TCustomizeToolbarsForm : public QDialog {
public:
    explicit TCustomizeToolbarsForm(QWidget* owner);
    ~TCustomizeToolbarsForm() override;

    // The open window, nullptr when none.
    static TCustomizeToolbarsForm* Instance();
    // Opens it (or brings it to the front): the commands 645 and 646.
    static void Open();

    QRadioButton *BandBtn, *ClassicBtn;
    QListWidget* EnabledListBox;
    QCheckBox *CustomizeContextChkBx, *CompactChkBx, *CatNamesChkBx, *ExtHintsChkBx;
    QComboBox *BtnSizeCmbBx, *ColorCmbBx, *CatCmbBx;
    QLabel *RowLbl, *InfoLbl2, *InfoLbl3, *InfoLbl4, *InfoLbl5, *CatLbl, *CmdLbl;
    QSpinBox* RowEdt;
    QSlider* BrightnessTrackBar;
    QPushButton *DefBtn, *OkBtn, *CancelBtn;
    TCommandBar* AvailableCommandsBar;

    // The toolbar being edited (-1 none).
    int32_t CustomizedToolbar = -1;
    bool Accepted = false;

    // Closes it keeping the changes, as OK does.
    void AcceptAndClose();
    void ControlChange(QObject* sender);
    void RefreshControls();
    void SetCustomizeMode(int32_t toolbar);
    void RebuildToolbars();
    // Idle work: after the bars changed a list by dragging, the controls follow.
    void ProcessPending();
    // A toolbar clicked in the main window becomes the one edited.
    void SelectToolbar(int32_t toolbar);

    // What the bars report while one is edited. A bar's red border dragged to a width (at
    // the side: the band's width; at the top: the bar's, 0 when it is the default) or
    // double-clicked back to its default; a side bar's rows; a box's width, applied at idle
    // time by ProcessPending. Each marks the settings customised and rebuilds the toolbars.
    void BarResized(int32_t toolbar, int32_t width);
    void BarWidthReset(int32_t toolbar);
    void ComboResized(int32_t toolbar, int32_t command, int32_t width);
    void ComboWidthReset(int32_t toolbar, int32_t command);
    void SideRowsChanged(int32_t toolbar, int32_t rows);
    void SideRowsReset(int32_t toolbar);
    // The background colours offered, in order.
    static const uint32_t Colors[7];

protected:
    void done(int result) override;

private:
    TToolbarSettings& Active();
    void AfterCallback();
    bool pendingRebuild_ = false;
    bool ready_ = false;
    TToolbarSettings savedBand_, savedClassic_;
    uint8_t savedStyle_ = 0, savedDocBarAlign_ = 0;
    bool savedDocBar_ = true;
};

} // namespace vel
