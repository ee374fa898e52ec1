#pragma once
// The "Mark Index Entry" and "Modify Index Entry" dialog: writes the instruction of an XE
// field, the entry text (subentries after colons), a cross-reference, a bookmark whose pages
// form a page range, and bold or italic page numbers.

#include "ui/gui/Forms.h"

#include <cstdint>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace vel {

class TDoc;

extern const char* const IndexEntryHint;
extern const char* const MarkAllNeedsCurrentPageMessage;
extern const char* const IndexEntryEmptyMessage;
extern const char* const IndexEntryInvalidMessage;
extern const char* const CrossReferenceEmptyMessage;
extern const char* const NoBookmarkNameMessage;
extern const char* const UnknownIndexBookmarkQuestion;

// The dialog's results besides Cancel (2).
inline constexpr int32_t kIndexEntryMark = 1;
inline constexpr int32_t kIndexEntryMarkAll = 8;

class TXEForm : public TFormEx {
public:
    // Mode 0 marks a new entry, mode 1 modifies an existing one.
    TXEForm(TDoc& doc, const std::u16string& instruction, int32_t mode);

    QLineEdit* XEEdt = nullptr;
    QLabel* HintLbl = nullptr;
    QRadioButton* CrossRefRadBtn = nullptr;
    QLineEdit* CrossRefEdt = nullptr;
    QRadioButton* CurPageRadBtn = nullptr;
    QRadioButton* PageRangeRadBtn = nullptr;
    QComboBox* BookmarkCmbBx = nullptr;
    QCheckBox* BoldChkBx = nullptr;
    QCheckBox* ItalicChkBx = nullptr;
    TModalButton* MarkBtn = nullptr;
    TModalButton* MarkAllBtn = nullptr;
    TModalButton* CancelBtn = nullptr;

    // The instruction the controls describe, each argument escaped.
    std::u16string BuildInstruction() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ButtonClick(TModalButton* sender);
    bool Check(bool markAll);
    TDoc& doc_;
};

// Runs the dialog on the instruction; unless it is cancelled the instruction is replaced
// by the one the dialog built. The result is 1 (Mark, or OK in mode 1), 8 (Mark All) or
// 2 (Cancel).
int32_t ShowIndexEntryDialog(TDoc& doc, std::u16string& instruction, int32_t mode);

} // namespace vel
