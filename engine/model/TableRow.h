#pragma once
// TTableRow: the record a row-end mark (code 27) carries by handle. The editing operations
// that create and delete rows own it; layout maintains the fields below the row format.

#include "engine/model/DocHelpers.h"
#include "engine/model/Formats.h"
#include "engine/model/ObjectHandles.h"

#include <cstdint>

namespace vel {

inline constexpr int32_t MAX_TABLE_CELLS = 63;

// One cell of a row. Lengths in twips; x values from the text area's left edge.
struct TTableCellRecord {
    int32_t RightEdge = 0; // 0x80000000: not set yet (layout divides the width evenly)
    uint8_t RelativeWidth = 0;
    int32_t Padding[4] = {}; // left, top, right, bottom; 0x80000000 = the row's
    uint8_t VerticalAlignment = 0; // 0 top, 1 centre, 2 bottom
    uint8_t MergeFirst = 0;        // first cell of a vertical merge
    uint8_t Merged = 0;            // part of a vertical merge (the first cell too)
    TBorderRec Borders[4];         // left, top, right, bottom
    int32_t Shading = 0;           // background colour; 0xFF000000 none
    int32_t PatternColor = 0;      // 0x80000000 not set
    int32_t ShadingPercent = 0;    // hundredths of a percent; 0x80000000 not set
    int32_t ColumnSpan = 0;        // grid columns spanned while a file is read
    int32_t Work = 0;              // scratch of the table commands
};

// The row format: copied as one unit by the commands, the readers and the writers.
struct TTableRowFormat {
    uint8_t CantSplit = 0;
    uint8_t HeadingRow = 0;
    int32_t Alignment = 0; // 0 left, 1 centre, 2 right
    int32_t LeftEdge = 0;
    int32_t TableIndent = 0;
    int32_t RowHeight = 0;      // 0 automatic, > 0 at least, < 0 exactly
    int32_t PreferredWidth = 0; // fiftieths of a percent; 0 none
    int32_t CellPadding[4] = {}; // left, top, right, bottom
    TBorderRec Borders[6];       // left, top, right, bottom, inside horizontal, inside vertical
    int32_t Shading = 0;         // background colour; 0xFF000000 none
    int32_t PatternColor = 0;    // 0x80000000 not set
    int32_t ShadingPercent = 0;  // 0x80000000 not set
    int32_t CellCount = 0;       // 0..63
    TTableCellRecord Cells[MAX_TABLE_CELLS];
    int32_t GridBefore = 0;
};

class TTableRow : public THandled<TTableRow> {
public:
    TTableRowFormat Format;
    int32_t LayoutWidth = 0;
    TTableRow* PrevRow = nullptr;
    TTableRow* NextRow = nullptr;
    int32_t RowNumber = 0;
    TDocRange LaidOutRange{};
};

} // namespace vel
