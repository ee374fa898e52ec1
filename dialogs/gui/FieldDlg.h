#pragma once
// The "Field" dialog: one of the 25 insertable document fields and its formatting, turned
// into the switch part of a field instruction. It serves Insert field (one new instruction)
// and the field menu's Modify Properties (the instructions of every selected field). The
// only change it makes to the document is the bookmark a chosen note gets for a NOTEREF
// field.

#include "core/ConstTables.h"
#include "ui/gui/Forms.h"

#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QRadioButton;
class QWidget;

namespace vel {

class TDoc;
class TField;

// Bits of a row's options in the table of insertable fields (core/ConstTables.h).
enum : int32_t {
    ifoNoCase = 0x01,
    ifoNumber = 0x02,
    ifoDate = 0x04,
    ifoTime = 0x08,
    ifoStyle = 0x10,
    ifoSearchDirection = 0x20,
    ifoBookmark = 0x40,
};
inline constexpr int32_t INSERTABLE_FIELD_COUNT = 25;

class TFieldForm : public TStdDlgForm {
public:
    TFieldForm(TDoc& doc, int32_t fieldType, const std::vector<std::u16string>& instructions);
    ~TFieldForm() override;

    QListWidget* FieldLstBx = nullptr;
    QLabel* Desc2Lbl = nullptr;
    QLabel* FormattingLbl = nullptr;
    QListWidget* CaseLstBx = nullptr;
    QListWidget* NumFmtLstBx = nullptr;
    QListWidget* DateFmtLstBx = nullptr;
    QListWidget* TimeFmtLstBx = nullptr;
    QListWidget* StyleLstBx = nullptr;
    QWidget* SearchPagePanel = nullptr;
    QRadioButton* SearchFromTopRadBtn = nullptr;
    QRadioButton* SearchFromBottomRadBtn = nullptr;
    QListWidget* BookmarkLstBx = nullptr;
    QCheckBox* HyperlinkChkBx = nullptr;
    QCheckBox* RelPosChkBx = nullptr;
    QWidget* NoteRefPanel = nullptr;
    QComboBox* NoteRefCmbBx = nullptr;
    QCheckBox* NoteRefInsFormattedChkBx = nullptr;
    QCheckBox* NoteRefInsHLinkChkBx = nullptr;
    QLabel* WhichNoteLbl = nullptr;
    QListWidget* FootnoteLstBx = nullptr;
    QListWidget* EndnoteLstBx = nullptr;

    const TInsertableField& Row() const;
    void DlgButtonClick(QObject* sender) override;
    // After OK: the chosen type and the switch text of every instruction.
    uint8_t ChosenType() const;
    std::vector<std::u16string> SwitchTexts();

private:
    void FillNotes();
    void UpdateControls();
    void LoadInstructions(int32_t fieldType);
    void SetDateSamples();
    std::u16string SwitchText(size_t n);
    TDoc& doc_;
    std::vector<std::u16string> instructions_;
    uint32_t language_ = 0;
    bool numberListClicked_ = false;
    std::vector<TField*> footnotes_, endnotes_;
};

// In: the field type to select (255 none) and one instruction per field edited (one empty
// text for a new field). Out on OK: the chosen type, and each instruction replaced by its
// new switch text (the text after the field name).
bool ShowFieldDialog(TDoc& doc, uint8_t& fieldType, std::vector<std::u16string>& instructions);

// The bookmark that encloses a note's reference mark: the innermost one there, or a new
// "_Ref%d" (the smallest free number) made around it. The caret stays where it was.
std::u16string EnsureNoteBookmark(TDoc& doc, TField* noteReference);

// A note's label in the note lists: its first paragraph's text, a custom mark in brackets
// before it, cut to 24 characters and "...".
std::u16string NoteLabel(TDoc& doc, TField* noteReference);

} // namespace vel
