#pragma once
// The "Paragraph Format" dialog: edits one paragraph format for its caller (the Paragraph
// command, styles, the brush, find formats) on a working copy, bounded by the page setup
// of the section concerned. The dialog shows as "Left" where an outdented paragraph's
// first line starts, which is where the user sees the paragraph begin.

#include "dialogs/DlgFormManager.h"
#include "dialogs/gui/DialogBase.h"
#include "engine/model/Formats.h"
#include "engine/model/Section.h"
#include "ui/gui/Forms.h"

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;

namespace vel {

class TTriStateCheckBox;

inline constexpr uint8_t kParModeOutlineFixed = 2;
inline constexpr int32_t kAutoSpacing = -20;

class TParFormatForm : public TStdDlgForm {
public:
    TParFormatForm(const TParFormat& format, const TPageSetup& setup, uint8_t mode,
                   int32_t helpTopic);

    TParFormat Format; // the working copy
    TPageSetup Setup;
    uint8_t Mode;
    bool MultipleMode = true; // the line-spacing box holds lines, not points
    TDlgFormManager Manager;

    QTabWidget* Pages = nullptr;
    QComboBox* AlignCmbBx = nullptr;
    QComboBox* OutlineLvlCmbBx = nullptr;
    TUpDownEdit* LIUpDnEdt = nullptr;
    TUpDownEdit* RIUpDnEdt = nullptr;
    QComboBox* FICmbBx = nullptr;
    TUpDownEdit* FIUpDnEdt = nullptr;
    TUpDownEdit* SpaceBeforeUpDnEdt = nullptr;
    TUpDownEdit* SpaceAfterUpDnEdt = nullptr;
    QComboBox* LineSpacingCmbBx = nullptr;
    TUpDownEdit* LineSpacingValUpDnEdt = nullptr;
    TTriStateCheckBox* ContextSpaceChkBx = nullptr;
    TTriStateCheckBox* KeepWithNextChkBx = nullptr;
    TTriStateCheckBox* KeepIntactChkBx = nullptr;
    TTriStateCheckBox* PageBreakChkBx = nullptr;
    TTriStateCheckBox* WidowOrphanChkBx = nullptr;
    TTriStateCheckBox* DontHyphChkBx = nullptr;
    QPushButton* DefaultBtn = nullptr;
    QPushButton* TabsBtn = nullptr;
    QPushButton* CopyBtn = nullptr;
    QPushButton* PasteBtn = nullptr;

    void SetLineSpacingMode(bool multiple);
    void DlgButtonClick(QObject* sender) override;

private:
    void BuildIndentsPage(QWidget* page);
    void BuildBreaksPage(QWidget* page);
    void BuildButtons(QWidget* body);
    void Wire();
    int32_t TextWidth() const;
    int32_t ShownLeft() const;

    void GetDataFromControls(const void* sender);
    void ReadLengths();
    void ReadLineSpacing();
    void SetDataToControls();
    void ShowLengths();
    void ShowLineSpacing();
    void ShowEdit(TValidationEdit* edit, int32_t word, bool empty, int32_t value);
    void FICmbBxChange();
    void FIChanged();
    void LineSpacingCmbBxChange();
    void SetUndefined(int32_t tag);
    void DefaultClick();
    void TabClick();
    void CopyClick();
    void PasteClick();

    bool Undefinable() const { return (Mode & 1) != 0; }
    bool HasValue(TValidationEdit* edit) const;
    std::array<std::unique_ptr<TManagedValidationEdit>, 6> managed_;
};

// Runs the dialog on a copy of the format; on OK all 20 words come back.
bool EditParagraphFormat(TParFormat& format, const TPageSetup& setup, uint8_t mode,
                         int32_t helpTopic = 0);

} // namespace vel
