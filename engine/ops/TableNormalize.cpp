// TDoc::NormalizeTable: after any structural change the table is put back into the shape
// layout and the commands rely on: no row made only of merge continuations, every edge on
// the table's grid, one set of cell margins, every continuation under a merged cell with
// the same right edge (and only empty ones stay continuations), header rows only at the top.

#include "engine/model/DocHelpers.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/TableQueries.h"
#include "engine/ops/TableEdit.h"

#include <algorithm>
#include <tuple>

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

// Normalising reads and changes a row's format only in the fields outside its cells and in
// the cells it has. A record holds every possible cell: a long table's records copied and
// compared whole took longer than the rest of the work.
template <class F> auto Outside(F& f) {
    return std::tie(f.CantSplit, f.HeadingRow, f.Alignment, f.LeftEdge, f.TableIndent, f.RowHeight,
                    f.PreferredWidth, f.CellPadding, f.TableBorders, f.Shading, f.Further,
                    f.CellCount, f.GridColumnsBefore);
}

size_t UsedCells(const TRowFormat& f) {
    return static_cast<size_t>(std::clamp(f.CellCount, 0, MAX_ROW_CELLS));
}

void CopyUsed(TRowFormat& to, const TRowFormat& from) {
    Outside(to) = Outside(from);
    std::copy_n(from.Cells.begin(), UsedCells(from), to.Cells.begin());
}

bool SameUsed(const TRowFormat& a, const TRowFormat& b) {
    return Outside(a) == Outside(b) &&
           std::equal(a.Cells.begin(), a.Cells.begin() + static_cast<ptrdiff_t>(UsedCells(a)),
                      b.Cells.begin());
}

void SnapRow(TRowFormat& f, const std::vector<int32_t>& grid) {
    f.LeftEdge = SnapToNearValue(f.LeftEdge, grid);
    const int32_t cells = std::clamp(f.CellCount, 0, MAX_ROW_CELLS);
    for (int32_t c = 0; c < cells; ++c) {
        TCellRecord& cell = f.Cells[static_cast<size_t>(c)];
        cell.RightEdge = SnapToNearValue(cell.RightEdge, grid);
    }
}

// The merge marks of row r, given the row above it already repaired (null for the first
// row); the rows below are read as they stand.
void RepairMerges(const TTableMap& map, const TRowFormat* above, TRowFormat& f, size_t r,
                  const TDoc& doc) {
    auto below = [&](size_t k) -> const TRowFormat& { return map.Rows[k].Row->Format; };
    const int32_t cells = std::clamp(f.CellCount, 0, MAX_ROW_CELLS);
    for (int32_t c = cells - 1; c >= 0; --c) {
        TCellRecord& cell = f.Cells[static_cast<size_t>(c)];
        if (cell.MergeFirst) {
            for (size_t k = r + 1; k < map.Rows.size(); ++k) {
                const int32_t i = CellWithRightEdge(below(k), cell.RightEdge);
                if (i < 0 || !IsContinuation(below(k).Cells[static_cast<size_t>(i)])) break;
                cell.Borders[bsBottom] = below(k).Cells[static_cast<size_t>(i)].Borders[bsBottom];
            }
        } else if (cell.Merged) {
            const TRowMap& row = map.Rows[r];
            const bool bare =
                static_cast<size_t>(c) < row.Cells.size() &&
                row.Cells[static_cast<size_t>(c)].First == row.Cells[static_cast<size_t>(c)].Last &&
                IsEmptyParagraph(doc, row.Cells[static_cast<size_t>(c)].Last);
            const int32_t k = above ? CellWithRightEdge(*above, cell.RightEdge) : -1;
            if (bare && k >= 0 && above->Cells[static_cast<size_t>(k)].Merged) {
                cell.Borders = above->Cells[static_cast<size_t>(k)].Borders;
            } else {
                cell.MergeFirst = 1;
            }
        }
        if (cell.MergeFirst) {
            const int32_t k =
                r + 1 < map.Rows.size() ? CellWithRightEdge(below(r + 1), cell.RightEdge) : -1;
            if (k < 0 || !IsContinuation(below(r + 1).Cells[static_cast<size_t>(k)]))
                cell.MergeFirst = cell.Merged = 0;
        }
    }
}

// Row r put into shape, the row above it already done.
void NormalizeRow(const TTableMap& map, const std::vector<int32_t>& grid, const TRowFormat* above,
                  TRowFormat& f, size_t r, const TDoc& doc) {
    SnapRow(f, grid);
    f.CellPadding = map.Rows.front().Row->Format.CellPadding;
    if (f.RowHeight == 0 && AllMerged(f)) f.RowHeight = 360;
    RepairMerges(map, above, f, r, doc);
    if (above) {
        const int32_t cells = std::clamp(f.CellCount, 0, MAX_ROW_CELLS);
        bool continues = false;
        for (int32_t c = 0; c < cells; ++c)
            continues = continues || IsContinuation(f.Cells[static_cast<size_t>(c)]);
        if (!above->HeadingRow)
            f.HeadingRow = 0;
        else if (continues)
            f.HeadingRow = 1;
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
        if (!deleted || MapTable(*this, first, map)) {
            std::vector<TTableRow*> rows;
            rows.reserve(map.Rows.size());
            bool percent = false;
            for (const TRowMap& row : map.Rows) {
                rows.push_back(row.Row);
                percent = percent || row.Row->Format.PreferredWidth != 0;
            }
            const std::vector<int32_t> grid = TableColumnGrid(rows, true);
            // Each row is put into shape in a copy beside the one above it: a row's record
            // holds every possible cell, and a long table's copies at once would be megabytes.
            // Only the rows that change go to FormatRows; rows sized in percent make it keep
            // every row given, so there all go, the others with the records they have.
            std::vector<size_t> changedRows;
            std::vector<TRowFormat> changed;
            TRowFormat window[2];
            for (size_t r = 0; r < map.Rows.size(); ++r) {
                TRowFormat& f = window[r % 2];
                CopyUsed(f, rows[r]->Format);
                NormalizeRow(map, grid, r > 0 ? &window[(r + 1) % 2] : nullptr, f, r, *this);
                if (!SameUsed(f, rows[r]->Format)) {
                    changedRows.push_back(r);
                    changed.push_back(rows[r]->Format);
                    CopyUsed(changed.back(), f);
                }
            }
            if (!changed.empty()) {
                std::vector<TTableRow*> given;
                std::vector<TRowFormat> formats;
                if (percent) {
                    given = rows;
                    formats.reserve(rows.size());
                    for (const TTableRow* row : rows)
                        formats.push_back(row->Format);
                    for (size_t k = 0; k < changedRows.size(); ++k)
                        formats[changedRows[k]] = changed[k];
                } else {
                    for (size_t r : changedRows)
                        given.push_back(rows[r]);
                    formats = std::move(changed);
                }
                FormatRows(given, formats, first);
            }
        }
    }
    PopFlag();
    PopFlag();
    return deleted;
}

} // namespace vel
