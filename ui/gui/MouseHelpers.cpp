/*
 * Asks the system cursor for its position on every call, and uses Qt's global mapping to relate it
 * to a control.
 */
#include "ui/gui/MouseHelpers.h"

#include <QCursor>
#include <QRect>
#include <QWidget>

namespace vel {

QPoint GetMouseScreenPos() {
    return QCursor::pos();
}

QPoint GetMouseClientPos(const QWidget& control) {
    return control.mapFromGlobal(GetMouseScreenPos());
}

bool IsMouseOverControl(const QWidget& control) {
    return QRect(control.mapToGlobal(QPoint(0, 0)), control.size()).contains(GetMouseScreenPos());
}

} // namespace vel
