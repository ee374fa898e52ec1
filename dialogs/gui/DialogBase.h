#pragma once
// Pieces every dialog of this folder uses: the number box as the data manager sees it, the
// wiring of a control's change signal to the manager, and the area above the button row
// that a dialog lays its controls out in.

#include "dialogs/DlgFormManager.h"
#include "ui/gui/ValidCmp.h"

#include <QString>

#include <string>
#include <string_view>

class QAbstractButton;
class QComboBox;
class QIcon;
class QLabel;
class QLineEdit;
class QListWidget;
class QWidget;

namespace vel {

class TStdDlgForm;

// A TValidationEdit for the data manager.
class TManagedValidationEdit : public TManagedEdit {
public:
    explicit TManagedValidationEdit(TValidationEdit* edit) : Edit(edit) {}
    TValidationEdit* Edit;
    const void* Control() const override { return Edit; }
    bool IsVisibleAndEnabled() const override;
    bool IsEmpty() const override;
    bool IsValueValid() const override { return Edit->IsValueValid(); }
    void ReportInvalidValue() override { Edit->ReportInvalidValue(); }
};

// Routes the control's change signal to the manager (its OnValueChanged for number boxes).
void ManageChanges(TDlgFormManager& manager, TValidationEdit* edit);
void ManageChanges(TDlgFormManager& manager, QAbstractButton* button);
void ManageChanges(TDlgFormManager& manager, QComboBox* combo);

// For dialogs that allow undefined values: the control's pop-up menu gets "Set &Undefined
// State", which makes the record word with that tag undefined (TDlgFormManager).
void AddUndefinedStateMenu(TDlgFormManager& manager, QWidget* control, int32_t tag);

// A widget filling the dialog's client area above the standard button row; the dialog grows
// to fit it when first shown.
QWidget* DialogBody(TStdDlgForm& form);
// Grows the dialog when the body's laid-out controls need more room than the design size
// gives (fonts differ from the ones the sizes were designed with); the button row keeps its
// place at the bottom right. DialogBody arranges it for the dialog's first showing.
void FitDialogToBody(TStdDlgForm& form, QWidget* body);
// A label whose "&" marks the buddy's accelerator.
QLabel* BuddyLabel(const char* caption, QWidget* buddy, QWidget* parent);
// A glyph of the toolbar image strip by its id; an empty icon when the strip lacks it.
QIcon ToolbarGlyph(int32_t id);

inline QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
inline std::string S(const QString& text) {
    return text.toStdString();
}
inline QString W(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace vel
