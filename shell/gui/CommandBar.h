#pragma once
// The command bars: toolbars that show a list of command ids as painted buttons, separators
// and the five boxes (zoom, style, outline level, font, font size). A click runs the
// command through the command manager; UpdateButtons keeps every button's enabled, down
// and mixed state in step with it and repaints only what changed. A bar whose items do not
// fit its rows keeps the rest in an overflow bar that opens in a window of its own while the
// pointer rests on the bar. TCommandBarBand (CommandBarBand.h) holds the thirty bars.

#include "shell/ToolbarMetrics.h"
#include "ui/gui/AdvComboBox.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMenu;

namespace vel {

class TCommandBar;
class TDoc;

// The process-wide look of the toolbars: metrics, the glyph strip at the glyph size, and
// the background with its tint. Rebuilt by SetToolbarMetrics and UpdateToolbarColors.
struct TToolbarLook {
    TToolbarMetrics Metrics;
    QImage Strip; // glyph i at column i x GlyphSize
    TRgb Background{255, 255, 255};
    TRgb Tint{255, 255, 255};
    int32_t Brightness = 1;
};
TToolbarLook& ToolbarLook();
// spacing 0 normal, 1 compact; buttonSize 0..2.
void SetToolbarMetrics(int32_t spacing, int32_t buttonSize);
void UpdateToolbarColors();
// The command's glyph at the glyph size (empty when it has none).
QImage DrawCommandGlyph(int32_t command);

// What the bars show of the active document, gathered once per update.
struct TBarFacts {
    TDoc* Document = nullptr;
    bool Customizing = false;
    bool FormatBrush = false;
    int32_t Zoom = 0, ViewMode = 0;
    std::string FontName, StyleName, UndoName, RedoName;
    int32_t SizeHalfPoints = 0; // 0 mixed or none
    int32_t OutlineLevel = INT32_MIN;
    std::vector<std::pair<std::string, int32_t>> StyleNames; // sorted display names
};
TBarFacts GatherBarFacts(TDoc* document);

class TCommandBarButton : public QWidget {
public:
    explicit TCommandBarButton(QWidget* owner);

    int32_t Command = 0;
    int32_t ListIndex = -1;
    int32_t GlyphIndex = 0;
    uint8_t State = 0; // 0 up, 1 down, 2 mixed
    bool Hot = false, Pressed = false;
    bool Framed = true, GreyFrame = false;
    bool IsSplit = false, IsArrowPart = false;
    TCommandBarButton* SplitPartner = nullptr;
    QMenu* DropDownMenu = nullptr;
    int32_t DesignedLeft = 0;
    std::function<void(TCommandBarButton&)> OnClick;

    void SetDown(bool down);
    // State and enabled together; true (and a repaint) only when either changed.
    bool SetLook(bool enabled, uint8_t state);
    // How many buttons repainted for a change of look since the count was reset.
    static int32_t& RepaintCount();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void OpenDropDown();
    TCommandBar* Bar() const;
};

class TCommandBarComboBox : public TAdvComboBox {
public:
    TCommandBarComboBox(QWidget* parent, int32_t command);
    int32_t Command;
    int32_t ListIndex = -1;
    // The text was typed or picked since the box was last refreshed.
    bool UserChanged = false;
    void Refresh(const TBarFacts& facts);
    // Applies what is in the box (a picked item's value or the typed text).
    void Apply();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SetShownText(const std::string& text);
    void RefreshZoom(const TBarFacts& facts);
    void RefreshStyles(const TBarFacts& facts);
};

// Flags of BuildButtons.
inline constexpr uint32_t cbKeepSize = 1, cbCommandList = 2;

class TCommandBar : public QWidget {
public:
    explicit TCommandBar(QWidget* parent, bool isOverflowBar = false);
    ~TCommandBar() override;

    bool HasOverflow = false;
    bool OverflowOpen = false;
    const bool IsOverflowBar;
    uint8_t BorderBits = 0; // 1 left, 2 right, 4 top, 8 bottom
    bool AdvancedTooltips = false;
    bool SideBar = false;
    bool Accent = false;
    bool Customizable = false;
    bool OpensLeft = false;
    int32_t Category = 0;
    int32_t RowsUsed = 0;
    TCommandBar* OwnerBar = nullptr;

    void BuildButtons(const std::vector<int32_t>& commands, size_t first, uint32_t flags,
                      int32_t category, int32_t rows, int32_t widthLimit);
    void UpdateButtons(const TBarFacts& facts);
    TCommandBar* OverflowBar() const { return overflowBar_; }
    QWidget* FindControl(int32_t command) const;

    void OpenOverflow();
    void CloseOverflow();
    // One step of the hover logic: the overflow opens after 500 ms over the bar and closes
    // 200 ms after the pointer left bar and window. Ticks in milliseconds.
    void PollHover(uint32_t tick, bool pointerOverBar, bool pointerOverOverflow);
    // The bar's timer runs only while it has hover work.
    bool TimerRunning() const;
    static std::function<uint32_t()>& Ticks();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void ClearControls();
    QWidget* AddControl(int32_t command, int32_t index, int32_t x, int32_t top, uint32_t flags);
    void AddSplitArrow(TCommandBarButton& main, int32_t x, int32_t top);
    void EnsureTimer();
    void StopTimerWhenIdle();

    TCommandBar* overflowBar_ = nullptr;
    std::unique_ptr<QWidget> overflowWindow_;
    uint32_t enterTick_ = 0, leaveTick_ = 0;
    int timerId_ = 0;
};

// Whether a menu, a dropped-down toolbar box or the menu bar has the user's attention.
bool IsMenuModeActive();

} // namespace vel
