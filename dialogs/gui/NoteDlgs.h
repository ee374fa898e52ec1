#pragma once
// "Footnote & Endnote" and "Convert Notes". The first chooses the kind of note to insert and
// edits the note settings of sections: where the notes stand, how they are numbered, from
// which number and when numbering restarts, the reference mark's character format and an
// optional custom mark. It comes in three variants: the full dialog, the settings only, and
// the section settings of one section (no scope, no custom mark, "OK" instead of "Apply").
// The second turns all footnotes into endnotes, all endnotes into footnotes, or swaps them.

#include "engine/model/Section.h"
#include "engine/ops/NoteCommands.h"
#include "ui/gui/Forms.h"

#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace vel {

class TDoc;
class TModalButton;
class TUpDownEdit;

// The symbol last picked for a custom mark, where the picker opens next time (program
// lifetime; an empty font is the symbol picker's own).
struct TNoteSymbolMemory {
    std::string Font;
    int32_t Code = 0;
};
TNoteSymbolMemory& NoteSymbolMemory();

// What ShowNoteDialog returns.
enum TNoteDialogResult : int32_t { ndInsert = 0, ndCancelled = 1, ndApply = 2 };

class TFootnoteFrm : public TFormEx {
public:
    TFootnoteFrm(TDoc* document, const TNoteSettings& footnotes, const TNoteSettings& endnotes,
                 bool settingsOnly, bool sectionMode, const TInsertNote_Options& options);

    TNoteSettings Settings[2]; // footnotes, endnotes: the working copies
    TInsertNote_Options Options;
    uint8_t Kind = 1;
    int32_t Result = ndCancelled;

    QRadioButton* FootnoteRadBtn = nullptr;
    QRadioButton* EndnoteRadBtn = nullptr;
    QComboBox* FootnoteLocCmbBx = nullptr;
    QComboBox* EndnoteLocCmbBx = nullptr;
    QComboBox* FormatCmbBx = nullptr;
    TUpDownEdit* StartEdt = nullptr;
    QComboBox* NumberingCmbBx = nullptr;
    QLabel* MarkLbl = nullptr;
    QLineEdit* MarkEdt = nullptr;
    TModalButton* SymbolBtn = nullptr;
    TModalButton* FontBtn = nullptr;
    QLabel* ApplyToLbl = nullptr;
    QComboBox* ApplyToCmbBx = nullptr;
    TModalButton* InsertBtn = nullptr;
    TModalButton* ApplyBtn = nullptr;
    TModalButton* CancelBtn = nullptr;
    TModalButton* ConvertBtn = nullptr;

    int32_t ApplyToCode() const;
    bool SymbolPicked() const { return symbolPicked_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillControls();
    void ControlChanged();
    void MarkTyped();
    void FontClick();
    void SymbolClick();
    void Close(int32_t result);
    void ConvertClick();

    TDoc* document_;
    bool filling_ = false;
    bool symbolPicked_ = false;
};

// Result ndInsert, ndApply or ndCancelled. On Insert and Apply the settings, the options (with
// the kind and the custom mark) and, outside section mode, the Apply-to code come back, and
// the code is remembered for the next call.
int32_t ShowNoteDialog(TDoc* document, TNoteSettings& footnotes, TNoteSettings& endnotes,
                       bool settingsOnly, bool sectionMode, TInsertNote_Options& options,
                       int32_t& applyTo);

class TConvertNotesForm : public TStdDlgForm {
public:
    explicit TConvertNotesForm(TDoc& document);
    QRadioButton* ToEndnotesRadBtn = nullptr;
    QRadioButton* ToFootnotesRadBtn = nullptr;
    QRadioButton* SwapRadBtn = nullptr;
};

// Converts the notes of the document as the user chooses, one undo step; true when notes
// were converted.
bool ShowConvertNotesDialog(TDoc& document);

// The Apply-to code the dialog remembers for the program's lifetime (255: none yet).
int32_t& RememberedNoteApplyTo();

} // namespace vel
