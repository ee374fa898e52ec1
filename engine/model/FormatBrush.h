#pragma once
// What the Format Brush carries: the formats picked up from a document (command 702) or
// loaded from the Format Palette, which its operation applies to selections and which the
// formatting commands change instead of the document while the brush is on. Process-wide:
// there is one brush. A word holding UNDEFINED_VALUE is left out of the brush: applying it
// keeps the document's value.

#include "engine/model/Formats.h"
#include "engine/model/TableRow.h"

#include <string>
#include <vector>

namespace vel {

struct TFormatBrushState {
    std::string StyleName; // the display name of the picked style; empty for none
    // The Format Palette item the brush was loaded from; empty once the brush's format is
    // changed by a command, since it no longer is that item's.
    std::string PaletteItemName;
    TCharFormat CharFormat;
    TParFormat ParFormat;
    // Table formatting: the row records picked up (none: the brush carries no table
    // formatting) and the kind of table selection they came from (2 whole rows, 3 whole
    // columns).
    std::vector<TRowFormat> Rows;
    uint8_t TableSelectionKind = 0;
    TFormatBrushState();
};

TFormatBrushState& FormatBrushState();

} // namespace vel
