#pragma once
// Table questions that row records answer alone: a cell's left edge, whether two runs of
// cells stand on the same column edges, the column grid of a set of rows, a cell holding
// nothing but its end mark, and the column limit every command that adds cells keeps.

#include "engine/model/Formats.h"

#include <cstdint>
#include <vector>

namespace vel {

class TTableRow;

// Cells First..Last of one row (indices of its cell records).
struct TCellSpan {
    int32_t First = 0;
    int32_t Last = 0;
    int32_t Length() const { return Last - First + 1; }
};

// The shown text of the column limit (an information box).
inline constexpr const char* COLUMN_LIMIT_MESSAGE =
    "This operation would exceed the maximum number of columns in a table row.";

// The previous cell's right edge, or the row's left edge for the first cell (twips).
int32_t CellLeftEdge(const TTableRow& row, int32_t cell);
// Same length, and from the right every right edge of the spans and the left edge before
// them equal within the tolerance. Spans outside a row's cells never match.
bool RowEdgesMatch(const TTableRow& a, const TTableRow& b, TCellSpan spanA, TCellSpan spanB);
// The distinct edges of the rows (left edges and right edges of cells set), sorted. With
// merge, neighbours equal within the tolerance become the one more rows have (the left one
// on a tie), scanning from the right.
std::vector<int32_t> TableColumnGrid(const std::vector<TTableRow*>& rows, bool merge);
// One paragraph, ending at offset 1: a cell that holds only its end mark.
bool IsBareCellRange(const TDocRange& range);
// A row may take `added` more cells without passing MAX_ROW_CELLS.
bool RowCanTakeCells(const TTableRow& row, int32_t added);

// Whether the selected cells merge into one (GetMergeBlock): the block's edges and rows
// (row ordinals), or the reason the merge command gives when it is off.
struct TMergeBlock {
    bool Possible = false;
    int32_t Left = 0, Right = 0; // twips
    int32_t FirstRow = 0, LastRow = 0;
    uint8_t Reason = 0; // 49 not several cells, 8 only row ends, 50 not a block
};

// What the window's insertion markers ask for: a row before a row (nullptr: after the last),
// copying a template row, or a column at an x position.
struct TTableInsertRequest {
    uint8_t Kind = 0; // 0 nothing, 1 row, 2 column
    int32_t TableParagraph = 0;
    TTableRow* Template = nullptr;
    TTableRow* Before = nullptr;
    int32_t X = 0; // twips
};

struct TRowMeasure {
    int32_t Height = 0;        // of the tallest cell box, summed over the pieces
    int32_t ContentHeight = 0; // of the tallest content in one piece
    int32_t Pieces = 0;
};

// What Tab or Shift+Tab in a table did.
enum class TCellMove : uint8_t {
    None,  // outside a table, or nothing before the first cell
    Moved, // the caret or selection went to the target cell
    // Tab in the last cell asks for a new row, which the Tab operation puts in as text (so
    // that undo takes it out again): nothing was changed here.
    RowNotAdded,
};

} // namespace vel
