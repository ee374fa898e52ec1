#pragma once
// The strip of the main window that holds the thirty category command bars, docked at the
// top or along the left or right side. The main window decides which bars show; the band
// lays them out and, when they do not fit, pages through them with two scroll buttons. A
// command (a hot key, say) reaches its toolbar control here: a box is focused and dropped
// down, a drop-down button opens its menu.

#include "shell/gui/CommandBar.h"

#include <QWidget>

#include <array>
#include <cstdint>

namespace vel {

class TCommandBarBand : public QWidget {
public:
    explicit TCommandBarBand(QWidget* parent);

    std::array<TCommandBar*, 30> Bars{};
    uint32_t Shown = 0;
    int32_t FirstIndex = 0;
    bool Scrolling = false;
    int32_t Position = 0; // 0 top, 1 left, 2 right
    // Auto-hidden, the band lies over the documents at its side instead of taking room.
    bool Overlaid = false;
    TCommandBarButton* BackButton = nullptr;
    TCommandBarButton* ForwardButton = nullptr;

    // Every bar built again from the active toolbar settings and the docking.
    void RebuildBars();
    void Arrange(bool quick = false);
    void UpdateAllBars();
    void CloseOverflowWindows();
    // The banner's text follows the selection: an overflow showing a changed text opens anew.
    void RefreshBanner();
    bool ActivateCommandControl(int32_t command);
    bool CanAutoHide() const;
    // The band's thickness across its docking side for the current bars.
    int32_t Thickness() const;
    // How many buttons the last UpdateAllBars repainted.
    int32_t LastRepaints = 0;
    // Auto-hidden toolbars watch the pointer; shown or hidden ones do not.
    void WatchPointer(bool watch);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    int32_t BarLength(int32_t index) const;
    void Scroll(bool forward);
    bool side() const { return Position != 0; }
    bool arranging_ = false;
    int pointerTimer_ = 0;
};

// Hides the advanced tooltip of every bar of the main window's band.
void HideAllRichHints();
// The band of the main window, nullptr before it exists.
TCommandBarBand* GetCommandBand();
// The main window's part: the visible bars from the interface update, the band placed at
// its docking side, shown, hidden or auto-hidden, and its buttons brought up to date.
void UpdateCommandBand(uint32_t visibleBars);
// The toolbar commands (show, hide, auto-hide, docking, style, and the boxes' hot keys).
void RegisterToolbarCommands();

} // namespace vel
