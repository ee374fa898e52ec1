#pragma once
// "Insert Page Numbers": where the automatic page numbers go (header or footer, alignment,
// the first page), with a picture of the page; "&Format..." runs the page-numbering format
// command, after which Cancel reads "Close" when that changed the document.

#include "engine/ops/PageNumbers.h"
#include "ui/gui/Forms.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace vel {

class TPageNumForm : public TStdDlgForm {
public:
    explicit TPageNumForm(const TPageNumberPlacement& placement);

    QComboBox* PosCmbBx = nullptr;
    QComboBox* AlignCmbBx = nullptr;
    QCheckBox* FirstPageChkBx = nullptr;
    QGroupBox* PreviewGrpBx = nullptr;
    QLabel* PreviewImg = nullptr;
    QPushButton* FmtBtn = nullptr;
    bool PreviewFacing = false; // the last picture showed two facing pages

    void ControlChange();
    void FmtBtnClick();
};

// Edits the placement; true on OK, with the record written from the controls.
bool EditPageNumberPlacement(TPageNumberPlacement& placement);

// How "&Format..." runs the page-numbering format command; true when the command performed an
// operation on the document. Unset: the command is not available and nothing is done.
void SetPageNumberFormatRunner(std::function<bool()> runner);

} // namespace vel
