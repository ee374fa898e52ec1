// The book's tables: a grid of all distinct cell edges, vertical merges as row spans, cells
// over several grid columns as column spans, empty cells where rows stop short, and each
// cell's padding, shading and borders as a class of the style sheet. A merge continuation
// with no start above it (a damaged table) is written as a cell of its own, so the row's
// later cells keep their columns.

#include "core/HtmlVocabulary.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/TableRow.h"
#include "output/EpubBook.h"

#include <algorithm>
#include <cstdlib>

namespace vel {

namespace {

constexpr int32_t EdgeTolerance = 4; // twips: closer edges are one grid line

// Cells and Spans run in parallel. Cells is filled while the paragraphs are read; Spans is sized
// only once the rows are all known, because a merge start has to look at the rows below it.
struct TEpubRow {
    const TTableRow* Row = nullptr;
    std::vector<std::pair<int32_t, int32_t>> Cells; // first and last paragraph
    std::vector<int32_t> Spans;                     // row span; 0 for a covered continuation
};

// A cell past the row's last record slot reads that last slot, so an overlong row does not index
// outside the record array.
const TCellRecord& EpubCell(const TTableRow& row, size_t cell) {
    return row.Format.Cells[std::min(cell, size_t{MAX_ROW_CELLS - 1})];
}

int32_t GridIndex(const std::vector<int32_t>& grid, int32_t edge) {
    for (size_t i = 0; i < grid.size(); ++i)
        if (std::abs(int64_t{grid[i]} - edge) < EdgeTolerance) return static_cast<int32_t>(i);
    const auto at = std::lower_bound(grid.begin(), grid.end(), edge);
    return static_cast<int32_t>(
        std::min<ptrdiff_t>(at - grid.begin(), static_cast<ptrdiff_t>(grid.size()) - 1));
}

// Several kinds share one CSS style, and a kind not listed becomes solid. Kind 255 does not get
// here, since BorderCss answers it first.
const char* BorderStyleName(int32_t kind) {
    switch (kind) {
    case 3:
    case 10:
    case 21:
        return "double";
    case 6:
    case 9:
        return "dotted";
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
    case 24:
        return "ridge";
    case 25:
        return "groove";
    case 26:
        return "outset";
    case 27:
        return "inset";
    default:
        return "solid";
    }
}

} // namespace

// Returns one declaration with its semicolon, so callers can join the results directly: style 3 in
// the automatic colour under the name border-left gives "border-left:double;". With the colour
// left out, CSS draws the border in the element's text colour.
std::string BorderCss(const TBorderRec& border, std::string_view name) {
    std::string css(name);
    if (border.Style == 255) return css + ":none;";
    css += std::string(":") + BorderStyleName(border.Style);
    if (border.Color != AUTOMATIC_COLOR)
        css += " " + ColorToHtml(static_cast<uint32_t>(border.Color));
    return css + ";";
}

// The returned index becomes the number in the cell's "td" class, so entries must keep their
// places; here they are only appended. Trailing semicolons are cut before the search, which makes
// "border:none" and "border:none;" one class.
int32_t TEpubBook::RegisterCellStyle(std::string style) {
    while (!style.empty() && style.back() == ';')
        style.pop_back();
    const auto at = std::find(cellStyles_.begin(), cellStyles_.end(), style);
    if (at != cellStyles_.end()) return static_cast<int32_t>(at - cellStyles_.begin());
    cellStyles_.push_back(style);
    return static_cast<int32_t>(cellStyles_.size()) - 1;
}

// Reads the paragraphs into rows first and writes HTML only afterwards, since row spans and the
// column grid depend on the whole table. Returns the index of the first paragraph it did not take.
int32_t TEpubBook::WriteEpubTable(int32_t first, int32_t last) {
    std::vector<TEpubRow> rows;
    TEpubRow plan;
    int32_t cellStart = first;
    int32_t p = first;
    for (; p <= last; ++p) {
        const TPar& par = *doc_.GetParagraph(p);
        if (par.Format[paInTable] != 1) break;
        const int32_t n = par.CharCount();
        // The companion byte of the last character tells what the paragraph closes. An empty
        // paragraph gives 0 and stays part of the current cell.
        const uint8_t end = n > 0 ? par.Companion.Bytes()[n - 1] : 0;
        if (end == scRowEnd) {
            plan.Row = doc_.GetTableRow(p);
            if (plan.Row) rows.push_back(plan);
            plan = TEpubRow{};
            cellStart = p + 1;
        } else if (end == scCellEnd) {
            // With a cell starting at paragraph 5 and its end mark in paragraph 7, the pair is 5
            // and 7 and the next cell starts at 8.
            plan.Cells.emplace_back(cellStart, p);
            cellStart = p + 1;
        }
    }
    const int32_t after = p;
    // Without a usable row there is no grid to build, so the paragraphs are written one by one
    // without table tags.
    if (rows.empty()) {
        for (int32_t q = first; q < after; ++q)
            WriteOneParagraph(q);
        return after;
    }
    // row spans; a continuation is covered only by a start above it
    for (TEpubRow& r : rows)
        r.Spans.assign(r.Cells.size(), 1);
    // Goes top down, each merge start claiming the continuations right below it. A start in row 0
    // with continuations in rows 1 and 2 ends with span 3 above two spans of 0.
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].Cells.size(); ++c) {
            const TCellRecord& cell = EpubCell(*rows[r].Row, c);
            if (!cell.MergeFirst || rows[r].Spans[c] == 0) continue;
            for (size_t below = r + 1; below < rows.size(); ++below) {
                bool continues = false;
                for (size_t k = 0; k < rows[below].Cells.size(); ++k) {
                    const TCellRecord& other = EpubCell(*rows[below].Row, k);
                    // Cells are matched by right edge, not by position, because rows may be
                    // divided differently. A span still at 1 means that no other start has claimed
                    // the continuation.
                    if (std::abs(int64_t{other.RightEdge} - cell.RightEdge) < EdgeTolerance &&
                        other.Merged && !other.MergeFirst && rows[below].Spans[k] == 1) {
                        rows[below].Spans[k] = 0;
                        continues = true;
                        break;
                    }
                }
                // One row without a continuation ends the merge, so a span cannot jump over a row.
                if (!continues) break;
                ++rows[r].Spans[c];
            }
        }
    }
    std::vector<int32_t> edges;
    bool spacer = false, fullRow = false;
    for (const TEpubRow& r : rows) {
        // The left edge counts too, so an indented row gets a column for the gap before it.
        edges.push_back(r.Row->Format.LeftEdge);
        for (size_t c = 0; c < r.Cells.size(); ++c) {
            edges.push_back(EpubCell(*r.Row, c).RightEdge);
            if (EpubCell(*r.Row, c).MergeFirst && r.Row->Format.RowHeight != 0) spacer = true;
        }
    }
    std::sort(edges.begin(), edges.end());
    std::vector<int32_t> grid;
    // Needs sorted edges, as each is compared with the last line kept: 0, 2, 1440, 1443, 2880
    // become 0, 1440, 2880, which makes two columns.
    for (const int32_t e : edges)
        if (grid.empty() || std::abs(int64_t{e} - grid.back()) >= EdgeTolerance) grid.push_back(e);
    const int32_t columns = std::max<int32_t>(1, static_cast<int32_t>(grid.size()) - 1);
    for (const TEpubRow& r : rows)
        fullRow = fullRow || static_cast<int32_t>(r.Cells.size()) == columns;
    const int32_t none = RegisterCellStyle("border:none");

    lines_.push_back("<table style=\"border-spacing:0;border-collapse:collapse\">");
    const bool wasInTable = inTable_;
    inTable_ = true;
    for (const TEpubRow& r : rows) {
        const TRowFormat& f = r.Row->Format;
        // The sign of the row height is dropped. The text is made even for height 0, because the
        // spacer cell below uses it as well.
        const std::string height = TwipsToEm(std::abs(int64_t{f.RowHeight}), 22);
        lines_.push_back(f.RowHeight == 0 ? "<tr>" : "<tr style=\"height:" + height + "\">");
        const int32_t left = GridIndex(grid, f.LeftEdge);
        if (left > 0)
            lines_.push_back("<td colspan=\"" + std::to_string(left) + "\" class=\"td" +
                             std::to_string(none) + "\"></td>");
        int32_t previous = left;
        for (size_t c = 0; c < r.Cells.size(); ++c) {
            const TCellRecord& cell = EpubCell(*r.Row, c);
            const int32_t right = GridIndex(grid, cell.RightEdge);
            // A cell whose two edges fall on one grid line still takes one column.
            const int32_t span = std::max(1, right - previous);
            // Moves on before a covered cell is skipped; otherwise the next cell would span the
            // covered cell's columns too.
            previous = right;
            if (r.Spans[c] == 0) continue; // under a merged cell
            std::string td = "<td";
            td += cell.VerticalAlignment == 0   ? " valign=\"top\""
                  : cell.VerticalAlignment == 1 ? " valign=\"middle\""
                                                : " valign=\"bottom\"";
            if (cell.MergeFirst && r.Spans[c] > 1)
                td += " rowspan=\"" + std::to_string(r.Spans[c]) + "\"";
            if (span > 1) td += " colspan=\"" + std::to_string(span) + "\"";
            std::string style;
            int32_t pad[4];
            for (int s = 0; s < 4; ++s)
                pad[s] = r.Row->CellPadding(static_cast<int32_t>(c), s);
            // padding sides: left, top, right, bottom
            if (pad[0] == pad[1] && pad[1] == pad[2] && pad[2] == pad[3])
                style += "padding:" + TwipsToEm(pad[0], 22) + ";";
            else
                style += "padding-left:" + TwipsToEm(pad[0], 22) +
                         ";padding-right:" + TwipsToEm(pad[2], 22) +
                         ";padding-top:" + TwipsToEm(pad[1], 22) +
                         ";padding-bottom:" + TwipsToEm(pad[3], 22) + ";";
            if (cell.Shading != AUTOMATIC_COLOR)
                style += "background:" + ColorToHtml(static_cast<uint32_t>(cell.Shading)) + ";";
            // Borders come in the same side order as the padding: left, top, right, bottom.
            const auto& b = cell.Borders;
            if (b[0] == b[1] && b[1] == b[2] && b[2] == b[3])
                style += BorderCss(b[0], "border");
            else
                style += BorderCss(b[0], "border-left") + BorderCss(b[2], "border-right") +
                         BorderCss(b[1], "border-top") + BorderCss(b[3], "border-bottom");
            td += " class=\"td" + std::to_string(RegisterCellStyle(style)) + "\">";
            lines_.push_back(td);
            // Holds the cell's shading only while its own paragraphs are written, then goes back
            // to automatic so that it does not reach later text.
            cellShading_ = cell.Shading;
            for (int32_t q = r.Cells[c].first; q <= r.Cells[c].second; ++q)
                WriteOneParagraph(q);
            CloseLists();
            cellShading_ = AUTOMATIC_COLOR;
            lines_.push_back("</td>");
        }
        if (previous < columns)
            lines_.push_back("<td colspan=\"" + std::to_string(columns - previous) +
                             "\" class=\"td" + std::to_string(none) + "\"></td>");
        // The spacer is an extra zero-width column beyond the grid that carries the row's height
        // in a cell no row span covers. Once one row needs it every row gets it, so the rows keep
        // equal column counts.
        if (spacer)
            lines_.push_back(
                "<td class=\"td" +
                std::to_string(RegisterCellStyle("width:0;height:" + height + ";border:none")) +
                "\"></td>");
        lines_.push_back("</tr>");
    }
    // When no row has as many cells as the grid has columns, a last row of zero height gives every
    // column a cell of its own.
    if (!fullRow) {
        lines_.push_back("<tr style=\"height:0;border:none\">");
        for (int32_t c = 0; c < columns; ++c)
            lines_.push_back("<td class=\"td" + std::to_string(none) + "\"></td>");
        if (spacer)
            lines_.push_back("<td class=\"td" +
                             std::to_string(RegisterCellStyle("width:0;border:none")) + "\"></td>");
        lines_.push_back("</tr>");
    }
    lines_.push_back("</table>");
    inTable_ = wasInTable;
    return after;
}

} // namespace vel
