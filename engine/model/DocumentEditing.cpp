// TDoc: what the editing engine needs of the model beyond the selection and format
// queries: placing the caret, and the table tests that editing makes.

#include "engine/model/Document.h"

#include "engine/model/Paragraph.h"

#include <algorithm>

namespace vel {

void TDoc::SetCaret(int32_t paragraph, int32_t offset) {
    paragraph = std::clamp(paragraph, 0, std::max(0, ParagraphCount() - 1));
    const TPar* p = GetParagraph(paragraph);
    Caret = {paragraph, std::clamp(offset, 0, p ? p->CharCount() : 0), 0, 0};
    if (p && p->IsLaidOut()) LocatePosition(Caret, false);
    SetFlag(flTypingFormatPending, false);
    UpdateSelectionFormat();
}

bool TDoc::RangeCrossesTableRow(const TDocRange& range) const {
    // A boundary strictly inside a row cuts it.
    auto cutsRow = [&](const TDocPosition& p) {
        TDocRange row;
        return GetRowRange(p.Par, row) && ComparePositions(p, row.Start) > 0 &&
               ComparePositions(p, row.End) < 0;
    };
    if (!cutsRow(range.Start) && !cutsRow(range.End)) return false;
    // Inside one cell, before its cell mark, the range is plain text.
    TDocRange cell;
    if (!GetCellRange(range.Start.Par, cell)) return true;
    const TDocPosition beforeMark{cell.End.Par, std::max(0, cell.End.Offset - 1), 0, 0};
    return ComparePositions(range.End, beforeMark) > 0;
}

void TDoc::SkipRowEndAtCaret() {
    if (IsRowEndParagraph(Caret.Par) && Caret.Par + 1 < ParagraphCount())
        Caret = {Caret.Par + 1, 0, 0, 0};
}

} // namespace vel
