#pragma once
// Small routines several parts of the engine share: the readable colour of text on a
// background, the 3-twip tolerance of table and column edges, touching table borders, and
// the user's default table.

#include "engine/model/BorderRec.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vel {

class TDoc;
class TMemory;
class TTableRow;

// The paragraph exists and stands in a table.
bool InTable(const TDoc& doc, int32_t paragraph);

// A colour (0x00BBGGRR) adjusted so that it reads on the background. An automatic background
// (0xFF000000) is the page colour of the current palette while the "SmrtClrs" option is on;
// on a background that stays automatic the colour is returned as it is.
uint32_t ReadableTextColor(uint32_t color, uint32_t background);

// a - b, or 0 when they differ by 3 twips or less.
int32_t CompareWithTolerance(int32_t a, int32_t b);
bool EqualWithTolerance(int32_t a, int32_t b); // less than 4 twips apart
// The first list value from the end that is equal within the tolerance, else the value.
int32_t SnapToNearValue(int32_t value, const std::vector<int32_t>& list);

// A length (twips) dragged on a ruler or a table snapped to the grid of the "Measurements"
// unit: half a subdivision of its ruler step (1/8 cm, 1/16 in, 3 pt, 1/2 pi, 1 mm). The
// element's own position and the listed positions (0x80000000 entries skipped; the list may
// be nullptr) win over the grid point when nearer to the value than both 96 twips and the
// grid point; among equally near ones the own position, then the later list entry.
// altHeld: the caller lets Alt switch snapping off and it is held; the value is returned.
int32_t SnapRulerPosition(int32_t value, int32_t own, const std::vector<int32_t>* list,
                          bool altHeld);

// Which of two touching borders is drawn: 1 a, -1 b, 0 equal. Priority bytes of 255 are not
// given; otherwise the side whose priority is 0 wins a tie of widths.
int32_t CompareBorders(const TBorderRec& a, const TBorderRec& b, uint8_t priorityA = 255,
                       uint8_t priorityB = 255);
int32_t CompareByFirstField(const int32_t* a, const int32_t* b);

// Fits the rows of one table to a width (twips): rows with an undefined right edge get
// equal cells; unless widths are kept, rows with a preferred width (fiftieths of a percent)
// are scaled to it. Every row's LayoutWidth becomes the width and its Dirty mark is cleared.
void FitTableColumns(const std::vector<TTableRow*>& rows, int32_t width, bool keepWidths);

} // namespace vel
