// TDoc: table queries over rows and columns: cells by distance, the column grid, vertically
// merged cells, blocks of whole cells and the kind of a table selection, and the column
// limit. The row records (TTableRow) give the edges; the paragraphs give the cells.

#include "engine/model/CompoundFragment.h"
#include "engine/model/DocHelpers.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/TableQueries.h"
#include "engine/model/TableRow.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <climits>
#include <map>

namespace vel {

// ---- row records ----

int32_t CellLeftEdge(const TTableRow& row, int32_t cell) {
    // Indices past the last cell are clamped: in a row of three cells, index 3 or more gives the
    // right edge of cell 2, which is the right edge of the row.
    if (cell <= 0) return row.Format.LeftEdge;
    const int32_t before = std::min(cell, row.CellCountClamped()) - 1;
    return row.Format.Cells[static_cast<size_t>(before)].RightEdge;
}

// Compares the column edges of two equally long runs of cells. The runs may start at different
// indices: cells 1 to 2 of a row with edges 0, 1000, 2000, 3000 match cells 0 to 1 of a row that
// starts at 1000 and has right edges 2000 and 3000. An invalid span, including one with a negative
// index, matches nothing.
bool RowEdgesMatch(const TTableRow& a, const TTableRow& b, TCellSpan spanA, TCellSpan spanB) {
    auto valid = [](const TTableRow& row, TCellSpan span) {
        return span.First >= 0 && span.First <= span.Last && span.Last < row.CellCountClamped();
    };
    if (!valid(a, spanA) || !valid(b, spanB) || spanA.Length() != spanB.Length()) return false;
    for (int32_t k = 0; k < spanA.Length(); ++k) {
        const int32_t rightA = a.Format.Cells[static_cast<size_t>(spanA.Last - k)].RightEdge;
        const int32_t rightB = b.Format.Cells[static_cast<size_t>(spanB.Last - k)].RightEdge;
        if (!EqualWithTolerance(rightA, rightB)) return false;
    }
    // The loop has compared right edges only, so the outer left edge of the runs is still to be
    // checked.
    return EqualWithTolerance(CellLeftEdge(a, spanA.First), CellLeftEdge(b, spanB.First));
}

// Returns the distinct edges of all rows in ascending order, which the map's key order provides.
// Without merge, edges that differ by a single unit stay separate columns.
std::vector<int32_t> TableColumnGrid(const std::vector<TTableRow*>& rows, bool merge) {
    // Edge -> number of rows that have it.
    std::map<int32_t, int32_t> counts;
    for (const TTableRow* row : rows) {
        if (!row) continue;
        std::vector<int32_t> edges{row->Format.LeftEdge};
        for (int32_t c = 0; c < row->CellCountClamped(); ++c) {
            const int32_t right = row->Format.Cells[static_cast<size_t>(c)].RightEdge;
            // Layout spreads cells without an edge evenly; they add no edge of their own.
            if (right != UNDEFINED_VALUE) edges.push_back(right);
        }
        std::sort(edges.begin(), edges.end());
        // A row votes once for each edge, even when a cell of no width repeats it; otherwise the
        // counts would not be numbers of rows.
        edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
        for (int32_t e : edges)
            ++counts[e];
    }
    std::vector<std::pair<int32_t, int32_t>> grid(counts.begin(), counts.end());
    if (merge)
        for (int32_t i = static_cast<int32_t>(grid.size()) - 1; i > 0;) {
            auto& left = grid[static_cast<size_t>(i - 1)];
            auto& right = grid[static_cast<size_t>(i)];
            if (!EqualWithTolerance(left.first, right.first)) {
                --i;
                continue;
            }
            // Of two edges within tolerance, the one more rows use survives, and a tie keeps the
            // left one: an edge held by four rows beats a close one held by a single row.
            const bool keepLeft = left.second >= right.second;
            grid.erase(grid.begin() + (keepLeft ? i : i - 1));
            i -= 2;
        }
    std::vector<int32_t> values;
    values.reserve(grid.size());
    for (const auto& [edge, count] : grid)
        values.push_back(edge);
    return values;
}

bool IsBareCellRange(const TDocRange& range) {
    // Meant for the range of a whole cell, as the start offset is not looked at: the cell then has
    // one paragraph that is one character long.
    return range.Start.Par == range.End.Par && range.End.Offset == 1;
}

bool RowCanTakeCells(const TTableRow& row, int32_t added) {
    // The subtraction stands on the side of the constant so that a large added count cannot
    // overflow. A row may be filled up to exactly MAX_ROW_CELLS; a negative count is refused.
    return added >= 0 && row.Format.CellCount <= MAX_ROW_CELLS - added;
}

namespace {

bool SameSpot(const TDocPosition& a, const TDocPosition& b) {
    return a.Par == b.Par && a.Offset == b.Offset;
}

bool SameRange(const TDocRange& a, const TDocRange& b) {
    return SameSpot(a.Start, b.Start) && SameSpot(a.End, b.End);
}

// The cells of the row that holds the paragraph, left to right, without the row end.
std::vector<TDocRange> CellsOfRow(const TDoc& doc, int32_t paragraph) {
    std::vector<TDocRange> cells;
    TDocRange row;
    if (!doc.GetRowRange(paragraph, row)) return cells;
    for (int32_t q = row.Start.Par; q <= row.End.Par && !doc.IsRowEndParagraph(q);) {
        TDocRange cell;
        if (!doc.GetCellRange(q, cell)) break;
        cells.push_back(cell);
        q = cell.End.Par + 1;
    }
    return cells;
}

// The row of the paragraph without its row-end paragraph.
bool RowWithoutEnd(const TDoc& doc, int32_t paragraph, TDocRange& out) {
    TDocRange row;
    // A row that consists of its row-end paragraph alone has no cells to return, so it fails here
    // and out stays unchanged.
    if (!doc.GetRowRange(paragraph, row) || row.End.Par <= row.Start.Par) return false;
    const TPar* before = doc.GetParagraph(row.End.Par - 1);
    out = {row.Start, {row.End.Par - 1, before ? before->CharCount() : 0}};
    return true;
}

bool IsCellStart(const TDoc& doc, const TDocPosition& at) {
    TDocRange cell;
    // Only the very first position of the cell qualifies; the start of a later paragraph in the
    // same cell does not.
    return doc.GetCellRange(at.Par, cell) && SameSpot(cell.Start, at);
}

bool IsCellEnd(const TDoc& doc, const TDocPosition& at) {
    TDocRange cell;
    return doc.GetCellRange(at.Par, cell) && SameSpot(cell.End, at);
}

TCellSpan SpanOfRange(const TDoc& doc, const TDocRange& range) {
    // Gives a usable span only when both ends lie in one row, because the indices count within the
    // row of each end.
    return {doc.GetCellIndex(range.Start.Par), doc.GetCellIndex(range.End.Par)};
}

// Widens a range of whole cells over the continuation cells beside it in its row: they
// show no text of their own, so a selection that stops at them still ends the row.
void WidenOverContinuations(const TDoc& doc, TDocRange& range) {
    const std::vector<TDocRange> cells = CellsOfRow(doc, range.Start.Par);
    int32_t first = -1, last = -1;
    for (int32_t c = 0; c < static_cast<int32_t>(cells.size()); ++c) {
        if (SameSpot(cells[static_cast<size_t>(c)].Start, range.Start)) first = c;
        if (SameSpot(cells[static_cast<size_t>(c)].End, range.End)) last = c;
    }
    // A range that does not begin at a cell's start and stop at a cell's end in this same row is
    // left as it is.
    if (first < 0 || last < 0) return;
    while (first > 0 && doc.IsInMergedCell(cells[static_cast<size_t>(first - 1)].Start.Par))
        --first;
    while (last + 1 < static_cast<int32_t>(cells.size()) &&
           doc.IsInMergedCell(cells[static_cast<size_t>(last + 1)].Start.Par))
        ++last;
    range = {cells[static_cast<size_t>(first)].Start, cells[static_cast<size_t>(last)].End};
}

// Sorts and merges the fragment, and joins neighbouring cells of one row into one range.
void NormalizeCellRanges(const TDoc& doc, TCompoundFragment& fragment) {
    fragment.Normalize();
    // Going backwards keeps the items still to visit in place when one is deleted, and lets a run
    // of cells collapse into its leftmost range: cells in paragraphs 4, 5 and 6 become one range
    // from 4 to 6.
    for (int32_t i = fragment.GetCount() - 2; i >= 0; --i) {
        TDocRange& left = fragment.GetItem(i);
        const TDocRange& right = fragment.GetItem(i + 1);
        TDocRange rowLeft, rowRight;
        if (right.Start.Offset != 0 || right.Start.Par != left.End.Par + 1 ||
            !IsCellEnd(doc, left.End) || !doc.GetRowRange(left.End.Par, rowLeft) ||
            !doc.GetRowRange(right.Start.Par, rowRight) || !SameRange(rowLeft, rowRight))
            continue;
        // The end has to be taken over before the delete, since right refers to the item that is
        // removed.
        left.End = right.End;
        fragment.Delete(i + 1);
    }
}

} // namespace

// ---- cells, rows and tables ----

bool TDoc::GetCellRangeByOffset(int32_t paragraph, int32_t n, TDocRange& out) const {
    TDocRange cell, table;
    if (!GetCellRange(paragraph, cell) || !GetTableRange(paragraph, table)) return false;
    // Steps follow paragraph order and run on into the next row, or the previous one for a
    // negative n, until the table ends. On failure out is not written.
    for (; n > 0; --n) {
        if (cell.End.Par >= table.End.Par) return false;
        GetCellRange(cell.End.Par + 1, cell);
    }
    for (; n < 0; ++n) {
        if (cell.Start.Par <= table.Start.Par) return false;
        GetCellRange(cell.Start.Par - 1, cell);
    }
    out = cell;
    return true;
}

const std::vector<TTableRow*>* TDoc::GetCurrentTableRows(TDocRange& range) const {
    // Only the first selected range decides which table is current, even when the selection
    // reaches further.
    const int32_t paragraph = HasSelection() ? Selection->GetItem(0).Start.Par : Caret.Par;
    return GetTableRows(paragraph, range);
}

std::vector<int32_t> TDoc::GetTableColumnGrid(int32_t paragraph, bool merge) const {
    TDocRange table;
    const std::vector<TTableRow*>* rows = GetTableRows(paragraph, table);
    return rows ? TableColumnGrid(*rows, merge) : std::vector<int32_t>{};
}

// Lists the cells that continue a merge below its first cell: entry k is a cell index in the row k
// + 1 below. The index can change from row to row because cells are matched by right edge. If the
// edge 3000 closes cell 1 here and cell 2 in the next row, the first entry is 2. Any cell that
// does not start a merge gives an empty list.
std::vector<int32_t> TDoc::GetMergedCellContinuations(int32_t paragraph) const {
    std::vector<int32_t> cells;
    const TTableRow* row = GetTableRow(paragraph);
    const int32_t cell = GetCellIndex(paragraph);
    if (!row || cell < 0 || cell >= row->CellCountClamped()) return cells;
    const TCellRecord& start = row->Format.Cells[static_cast<size_t>(cell)];
    if (!start.MergeFirst) return cells;
    const int32_t right = start.RightEdge;
    TDocRange rowRange, table;
    if (!GetRowRange(paragraph, rowRange) || !GetTableRange(paragraph, table)) return cells;
    while (rowRange.End.Par < table.End.Par) {
        const int32_t below = rowRange.End.Par + 1;
        GetRowRange(below, rowRange);
        const TTableRow* next = GetTableRow(below);
        if (!next) break;
        int32_t found = -1;
        for (int32_t c = 0; c < next->CellCountClamped() && found < 0; ++c)
            if (EqualWithTolerance(next->Format.Cells[static_cast<size_t>(c)].RightEdge, right))
                found = c;
        if (found < 0) break;
        const TCellRecord& record = next->Format.Cells[static_cast<size_t>(found)];
        // An unmerged cell, or one that starts a merge of its own, ends the run, so the entries
        // always stand for consecutive rows.
        if (!record.Merged || record.MergeFirst) break;
        cells.push_back(found);
    }
    return cells;
}

// Rewrites the fragment in place: a range inside one cell stays as it is, while a range that
// crosses a cell border grows to whole cells. Pieces are gathered apart because the fragment is
// still being read.
void TDoc::SplitFragmentsAtCells(TCompoundFragment& fragment) const {
    TPooledFragment pieces;
    pieces->SetCount(0);
    auto add = [&](const TDocRange& r) { pieces->Insert(pieces->GetCount(), r); };
    for (int32_t i = 0; i < fragment.GetCount(); ++i) {
        const TDocRange r = fragment.GetItem(i);
        TDocRange startCell, endCell;
        if (IsFragmentEmpty(r) ||
            (GetCellRange(r.Start.Par, startCell) && GetCellRange(r.End.Par, endCell) &&
             SameRange(startCell, endCell))) {
            add(r);
            continue;
        }
        // Across cells: every cell it touches whole; text outside tables as it is.
        const int32_t last = std::min(r.End.Par, ParagraphCount() - 1);
        for (int32_t p = std::max(0, r.Start.Par); p <= last;) {
            TDocRange cell;
            if (GetCellRange(p, cell)) {
                add(cell);
                p = cell.End.Par + 1;
                continue;
            }
            int32_t q = p;
            // Gathers the run of paragraphs up to the next table or the end of the range, so that
            // text between tables stays one piece.
            while (q < last && !GetParagraph(q + 1)->Format[paInTable])
                ++q;
            TDocRange text{{p, 0}, {q, GetParagraph(q)->CharCount()}};
            // Text outside tables keeps the original partial start and end; only cells are
            // widened.
            if (ComparePositions(text.Start, r.Start) < 0) text.Start = r.Start;
            if (ComparePositions(text.End, r.End) > 0) text.End = r.End;
            add(text);
            p = q + 1;
        }
    }
    if (pieces->GetCount() == 0) {
        fragment.Clear();
        return;
    }
    pieces->Normalize();
    // Pieces of one cell become one range.
    for (int32_t i = pieces->GetCount() - 2; i >= 0; --i) {
        TDocRange& left = pieces->GetItem(i);
        const TDocRange& right = pieces->GetItem(i + 1);
        TDocRange leftCell, rightCell;
        if (!GetCellRange(left.End.Par, leftCell) || !GetCellRange(right.Start.Par, rightCell) ||
            !SameRange(leftCell, rightCell))
            continue;
        // The joined range also takes in what lay between the two: characters 0 to 3 and 8 to 10
        // of one cell become 0 to 10. The comparison keeps the later end.
        if (ComparePositions(right.End, left.End) > 0) left.End = right.End;
        pieces->Delete(i + 1);
    }
    fragment.Assign(*pieces);
}

// Succeeds when the selection is a block of whole cells in consecutive rows of the given table,
// with at least one row more than one cell wide. Then out holds one range per row, including cells
// added below merged ones; on false it is left cleared.
bool TDoc::GetMultiColumnCellBlock(const TDocRange& table, TCompoundFragment& out) const {
    out.Clear();
    if (!HasSelection()) return false;
    TPooledFragment block(SplitFragmentsAtRows(*Selection));
    const int32_t count = block->GetCount();
    if (block->IsEmpty()) return false;
    for (int32_t i = 0; i < count; ++i) {
        const TDocRange& r = block->GetItem(i);
        if (r.Start.Par < table.Start.Par || r.End.Par > table.End.Par) return false;
        if (!IsCellStart(*this, r.Start) || !IsCellEnd(*this, r.End)) return false;
    }
    // Ranges of one row with only continuation cells between them are one range.
    for (int32_t i = block->GetCount() - 1; i > 0; --i) {
        TDocRange& left = block->GetItem(i - 1);
        const TDocRange& right = block->GetItem(i);
        bool onlyContinuations = true;
        // Ranges with no paragraph between them are joined too, since the loop then finds nothing
        // to object to. A row end between them is no continuation cell and keeps the rows apart.
        for (int32_t p = left.End.Par + 1; p < right.Start.Par && onlyContinuations; ++p)
            onlyContinuations = IsInMergedCell(p);
        if (!onlyContinuations) continue;
        left.End = right.End;
        block->Delete(i);
    }
    NormalizeCellRanges(*this, *block);
    // A merged cell in the block brings the cells that continue it below.
    bool addedMerges = false;
    // The count is fixed before the loop because the continuation cells are appended to the same
    // fragment and need no visit of their own. For the same reason each range is copied, as an
    // insert may move the items.
    const int32_t ranges = block->GetCount();
    for (int32_t i = 0; i < ranges; ++i) {
        const TDocRange r = block->GetItem(i);
        for (int32_t p = r.Start.Par; p <= r.End.Par;) {
            TDocRange cell;
            if (!GetCellRange(p, cell)) break;
            TDocRange rowRange;
            GetRowRange(p, rowRange);
            for (int32_t index : GetMergedCellContinuations(p)) {
                // Moves down one row per entry, in step with GetMergedCellContinuations, whose
                // entries belong to consecutive rows. The index is then counted from that row's
                // first cell.
                GetRowRange(rowRange.End.Par + 1, rowRange);
                TDocRange below;
                if (!GetCellRangeByOffset(rowRange.Start.Par, index, below)) break;
                block->Insert(block->GetCount(), below);
                addedMerges = true;
            }
            p = cell.End.Par + 1;
        }
    }
    // The added cells stand at the end and may repeat cells already selected, so the ranges have
    // to be sorted and joined again before the check by rows.
    NormalizeCellRanges(*this, *block);

    // A block: more than one cell somewhere, one range per row in consecutive rows, no
    // continuation in its first range, and the same column edges in every row when merged
    // cells were added.
    bool wide = false;
    int32_t previousRow = -1;
    const TDocRange& first = block->GetItem(0);
    const TTableRow* firstRow = GetTableRow(first.Start.Par);
    const TCellSpan firstSpan = SpanOfRange(*this, first);
    for (int32_t i = 0; i < block->GetCount(); ++i) {
        const TDocRange& r = block->GetItem(i);
        const int32_t row = GetRowOrdinal(r.Start.Par);
        // A second range in the same row fails as well as a skipped row: after row 2 only row 3 is
        // accepted.
        if (GetRowOrdinal(r.End.Par) != row || (previousRow >= 0 && row != previousRow + 1))
            return false;
        previousRow = row;
        const TCellSpan span = SpanOfRange(*this, r);
        wide = wide || span.Last > span.First;
        const TTableRow* rowRecord = GetTableRow(r.Start.Par);
        if (addedMerges &&
            (!rowRecord || !firstRow || !RowEdgesMatch(*firstRow, *rowRecord, firstSpan, span)))
            return false;
    }
    // A continuation cell in the first range means that its merge begins above the block, which
    // would cut the merged cell in two.
    for (int32_t p = first.Start.Par; p <= first.End.Par; ++p)
        if (IsInMergedCell(p)) return false;
    if (!wide) return false;
    out.Assign(*block);
    return true;
}

// Returns 3 for the whole table, 2 for whole rows, 1 for whole columns and 0 for anything else,
// including a selection that is not inside one table. The order of the tests matters: a selection
// of all cells would also pass as whole columns, so rows are tested first.
int32_t TDoc::GetTableSelectionKind() const {
    // The selection in one table, judged from its paragraphs: the cached selection format
    // leaves row ends out, and a selection of row ends alone is a table selection.
    TDocRange table, lastTable;
    const bool selection = HasSelection();
    const std::vector<TTableRow*>* rows =
        GetTableRows(selection ? Selection->GetItem(0).Start.Par : Caret.Par, table);
    if (!rows) return 0;
    if (selection &&
        (!GetTableRange(Selection->GetItem(Selection->GetCount() - 1).End.Par, lastTable) ||
         !SameFragments(table, lastTable)))
        return 0;
    const int32_t rowCount = static_cast<int32_t>(rows->size());

    if (!selection) {
        // A caret in a row of one cell stands for the whole row.
        if (CellsOfRow(*this, Caret.Par).size() != 1) return 0;
        return rowCount > 1 ? 2 : 3;
    }
    // Has to come before the split, which drops row ends and would leave such a selection empty.
    // Each selected row end stands for its row.
    if (IsOnlyRowEndsSelected()) return Selection->GetCount() == rowCount ? 3 : 2;

    TPooledFragment split(SplitFragmentsAtRows(*Selection));
    if (split->IsEmpty()) return 0;
    TPooledFragment widened;
    // The widening works on a copy because the column test below needs the ranges as they were
    // selected.
    widened->Assign(*split);
    bool wholeRows = true;
    for (int32_t i = 0; i < widened->GetCount() && wholeRows; ++i) {
        TDocRange& r = widened->GetItem(i);
        if (IsCellStart(*this, r.Start) && IsCellEnd(*this, r.End))
            WidenOverContinuations(*this, r);
        TDocRange row;
        wholeRows = RowWithoutEnd(*this, r.Start.Par, row) && SameRange(row, r);
    }
    // Each piece equals one row by now, so the number of pieces is the number of selected rows.
    if (wholeRows) return widened->GetCount() == rowCount ? 3 : 2;

    // Whole columns: the bands of the ranges in the first range's row collect the same cells
    // from every row.
    TPooledFragment columns;
    columns->SetCount(0);
    TDocRange firstRow;
    GetRowRange(split->GetItem(0).Start.Par, firstRow);
    for (int32_t i = 0; i < split->GetCount(); ++i) {
        const TDocRange& r = split->GetItem(i);
        // The ranges are in document order, so the first one past this row ends the search for
        // bands.
        if (r.Start.Par > firstRow.End.Par) break;
        int32_t left = 0, right = 0, ignored = 0;
        GetCellEdges(r.Start.Par, left, ignored);
        GetCellEdges(r.End.Par, ignored, right);
        // Every row must agree with the band: if cell 2000 to 4000 is selected in the first row
        // and another row has a cell 0 to 4000, that wider cell must be selected too. INT32_MIN
        // asks for all rows, which makes the final 0 irrelevant.
        TPooledFragment cells(CollectColumnCells(table, INT32_MIN, left, right, 0));
        if (!cells->IsEmpty()) columns->AppendFrom(*cells);
    }
    if (columns->GetCount() > 0) {
        // Both sides go through the same joining of neighbouring cells; otherwise two adjacent
        // cells selected as one range would differ from the same two collected singly.
        NormalizeCellRanges(*this, *columns);
        TPooledFragment selected;
        selected->Assign(*split);
        NormalizeCellRanges(*this, *selected);
        if (columns->SameAs(*selected)) return 1;
    }

    // A block inside the only cell of a row selects that row.
    if (split->GetCount() == 1) {
        const TDocRange& r = split->GetItem(0);
        TDocRange cell;
        if (GetCellRange(r.Start.Par, cell) && SameRange(cell, r) &&
            CellsOfRow(*this, r.Start.Par).size() == 1)
            return 2;
    }
    return 0;
}

bool TDoc::CheckTableColumnLimit(int32_t paragraph) const {
    TDocRange table;
    const std::vector<TTableRow*>* rows = GetTableRows(paragraph, table);
    // Outside a table there is no limit to reach, so the answer is true.
    if (!rows) return true;
    for (const TTableRow* row : *rows)
        if (!RowCanTakeCells(*row, 1)) {
            // The first full row settles the answer, so the message appears once however many rows
            // are full.
            ShowInfoMessage(COLUMN_LIMIT_MESSAGE);
            return false;
        }
    return true;
}

} // namespace vel
