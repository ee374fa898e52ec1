/*
 * Shows a small tool window of command buttons beside the document window's browse button. The
 * constructor sizes the window from its command list, and ShowBrowseObjectToolbar works out the
 * place and passes it to ShowAt. That place is kept in KeptAt, and moveEvent returns the window to
 * it. Choosing a button hides the window before the command runs. FloatingToolbar holds the single
 * instance, which the main window owns as its parent.
 */
#include "shell/gui/FloatingToolbar.h"

#include "docwindow/gui/DocForm.h"
#include "shell/Command.h"
#include "shell/gui/CommandBar.h"
#include "shell/gui/DocWindowHost.h"
#include "shell/gui/MainForm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

namespace vel {

namespace {

constexpr int32_t RowBreak = -2;

} // namespace

const char* TFloatingToolbar::Caption(uint8_t) {
    return "Select object";
}

std::vector<int32_t> TFloatingToolbar::Commands(uint8_t) {
    // Two rows, of seven and six commands; the order here is the order on screen.
    return {4230, 4232, 4236, 4238, 4240, 4242, 4234, RowBreak, 4231, 4235, 4237, 4239, 4241, 4233};
}

TFloatingToolbar::TFloatingToolbar(QWidget* owner, uint8_t kind)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      Kind(kind) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QString::fromUtf8(Caption(kind)));
    const std::vector<int32_t> commands = Commands(kind);
    const TToolbarMetrics& m = ToolbarLook().Metrics;
    // Each button takes its size and a gap; a row starts at a gap and 2.
    int32_t rows = 1, widest = 0, inRow = 0;
    for (int32_t command : commands) {
        if (command == RowBreak) {
            ++rows, inRow = 0;
            continue;
        }
        widest = std::max(widest, ++inRow);
    }
    // With two rows of at most seven buttons, a gap of 1 and a step of 22, the width is 1 + 2 + 7
    // * 23 = 164 and the height 2 * 23 + 1 + 2 = 49.
    const int32_t width = m.Gap + 2 + widest * (m.ButtonStep + m.Gap);
    const int32_t height = rows * (m.ButtonStep + m.Gap) + m.Gap + 2;
    Bar = new TCommandBar(this);
    Bar->setGeometry(0, 0, width, height);
    Bar->BuildButtons(commands, 0, 0, 0, rows, width + 1);
    // A choice closes it.
    for (TCommandBarButton* button : Bar->findChildren<TCommandBarButton*>())
        if (auto click = button->OnClick)
            button->OnClick = [this, click](TCommandBarButton& b) {
                hide();
                click(b);
            };
    setFixedSize(width, height);
}

void TFloatingToolbar::ShowAt(QPoint topLeft) {
    // Set before the move, so that moveEvent finds the window where it belongs and does not send
    // it back to the old place.
    KeptAt = topLeft;
    move(topLeft);
    show();
}

void TFloatingToolbar::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // While a document is open it stays beside its button.
    if (isVisible() && GetActiveDocument() && pos() != KeptAt)
        QTimer::singleShot(0, this, [self = QPointer<TFloatingToolbar>(this)] {
            if (self && self->pos() != self->KeptAt) self->move(self->KeptAt);
        });
}

void TFloatingToolbar::keyPressEvent(QKeyEvent*) {
    // Any key does it. Closing only hides the window, since delete-on-close is not set, so the
    // same instance can be shown again.
    close();
}

void TFloatingToolbar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Activating another window of the program leaves the toolbar up; it hides only when none of
    // the program's windows is active.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() &&
        !QApplication::activeWindow())
        hide();
}

void TFloatingToolbar::wheelEvent(QWheelEvent* event) {
    TDoc* doc = GetActiveDocument();
    // The wheel goes on to the document window, so the text still scrolls with the pointer over
    // the toolbar.
    if (TDocForm* form = doc ? TDocAreaHost::FormOf(*doc) : nullptr)
        QApplication::sendEvent(form, event);
}

TFloatingToolbar* FloatingToolbar(bool create) {
    // The pointer clears itself when the main window deletes its child, so a later call can make a
    // new toolbar.
    static QPointer<TFloatingToolbar> toolbar;
    TMainForm* main = GetMainForm();
    if (!toolbar && create && main) toolbar = new TFloatingToolbar(main);
    return toolbar;
}

bool ShowBrowseObjectToolbar() {
    TFloatingToolbar* toolbar = FloatingToolbar(true);
    if (!toolbar) return false;
    QPoint at;
    TDoc* doc = GetActiveDocument();
    TDocForm* form = doc ? TDocAreaHost::FormOf(*doc) : nullptr;
    if (form && form->NavObjBtn) {
        // Left of the button, its top at the button's unless the work area ends sooner.
        const QPoint button = form->NavObjBtn->mapToGlobal(QPoint(0, 0));
        at = QPoint(button.x() - toolbar->width(), button.y());
        // With a work area ending at 1039 and a height of 49, the top is at most 985, which leaves
        // 5 pixels below the window.
        if (const QScreen* screen = form->NavObjBtn->screen())
            at.setY(std::min(at.y(), screen->availableGeometry().bottom() - toolbar->height() - 5));
    } else {
        const QWidget* main = toolbar->parentWidget();
        // Without a browse button the toolbar is centred sideways on the main window, with its top
        // at the middle.
        at = main->mapToGlobal(main->rect().center()) - QPoint(toolbar->width() / 2, 0);
    }
    toolbar->ShowAt(at);
    return true;
}

} // namespace vel
