/*
 * Puts a small button over a list item that is cut short and opens a framed window with the item
 * drawn whole. UpdateFullListPreviewButton asks the preview providers about the mouse point and
 * hands the answer to one shared button, whose click copies that answer into a new preview window.
 * Both windows are reached through guarded pointers, so one that Qt has destroyed reads as null.
 * While the preview pointer is set, the update step does nothing.
 */
#include "shell/gui/ListFullPreview.h"

#include "shell/gui/CommandBar.h"
#include "ui/Resources.h"
#include "ui/gui/Forms.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QPointer>
#include <QToolButton>

#include <algorithm>

namespace vel {

namespace {

constexpr int32_t FullPreviewGlyph = 1000000024;

// Integer arithmetic rounds down: at 120 dots per inch, 26 becomes 32 and 19 becomes 23.
int32_t ScaleByDpi(int32_t value) {
    return value * ScreenPixelsPerInch / 96;
}

// The button is a child of its host window and is destroyed with it; the pointer then turns null
// and the next update makes a new button.
QPointer<TFullListPreviewButtonForm>& ButtonForm() {
    static QPointer<TFullListPreviewButtonForm> form;
    return form;
}

QPointer<TFullListPreviewForm>& PreviewForm() {
    static QPointer<TFullListPreviewForm> form;
    return form;
}

// Shown with the window-frame colour around the client area.
void FrameClientArea(QWidget& widget) {
    QPainter painter(&widget);
    painter.setPen(widget.palette().color(QPalette::WindowText));
    painter.drawRect(widget.rect().adjusted(0, 0, -1, -1));
}

// isAncestorOf is false for the widget itself, hence the separate equality test. A null on either
// side gives false.
bool Within(const QWidget* widget, const QWidget* under) {
    return widget && under && (widget == under || widget->isAncestorOf(under));
}

} // namespace

TFullListPreviewButtonForm::TFullListPreviewButtonForm(QWidget* host)
    : QWidget(host, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                        Qt::WindowDoesNotAcceptFocus) {
    setObjectName("FullListPreviewButton");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    const QSize glyph(ScaleByDpi(20), ScaleByDpi(19));
    int32_t side = ScaleByDpi(26);
    // At 120 dots per inch the glyph is 25 wide and the side 32, so the side grows to 33 and
    // leaves 4 pixels on either side.
    if ((side & 1) != (glyph.width() & 1)) ++side; // the glyph sits centred to the pixel
    Button = new QToolButton(this);
    Button->setAutoRaise(true);
    Button->setFocusPolicy(Qt::NoFocus);
    Button->setToolTip("Full preview");
    Button->setIconSize(glyph);
    const QImage image = DrawCommandGlyph(FullPreviewGlyph);
    if (!image.isNull())
        Button->setIcon(
            QPixmap::fromImage(image.scaled(glyph, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    else
        Button->setText(QStringLiteral("\u2922")); // a diagonal two-headed arrow
    Button->setGeometry(0, 0, side, side);
    setFixedSize(side, side);
    connect(Button, &QToolButton::clicked, this, [this] { ShowFullPreview(); });
}

void TFullListPreviewButtonForm::paintEvent(QPaintEvent*) {
    FrameClientArea(*this);
}

void TFullListPreviewButtonForm::ShowFullPreview() {
    hide();
    if (!item_.Paint || item_.Preview.isEmpty()) return;
    if (PreviewForm()) PreviewForm()->close();
    auto* form = new TFullListPreviewForm(item_, parentWidget());
    PreviewForm() = form;
    QRect area;
    GetWorkArea(area);
    // One pixel is added on each side for the frame, and paintEvent takes it off again: a 200 by
    // 100 item gets a 202 by 102 window and is still painted at 200 by 100.
    form->setGeometry(KeepInWorkArea(item_.Preview.adjusted(-1, -1, 1, 1), area));
    form->show();
}

TFullListPreviewForm::TFullListPreviewForm(TPreviewItem item, QWidget* host)
    : QWidget(host, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      item_(std::move(item)) {
    setObjectName("FullListPreview");
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Shown without taking the focus from the document, it watches the whole program for
    // the click, the key or the switch to another program that closes it.
    qApp->installEventFilter(this);
}

TFullListPreviewForm::~TFullListPreviewForm() = default;

bool TFullListPreviewForm::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
        // The key only closes the preview.
        close();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress:
        close();
        // Only a press on the preview itself is swallowed; one elsewhere closes it and goes on to
        // its target.
        return watched == this;
    case QEvent::ApplicationDeactivate:
        close();
        return false;
    default:
        return false;
    }
}

void TFullListPreviewForm::paintEvent(QPaintEvent*) {
    {
        // The inner block ends this painter before FrameClientArea opens its own, as a widget
        // takes one painter at a time.
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Base));
        if (item_.Paint) item_.Paint(painter, rect().adjusted(1, 1, -1, -1));
    }
    FrameClientArea(*this);
}

void UpdateFullListPreviewButton(const QPoint& mouse, QWidget* under) {
    if (QWidget::mouseGrabber() || PreviewForm()) return;
    TFullListPreviewButtonForm* button = ButtonForm();
    // Over the button itself no provider's control would match, and the button would hide under
    // the mouse.
    if (button && button->isVisible() && Within(button, under)) return;
    const std::vector<TPreviewProvider*>& providers = PreviewProviders().Items();
    // The last provider in the list is asked first, and the first hit ends the search.
    for (auto it = providers.rbegin(); it != providers.rend(); ++it) {
        TPreviewProvider& provider = **it;
        TPreviewItem item;
        if (!Within(provider.Control, under) || !provider.HitTest || !provider.HitTest(mouse, item))
            continue;
        // A window of the provider's window, so that a modal dialog does not shut it out.
        QWidget* host = provider.Control->window();
        // setParent needs the flags passed again to keep the button a window, and it hides the
        // button, so the lines below move and show it.
        if (!button)
            ButtonForm() = button = new TFullListPreviewButtonForm(host);
        else if (button->parentWidget() != host)
            button->setParent(host, button->windowFlags());
        button->SetItem(item);
        if (button->isHidden() || button->pos() != item.Button) button->move(item.Button);
        if (button->isHidden()) button->show();
        return;
    }
    if (button && !button->isHidden()) button->hide();
}

void UpdateFullListPreviewButton() {
    const QPoint mouse = QCursor::pos();
    UpdateFullListPreviewButton(mouse, QApplication::widgetAt(mouse));
}

TFullListPreviewButtonForm* FullListPreviewButton() {
    return ButtonForm();
}

TFullListPreviewForm* FullListPreviewWindow() {
    return PreviewForm();
}

// Right and bottom are corrected before left and top, so an oversized window keeps its top left
// corner in view. In an area from 0 to 999, a 300 wide window at 900 moves to 700; a 1200 wide one
// at 0 goes to -200, then back to 0.
QRect KeepInWorkArea(QRect bounds, const QRect& area) {
    if (bounds.right() > area.right()) bounds.moveRight(area.right());
    if (bounds.left() < area.left()) bounds.moveLeft(area.left());
    if (bounds.bottom() > area.bottom()) bounds.moveBottom(area.bottom());
    if (bounds.top() < area.top()) bounds.moveTop(area.top());
    return bounds;
}

} // namespace vel
