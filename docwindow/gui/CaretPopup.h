#pragma once
// A popup list under a document window's caret, or above the caret's line when it would leave
// the screen; kept inside the screen's width. A popup already shown may keep its left edge.

#include "docwindow/gui/DocForm.h"

#include <QGuiApplication>
#include <QLayout>
#include <QListWidget>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace vel {

// The popup's window: a tool tip that never takes the focus, nor its list.
inline void SetUpCaretPopup(QWidget& popup, QListWidget& list, const QString& name) {
    popup.setAttribute(Qt::WA_ShowWithoutActivating);
    popup.setFocusPolicy(Qt::NoFocus);
    popup.setObjectName(name);
    list.setFocusPolicy(Qt::NoFocus);
}

// The list shows its rows, at most maxRows of them, and the popup is exactly its layout: a
// window's own adjustment keeps a larger first size.
inline void FitCaretPopupList(QWidget& popup, QListWidget& list, int maxRows) {
    const int rowHeight = std::max(16, list.sizeHintForRow(0));
    list.setFixedHeight(std::min(list.count(), maxRows) * rowHeight + 4);
    popup.layout()->activate();
    popup.setFixedSize(popup.layout()->sizeHint());
}

inline void ShowPopupUnderCaret(QWidget& popup, TDocForm& form, bool keepLeft) {
    QWidget* view = form.View();
    const QRect caret = form.CaretViewRect();
    QPoint at = view ? view->mapToGlobal(caret.bottomLeft()) : QPoint();
    const QScreen* screen = view ? view->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        if (keepLeft && popup.isVisible()) at.setX(popup.x());
        at.setX(std::max(area.left(), std::min(at.x(), area.right() - popup.width())));
        if (at.y() + popup.height() > area.bottom() && view)
            at.setY(view->mapToGlobal(caret.topLeft()).y() - popup.height());
    }
    popup.move(at);
    popup.show();
}

} // namespace vel
