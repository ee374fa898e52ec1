#pragma once
// What "Table Properties" computes on its working copies of a table's row records, below the
// GUI line: the reference widths, the scopes (selected rows, column spans, column cells,
// target cells), the labels of the row and column scopes, and the width arithmetic of the
// table, its columns and cells. Widths are twips; products are taken in 64 bits, since a
// table read from a file may be far wider than a page. A table or text width of 0 or less
// (a damaged file) never divides: the percent forms are then unavailable.

#include "engine/model/TableRow.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vel {

class TDoc;

inline constexpr int32_t kMinCellWidth = 180; // twips
inline constexpr int32_t kMaxTableLength = 31680;

// A cell of the working copies: row index and cell index.
struct TCellRef {
    int32_t Row = 0;
    int32_t Cell = 0;
    bool operator==(const TCellRef&) const = default;
    auto operator<=>(const TCellRef&) const = default;
};

struct TColumnSpan {
    int32_t Left = 0;
    int32_t Right = 0;
};

// The table being edited: the rows as they were (the reference values) and the copies.
struct TTableCopies {
    std::vector<TTableRow*> Rows;
    std::vector<TRowFormat> Copies; // one per row, in table order
    int32_t FirstParagraph = 0;
    int32_t LastParagraph = 0;
    // The row and cell of each paragraph of the table, from FirstParagraph on (cell -1 for a
    // row end); made once, so that scopes never walk the table per paragraph.
    std::vector<TCellRef> ParagraphCells;
    const TCellRef* CellOfParagraph(int32_t paragraph) const {
        const int32_t i = paragraph - FirstParagraph;
        return i >= 0 && i < static_cast<int32_t>(ParagraphCells.size())
                   ? &ParagraphCells[static_cast<size_t>(i)]
                   : nullptr;
    }
};

// The caret's or the selection's table; false outside tables.
bool CollectTableCopies(const TDoc& doc, TTableCopies& out);

int32_t CellLeft(const TRowFormat& row, int32_t cell);
int32_t CellWidth(const TRowFormat& row, int32_t cell);
// A cell that continues a vertical merge (not its first cell).
bool ContinuesMerge(const TCellRecord& cell);

// The smallest left edge of the copies, and the widest (last right edge - table left).
int32_t GetTableLeft(const std::vector<TRowFormat>& copies);
int32_t GetTableWidth(const std::vector<TRowFormat>& copies);
// The width a table may fill (its 100 %): in page layout the width of the text area, i.e. the
// column, that holds the table's first row; in the draft views, or before the table is laid
// out, the text width of the page setup of the table's section group.
int32_t TableTextWidth(TDoc& doc, int32_t firstParagraph);

// Table widths in percent: tenths of a percent of the text width for the dialog's box, and
// fiftieths for the row records; false when the text width is 0 or less.
bool TableWidthTenths(int32_t tableWidth, int32_t textWidth, int32_t& tenths);
bool TablePercentFiftieths(int32_t tableWidth, int32_t textWidth, int32_t& fiftieths);

// Every copy scaled about the table left so that the table is `newWidth` wide (the edges
// are rounded). Nothing happens for a table width of 0 or less.
void ScaleTableWidth(std::vector<TRowFormat>& copies, int32_t newWidth);
// The percent form: `tenths` of a percent of the text width; the copies' percent widths
// become the fiftieths. False (nothing changed) when the text or table width is 0 or less.
bool ScaleTableToPercent(std::vector<TRowFormat>& copies, int32_t tenths, int32_t textWidth);
// Every copy's left edge and cell edges moved so that the table left becomes `indent`.
void SetTableIndent(std::vector<TRowFormat>& copies, int32_t indent);

// The rows the selection touches (the caret's row without one), sorted.
std::vector<int32_t> GetSelectedRowIndexes(const TDoc& doc, const TTableCopies& table);
// "Row %d", "Rows %d-%d" or "%d rows" (and the column forms), 1-based.
std::string ScopeLabel(const std::vector<int32_t>& indexes, const char* singular,
                       const char* plural);
// Header rows only form a block at the top: the selected rows are contiguous and start at
// row 0 or below a header row.
bool HeaderRowAllowed(const std::vector<int32_t>& rows, const std::vector<TRowFormat>& copies);

// Every cell's span, sorted by left then right edge, spans within 3 twips of a listed one on
// both edges left out.
std::vector<TColumnSpan> GetColumnSpans(const std::vector<TRowFormat>& copies);
// Both edges less than 4 twips apart.
bool SpanMatches(const TColumnSpan& a, const TColumnSpan& b);
// The selected cells (the caret's cell without a selection; none on a row end); every cell
// of the table with `wholeTable` or when nothing is selected. Without `withMerged` cells
// that continue a vertical merge are left out; with it the continuations below every first
// cell of a merge are added.
std::vector<TCellRef> GetTargetCells(const TDoc& doc, const TTableCopies& table, bool withMerged,
                                     bool wholeTable);
// The indexes of the spans of the selected cells (column 0 when none matches).
std::vector<int32_t> GetSelectedColumnIndexes(const TDoc& doc, const TTableCopies& table,
                                              const std::vector<TColumnSpan>& spans);
// Every cell whose span matches one of the spans of the indexes.
std::vector<TCellRef> GetColumnCells(const std::vector<TRowFormat>& copies,
                                     const std::vector<TColumnSpan>& spans,
                                     const std::vector<int32_t>& indexes);

// The cells made `width` twips wide, the last cell of a row first; the cells after each one
// move with it (the row grows or shrinks).
void SetCellWidths(std::vector<TRowFormat>& copies, const std::vector<TCellRef>& cells,
                   int32_t width);
// The cells made `tenths` of a percent of the table width, the row keeping its width: the
// other cells of the row give up or take the difference, none below 180 twips; the request
// is cut where it would leave them less.
void SetCellWidthsPercent(std::vector<TRowFormat>& copies, const std::vector<TCellRef>& cells,
                          int32_t tenths, int32_t tableWidth);

// A row whose own shading is set hands it to its cells without shading first; then every
// cell takes the colour.
void ShadeCells(std::vector<TRowFormat>& copies, const std::vector<TCellRef>& cells, int32_t color);

} // namespace vel
