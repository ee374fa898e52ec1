#pragma once
// The document map: the outline of the active document, one row per heading indented by its
// level, with boxes to collapse and expand the headings below. A click puts the caret on the
// heading, resting on one previews it, dragging headings up or down moves them with their
// body and dragging them sideways changes their level (each drag one undo step). The map keeps
// one item list per document, so collapsed and selected headings survive a switch.

#include "core/HookSlots.h"
#include "docwindow/DocMap.h"

#include <QScrollBar>
#include <QWidget>

#include <functional>
#include <map>

namespace vel {

class TDoc;

struct TDocMapServices {
    std::function<TDoc*()> ActiveDocument;
    // Resting on a heading previews it.
    std::function<bool()> HoverPreviews;
    std::function<void(int32_t command)> RunCommand;
    std::function<void()> RequestUpdate;
    // The "DOCMAP" menu at a screen point.
    std::function<void(const QPoint& global)> ShowMenu;
};
VEL_HOOK_SLOTS(TDocMapServices, ActiveDocument, HoverPreviews, RunCommand, RequestUpdate, ShowMenu)

class TDocMap final : public QWidget {
public:
    explicit TDocMap(TDocMapServices services, QWidget* parent = nullptr);
    const TDocMapServices& Services() const { return services_; }

    // Brings the map up to date with the active document: its headings and the heading that
    // holds the caret.
    void Refresh();
    // The active document's items; nullptr without a document.
    TDocMapList* Items();
    TDoc* Document() const { return Shown(); }
    const TDocMapArrangement& Arrangement() const { return arrangement_; }
    int32_t ShownLevels() const;
    int32_t RowHeight() const { return rowHeight_; }
    // The text rectangle of a row (index into the rows) in widget coordinates.
    QRect RowTextRect(int32_t row) const;
    // Where "<No heading in document>" stands when there are no rows, wrapped to the map.
    QRect NoHeadingRect() const;
    static constexpr int kNoHeadingFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    // The row at a point; -1 outside the rows.
    int32_t RowAt(const QPoint& at) const;
    // Arranges the rows around the item (the mark).
    void ArrangeAround(int32_t item, bool fromRefresh);

    // The commands of the map's menu and its page's bar.
    void SetAllCollapsed(bool collapsed);
    void SetShownLevels(int32_t levels); // 0 to 8
    void SetFontSize(int32_t size);      // 0 (largest) to 4
    void CopyOutline();
    // Runs a command of the map (6520-6528, 6550, 6551, 6560-6564, 6570, 6571, 6575,
    // 6580-6583, 6585); false for another.
    bool RunMapCommand(int32_t command);

    QSize sizeHint() const override { return {200, 300}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    enum class TDrag { None, Pressed, Move, Level };
    int32_t TextX(int32_t level) const;
    int32_t TextWidth(const TDocMapItem& item) const;
    bool HasChildren(int32_t item) const;
    void ClickAt(const QPoint& at, bool toggleOnly, Qt::KeyboardModifiers modifiers);
    void UpdateScrollBars();
    void CancelDrag();
    void EndHover();
    void Changed();
    // The document the rows stand for while it is still the active one. The map learns of a
    // closed document only at its next refresh (the board hides before it refreshes): until
    // then the pointer it kept is never followed.
    TDoc* Shown() const;

    TDocMapServices services_;
    QScrollBar* vbar_;
    QScrollBar* hbar_;
    std::map<int32_t, TDocMapList> lists_; // by document serial
    TDoc* doc_ = nullptr;
    TDocMapArrangement arrangement_;
    int32_t requested_ = -1; // the item the rows were last arranged around
    int32_t rowHeight_ = 16;
    int32_t indent_ = 22, box_ = 9, leftMargin_ = 7, topMargin_ = 5;
    QPoint press_;
    int32_t pressedRow_ = -1;
    TDrag drag_ = TDrag::None;
    int32_t dropRow_ = -1;
    int32_t levelDelta_ = 0;
    TLevelTravel levelRange_;
    std::vector<int32_t> dragged_;
    bool updatingBars_ = false;
};

// The Control Board's Headings page is brought up to date: the active document's headings
// taken again only when they changed, the rows arranged around the heading of the paragraph
// DocMapReferenceParagraph names; nothing while a temporary highlight shows.
void RefreshDocMapPage(TDocMap& map);

} // namespace vel
