// The full-size picture preview: a picture that fits shows at 100 %, a larger one is shrunk to
// the screen with the zoom in the caption, and a click closes the window.

#include "docwindow/gui/PicturePreview.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

namespace vel {
namespace {

// Runs ShowPicturePreview and, once its window is up, reads it and clicks it away.
void PreviewAndRead(const QImage& picture, QString& title, QSize& shown) {
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* form = dynamic_cast<TImagePreviewForm*>(QApplication::activeModalWidget());
        if (!form) return;
        poll.stop();
        title = form->windowTitle();
        shown = form->Image->pixmap().size();
        QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form, &click);
    });
    poll.start();
    ShowPicturePreview(picture, "picture.png");
}

TEST(PicturePreviewTest, APictureShowsAtItsSizeOrShrunkWithTheZoomInTheCaption) {
    QImage small(50, 40, QImage::Format_RGB32);
    small.fill(Qt::blue);
    QString title;
    QSize shown;
    PreviewAndRead(small, title, shown);
    EXPECT_EQ(title, "Preview (zoom: 100%)");
    EXPECT_EQ(shown, QSize(50, 40));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    QImage huge(20000, 100, QImage::Format_RGB32);
    huge.fill(Qt::blue);
    PreviewAndRead(huge, title, shown);
    EXPECT_TRUE(title.startsWith("Preview (zoom: ")) << title.toStdString();
    EXPECT_NE(title, "Preview (zoom: 100%)");
    EXPECT_LT(shown.width(), 20000);
}

} // namespace
} // namespace vel
