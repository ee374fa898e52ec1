// Rows, columns and cells added to a table. Rows copy a template row; columns are as wide
// as the narrowest cell beside the insertion edge, and then a table that would pass the right
// margin is narrowed back to it; no row ever passes the 63-cell limit: a request that would is
// refused before anything changes.

#include "engine/model/CompoundFragment.h"
#include "engine/model/DocHelpers.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/TableQueries.h"
#include "engine/ops/InsDelOperation.h"
#include "engine/ops/TableEdit.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <climits>
#include <map>
#include <set>

namespace vel {

namespace {

int32_t IndexOfRow(const TTableMap& map, const TTableRow* row) {
    for (size_t r = 0; r < map.Rows.size(); ++r)
        if (map.Rows[r].Row == row) return static_cast<int32_t>(r);
    return -1;
}

// The index of the boundary of the row at x: 0 its left edge, k + 1 the right edge of cell
// k; -1 when x is no edge of the row.
int32_t BoundaryAt(const TRowFormat& f, int32_t x) {
    if (EqualWithTolerance(f.LeftEdge, x)) return 0;
    const int32_t k = CellWithRightEdge(f, x);
    return k < 0 ? -1 : k + 1;
}

void InsertRowAt(TDoc& doc, const TTableInsertRequest& request) {
    TTableMap map;
    if (!MapTable(doc, request.TableParagraph, map)) return;
    const int32_t t = IndexOfRow(map, request.Template);
    if (t < 0) return;
    const int32_t before = request.Before ? IndexOfRow(map, request.Before) : -1;
    if (request.Before && before < 0) return;
    const TRowMap& model = map.Rows[static_cast<size_t>(t)];
    auto row = std::make_unique<TTableRow>(&doc);
    row->Format = model.Row->Format;
    if (before < 0)
        for (TCellRecord& cell : row->Format.Cells)
            cell.MergeFirst = cell.Merged = 0;
    row->Format.CellCount = static_cast<int32_t>(model.Cells.size());
    TMemory runs;
    for (const TCellPars& cell : model.Cells)
        AppendEmptyParagraph(runs, FormatAtStart(doc, cell.First),
                             doc.GetParagraph(cell.First)->Format, true);
    AppendRowEnd(runs, *row, FormatAtStart(doc, model.End));
    THeldObjects held;
    held.Rows.emplace_back(-1, std::move(row));
    const int32_t at = before < 0 ? map.Last + 1 : map.Rows[static_cast<size_t>(before)].First;
    InsertParagraphs(doc, runs, static_cast<int32_t>(model.Cells.size()) + 1, at, &held);
    doc.ClearTableCache();
    doc.Caret = {at, 0, 0, 0};
    doc.GetPostActions().Caret = doc.Caret;
}

// Whole columns selected: the selected cells of the first row, as right edges, left to
// right, and the block's left edge.
struct TColumnBlock {
    std::vector<int32_t> Edges;
    int32_t Left = 0;
    int32_t Width() const { return Edges.empty() ? 0 : Edges.back() - Left; }
};

// A column inserted at an edge of whole selected columns shares their width with them, so
// the table keeps its width: when the block's cells stay wider than 179 twips, and every row
// has the block's edges. False (and an empty block) otherwise.
bool ProportionalBlock(const TDoc& doc, const TTableMap& map, int32_t x, TColumnBlock& block) {
    block = {};
    const int32_t kind = doc.HasSelection() ? doc.GetTableSelectionKind() : 0;
    if (kind != 1 && kind != 3) return false;
    const TRowMap& first = map.Rows.front();
    const TRowFormat& f = first.Row->Format;
    std::vector<int32_t> cells;
    for (int32_t p : doc.GetSelectedCellStarts())
        if (map.RowOf(p) == 0 && p != first.End) cells.push_back(map.CellOf(p));
    if (cells.empty()) return false;
    std::sort(cells.begin(), cells.end());
    const int32_t n = static_cast<int32_t>(cells.size());
    if (cells.back() - cells.front() + 1 != n || cells.back() >= f.CellCount) return false;
    block.Left = LeftEdgeOf(f, cells.front());
    int32_t narrowest = INT32_MAX;
    for (int32_t c : cells) {
        block.Edges.push_back(f.Cells[static_cast<size_t>(c)].RightEdge);
        narrowest =
            std::min(narrowest, f.Cells[static_cast<size_t>(c)].RightEdge - LeftEdgeOf(f, c));
    }
    const bool atEdge =
        EqualWithTolerance(x, block.Left) || EqualWithTolerance(x, block.Edges.back());
    bool rowsAgree = true;
    for (const TRowMap& row : map.Rows) {
        if (BoundaryAt(row.Row->Format, block.Left) < 0) rowsAgree = false;
        for (int32_t edge : block.Edges)
            if (CellWithRightEdge(row.Row->Format, edge) < 0) rowsAgree = false;
    }
    if (!atEdge || !rowsAgree || static_cast<int64_t>(n) * narrowest / (n + 1) <= 179) {
        block = {};
        return false;
    }
    return true;
}

// The block's cells of a row give up a share of their width each (width / (n + 1)); the
// cells after them move left by what they gave.
void NarrowBlock(TRowFormat& f, const TColumnBlock& block) {
    const int32_t n = static_cast<int32_t>(block.Edges.size());
    const int32_t cells = std::clamp(f.CellCount, 0, MAX_ROW_CELLS);
    const int32_t first = BoundaryAt(f, block.Left);
    if (first < 0) return;
    int32_t shift = 0, left = LeftEdgeOf(f, first); // left: the cell's edge before narrowing
    for (int32_t c = first; c < cells; ++c) {
        TCellRecord& cell = f.Cells[static_cast<size_t>(c)];
        const int32_t right = cell.RightEdge;
        if (CompareWithTolerance(right, block.Edges.back()) <= 0) shift += (right - left) / (n + 1);
        cell.RightEdge -= shift;
        left = right;
    }
}

// The leftmost left edge and the rightmost right edge of rows.
struct TExtent {
    int32_t Left = INT32_MAX, Right = INT32_MIN;
    void Add(const TRowFormat& f) {
        const int32_t cells = std::clamp(f.CellCount, 0, MAX_ROW_CELLS);
        if (cells == 0) return;
        Left = std::min(Left, f.LeftEdge);
        Right = std::max(Right, f.Cells[static_cast<size_t>(cells - 1)].RightEdge);
    }
    int64_t Width() const { return Left < Right ? int64_t{Right} - Left : 0; }
};

// New columns widen a narrow table up to the right margin; past it they take their width
// from the others, as other word processors keep a table inside its margins: every row of
// the table (rows given their new formats, the others added as they are) is scaled about
// the table's left edge until the table ends at the margin, or where it ended when it stood
// past the margin already. A cell keeps at least a twip.
void KeepTableWidth(const TDoc& doc, const TTableMap& map, std::vector<TTableRow*>& rows,
                    std::vector<TRowFormat>& formats) {
    TExtent before, after;
    for (const TRowMap& row : map.Rows) {
        before.Add(row.Row->Format);
        if (std::find(rows.begin(), rows.end(), row.Row) == rows.end()) {
            rows.push_back(row.Row);
            formats.push_back(row.Row->Format);
        }
    }
    for (const TRowFormat& f : formats)
        after.Add(f);
    const int64_t right = std::max<int64_t>(before.Right, TextWidthAt(doc, map.First));
    const int64_t was = right - before.Left, now = int64_t{after.Right} - before.Left;
    if (before.Width() <= 0 || was <= 0 || now <= was || after.Left < before.Left) return;
    const int32_t left = before.Left;
    auto scaled = [&](int32_t x) {
        const int64_t d = int64_t{x} - left;
        return static_cast<int32_t>(left + (d * was + now / 2) / now);
    };
    for (TRowFormat& f : formats) {
        const int32_t cells = std::clamp(f.CellCount, 0, MAX_ROW_CELLS);
        f.LeftEdge = scaled(f.LeftEdge);
        int32_t previous = f.LeftEdge;
        for (int32_t c = 0; c < cells; ++c) {
            TCellRecord& cell = f.Cells[static_cast<size_t>(c)];
            cell.RightEdge = std::max(scaled(cell.RightEdge), previous + 1);
            previous = cell.RightEdge;
        }
    }
}

// A column at x: a new cell where x is a boundary of a row, a wider cell where x falls
// inside one, the whole row moved where it starts right of x.
void InsertColumnAt(TDoc& doc, const TTableInsertRequest& request) {
    TTableMap map;
    if (!MapTable(doc, request.TableParagraph, map)) return;
    const int32_t x = request.X;
    TColumnBlock block;
    const bool proportional = ProportionalBlock(doc, map, x, block);
    int32_t t = INT32_MAX;
    for (const TRowMap& row : map.Rows) {
        const TRowFormat& f = row.Row->Format;
        const int32_t b = BoundaryAt(f, x);
        if (b >= 0 && b < f.CellCount)
            t = std::min(t, f.Cells[static_cast<size_t>(b)].RightEdge - x);
        if (b >= 0 && f.CellCount + 1 > MAX_ROW_CELLS) {
            ShowInfoMessage(COLUMN_LIMIT_MESSAGE);
            return;
        }
    }
    if (proportional) t = block.Width() / (static_cast<int32_t>(block.Edges.size()) + 1);
    if (t == INT32_MAX || t <= 0) {
        const TRowFormat& f = map.Rows.front().Row->Format;
        t = f.CellCount > 0 ? f.Cells[static_cast<size_t>(f.CellCount - 1)].RightEdge -
                                  LeftEdgeOf(f, f.CellCount - 1)
                            : 1440;
    }
    std::vector<TTableRow*> rows;
    std::vector<TRowFormat> formats;
    for (auto it = map.Rows.rbegin(); it != map.Rows.rend(); ++it) {
        TRowFormat f = it->Row->Format;
        const int32_t cells = std::clamp(f.CellCount, 0, MAX_ROW_CELLS);
        if (CompareWithTolerance(f.LeftEdge, x) > 0) {
            f.LeftEdge += t;
            for (int32_t c = 0; c < cells; ++c)
                f.Cells[static_cast<size_t>(c)].RightEdge += t;
        } else if (const int32_t b = BoundaryAt(f, x); b >= 0) {
            if (proportional) NarrowBlock(f, block);
            const int32_t n = std::max(0, b - 1);
            for (int32_t c = cells; c > b; --c)
                f.Cells[static_cast<size_t>(c)] = f.Cells[static_cast<size_t>(c - 1)];
            f.Cells[static_cast<size_t>(b)] = it->Row->Format.Cells[static_cast<size_t>(n)];
            f.Cells[static_cast<size_t>(b)].MergeFirst = f.Cells[static_cast<size_t>(b)].Merged = 0;
            f.Cells[static_cast<size_t>(b)].RightEdge = LeftEdgeOf(f, b) + t;
            for (int32_t c = b + 1; c <= cells; ++c)
                f.Cells[static_cast<size_t>(c)].RightEdge += t;
            f.CellCount = cells + 1;
            const int32_t model =
                it->Cells.empty() ? it->End
                                  : it->Cells[static_cast<size_t>(std::min<int32_t>(
                                                  n, static_cast<int32_t>(it->Cells.size()) - 1))]
                                        .Last;
            TMemory runs;
            AppendEmptyParagraph(runs, FormatAtEnd(doc, model), doc.GetParagraph(model)->Format,
                                 true);
            const int32_t at = b < static_cast<int32_t>(it->Cells.size())
                                   ? it->Cells[static_cast<size_t>(b)].First
                                   : it->End;
            InsertParagraphs(doc, runs, 1, at);
        } else {
            for (int32_t c = 0; c < cells; ++c)
                if (CompareWithTolerance(f.Cells[static_cast<size_t>(c)].RightEdge, x) > 0)
                    f.Cells[static_cast<size_t>(c)].RightEdge += t;
        }
        rows.push_back(it->Row);
        formats.push_back(f);
    }
    KeepTableWidth(doc, map, rows, formats);
    doc.FormatRows(rows, formats, map.First);
    doc.GetPostActions().Selection->Clear();
}

// Consecutive row indices grouped into runs, first to last.
std::vector<std::pair<int32_t, int32_t>> RunsOf(const std::set<int32_t>& rows) {
    std::vector<std::pair<int32_t, int32_t>> runs;
    for (int32_t r : rows) {
        if (!runs.empty() && runs.back().second + 1 == r)
            runs.back().second = r;
        else
            runs.push_back({r, r});
    }
    return runs;
}

// The paragraphs of cell c of row r as the table stands now.
bool CellAt(const TDoc& doc, int32_t tablePar, int32_t r, int32_t c, TCellPars& out) {
    TTableMap map;
    if (!MapTable(doc, tablePar, map) || r >= static_cast<int32_t>(map.Rows.size())) return false;
    const TRowMap& row = map.Rows[static_cast<size_t>(r)];
    if (c < 0 || c >= static_cast<int32_t>(row.Cells.size())) return false;
    out = row.Cells[static_cast<size_t>(c)];
    return true;
}

// The content of cell `from` goes to cell `to` (an empty cell further down), and `from`
// is left empty.
void MoveCellContent(TDoc& doc, int32_t tablePar, std::pair<int32_t, int32_t> from,
                     std::pair<int32_t, int32_t> to) {
    TCellPars source, target;
    if (!CellAt(doc, tablePar, from.first, from.second, source) ||
        !CellAt(doc, tablePar, to.first, to.second, target))
        return;
    const TCharFormat cf = FormatAtStart(doc, source.First);
    const TParFormat pf = doc.GetParagraph(source.First)->Format;
    RemoveParagraphs(doc, target.First, target.Last);
    doc.AddMoveParsStep(source.First, source.Last, target.First, 1);
    TMemory runs;
    AppendEmptyParagraph(runs, cf, pf, true);
    InsertParagraphs(doc, runs, 1, source.First);
}

// Shift down: the table grows by as many rows as are selected; in each column of selected
// cells the cells from the first selected one down move down by the number selected there,
// leaving empty cells where the selection was. A column whose cells do not reach the last
// row is left as it is.
void InsertCellsShiftingDown(TDoc& doc, const std::vector<int32_t>& starts) {
    TTableMap map;
    if (!MapTable(doc, starts.front(), map)) return;
    const int32_t tablePar = map.First;
    std::set<int32_t> selectedRows;
    std::vector<std::pair<int32_t, int32_t>> cells; // row, cell
    for (int32_t p : starts) {
        const int32_t r = map.RowOf(p), c = map.CellOf(p);
        const TRowMap& row = map.Rows[static_cast<size_t>(r)];
        if (r < 0 || p == row.End || IsContinuation(row.Row->Format.Cells[static_cast<size_t>(c)]))
            continue;
        cells.push_back({r, c});
        selectedRows.insert(r);
    }
    if (cells.empty()) return;
    doc.PushFlagOn(flNoTableNormalize);
    TTableInsertRequest grow;
    grow.Kind = 1;
    grow.TableParagraph = tablePar;
    grow.Template = map.Rows.back().Row;
    for (size_t k = 0; k < selectedRows.size(); ++k)
        InsertRowAt(doc, grow);
    MapTable(doc, tablePar, map);
    const int32_t rowCount = static_cast<int32_t>(map.Rows.size());

    // Columns by the right edge of their selected cells.
    std::map<int32_t, std::vector<int32_t>> columns; // right edge -> selected rows
    for (const auto& [r, c] : cells)
        columns
            [map.Rows[static_cast<size_t>(r)].Row->Format.Cells[static_cast<size_t>(c)].RightEdge]
                .push_back(r);
    std::vector<TTableRow*> rows;
    std::vector<TRowFormat> formats;
    for (const TRowMap& row : map.Rows) {
        rows.push_back(row.Row);
        formats.push_back(row.Row->Format);
    }
    TPooledFragment emptied;
    emptied->SetCount(0);
    std::vector<std::pair<int32_t, int32_t>> emptiedCells;
    for (const auto& [edge, selected] : columns) {
        const int32_t top = *std::min_element(selected.begin(), selected.end());
        const int32_t m = static_cast<int32_t>(selected.size());
        std::vector<int32_t> chain; // cell index per row from top
        for (int32_t r = top; r < rowCount; ++r) {
            const int32_t k = CellWithRightEdge(formats[static_cast<size_t>(r)], edge);
            if (k < 0) break;
            chain.push_back(k);
        }
        if (top + static_cast<int32_t>(chain.size()) != rowCount) continue;
        for (int32_t i = static_cast<int32_t>(chain.size()) - 1; i >= m; --i) {
            const size_t lower = static_cast<size_t>(top + i),
                         upper = lower - static_cast<size_t>(m);
            MoveCellContent(doc, tablePar, {top + i - m, chain[static_cast<size_t>(i - m)]},
                            {top + i, chain[static_cast<size_t>(i)]});
            TCellRecord& to =
                formats[lower].Cells[static_cast<size_t>(chain[static_cast<size_t>(i)])];
            const int32_t right = to.RightEdge;
            to = formats[upper].Cells[static_cast<size_t>(chain[static_cast<size_t>(i - m)])];
            to.RightEdge = right;
        }
        for (int32_t i = 0; i < m; ++i)
            emptiedCells.push_back({top + i, chain[static_cast<size_t>(i)]});
    }
    doc.PopFlag();
    doc.FormatRows(rows, formats, tablePar);
    doc.NormalizeTable(tablePar);
    for (const auto& [r, c] : emptiedCells) {
        TCellPars cell;
        if (CellAt(doc, tablePar, r, c, cell))
            emptied->Insert(emptied->GetCount(), {{cell.First, 0, 0, 0}, {cell.Last, 1, 0, 0}});
    }
    if (emptied->GetCount() > 0) {
        emptied->Normalize();
        doc.GetPostActions().Selection->Assign(*emptied);
    }
}

} // namespace

std::vector<int32_t> TDoc::GetSelectedCellStarts() const {
    std::vector<int32_t> starts;
    auto add = [&](int32_t paragraph) {
        TDocRange cell;
        if (!GetCellRange(paragraph, cell)) return;
        if (std::find(starts.begin(), starts.end(), cell.Start.Par) == starts.end())
            starts.push_back(cell.Start.Par);
    };
    if (!HasSelection()) {
        add(std::clamp(Caret.Par, 0, ParagraphCount() - 1));
        return starts;
    }
    for (int32_t i = 0; i < Selection->GetCount(); ++i) {
        const TDocRange& r = Selection->GetItem(i);
        int32_t last = std::min(r.End.Par, ParagraphCount() - 1);
        if (r.End.Offset == 0 && last > r.Start.Par) --last;
        for (int32_t p = std::max(0, r.Start.Par); p <= last; ++p)
            add(p);
    }
    std::sort(starts.begin(), starts.end());
    return starts;
}

void TDoc::InsertRowOrColumn() {
    const TTableInsertRequest request = TableInsertion;
    if (request.Kind == 1)
        InsertRowAt(*this, request);
    else if (request.Kind == 2)
        InsertColumnAt(*this, request);
}

bool TDoc::InsertRows(bool above) {
    const std::vector<int32_t> starts = GetSelectedCellStarts();
    if (starts.empty()) return false;
    TTableMap map;
    if (!MapTable(*this, starts.front(), map)) return false;
    std::set<int32_t> rows;
    for (int32_t p : starts)
        if (const int32_t r = map.RowOf(p); r >= 0) rows.insert(r);
    const std::vector<std::pair<int32_t, int32_t>> runs = RunsOf(rows);
    PushFlagOn(flNoTableNormalize);
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
        TTableInsertRequest request;
        request.Kind = 1;
        request.TableParagraph = map.First;
        request.Template = map.Rows[static_cast<size_t>(above ? it->first : it->second)].Row;
        const size_t next = static_cast<size_t>(it->second) + 1;
        request.Before = above ? map.Rows[static_cast<size_t>(it->first)].Row
                               : (next < map.Rows.size() ? map.Rows[next].Row : nullptr);
        for (int32_t k = it->first; k <= it->second; ++k)
            InsertRowAt(*this, request);
    }
    PopFlag();
    const TDocPosition caret = Caret;
    const bool deleted = NormalizeTable(map.First);
    Caret = caret;
    GetPostActions().Caret = caret;
    GetPostActions().Selection->Clear();
    return deleted;
}

bool TDoc::InsertColumns(bool left, const TCompoundFragment* fragment, bool testOnly) {
    std::vector<int32_t> starts;
    if (fragment) {
        for (int32_t i = 0; i < fragment->GetCount(); ++i) {
            TDocRange cell;
            if (GetCellRange(fragment->GetItem(i).Start.Par, cell))
                starts.push_back(cell.Start.Par);
        }
    } else {
        // A selection of part of a cell's text and more counts only as whole cells.
        if (HasSelection() && !IsOnlyRowEndsSelected() && !IsCellBlockFragment(*Selection)) {
            TDocRange a, b;
            const TDocRange& first = Selection->GetItem(0);
            const TDocRange& last = Selection->GetItem(Selection->GetCount() - 1);
            if (!GetCellRange(first.Start.Par, a) || !GetCellRange(last.End.Par, b) ||
                a.Start.Par != b.Start.Par)
                return true;
        }
        starts = GetSelectedCellStarts();
    }
    if (starts.empty()) return true;
    TTableMap map;
    if (!MapTable(*this, starts.front(), map)) return true;
    const int32_t firstRow = map.RowOf(starts.front());
    if (firstRow < 0) return true;
    const TRowMap& sel = map.Rows[static_cast<size_t>(firstRow)];
    std::vector<int32_t> cells;
    for (int32_t p : starts)
        if (map.RowOf(p) == firstRow && p != sel.End) cells.push_back(map.CellOf(p));
    const bool atRowEnd = cells.empty();
    const int32_t n = atRowEnd ? 1 : static_cast<int32_t>(cells.size());

    std::vector<size_t> worked;
    for (size_t r = 0; r < map.Rows.size(); ++r)
        if (!fragment || static_cast<int32_t>(r) == firstRow) worked.push_back(r);
    const TRowFormat& sf = sel.Row->Format;
    const int32_t lo = atRowEnd ? 0 : *std::min_element(cells.begin(), cells.end());
    const int32_t hi = atRowEnd ? 0 : *std::max_element(cells.begin(), cells.end());
    const int32_t x = left ? LeftEdgeOf(sf, lo) : sf.Cells[static_cast<size_t>(hi)].RightEdge;

    // Where each row takes the new cells (-1: nowhere), and the model cell beside them.
    std::vector<std::pair<int32_t, int32_t>> where(map.Rows.size(), {-1, -1});
    int32_t w = INT32_MAX;
    for (size_t r : worked) {
        const TRowFormat& f = map.Rows[r].Row->Format;
        const int32_t count = std::clamp(f.CellCount, 0, MAX_ROW_CELLS);
        if (count == 0) continue;
        if (atRowEnd) {
            where[r] = {count, count - 1};
        } else {
            const int32_t b = BoundaryAt(f, x);
            if (b < 0 || (left && b >= count) || (!left && b == 0)) continue;
            where[r] = left ? std::pair{b, b} : std::pair{b, b - 1};
        }
        const int32_t m = where[r].second;
        w = std::min(w, f.Cells[static_cast<size_t>(m)].RightEdge - LeftEdgeOf(f, m));
        if (count + n > MAX_ROW_CELLS) {
            if (!testOnly) ShowInfoMessage(COLUMN_LIMIT_MESSAGE);
            return false;
        }
    }
    if (testOnly) return true;
    if (w == INT32_MAX || w <= 0) {
        const TRowFormat& f = map.Rows.front().Row->Format;
        const int32_t c = std::max(0, f.CellCount - 1);
        w = std::max(1, f.Cells[static_cast<size_t>(c)].RightEdge - LeftEdgeOf(f, c));
    }

    PushFlagOn(flNoTableNormalize);
    std::vector<TTableRow*> rows;
    std::vector<TRowFormat> formats;
    for (auto it = worked.rbegin(); it != worked.rend(); ++it) {
        const auto [at, m] = where[*it];
        if (at < 0) continue;
        const TRowMap& row = map.Rows[*it];
        if (m >= static_cast<int32_t>(row.Cells.size())) continue;
        const int32_t modelPar = row.Cells[static_cast<size_t>(m)].Last;
        TMemory runs;
        for (int32_t k = 0; k < n; ++k)
            AppendEmptyParagraph(runs, FormatAtEnd(*this, modelPar), GetParagraph(modelPar)->Format,
                                 true);
        const int32_t before = at < static_cast<int32_t>(row.Cells.size())
                                   ? row.Cells[static_cast<size_t>(at)].First
                                   : row.End;
        InsertParagraphs(*this, runs, n, before);

        TRowFormat f = row.Row->Format;
        const int32_t count = std::clamp(f.CellCount, 0, MAX_ROW_CELLS);
        const TCellRecord model = f.Cells[static_cast<size_t>(m)];
        for (int32_t c = count - 1; c >= at; --c) {
            f.Cells[static_cast<size_t>(c + n)] = f.Cells[static_cast<size_t>(c)];
            f.Cells[static_cast<size_t>(c + n)].RightEdge += n * w;
        }
        const int32_t from = LeftEdgeOf(f, at);
        for (int32_t k = 0; k < n; ++k) {
            TCellRecord& cell = f.Cells[static_cast<size_t>(at + k)];
            cell = model;
            cell.MergeFirst = cell.Merged = 0;
            cell.RightEdge = from + w * (k + 1);
        }
        f.CellCount = count + n;
        rows.push_back(row.Row);
        formats.push_back(f);
    }
    PopFlag();
    // Cells inserted into one row shift that row only; whole columns keep the table's width.
    if (!fragment) KeepTableWidth(*this, map, rows, formats);
    FormatRows(rows, formats, map.First);
    NormalizeTable(map.First);
    GetPostActions().Selection->Clear();
    return true;
}

void TDoc::InsertCells(uint8_t kind) {
    const std::vector<int32_t> starts = GetSelectedCellStarts();
    if (starts.empty()) return;
    TTableMap map;
    if (!MapTable(*this, starts.front(), map)) return;
    if (kind == 1 && !IsOnlyRowEndsSelected()) {
        InsertCellsShiftingDown(*this, starts);
        return;
    }
    // Kind 0: each row's selected cells get as many new cells at their left edge.
    std::vector<std::vector<int32_t>> groups(map.Rows.size());
    for (int32_t p : starts)
        if (const int32_t r = map.RowOf(p); r >= 0) groups[static_cast<size_t>(r)].push_back(p);
    auto fragmentOf = [](const std::vector<int32_t>& group, TCompoundFragment& f) {
        f.SetCount(0);
        for (int32_t p : group)
            f.Insert(f.GetCount(), {{p, 0, 0, 0}, {p, 0, 0, 0}});
    };
    for (const auto& group : groups) {
        if (group.empty()) continue;
        TPooledFragment f;
        fragmentOf(group, *f);
        if (!InsertColumns(true, f.get(), true)) {
            ShowInfoMessage(COLUMN_LIMIT_MESSAGE);
            return;
        }
    }
    PushFlagOn(flNoTableNormalize);
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
        if (it->empty()) continue;
        TPooledFragment f;
        fragmentOf(*it, *f);
        InsertColumns(true, f.get(), false);
    }
    PopFlag();
    NormalizeTable(map.First);
}

} // namespace vel
