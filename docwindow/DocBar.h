#pragma once
// The pixel metrics of the document bar (the strip of buttons, one per open document),
// designed for 96 dots per inch and scaled once for the screen.

#include <cstdint>

namespace vel {

struct TDocBarMetrics {
    int32_t RowHeight = 26;        // a row of buttons (the button height)
    int32_t Inset = 2;             // around the rows; also widens a window's drag area
    int32_t MinWidth = 60;         // the bar on the left or right
    int32_t EmbeddedColumn = 120;  // width per button inside the tool band
    int32_t ButtonWidth = 80;
    int32_t NarrowButtonWidth = 60;
    int32_t WidestButton = 160;
    int32_t ScrollArrowSize = 32;
    int32_t CaptionRoom = 35;      // a name fits when the width less this holds it
    int32_t ShorteningRoom = 45;   // the same while a name is being shortened
};
const TDocBarMetrics& DocBarMetrics();
// Scales the design values to the screen (dots per inch / 96); 0 or less counts as 96.
void ScaleDocBarMetrics(int32_t dotsPerInch);

} // namespace vel
