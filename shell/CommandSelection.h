#pragma once
// What the enabling rules, check states and hints read of the command document's selection:
// whether there is one, whether it stands only on table row ends, whether a part of the
// document is locked, and the formats the selection has in common. They are worked out from
// the document's text each time they are asked, so they can never be stale.

#include "engine/model/Formats.h"

#include <cstdint>

namespace vel {

class TDoc;

// The document has a non-empty selection.
bool HasSelection(const TDoc& doc);
// The paragraph is the end-of-row mark of a table row.
bool IsRowEndParagraph(const TDoc& doc, int32_t paragraph);
// The caret stands on a row-end mark (no selection), or every selected character is one.
bool IsAtTableRowEnd(const TDoc& doc);
// A part of the document is locked (its field index is brought up to date first).
bool HasLockedSelection(TDoc& doc);

// The formats the selection has in common, UNDEFINED_VALUE in the words where it mixes
// values; without a selection, the formats at the caret. Paragraph, cell and row end marks
// do not count for the character format unless nothing else is selected.
struct TSelectionFormats {
    TCharFormat Character;
    TParFormat Paragraph;
};
TSelectionFormats GetSelectionFormats(const TDoc& doc);

} // namespace vel
