/*
 * Shows the current writing target in a check box, an amount and a unit, and applies the new
 * choice to the document and the options when OK is pressed. The check box decides whether the
 * amount and unit can be edited and whether the amount is validated. The form itself changes no
 * settings: it hands its choice to the function that opened it.
 */
#include "dialogs/gui/TargetForm.h"

#include "core/Settings.h"
#include "dialogs/gui/DialogBase.h"
#include "ui/gui/ValidCmp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vel {

TTargetForm::TTargetForm(const TWritingTargetChoice& current) : TStdDlgForm(330, 220) {
    setWindowTitle("Writing Target");
    SetHelpTopic(20030);
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    ChkBx = new QCheckBox("&Set the target amount of text that you want to add to the document:",
                          body);
    QFont bold = ChkBx->font();
    bold.setBold(true);
    ChkBx->setFont(bold);
    layout->addWidget(ChkBx);
    auto* row = new QHBoxLayout;
    Edt = new TUpDownEdit(body);
    Edt->SetNrOfDigitsAfterSeparator(0);
    Edt->Min = MinWritingTarget;
    Edt->Max = MaxWritingTarget;
    Edt->Increment = 10;
    row->addWidget(Edt);
    row->addSpacing(Edt->UpDown->width() + 2);
    CmbBx = new QComboBox(body);
    // The order is the unit number: the index goes into the choice unchanged.
    CmbBx->addItems({"characters (without spaces)", "characters (with spaces)", "words"});
    row->addWidget(CmbBx);
    row->addStretch();
    layout->addLayout(row);
    auto* note = new QLabel("Progress towards the target will be indicated through the "
                            "corresponding section of the status bar.",
                            body);
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addStretch();
    ChkBx->setChecked(current.Set);
    Edt->SetValue(current.Amount);
    // A unit outside 0 to 2 is brought to the nearest entry, so 5 shows as "words".
    CmbBx->setCurrentIndex(std::clamp(current.Unit, 0, 2));
    connect(ChkBx, &QCheckBox::clicked, this, [this] { ChkBxClick(); });
    // setChecked does not emit clicked, so the enabled state is set once by hand.
    ChkBxClick();
}

void TTargetForm::ChkBxClick() {
    const bool on = ChkBx->isChecked();
    Edt->setEnabled(on);
    CmbBx->setEnabled(on);
}

// The amount and unit are returned even when the box is unchecked, so callers must look at the
// first field.
TWritingTargetChoice TTargetForm::Choice() const {
    return {ChkBx->isChecked(), Edt->Value(), CmbBx->currentIndex()};
}

void TTargetForm::DlgButtonClick(QObject* sender) {
    if (TDlgButtons::KindOf(sender) == bkCancel) return;
    // With the target switched off the amount is greyed, so a bad number there does not block OK.
    if (ChkBx->isChecked() && !Edt->IsValueValid()) {
        SetModalResult(0);
        Edt->ReportInvalidValue();
        return;
    }
    TStdDlgForm::DlgButtonClick(sender);
}

bool ShowWritingTargetDialog(TDoc& doc) {
    TTargetForm form(CurrentWritingTarget(doc, Options()));
    if (form.ShowModal() != 1) return false;
    ApplyWritingTarget(doc, form.Choice(), Options());
    return true;
}

} // namespace vel
