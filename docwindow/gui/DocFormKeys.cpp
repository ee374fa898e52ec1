// Keys and typing in the document window.

#include "docwindow/gui/DocForm.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

namespace vel {

void TDocForm::ViewKeyPress(QKeyEvent* event) {
    event->ignore();
}

void TDocForm::ViewKeyRelease(QKeyEvent* event) {
    event->ignore();
}

void TDocForm::ViewInputMethod(QInputMethodEvent*) {}

} // namespace vel
