#pragma once
// Small questions about paragraphs that the selection code asks everywhere. Indexes out of
// range answer as an empty paragraph outside tables would.

#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"

#include <cstdint>

namespace vel {

inline int32_t ParLength(const TDoc& doc, int32_t paragraph) {
    const TPar* p = doc.GetParagraph(paragraph);
    return p ? p->CharCount() : 0;
}

inline bool ParInTable(const TDoc& doc, int32_t paragraph) {
    const TPar* p = doc.GetParagraph(paragraph);
    return p && p->Format[paInTable] > 0;
}

// The companion byte of a character; 0 outside the paragraph.
inline uint8_t CompanionAt(const TDoc& doc, int32_t paragraph, int32_t offset) {
    const TPar* p = doc.GetParagraph(paragraph);
    return p && offset >= 0 && offset < p->CharCount() ? p->Companion.Bytes()[offset] : 0;
}

// The paragraph ends its cell (with a cell-end mark, or as the row-end paragraph).
inline bool EndsCell(const TDoc& doc, int32_t paragraph) {
    const uint8_t last = CompanionAt(doc, paragraph, ParLength(doc, paragraph) - 1);
    return ParInTable(doc, paragraph) && (last == scCellEnd || last == scRowEnd);
}

// The document holds table rows (asked on every selection change: no walk of the text).
inline bool DocumentHasTables(const TDoc& doc) {
    return !doc.Rows.empty();
}

inline bool SamePosition(const TDocPosition& a, const TDocPosition& b) {
    return ComparePositions(a, b) == 0;
}

} // namespace vel
