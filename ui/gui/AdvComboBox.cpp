/*
 * Tracks whether the combo's list is open and whether it closed with a choice, and drives a hint
 * window from that. showPopup and hidePopup raise OnDropDown and OnCloseUp, which the hint's
 * constructor binds to ShowHint and HideHint. While it is shown, the hint compares the highlighted
 * item with the last one at each idle moment of the event loop and repaints on a change.
 */
#include "ui/gui/AdvComboBox.h"

#include "ui/ColorManager.h"
#include "ui/gui/Forms.h"
#include "ui/gui/ShellServices.h"

#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPainter>

namespace vel {

TAdvComboBox::TAdvComboBox(QWidget* parent) : TComboBoxW(parent) {
    // A choice made in the list is one; closing without one leaves the flag set.
    connect(this, &QComboBox::activated, this, [this] {
        // Both flags are written so that the order of the signal and the close does not matter:
        // before hidePopup, activated_ keeps it from reporting a cancel; after it, this line takes
        // the cancel back.
        SelectionCancelled = false;
        activated_ = true;
    });
}

int32_t TAdvComboBox::HighlightedIndex() const {
    if (!dropped_ || !view()) return currentIndex();
    return view()->currentIndex().isValid() ? view()->currentIndex().row() : -1;
}

void TAdvComboBox::showPopup() {
    ShellServices().PlaySoundEvent(SOUND_TOOLBAR_LIST_DROP);
    SelectionCancelled = false;
    activated_ = false;
    dropped_ = true;
    if (OnDropDown) OnDropDown();
    TComboBoxW::showPopup();
}

void TAdvComboBox::hidePopup() {
    // The list shows its own highlight; Qt makes it the selection only when an item is
    // activated, so an abandoned highlight never reaches the selection.
    const bool wasDropped = dropped_;
    // Guarded by wasDropped, so hiding a list that is already closed neither changes the result of
    // the last close nor raises OnCloseUp again.
    if (wasDropped) SelectionCancelled = !activated_;
    dropped_ = false;
    if (wasDropped && OnCloseUp) OnCloseUp();
    TComboBoxW::hidePopup();
}

void TAdvComboBox::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && !dropped_ &&
        !(event->modifiers() & Qt::AltModifier)) {
        // Returning without the base class keeps the selection where it is; the base would move it
        // on a plain Up or Down.
        showPopup();
        return;
    }
    TComboBoxW::keyPressEvent(event);
}

QRect ComboHintRect(const QRect& combo, int32_t listWidth, int32_t hintWidth, int32_t hintHeight,
                    const QRect& monitor) {
    int32_t left = combo.left() + listWidth;
    // With a monitor 1920 wide, a combo at 1500 of width 200 and a hint of 300, the right side
    // would end at 2000, so the hint starts at 1200. A combo in the left half keeps its hint on
    // the right even when it passes the edge.
    if (left + hintWidth > monitor.left() + monitor.width() &&
        combo.left() + combo.width() / 2 > monitor.left() + monitor.width() / 2)
        left = combo.left() - hintWidth;
    return QRect(left, combo.top() + combo.height(), hintWidth, hintHeight);
}

TAdvComboBox::~TAdvComboBox() {
    for (TComboBoxHint* hint : findChildren<TComboBoxHint*>(Qt::FindDirectChildrenOnly))
        delete hint;
}

TComboBoxHint::TComboBoxHint(TAdvComboBox& combo, TPaintHandler paintHandler, int32_t height,
                             int32_t width)
    : QWidget(&combo, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      HintWidth(width), HintHeight(height), Combo(combo), paintHandler_(std::move(paintHandler)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    combo.OnDropDown = [this] { ShowHint(); };
    combo.OnCloseUp = [this] { HideHint(); };
}

TComboBoxHint::~TComboBoxHint() {
    // Destroyed while the list is open: the idle work and the combo must not call a hint
    // that is gone.
    HideHint();
    // These writes need the combo's members alive. The QWidget destructor would free child windows
    // only after those members are gone, hence the deletion in the combo's own destructor.
    Combo.OnDropDown = nullptr;
    Combo.OnCloseUp = nullptr;
}

void TComboBoxHint::ShowHint() {
    uint32_t page = 0xFFFFFF;
    if (ColorManager()) page = ColorManager()->Current()[crPageBackground];
    QPalette colors = palette();
    // The colour holds red in its lowest byte: 0x0000FF is pure red.
    colors.setColor(QPalette::Window, QColor(page & 0xFF, (page >> 8) & 0xFF, (page >> 16) & 0xFF));
    setPalette(colors);
    setAutoFillBackground(true);
    const int32_t listWidth = std::max(Combo.width(), Combo.view() ? Combo.view()->width() : 0);
    setGeometry(ComboHintRect(QRect(Combo.mapToGlobal(QPoint(0, 0)), Combo.size()), listWidth,
                              HintWidth, HintHeight, MainMonitorRect()));
    show();
    raise();
    // Qt's idle moment: the event loop is about to wait.
    if (!idleHook_)
        if (auto* dispatcher = QAbstractEventDispatcher::instance())
            idleHook_ = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                                [this] { IdleStep(); });
}

void TComboBoxHint::HideHint() {
    if (idleHook_) disconnect(idleHook_);
    idleHook_ = {};
    hide();
}

void TComboBoxHint::IdleStep() {
    const int32_t index = Combo.HighlightedIndex();
    // update() posts an event that wakes the loop, so repainting without a change would keep the
    // loop from ever resting.
    if (index == LastIndex) return;
    LastIndex = index;
    update();
}

void TComboBoxHint::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (paintHandler_) {
        paintHandler_(painter, rect(), Combo.HighlightedIndex());
        return;
    }
    painter.setPen(palette().color(QPalette::WindowText));
    const int32_t index = Combo.HighlightedIndex();
    if (index >= 0)
        painter.drawText(rect().adjusted(2, 0, -2, 0), Qt::AlignVCenter, Combo.itemText(index));
}

} // namespace vel
