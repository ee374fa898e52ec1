#pragma once
// Fonts as line formatting and painting select them for a character format, and the
// document's table of line formats (the format in effect at each line's start).

#include "engine/model/Formats.h"

#include <cstdint>

namespace vel {

class TDoc;
class TSharedFont;
class TKerningPairs;

namespace gdi {
class TCanvas;
}

// Flags of TDoc::SelectFormatFont.
enum TSelectFontFlag : int32_t {
    sffZoomed = 1,    // the height at the document's zoom (else unzoomed screen pixels)
    sffKerning = 2,   // make the kerning pairs of the format current
    sffScripts = 4,   // superscript and subscript use a smaller font
    sffSmallCaps = 8, // small caps use the 80 % font
    sffSelect = 16,   // select the font into the measuring context
};

// What SelectFormatFont made current.
struct TFormatFont {
    TSharedFont* Font = nullptr; // the font to measure with (reduced for scripts and small caps)
    int32_t Above = 0;           // of the full-size font: scripts keep the line's metrics
    int32_t Below = 0;
    int32_t Height = 0;                     // the font height of Font
    const TKerningPairs* Kerning = nullptr; // set when kerning applies to the format
    // The em in pixels that the size asks for and Height rounds.
    double ExactEm = 0;
};

// The measuring context: the service bitmap's, or a private one where the shared managers
// have no bitmap (tools and tests).
gdi::TCanvas* MeasuringCanvas();

// TDoc::SelectFormatFont for code that may have no document (96 pixels per inch, zoom 100).
TFormatFont SelectFormatFontFor(const TDoc* document, const TCharFormat& format, int32_t flags);

} // namespace vel
