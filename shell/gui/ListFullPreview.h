#pragma once
// The full-size preview of a list whose tile is too small for it: a window without a frame
// that shows the whole list's picture beside the tile while the mouse rests on the tile's
// corner, and goes when it leaves.

#include <QPixmap>
#include <QPoint>

class QWidget;

namespace vel {

// Shows the picture with its top left corner at a screen point; nullptr hides the window.
void ShowListFullPreview(const QPixmap* picture, QPoint at);
// The window while it exists (tests).
QWidget* ListFullPreviewWindow();

} // namespace vel
