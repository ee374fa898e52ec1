// The DOCX writer's blocks: plain paragraphs and runs of whole table rows as w:tbl with
// their grid, and the section properties that end a section.

#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/model/TableRow.h"
#include "engine/readers/docx/DocxVocabulary.h"
#include "engine/writers/SaveContext.h"
#include "engine/writers/docx/DocxWriterImpl.h"

#include <algorithm>

namespace vel {

namespace {

// The grid column at an edge; the grid holds every edge the table's rows have.
int32_t GridIndex(const std::vector<int32_t>& grid, int32_t edge) {
    // Returns the first grid edge not left of the given one, so the grid must be sorted. With a
    // grid of 0, 1000, 3000 the edge 1000 gives 1; an edge past the last gives the grid's size.
    return static_cast<int32_t>(std::lower_bound(grid.begin(), grid.end(), edge) - grid.begin());
}

// The mark is looked for in the companion byte of the paragraph's last character. The length test
// comes first because an empty paragraph has no byte to read.
bool EndsCell(const TPar& par) {
    const int32_t n = par.CharCount();
    return n > 0 && par.Companion.Bytes()[n - 1] == scCellEnd;
}

// One row to write. Its cells' paragraphs run from First up to but not including End, for closed
// and open rows alike. Row is borrowed from the document or from WriteTable's local row, so a span
// must not outlive that call.
struct TRowSpan {
    const TTableRow* Row = nullptr;
    int32_t First = 0;     // the first paragraph written
    int32_t End = 0;       // the row-end paragraph (one past the last cell of an open row)
    int32_t FirstCell = 0; // the cell of the first paragraph
    bool Open = false;     // no row end follows the cells
};

// The last paragraph ending a cell among the table paragraphs from `first` that no row end
// closes, or -1: such cells still make a row, or a reader would take them for plain text.
int32_t LastCellOfOpenRow(const TDoc& doc, int32_t first, int32_t last) {
    int32_t cell = -1;
    for (int32_t p = first; p <= last; ++p) {
        const TPar& par = *doc.GetParagraph(p);
        if (par.Format[paInTable] != 1) break;
        const int32_t n = par.CharCount();
        // A row end found here means the row is closed, whatever cells came before it.
        if (n > 0 && par.Companion.Bytes()[n - 1] == scRowEnd) return -1;
        // The search goes on after a hit, so the last cell end wins and paragraphs behind it stay
        // outside the row.
        if (EndsCell(par)) cell = p;
    }
    return cell;
}

// The edge left of a cell.
int32_t LeftOfCell(const TRowFormat& f, int32_t cell) {
    // Cells store only their right edge, so a cell begins where the one before it ends and the
    // first begins at the row's left edge.
    return cell <= 0 ? f.LeftEdge : f.Cells[static_cast<size_t>(cell - 1)].RightEdge;
}

} // namespace

// The dxa unit is a twentieth of a point, the same as a twip, so the number goes out unconverted.
void TDocxWriter::SetWidthDxa(TXML* node, int32_t twips) {
    AttrInt(node, "w:w", twips);
    Attr(node, "w:type", "dxa");
}

void TDocxWriter::SetBorderAttrs(const TBorderRec& border, TXML* node) {
    const std::string_view name = DocxBorderName(border.Style);
    Attr(node, "w:val", name.empty() ? "single" : name);
    // Border sizes are counted in eighths of a point and the width is in twips, 20 to the point:
    // 10 twips give 10 * 8 / 20 = 4, half a point. The product is taken in 64 bits so that a large
    // width can't overflow.
    AttrInt(node, "w:sz", int64_t{border.Width} * 8 / 20);
    Attr(node, "w:space", "0");
    Attr(node, "w:color", ColorToHex(border.Color));
}

// ---- blocks ----

void TDocxWriter::WriteBlocks(const TDocRange& range, TXML* parent) {
    const int32_t last = std::clamp(range.End.Par, 0, doc_.ParagraphCount() - 1);
    // The start offset belongs to the first paragraph of the range only; it is set to 0 once that
    // paragraph or a table has been written.
    int32_t offset = range.Start.Offset;
    const bool main = doc_.GetStoryOfParagraph(range.Start.Par) == 0;
    for (int32_t p = std::max(0, range.Start.Par); p <= last;) {
        const TPar& par = *doc_.GetParagraph(p);
        // WriteTable calls back into this method for the content of each cell, and those
        // paragraphs still carry the table flag. The depth test makes them come out as paragraphs
        // there; without it the same row would be started again without end.
        if (tableDepth_ == 0 && par.Format[paInTable] == 1) {
            const int32_t rowEnd = FindRowEndParagraph(doc_, p);
            // A table is begun only for a row that ends inside the range and has a row record, or
            // for an open row with at least one cell end. Other table paragraphs are written as
            // plain ones.
            if ((rowEnd >= 0 && rowEnd <= last && doc_.GetTableRow(p)) ||
                (rowEnd < 0 && LastCellOfOpenRow(doc_, p, last) >= 0)) {
                // WriteTable returns the last paragraph it used up, so the walk goes on one past
                // it.
                p = WriteTable(p, range, parent) + 1;
                offset = 0;
                continue;
            }
        }
        WriteParagraph(p, offset, p == last ? range.End.Offset : INT32_MAX, parent);
        if (main) {
            ++ctx_.ProgressParagraph;
            ctx_.ShowProgress();
        }
        offset = 0;
        ++p;
    }
}

// Works in two passes: first the rows are gathered, then the XML is written, because the grid
// stands before the rows and needs the edges of all of them. Returns the last paragraph consumed,
// which WriteBlocks relies on to move forward.
int32_t TDocxWriter::WriteTable(int32_t first, const TDocRange& range, TXML* parent) {
    const int32_t last = std::min(range.End.Par, doc_.ParagraphCount() - 1);
    std::vector<TRowSpan> rows;
    // The span of an open row points at this object, so it must live as long as the list of rows.
    // One is enough, since the gathering stops after an open row.
    TTableRow openRow;
    for (int32_t p = first; p <= last;) {
        const int32_t rowEnd = FindRowEndParagraph(doc_, p);
        const TTableRow* row = doc_.GetTableRow(p);
        if (rowEnd < 0) {
            const int32_t lastCell = LastCellOfOpenRow(doc_, p, last);
            if (lastCell < 0) break;
            // cells of the page's text width shared equally
            TRowFormat& f = openRow.Format;
            // Without a row end there is no row record to take cells from, so the cell ends are
            // counted instead.
            for (int32_t c = p; c <= lastCell; ++c)
                f.CellCount += EndsCell(*doc_.GetParagraph(c));
            f.CellCount = std::clamp(f.CellCount, 1, MAX_ROW_CELLS);
            // With a text width of 9000 and three cells each is 3000 wide, and the right edges are
            // 3000, 6000 and 9000. The floor of 144 keeps the edges rising when there is no
            // section or the share is tiny.
            const int32_t width = std::max(
                (doc_.Sections.empty() ? 0 : doc_.Sections.front()->PageSetup[psTextWidth]) /
                    f.CellCount,
                144);
            for (int32_t c = 0; c < f.CellCount; ++c)
                f.Cells[static_cast<size_t>(c)].RightEdge = width * (c + 1);
            // The end is one past the last cell end, matching a closed row, where the row-end
            // paragraph stands at that place.
            rows.push_back({&openRow, p, lastCell + 1, 0, true});
            break;
        }
        if (rowEnd > last || !row) break;
        // Only the first row can be entered in the middle, when the range starts in a later cell;
        // the rows after it begin at cell 0. A negative cell index counts as 0.
        rows.push_back({row, p, rowEnd, p == first ? std::max(0, doc_.GetCellIndex(p)) : 0});
        p = rowEnd + 1;
        // Rows that follow each other without a paragraph outside the table between them join one
        // table.
        if (p > last || doc_.GetParagraph(p)->Format[paInTable] != 1) break;
    }
    // With no usable row the paragraph is written plainly and reported as consumed, so the caller
    // still advances and no table without rows appears.
    if (rows.empty()) {
        WriteParagraph(first, 0, INT32_MAX, parent);
        return first;
    }
    std::vector<int32_t> grid;
    for (const TRowSpan& span : rows) {
        const TRowFormat& f = span.Row->Format;
        const int32_t n = span.Row->CellCountClamped();
        // Cells before the first one written add no edges, so a table cut at its left side gets no
        // columns for them.
        grid.push_back(LeftOfCell(f, span.FirstCell));
        for (int32_t c = span.FirstCell; c < n; ++c)
            grid.push_back(f.Cells[static_cast<size_t>(c)].RightEdge);
    }
    // Sorting must come first: unique drops only neighbouring duplicates and GridIndex searches by
    // halves. Rows with edges 0, 1000, 3000 and 0, 2000, 3000 give the grid 0, 1000, 2000, 3000,
    // that is three columns.
    std::sort(grid.begin(), grid.end());
    grid.erase(std::unique(grid.begin(), grid.end()), grid.end());
    // The leftmost edge of all rows becomes the table's indent, and the space before a row is
    // measured from it.
    const int32_t tableLeft = grid.empty() ? 0 : grid.front();

    TXML* tbl = parent->AddChild("w:tbl");
    WriteTableProps(nullptr, rows.front().Row->Format, tbl->AddChild("w:tblPr"), tableLeft);
    TXML* tblGrid = tbl->AddChild("w:tblGrid");
    for (size_t i = 1; i < grid.size(); ++i)
        AttrInt(tblGrid->AddChild("w:gridCol"), "w:w", int64_t{grid[i]} - grid[i - 1]);
    // Raised while cells are written, so that WriteBlocks treats their paragraphs as content and
    // not as a new table. It must be lowered again before returning.
    ++tableDepth_;
    for (size_t r = 0; r < rows.size(); ++r) {
        const TRowSpan& span = rows[r];
        TXML* tr = tbl->AddChild("w:tr");
        const TRowFormat& f = span.Row->Format;
        const TRowFormat& firstRow = rows.front().Row->Format;
        // The table's properties come from its first row, so a later row that differs in one of
        // these has to state its exceptions. A preferred width of its own is enough for that, even
        // if equal to the first row's.
        if (r > 0 && (f.PreferredWidth != 0 || f.Alignment != firstRow.Alignment ||
                      f.Shading != firstRow.Shading || f.CellPadding != firstRow.CellPadding ||
                      f.TableBorders != firstRow.TableBorders))
            WriteTableProps(&firstRow, f, tr->AddChild("w:tblPrEx"), tableLeft);
        const int32_t left = LeftOfCell(f, span.FirstCell);
        const int32_t n = span.Row->CellCountClamped();
        const int32_t right = n > 0 ? f.Cells[static_cast<size_t>(n - 1)].RightEdge : left;
        // Grid columns the row leaves empty on either side. In the grid 0, 1000, 2000, 3000 a row
        // from 1000 to 2000 has one before it and 3 - 2 = 1 after it.
        const int32_t before = GridIndex(grid, left);
        const int32_t after = static_cast<int32_t>(grid.size()) - 1 - GridIndex(grid, right);
        if (before > 0 || after > 0 || f.RowHeight != 0 || f.CantSplit || f.HeadingRow) {
            TXML* trPr = tr->AddChild("w:trPr");
            if (before > 0) SetValInt(trPr->AddChild("w:gridBefore"), before);
            if (after > 0) SetValInt(trPr->AddChild("w:gridAfter"), after);
            if (left != tableLeft) SetWidthDxa(trPr->AddChild("w:wBefore"), left - tableLeft);
            if (f.CantSplit) trPr->AddChild("w:cantSplit");
            if (f.RowHeight != 0) {
                TXML* height = trPr->AddChild("w:trHeight");
                // The sign of the height chooses the rule: negative is an exact height, positive a
                // least height. The absolute value is taken in 64 bits, where the smallest 32-bit
                // number has one.
                AttrInt(height, "w:val", std::abs(int64_t{f.RowHeight}));
                Attr(height, "w:hRule", f.RowHeight < 0 ? "exact" : "atLeast");
            }
            if (f.HeadingRow) trPr->AddChild("w:tblHeader");
        }
        int32_t cell = span.FirstCell;
        for (int32_t p = span.First; p < span.End; ++cell) {
            int32_t end = p;
            // A cell runs to the first paragraph that ends one, so it may hold several. The row's
            // last paragraph closes the cell even without a mark.
            while (end < span.End - 1 && !EndsCell(*doc_.GetParagraph(end)))
                ++end;
            TXML* tc = tr->AddChild("w:tc");
            // A row with more cell ends than its format has cells uses the last cell's record for
            // the surplus.
            const int32_t c = std::clamp(cell, 0, std::max(0, n - 1));
            const TCellRecord& record = f.Cells[static_cast<size_t>(c)];
            // The number of grid columns between the cell's two edges: from 1000 to 3000 in the
            // grid 0, 1000, 2000, 3000 it is 3 - 1 = 2.
            const int32_t span_ =
                GridIndex(grid, record.RightEdge) - GridIndex(grid, LeftOfCell(f, c));
            WriteCellProps(record, span_, tc);
            TDocRange cellRange{};
            MakeFragment(p, 0, end, doc_.GetParagraph(end)->CharCount(), cellRange);
            WriteBlocks(cellRange, tc);
            p = end + 1;
        }
        // The row-end paragraph is not written as a block, so its marks are handed over
        // separately. For an open row that index is just the paragraph after the last cell and
        // must be left alone.
        if (!span.Open) KeepRowEndMarks(*doc_.GetParagraph(span.End));
    }
    --tableDepth_;
    // A closed row consumes its row-end paragraph too; an open one ends with its last cell.
    return rows.back().Open ? rows.back().End - 1 : rows.back().End;
}

// The children are added in the order the format's schema fixes for cell properties, so a new one
// has to go in at its proper place.
void TDocxWriter::WriteCellProps(const TCellRecord& cell, int32_t span, TXML* tc) {
    TXML* tcPr = tc->AddChild("w:tcPr");
    if (span > 1) SetValInt(tcPr->AddChild("w:gridSpan"), span);
    // The first cell of a vertical merge restarts it and the ones below continue it. If both flags
    // are set, the restart wins.
    if (cell.Merged || cell.MergeFirst)
        Attr(tcPr->AddChild("w:vMerge"), "w:val", cell.MergeFirst ? "restart" : "continue");
    if (std::any_of(cell.Borders.begin(), cell.Borders.end(),
                    [](const TBorderRec& b) { return b.Style != 0; })) {
        TXML* borders = tcPr->AddChild("w:tcBorders");
        static constexpr std::pair<int32_t, std::string_view> sides[] = {
            {bsTop, "w:top"}, {bsLeft, "w:left"}, {bsBottom, "w:bottom"}, {bsRight, "w:right"}};
        for (const auto& [side, tag] : sides)
            if (cell.Borders[static_cast<size_t>(side)].Style != 0)
                SetBorderAttrs(cell.Borders[static_cast<size_t>(side)], borders->AddChild(tag));
    }
    if (cell.Shading != AUTOMATIC_COLOR || HasShadingPattern(cell.Further.data()))
        WriteShading(cell.Shading, cell.Further.data(), tcPr);
    const auto& pad = cell.Padding;
    // An undefined side is left out, so the table's own cell margins go on applying to it.
    if (std::any_of(pad.begin(), pad.end(), [](int32_t v) { return v != UNDEFINED_VALUE; })) {
        TXML* margins = tcPr->AddChild("w:tcMar");
        static constexpr std::pair<int32_t, std::string_view> sides[] = {
            {bsTop, "w:top"}, {bsLeft, "w:left"}, {bsBottom, "w:bottom"}, {bsRight, "w:right"}};
        for (const auto& [side, tag] : sides)
            if (pad[static_cast<size_t>(side)] != UNDEFINED_VALUE)
                SetWidthDxa(margins->AddChild(tag), pad[static_cast<size_t>(side)]);
    }
    if (cell.RelativeWidth) AddComment(tcPr, "vlm:tcRelativeWidth", "");
    const uint8_t align = cell.VerticalAlignment;
    Attr(tcPr->AddChild("w:vAlign"), "w:val",
         align == 1   ? "center"
         : align == 2 ? "bottom"
                      : "top");
}

// The share is in hundredths of a percent. Neither an undefined share nor 0 makes a pattern, and
// the fill then stands alone.
bool TDocxWriter::HasShadingPattern(const int32_t* further) {
    return further[fwShadingPercent] != UNDEFINED_VALUE && further[fwShadingPercent] > 0;
}

// A shading of some percent is a pattern in the pattern colour over the fill; the file knows
// the steps of 5 % and the eighths between them.
void TDocxWriter::WriteShading(int32_t fill, const int32_t* further, TXML* parent) {
    TXML* shd = parent->AddChild("w:shd");
    std::string pattern = "clear";
    if (HasShadingPattern(further)) {
        const int32_t percent = std::min(further[fwShadingPercent], 10000);
        // Odd multiples of 12.5 % have names with the half cut off: 3750 gives 37. Even multiples
        // are steps of 5 % or of 25 % anyway and take the rounding below, where 2600 becomes 2850
        // / 500 * 5 = 25. A share of 100 rounds to 0 and stays clear, while 9800 rounds to 100 and
        // becomes solid.
        const bool eighth = percent % 1250 == 0 && percent / 1250 % 2 == 1;
        const int32_t step = eighth ? percent / 100 : (percent + 250) / 500 * 5;
        pattern = step >= 100 ? "solid" : step > 0 ? "pct" + std::to_string(step) : "clear";
    }
    Attr(shd, "w:val", pattern);
    const int32_t color = further[fwPatternColor];
    Attr(shd, "w:color",
         color != UNDEFINED_VALUE && color != AUTOMATIC_COLOR && pattern != "clear"
             ? ColorToHex(color)
             : std::string("auto"));
    Attr(shd, "w:fill", fill != AUTOMATIC_COLOR ? ColorToHex(fill) : std::string("auto"));
}

// Serves two callers' needs: with no first row it writes the table's full properties, otherwise
// only what this row changes against the first. The order of the children follows the schema in
// both cases.
void TDocxWriter::WriteTableProps(const TRowFormat* first, const TRowFormat& row, TXML* parent,
                                  int32_t indent) {
    if (row.PreferredWidth != 0) {
        TXML* width = parent->AddChild("w:tblW");
        AttrInt(width, "w:w", row.PreferredWidth);
        Attr(width, "w:type", "pct");
    }
    if (!first || row.Alignment != first->Alignment) {
        static constexpr std::string_view names[] = {"left", "center", "right"};
        Attr(parent->AddChild("w:jc"), "w:val", names[std::clamp(row.Alignment, 0, 2)]);
    }
    // Only the table carries an indent; a row starting further right says so with its width
    // before.
    if (!first) SetWidthDxa(parent->AddChild("w:tblInd"), indent);
    const bool borders = std::any_of(row.TableBorders.begin(), row.TableBorders.end(),
                                     [](const TBorderRec& b) { return b.Style != 0; });
    if (borders && (!first || row.TableBorders != first->TableBorders)) {
        TXML* node = parent->AddChild("w:tblBorders");
        // The table's borders are indexed left, top, right, bottom and then the two inner lines,
        // while the elements have to come out top first. The pairs translate between the two
        // orders.
        static constexpr std::pair<int32_t, std::string_view> sides[] = {
            {1, "w:top"},   {0, "w:left"},    {3, "w:bottom"},
            {2, "w:right"}, {4, "w:insideH"}, {5, "w:insideV"}};
        for (const auto& [side, tag] : sides)
            if (row.TableBorders[static_cast<size_t>(side)].Style != 0)
                SetBorderAttrs(row.TableBorders[static_cast<size_t>(side)], node->AddChild(tag));
    }
    // a later row without the first row's shading says so
    if (((row.Shading != AUTOMATIC_COLOR || HasShadingPattern(row.Further.data())) && !first) ||
        (first && (row.Shading != first->Shading || row.Further != first->Further)))
        WriteShading(row.Shading, row.Further.data(), parent);
    // A fixed layout makes readers keep the grid's widths and not fit the columns to their
    // content.
    if (!first) Attr(parent->AddChild("w:tblLayout"), "w:type", "fixed");
    // The table states all four sides; a later row states only the sides that differ from the
    // first row.
    if (!first || row.CellPadding != first->CellPadding) {
        TXML* margins = parent->AddChild("w:tblCellMar");
        static constexpr std::pair<int32_t, std::string_view> sides[] = {
            {bsTop, "w:top"}, {bsLeft, "w:left"}, {bsBottom, "w:bottom"}, {bsRight, "w:right"}};
        for (const auto& [side, tag] : sides)
            if (!first || row.CellPadding[static_cast<size_t>(side)] !=
                              first->CellPadding[static_cast<size_t>(side)])
                SetWidthDxa(margins->AddChild(tag), row.CellPadding[static_cast<size_t>(side)]);
    }
}

// ---- sections ----

void TDocxWriter::WriteNoteProps(const TNoteSettings& settings, TXML* node, bool endnotes) {
    static constexpr std::string_view positions[] = {"sectEnd", "pageBottom", "beneathText",
                                                     "docEnd"};
    // Clamped because the number is used as an index: anything above 3 counts as the document's
    // end.
    const int32_t position = std::clamp(settings.Position, 0, 3);
    // endnotes stand at a section's or the document's end only
    if (!endnotes || position == 0 || position == 3)
        Attr(node->AddChild("w:pos"), "w:val", positions[position]);
    // Numbers without a case below keep this decimal format.
    std::string_view format = "decimal";
    switch (settings.NumberFormat) {
    case 1:
        format = "upperRoman";
        break;
    case 2:
        format = "lowerRoman";
        break;
    case 3:
        format = "upperLetter";
        break;
    case 4:
        format = "lowerLetter";
        break;
    case 9:
        format = "chicago";
        break;
    default:
        break;
    }
    Attr(node->AddChild("w:numFmt"), "w:val", format);
    SetValInt(node->AddChild("w:numStart"), settings.StartNumber);
    static constexpr std::string_view restarts[] = {"continuous", "eachSect", "eachPage"};
    Attr(node->AddChild("w:numRestart"), "w:val", restarts[std::clamp(settings.Restart, 0, 2)]);
}

void TDocxWriter::WriteSectionProps(const TSection& section, TXML* parent) {
    TXML* sectPr = parent->AddChild("w:sectPr");
    // in the order the stories were made, which is the order a reader makes them in again
    std::vector<int32_t> slots;
    for (int32_t slot = 0; slot < HEADER_FOOTER_SLOTS; ++slot)
        slots.push_back(slot);
    // Gives the place of a slot's story in the order of creation. A slot without an entry gets the
    // highest value and sorts last, and the stable sort keeps such slots in their own order: ids
    // 7, none, 3 give slots 2, 0, 1.
    auto made = [&](int32_t slot) {
        const auto it = bookmarkIds_.find(section.HeaderFooter[static_cast<size_t>(slot)]);
        return it == bookmarkIds_.end() ? INT32_MAX : it->second;
    };
    std::stable_sort(slots.begin(), slots.end(),
                     [&](int32_t a, int32_t b) { return made(a) < made(b); });
    for (int32_t slot : slots)
        WriteHeaderFooter(slot, section, sectPr);
    WriteNoteProps(section.Footnotes, sectPr->AddChild("w:footnotePr"), false);
    WriteNoteProps(section.Endnotes, sectPr->AddChild("w:endnotePr"), true);
    // The element tells how this section starts, but the model keeps the break with the section
    // before it, so the type is read from there. Type 1, the next page, is the format's default
    // and is left out, as is the type for a section at the document's start.
    if (section.FirstParagraph > 0)
        if (const TSection* before = doc_.GetSectionOf(section.FirstParagraph - 1))
            if (before != &section && before->BreakType() != 1) {
                static constexpr std::string_view types[] = {"continuous", "nextPage", "evenPage",
                                                             "oddPage"};
                Attr(sectPr->AddChild("w:type"), "w:val",
                     types[std::clamp(before->BreakType(), 0, 3)]);
            }
    const TPageSetup& page = section.PageSetup;
    TXML* size = sectPr->AddChild("w:pgSz");
    AttrInt(size, "w:w", page[psWidth]);
    AttrInt(size, "w:h", page[psHeight]);
    // Only the low byte tells landscape; higher bits are ignored.
    if (page[psLandscape] & 0xFF) Attr(size, "w:orient", "landscape");
    TXML* margins = sectPr->AddChild("w:pgMar");
    AttrInt(margins, "w:top", page[psTop]);
    AttrInt(margins, "w:right", page[psRight]);
    AttrInt(margins, "w:bottom", page[psBottom]);
    AttrInt(margins, "w:left", page[psLeft]);
    AttrInt(margins, "w:header", page[psHeaderDistance]);
    AttrInt(margins, "w:footer", page[psFooterDistance]);
    Attr(margins, "w:gutter", "0");
    static constexpr std::string_view formats[] = {"decimal", "lowerLetter", "upperLetter",
                                                   "lowerRoman", "upperRoman"};
    TXML* numbers = sectPr->AddChild("w:pgNumType");
    Attr(numbers, "w:fmt", formats[std::clamp(section.PageNumberFormat & 0xFF, 0, 4)]);
    // A first number of -1 means that numbering runs on from the section before.
    if (section.FirstPageNumber != -1) AttrInt(numbers, "w:start", section.FirstPageNumber);
    const TSectionFormat& f = section.Format;
    int32_t columns = std::clamp(f[sfColumnCount], 1, MAX_COLUMNS);
    // columns of their own width: those that have one
    std::vector<int32_t> own;
    if (!f[sfEqualColumns])
        for (int32_t c = 0; c < columns; ++c)
            if (f.Column(c, clWidth) > 0) own.push_back(c);
    // Columns without a width drop out of the count: widths 3000, 0 and 4000 leave two columns,
    // and the number written must match the column elements below.
    if (!own.empty()) columns = static_cast<int32_t>(own.size());
    TXML* cols = sectPr->AddChild("w:cols");
    // Columns none of which has a width share the text width equally; readers given no widths
    // would otherwise make one column of them.
    if (!own.empty())
        Attr(cols, "w:equalWidth", "0");
    else if (columns > 1)
        Attr(cols, "w:equalWidth", "1");
    if (f[sfLineBetween] == 1) Attr(cols, "w:sep", "1");
    AttrInt(cols, "w:space", f[sfColumnGap]);
    // A single column is the default and needs no number, unless it has its own width.
    if (columns > 1 || !own.empty()) AttrInt(cols, "w:num", columns);
    for (int32_t c : own) {
        TXML* col = cols->AddChild("w:col");
        AttrInt(col, "w:w", f.Column(c, clWidth));
        AttrInt(col, "w:space", f.Column(c, clGap));
    }
    if (page.NoEndnotesHere()) sectPr->AddChild("w:noEndnote");
    if (page.DifferentFirstPage()) sectPr->AddChild("w:titlePg");
}

} // namespace vel
