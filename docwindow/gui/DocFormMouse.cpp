// The left button of the document window: clicks, selection gestures and text drags. The
// right and middle buttons go on to their own handlers.

#include "docwindow/gui/DocForm.h"

#include <QMouseEvent>

namespace vel {

void TDocForm::ViewMousePress(QMouseEvent* event) {
    if (!view_->hasFocus()) view_->setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) {
        OtherButtonPress(event);
        return;
    }
}

void TDocForm::ViewMouseMove(QMouseEvent* event) {
    if (FState & dfPanning) {
        const QPoint p = event->position().toPoint();
        TrackPan(p.x() + FViewRect.Left, p.y() + FViewRect.Top);
    }
}

void TDocForm::ViewMouseRelease(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        OtherButtonRelease(event);
        return;
    }
    if (FState & dfPanning) WMCancelMode();
}

void TDocForm::ViewMouseDoubleClick(QMouseEvent*) {}

} // namespace vel
