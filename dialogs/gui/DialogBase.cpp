#include "dialogs/gui/DialogBase.h"

#include "ui/WindowMetrics.h"
#include "ui/gui/Forms.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>

namespace vel {

bool TManagedValidationEdit::IsVisibleAndEnabled() const {
    // Visible on its page even while the page or the dialog is not shown.
    return !Edit->isHidden() && Edit->isEnabled();
}

bool TManagedValidationEdit::IsEmpty() const {
    return Edit->text().isEmpty();
}

void ManageChanges(TDlgFormManager& manager, TValidationEdit* edit) {
    edit->OnValueChanged = [&manager](TValidationEdit* sender) { manager.ControlChanged(sender); };
}

void ManageChanges(TDlgFormManager& manager, QAbstractButton* button) {
    QObject::connect(button, &QAbstractButton::toggled, button,
                     [&manager, button] { manager.ControlChanged(button); });
}

void ManageChanges(TDlgFormManager& manager, QComboBox* combo) {
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo,
                     [&manager, combo] { manager.ControlChanged(combo); });
}

void AddUndefinedStateMenu(TDlgFormManager& manager, QWidget* control, int32_t tag) {
    control->setProperty("Tag", tag);
    auto* action = new QAction("Set &Undefined State", control);
    QObject::connect(action, &QAction::triggered, control,
                     [&manager, tag] { manager.SetUndefinedState(tag); });
    control->addAction(action);
    control->setContextMenuPolicy(Qt::ActionsContextMenu);
}

QWidget* DialogBody(TStdDlgForm& form) {
    auto* body = new QWidget(&form);
    const int32_t rowHeight = ScaleByUIFont(8 + 22 + 8);
    body->setGeometry(0, 0, form.width(), form.height() - rowHeight);
    return body;
}

QLabel* BuddyLabel(const char* caption, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace vel
