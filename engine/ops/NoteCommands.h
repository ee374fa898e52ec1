#pragma once
// Footnotes and endnotes: inserting one (a reference mark in the text, its text in a notes
// story) and turning notes into notes of the other kind; both as one undoable operation.
// Also the built-in styles those need, added to a document that lacks them.

#include "engine/model/Formats.h"
#include "engine/model/OpParams.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vel {

class TDoc;
class TField;

// What a new note is made of: the reference formats (23 words each; UNDEFINED_VALUE keeps
// the text's), the custom mark (empty: the automatic number), the symbol font of the mark
// (empty: plain text), the language whose character set that font takes when it is not a
// symbol font, and the kind (1 footnote, 2 endnote).
struct TInsertNote_Options {
    TCharFormat ReferenceFormats[2] = {UndefinedCharFormat, UndefinedCharFormat};
    std::u16string CustomMark;
    std::string SymbolFont;
    int32_t Language = 0;
    uint8_t Kind = 1;
};

// The built-in style numbers of note texts.
inline constexpr int32_t kFootnoteTextStyleId = 29;
inline constexpr int32_t kEndnoteTextStyleId = 43;

// The index of the document's built-in style of that number, imported from the program's
// default styles as part of the current operation when the document lacks it; -1 when the
// program knows no such style.
int32_t EnsureBuiltInStyle(TDoc& doc, int32_t builtInId);

// Why a note cannot go at the position (an empty text: it can): notes go into the main
// text only, never into a field result an update replaces.
std::string NoteRefusal(TDoc& doc, const TDocPosition& position);

// Operation 60: p0 the TInsertNote_Options. Operation 61: p0 a std::vector<TField*> of
// note texts (kind 2).
void InsertNoteCommand(TDoc& doc, const TOpParams& params);
void ConvertNotesCommand(TDoc& doc, const TOpParams& params);

} // namespace vel
