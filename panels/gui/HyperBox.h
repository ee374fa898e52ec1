#pragma once
// A small read-only box that shows the hypertext markup (panels/HyperMarkup.h): bold and
// coloured words, links, check boxes, expand and collapse boxes, glyphs, swatches, separator
// rules, indented and centred lines. The owner writes Text, sizes the box, sets VisibleLines
// and calls LayoutText; the box paints, scrolls, tracks the link under the mouse and reports
// clicks, cursors, hints and popup commands through its events. Link ids mean whatever the
// owner wrote.
//
// A click is reported after the mouse event that caused it has returned, with a copy of the
// link: the owner may rebuild the text and lay it out again from its handler. A double click
// on an active link is reported once (its first click), on an inert link once (the double
// click itself).

#include "panels/HyperText.h"

#include <QPoint>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QFontMetrics;
class QMenu;

namespace vel {

class TScrollBar95;

struct THyperHint {
    QString Text;         // empty: no hint
    int32_t MaxWidth = 0; // pixels a line of the hint may take; 0: no limit
};

// The hint's text broken into lines no wider than `maxWidth` pixels in `metrics`: at spaces
// where it can, inside a word only when the word alone is wider (never between the halves of
// a surrogate pair); each line keeps at least one character.
QString FitHintToWidth(const QString& text, const QFontMetrics& metrics, int32_t maxWidth);

class THyperBox : public QWidget {
public:
    explicit THyperBox(QWidget* parent = nullptr);
    ~THyperBox() override;

    std::string Text;           // the markup; takes effect at the next LayoutText
    int32_t VisibleLines = 0;   // whole lines the owner sized the box for
    uint32_t Color = 0xFFFFFF;  // background, 0x00BBGGRR
    bool Border = true;         // a 2-pixel sunken frame
    bool PaintLocked = false;   // neither paints nor touches the scroll bar (measuring)
    QMenu* PopupMenu = nullptr; // shown on the context-menu request; owned by the owner

    // Lays Text out for `width` pixels (0: the box's width) and keeps the first shown line in
    // `scrollCell` (nullptr: the box's own cell). A cell the owner passes must outlive the
    // box's use of it: pass another cell, or none, before it goes away.
    void LayoutText(int32_t width = 0, int32_t* scrollCell = nullptr);
    // The height of a line of the box font at this screen; a box for n lines is n × this + 8.
    int32_t LineHeight() const;
    int32_t LineCount() const { return static_cast<int32_t>(layout_.Lines().size()); }
    const THyperLayout& Layout() const { return layout_; }
    int32_t ScrollPos() const { return *scrollCell_; }
    TScrollBar95* ScrollBar() const { return scrollBar_; }

    // The link at a client point, inert ones too; nullptr for none.
    const THyperLink* LinkAt(int32_t x, int32_t y) const;
    const THyperLink* HotLink() const { return LinkOf(hot_); }
    const THyperLink* PressedLink() const { return LinkOf(pressed_); }

    std::function<void(const THyperLink& link, QPoint point)> OnLinkClick;
    std::function<Qt::CursorShape(int32_t id)> OnGetCursor;
    std::function<void(THyperHint& hint, int32_t id, int32_t id2)> OnGetHint;
    std::function<void()> OnHotLinkChange;
    // The popup menu's "Expand All" (6590) and "Collapse All" (6591), passed on by the
    // command manager that runs the menu's commands.
    std::function<void(int32_t command)> OnPopupCommand;
    // The box whose popup menu was shown last, while it exists: the menu is shared, and its
    // commands act on the box it was shown for. nullptr for none.
    static THyperBox* PopupOwner();
    // Hands a command of the popup menu to the box it was shown for; false when there is no
    // such box or it takes no popup commands.
    static bool RunPopupCommand(int32_t command);
    // Asked before a hint is looked up, so that a pending interface update is done first.
    std::function<void()> OnBeforeHint;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    const THyperLink* LinkOf(int32_t index) const;
    bool IsActive(int32_t index) const;
    void BuildLines(int32_t width);
    void UpdateHotLink();
    void UpdateCursor();
    void CancelMode();
    void ReportClick(int32_t link, QPoint point);
    void OnScroll(int value);
    void PaintLine(class QPainter& painter, int32_t line, int32_t y) const;
    int32_t ScrollBarWidth() const;

    THyperLayout layout_;
    THyperMetrics metrics_;
    TScrollBar95* scrollBar_ = nullptr;
    bool scrollLive_ = true; // false while the box moves its own scroll bar
    int32_t ownScrollCell_ = 0;
    int32_t* scrollCell_ = &ownScrollCell_;
    // Indexes into the layout's links; -1 for none.
    int32_t hot_ = -1;
    int32_t pressed_ = -1;
    int32_t clickReported_ = -1;  // the link the last button-up reported
    std::optional<QPoint> mouse_; // while the pointer is over the box
};

} // namespace vel
