// Cells split into a grid of columns and rows. Rows come first: the cell is given rows of
// its own (new rows below it, the other cells of those rows continuing the cells above), its
// paragraphs shared out over them; then every part is cut into columns of equal width.

#include "engine/model/CompoundFragment.h"
#include "engine/model/DocHelpers.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/InsDelOperation.h"
#include "engine/ops/TableEdit.h"

#include <algorithm>
#include <cmath>

namespace vel {

// Items of part i when n items go to k parts in order, the first parts taking the rest.
int32_t SharePerPart(int32_t part, int32_t items, int32_t parts) {
    if (parts <= 0) return 0;
    return items / parts + (part < items % parts ? 1 : 0);
}

namespace {

struct TCellAt {
    int32_t Row = 0;
    int32_t Cell = 0;
};

bool CellParagraphs(const TDoc& doc, int32_t tablePar, TCellAt at, TCellPars& out,
                    TTableMap* mapOut = nullptr) {
    TTableMap map;
    if (!MapTable(doc, tablePar, map) || at.Row >= static_cast<int32_t>(map.Rows.size()))
        return false;
    const TRowMap& row = map.Rows[static_cast<size_t>(at.Row)];
    if (at.Cell < 0 || at.Cell >= static_cast<int32_t>(row.Cells.size())) return false;
    out = row.Cells[static_cast<size_t>(at.Cell)];
    if (mapOut) *mapOut = std::move(map);
    return true;
}

// Rows above which new rows go in the split cell's span, from the cell's own row: `added`
// spread over the `span` rows it covers, the first taking the rest.
std::vector<int32_t> RowsToAdd(int32_t added, int32_t span) {
    std::vector<int32_t> after(static_cast<size_t>(span));
    for (int32_t i = 0; i < span; ++i)
        after[static_cast<size_t>(i)] = SharePerPart(i, added, span);
    return after;
}

// New rows after row r: copies of it whose cells continue the cells above, one empty
// paragraph each; the cells of row r that were not merged become merge starts.
void AddContinuationRows(TDoc& doc, const TTableMap& map, int32_t r, int32_t count) {
    const TRowMap& row = map.Rows[static_cast<size_t>(r)];
    TRowFormat above = row.Row->Format;
    const int32_t cells = std::clamp(above.CellCount, 0, MAX_ROW_CELLS);
    for (int32_t c = 0; c < cells; ++c) {
        TCellRecord& cell = above.Cells[static_cast<size_t>(c)];
        if (!cell.Merged) cell.Merged = cell.MergeFirst = 1;
    }
    TMemory runs;
    THeldObjects held;
    for (int32_t k = 0; k < count; ++k) {
        auto copy = std::make_unique<TTableRow>(&doc);
        copy->Format = above;
        for (int32_t c = 0; c < cells; ++c) {
            TCellRecord& cell = copy->Format.Cells[static_cast<size_t>(c)];
            cell.Merged = 1;
            cell.MergeFirst = 0;
        }
        for (const TCellPars& cell : row.Cells)
            AppendEmptyParagraph(runs, FormatAtStart(doc, cell.First),
                                 doc.GetParagraph(cell.First)->Format, true);
        AppendRowEnd(runs, *copy, FormatAtStart(doc, row.End));
        held.Rows.emplace_back(-1, std::move(copy));
    }
    const int32_t marks = count * (static_cast<int32_t>(row.Cells.size()) + 1);
    doc.SetRowFormat(row.Row, row.First, above);
    InsertParagraphs(doc, runs, marks, row.End + 1, &held);
}

// Rows below the cell's row (1 .. span - 1) that begin parts 1 .. R - 1.
std::vector<int32_t> PartStarts(int32_t span, int32_t parts, bool added) {
    std::vector<int32_t> starts;
    if (added || span - 1 <= parts - 1) {
        for (int32_t i = 1; i < span && static_cast<int32_t>(starts.size()) < parts - 1; ++i)
            starts.push_back(i);
        return starts;
    }
    const double v = static_cast<double>(parts) / span;
    int32_t k = 1;
    for (int32_t i = 1; i < span && k <= parts - 1; ++i) {
        const double a = i * v, b = (i + 1) * v;
        const double ra = std::nearbyint(a), rb = std::nearbyint(b);
        if (static_cast<int32_t>(ra) == k &&
            (static_cast<int32_t>(rb) > k || std::fabs(ra - a) < std::fabs(rb - b))) {
            starts.push_back(i);
            ++k;
        }
    }
    return starts;
}

// The cell's paragraphs from `from` on go to the (empty) target cell, replacing its paragraph.
void MoveTail(TDoc& doc, int32_t from, int32_t last, const TCellPars& target) {
    // Only an empty cell is replaced: nothing the user wrote is ever lost.
    if (target.First != target.Last || !IsEmptyParagraph(doc, target.First)) return;
    SetParagraphEnd(doc, from - 1, true);
    SetParagraphEnd(doc, last, true);
    RemoveParagraphs(doc, target.First, target.Last);
    doc.AddMoveParsStep(from, last, target.First, 1);
}

void SplitIntoRows(TDoc& doc, int32_t tablePar, TCellAt at, int32_t rows) {
    TTableMap map;
    TCellPars cell;
    if (!CellParagraphs(doc, tablePar, at, cell, &map)) return;
    const int32_t edge = map.Rows[static_cast<size_t>(at.Row)]
                             .Row->Format.Cells[static_cast<size_t>(at.Cell)]
                             .RightEdge;
    const int32_t n = static_cast<int32_t>(doc.GetMergedCellContinuations(cell.First).size());
    const bool adding = n < rows - 1;
    if (adding) {
        const std::vector<int32_t> after = RowsToAdd(rows - 1 - n, n + 1);
        for (int32_t i = n; i >= 0; --i)
            if (after[static_cast<size_t>(i)] > 0) {
                MapTable(doc, tablePar, map);
                AddContinuationRows(doc, map, at.Row + i, after[static_cast<size_t>(i)]);
            }
    }
    const int32_t span = adding ? rows : n + 1;
    const std::vector<int32_t> starts = PartStarts(span, rows, adding);
    // Each part's row: the cell in the split column becomes a merged cell of its own.
    MapTable(doc, tablePar, map);
    std::vector<int32_t> targetCells;
    for (int32_t i : starts) {
        const TRowMap& row = map.Rows[static_cast<size_t>(at.Row + i)];
        TRowFormat f = row.Row->Format;
        const int32_t k = CellWithRightEdge(f, edge);
        targetCells.push_back(k);
        if (k < 0) continue;
        f.Cells[static_cast<size_t>(k)].MergeFirst = f.Cells[static_cast<size_t>(k)].Merged = 1;
        doc.SetRowFormat(row.Row, row.First, f);
    }
    if (!CellParagraphs(doc, tablePar, at, cell)) return;
    const int32_t p = cell.Last - cell.First + 1;
    std::vector<int32_t> groupStart(static_cast<size_t>(rows) + 1);
    groupStart[0] = cell.First;
    for (int32_t k = 0; k < rows; ++k)
        groupStart[static_cast<size_t>(k) + 1] =
            groupStart[static_cast<size_t>(k)] + SharePerPart(k, p, rows);
    for (int32_t k = static_cast<int32_t>(starts.size()); k >= 1; --k) {
        const int32_t from = groupStart[static_cast<size_t>(k)];
        const int32_t last = groupStart[static_cast<size_t>(k) + 1] - 1;
        const int32_t target = targetCells[static_cast<size_t>(k - 1)];
        if (last < from || target < 0) continue;
        TCellPars to;
        if (!CellParagraphs(doc, tablePar, {at.Row + starts[static_cast<size_t>(k - 1)], target},
                            to))
            continue;
        MoveTail(doc, from, last, to);
    }
}

// Cell c of row r replaced by `columns` cells of equal width, its paragraphs shared out.
void SplitIntoColumns(TDoc& doc, int32_t tablePar, TCellAt at, int32_t columns) {
    TTableMap map;
    TCellPars cell;
    if (!CellParagraphs(doc, tablePar, at, cell, &map)) return;
    const TRowMap& row = map.Rows[static_cast<size_t>(at.Row)];
    TRowFormat f = row.Row->Format;
    const int32_t count = std::clamp(f.CellCount, 0, MAX_ROW_CELLS);
    if (at.Cell >= count || count + columns - 1 > MAX_ROW_CELLS) return;
    const TCellRecord model = f.Cells[static_cast<size_t>(at.Cell)];
    const int32_t right = model.RightEdge;
    const int32_t d = (right - LeftEdgeOf(f, at.Cell)) / columns;
    for (int32_t c = count - 1; c > at.Cell; --c)
        f.Cells[static_cast<size_t>(c + columns - 1)] = f.Cells[static_cast<size_t>(c)];
    for (int32_t j = 0; j < columns; ++j) {
        TCellRecord& part = f.Cells[static_cast<size_t>(at.Cell + j)];
        part = model;
        part.RightEdge = right - d * (columns - 1 - j);
    }
    f.CellCount = count + columns - 1;
    doc.SetRowFormat(row.Row, row.First, f);

    const int32_t p = cell.Last - cell.First + 1;
    TMemory runs;
    for (int32_t j = 1; j < columns; ++j)
        AppendEmptyParagraph(runs, FormatAtStart(doc, cell.First),
                             doc.GetParagraph(cell.First)->Format, true);
    InsertParagraphs(doc, runs, columns - 1, cell.Last + 1);
    // Shares from the last column back: the paragraphs left in the cell always end it, and
    // the empty cells of the columns not yet filled follow it directly.
    int32_t start = cell.First + p;
    std::vector<int32_t> shares(static_cast<size_t>(columns));
    for (int32_t j = 0; j < columns; ++j)
        shares[static_cast<size_t>(j)] = SharePerPart(j, p, columns);
    for (int32_t j = columns - 1; j >= 1; --j) {
        const int32_t share = shares[static_cast<size_t>(j)];
        if (share == 0) continue;
        const int32_t end = start - 1;
        start -= share;
        const int32_t empty = end + j;
        MoveTail(doc, start, end, {empty, empty});
    }
}

} // namespace

void TDoc::SplitCells(int32_t columns, int32_t rows) {
    if (columns < 1 || columns > MAX_ROW_CELLS || rows < 1 || rows > MAX_ROW_CELLS) return;
    if (columns == 1 && rows == 1) return;
    const std::vector<int32_t> starts = GetSelectedCellStarts();
    if (starts.empty()) return;
    TTableMap map;
    if (!MapTable(*this, starts.front(), map)) return;
    const int32_t tablePar = map.First;
    std::vector<TCellAt> cells;
    for (int32_t p : starts) {
        const int32_t r = map.RowOf(p), c = map.CellOf(p);
        if (r < 0 || p == map.Rows[static_cast<size_t>(r)].End) continue;
        const TRowFormat& f = map.Rows[static_cast<size_t>(r)].Row->Format;
        if (c >= f.CellCount || IsContinuation(f.Cells[static_cast<size_t>(c)])) continue;
        cells.push_back({r, c});
    }
    PushFlagOn(flNormalizingTable);
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
        int32_t spanned = 0; // rows below the cell that it covered before
        if (TCellPars before; CellParagraphs(*this, tablePar, *it, before))
            spanned = static_cast<int32_t>(GetMergedCellContinuations(before.First).size());
        if (rows > 1) SplitIntoRows(*this, tablePar, *it, rows);
        if (columns <= 1) continue;
        // The cell and the rows it now spans are cut into columns, bottom first.
        TCellPars cell;
        if (!CellParagraphs(*this, tablePar, *it, cell)) continue;
        const int32_t edge =
            GetTableRow(cell.First)->Format.Cells[static_cast<size_t>(it->Cell)].RightEdge;
        const int32_t below =
            rows > 1 ? std::max(rows - 1, spanned)
                     : static_cast<int32_t>(GetMergedCellContinuations(cell.First).size());
        for (int32_t i = below; i >= 0; --i) {
            TTableMap now;
            if (!MapTable(*this, tablePar, now)) break;
            if (it->Row + i >= static_cast<int32_t>(now.Rows.size())) continue;
            const int32_t k =
                CellWithRightEdge(now.Rows[static_cast<size_t>(it->Row + i)].Row->Format, edge);
            if (k >= 0) SplitIntoColumns(*this, tablePar, {it->Row + i, k}, columns);
        }
    }
    PopFlag();
    ClearTableCache();
    const bool deleted = NormalizeTable(tablePar);
    TPostActions& post = GetPostActions();
    post.Selection->Clear();
    if (!cells.empty() && !deleted) {
        TCellPars first;
        if (CellParagraphs(*this, tablePar, cells.front(), first)) {
            Caret = {first.First, 0, 0, 0};
            post.Caret = Caret;
        }
    }
}

} // namespace vel
