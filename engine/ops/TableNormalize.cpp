// TDoc::NormalizeTable: after any structural change the table is put back into the shape
// layout and the commands rely on: no row made only of merge continuations, every edge on
// the table's grid, one set of cell margins, every continuation under a merged cell with
// the same right edge (and only empty ones stay continuations), header rows only at the top.

#include "engine/model/DocHelpers.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/TableQueries.h"
#include "engine/ops/TableEdit.h"

namespace vel {

namespace {

bool AllContinuations(const TRowFormat& f) {
    const int32_t cells = std::clamp(f.CellCount, 0, MAX_ROW_CELLS);
    for (int32_t c = 0; c < cells; ++c)
        if (!IsContinuation(f.Cells[static_cast<size_t>(c)])) return false;
    return true;
}

bool AllMerged(const TRowFormat& f) {
    const int32_t cells = std::clamp(f.CellCount, 0, MAX_ROW_CELLS);
    for (int32_t c = 0; c < cells; ++c)
        if (!f.Cells[static_cast<size_t>(c)].Merged) return false;
    return cells > 0;
}

void SnapRow(TRowFormat& f, const std::vector<int32_t>& grid) {
    f.LeftEdge = SnapToNearValue(f.LeftEdge, grid);
    const int32_t cells = std::clamp(f.CellCount, 0, MAX_ROW_CELLS);
    for (int32_t c = 0; c < cells; ++c) {
        TCellRecord& cell = f.Cells[static_cast<size_t>(c)];
        cell.RightEdge = SnapToNearValue(cell.RightEdge, grid);
    }
}

// The merge marks of one row, its neighbours' records given (the one above already
// repaired, the ones below as they stand).
void RepairMerges(const TTableMap& map, std::vector<TRowFormat>& formats, size_t r,
                  const TDoc& doc) {
    TRowFormat& f = formats[r];
    const int32_t cells = std::clamp(f.CellCount, 0, MAX_ROW_CELLS);
    for (int32_t c = cells - 1; c >= 0; --c) {
        TCellRecord& cell = f.Cells[static_cast<size_t>(c)];
        if (cell.MergeFirst) {
            for (size_t below = r + 1; below < formats.size(); ++below) {
                const int32_t k = CellWithRightEdge(formats[below], cell.RightEdge);
                if (k < 0 || !IsContinuation(formats[below].Cells[static_cast<size_t>(k)])) break;
                cell.Borders[bsBottom] =
                    formats[below].Cells[static_cast<size_t>(k)].Borders[bsBottom];
            }
        } else if (cell.Merged) {
            const TRowMap& row = map.Rows[r];
            const bool bare =
                static_cast<size_t>(c) < row.Cells.size() &&
                row.Cells[static_cast<size_t>(c)].First == row.Cells[static_cast<size_t>(c)].Last &&
                IsEmptyParagraph(doc, row.Cells[static_cast<size_t>(c)].Last);
            const int32_t k = r > 0 ? CellWithRightEdge(formats[r - 1], cell.RightEdge) : -1;
            if (bare && k >= 0 && formats[r - 1].Cells[static_cast<size_t>(k)].Merged) {
                cell.Borders = formats[r - 1].Cells[static_cast<size_t>(k)].Borders;
            } else {
                cell.MergeFirst = 1;
            }
        }
        if (cell.MergeFirst) {
            const int32_t k =
                r + 1 < formats.size() ? CellWithRightEdge(formats[r + 1], cell.RightEdge) : -1;
            if (k < 0 || !IsContinuation(formats[r + 1].Cells[static_cast<size_t>(k)]))
                cell.MergeFirst = cell.Merged = 0;
        }
    }
}

} // namespace

void TDoc::SetRowFormat(TTableRow* row, int32_t tableParagraph, const TRowFormat& format) {
    if (row) FormatRows({row}, {format}, tableParagraph);
}

bool TDoc::NormalizeTable(int32_t paragraph) {
    if (Flag(flNoTableNormalize)) return false;
    PushFlagOn(flNoTableNormalize);
    PushFlagOn(flNormalizingTable);
    bool deleted = false;
    TTableMap map;
    if (MapTable(*this, paragraph, map)) {
        const int32_t first = map.First;
        for (auto it = map.Rows.rbegin(); it != map.Rows.rend(); ++it)
            if (it->Row->Format.CellCount <= 0 || AllContinuations(it->Row->Format)) {
                RemoveParagraphs(*this, it->First, it->End);
                deleted = true;
            }
        if (MapTable(*this, first, map)) {
            std::vector<TTableRow*> rows;
            std::vector<TRowFormat> formats;
            rows.reserve(map.Rows.size());
            formats.reserve(map.Rows.size());
            for (const TRowMap& row : map.Rows) {
                rows.push_back(row.Row);
                formats.push_back(row.Row->Format);
            }
            const std::vector<int32_t> grid = TableColumnGrid(rows, true);
            for (size_t r = 0; r < formats.size(); ++r) {
                TRowFormat& f = formats[r];
                SnapRow(f, grid);
                f.CellPadding = formats[0].CellPadding;
                if (f.RowHeight == 0 && AllMerged(f)) f.RowHeight = 360;
                RepairMerges(map, formats, r, *this);
                if (r > 0) {
                    const int32_t cells = std::clamp(f.CellCount, 0, MAX_ROW_CELLS);
                    bool continues = false;
                    for (int32_t c = 0; c < cells; ++c)
                        continues = continues || IsContinuation(f.Cells[static_cast<size_t>(c)]);
                    if (!formats[r - 1].HeadingRow)
                        f.HeadingRow = 0;
                    else if (continues)
                        f.HeadingRow = 1;
                }
            }
            FormatRows(rows, formats, first);
        }
    }
    PopFlag();
    PopFlag();
    return deleted;
}

} // namespace vel
