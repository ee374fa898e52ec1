// TDoc: which row and cell of a table a paragraph belongs to.

#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/TableRow.h"

#include <algorithm>

namespace vel {

namespace {

uint8_t LastCompanion(const TPar& p) {
    return p.CharCount() > 0 ? p.Companion.Bytes()[p.CharCount() - 1] : 0;
}

} // namespace

TTableRow* TDoc::GetTableRow(int32_t paragraph) const {
    for (int32_t i = std::max(0, paragraph); i < ParagraphCount(); ++i) {
        const TPar& p = *Paragraphs[static_cast<size_t>(i)];
        if (!p.Format[paInTable]) return nullptr;
        if (LastCompanion(p) != scRowEnd) continue;
        const uint8_t* b = p.RunBuffer.Bytes();
        for (int32_t o = p.RunBuffer.Size - RECORD_SIZE; o >= 0 && b[o + RECORD_SIZE - 1] == 1;
             o -= RECORD_SIZE) {
            if (b[o] == 0 && RecordCode(b + o) == ccRowEnd)
                return TTableRow::ResolveFor(static_cast<THandle>(RecordValue(b + o)), this).Own();
        }
        return nullptr;
    }
    return nullptr;
}

int32_t TDoc::GetCellIndex(int32_t paragraph) const {
    const TPar* p = GetParagraph(paragraph);
    if (!p || !p->Format[paInTable]) return -1;
    int32_t cells = 0;
    for (int32_t i = paragraph - 1; i >= 0; --i) {
        const TPar& before = *Paragraphs[static_cast<size_t>(i)];
        const uint8_t last = LastCompanion(before);
        if (!before.Format[paInTable] || last == scRowEnd) break;
        cells += last == scCellEnd;
    }
    return cells;
}

} // namespace vel
