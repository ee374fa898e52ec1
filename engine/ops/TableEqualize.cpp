// Commands that change row records only: rows made equally high (from the laid-out table),
// cells made equally wide, and rows lined up with the row above them.

#include "core/Units.h"
#include "engine/layout/Box.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/DocHelpers.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/TableEdit.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

namespace vel {

namespace {

// Every plain cell box of the table's parts on the pages, depth first.
void CollectCellBoxes(TBox* box, int32_t tableFirst, std::vector<const TCellBox*>& out,
                      int32_t depth) {
    // Limits the recursion, however deeply the boxes are nested.
    if (depth > 64) return;
    for (TBox* child : box->Children) {
        if (!child) continue;
        // Row ends and hidden cells would distort the measures. Merged cells are passed over below
        // for the same reason: their height can belong to several rows.
        if ((child->Flags & bfCell) && (child->Flags & (bfRowEnd | bfHiddenCell)) == 0) {
            const TCellBox* cell = child->AsCell();
            const TCellRecord* record = cell ? cell->Cell() : nullptr;
            if (cell && cell->Row && !(record && record->Merged)) {
                // Nested tables are reached by the same walk, so a cell counts only if its nearest
                // table box starts at the paragraph asked for.
                const TBox* table = child->FindTableBox();
                if (table && static_cast<const TTableBox*>(table)->FirstParagraph == tableFirst)
                    out.push_back(cell);
            }
        }
        CollectCellBoxes(child, tableFirst, out, depth + 1);
    }
}

// Adds up the direct children only, which gives the height the content needs even where the cell
// box is taller.
int32_t ContentHeight(const TBox& cell) {
    int32_t sum = 0;
    for (const TBox* child : cell.Children)
        if (child) sum += child->HeightTwips();
    return sum;
}

// The rows the command works on: the selection's rows, or all rows of the caret's table.
std::vector<size_t> WorkedRows(const TDoc& doc, const TTableMap& map) {
    std::vector<size_t> rows;
    if (!doc.HasSelection()) {
        for (size_t r = 0; r < map.Rows.size(); ++r)
            rows.push_back(r);
        return rows;
    }
    // The set drops the repeats that arise when several cells of a row are selected, and puts the
    // rows in table order. It stays empty if no selected cell lies in this table.
    std::set<size_t> chosen;
    for (int32_t p : doc.GetSelectedCellStarts())
        if (const int32_t r = map.RowOf(p); r >= 0) chosen.insert(static_cast<size_t>(r));
    return {chosen.begin(), chosen.end()};
}

} // namespace

// Returns one entry per row of the map, in the same order, so that callers can index both alike;
// the result is empty only when there is no table. A row for which no cell box was found keeps
// Pieces 0.
std::vector<TRowMeasure> TDoc::MeasureTableRows(int32_t paragraph) {
    TTableMap map;
    if (!MapTable(*this, paragraph, map)) return {};
    // Row heights come from layout: the table is laid out first.
    if (map.Last + 1 < ParagraphCount()) {
        TDocPosition after{map.Last + 1, 0, 0, 0};
        LocatePosition(after, false);
    }
    std::vector<TRowMeasure> rows(map.Rows.size());
    std::vector<const TCellBox*> cells;
    for (TPage* page : Pages)
        if (page) CollectCellBoxes(page, map.First, cells, 0);
    // Per row and piece (the table part a cell box lies in): the tallest cell and content.
    std::vector<std::vector<std::pair<const TBox*, std::pair<int32_t, int32_t>>>> pieces(
        map.Rows.size());
    for (const TCellBox* cell : cells) {
        int32_t r = -1;
        // Boxes and map are matched by the row record's address, since a box gives no row index.
        for (size_t i = 0; i < map.Rows.size(); ++i)
            if (map.Rows[i].Row == cell->Row) r = static_cast<int32_t>(i);
        if (r < 0) continue;
        const TBox* part = cell->FindTableBox();
        // A row broken across pages has cell boxes in several table parts. Each part gets its own
        // entry, so that the tallest cell is sought among cells that stand side by side.
        auto& list = pieces[static_cast<size_t>(r)];
        auto it =
            std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.first == part; });
        if (it == list.end()) {
            list.push_back({part, {0, 0}});
            it = list.end() - 1;
        }
        it->second.first = std::max(it->second.first, cell->HeightTwips());
        it->second.second = std::max(it->second.second, ContentHeight(*cell));
    }
    for (size_t r = 0; r < rows.size(); ++r)
        for (const auto& [part, heights] : pieces[r]) {
            // Heights of the pieces add up, while the content height is that of the tallest piece.
            // Pieces of 400 and 300 with contents of 350 and 280 give Height 700, ContentHeight
            // 350 and Pieces 2.
            rows[r].Height += heights.first;
            rows[r].ContentHeight = std::max(rows[r].ContentHeight, heights.second);
            ++rows[r].Pieces;
        }
    return rows;
}

void TDoc::EqualizeRowHeights() {
    const int32_t from = HasSelection() ? Selection->GetItem(0).Start.Par : Caret.Par;
    TTableMap map;
    if (!MapTable(*this, from, map)) return;
    const std::vector<size_t> worked = WorkedRows(*this, map);
    const std::vector<TRowMeasure> measures = MeasureTableRows(map.First);
    // The measures are indexed with the map's row numbers below, so both must have the same
    // length.
    if (measures.size() != map.Rows.size()) return;
    int64_t sum = 0;
    int32_t measured = 0, content = 0;
    for (size_t r : worked) {
        const TRowMeasure& m = measures[r];
        if (m.Pieces <= 0) continue; // not laid out: the row keeps its height
        // A broken row enters the average with the mean height of its pieces: 700 in 2 pieces
        // counts as 350.
        sum += m.Height / m.Pieces;
        content = std::max(content, m.ContentHeight);
        ++measured;
    }
    if (measured == 0) return;
    // The average is raised to the tallest content, so that no measured row becomes lower than its
    // text needs. Heights of 300, 500 and 450 average 417, but a content height of 480 makes it
    // 480.
    const int32_t h =
        std::max(static_cast<int32_t>(std::lround(static_cast<double>(sum) / measured)), content);
    if (h <= 0) return;
    std::vector<TTableRow*> rows;
    std::vector<TRowFormat> formats;
    for (size_t r : worked) {
        if (measures[r].Pieces <= 0) continue;
        TRowFormat f = map.Rows[r].Row->Format;
        // The sign of the old height is kept, because it tells an exact height from a minimum one;
        // only the amount changes. A row with height 0 gets h as a minimum.
        f.RowHeight = f.RowHeight < 0 ? -h : h;
        rows.push_back(map.Rows[r].Row);
        formats.push_back(f);
    }
    FormatRows(rows, formats, map.First);
}

bool TDoc::EqualizeColumnWidths() {
    const int32_t from = HasSelection() ? Selection->GetItem(0).Start.Par : Caret.Par;
    TTableMap map;
    if (!MapTable(*this, from, map)) return false;
    // Spreads cells first..last evenly between the outer edges they have now, so the cells on
    // either side do not move. With edges 1000, 4000 and 6000, cells 1..2 start at 1000 and span
    // 5000: their edges become 3500 and 6000. Both indices must lie within the row's cells.
    auto distribute = [](TRowFormat& f, int32_t first, int32_t last) {
        const int32_t left = LeftEdgeOf(f, first);
        const int32_t span = f.Cells[static_cast<size_t>(last)].RightEdge - left;
        for (int32_t c = first; c <= last; ++c)
            f.Cells[static_cast<size_t>(c)].RightEdge =
                left + MulDiv(span, c - first + 1, last - first + 1);
    };
    std::vector<TTableRow*> rows;
    std::vector<TRowFormat> formats;
    if (HasSelection()) {
        TPooledFragment block;
        TDocRange table{{map.First, 0, 0, 0}, {map.Last, 1, 0, 0}};
        // Without a block of cells to work on, nothing is changed and the result is false.
        if (!GetMultiColumnCellBlock(table, *block)) return false;
        for (int32_t i = 0; i < block->GetCount(); ++i) {
            const TDocRange& range = block->GetItem(i);
            const int32_t r = map.RowOf(range.Start.Par);
            if (r < 0) continue;
            const int32_t first = map.CellOf(range.Start.Par);
            // A range that ends at offset 0 stops before that paragraph, so its last cell is the
            // one holding the paragraph before.
            const int32_t last =
                map.CellOf(range.End.Offset == 0 ? range.End.Par - 1 : range.End.Par);
            TTableRow* row = map.Rows[static_cast<size_t>(r)].Row;
            // CellOf gives the cell count for a row end, which is no index into the record; such a
            // range is passed over.
            if (first < 0 || last < first || last >= row->CellCountClamped()) continue;
            TRowFormat f = row->Format;
            distribute(f, first, last);
            rows.push_back(row);
            formats.push_back(f);
        }
    } else {
        for (const TRowMap& row : map.Rows) {
            TRowFormat f = row.Row->Format;
            // A row without cells would pass -1 as the last index to distribute.
            if (f.CellCount <= 0) continue;
            distribute(f, 0, row.Row->CellCountClamped() - 1);
            rows.push_back(row.Row);
            formats.push_back(f);
        }
    }
    FormatRows(rows, formats, map.First);
    return NormalizeTable(map.First);
}

void TDoc::AlignTableWithPrevious(int32_t paragraph) {
    TTableMap map;
    if (!MapTable(*this, paragraph, map)) return;
    const int32_t r = map.RowOf(paragraph);
    // Works only from the first paragraph of a row that has another row above it.
    if (r <= 0 || map.Rows[static_cast<size_t>(r)].First != paragraph) return;
    const TRowFormat& own = map.Rows[static_cast<size_t>(r)].Row->Format;
    const int32_t count = own.CellCount;
    if (count <= 0 || count > MAX_ROW_CELLS) return;
    // This row and all rows below it must have exactly the same edges, without tolerance, because
    // one scaling worked out from this row is applied to them all.
    for (size_t i = static_cast<size_t>(r); i < map.Rows.size(); ++i) {
        const TRowFormat& f = map.Rows[i].Row->Format;
        if (f.CellCount != count || f.LeftEdge != own.LeftEdge) return;
        for (int32_t c = 0; c < count; ++c)
            if (f.Cells[static_cast<size_t>(c)].RightEdge !=
                own.Cells[static_cast<size_t>(c)].RightEdge)
                return;
    }
    const TRowFormat& above = map.Rows[static_cast<size_t>(r - 1)].Row->Format;
    const int32_t aboveCount = std::clamp(above.CellCount, 0, MAX_ROW_CELLS);
    if (aboveCount == 0) return;
    const int32_t aboveLast = above.Cells[static_cast<size_t>(aboveCount - 1)].RightEdge;
    const int32_t bigW = aboveLast - above.LeftEdge;
    const int32_t ownLast = own.Cells[static_cast<size_t>(count - 1)].RightEdge;
    const int32_t w = ownLast - own.LeftEdge;
    // A row of no width cannot be scaled.
    if (w <= 0 || bigW <= 0) return;
    // With equal cell counts the edges are copied whatever the widths. Otherwise the widths must
    // differ by less than a tenth of the upper one: against 9000, a width of 8200 is accepted and
    // 8100 is not.
    if (aboveCount != count && std::abs(bigW - w) * 10 >= bigW) return;
    std::vector<TTableRow*> rows;
    std::vector<TRowFormat> formats;
    for (size_t i = static_cast<size_t>(r); i < map.Rows.size(); ++i) {
        // The changes go into copies: own and above refer to the live records and are still read
        // for the rows that follow.
        TRowFormat f = map.Rows[i].Row->Format;
        f.LeftEdge = above.LeftEdge;
        const int32_t newLast = aboveLast;
        for (int32_t c = 0; c < count; ++c) {
            int32_t& edge = f.Cells[static_cast<size_t>(c)].RightEdge;
            if (aboveCount == count)
                edge = above.Cells[static_cast<size_t>(c)].RightEdge;
            else
                edge = newLast -
                       MulDiv(ownLast - own.Cells[static_cast<size_t>(c)].RightEdge, bigW, w);
        }
        rows.push_back(map.Rows[i].Row);
        formats.push_back(f);
    }
    FormatRows(rows, formats, paragraph);
}

} // namespace vel
