#pragma once
// A picture drawn on an image canvas, as a pixmap a Qt control can show.

#include "platform/gdi/Canvas.h"

#include <QImage>
#include <QPixmap>

namespace vel {

// A copy of the canvas's pixels (the pixmap does not share the canvas's memory).
inline QPixmap CanvasToPixmap(gdi::TCanvas& canvas) {
    canvas.BeginDirectAccess();
    const QImage image(reinterpret_cast<const uchar*>(canvas.Bits()), canvas.Width(),
                       canvas.Height(), canvas.StrideWords() * 4, QImage::Format_RGB32);
    QPixmap pixmap = QPixmap::fromImage(image.copy());
    canvas.EndDirectAccess();
    return pixmap;
}

} // namespace vel
