// TDoc: the cells of tables as the selection sees them: their edges from the row records,
// vertically merged cells, the cells of a band of columns, and fragments cut at rows.

#include "engine/model/DocHelpers.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/TableRow.h"

#include <algorithm>
#include <climits>

namespace vel {

namespace {

bool IsTableParagraph(const TDoc& doc, int32_t paragraph) {
    const TPar* p = doc.GetParagraph(paragraph);
    return p && p->Format[paInTable] > 0;
}

// The cell holds part of the band, or both are the row-end "cell" that has no edges.
bool OverlapsBand(int32_t left, int32_t right, int32_t bandLeft, int32_t bandRight) {
    if (left == NO_CELL_EDGE && bandLeft == NO_CELL_EDGE) return true;
    // The far side of each test is strict, so a cell that only touches the band stays out: for a
    // band of 1000 to 3000, a cell of 3000 to 4000 fails all three tests. The tolerance lets rows
    // whose edges differ slightly still share a column.
    const bool leftInside =
        CompareWithTolerance(left, bandLeft) >= 0 && CompareWithTolerance(left, bandRight) < 0;
    const bool rightInside =
        CompareWithTolerance(right, bandLeft) > 0 && CompareWithTolerance(right, bandRight) <= 0;
    // Needed for a cell wider than the band, such as 0 to 5000 over 1000 to 3000, which has
    // neither edge inside it.
    const bool spans =
        CompareWithTolerance(left, bandLeft) <= 0 && CompareWithTolerance(right, bandRight) >= 0;
    return leftInside || rightInside || spans;
}

} // namespace

// Both edges stay NO_CELL_EDGE when the paragraph has no row record or its cell index lies outside
// the row's cells, so callers must test for that value before they compare edges.
void TDoc::GetCellEdges(int32_t paragraph, int32_t& left, int32_t& right) const {
    left = right = NO_CELL_EDGE;
    const TTableRow* row = GetTableRow(paragraph);
    const int32_t cell = GetCellIndex(paragraph);
    if (!row || cell < 0 || cell >= row->CellCountClamped()) return;
    const auto& cells = row->Format.Cells;
    // A record keeps only its right edge, so the left one comes from the cell before, or from the
    // row for cell 0. With LeftEdge 0 and right edges 2000 and 5000, cell 1 runs from 2000 to
    // 5000.
    left = cell == 0 ? row->Format.LeftEdge : cells[static_cast<size_t>(cell - 1)].RightEdge;
    right = cells[static_cast<size_t>(cell)].RightEdge;
}

// Zero-based number of the row within its table, or -1 outside a table. It counts the row ends
// before the paragraph, so a row-end paragraph still belongs to the row it closes: with row ends
// at 6 and 9, paragraph 6 gives 0 and paragraph 7 gives 1.
int32_t TDoc::GetRowOrdinal(int32_t paragraph) const {
    TDocRange table;
    if (!GetTableRange(paragraph, table)) return -1;
    int32_t ordinal = 0;
    for (int32_t p = table.Start.Par; p < paragraph; ++p)
        ordinal += IsRowEndParagraph(p);
    return ordinal;
}

// True only for a cell that continues a merge from above. The top cell of the merge has MergeFirst
// set and gives false, which is what ends the climb in GetMergedCellStart.
bool TDoc::IsInMergedCell(int32_t paragraph) const {
    const TTableRow* row = GetTableRow(paragraph);
    const int32_t cell = GetCellIndex(paragraph);
    if (!row || cell < 0 || cell >= row->CellCountClamped()) return false;
    const TCellRecord& record = row->Format.Cells[static_cast<size_t>(cell)];
    return record.Merged && !record.MergeFirst;
}

// Climbs row by row from a continuation cell to the cell that starts the merge and returns that
// cell's first paragraph. For a cell that continues nothing, the result is the first paragraph of
// the cell itself.
int32_t TDoc::GetMergedCellStart(int32_t paragraph) const {
    int32_t p = paragraph;
    // Each step goes one row up, so the walk ends at the table's first row at the latest.
    while (IsInMergedCell(p)) {
        int32_t left = 0, right = 0;
        GetCellEdges(p, left, right);
        TDocRange row, table;
        if (!GetRowRange(p, row) || !GetTableRange(p, table) || row.Start.Par <= table.Start.Par)
            break;
        TDocRange above;
        // The paragraph before a row's first one belongs to the row above; the check before has
        // made sure that the table has such a row.
        GetRowRange(row.Start.Par - 1, above);
        int32_t found = -1;
        for (int32_t q = above.Start.Par; q <= above.End.Par && found < 0;) {
            TDocRange cell;
            if (!GetCellRange(q, cell)) break;
            int32_t l = 0, r = 0;
            GetCellEdges(q, l, r);
            // The cell above is found by its left edge, not by its index, because rows of one
            // table may be divided into different numbers of cells.
            if (l != NO_CELL_EDGE && EqualWithTolerance(l, left)) found = q;
            q = cell.End.Par + 1;
        }
        // With no cell at that edge above, the merge is taken to start at the last cell reached.
        if (found < 0) break;
        p = found;
    }
    TDocRange cell;
    return GetCellRange(p, cell) ? cell.Start.Par : p;
}

// Collects the cells that overlap the band, one range per cell, from rows firstRow to lastRow
// counted from 0 at the table's start. INT32_MIN as firstRow takes every row and leaves lastRow
// unused. The fragment comes from Allocate, and the caller has to release it, for instance by
// holding it in a TPooledFragment.
TCompoundFragment* TDoc::CollectColumnCells(const TDocRange& table, int32_t firstRow,
                                            int32_t bandLeft, int32_t bandRight,
                                            int32_t lastRow) const {
    // The edges are the rows' as they stand: callers that need the ones layout fits to the
    // page lay the table out first.
    TCompoundFragment* cells = TCompoundFragment::Allocate();
    cells->SetCount(0);
    const int32_t last = std::min(table.End.Par, ParagraphCount() - 1);
    int32_t ordinal = 0;
    for (int32_t p = std::max(0, table.Start.Par); p <= last; ++ordinal) {
        TDocRange row;
        if (!GetRowRange(p, row)) break;
        if (firstRow == INT32_MIN || (ordinal >= firstRow && ordinal <= lastRow)) {
            // The walk includes the row-end paragraph, so a band whose left edge is NO_CELL_EDGE
            // can collect the row ends.
            for (int32_t q = row.Start.Par; q <= row.End.Par;) {
                TDocRange cell;
                if (!GetCellRange(q, cell)) break;
                int32_t left = 0, right = 0;
                GetCellEdges(q, left, right);
                if (OverlapsBand(left, right, bandLeft, bandRight))
                    cells->Insert(cells->GetCount(), cell);
                q = cell.End.Par + 1;
            }
        }
        p = row.End.Par + 1;
    }
    if (cells->GetCount() == 0) cells->Clear();
    return cells;
}

// Cuts each range at the row ends and leaves the row-end paragraphs out. With cells in paragraphs
// 4, 5, 7 and 8 and row ends at 6 and 9, a range from the start of 4 to the end of 8 becomes 4 to
// 5 and 7 to 8. The caller releases the result.
TCompoundFragment* TDoc::SplitFragmentsAtRows(const TCompoundFragment& fragment) const {
    TCompoundFragment* pieces = TCompoundFragment::Allocate();
    pieces->SetCount(0);
    auto add = [&](const TDocPosition& start, const TDocPosition& end) {
        // Drops empty and backward pieces. A range that starts on row end 6 would first give a
        // piece from 6 back to the end of 5, so a selection of row ends alone leaves nothing.
        if (ComparePositions(start, end) < 0) pieces->Insert(pieces->GetCount(), {start, end});
    };
    for (int32_t i = 0; i < fragment.GetCount(); ++i) {
        const TDocRange& range = fragment.GetItem(i);
        if (IsFragmentEmpty(range)) continue;
        TDocPosition start = range.Start;
        const int32_t last = std::min(range.End.Par, ParagraphCount() - 1);
        for (int32_t p = std::max(0, range.Start.Par); p <= last; ++p) {
            if (!IsTableParagraph(*this, p) || !IsRowEndParagraph(p)) continue;
            const TPar* before = GetParagraph(p - 1);
            if (before) add(start, {p - 1, before->CharCount()});
            start = {p + 1, 0};
        }
        add(start, range.End);
    }
    if (pieces->GetCount() == 0)
        pieces->Clear();
    else
        pieces->Normalize();
    return pieces;
}

} // namespace vel
