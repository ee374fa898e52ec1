#pragma once
// "Writing Target": sets how much text the writer wants to add to the document.

#include "dialogs/settings/WritingTarget.h"
#include "ui/gui/Forms.h"

class QCheckBox;
class QComboBox;

namespace vel {

class TUpDownEdit;

class TTargetForm : public TStdDlgForm {
public:
    explicit TTargetForm(const TWritingTargetChoice& current);

    QCheckBox* ChkBx = nullptr;
    TUpDownEdit* Edt = nullptr;
    QComboBox* CmbBx = nullptr;

    void ChkBxClick();
    // The choice the controls show.
    TWritingTargetChoice Choice() const;
    void DlgButtonClick(QObject* sender) override;
};

// Opens the dialog for the document and applies OK; true when OK was pressed.
bool ShowWritingTargetDialog(TDoc& doc);

} // namespace vel
