#pragma once
// The "Index" dialog: the instruction of an INDEX field (indented or run-in, right-aligned
// page numbers with a tab leader, columns, the sorting language, letter headings) with a
// live preview of an index built from sample entries in the edited document's styles.

#include "ui/gui/Forms.h"

#include <cstdint>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QScrollArea;

namespace vel {

class TDoc;
class TUpDownEdit;

class TIndexForm : public TStdDlgForm {
public:
    TIndexForm(TDoc& doc, const std::u16string& instruction, bool columnsAllowed);

    QRadioButton* IndentedBtn = nullptr;
    QRadioButton* RunInBtn = nullptr;
    QCheckBox* AlignNumChkBx = nullptr;
    QComboBox* TabLeaderCmbBx = nullptr; // item data: the leader code
    TUpDownEdit* ColUpDnEdt = nullptr;   // 0 shows as "Auto"
    QComboBox* LangCmbBx = nullptr;      // item data: the language id
    QCheckBox* HChkBx = nullptr;
    QScrollArea* PreviewBox = nullptr;
    QLabel* PreviewImg = nullptr;

    // The instruction the controls describe. In preview mode "Auto" columns are the
    // current section's count; otherwise "Auto" writes no columns switch.
    std::u16string BuildInstruction(bool previewMode) const;
    void ControlChange();
    void DlgButtonClick(QObject* sender) override;

    int32_t RecentCount() const { return recentCount_; }
    int32_t PreviewBuilds = 0;
    // The paragraphs of the last preview's index, separated by carriage returns.
    std::u16string PreviewText;
    int32_t PreviewSectionColumns = 0; // the columns the last preview was laid out in

private:
    void ShowAutoColumns();
    void BuildPreview();
    TDoc& doc_;
    bool columnsAllowed_;
    int32_t recentCount_ = 0;
    int32_t bitmapWidth_ = 0;
    bool writing_ = false;
};

// Edits the instruction; true on OK, and the instruction is then the dialog's.
bool EditIndexField(TDoc& doc, std::u16string& instruction, bool columnsAllowed);

} // namespace vel
