#pragma once
// TTableRow: the record a row-end mark (code 27) carries by handle. The editing operations
// that create and delete rows own it.
//
// The row is two parts. Format is the row format: plain data that readers, writers and undo
// steps copy, compare and store as one unit (no pointers, nothing layout computes). The
// fields after it belong to layout: the neighbours and widths of the last computation, the
// flow's numbering and the computed border widths. Copying a row's format never carries the
// links of one table into another.

#include "engine/model/BorderRec.h"
#include "engine/model/Formats.h"
#include "engine/model/ObjectHandles.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace vel {

// Most cells a row holds; a count read from outside is clamped to it.
inline constexpr int32_t MAX_ROW_CELLS = 63;

// What layout computes for one border (table flow and box geometry).
struct TBorderWidths {
    int32_t CollapsedWidth = 0;
    int32_t EffectiveWidth = 0; // twips
    int32_t PixelWidth = 0;     // zoomed pixels
};

enum TBorderSide : int32_t { bsLeft = 0, bsTop, bsRight, bsBottom };

// The further words of the row and cell formats: the shading pattern's colour and the
// shading percentage (hundredths; rows and cells, 0x80000000 when not set), and the grid
// columns a cell spans while a file is read and a word the table commands work with
// (cells only).
enum TFurtherWord : int32_t { fwPatternColor = 0, fwShadingPercent, fwColumnSpan, fwWork };

struct TCellRecord {
    int32_t RightEdge = 0; // twips, same origin as the row's LeftEdge
    uint8_t RelativeWidth = 0;
    // Left, top, right, bottom in twips; UNDEFINED_VALUE takes the row's CellPadding.
    std::array<int32_t, 4> Padding{UNDEFINED_VALUE, UNDEFINED_VALUE, UNDEFINED_VALUE,
                                   UNDEFINED_VALUE};
    uint8_t VerticalAlignment = 0; // 0 top, 1 centre, 2 bottom
    uint8_t MergeFirst = 0;        // first cell of a vertical merge
    uint8_t Merged = 0;            // takes part in a vertical merge
    std::array<TBorderRec, 4> Borders{};
    int32_t Shading = AUTOMATIC_COLOR; // AUTOMATIC_COLOR: none
    std::array<int32_t, 4> Further{};  // kept for the file formats; layout does not read them
    bool operator==(const TCellRecord&) const = default;
};

struct TRowFormat {
    uint8_t CantSplit = 0;
    uint8_t HeadingRow = 0; // repeats at the top of each later part of the table
    int32_t Alignment = 0;  // 0 left, 1 centre, 2 right
    int32_t LeftEdge = 0;   // twips: left edge of the first cell
    int32_t TableIndent = 0;
    int32_t RowHeight = 0;      // twips; 0 automatic, > 0 at least, < 0 exactly the magnitude
    int32_t PreferredWidth = 0; // percent form; 0 none
    std::array<int32_t, 4> CellPadding{}; // the cells' default paddings, twips
    // Left, top, right, bottom, inside horizontal, inside vertical; each cell carries its
    // own borders for layout.
    std::array<TBorderRec, 6> TableBorders{};
    int32_t Shading = AUTOMATIC_COLOR;
    std::array<int32_t, 2> Further{};
    int32_t CellCount = 0; // invariant for layout: read through TTableRow::CellCountClamped
    std::array<TCellRecord, MAX_ROW_CELLS> Cells{};
    int32_t GridColumnsBefore = 0; // as read from a file
    bool operator==(const TRowFormat&) const = default;
};

class TDoc;

class TTableRow : public THandled<TTableRow> {
public:
    explicit TTableRow(TDoc* document = nullptr) : THandled(document) {}

    // The row's cells as layout may index them: 0..MAX_ROW_CELLS, whatever a file said.
    int32_t CellCountClamped() const { return std::clamp(Format.CellCount, 0, MAX_ROW_CELLS); }
    // Padding of a cell, the row's default where the cell has none (side: TBorderSide).
    int32_t CellPadding(int32_t cell, int32_t side) const {
        const int32_t own =
            Format.Cells[static_cast<size_t>(std::clamp(cell, 0, MAX_ROW_CELLS - 1))]
                .Padding[static_cast<size_t>(side & 3)];
        return own == UNDEFINED_VALUE ? Format.CellPadding[static_cast<size_t>(side & 3)] : own;
    }

    TRowFormat Format; // the unit readers, writers and undo copy

    // Layout's own state, never part of the copied format.
    int32_t LayoutWidth = 0; // width for which the cell edges were last computed
    int32_t AppliedPreferredWidth = 0; // twips the edges were last scaled to (preferred width)
    TTableRow* PrevRow = nullptr;
    TTableRow* NextRow = nullptr;
    uint8_t Dirty = 0;     // set by editing: edges and borders are computed again
    int32_t RowNumber = 0; // in the chain of table parts, from 0 (assigned by the flow)
    TDocRange LaidOutRange{};
    TDocRange SecondRange{}; // a further row range the document writers read
    std::array<std::array<TBorderWidths, 4>, MAX_ROW_CELLS> BorderWidths{};
};

} // namespace vel
