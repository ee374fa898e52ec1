/*
 * Runs the press, move and drop steps of a style drag and leaves the decisions to the virtual
 * methods of the derived tree. A press remembers the style under the mouse, and enough travel
 * calls StartStyleDrag and then a blocking exec, during which DropStyleOn is asked. EndStyleDrag
 * follows once exec returns, whether or not anything was dropped.
 */
#include "panels/gui/StyleDragTree.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace vel {

TStyleDragTree::TStyleDragTree(const char* mime, QWidget* parent)
    : QTreeWidget(parent), mime_(mime) {
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);
}

bool TStyleDragTree::CarriesStyle(const QMimeData& data) const {
    return data.hasFormat(mime_);
}

void TStyleDragTree::mousePressEvent(QMouseEvent* event) {
    pressedStyle_ = -1;
    if (event->button() == Qt::LeftButton && DraggedStyle() < 0) {
        pressed_ = event->pos();
        pressedStyle_ = StyleOfItem(itemAt(event->pos()));
    }
    QTreeWidget::mousePressEvent(event);
}

void TStyleDragTree::mouseMoveEvent(QMouseEvent* event) {
    if (pressedStyle_ > 0 && (event->buttons() & Qt::LeftButton) &&
        (event->pos() - pressed_).manhattanLength() >= QApplication::startDragDistance()) {
        const int32_t style = pressedStyle_;
        // Cleared before the drag is tried, so that a refused or finished drag does not start
        // again until the next press.
        pressedStyle_ = -1;
        if (!StartStyleDrag(style)) return;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setData(mime_, QByteArray::number(style));
        drag->setMimeData(data);
        drag->exec(Qt::MoveAction);
        EndStyleDrag();
        return;
    }
    // Moves with the left button down are kept from the base class, which would otherwise start
    // its own selection or item drag.
    if (!(event->buttons() & Qt::LeftButton)) QTreeWidget::mouseMoveEvent(event);
}

void TStyleDragTree::dragEnterEvent(QDragEnterEvent* event) {
    if (CarriesStyle(*event->mimeData()) && DraggedStyle() >= 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TStyleDragTree::dropEvent(QDropEvent* event) {
    if (DropStyleOn(StyleOfItem(itemAt(event->position().toPoint()))))
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace vel
