// What a selection inside a table holds: cells, whole columns, whole rows or the whole table.

#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"

#include <vector>

namespace vel {

namespace {

// The cells of the row that holds the paragraph (the row-end paragraph not counted).
int32_t CellCountOfRow(const TDoc& doc, int32_t paragraph) {
    TDocRange row;
    if (!doc.GetRowRange(paragraph, row)) return 0;
    int32_t count = 0;
    for (int32_t p = row.Start.Par; p < row.End.Par; ++count) {
        TDocRange cell;
        if (!doc.GetCellRange(p, cell)) break;
        p = cell.End.Par + 1;
    }
    return count;
}

// The row that holds the paragraph, without its row-end paragraph.
bool RowWithoutEnd(const TDoc& doc, int32_t paragraph, TDocRange& out) {
    TDocRange row;
    if (!doc.GetRowRange(paragraph, row) || row.End.Par <= row.Start.Par) return false;
    const TPar* last = doc.GetParagraph(row.End.Par - 1);
    out = {row.Start, {row.End.Par - 1, last->CharCount()}};
    return true;
}

bool SameRange(const TDocRange& a, const TDocRange& b) {
    return ComparePositions(a.Start, b.Start) == 0 && ComparePositions(a.End, b.End) == 0;
}

} // namespace

int32_t TDoc::GetTableSelectionKind() const {
    if (!IsSelectionInOneTable()) return 255;
    const bool selection = HasSelection();
    TDocRange table;
    const std::vector<TTableRow*>* rows =
        GetTableRows(selection ? Selection->GetItem(0).Start.Par : Caret.Par, table);
    if (!rows) return 255;
    const auto rowCount = static_cast<int32_t>(rows->size());
    if (!selection) {
        if (CellCountOfRow(*this, Caret.Par) != 1) return 0;
        return rowCount > 1 ? 2 : 3;
    }
    if (IsOnlyRowEndsSelected()) return Selection->GetCount() == rowCount ? 3 : 2;

    TPooledFragment split(SplitFragmentsAtRows(*Selection));
    const int32_t count = split->GetCount();
    bool wholeRows = true;
    for (int32_t i = 0; i < count && wholeRows; ++i) {
        TDocRange row;
        wholeRows = RowWithoutEnd(*this, split->GetItem(i).Start.Par, row) &&
                    SameRange(row, split->GetItem(i));
    }
    if (wholeRows) return count == rowCount ? 3 : 2;

    // Whole columns: the bands of the first row's ranges, taken down every row, give back
    // exactly the selection.
    TDocRange firstRow;
    if (!GetRowRange(split->GetItem(0).Start.Par, firstRow)) return 0;
    TPooledFragment columns;
    columns->SetCount(0);
    for (int32_t i = 0; i < count; ++i) {
        const TDocRange& r = split->GetItem(i);
        if (r.Start.Par > firstRow.End.Par) break;
        int32_t left = 0, right = 0, ignored = 0;
        GetCellEdges(r.Start.Par, left, ignored);
        GetCellEdges(r.End.Par, ignored, right);
        TPooledFragment cells(CollectColumnCells(table, INT32_MIN, left, right, 0));
        if (!cells->IsEmpty()) columns->AppendFrom(*cells);
    }
    if (columns->GetCount() > 0 && SameNormalizedFragments(*columns, *split)) return 1;

    TDocRange startCell, endCell;
    if (IsCellBlockFragment(*Selection) && count == 1 &&
        GetCellRange(split->GetItem(0).Start.Par, startCell) &&
        GetCellRange(split->GetItem(0).End.Par, endCell) &&
        startCell.Start.Par == endCell.Start.Par && CellCountOfRow(*this, startCell.Start.Par) == 1)
        return 2;
    return 0;
}

} // namespace vel
