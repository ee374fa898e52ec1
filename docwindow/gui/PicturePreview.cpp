/*
 * Shows a picture either in a modal dialog or painted into a rectangle that the caller supplies.
 * Both ways shrink by one factor, the larger of the width and height ratios, so that the
 * proportions hold, and neither enlarges. The dialog settles its pixmap, caption and size in the
 * constructor, before exec() runs; the painting function keeps no state and works out its factor
 * on each call.
 */
#include "docwindow/gui/PicturePreview.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vel {

TImagePreviewForm::TImagePreviewForm(const QImage& picture, const std::string& fileName,
                                     QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("ImagePreviewForm"));
    setToolTip(QString::fromStdString(fileName));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    Image = new QLabel(this);
    Image->setAlignment(Qt::AlignCenter);
    layout->addWidget(Image);
    // The room: the screen less a margin for the frame and the caption.
    QSize room(1024, 768);
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        room = screen->availableGeometry().size() - QSize(20, 70);
    double scale = 1.0;
    // An empty picture keeps scale 1. With a room of 1900 x 1010, a 3000 x 1500 picture gives 1.58
    // and 1.49; the larger wins and the picture shows at 1900 x 950.
    if (picture.width() > 0 && picture.height() > 0)
        scale = std::max({1.0, static_cast<double>(picture.width()) / room.width(),
                          static_cast<double>(picture.height()) / room.height()});
    const QSize shown(std::max(1, static_cast<int>(std::lround(picture.width() / scale))),
                      std::max(1, static_cast<int>(std::lround(picture.height() / scale))));
    Image->setPixmap(QPixmap::fromImage(
        scale > 1.0 ? picture.scaled(shown, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                    : picture));
    // Integer division rounds down: 1900 * 100 / 3000 gives 63. The test keeps a zero width out of
    // the divisor.
    zoom_ = picture.width() > 0 ? shown.width() * 100 / picture.width() : 100;
    setWindowTitle(QStringLiteral("Preview (zoom: %1%)").arg(zoom_));
    resize(std::max(120, shown.width()) + 6, shown.height() + 6);
}

void TImagePreviewForm::mousePressEvent(QMouseEvent* event) {
    event->accept();
    accept();
}

void DrawPictureFitted(const QImage* picture, QPainter& painter, const QRect& box,
                       const QColor& background) {
    painter.fillRect(box, background);
    if (!picture || picture->isNull() || picture->width() == 0) {
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("(None)"));
        return;
    }
    // A 400 x 300 picture in a 100 x 100 box gives 3 and 4, so f is 4 and the result 100 x 75.
    const double f = std::max(static_cast<double>(picture->height()) / std::max(1, box.height()),
                              static_cast<double>(picture->width()) / std::max(1, box.width()));
    if (f <= 1.0) {
        painter.drawImage(box.left() + (box.width() - picture->width()) / 2,
                          box.top() + (box.height() - picture->height()) / 2, *picture);
        return;
    }
    const QSize size(std::max(2, static_cast<int>(std::lround(picture->width() / f))),
                     std::max(2, static_cast<int>(std::lround(picture->height() / f))));
    // The size already carries the proportions, so the scaling must hit it exactly.
    const QImage shrunk = picture->scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    painter.drawImage(box.left() + (box.width() - shrunk.width()) / 2,
                      box.top() + (box.height() - shrunk.height()) / 2, shrunk);
}

void ShowPicturePreview(const QImage& picture, const std::string& fileName) {
    if (picture.isNull()) return;
    // The active window becomes the parent, and thereby chooses the screen whose room limits the
    // picture.
    TImagePreviewForm form(picture, fileName, QApplication::activeWindow());
    form.exec();
}

} // namespace vel
