/*
 * Gives each list item a check box with its own state, stored by row in a vector beside Qt's
 * items. A delegate paints the box from that state and shifts the text past it, while the key and
 * mouse handlers pass the user's toggles through ToggleState to SetState. The strip of CheckWidth
 * + 2 pixels is shared by painting, size hint, repainting and hit test, so it must stay the same
 * in all of them.
 */
#include "ui/gui/CheckListBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>

namespace vel {

namespace {

// Draws the box in the strip left of the text, then the text moved past the strip.
class TCheckItemDelegate : public QStyledItemDelegate {
public:
    explicit TCheckItemDelegate(TCheckListBox& box) : QStyledItemDelegate(&box), box_(box) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const int strip = box_.CheckWidth + 2;
        QStyleOptionButton check;
        check.rect = QRect(option.rect.left() + (strip - box_.CheckWidth) / 2,
                           option.rect.top() + (option.rect.height() - box_.CheckWidth) / 2,
                           box_.CheckWidth, box_.CheckHeight);
        const uint8_t state = box_.GetState(index.row());
        check.state = state == 0 ? QStyle::State_Off : QStyle::State_On;
        // State 2 is drawn on but not enabled, which gives the greyed check.
        if (state != 2) check.state |= QStyle::State_Enabled;
        box_.style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, &box_);
        // Only a copy is narrowed, so the base class paints text and selection beside the box and
        // not over it.
        QStyleOptionViewItem text = option;
        text.rect.setLeft(option.rect.left() + strip);
        QStyledItemDelegate::paint(painter, text, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.rwidth() += box_.CheckWidth + 2;
        size.setHeight(std::max(size.height(), box_.CheckHeight + 2));
        return size;
    }

private:
    TCheckListBox& box_;
};

} // namespace

TCheckListBox::TCheckListBox(QWidget* parent) : QListWidget(parent) {
    CheckWidth = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
    CheckHeight = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
    // The view does not own its delegate; the box passed as parent frees it.
    setItemDelegate(new TCheckItemDelegate(*this));
}

uint8_t TCheckListBox::GetState(int32_t index) {
    if (index < 0) return 0;
    // Even a read enlarges the vector: asking for row 4 of an empty one makes five zeros.
    if (static_cast<size_t>(index) >= States.size()) States.resize(index + 1, 0);
    return States[index];
}

QRect TCheckListBox::CheckRect(int32_t index) const {
    QRect rect = visualItemRect(item(index));
    rect.setWidth(CheckWidth + 2);
    return rect;
}

void TCheckListBox::SetState(int32_t index, uint8_t state) {
    // GetState has also made room for the index, so the write below stays in range.
    if (index < 0 || GetState(index) == state) return;
    States[index] = state;
    // A state may be set before its item exists; only the repaint is skipped then.
    if (item(index)) viewport()->repaint(CheckRect(index));
}

void TCheckListBox::ToggleState(int32_t index) {
    SetState(index, GetState(index) == 0 ? 1 : 0);
    // Raised after the state is stored, so the handler reads the new one.
    if (OnClickCheck) OnClickCheck(this);
}

void TCheckListBox::keyPressEvent(QKeyEvent* event) {
    // The base class goes first, so the row it makes current is the one toggled.
    QListWidget::keyPressEvent(event);
    if (event->key() == Qt::Key_Space && currentRow() >= 0) ToggleState(currentRow());
}

void TCheckListBox::mousePressEvent(QMouseEvent* event) {
    QListWidget::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    if (!index.isValid()) return;
    // Measured from the item's left edge, so it holds when the list is scrolled sideways. With a
    // box 13 wide, offsets up to 14 toggle and 15 only selects.
    if (at.x() - visualRect(index).left() < CheckWidth + 2) ToggleState(index.row());
}

} // namespace vel
