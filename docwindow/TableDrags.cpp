/*
 * Takes drags of table borders, table handles and picture handles from the press to the finished
 * change. StartTableDrag records the rows, limits and starting values, TrackTableDrag turns
 * pointer positions into limited and snapped ones, and FinishTableDrag has ComputeTableDragRecords
 * build new row formats and hands them to the document as one operation. Pictures go the same way
 * through StartPictureResize, TrackResizeOutline and FinishPictureResize. Until the finish, the
 * new sizes live in the state object, not in the formats. Pointer positions are in pixels and
 * table measures in twips, so each step converts between them.
 */
#include "docwindow/TableDrags.h"

#include "core/Units.h"
#include "engine/layout/Box.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/DocHelpers.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Section.h"
#include "engine/ops/Operation.h"
#include "engine/ops/TableFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vel {

namespace {

gdi::TRect GlobalRect(const TBox& box) {
    const gdi::TPoint at = box.LocalToGlobal({0, 0});
    return {at.X, at.Y, at.X + box.PixelBounds.Width(), at.Y + box.PixelBounds.Height()};
}

// Horizontal pixels of the zoomed view into twips.
int32_t PixelsToTwipsX(const TDoc& doc, int32_t pixels) {
    // The floor of 1 keeps a resolution of 0 from becoming the divisor. At 96 pixels to the inch,
    // 96 pixels give 1440 twips.
    return MulDiv(pixels, 1440, std::max(1, doc.ZoomedResolutionX));
}

// The lower parts of a vertical merge; its first part has MergeFirst set and does not count.
bool Continues(const TCellRecord& cell) {
    return cell.Merged && !cell.MergeFirst;
}

// The cells beside the border in the row; false when no edge of the row lies there.
bool CellsAtBorder(const TTableRow& row, int32_t border, int32_t& left, int32_t& right) {
    FindCellsAtBorder(row, border, left, right);
    return left >= 0 || right >= 0;
}

int32_t CellCount(const TRowFormat& f) {
    // Loops over a row's cells use this count, so that a negative or too large CellCount can't
    // index outside Cells.
    return std::clamp(f.CellCount, 0, MAX_ROW_CELLS);
}

// A cell stores its right edge alone; its left edge is the right edge of the cell before, or the
// row's LeftEdge for cell 0.
int32_t LeftEdgeOf(const TRowFormat& f, int32_t cell) {
    return cell <= 0 ? f.LeftEdge : f.Cells[static_cast<size_t>(cell - 1)].RightEdge;
}

int32_t RightEnd(const TRowFormat& f) {
    const int32_t n = CellCount(f);
    // A row without cells ends where it begins and so has no width.
    return n > 0 ? f.Cells[static_cast<size_t>(n - 1)].RightEdge : f.LeftEdge;
}

// The row's edges: [0] its left edge, [i + 1] the right edge of cell i.
std::vector<int32_t> Edges(const TRowFormat& f) {
    std::vector<int32_t> e{f.LeftEdge};
    for (int32_t c = 0; c < CellCount(f); ++c)
        e.push_back(f.Cells[static_cast<size_t>(c)].RightEdge);
    return e;
}

// The inverse of Edges: the list must have one entry more than the row has cells, and CellCount is
// not touched.
void SetEdges(TRowFormat& f, const std::vector<int32_t>& e) {
    f.LeftEdge = e[0];
    for (size_t c = 1; c < e.size(); ++c)
        f.Cells[c - 1].RightEdge = e[c];
}

// A neighbour of the border continues a vertical merge from the row above.
bool NeighbourContinuesMerge(const TTableRow& row, int32_t border) {
    const TRowFormat& f = row.Format;
    int32_t l = -1, r = -1;
    FindCellsAtBorder(row, border, l, r);
    return (l >= 0 && Continues(f.Cells[static_cast<size_t>(l)])) ||
           (r >= 0 && Continues(f.Cells[static_cast<size_t>(r)]));
}

// Goes on into the children after visiting a cell, so cells of tables nested in it are visited as
// well. Visitors filter by row.
template <class Visit> void ForEachCellBox(const TBox& box, Visit& visit) {
    for (const TBox* child : box.Children) {
        if (child->Kind == bkCell && child->IsRealCell())
            visit(static_cast<const TCellBox&>(*child));
        ForEachCellBox(*child, visit);
    }
}

template <class Visit> void ForEachCellBox(const TDoc& doc, Visit visit) {
    for (const TPage* page : doc.Pages)
        if (page) ForEachCellBox(*page, visit);
}

int32_t IndexOf(const std::vector<TTableRow*>& rows, const TTableRow* row) {
    const auto it = std::find(rows.begin(), rows.end(), row);
    return it == rows.end() ? -1 : static_cast<int32_t>(it - rows.begin());
}

// The last paragraph a range really covers.
int32_t LastParagraph(const TDocRange& r) {
    // A range from paragraph 3 to offset 0 of paragraph 5 covers nothing of 5, so the answer is 4.
    // A range that starts and ends in one paragraph keeps that paragraph.
    return r.End.Offset == 0 && r.End.Par > r.Start.Par ? r.End.Par - 1 : r.End.Par;
}

// The selection's ranges cut at the rows, when it lies in the table; empty otherwise.
std::vector<TDocRange> SelectionInTable(TDoc& doc, int32_t tableParagraph) {
    std::vector<TDocRange> ranges;
    if (!doc.HasSelection()) return ranges;
    TDocRange table, bounds, first, last;
    doc.Selection->GetBounds(bounds);
    // Both ends must belong to this very table, recognised by its first paragraph. A selection
    // that reaches outside it counts as not lying in it.
    if (!doc.GetTableRange(tableParagraph, table) || !doc.GetTableRange(bounds.Start.Par, first) ||
        !doc.GetTableRange(LastParagraph(bounds), last) || first.Start.Par != table.Start.Par ||
        last.Start.Par != table.Start.Par)
        return ranges;
    TPooledFragment pieces(doc.SplitFragmentsAtRows(*doc.Selection));
    // Pieces left empty by the cut are dropped, so the result holds ranges with content.
    for (int32_t i = 0; i < pieces->GetCount(); ++i)
        if (ComparePositions(pieces->GetItem(i).Start, pieces->GetItem(i).End) < 0)
            ranges.push_back(pieces->GetItem(i));
    return ranges;
}

// Per row, the selected spans: the left edge of each selected range's first cell and the
// right edge of its last.
std::vector<std::pair<int32_t, int32_t>>
SelectedSpans(TDoc& doc, const std::vector<TDocRange>& ranges, const TTableRow* row) {
    std::vector<std::pair<int32_t, int32_t>> spans;
    for (const TDocRange& r : ranges) {
        if (doc.GetTableRow(r.Start.Par) != row) continue;
        const int32_t first = doc.GetCellIndex(r.Start.Par);
        const int32_t last = doc.GetCellIndex(LastParagraph(r));
        const int32_t n = CellCount(row->Format);
        // A range outside the row's counted cells is skipped. Below, a last cell that comes out
        // before the first is raised to the first, so a span doesn't run backwards.
        if (first < 0 || first >= n) continue;
        spans.emplace_back(
            LeftEdgeOf(row->Format, first),
            row->Format.Cells[static_cast<size_t>(std::clamp(last, first, n - 1))].RightEdge);
    }
    // Sorted so that SameSpans can compare two rows pair by pair.
    std::sort(spans.begin(), spans.end());
    return spans;
}

bool SameSpans(const std::vector<std::pair<int32_t, int32_t>>& a,
               const std::vector<std::pair<int32_t, int32_t>>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!EqualWithTolerance(a[i].first, b[i].first) ||
            !EqualWithTolerance(a[i].second, b[i].second))
            return false;
    return true;
}

// The selected spans every dragged row shares when the selection lies in the table; empty
// when the rows differ or nothing there is selected.
std::vector<std::pair<int32_t, int32_t>> CommonSelectedSpans(TDoc& doc,
                                                             const TBorderDragState& drag) {
    // The first dragged row sets the pattern. A dragged row with no selected cell yields fewer
    // spans and so empties the result, as does one whose edges differ beyond the tolerance.
    const std::vector<TDocRange> selected = SelectionInTable(doc, drag.TableParagraph);
    if (selected.empty() || drag.Rows.empty()) return {};
    const auto spans = SelectedSpans(doc, selected, drag.Rows.front());
    for (const TTableRow* row : drag.Rows)
        if (!SameSpans(spans, SelectedSpans(doc, selected, row))) return {};
    return spans;
}

// New widths of the scalable cells among [first, last) whose scalable total grows by delta;
// the total changes by exactly delta (running rounding). Widths of the others stay.
void ScaleWidths(std::vector<int32_t>& widths, const std::vector<bool>& scalable, int32_t first,
                 int32_t last, int32_t delta) {
    int64_t total = 0;
    for (int32_t i = first; i < last; ++i)
        if (scalable[static_cast<size_t>(i)]) total += widths[static_cast<size_t>(i)];
    // With no scalable width there is nothing to share out and the division below would fail; the
    // widths stay as they are.
    if (total <= 0) return;
    int64_t before = 0, placed = 0;
    for (int32_t i = first; i < last; ++i) {
        if (!scalable[static_cast<size_t>(i)]) continue;
        before += widths[static_cast<size_t>(i)];
        // Rounds the running end position and takes the width as the difference from the one
        // before, so rounding errors don't add up. Widths 100, 100, 100 growing by 50 end at 117,
        // 233 and 350, which gives 117, 116, 117.
        const int64_t upTo =
            std::llround(static_cast<double>(before) * static_cast<double>(total + delta) /
                         static_cast<double>(total));
        widths[static_cast<size_t>(i)] = static_cast<int32_t>(upTo - placed);
        placed = upTo;
    }
}

// The scalable cells of a side: those marked, or all of the side when none is.
std::vector<bool> SideScalable(const std::vector<bool>& marked, int32_t first, int32_t last) {
    // Looks for marks within [first, last) alone. Marks outside that span don't prevent the
    // fallback, under which the whole side scales.
    std::vector<bool> result = marked;
    bool any = false;
    for (int32_t i = first; i < last; ++i)
        any = any || marked[static_cast<size_t>(i)];
    if (!any)
        for (int32_t i = first; i < last; ++i)
            result[static_cast<size_t>(i)] = true;
    return result;
}

// One row seen from the dragged border. Left and Right hold a flag for each cell of the whole row,
// but each is meant to be read within its own side.
struct TRowSides {
    std::vector<int32_t> Widths;
    std::vector<bool> Left, Right; // scalable cells of each side
    int32_t L = -1, R = -1;        // cells beside the border
};

TRowSides Sides(const TTableRow& row, int32_t border, const std::vector<bool>& marked) {
    const TRowFormat& f = row.Format;
    TRowSides s;
    FindCellsAtBorder(row, border, s.L, s.R);
    const std::vector<int32_t> e = Edges(f);
    for (size_t i = 1; i < e.size(); ++i)
        s.Widths.push_back(e[i] - e[i - 1]);
    const int32_t n = CellCount(f);
    // At the row's left edge L is -1, so the left side is empty; at its right end R is -1, and
    // starting at n makes the right side empty. The marks must have one entry per cell.
    s.Left = SideScalable(marked, 0, s.L + 1);
    s.Right = SideScalable(marked, s.R < 0 ? n : s.R, n);
    return s;
}

// Most twips a Ctrl drag may move the border in this row so that the narrowest scalable cell
// of the shrinking side keeps the minimum width.
int32_t DistributionLimit(const TRowSides& s, int32_t cells, int32_t delta) {
    // A negative delta shrinks the left side, otherwise the right side shrinks.
    const int32_t first = delta < 0 ? 0 : (s.R < 0 ? cells : s.R);
    const int32_t last = delta < 0 ? s.L + 1 : cells;
    const std::vector<bool>& scalable = delta < 0 ? s.Left : s.Right;
    int64_t total = 0;
    int32_t narrowest = INT32_MAX;
    for (int32_t i = first; i < last; ++i)
        if (scalable[static_cast<size_t>(i)]) {
            total += s.Widths[static_cast<size_t>(i)];
            narrowest = std::min(narrowest, s.Widths[static_cast<size_t>(i)]);
        }
    // A side without scalable cells sets no limit. This also covers a row that has no edge at the
    // border, where both cells are -1.
    if (total <= 0 || narrowest == INT32_MAX) return INT32_MAX;
    if (narrowest <= kMinCellSize) return 0;
    // Scalable cells shrink by one common factor, so the narrowest reaches the minimum first. If
    // the minimum were 100, with a total of 1200 and a narrowest cell of 400, the limit would be
    // 900: the total falls to 300, a quarter, and 400 becomes 100.
    return static_cast<int32_t>(total - total * kMinCellSize / narrowest);
}

// A cell belongs to a span if its right edge lies beyond the span's start and not beyond its end.
// For the span 1000-3000, cells ending at 2000 and 3000 are marked; those ending at 1000 and 4000
// are not.
std::vector<bool> MarkedBySpans(const TRowFormat& f,
                                const std::vector<std::pair<int32_t, int32_t>>& spans) {
    std::vector<bool> marked(static_cast<size_t>(CellCount(f)), false);
    for (int32_t c = 0; c < CellCount(f); ++c) {
        const int32_t right = f.Cells[static_cast<size_t>(c)].RightEdge;
        for (const auto& [a, b] : spans)
            if (CompareWithTolerance(right, a) > 0 && CompareWithTolerance(right, b) <= 0)
                marked[static_cast<size_t>(c)] = true;
    }
    return marked;
}

// Builds the row's new format from its unchanged one, so repeated calls don't add up. With edges
// 0, 1000, 2000 and the middle one moved by 200, the plain mode gives 0, 1200, 2000 and the shift
// mode 0, 1200, 2200.
TRowFormat BorderRecord(const TTableRow& row, int32_t border, uint8_t mode, int32_t delta,
                        const std::vector<bool>& marked) {
    const TRowFormat& f = row.Format;
    TRowFormat out = f;
    int32_t l = -1, r = -1;
    // Rows that came along because of a merge may have no edge here and keep their format.
    if (!CellsAtBorder(row, border, l, r)) return out;
    std::vector<int32_t> e = Edges(f);
    const int32_t k = l + 1; // the border's edge
    const int32_t n = CellCount(f);
    if (mode == bmPlain) {
        e[static_cast<size_t>(k)] += delta;
    } else if (mode == bmShift) {
        for (size_t j = static_cast<size_t>(k); j < e.size(); ++j)
            e[j] += delta;
    } else {
        TRowSides s = Sides(row, border, marked);
        // What one side gains the other loses, so the outer edges stay. Edges 0, 500, 1000, 2000,
        // 3000 with the border at 1000 moved by 200 become 0, 600, 1200, 2100, 3000: the left
        // cells grow to 600, the right ones shrink to 900.
        ScaleWidths(s.Widths, s.Left, 0, k, delta);
        ScaleWidths(s.Widths, s.Right, k, n, -delta);
        // Left of the border from the row's left edge, right of it from the row's right end.
        e[static_cast<size_t>(k)] += delta;
        for (int32_t i = 0; i < k; ++i)
            e[static_cast<size_t>(i + 1)] =
                e[static_cast<size_t>(i)] + s.Widths[static_cast<size_t>(i)];
        for (int32_t i = n - 1; i >= k; --i)
            e[static_cast<size_t>(i)] =
                e[static_cast<size_t>(i + 1)] - s.Widths[static_cast<size_t>(i)];
        // With the row's left edge as the border there is no left side to rebuild. Setting the
        // edge directly moves it by delta even where the right cells could not be scaled.
        if (k == 0) e[0] = f.LeftEdge + delta;
    }
    SetEdges(out, e);
    return out;
}

// The first row (index into rows) of the vertical merge the cell of row i continues.
int32_t MergeStartRow(const std::vector<TTableRow*>& rows, int32_t i, int32_t cell) {
    // Climbs while the cell is a continuation, finding the cell above by its right edge, since
    // cell indexes can differ between rows. If no edge matches, the row reached so far is the
    // answer.
    const TCellRecord* record =
        &rows[static_cast<size_t>(i)]->Format.Cells[static_cast<size_t>(cell)];
    while (Continues(*record) && i > 0) {
        const TRowFormat& above = rows[static_cast<size_t>(i - 1)]->Format;
        int32_t found = -1;
        for (int32_t c = 0; c < CellCount(above) && found < 0; ++c)
            if (EqualWithTolerance(above.Cells[static_cast<size_t>(c)].RightEdge,
                                   record->RightEdge))
                found = c;
        if (found < 0) break;
        --i;
        record = &above.Cells[static_cast<size_t>(found)];
    }
    return i;
}

} // namespace

// One table row can be laid out in several table parts, and its heights there add up: a part of
// 300 and one of 100 give 400. The result has one entry per row passed in, and 0 for a row without
// a laid-out cell.
std::vector<int32_t> MeasureRowHeights(const TDoc& doc, const std::vector<TTableRow*>& rows) {
    // Per table part: the tallest cell of the row that is not merged, else its lowest.
    struct TPartRow {
        const TBox* Part;
        int32_t Row;
        int32_t Plain = 0;
        int32_t Merged = INT32_MAX;
    };
    std::vector<TPartRow> parts;
    ForEachCellBox(doc, [&](const TCellBox& cell) {
        const int32_t row = IndexOf(rows, cell.Row);
        if (row < 0) return;
        auto it = std::find_if(parts.begin(), parts.end(), [&](const TPartRow& p) {
            return p.Part == cell.Parent && p.Row == row;
        });
        if (it == parts.end()) it = parts.insert(parts.end(), TPartRow{cell.Parent, row});
        const TCellRecord* record = cell.Cell();
        // A merged cell can reach over several rows, so its height says little about this one. The
        // lowest of them is used when the part has no other cell with a height.
        if (record && record->Merged)
            it->Merged = std::min(it->Merged, cell.HeightTwips());
        else
            it->Plain = std::max(it->Plain, cell.HeightTwips());
    });
    std::vector<int32_t> heights(rows.size(), 0);
    // INT32_MAX marks a part without merged cells and must not get into the sum.
    for (const TPartRow& p : parts)
        heights[static_cast<size_t>(p.Row)] +=
            p.Plain > 0 || p.Merged == INT32_MAX ? p.Plain : p.Merged;
    return heights;
}

// Handles two families of drags: the table's move and size handles, then the borders, split into
// row bottoms and column borders. The state is reset first. After a false result it may be partly
// filled, so it must not be used for tracking.
bool StartTableDrag(TDoc& doc, const TDocHitInfo& hit, gdi::TPoint press, bool shift, bool ctrl,
                    TBorderDragState& drag) {
    drag = TBorderDragState{};
    const bool handle = hit.OnTableMoveHandle || hit.OnTableSizeHandle;
    if (!handle && (hit.BorderKind == 0 || !hit.BorderCell)) return false;
    // The page height bounds how far a row or table can be pulled down. The section is looked up
    // by the pressed cell's paragraph, or by the table's first one for a handle; without a section
    // a fixed height serves.
    const int32_t pageHeight = [&] {
        const TBox* anchor = handle ? hit.Table : hit.BorderCell;
        const TCellBox* cell = anchor ? anchor->FindCellBox() : nullptr;
        int32_t paragraph = cell ? cell->CellRange.Start.Par : 0;
        if (handle && hit.Table && hit.Table->Kind == bkTable)
            paragraph = static_cast<const TTableBox*>(hit.Table)->FirstParagraph;
        const TSection* section = doc.GetSectionOf(paragraph);
        return section ? section->PageSetup[psHeight] : 15840;
    }();
    // The right bound where no neighbouring cell sets one. It includes the press itself, so that a
    // press beyond the view isn't pulled back by the first move.
    int32_t fullWidth = std::max(doc.ViewSize[0], press.X);

    if (handle) {
        if (!hit.Table || hit.Table->Kind != bkTable) return false;
        const auto& table = static_cast<const TTableBox&>(*hit.Table);
        drag.Kind = hit.OnTableMoveHandle ? tdMove : tdSize;
        drag.Table = hit.Table;
        drag.TableParagraph = table.FirstParagraph;
        const gdi::TPoint origin = table.LocalToGlobal({0, 0});
        drag.TableRect = {
            origin.X + table.PixelCellBounds.Left, origin.Y + table.PixelCellBounds.Top,
            origin.X + table.PixelCellBounds.Right, origin.Y + table.PixelCellBounds.Bottom};
        // The point follows the table's top-left corner (move) or its bottom-right (size).
        const gdi::TPoint edge = drag.Kind == tdMove
                                     ? gdi::TPoint{drag.TableRect.Left, drag.TableRect.Top}
                                     : gdi::TPoint{drag.TableRect.Right, drag.TableRect.Bottom};
        // Keeps the distance between the press and the corner. With the corner at 200 and a press
        // at 203 the offset is -3, so a pointer at 253 puts the corner at 250 and nothing jumps at
        // the start.
        drag.Offset = {edge.X - press.X, edge.Y - press.Y};
        drag.Start = edge;
        TDocRange range;
        const std::vector<TTableRow*>* rows = doc.GetTableRows(table.FirstParagraph, range);
        if (!rows || rows->empty()) return false;
        drag.Rows = *rows;
        // Rows can differ in edges and cell count, so the table's extent is taken from the
        // outermost edges of its rows. Cells of no width are left out of the search for the
        // narrowest.
        int32_t left = INT32_MAX, right = INT32_MIN, cells = 1, narrowest = INT32_MAX;
        for (const TTableRow* row : drag.Rows) {
            left = std::min(left, row->Format.LeftEdge);
            right = std::max(right, RightEnd(row->Format));
            cells = std::max(cells, CellCount(row->Format));
            const std::vector<int32_t> e = Edges(row->Format);
            for (size_t i = 1; i < e.size(); ++i)
                if (e[i] > e[i - 1]) narrowest = std::min(narrowest, e[i] - e[i - 1]);
        }
        const TBox* area = table.Parent ? table.Parent->FindTextArea() : nullptr;
        gdi::TRect a = drag.TableRect;
        if (area) {
            // The text lies inside the area's padding (the page margins of a column).
            a = GlobalRect(*area);
            a.Left += area->PixelPadding.Left;
            a.Right -= area->PixelPadding.Right;
        }
        // The table may travel until its right edge meets that of the text area. One that already
        // sticks out gets no further room, but isn't forced back either.
        drag.MaxX = drag.Start.X + std::max(0, a.Right - drag.TableRect.Right);
        if (drag.Kind == tdMove) {
            drag.MinX = drag.Start.X - std::max(0, drag.TableRect.Left - a.Left);
            // StartValue[0] holds the leftmost edge for a move and the table's width for a size
            // drag; TrackTableDrag and ComputeTableDragRecords read it accordingly.
            drag.StartValue[0] = left;
        } else {
            int32_t height = 0;
            for (int32_t h : MeasureRowHeights(doc, drag.Rows))
                height += h;
            drag.StartValue[0] = right - left;
            // At least 1, since the vertical factor is later found by dividing by it.
            drag.StartValue[1] = std::max(1, height);
            // Every column shrinks by the same factor: the narrowest one decides how far,
            // not only the count of columns.
            const int64_t width = right - left;
            int64_t least = int64_t{kMinCellSize} * cells;
            // Rounded up so that the narrowest cell doesn't fall below the minimum. If the minimum
            // were 100, a width of 6000 with a narrowest cell of 300 would need 2000, where 300
            // has shrunk to 100; four cells by count alone would ask for just 400.
            if (narrowest != INT32_MAX)
                least = std::max(least, (width * kMinCellSize + narrowest - 1) / narrowest);
            // A table already narrower than this keeps its present width as the minimum and isn't
            // widened by the drag.
            drag.MinWidth = static_cast<int32_t>(std::min(least, width));
            drag.MinX =
                drag.Start.X - std::max(0, doc.TwipsToPixelsX(right - left - drag.MinWidth));
            drag.MinY = drag.Start.Y - std::max(0, doc.TwipsToPixelsY(height - kMinCellSize));
            drag.MaxY = drag.MinY + doc.TwipsToPixelsY(pageHeight);
        }
        return true;
    }

    const TCellBox* cell = hit.BorderCell->AsCell();
    if (!cell || !cell->Row) return false;
    drag.Kind = tdBorder;
    drag.BorderKind = hit.BorderKind;
    drag.BorderCell = const_cast<TCellBox*>(cell);
    drag.Table = cell->FindTableBox();
    drag.TableParagraph = cell->CellRange.Start.Par;
    TDocRange tableRange;
    const std::vector<TTableRow*>* tableRows = doc.GetTableRows(drag.TableParagraph, tableRange);
    if (!tableRows || tableRows->empty()) return false;
    const std::vector<TTableRow*> rows = *tableRows;
    const gdi::TRect pageRect = cell->Page ? cell->Page->PixelBounds : gdi::TRect{};

    if (hit.BorderKind == 7) {
        // The row bottom: for a merged cell's first part, that of the merge's last row.
        int32_t rowIndex = IndexOf(rows, cell->Row);
        if (rowIndex < 0) return false;
        // The bottom edge of a merged cell is that of the last row it reaches: a merge starting in
        // row 2 with two continuations leads to row 4. The cap keeps the index within the table.
        if (const TCellRecord* record = cell->Cell(); record && record->MergeFirst)
            rowIndex = std::min<int32_t>(
                static_cast<int32_t>(rows.size()) - 1,
                rowIndex + static_cast<int32_t>(
                               doc.GetMergedCellContinuations(cell->CellRange.Start.Par).size()));
        TTableRow* row = rows[static_cast<size_t>(rowIndex)];
        const TCellBox* rowBox = nullptr;
        // Looks for the leftmost cell box of the row that isn't a continuation, since a
        // continuation's box would not give the row's own top and height. If there is none, the
        // pressed cell serves.
        ForEachCellBox(doc, [&](const TCellBox& c) {
            const TCellRecord* record = c.Cell();
            if (c.Row == row && record && !Continues(*record) &&
                (!rowBox || c.CellIndex < rowBox->CellIndex))
                rowBox = &c;
        });
        if (!rowBox) rowBox = cell;
        const gdi::TRect box = GlobalRect(*rowBox);
        drag.Rows = {row};
        drag.Offset = {0, pageRect.Top + hit.DY - press.Y};
        drag.Start = {press.X, pageRect.Top + hit.DY};
        // The top of the row's box. TrackTableDrag measures the new height from here, so it is
        // more than a limit.
        drag.MinY = box.Top;
        drag.MaxY = drag.MinY + doc.TwipsToPixelsY(pageHeight);
        drag.StartValue[1] = rowBox->HeightTwips();
        drag.TableRect = box;
        return true;
    }

    // A column border: every row with an edge there, with the rows of merges across it.
    const TRowFormat& own = cell->Row->Format;
    drag.BorderPos =
        hit.BorderKind == 5
            ? own.Cells[static_cast<size_t>(std::clamp(cell->CellIndex, 0, MAX_ROW_CELLS - 1))]
                  .RightEdge
            : LeftEdgeOf(own, cell->CellIndex);
    // hit.DX counts from the page's left edge, so Start is the border's own place and Offset the
    // distance from the press to it.
    drag.Offset = {pageRect.Left + hit.DX - press.X, 0};
    drag.Start = {pageRect.Left + hit.DX, press.Y};
    doc.EnsureParagraphLaidOut(tableRange.End.Par);
    std::vector<bool> considered(rows.size(), true);
    // With a block of cells selected in this table, only the rows it touches are candidates. A
    // selection elsewhere leaves the whole table in play.
    if (doc.Selection && doc.IsCellBlockFragment(*doc.Selection)) {
        const std::vector<TDocRange> selected = SelectionInTable(doc, drag.TableParagraph);
        if (!selected.empty()) {
            std::fill(considered.begin(), considered.end(), false);
            for (const TDocRange& r : selected)
                for (int32_t p = r.Start.Par; p <= LastParagraph(r); ++p)
                    if (const int32_t i = IndexOf(rows, doc.GetTableRow(p)); i >= 0)
                        considered[static_cast<size_t>(i)] = true;
        }
    }
    const int32_t count = static_cast<int32_t>(rows.size());
    std::vector<bool> listed(rows.size(), false);
    for (int32_t i = 0; i < count; ++i) {
        int32_t l = -1, r = -1;
        if (!considered[static_cast<size_t>(i)] ||
            !CellsAtBorder(*rows[static_cast<size_t>(i)], drag.BorderPos, l, r))
            continue;
        int32_t top = i, bottom = i;
        // Takes in the whole of a merge beside the border, even rows that weren't candidates. If
        // one cell spans rows 1 to 3 and row 2 has the edge, the walk goes up to row 1, where the
        // merge begins, and down to row 3.
        while (top > 0 && NeighbourContinuesMerge(*rows[static_cast<size_t>(top)], drag.BorderPos))
            --top;
        while (bottom + 1 < count &&
               NeighbourContinuesMerge(*rows[static_cast<size_t>(bottom + 1)], drag.BorderPos))
            ++bottom;
        for (int32_t k = top; k <= bottom; ++k)
            listed[static_cast<size_t>(k)] = true;
    }
    // The tightest row decides: the border must clear the rightmost left edge and the leftmost
    // right edge among the cells beside it.
    int32_t largestLeft = INT32_MIN, smallestRight = INT32_MAX;
    for (int32_t i = 0; i < count; ++i) {
        if (!listed[static_cast<size_t>(i)]) continue;
        TTableRow* row = rows[static_cast<size_t>(i)];
        drag.Rows.push_back(row);
        int32_t l = -1, r = -1;
        // A row brought in by a merge but without an edge here stays in the list and sets no
        // limit.
        if (!CellsAtBorder(*row, drag.BorderPos, l, r)) continue;
        if (l >= 0) largestLeft = std::max(largestLeft, LeftEdgeOf(row->Format, l));
        if (r >= 0)
            smallestRight =
                std::min(smallestRight, row->Format.Cells[static_cast<size_t>(r)].RightEdge);
    }
    if (drag.Rows.empty()) return false;
    fullWidth = std::max(fullWidth, drag.Start.X);
    // No row has a cell on the left, so this is the table's left side and may move out freely;
    // MinDelta is then a value too low to matter.
    if (largestLeft == INT32_MIN) {
        drag.MinX = 0;
        drag.MinDelta = INT32_MIN / 2;
    } else {
        // If the minimum were 100, a border at 2000 with the nearest left edge at 500 would have
        // 1400 twips of room. Where there is less than the minimum already, the room is 0, not
        // negative.
        const int32_t room = std::max(0, drag.BorderPos - largestLeft - kMinCellSize);
        drag.MinX = drag.Start.X - doc.TwipsToPixelsX(room);
        drag.MinDelta = -room;
    }
    if (smallestRight == INT32_MAX) {
        drag.MaxX = fullWidth;
        drag.MaxDelta = INT32_MAX / 2;
    } else {
        const int32_t room = std::max(0, smallestRight - drag.BorderPos - kMinCellSize);
        drag.MaxX = drag.Start.X + doc.TwipsToPixelsX(room);
        drag.MaxDelta = room;
    }
    // Shift carries the edges to the right along, so the right neighbour no longer bounds the
    // drag. MaxDelta is kept for the case that ComputeTableDragRecords falls back to the plain
    // mode.
    if (shift) drag.MaxX = fullWidth;
    // Ctrl spreads the change over whole sides, so the neighbours' limits don't apply to the
    // pointer; DistributionLimit bounds the change when the records are computed.
    if (ctrl && !shift) {
        drag.MinX = 0;
        drag.MaxX = fullWidth;
    }
    return true;
}

// Limits the point in pixels, turns the travel into twips, snaps, and turns the result back into
// pixels, so Current shows the snapped place rather than the pointer's. The result tells whether
// Current changed; Snapped is written in either case.
bool TrackTableDrag(TDoc& doc, TBorderDragState& drag, gdi::TPoint pointer, bool alt) {
    gdi::TPoint p{pointer.X + drag.Offset.X, pointer.Y + drag.Offset.Y};
    // kDragNone stands for a bound that isn't set and must not be compared as a number.
    if (drag.MinX != kDragNone) p.X = std::max(p.X, drag.MinX);
    if (drag.MaxX != kDragNone) p.X = std::min(p.X, drag.MaxX);
    if (drag.MinY != kDragNone) p.Y = std::max(p.Y, drag.MinY);
    if (drag.MaxY != kDragNone) p.Y = std::min(p.Y, drag.MaxY);
    const int32_t travelX = PixelsToTwipsX(doc, p.X - drag.Start.X);
    const int32_t travelY = doc.PixelsToTwipsY(p.Y - drag.Start.Y);
    switch (drag.Kind) {
    case tdMove: {
        const int32_t left = drag.StartValue[0];
        drag.Snapped[0] = SnapRulerPosition(left + travelX, left, nullptr, alt);
        p = {drag.Start.X + doc.TwipsToPixelsX(drag.Snapped[0] - left), p.Y};
        break;
    }
    case tdSize: {
        for (int32_t i = 0; i < 2; ++i) {
            const int32_t from = drag.StartValue[i];
            drag.Snapped[i] =
                SnapRulerPosition(from + (i == 0 ? travelX : travelY), from, nullptr, alt);
        }
        // The minimum is applied again because snapping comes after the pixel limits and may go
        // below them.
        drag.Snapped[0] = std::max(drag.Snapped[0], drag.MinWidth);
        // A table already lower than the minimum cell size is held to its own starting height
        // instead.
        drag.Snapped[1] = std::max(drag.Snapped[1], std::min(drag.StartValue[1], kMinCellSize));
        p = {drag.Start.X + doc.TwipsToPixelsX(drag.Snapped[0] - drag.StartValue[0]),
             drag.Start.Y + doc.TwipsToPixelsY(drag.Snapped[1] - drag.StartValue[1])};
        break;
    }
    default:
        if (drag.BorderKind == 7) {
            const int32_t height = doc.PixelsToTwipsY(p.Y - drag.MinY);
            drag.Snapped[1] = SnapRulerPosition(height, drag.StartValue[1], nullptr, alt);
            // An unchanged height returns to the exact starting pixel, which a conversion to twips
            // and back could miss by one.
            p.Y = drag.Snapped[1] == drag.StartValue[1]
                      ? drag.Start.Y
                      : drag.MinY + doc.TwipsToPixelsY(drag.Snapped[1]);
        } else {
            const std::vector<int32_t> grid = doc.GetTableColumnGrid(drag.TableParagraph, true);
            // A column border is offered the table's column grid to snap to, and kDragNone in
            // place of a starting value.
            drag.Snapped[0] = SnapRulerPosition(drag.BorderPos + travelX, kDragNone, &grid, alt);
            p.X = drag.Start.X + doc.TwipsToPixelsX(drag.Snapped[0] - drag.BorderPos);
        }
        break;
    }
    if (p == drag.Current) return false;
    drag.Current = p;
    return true;
}

// Decides whether a Shift or Ctrl drag may go ahead with vertical merges present; on false the
// caller falls back to the plain mode. What matters are the merged cells that would change: those
// up to the border when a Ctrl drag goes left, otherwise those ending at or beyond it.
bool CanDistributeBorderDrag(TDoc& doc, const TBorderDragState& drag, uint8_t mode, int32_t delta) {
    TDocRange range;
    const std::vector<TTableRow*>* tableRows = doc.GetTableRows(drag.TableParagraph, range);
    if (!tableRows) return false;
    bool mergedResized = false;
    for (const TTableRow* row : drag.Rows) {
        const TRowFormat& f = row->Format;
        const int32_t at = IndexOf(*tableRows, row);
        for (int32_t c = 0; c < CellCount(f); ++c) {
            const TCellRecord& cell = f.Cells[static_cast<size_t>(c)];
            const bool resized = mode == bmDistribute && delta < 0
                                     ? CompareWithTolerance(LeftEdgeOf(f, c), drag.BorderPos) <= 0
                                     : CompareWithTolerance(cell.RightEdge, drag.BorderPos) >= 0;
            if (!resized || !cell.Merged) continue;
            mergedResized = true;
            // The row where the merge starts must be dragged too, or the merged cell would change
            // in some of its rows and not in others. A row not found in the table gives -1 and so
            // a refusal.
            const int32_t first = at < 0 ? -1 : MergeStartRow(*tableRows, at, c);
            if (first < 0 || IndexOf(drag.Rows, (*tableRows)[static_cast<size_t>(first)]) < 0)
                return false;
        }
    }
    // Over selected cells only the selected columns rescale; otherwise a merged cell needs
    // rows of one extent.
    if (mode == bmDistribute && mergedResized && CommonSelectedSpans(doc, drag).empty()) {
        const TRowFormat& first = drag.Rows.front()->Format;
        for (const TTableRow* row : drag.Rows)
            if (!EqualWithTolerance(row->Format.LeftEdge, first.LeftEdge) ||
                !EqualWithTolerance(RightEnd(row->Format), RightEnd(first)))
                return false;
    }
    return true;
}

// Starts with copies of the dragged rows' formats, in the same order as drag.Rows, and changes
// those. The document isn't altered here.
TTableDragRecords ComputeTableDragRecords(TDoc& doc, const TBorderDragState& drag, bool shift,
                                          bool ctrl) {
    TTableDragRecords out;
    // A drag that hasn't moved yields no formats, which FinishTableDrag takes as nothing to do.
    if (drag.Rows.empty() || drag.Current.X == kDragNone || drag.Current == drag.Start) return out;
    std::vector<TRowFormat>& formats = out.Formats;
    for (const TTableRow* row : drag.Rows)
        formats.push_back(row->Format);

    if (drag.Kind == tdBorder && drag.BorderKind == 7) {
        TRowFormat& f = formats.front();
        int32_t v = drag.Snapped[1];
        if (v == kDragNone) return out;
        bool allMerged = CellCount(f) > 0;
        for (int32_t c = 0; c < CellCount(f); ++c)
            allMerged = allMerged && f.Cells[static_cast<size_t>(c)].Merged;
        // A row made up of merged cells alone has no cell of its own to hold it open, so shrinking
        // it stops at the minimum cell size.
        if (v < std::abs(f.RowHeight) && allMerged) v = std::max(v, kMinCellSize);
        // The sign is carried over, so -400 pulled to 500 becomes -500. A height of 0 gets a value
        // when the border was dragged down, while dragging up leaves it 0.
        if (f.RowHeight < 0)
            f.RowHeight = -v;
        else if (f.RowHeight > 0 || drag.Current.Y > drag.Start.Y)
            f.RowHeight = v;
        return out;
    }

    if (drag.Kind == tdBorder) {
        if (drag.Snapped[0] == kDragNone) return out;
        int32_t delta = drag.Snapped[0] - drag.BorderPos;
        // Shift wins over Ctrl when both are held.
        uint8_t mode = shift ? bmShift : ctrl ? bmDistribute : bmPlain;
        if (mode != bmPlain && !CanDistributeBorderDrag(doc, drag, mode, delta)) mode = bmPlain;
        // No marks to begin with, which SideScalable reads as the whole side being scalable.
        std::vector<std::vector<bool>> marked;
        for (const TTableRow* row : drag.Rows)
            marked.emplace_back(static_cast<size_t>(CellCount(row->Format)), false);
        if (mode == bmDistribute) {
            const std::vector<std::pair<int32_t, int32_t>> spans = CommonSelectedSpans(doc, drag);
            if (!spans.empty()) {
                // The new mode still takes the distributing branch of BorderRecord; the marks
                // confine the change to the selected columns, except on a side that has none.
                mode = bmSelectedSpans;
                for (size_t i = 0; i < drag.Rows.size(); ++i)
                    marked[i] = MarkedBySpans(drag.Rows[i]->Format, spans);
            }
            // The narrowest cell of the shrinking side keeps the minimum width in every row.
            int32_t limit = INT32_MAX;
            for (size_t i = 0; i < drag.Rows.size(); ++i) {
                const TRowFormat& f = drag.Rows[i]->Format;
                // One common limit for the drag, the smallest of the rows, so the border stays
                // aligned from row to row. Rows without an edge at the border don't lower it.
                limit = std::min(limit,
                                 DistributionLimit(Sides(*drag.Rows[i], drag.BorderPos, marked[i]),
                                                   CellCount(f), delta));
            }
            delta = std::clamp(delta, -limit, limit);
        }
        // Needed after a fallback from Shift or Ctrl as well, since StartTableDrag widened the
        // pixel limits for those and the delta may exceed what the neighbouring cells allow.
        if (mode == bmPlain) delta = std::clamp(delta, drag.MinDelta, drag.MaxDelta);
        // There is no upper bound, as the cells to the right move along and keep their widths.
        if (mode == bmShift) delta = std::max(delta, drag.MinDelta);
        out.Mode = mode;
        for (size_t i = 0; i < formats.size(); ++i)
            formats[i] = BorderRecord(*drag.Rows[i], drag.BorderPos, mode, delta, marked[i]);
        return out;
    }

    int32_t left = INT32_MAX;
    for (const TRowFormat& f : formats)
        left = std::min(left, f.LeftEdge);
    if (drag.Kind == tdMove) {
        if (drag.Snapped[0] == kDragNone) return out;
        // The same shift goes to every row, measured from the leftmost edge, so rows that begin
        // further in keep their indent.
        const int32_t shiftBy = drag.Snapped[0] - left;
        for (TRowFormat& f : formats) {
            std::vector<int32_t> e = Edges(f);
            for (int32_t& x : e)
                x += shiftBy;
            SetEdges(f, e);
        }
        return out;
    }

    // The size handle: every edge scales from the table's left edge, every height by the
    // vertical factor.
    if (drag.Snapped[0] == kDragNone || drag.StartValue[0] <= 0) return out;
    const double fx = static_cast<double>(drag.Snapped[0]) / drag.StartValue[0];
    for (TRowFormat& f : formats) {
        std::vector<int32_t> e = Edges(f);
        // With the table's left edge at 200 and a width going from 3000 to 4500, the factor is 1.5
        // and an edge at 1200 goes to 200 + 1500 = 1700. An indented row's left edge moves by the
        // same rule.
        for (int32_t& x : e)
            x = left + static_cast<int32_t>(std::lround((x - left) * fx));
        SetEdges(f, e);
    }
    // Rows keep their heights when the height wasn't changed, so widening a table doesn't give
    // them fixed ones.
    if (drag.Snapped[1] != kDragNone && drag.Snapped[1] != drag.StartValue[1]) {
        const double fy = static_cast<double>(drag.Snapped[1]) / drag.StartValue[1];
        const TSection* section = doc.GetSectionOf(drag.TableParagraph);
        const int32_t page = section ? section->PageSetup[psHeight] : INT32_MAX;
        // Measured heights are used because RowHeight may be 0. Rows that measure 0 are passed
        // over, the others are capped at the page height, and a negative RowHeight stays negative.
        const std::vector<int32_t> measured = MeasureRowHeights(doc, drag.Rows);
        for (size_t i = 0; i < formats.size(); ++i) {
            if (measured[i] <= 0) continue;
            const int32_t h = std::min(page, static_cast<int32_t>(std::lround(measured[i] * fy)));
            formats[i].RowHeight = formats[i].RowHeight < 0 ? -h : h;
        }
    }
    return out;
}

// Rows and formats go together by index, as ComputeTableDragRecords keeps the order of drag.Rows.
// The request is a local object, passed by address to the operation.
TPerformResult FinishTableDrag(TDoc& doc, const TBorderDragState& drag, bool shift, bool ctrl) {
    TTableDragRecords records = ComputeTableDragRecords(doc, drag, shift, ctrl);
    if (records.Formats.empty()) return TPerformResult::Nothing;
    TRowFormatRequest request;
    request.Rows = drag.Rows;
    request.Formats = std::move(records.Formats);
    request.TableParagraph = drag.TableParagraph;
    return doc.Perform(otFormatRows, {&request});
}

// ---- pictures ----

bool StartPictureResize(TDoc& doc, const TDocHitInfo& hit, gdi::TPoint press,
                        TPictureResizeState& resize) {
    resize = TPictureResizeState{};
    // The handle must be 1 to 8, since TrackPictureResize picks the edges to move by that number.
    if (!hit.Object || hit.Handle < 1 || hit.Handle > 8) return false;
    const TDocObjFormatParams& params = hit.Object->Params;
    resize.Object = hit.Object;
    resize.Position = hit.CharPos;
    // The settings at the press are kept: ResizePercentages measures against their unscaled size
    // throughout the drag.
    resize.Before = params;
    resize.Outline = hit.ObjectRect;
    TPictureResize& g = resize.Gesture;
    g.Handle = hit.Handle;
    g.Start = hit.ObjectRect;
    // Wide integers, because a large goal size times 1000 may pass the 32-bit range before the
    // division by 100.
    const int64_t w = params.GoalWidth, h = params.GoalHeight;
    g.MinSize = {std::max(1, doc.TwipsToPixelsX(static_cast<int32_t>(w * kMinPictureScale / 100))),
                 std::max(1, doc.TwipsToPixelsY(static_cast<int32_t>(h * kMinPictureScale / 100)))};
    // Raised to at least the minimum, since std::clamp in TrackPictureResize requires the bounds
    // in order. A goal size of 0 thus gives 1 for both.
    g.MaxSize = {
        std::max(g.MinSize.X, doc.TwipsToPixelsX(static_cast<int32_t>(w * kMaxPictureScale / 100))),
        std::max(g.MinSize.Y,
                 doc.TwipsToPixelsY(static_cast<int32_t>(h * kMaxPictureScale / 100)))};
    // The aspect as shown, scaling included: 3000 x 2000 at 50% by 100% gives 0.75. Without a
    // usable height the default of 1 remains.
    if (params.GoalHeight > 0 && params.ScaleY > 0)
        g.Aspect = static_cast<double>(params.GoalWidth) * params.ScaleX /
                   (static_cast<double>(params.GoalHeight) * params.ScaleY);
    g.LockAspect = params.GetProperty(spFLockAspectRatio) > 0;
    // The point follows the dragged edges: the left or right one, the top or bottom one.
    const gdi::TRect& r = hit.ObjectRect;
    const uint8_t handle = hit.Handle;
    // Handles in the middle of a side leave the other offset at 0, as that coordinate isn't used
    // for them.
    if (handle == 1 || handle == 4 || handle == 6) resize.Offset.X = r.Left - press.X;
    if (handle == 3 || handle == 5 || handle == 8) resize.Offset.X = r.Right - press.X;
    if (handle >= 1 && handle <= 3) resize.Offset.Y = r.Top - press.Y;
    if (handle >= 6) resize.Offset.Y = r.Bottom - press.Y;
    return true;
}

// Works from the outline at the press, not from the last one, so rounding doesn't build up during
// the drag. False means the outline is unchanged.
bool TrackResizeOutline(TPictureResizeState& resize, gdi::TPoint pointer) {
    const gdi::TRect r = TrackPictureResize(
        resize.Gesture, {pointer.X + resize.Offset.X, pointer.Y + resize.Offset.Y});
    if (r == resize.Outline) return false;
    resize.Outline = r;
    return true;
}

namespace {

int32_t Percent(const TDoc& doc, int32_t pixels, int32_t unscaled) {
    // Without an unscaled size there is nothing to compare with, so the scale counts as 100.
    // Otherwise 1440 twips shown of 2880 unscaled give 50.
    if (unscaled <= 0) return 100;
    return static_cast<int32_t>(
        std::lround(100.0 * doc.PixelsToTwipsY(pixels) / static_cast<double>(unscaled)));
}

} // namespace

// The values are rounded to whole per cent but not yet held to the permitted range;
// ResizedPictureParams does that.
void ResizePercentages(const TDoc& doc, const TPictureResizeState& resize, int32_t& width,
                       int32_t& height) {
    width = Percent(doc, resize.Outline.Width(), resize.Before.GoalWidth);
    height = Percent(doc, resize.Outline.Height(), resize.Before.GoalHeight);
}

std::string PictureSizeStatus(const TDoc& doc, const TPictureResizeState& resize) {
    int32_t width = 0, height = 0;
    ResizePercentages(doc, resize, width, height);
    char text[80];
    // Even with two of the longest 32-bit numbers the text stays within the 80 bytes, and snprintf
    // would cut it rather than overrun.
    std::snprintf(text, sizeof text, "Picture size: %d%% on width, %d%% on height", width, height);
    return text;
}

TDocObjFormatParams ResizedPictureParams(const TDoc& doc, const TPictureResizeState& resize) {
    // Starts from the object's present settings, so properties other than the two scales pass
    // through unchanged.
    TDocObjFormatParams params = resize.Object ? resize.Object->Params : resize.Before;
    int32_t width = 0, height = 0;
    ResizePercentages(doc, resize, width, height);
    params.ScaleX = std::clamp(width, kMinPictureScale, kMaxPictureScale);
    params.ScaleY = std::clamp(height, kMinPictureScale, kMaxPictureScale);
    return params;
}

TPerformResult FinishPictureResize(TDoc& doc, const TPictureResizeState& resize) {
    if (!resize.Object) return TPerformResult::Nothing;
    const std::vector<TDocObjFormatParams> formats{ResizedPictureParams(doc, resize)};
    // Ending at the scales the picture already has performs no operation.
    if (formats.front().SameAs(resize.Object->Params)) return TPerformResult::Nothing;
    const std::vector<TDocObject*> objects{resize.Object};
    return doc.Perform(otFormatObjects, {&formats, &objects});
}

} // namespace vel
