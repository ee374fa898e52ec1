#pragma once
// What the Format Brush carries: the formats picked up from a document (command 702) or
// loaded from the Format Palette, which its operation applies to selections and which the
// formatting commands change instead of the document while the brush is on. Process-wide:
// there is one brush. A word holding UNDEFINED_VALUE is left out of the brush: applying it
// keeps the document's value.

#include "engine/model/Formats.h"

#include <string>

namespace vel {

struct TFormatBrushState {
    std::string StyleName; // the display name of the picked style; empty for none
    // The Format Palette item the brush was loaded from; empty once the brush's format is
    // changed by a command, since it no longer is that item's.
    std::string PaletteItemName;
    TCharFormat CharFormat;
    TParFormat ParFormat;
    TFormatBrushState();
};

TFormatBrushState& FormatBrushState();

} // namespace vel
