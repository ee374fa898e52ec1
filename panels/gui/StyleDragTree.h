#pragma once
// A tree of styles that the user rearranges by dragging one style onto another. The drag
// starts after the usual mouse travel, never for the first style, and carries the style's
// index under a data type of the tree's own, so that it is only dropped on a tree of its kind.

#include <QPoint>
#include <QTreeWidget>

#include <cstdint>

namespace vel {

class TStyleDragTree : public QTreeWidget {
public:
    TStyleDragTree(const char* mime, QWidget* parent);

protected:
    // The style an item stands for; -1 for none.
    virtual int32_t StyleOfItem(QTreeWidgetItem* item) const = 0;
    // The style being dragged; -1 while no drag is on.
    virtual int32_t DraggedStyle() const = 0;
    // False when the style cannot be dragged.
    virtual bool StartStyleDrag(int32_t style) = 0;
    virtual void EndStyleDrag() = 0;
    // False refuses the drop.
    virtual bool DropStyleOn(int32_t target) = 0;
    bool CarriesStyle(const QMimeData& data) const;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    const char* mime_;
    QPoint pressed_;
    int32_t pressedStyle_ = -1;
};

} // namespace vel
