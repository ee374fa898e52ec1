#pragma once
// What a paint of the view shows that the view options decide otherwise: the Spotlight's
// settings word and minimum height, and whether formatting marks show. A paint given a look
// of its own (the Spotlight dialog's sample document) shows these and leaves the options,
// which every other window paints by, alone.

#include <cstdint>

namespace vel {

class TDoc;
namespace gdi {
class TCanvas;
}

struct TViewLook {
    uint16_t Spotlight = 0;      // "Spotlight"
    int32_t SpotlightHeight = 0; // "SpotlightH", pixels; 0 no minimum
    bool FormattingMarks = false; // "SpecSymbols"
};

// Paints the document's view with the look: straight into the canvas when the document
// paints directly (Paint.DirectPaint), the Spotlight's dimming and blurring included.
void PaintViewWithLook(TDoc& doc, gdi::TCanvas* canvas, const TViewLook& look);

// What the painters go by for the document: the look of its paint that runs, else the
// options.
bool FormattingMarksShown(const TDoc& doc);
uint16_t SpotlightSettings(const TDoc& doc);
int32_t SpotlightMinimumHeight(const TDoc& doc);

} // namespace vel
