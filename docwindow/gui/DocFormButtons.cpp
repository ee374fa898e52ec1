// The right and middle buttons, the wheel and the context menu of the document window.

#include "docwindow/gui/DocForm.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace vel {

void TDocForm::OtherButtonPress(QMouseEvent*) {}

void TDocForm::OtherButtonRelease(QMouseEvent*) {
    if (FState & dfPanning) WMCancelMode();
}

void TDocForm::ViewWheel(QWheelEvent* event) {
    if (!IsViewReady()) return;
    // Three lines of 16 pixels a notch, as the arrows move.
    const QPoint delta = event->angleDelta();
    const int32_t dy = -delta.y() * 3 * kSmallChange / 120;
    const int32_t dx = -delta.x() * 3 * kSmallChange / 120;
    ScrollView(FDoc->ScrollPos[0] + dx, FDoc->ScrollPos[1] + dy);
    event->accept();
}

void TDocForm::ViewContextMenu(QContextMenuEvent*) {}

} // namespace vel
