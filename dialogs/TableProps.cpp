/*
 * Measures and edits a table through copies of its row formats. CollectTableCopies fills the
 * copies and a paragraph-to-cell map; the selection functions use that map to turn the selection
 * or caret into rows, columns or cells, and the sizing, indent and shading functions then change
 * the copies, not the document's rows. A row stores its left edge and the right edge of each cell
 * as positions, so changing a width means moving edges. Edges of different rows count as the same
 * column when they differ by at most 3.
 */
#include "dialogs/TableProps.h"

#include "engine/layout/Box.h"
#include "engine/layout/Line.h"

#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <set>

namespace vel {

namespace {

// Saturates at the 32-bit limits instead of wrapping; callers do their sums in 64 bits first.
int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// a * b / c rounded to the nearest, in 64 bits; c > 0.
int64_t MulDivRound(int64_t a, int64_t b, int64_t c) {
    // Halves round away from zero on both sides: 5 / 2 gives 3 and -5 / 2 gives -3. Plain division
    // would truncate, and adding c / 2 to a negative product would round it the wrong way.
    const int64_t p = a * b;
    return p >= 0 ? (p + c / 2) / c : -((-p + c / 2) / c);
}

// A stored count out of range must not drive the cell loops below zero or past MAX_ROW_CELLS.
int32_t CellCount(const TRowFormat& row) {
    return std::clamp(row.CellCount, 0, MAX_ROW_CELLS);
}

// No range check: the reference must come from these same copies.
TCellRecord& CellOf(std::vector<TRowFormat>& copies, const TCellRef& ref) {
    return copies[static_cast<size_t>(ref.Row)].Cells[static_cast<size_t>(ref.Cell)];
}

// The cells of the selection (or the caret's), each once, row ends left out.
std::vector<TCellRef> SelectedCells(const TDoc& doc, const TTableCopies& table) {
    // A cell of several paragraphs is met once for each of them; the set keeps one and sorts the
    // result.
    std::set<TCellRef> cells;
    auto add = [&](int32_t p) {
        const TCellRef* at = table.CellOfParagraph(p);
        // Row-end paragraphs are mapped to cell -1 and drop out here, as do cells beyond the row's
        // count.
        if (!at || at->Row < 0 || at->Row >= static_cast<int32_t>(table.Copies.size()) ||
            at->Cell < 0 || at->Cell >= CellCount(table.Copies[static_cast<size_t>(at->Row)]))
            return;
        cells.insert(*at);
    };
    if (doc.HasSelection()) {
        // Each range is clipped to the table, since a selection may begin before it or end after
        // it.
        for (int32_t i = 0; i < doc.Selection->GetCount(); ++i) {
            const TDocRange r = doc.Selection->GetItem(i);
            for (int32_t p = std::max(r.Start.Par, table.FirstParagraph);
                 p <= std::min(r.End.Par, table.LastParagraph); ++p)
                add(p);
        }
    } else {
        add(doc.Caret.Par);
    }
    return {cells.begin(), cells.end()};
}

} // namespace

// On false, `out` is left as it was. On true, its rows, copies and paragraph map all describe the
// same table and must be used together.
bool CollectTableCopies(const TDoc& doc, TTableCopies& out) {
    TDocRange range;
    const std::vector<TTableRow*>* rows = doc.GetCurrentTableRows(range);
    if (!rows || rows->empty()) return false;
    out.Rows = *rows;
    out.Copies.clear();
    out.Copies.reserve(out.Rows.size()); // a row record is several kilobytes
    for (const TTableRow* row : out.Rows)
        out.Copies.push_back(row->Format);
    out.FirstParagraph = range.Start.Par;
    out.LastParagraph = range.End.Par;
    out.ParagraphCells.clear();
    // The position is counted from the marks that end paragraphs. Two one-paragraph cells and a
    // row end give {0,0}, {0,1}, {0,-1}, and the next paragraph is {1,0}. Each paragraph adds
    // exactly one entry, so the map stays in step with the paragraph numbers from FirstParagraph
    // on.
    TCellRef at{0, 0};
    for (int32_t p = out.FirstParagraph; p <= out.LastParagraph; ++p) {
        const TPar* par = doc.GetParagraph(p);
        // The kind of the last character decides; a missing or empty paragraph has none and gives
        // 0.
        const uint8_t last =
            par && par->CharCount() > 0 ? par->Companion.Bytes()[par->CharCount() - 1] : 0;
        if (last == scRowEnd) {
            out.ParagraphCells.push_back({at.Row, -1});
            at = {at.Row + 1, 0};
            continue;
        }
        out.ParagraphCells.push_back(at);
        // Only the paragraph with the cell end advances the cell, so earlier paragraphs of the
        // same cell share its reference.
        if (last == scCellEnd) ++at.Cell;
    }
    return true;
}

// A cell's left edge is the right edge of the one before it, so moving one edge alone resizes two
// cells.
int32_t CellLeft(const TRowFormat& row, int32_t cell) {
    return cell <= 0 ? row.LeftEdge : row.Cells[static_cast<size_t>(cell - 1)].RightEdge;
}

int32_t CellWidth(const TRowFormat& row, int32_t cell) {
    return row.Cells[static_cast<size_t>(cell)].RightEdge - CellLeft(row, cell);
}

// The first cell of a merge has MergeFirst set and does not count as a continuation.
bool ContinuesMerge(const TCellRecord& cell) {
    return cell.Merged && !cell.MergeFirst;
}

// Rows may start at different positions; the leftmost one counts. An empty table gives 0.
int32_t GetTableLeft(const std::vector<TRowFormat>& copies) {
    if (copies.empty()) return 0;
    int32_t left = copies.front().LeftEdge;
    for (const TRowFormat& row : copies)
        left = std::min(left, row.LeftEdge);
    return left;
}

// Measured from the leftmost row start to the farthest right edge, not as the widest row: rows
// from 0 to 5000 and from 1000 to 6000 give 6000. Rows without cells add nothing, and the result
// is never negative.
int32_t GetTableWidth(const std::vector<TRowFormat>& copies) {
    const int32_t left = GetTableLeft(copies);
    int64_t width = 0;
    for (const TRowFormat& row : copies)
        if (const int32_t n = CellCount(row); n > 0)
            width = std::max<int64_t>(
                width, int64_t{row.Cells[static_cast<size_t>(n - 1)].RightEdge} - left);
    return Clamp32(width);
}

// Prefers the laid-out text area, less its padding, and falls back to the page width less the
// margins. A result of 0 or less means no usable width; the percent functions answer false for it.
int32_t TableTextWidth(TDoc& doc, int32_t firstParagraph) {
    if (doc.ViewMode == 0) {
        // Page layout: the width of the text area (the column) that holds the first row.
        const TPar* first = doc.GetParagraph(firstParagraph);
        // Each step of the chain may be null while the paragraph has no layout; the width then
        // becomes 0 and the section is used.
        const TLine* line = first && !first->Lines.empty() ? first->Lines.front() : nullptr;
        const TBox* table = line && line->Box ? line->Box->FindTableBox() : nullptr;
        const TBox* area = table ? table->FindTextArea() : nullptr;
        const int64_t width =
            area ? int64_t{area->Width()} - area->Padding.Left - area->Padding.Right : 0;
        if (width > 0) return Clamp32(width);
        // Not laid out: the page's text width serves.
    }
    const TSection* section = doc.GetSectionGroupStart(firstParagraph);
    if (!section) return 0;
    const TPageSetup& setup = section->PageSetup;
    return Clamp32(int64_t{setup[psWidth]} - setup[psLeft] - setup[psRight]);
}

// Tenths of a percent, cut off rather than rounded: 4500 in a text width of 9000 gives 500.
// `tenths` is untouched on false.
bool TableWidthTenths(int32_t tableWidth, int32_t textWidth, int32_t& tenths) {
    if (textWidth <= 0 || tableWidth <= 0) return false;
    tenths = Clamp32(int64_t{tableWidth} * 1000 / textWidth);
    return true;
}

// Fiftieths of a percent, by way of hundredths: 4500 of 9000 gives 5000, halved to 2500. Both
// divisions truncate.
bool TablePercentFiftieths(int32_t tableWidth, int32_t textWidth, int32_t& fiftieths) {
    if (textWidth <= 0 || tableWidth <= 0) return false;
    fiftieths = Clamp32(int64_t{tableWidth} * 10000 / textWidth / 2);
    return true;
}

namespace {

// Edges scaled about the table left by num / den (den > 0).
void ScaleEdges(std::vector<TRowFormat>& copies, int64_t num, int64_t den) {
    // The table left is the fixed point, read once before any edge moves. With left 100 and a
    // scale of 3 / 2, an edge at 300 goes to 100 + 200 * 3 / 2 = 400.
    const int32_t left = GetTableLeft(copies);
    auto scale = [&](int32_t edge) {
        return Clamp32(left + MulDivRound(int64_t{edge} - left, num, den));
    };
    // Every row goes through the same mapping, so edges that were equal in two rows stay equal.
    for (TRowFormat& row : copies) {
        row.LeftEdge = scale(row.LeftEdge);
        for (int32_t c = 0; c < CellCount(row); ++c)
            row.Cells[static_cast<size_t>(c)].RightEdge =
                scale(row.Cells[static_cast<size_t>(c)].RightEdge);
    }
}

} // namespace

void ScaleTableWidth(std::vector<TRowFormat>& copies, int32_t newWidth) {
    const int32_t width = GetTableWidth(copies);
    // A table without width cannot be scaled, and its width is the divisor below.
    if (width <= 0) return;
    ScaleEdges(copies, newWidth, width);
    for (TRowFormat& row : copies)
        row.PreferredWidth = 0;
}

bool ScaleTableToPercent(std::vector<TRowFormat>& copies, int32_t tenths, int32_t textWidth) {
    const int32_t width = GetTableWidth(copies);
    if (width <= 0 || textWidth <= 0) return false;
    // Both figures are in hundredths of a percent, so their ratio is the scale. A table of 4500 in
    // a text width of 9000 stands at 5000; asking for 750 tenths gives 7500 / 5000, a new width of
    // 6750 and a PreferredWidth of 3750 fiftieths.
    const int64_t wanted = int64_t{tenths} * 10; // hundredths of a percent
    const int64_t current = int64_t{width} * 10000 / textWidth;
    // A table very narrow against the text truncates to 0, which must not become the divisor.
    if (current <= 0) return false;
    ScaleEdges(copies, wanted, current);
    for (TRowFormat& row : copies)
        row.PreferredWidth = Clamp32(wanted / 2);
    return true;
}

// All rows shift by the same distance: the leftmost lands on the indent, the others keep their
// offset from it, and no width changes.
void SetTableIndent(std::vector<TRowFormat>& copies, int32_t indent) {
    const int64_t shift = int64_t{indent} - GetTableLeft(copies);
    for (TRowFormat& row : copies) {
        row.LeftEdge = Clamp32(row.LeftEdge + shift);
        for (int32_t c = 0; c < CellCount(row); ++c) {
            int32_t& edge = row.Cells[static_cast<size_t>(c)].RightEdge;
            edge = Clamp32(edge + shift);
        }
    }
}

// Unlike the cell functions, this accepts row-end paragraphs, so a caret on a row end still names
// its row.
std::vector<int32_t> GetSelectedRowIndexes(const TDoc& doc, const TTableCopies& table) {
    std::set<int32_t> rows;
    const int32_t count = static_cast<int32_t>(table.Copies.size());
    auto add = [&](int32_t p) {
        const TCellRef* at = table.CellOfParagraph(p);
        if (at && at->Row >= 0 && at->Row < count) rows.insert(at->Row);
    };
    if (doc.HasSelection()) {
        for (int32_t i = 0; i < doc.Selection->GetCount(); ++i) {
            const TDocRange r = doc.Selection->GetItem(i);
            for (int32_t p = std::max(r.Start.Par, table.FirstParagraph);
                 p <= std::min(r.End.Par, table.LastParagraph); ++p)
                add(p);
        }
    } else {
        add(doc.Caret.Par);
    }
    // The result is never empty: without a hit the first row stands in.
    if (rows.empty()) rows.insert(0);
    return {rows.begin(), rows.end()};
}

// Takes ascending zero-based indexes and shows them from 1. With "Row" and "rows", {2} gives "Row
// 3", {1,2,3} gives "Rows 2-4" and {0,2} gives "2 rows". `plural` must not be empty, and text
// beyond 63 characters is cut.
std::string ScopeLabel(const std::vector<int32_t>& indexes, const char* singular,
                       const char* plural) {
    char text[64];
    if (indexes.size() == 1) {
        std::snprintf(text, sizeof text, "%s %d", singular, indexes.front() + 1);
    } else if (!indexes.empty() &&
               indexes.back() - indexes.front() + 1 == static_cast<int32_t>(indexes.size())) {
        // The plural opens the label only in the range form, so just there it gets a capital, for
        // ASCII letters.
        char first = plural[0];
        if (first >= 'a' && first <= 'z') first = static_cast<char>(first - 'a' + 'A');
        std::snprintf(text, sizeof text, "%c%s %d-%d", first, plural + 1, indexes.front() + 1,
                      indexes.back() + 1);
    } else {
        std::snprintf(text, sizeof text, "%d %s", static_cast<int>(indexes.size()), plural);
    }
    return text;
}

bool HeaderRowAllowed(const std::vector<int32_t>& rows, const std::vector<TRowFormat>& copies) {
    if (rows.empty()) return false;
    // With ascending, distinct indexes the span equals the count only when no row is skipped.
    if (rows.back() - rows.front() + 1 != static_cast<int32_t>(rows.size())) return false;
    // Heading rows must run unbroken from the top: {1,2} is allowed only when row 0 is already a
    // heading.
    if (rows.front() == 0) return true;
    const size_t above = static_cast<size_t>(rows.front() - 1);
    return above < copies.size() && copies[above].HeadingRow != 0;
}

// Lists each distinct pair of left and right edges once; positions in the sorted list serve as
// column indexes elsewhere. In tables with uneven rows the spans may overlap.
std::vector<TColumnSpan> GetColumnSpans(const std::vector<TRowFormat>& copies) {
    std::vector<TColumnSpan> spans;
    for (const TRowFormat& row : copies)
        for (int32_t c = 0; c < CellCount(row); ++c) {
            const TColumnSpan span{CellLeft(row, c), row.Cells[static_cast<size_t>(c)].RightEdge};
            // The first span seen stands for later ones within 3 on both sides, so small
            // differences between rows make no extra columns.
            const bool listed = std::any_of(spans.begin(), spans.end(), [&](const TColumnSpan& s) {
                return std::abs(s.Left - span.Left) <= 3 && std::abs(s.Right - span.Right) <= 3;
            });
            if (!listed) spans.push_back(span);
        }
    std::sort(spans.begin(), spans.end(), [](const TColumnSpan& a, const TColumnSpan& b) {
        return a.Left != b.Left ? a.Left < b.Left : a.Right < b.Right;
    });
    return spans;
}

// On whole numbers, below 4 is the same tolerance as the 3 in GetColumnSpans, so each cell finds a
// match in a list built from the same copies.
bool SpanMatches(const TColumnSpan& a, const TColumnSpan& b) {
    return std::abs(a.Left - b.Left) < 4 && std::abs(a.Right - b.Right) < 4;
}

// Falls back to the whole table when no cell is hit, except for a caret on a row end, which yields
// an empty list. With withMerged the continuations below a selected first cell are added; without
// it, all continuations are left out.
std::vector<TCellRef> GetTargetCells(const TDoc& doc, const TTableCopies& table, bool withMerged,
                                     bool wholeTable) {
    std::vector<TCellRef> cells;
    if (!wholeTable) cells = SelectedCells(doc, table);
    const bool onRowEnd = !doc.HasSelection() && doc.IsRowEndParagraph(doc.Caret.Par);
    if (wholeTable || (cells.empty() && !onRowEnd)) {
        // Every cell, in order, continuations included: nothing to add or sort.
        cells.clear();
        for (int32_t r = 0; r < static_cast<int32_t>(table.Copies.size()); ++r) {
            const TRowFormat& row = table.Copies[static_cast<size_t>(r)];
            for (int32_t c = 0; c < CellCount(row); ++c)
                if (withMerged || !ContinuesMerge(row.Cells[static_cast<size_t>(c)]))
                    cells.push_back({r, c});
        }
        return cells;
    }
    // A continuation can be both selected itself and reached from its first cell; the set keeps
    // one.
    std::set<TCellRef> out;
    for (const TCellRef& ref : cells) {
        const TRowFormat& row = table.Copies[static_cast<size_t>(ref.Row)];
        const TCellRecord& cell = row.Cells[static_cast<size_t>(ref.Cell)];
        if (ContinuesMerge(cell) && !withMerged) continue;
        out.insert(ref);
        if (!withMerged || !cell.MergeFirst) continue;
        // The continuations below, row by row, while a row has one at this right edge.
        for (size_t r = static_cast<size_t>(ref.Row) + 1; r < table.Copies.size(); ++r) {
            const TRowFormat& below = table.Copies[r];
            int32_t found = -1;
            for (int32_t c = 0; c < CellCount(below); ++c)
                if (std::abs(below.Cells[static_cast<size_t>(c)].RightEdge - cell.RightEdge) <= 3 &&
                    ContinuesMerge(below.Cells[static_cast<size_t>(c)]))
                    found = c;
            // A merge ends at the first row without a match. Another merge starting right below
            // ends it too, because its first cell is not a continuation.
            if (found < 0) break;
            out.insert({static_cast<int32_t>(r), found});
        }
    }
    return {out.begin(), out.end()};
}

std::vector<int32_t> GetSelectedColumnIndexes(const TDoc& doc, const TTableCopies& table,
                                              const std::vector<TColumnSpan>& spans) {
    std::set<int32_t> indexes;
    for (const TCellRef& ref : SelectedCells(doc, table)) {
        const TRowFormat& row = table.Copies[static_cast<size_t>(ref.Row)];
        const TColumnSpan span{CellLeft(row, ref.Cell),
                               row.Cells[static_cast<size_t>(ref.Cell)].RightEdge};
        // No break here: a cell within the tolerance of two spans selects both columns.
        for (size_t i = 0; i < spans.size(); ++i)
            if (SpanMatches(spans[i], span)) indexes.insert(static_cast<int32_t>(i));
    }
    // The first column stands in when no cell is selected, so callers can count on at least one
    // index.
    if (indexes.empty()) indexes.insert(0);
    return {indexes.begin(), indexes.end()};
}

// Goes by position, not by cell number, so a column is followed through rows with different cell
// counts. The cells come out in row order.
std::vector<TCellRef> GetColumnCells(const std::vector<TRowFormat>& copies,
                                     const std::vector<TColumnSpan>& spans,
                                     const std::vector<int32_t>& indexes) {
    std::vector<TCellRef> cells;
    for (int32_t r = 0; r < static_cast<int32_t>(copies.size()); ++r) {
        const TRowFormat& row = copies[static_cast<size_t>(r)];
        for (int32_t c = 0; c < CellCount(row); ++c) {
            const TColumnSpan span{CellLeft(row, c), row.Cells[static_cast<size_t>(c)].RightEdge};
            for (int32_t i : indexes)
                if (i >= 0 && i < static_cast<int32_t>(spans.size()) &&
                    SpanMatches(spans[static_cast<size_t>(i)], span)) {
                    cells.push_back({r, c});
                    // A cell that matches several of the chosen spans must still be listed once.
                    break;
                }
        }
    }
    return cells;
}

// Resizes by moving the cell's right edge and all later ones, so the other cells keep their widths
// and the row grows or shrinks. From left edge 0 with edges 1000, 2000, 3000, setting cell 1 to
// 1500 gives 1000, 2500, 3500.
void SetCellWidths(std::vector<TRowFormat>& copies, const std::vector<TCellRef>& cells,
                   int32_t width) {
    std::vector<TCellRef> sorted = cells;
    std::sort(sorted.begin(), sorted.end());
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        TRowFormat& row = copies[static_cast<size_t>(it->Row)];
        const int64_t delta = int64_t{CellWidth(row, it->Cell)} - width;
        for (int32_t c = it->Cell; c < CellCount(row); ++c) {
            int32_t& edge = row.Cells[static_cast<size_t>(c)].RightEdge;
            edge = Clamp32(edge - delta);
        }
    }
}

// Gives each chosen cell `tenths` of the table width and lets the other cells of the row make up
// the difference. `cells` must name each cell once, because the share is worked out from the
// number of entries.
void SetCellWidthsPercent(std::vector<TRowFormat>& copies, const std::vector<TCellRef>& cells,
                          int32_t tenths, int32_t tableWidth) {
    if (tableWidth <= 0) return;
    std::vector<TCellRef> sorted = cells;
    std::sort(sorted.begin(), sorted.end());
    // Sorting has brought the cells of a row together; each pass handles one such run.
    for (size_t start = 0; start < sorted.size();) {
        const int32_t r = sorted[start].Row;
        size_t end = start;
        std::vector<bool> selected(MAX_ROW_CELLS, false);
        while (end < sorted.size() && sorted[end].Row == r)
            selected[static_cast<size_t>(sorted[end++].Cell)] = true;
        TRowFormat& row = copies[static_cast<size_t>(r)];
        const int32_t n = CellCount(row);
        const int64_t chosen = static_cast<int64_t>(end - start);
        // Advanced before the `continue` below, which would otherwise repeat the same row forever.
        start = end;
        if (n == 0) continue;
        std::vector<int64_t> widths(static_cast<size_t>(n));
        for (int32_t c = 0; c < n; ++c)
            widths[static_cast<size_t>(c)] = CellWidth(row, c);
        const int64_t others = n - chosen;
        const int64_t rowWidth =
            int64_t{row.Cells[static_cast<size_t>(n - 1)].RightEdge} - row.LeftEdge;
        // The percentage counts per cell: 2 chosen cells at 250 tenths of 8000 get 8000 * 500 /
        // 1000 = 4000 together, 2000 each.
        int64_t total = int64_t{tableWidth} * (chosen * tenths) / 1000;
        // Leaves kMinCellWidth for every unchosen cell. In a narrow row this can go below zero,
        // hence the floor at 0 in the next step.
        if (others > 0) total = std::min(total, rowWidth - kMinCellWidth * others);
        const int64_t target = std::max<int64_t>(0, total) / chosen;
        for (int32_t c = 0; c < n; ++c) {
            if (!selected[static_cast<size_t>(c)]) continue;
            const int64_t diff = target - widths[static_cast<size_t>(c)];
            widths[static_cast<size_t>(c)] = target;
            // With the whole row chosen no cell can compensate, so the row itself changes width.
            if (others == 0) continue;
            // The unselected cells after this one in order, then those before, nearest first.
            std::vector<int32_t> order;
            for (int32_t k = c + 1; k < n; ++k)
                if (!selected[static_cast<size_t>(k)]) order.push_back(k);
            for (int32_t k = c - 1; k >= 0; --k)
                if (!selected[static_cast<size_t>(k)]) order.push_back(k);
            if (order.empty()) continue;
            if (diff < 0) {
                // The difference is negative, so subtracting it hands all the freed width to the
                // first cell in the order.
                widths[static_cast<size_t>(order.front())] -= diff;
            } else {
                // Each cell gives what it has above kMinCellWidth until the need is met; narrower
                // cells give nothing. What remains uncovered widens the row.
                int64_t amount = diff;
                for (int32_t k : order) {
                    int64_t& w = widths[static_cast<size_t>(k)];
                    const int64_t give = std::min(amount, std::max<int64_t>(0, w - kMinCellWidth));
                    w -= give;
                    amount -= give;
                    if (amount == 0) break;
                }
            }
        }
        // Edges are rebuilt from the row's unchanged left edge only after all widths are settled,
        // since each depends on the widths before it.
        int64_t edge = row.LeftEdge;
        for (int32_t c = 0; c < n; ++c) {
            edge += widths[static_cast<size_t>(c)];
            row.Cells[static_cast<size_t>(c)].RightEdge = Clamp32(edge);
        }
    }
}

// A row's shading is first handed down to its cells that have none of their own, then cleared.
// Unchosen cells thus keep their look, and a chosen cell set to AUTOMATIC_COLOR does not show the
// row's shading again.
void ShadeCells(std::vector<TRowFormat>& copies, const std::vector<TCellRef>& cells,
                int32_t color) {
    std::set<int32_t> rows;
    for (const TCellRef& ref : cells)
        rows.insert(ref.Row);
    for (int32_t r : rows) {
        TRowFormat& row = copies[static_cast<size_t>(r)];
        if (row.Shading == AUTOMATIC_COLOR) continue;
        for (int32_t c = 0; c < CellCount(row); ++c)
            if (row.Cells[static_cast<size_t>(c)].Shading == AUTOMATIC_COLOR)
                row.Cells[static_cast<size_t>(c)].Shading = row.Shading;
        row.Shading = AUTOMATIC_COLOR;
    }
    // Must come after the handing down, which would otherwise overwrite a chosen AUTOMATIC_COLOR
    // with the row's shading.
    for (const TCellRef& ref : cells)
        CellOf(copies, ref).Shading = color;
}

} // namespace vel
