// TDoc: which table, row and cell a paragraph belongs to. A row is its cells' paragraphs,
// each cell ended by a cell-end mark, followed by a paragraph that holds only the row-end
// mark; a table is the run of consecutive table paragraphs of a story.

#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/TableRow.h"

#include <algorithm>

namespace vel {

namespace {

// An empty paragraph has no last byte, so it gives 0 instead of reading before the buffer.
uint8_t LastCompanion(const TPar& p) {
    return p.CharCount() > 0 ? p.Companion.Bytes()[p.CharCount() - 1] : 0;
}

bool EndsCell(const TPar& p) {
    const uint8_t last = LastCompanion(p);
    return last == scCellEnd || last == scRowEnd;
}

} // namespace

// Walks forward to the row's row-end paragraph, whose run buffer holds the row's handle. Returns
// nullptr when the table stops before a row end or the record is missing.
TTableRow* TDoc::GetTableRow(int32_t paragraph) const {
    for (int32_t i = std::max(0, paragraph); i < ParagraphCount(); ++i) {
        const TPar& p = *Paragraphs[static_cast<size_t>(i)];
        if (!p.Format[paInTable]) return nullptr;
        if (LastCompanion(p) != scRowEnd) continue;
        const uint8_t* b = p.RunBuffer.Bytes();
        // Only the trailing records whose last byte is 1 are searched, from the back; the first
        // other record ends the search.
        for (int32_t o = p.RunBuffer.Size - RECORD_SIZE; o >= 0 && b[o + RECORD_SIZE - 1] == 1;
             o -= RECORD_SIZE) {
            if (b[o] == 0 && RecordCode(b + o) == ccRowEnd)
                return TTableRow::ResolveFor(static_cast<THandle>(RecordValue(b + o)), this).Own();
        }
        return nullptr;
    }
    return nullptr;
}

// Counts the cell ends between the row start and the paragraph, so the index is zero-based and
// shared by all paragraphs of a cell. With cells of two and one paragraphs at 0 to 2 and the row
// end at 3, the results are 0, 0, 1 and, for the row end, 2, the number of cells.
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

bool TDoc::IsRowEndParagraph(int32_t paragraph) const {
    const TPar* p = GetParagraph(paragraph);
    return p && p->Format[paInTable] && LastCompanion(*p) == scRowEnd;
}

// For a row-end paragraph the range is that paragraph alone: the backward walk is skipped and the
// forward walk halts at once. out is written only on success.
bool TDoc::GetCellRange(int32_t paragraph, TDocRange& out) const {
    const TPar* p = GetParagraph(paragraph);
    if (!p || !p->Format[paInTable]) return false;
    const int32_t storyFirst = GetStoryFirstParagraph(GetStoryOfParagraph(paragraph));
    const int32_t storyLast = GetStoryLastParagraph(GetStoryOfParagraph(paragraph));
    int32_t first = paragraph;
    if (LastCompanion(*p) != scRowEnd)
        while (first > storyFirst) {
            const TPar& before = *Paragraphs[static_cast<size_t>(first - 1)];
            if (!before.Format[paInTable] || EndsCell(before)) break;
            --first;
        }
    int32_t last = paragraph;
    while (last < storyLast && !EndsCell(*Paragraphs[static_cast<size_t>(last)]) &&
           Paragraphs[static_cast<size_t>(last + 1)]->Format[paInTable])
        ++last;
    MakeFragment(first, 0, last, Paragraphs[static_cast<size_t>(last)]->CharCount(), out);
    return true;
}

bool TDoc::GetRowRange(int32_t paragraph, TDocRange& out) const {
    const TPar* p = GetParagraph(paragraph);
    if (!p || !p->Format[paInTable]) return false;
    const int32_t story = GetStoryOfParagraph(paragraph);
    const int32_t storyFirst = GetStoryFirstParagraph(story);
    const int32_t storyLast = GetStoryLastParagraph(story);
    int32_t first = paragraph;
    while (first > storyFirst) {
        const TPar& before = *Paragraphs[static_cast<size_t>(first - 1)];
        // A row end or a paragraph outside the table halts this walk but a cell end does not, so
        // it passes over the row's earlier cells.
        if (!before.Format[paInTable] || LastCompanion(before) == scRowEnd) break;
        --first;
    }
    int32_t last = paragraph;
    while (last < storyLast && LastCompanion(*Paragraphs[static_cast<size_t>(last)]) != scRowEnd &&
           Paragraphs[static_cast<size_t>(last + 1)]->Format[paInTable])
        ++last;
    MakeFragment(first, 0, last, Paragraphs[static_cast<size_t>(last)]->CharCount(), out);
    return true;
}

bool TDoc::GetTableRange(int32_t paragraph, TDocRange& out) const {
    TDocRange range;
    if (GetTableRows(paragraph, range) == nullptr) return false;
    out = range;
    return true;
}

// Answers from the cache when an entry covers the paragraph, else finds the table's bounds inside
// the story, gathers its rows and caches both. The pointer leads into the cache entry and must not
// be used after that entry is gone. Entries are matched by paragraph number, so they hold only as
// long as the numbering does.
const std::vector<TTableRow*>* TDoc::GetTableRows(int32_t paragraph, TDocRange& range) const {
    const TPar* p = GetParagraph(paragraph);
    if (!p || !p->Format[paInTable]) return nullptr;
    for (const TTableCacheEntry& entry : TableCache)
        if (entry.Range.Start.Par <= paragraph && paragraph <= entry.Range.End.Par) {
            range = entry.Range;
            return &entry.Rows;
        }
    const int32_t story = GetStoryOfParagraph(paragraph);
    const int32_t storyFirst = GetStoryFirstParagraph(story);
    const int32_t storyLast = GetStoryLastParagraph(story);
    int32_t first = paragraph, last = paragraph;
    while (first > storyFirst && Paragraphs[static_cast<size_t>(first - 1)]->Format[paInTable])
        --first;
    while (last < storyLast && Paragraphs[static_cast<size_t>(last + 1)]->Format[paInTable])
        ++last;
    TTableCacheEntry entry;
    MakeFragment(first, 0, last, Paragraphs[static_cast<size_t>(last)]->CharCount(), entry.Range);
    // GetTableRow needs no walk here, as i is the row-end paragraph. A row whose handle cannot be
    // resolved is left out, so Rows can be shorter than the number of row ends.
    for (int32_t i = first; i <= last; ++i)
        if (LastCompanion(*Paragraphs[static_cast<size_t>(i)]) == scRowEnd)
            if (TTableRow* row = GetTableRow(i)) entry.Rows.push_back(row);
    TableCache.push_back(std::move(entry));
    range = TableCache.back().Range;
    return &TableCache.back().Rows;
}

} // namespace vel
