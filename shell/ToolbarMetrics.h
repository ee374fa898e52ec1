#pragma once
// The toolbar buttons' sizes for a button size, a spacing and a screen resolution; the
// command glyphs' lookup (the "TOOLBARIMAGECOMMANDS" list with its aliases); the split
// buttons; and the colour arithmetic of the toolbar background and of a button's pixels.

#include <cstdint>
#include <span>

namespace vel {

struct TToolbarMetrics {
    int32_t GlyphSize = 24;      // G
    int32_t ButtonStep = 30;     // a button is a square of this size
    int32_t Gap = 2;             // between buttons and rows
    int32_t SeparatorWidth = 11; // also the arrow part of a split button
    int32_t NarrowGlyph = 9;     // the separator line and the drop-down arrow are drawn this wide
};
// spacing 0 normal, 1 compact; buttonSize 0..2 (clamped).
TToolbarMetrics ComputeToolbarMetrics(int32_t spacing, int32_t buttonSize, int32_t pixelsPerInch);

inline constexpr int32_t GLYPH_DESIGN_SIZE = 24;
inline constexpr int32_t FIRST_PSEUDO_GLYPH_ID = 1000000000;
inline constexpr int32_t ARROW_PART_GLYPH = 151130;
inline constexpr int32_t SCROLL_BACK = 151120, SCROLL_FORWARD = 151121, SCROLL_UP = 151122,
                         SCROLL_DOWN = 151123;

// The glyph list in glyph order; entry 0 is 0. Empty when the resource is missing.
std::span<const int32_t> GlyphCommands();
// The glyph of a command (after its alias), or -1; never 0.
int32_t GetGlyphIndex(int32_t command);
// The command whose glyph another one shows, or the command itself.
int32_t GlyphAlias(int32_t command);

// The 28 commands whose toolbar buttons have a drop-down arrow part.
bool IsSplitButtonCommand(int32_t command);
std::span<const int32_t> SplitButtonCommands();
// Buttons that open a drop-down menu of their own without an arrow part.
bool HasGeneralDropDown(int32_t command);

// The toolbar background: white stays white, dark colours are lightened less the darker.
struct TRgb {
    int32_t R = 0, G = 0, B = 0;
    bool operator==(const TRgb&) const = default;
};
TRgb ToolbarTint(TRgb background);
double ToolbarDarkness(TRgb background); // 1 - (R + G + B) / 765

// One pixel of a button's glyph as the bar shows it.
struct TButtonLook {
    bool Enabled = true;
    uint8_t State = 0; // 0 up, 1 down, 2 mixed
    bool Hot = false, Pressed = false, Framed = true;
    int32_t Brightness = 1;         // 0..4
    TRgb Background{255, 255, 255}; // the settings' colour
};
TRgb TintButtonPixel(TRgb pixel, int32_t row, int32_t column, const TButtonLook& look);

} // namespace vel
