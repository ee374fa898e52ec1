#pragma once
// TField: the object behind every marked range of a document (fields, bookmarks, the two
// halves of notes, header and footer texts, locked-selection marks). A start record (code 30)
// and an end record (code 31) in the run buffers refer to it by handle. The document owns it.

#include "engine/model/Formats.h"
#include "engine/model/ObjectHandles.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vel {

class TSection;
class TDoc;

enum TFieldKind : uint8_t {
    fkField = 0,
    fkBookmark = 1,
    fkNote = 2,           // the text of a footnote or endnote, in the notes story
    fkNoteReference = 3,  // the reference mark in the text; encloses the mark character
    fkNoteNumberMark = 4, // the note number shown at the start of the note text
    fkHeaderFooter = 5,
    fkLockedMark = 6,
};

// Word's field-type numbers, as far as the program names them.
enum TFieldType : uint8_t {
    ftXE = 4,
    ftIndex = 8,
    ftStyleRef = 10,
    ftTOC = 13,
    ftPage = 33,
    ftPageRef = 37,
    ftEQ = 49,
    ftSymbol = 57,
    ftSection = 65,
    ftSectionPages = 66,
    ftIncludePicture = 67,
    ftNoteRef = 72,
    ftHyperlink = 88,
};

inline constexpr int32_t FIELD_AUTO_NUMBERED = 0x1; // kind 3: shows the note number char 17
inline constexpr int32_t FIELD_HIDDEN_BOOKMARK = 0x2;
// Kind 0: the result stays as it is; updates pass the field over.
inline constexpr int32_t FIELD_LOCKED = 0x8;

class TField : public THandled<TField> {
public:
    explicit TField(uint8_t kind = fkField, uint8_t type = 0, TDoc* document = nullptr)
        : THandled(document), Kind(kind), Type(type) {}

    bool IsNoteKind() const {
        return Kind == fkNote || Kind == fkNoteReference || Kind == fkNoteNumberMark;
    }
    bool IsXE() const { return Kind == fkField && Type == ftXE; }
    bool IsSymbolField() const { return Kind == fkField && Type == ftSymbol; }
    bool IsAutoNumbered() const { return (Flags & FIELD_AUTO_NUMBERED) != 0; }
    bool IsLocked() const { return Kind == fkField && (Flags & FIELD_LOCKED) != 0; }

    // The name the field dialogs show; for unnamed types the keyword, or the instruction.
    std::string GetTypeName() const;
    // PAGEREF and NOTEREF fields with \h.
    bool HasHyperlinkSwitch() const;
    std::u16string ApplyCaseFormat(std::u16string_view text) const;
    // FormatNumberAs by the instruction's number switch, then the case switch.
    std::u16string FormatNumber(int32_t number, int32_t defaultStyle) const;
    // Empty for the value 0. The picture of \@, else the locale's short date (time for
    // type 32) picture.
    std::u16string FormatDate(uint32_t locale, double dateTime) const;
    // NOTEREF: the note reference at the start of the bookmark the instruction names, or at
    // the character before its end; nullptr when the bookmark is missing. The document's
    // field index is brought up to date first.
    TField* FindReferencedNote(TDoc& document) const;

    // Kind 3: stores the number and formats the mark text with the section's footnote or
    // endnote number format (by the note's endnote flag). True when the mark text changed.
    bool SetNoteNumber(const TSection* section, int32_t number);

    uint8_t Kind = fkField;
    TDocPosition Start; // filled by the field index
    TDocPosition End;
    TField* EnclosingAtStart = nullptr;
    TField* EnclosingAfterEnd = nullptr;
    uint8_t Type = 0;
    std::u16string Instruction;  // kind 0: the instruction; kind 1: the bookmark name
    int32_t Endnote = 0;         // kind 2: 1 for an endnote
    TField* Reference = nullptr; // kind 2: its note reference
    int32_t Number = 0;          // kind 3: the note's current number
    TField* Note = nullptr;      // kind 3: its note text holder
    int32_t Flags = 0;
    std::string ResultText;  // kind 3: the mark text; kind 4: copied from the reference
    int32_t ScratchPage = 0; // index entries: the page stored before an index is built
};

} // namespace vel
