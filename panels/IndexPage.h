#pragma once
// What the Control Board's index entries page decides without a widget: its rows (the XE
// fields of the document, each kept by handle with its instruction and the text shown), the
// entry highlighted for the caret, and the commands that change the entries. The document
// keeps the current entry and the list's top row (TFieldIndex).

#include "engine/model/ObjectHandles.h"
#include "panels/BookmarkPage.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class TDoc;
class TField;

struct TIndexRow {
    std::u16string Instruction;
    THandle Field = NO_HANDLE;
    std::u16string Display; // the entry, then "\r(" details ")" when it has any
};

inline constexpr const char16_t* kNoIndexEntriesRow = u"<No index entries in document>";

// The text a row shows for an XE instruction: the entry text, and on a second line after
// "\r" the cross-reference or page range and the page number format in parentheses.
std::u16string IndexEntryDisplayText(std::u16string_view instruction);

// The document's index entries in the order of the sort option.
std::vector<TIndexRow> BuildIndexRows(TDoc& doc);
// Whether two row lists show the same entries with the same instructions.
bool SameIndexRows(const std::vector<TIndexRow>& a, const std::vector<TIndexRow>& b);
// The XE field of a row when the document still has it; nullptr otherwise.
TField* IndexEntryOfRow(TDoc& doc, const TIndexRow& row);

// The row of the current entry, or when it is not listed the last entry (by position) at or
// before the caret, else the first after it; Reposition is then set.
THighlightedRow HighlightedIndexRow(TDoc& doc, const std::vector<TIndexRow>& rows, THandle current);

// Removes the fields as one undo step ("index"); false when nothing was removed.
bool DeleteIndexEntries(TDoc& doc, const std::vector<TField*>& fields);
// Gives an entry a new instruction as one undo step.
bool ChangeIndexEntry(TDoc& doc, TField* field, const std::u16string& instruction);

} // namespace vel
