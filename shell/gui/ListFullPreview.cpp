#include "shell/gui/ListFullPreview.h"

#include <QLabel>
#include <QPointer>

namespace vel {

namespace {

QPointer<QLabel>& PreviewWindow() {
    static QPointer<QLabel> window;
    return window;
}

} // namespace

void ShowListFullPreview(const QPixmap* picture, QPoint at) {
    QPointer<QLabel>& window = PreviewWindow();
    if (!picture || picture->isNull()) {
        if (window) window->hide();
        return;
    }
    if (!window) {
        window = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setFrameShape(QFrame::Box);
    }
    window->setPixmap(*picture);
    window->adjustSize();
    window->move(at);
    window->show();
}

QWidget* ListFullPreviewWindow() {
    return PreviewWindow();
}

} // namespace vel
