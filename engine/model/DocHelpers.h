#pragma once
// Small routines several parts of the engine share: the 3-twip tolerance of table and column
// edges, touching table borders, and the user's default table.

#include <cstdint>
#include <memory>
#include <vector>

namespace vel {

class TMemory;
class TTableRow;

// a - b, or 0 when they differ by 3 twips or less.
int32_t CompareWithTolerance(int32_t a, int32_t b);
bool EqualWithTolerance(int32_t a, int32_t b); // less than 4 twips apart
// The first list value from the end that is equal within the tolerance, else the value.
int32_t SnapToNearValue(int32_t value, const std::vector<int32_t>& list);

// A table border: width (twips), style (0x80000000 undefined, 255 none), colour.
struct TBorderRec {
    int32_t Width = 0;
    int32_t Style = 0;
    int32_t Color = 0;
    bool operator==(const TBorderRec&) const = default;
};
// Which of two touching borders is drawn: 1 a, -1 b, 0 equal. Priority bytes of 255 are not
// given; otherwise the side whose priority is 0 wins a tie of widths.
int32_t CompareBorders(const TBorderRec& a, const TBorderRec& b, uint8_t priorityA = 255,
                       uint8_t priorityB = 255);
int32_t CompareByFirstField(const int32_t* a, const int32_t* b);

// Fits the rows of one table to a width (twips): rows with an undefined right edge get
// equal cells; unless widths are kept, rows with a preferred width (fiftieths of a percent)
// are scaled to it. Every row's LayoutWidth becomes the width and its Dirty mark is cleared.
void FitTableColumns(const std::vector<TTableRow*>& rows, int32_t width, bool keepWidths);

// The row formats of the first table of "Default Table.rtf". Empty until the readers can
// open it; cell formats go to the block when one is given.
std::vector<std::unique_ptr<TTableRow>> LoadDefaultTableFormat(TMemory* cellFormats);

} // namespace vel
