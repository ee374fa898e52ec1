#pragma once
// Where the mouse pointer is, for windows that need it outside a mouse event, and the
// step from workspace to screen coordinates.

#include <QPoint>
#include <QRect>

class QWidget;

namespace vel {

// The pointer in screen coordinates.
QPoint GetMouseScreenPos();
// The pointer in the control's client coordinates.
QPoint GetMouseClientPos(const QWidget& control);
// The pointer lies in the control's rectangle (its width and height at its origin on screen).
bool IsMouseOverControl(const QWidget& control);

// A window's normal (restored) rectangle in screen coordinates. Where the desktop keeps a
// work area apart from the screen the two differ by the work area's offset; Qt reports
// every window's geometry, the normal one included, in screen coordinates already, so the
// offset is zero and the rectangle comes back as it was given.
inline QRect WorkspaceToScreenRect(const QRect& source) {
    return source;
}

} // namespace vel
