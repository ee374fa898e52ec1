// The HTML writer's tables: columns from the cell edges of all rows, vertical merges as row
// spans, cells that cover several columns as column spans, filler cells where a row is
// shorter than the table, and the cell paddings, shading and borders as CSS.

#include "core/HtmlVocabulary.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/TableRow.h"
#include "engine/writers/html/HtmlText.h"
#include "engine/writers/html/HtmlWriterImpl.h"

#include <algorithm>
#include <array>

namespace vel {

namespace {

// One row of the table: its paragraphs and its cells' first and last paragraphs.
struct TRowPlan {
    // Points into the document and is not owned. PlanRows keeps only plans with a row, so later
    // steps use it without a test.
    const TTableRow* Row = nullptr;
    int32_t Last = 0; // the row-end paragraph
    // Both paragraph indexes are inclusive, and a cell may hold several paragraphs.
    std::vector<std::pair<int32_t, int32_t>> Cells;
    std::vector<int32_t> RowSpans; // per cell; 0 for the continuation of a merge
};

// Several kinds share one word because CSS has fewer line styles than the model.
const char* BorderStyleWord(int32_t kind) {
    switch (kind) {
    case 3:
    case 10:
    case 21:
        return "double";
    case 6:
    case 9:
        return "dotted";
    case 24:
        return "ridge";
    case 25:
        return "groove";
    case 26:
        return "outset";
    case 27:
        return "inset";
    case 7:
    case 8:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 22:
    case 23:
        return "dashed";
    default:
        return "solid"; // 1, 2, 5, 20, and the single line other programs read 0 and 4 as
    }
}

// The edges must be sorted and free of duplicates. With edges 0, 1000, 2000 and 4000, edge 2000
// gives 2, which is both the end of column 1 and the start of column 2.
int32_t ColumnOf(const std::vector<int32_t>& edges, int32_t edge) {
    const auto at = std::lower_bound(edges.begin(), edges.end(), edge);
    return static_cast<int32_t>(at - edges.begin());
}

// A row with more cells than the format has records uses the last record for the surplus, so the
// index stays inside the array.
const TCellRecord& CellOf(const TTableRow& row, size_t cell) {
    return row.Format.Cells[std::min(cell, size_t{MAX_ROW_CELLS - 1})];
}

// Only the row's own left edge is stored; each further cell begins where the one before it ends.
int32_t LeftEdgeOf(const TTableRow& row, size_t cell) {
    return cell == 0 ? row.Format.LeftEdge : CellOf(row, cell - 1).RightEdge;
}

// The rows of the table from its first paragraph, within the story.
std::vector<TRowPlan> PlanRows(const TDoc& doc, int32_t first, int32_t storyLast) {
    std::vector<TRowPlan> rows;
    TRowPlan plan;
    int32_t cellStart = first;
    for (int32_t p = first; p <= storyLast; ++p) {
        const TPar& par = *doc.GetParagraph(p);
        if (par.Format[paInTable] != 1) break;
        // The companion byte of the last character tells whether the paragraph ends a row, ends a
        // cell or is text within a cell. An empty paragraph has no such byte and counts as 0.
        const int32_t n = par.CharCount();
        const uint8_t last = n > 0 ? par.Companion.Bytes()[n - 1] : 0;
        if (last == scRowEnd) {
            plan.Row = doc.GetTableRow(p);
            plan.Last = p;
            if (plan.Row) rows.push_back(plan);
            plan = TRowPlan{};
            cellStart = p + 1;
        } else if (last == scCellEnd) {
            plan.Cells.emplace_back(cellStart, p);
            cellStart = p + 1;
        }
    }
    // Paragraphs after the last row end belong to no plan. WriteTable returns that row end, so
    // they are left to its caller.
    return rows;
}

// Row spans: a cell that starts a merge spans the directly following rows whose cell with
// the same right edge continues it.
void ComputeRowSpans(std::vector<TRowPlan>& rows) {
    // Cells are matched by right edge and not by position, since rows may be divided differently.
    // If three rows have a cell ending at 1440, the first starting a merge and the others
    // continuing it, their spans become 3, 0 and 0.
    for (size_t r = 0; r < rows.size(); ++r) {
        const TTableRow& row = *rows[r].Row;
        rows[r].RowSpans.assign(rows[r].Cells.size(), 1);
        for (size_t c = 0; c < rows[r].Cells.size(); ++c) {
            const TCellRecord& cell = CellOf(row, c);
            if (cell.Merged && !cell.MergeFirst) {
                rows[r].RowSpans[c] = 0;
                continue;
            }
            if (!cell.MergeFirst) continue;
            for (size_t below = r + 1; below < rows.size(); ++below) {
                const TTableRow& next = *rows[below].Row;
                bool continues = false;
                for (size_t k = 0; k < rows[below].Cells.size(); ++k) {
                    const TCellRecord& other = CellOf(next, k);
                    if (other.RightEdge == cell.RightEdge && other.Merged && !other.MergeFirst)
                        continues = true;
                }
                // The first row without a continuing cell ends the merge, even if a later row has
                // one at that edge.
                if (!continues) break;
                ++rows[r].RowSpans[c];
            }
        }
    }
}

} // namespace

std::string THtmlWriter::BorderCss(std::string_view name, const TBorderRec& border) const {
    std::string css(name);
    // Each result ends with a semicolon, so that CellCss can join the sides without separators.
    if (border.Style == 255 || border.Width <= 0) return css + ":none;";
    const char* style = BorderStyleWord(border.Style);
    css += ":" + HtmlPoints(border.Width) + " " + style;
    // The outset and inset styles are written without a colour of their own.
    if (border.Style != 26 && border.Style != 27)
        css += " " + (border.Color == AUTOMATIC_COLOR
                          ? std::string("black")
                          : ColorToHtml(static_cast<uint32_t>(border.Color)));
    return css + ";";
}

std::string THtmlWriter::CellCss(const TTableRow& row, int32_t c, const std::string& width) const {
    const TCellRecord& cell = CellOf(row, static_cast<size_t>(c));
    std::string css;
    if (!width.empty()) css += "width:" + width + ";";
    std::array<int32_t, 4> pad{};
    for (int side = 0; side < 4; ++side)
        pad[static_cast<size_t>(side)] = row.CellPadding(c, side);
    // Equal sides shrink to one declaration. The order of the sides matters only in the other
    // branch, which picks them by the side constants.
    if (pad[0] == pad[1] && pad[1] == pad[2] && pad[2] == pad[3])
        css += "padding:" + HtmlPoints(pad[0]) + ";";
    else
        css += "padding-left:" + HtmlPoints(pad[bsLeft]) +
               ";padding-right:" + HtmlPoints(pad[bsRight]) +
               ";padding-top:" + HtmlPoints(pad[bsTop]) +
               ";padding-bottom:" + HtmlPoints(pad[bsBottom]) + ";";
    if (cell.Shading != AUTOMATIC_COLOR)
        css += "background:" + ColorToHtml(static_cast<uint32_t>(cell.Shading)) + ";";
    const auto& b = cell.Borders;
    if (b[0] == b[1] && b[1] == b[2] && b[2] == b[3])
        css += BorderCss("border", b[0]);
    else
        css += BorderCss("border-left", b[bsLeft]) + BorderCss("border-right", b[bsRight]) +
               BorderCss("border-top", b[bsTop]) + BorderCss("border-bottom", b[bsBottom]);
    // Drops the last semicolon. The string cannot be empty here, as a padding and a border part
    // have been added.
    css.pop_back();
    return css;
}

int32_t THtmlWriter::WriteTable(int32_t first) {
    const int32_t storyLast = doc_.GetStoryLastParagraph(story_);
    std::vector<TRowPlan> rows = PlanRows(doc_, first, storyLast);
    if (rows.empty()) {
        // table paragraphs without a row: written as paragraphs
        WriteParagraph(first);
        return first;
    }
    ComputeRowSpans(rows);
    // The distinct edges of all rows become the column borders. Rows cut at 0, 2000, 4000 and at
    // 0, 1000, 4000 give edges 0, 1000, 2000, 4000 and three columns: the first row's first cell
    // spans two of them, and so does the second row's last cell.
    std::vector<int32_t> edges;
    bool heightColumn = false;
    for (const TRowPlan& plan : rows) {
        const TTableRow& row = *plan.Row;
        edges.push_back(row.Format.LeftEdge);
        bool merge = false;
        for (size_t c = 0; c < plan.Cells.size(); ++c) {
            edges.push_back(CellOf(row, c).RightEdge);
            merge = merge || CellOf(row, c).Merged;
        }
        // One row with both a merge and a set height is enough to give the whole table an extra
        // cell of zero width at the end of its rows, which repeats the height.
        heightColumn = heightColumn || (merge && row.Format.RowHeight != 0);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    const int32_t columns = static_cast<int32_t>(edges.size()) - 1;
    // lengths of the model may lie far apart: their differences are taken in 64 bits
    const int64_t width = std::max<int64_t>(1, int64_t{edges.back()} - edges.front());
    // The first row decides for the whole table about its width unit, alignment and left margin.
    const TRowFormat& top = rows.front().Row->Format;
    // The preferred width counts fiftieths of a percent: 2500 is written as 50%. With none, widths
    // are absolute.
    const bool percent = top.PreferredWidth > 0;

    // Widths stand as attributes too, in pixels of 96 to the inch or in percent: importers
    // that pass over the style sheet's widths (LibreOffice's) otherwise shrink the table to
    // its text.
    auto widthAttribute = [&](int64_t twips, double share) {
        // A pixel is 15 twips, and the added 7 rounds to the nearest: 100 twips give 107 / 15 = 7.
        // At least 1 is written. The share is used only for tables in percent.
        return " width=\"" +
               (percent ? HtmlNumber(share) + "%"
                        : std::to_string(std::max<int64_t>(1, (twips + 7) / 15))) +
               "\"";
    };
    std::string open = "<table" + widthAttribute(width, top.PreferredWidth / 50.0) +
                       " style=\"border-spacing:0;border-collapse:collapse;";
    if (top.Alignment == 0 && top.LeftEdge > 0)
        open += "margin-left:" + HtmlPoints(top.LeftEdge) + ";";
    open += "width:" + (percent ? HtmlNumber(top.PreferredWidth / 50.0) + "%" : HtmlPoints(width));
    if (top.Alignment == 1) open += ";margin-left:auto;margin-right:auto";
    if (top.Alignment == 2) open += ";margin-left:auto;margin-right:0";
    Put(open + "\">\r\n");

    // Takes indexes of edges, not of columns: from 0 to 2 covers columns 0 and 1. Percentages are
    // shares of the table's width, so 1000 of 4000 twips is 25%. That width is at least 1, so the
    // division holds when all edges coincide.
    auto columnWidth = [&](int32_t from, int32_t to) {
        const int64_t w =
            int64_t{edges[static_cast<size_t>(to)]} - edges[static_cast<size_t>(from)];
        return percent
                   ? HtmlNumber(100.0 * static_cast<double>(w) / static_cast<double>(width)) + "%"
                   : HtmlPoints(w);
    };
    auto columnAttribute = [&](int32_t from, int32_t to) {
        const int64_t w =
            int64_t{edges[static_cast<size_t>(to)]} - edges[static_cast<size_t>(from)];
        return widthAttribute(w, 100.0 * static_cast<double>(w) / static_cast<double>(width));
    };
    // Fills columns that a row leaves uncovered; an empty range writes nothing, so callers need
    // not check.
    auto filler = [&](int32_t from, int32_t to) {
        if (to <= from) return;
        Put("<td colspan=\"" + std::to_string(to - from) + "\"" + columnAttribute(from, to) +
            " style=\"width:" + columnWidth(from, to) + ";border:none\"></td>\r\n");
    };
    // Widths are written once, on the first row that has as many cells as there are columns. If no
    // row qualifies, a row of zero height after the others carries them.
    bool widthRowDone = false;
    for (const TRowPlan& plan : rows) {
        const TTableRow& row = *plan.Row;
        // The sign of the height is dropped. The smallest 32-bit value has no positive
        // counterpart, so it is taken as 0 before the absolute value is formed.
        const int32_t height =
            std::abs(row.Format.RowHeight == INT32_MIN ? 0 : row.Format.RowHeight);
        Put(height ? "<tr style=\"height:" + HtmlPoints(height) + "\">\r\n"
                   : std::string("<tr>\r\n"));
        const bool widthRow = !widthRowDone && static_cast<int32_t>(plan.Cells.size()) == columns;
        widthRowDone = widthRowDone || widthRow;
        // A row that starts to the right of the table's left edge is padded up to its first cell.
        filler(0, ColumnOf(edges, row.Format.LeftEdge));
        int32_t lastColumn = 0;
        for (size_t c = 0; c < plan.Cells.size(); ++c) {
            const TCellRecord& cell = CellOf(row, c);
            const int32_t from = ColumnOf(edges, LeftEdgeOf(row, c));
            // A right edge lying before the left one gives an empty span, not a negative one.
            const int32_t to = std::max(from, ColumnOf(edges, cell.RightEdge));
            lastColumn = std::max(lastColumn, to);
            // A continued cell gets no tag because the cell above reaches down over it. Its
            // columns are already counted in lastColumn, so the closing filler does not cover them
            // a second time.
            if (plan.RowSpans[c] == 0) continue;
            std::string tag = "<td" + (widthRow ? columnAttribute(from, to) : std::string());
            tag += cell.VerticalAlignment == 0   ? " valign=\"top\""
                   : cell.VerticalAlignment == 1 ? " valign=\"middle\""
                                                 : " valign=\"bottom\"";
            if (cell.MergeFirst && plan.RowSpans[c] > 1)
                tag += " rowspan=\"" + std::to_string(plan.RowSpans[c]) + "\"";
            if (to - from > 1) tag += " colspan=\"" + std::to_string(to - from) + "\"";
            const std::string css = CellCss(row, static_cast<int32_t>(c),
                                            widthRow ? columnWidth(from, to) : std::string());
            Put(tag + " style=\"" + EncodeHtmlAttribute(std::string_view(css)) + "\">\r\n");
            // State that the writing of paragraphs and pictures depends on: WriteObject sizes a
            // fit-to-page picture by inCell_. Both fields are reset after the cell, so they do not
            // affect what follows the table.
            inCell_ = true;
            // The cell's own shading comes first, and the row's stands in when the cell has none.
            cellShading_ = cell.Shading != AUTOMATIC_COLOR ? cell.Shading : row.Format.Shading;
            for (int32_t p = plan.Cells[c].first; p <= plan.Cells[c].second; ++p)
                WriteParagraph(p);
            inCell_ = false;
            cellShading_ = AUTOMATIC_COLOR;
            Put("</td>\r\n");
        }
        // Covers the columns to the right of the last cell: in a table of three columns, a row
        // ending at edge 2 gets a filler from 2 to 3. A row without cells is filled from its left
        // edge.
        filler(std::max(lastColumn, ColumnOf(edges, row.Format.LeftEdge)), columns);
        if (heightColumn)
            Put("<td style=\"width:0;height:" + HtmlPoints(height) + ";border:none\"></td>\r\n");
        Put("</tr>\r\n");
    }
    // Here each column gets a cell of its own, so widths that no single row could state are still
    // fixed.
    if (!widthRowDone) {
        Put("<tr style=\"height:0;border:none\">\r\n");
        for (int32_t c = 0; c < columns; ++c)
            Put("<td" + columnAttribute(c, c + 1) + " style=\"width:" + columnWidth(c, c + 1) +
                ";border:none\"></td>\r\n");
        if (heightColumn) Put("<td style=\"width:0;border:none\"></td>\r\n");
        Put("</tr>\r\n");
    }
    Put("</table>\r\n");
    // The last row's end paragraph, from which the caller can go on with what follows the table.
    return rows.back().Last;
}

} // namespace vel
