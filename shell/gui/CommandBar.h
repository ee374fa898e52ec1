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
#include <tuple>
#include <vector>

class QMenu;

namespace vel {

class TCommandBar;
class TDoc;
class TExtCommandBarForm;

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
// Glyph `index` of the strip (empty for 0 and past the end).
QImage GlyphAt(int32_t index);

// What the bars show of the active document, gathered once per update.
inline constexpr uint32_t NO_COLOR_BAR = 0x80000000u;
struct TBarFacts {
    TDoc* Document = nullptr;
    bool Customizing = false;
    bool FormatBrush = false;
    int32_t Zoom = 0, ViewMode = 0;
    std::string FontName, StyleName, UndoName, RedoName;
    int32_t SizeHalfPoints = 0; // 0 mixed or none
    // The colours the Highlight and Font color buttons show under their glyphs, as the
    // settings keep colours (0x00BBGGRR); NO_COLOR_BAR draws the checkerboard of "none".
    uint32_t HighlightColor = 0, FontColor = 0;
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
    // The colour bar under the glyph of Highlight and Font color (NO_COLOR_BAR: none).
    uint32_t BarColor = NO_COLOR_BAR;
    // Drawn with the Format Brush's two red frames.
    bool BrushFrame = false;
    // Being dragged while the toolbars are customised.
    bool Dragged = false;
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
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void OpenDropDown();
    TCommandBar* Bar() const;
    QPoint pressAt_;
};

class TCommandBarComboBox : public TAdvComboBox {
public:
    TCommandBarComboBox(QWidget* parent, int32_t command);
    int32_t Command;
    int32_t ListIndex = -1;
    int32_t DesignedLeft = 0; // kept for re-alignment by the band
    // The text was typed or picked since the box was last refreshed.
    bool UserChanged = false;
    void Refresh(const TBarFacts& facts);
    // Applies what is in the box (a picked item's value or the typed text).
    void Apply();
    // The window beside the open list that previews the highlighted item (style, font and
    // font size boxes outside customise mode).
    void AddPreview();
    void PaintPreview(QPainter& painter, const QRect& rect, int32_t index);
    // The text the preview shows for an item: a style or size with its hot key; for a font
    // the selected text, or the word at the caret when formatting without a selection takes
    // it, else the font's name with its hot key.
    QString PreviewText(int32_t index) const;
    // The size box's list: the options' font sizes (the built-in ones when none are set).
    void FillSizes();
    TComboBoxHint* Preview = nullptr;
    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Customise mode: the box's right edge sets its width.
    bool InWidthHandle(const TCommandBar* bar, QPoint at) const;
    bool widthDrag_ = false;
    int32_t widthFromX_ = 0, widthStart_ = 0;
    void SetShownText(const std::string& text);
    QPoint dragFrom_;
    QSize previewSize_; // the preview window's first size
    // The last style preview and what it shows (document, style, text).
    QImage stylePreview_;
    std::tuple<TDoc*, int32_t, QString> stylePreviewKey_;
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
    // Built as the customise window's list of commands (flag cbCommandList).
    bool CommandListMode = false;
    int32_t Category = 0;
    int32_t RowsUsed = 0;
    TCommandBar* OwnerBar = nullptr;

    // A click on the bar, or on the banner under its overflow window (customise mode selects
    // the bar there).
    std::function<void(TCommandBar&)> OnBarClick;

    void BuildButtons(const std::vector<int32_t>& commands, size_t first, uint32_t flags,
                      int32_t category, int32_t rows, int32_t widthLimit);
    void UpdateButtons(const TBarFacts& facts);
    TCommandBar* OverflowBar() const { return overflowBar_; }
    TExtCommandBarForm* OverflowWindow() const { return overflowWindow_.get(); }
    // The band bar an overflow bar belongs to; the bar itself otherwise.
    TCommandBar& MainBar() { return IsOverflowBar && OwnerBar ? *OwnerBar : *this; }
    QWidget* FindControl(int32_t command) const;

    void OpenOverflow();
    void CloseOverflow();
    // One step of the hover logic: the overflow opens after 500 ms over the bar's chevron
    // (resting elsewhere on the bar opens nothing over the text) and closes 200 ms after the
    // pointer left bar and window. Ticks in milliseconds. pointerOverOverflow counts the
    // overflow window and this bar's banner.
    void PollHover(uint32_t tick, bool pointerOverBar, bool pointerOverOverflow,
                   bool pointerOverChevron = false);
    // The button at the end of the last row that opens the overflow window when commands
    // did not fit; empty when all of them did.
    QRect ChevronRect() const { return chevron_; }
    // Remembers the control under the pointer for the advanced tooltip.
    void StartHintTimer(QWidget* control);
    // One step of the advanced tooltip: it shows 3 s after StartHintTimer and hides when
    // the pointer left the control.
    void PollHint(uint32_t tick, bool pointerOverControl);
    uint32_t HintTick() const { return hintTick_; }
    void ClearHintTick() { hintTick_ = 0; }
    // Whether the application is active and the main window takes input; tests replace it.
    static std::function<bool()>& ApplicationActive();
    // Where an item dragged over the bar would go: the list index it goes before (or
    // DROP_AT_END), the x of the insertion mark; Target -1 for a point off the bar. The
    // target may lie in the overflow bar (OverflowTarget).
    struct TDropPosition {
        int32_t Target = -1;
        int32_t MarkX = 0, MarkY = 0;
    };
    TDropPosition FindDropPosition(QPoint at) const;
    // Customise mode: this bar is the one being edited and takes drops.
    bool AcceptsDrops() const;
    // Side bands, customise mode: the zone at the bottom edge that sets the bar's rows.
    bool InRowHandle(QPoint at) const;
    int32_t ResizeLine() const { return resizeLine_; }
    // Customise mode: the red border of the edited bar that sets its width (the band's at
    // the side); the width shown while it is dragged, -1 when none is.
    bool InWidthHandle(QPoint at) const;
    int32_t DraggedWidth() const { return widthDrag_ ? widthNow_ : -1; }
    // The guide line shown at the dragged border or row edge (a widget of its own over the
    // main window, gone when the drag ends).
    QWidget* DragGuide() const { return guide_.data(); }
    // The bar's timer runs only while it has hover work.
    bool TimerRunning() const;
    static std::function<uint32_t()>& Ticks();

    void EnsureTimer();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void ClearControls();
    QWidget* AddControl(int32_t command, int32_t index, int32_t x, int32_t top, uint32_t flags);
    void AddSplitArrow(TCommandBarButton& main, int32_t x, int32_t top);
    void StopTimerWhenIdle();
    int32_t RowsOfLine(int32_t line) const;

    QRect chevron_;
    bool chevronHot_ = false;
    TCommandBar* overflowBar_ = nullptr;
    std::unique_ptr<TExtCommandBarForm> overflowWindow_;
    uint32_t enterTick_ = 0, leaveTick_ = 0;
    int timerId_ = 0;
    QPointer<QWidget> hintControl_;
    int32_t hintCommand_ = 0;
    uint32_t hintTick_ = 0;
    int32_t dropMark_ = -1, dropMarkY_ = 0; // the insertion mark while a drag is over the bar
    int32_t resizeLine_ = -1, resizeOffset_ = 0;
    bool widthDrag_ = false;
    int32_t widthFromX_ = 0, widthStart_ = 0, widthNow_ = 0;
    QPointer<QWidget> guide_;
    void MoveWidthGuide(int32_t globalX);
    void PlaceGuide(const QRect& rect); // bar coordinates
    void RemoveGuide();
    void EndWidthDrag();
    bool brushFrames_ = false; // the bar last painted in Format Brush mode
};

// Whether a menu, a dropped-down toolbar box or the menu bar has the user's attention.
bool IsMenuModeActive();
// The drop-down menu that is open from a toolbar button, nullptr when none.
QMenu*& OpenDropDownMenu();

// Dragging a control while the toolbars are customised: the drag carries its bar's
// category, the control's list index and command, and whether it comes from the customise
// window's list of commands. Drops go through the bar's DragDrop; EndButtonDrag removes a
// control dropped off its bar.
struct TToolbarDrag {
    int32_t Category = -1;
    int32_t ListIndex = -1;
    int32_t Command = 0;
    bool FromCommandList = false;
};
// The pointer shape (numbers of the document window's cursor table) while a control is
// dragged: "DragText" where a bar takes it; where nothing takes it, the no-drop pointer over
// its own bar or for a command from the customise window's list, else "DragRmv" (dropping
// there removes the control).
int32_t ToolbarDragPointer(const TToolbarDrag& drag, bool accepted, bool overSourceBar);
// True when the drop changed the category's list.
bool DropOnBar(TCommandBar& bar, const TToolbarDrag& drag, int32_t target);
// accepted: a bar took the drop; overSourceBar: the drag ended over its own bar, its
// overflow bar or owner. True when the control was removed from its list.
bool EndButtonDrag(const TToolbarDrag& drag, bool accepted, bool overSourceBar);

} // namespace vel
