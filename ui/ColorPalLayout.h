#pragma once
// The geometry of the colour picker, worked out without a window: wide special buttons on
// top ("Auto", "None"), then the palette's colours eight to a row, an optional row for a
// custom colour that is not in the palette, and "More Colors..." and "Customize..." along
// the bottom. Colours are COLORREF values (0x00BBGGRR). Also the palette itself as the
// options keep it: entry 0 is reserved (the automatic colour) and never offered.

#include "platform/gdi/GdiTypes.h"

#include <cstdint>
#include <vector>

namespace vel {

inline constexpr uint32_t kNoSelectedColor = 0x80000000u;
inline constexpr uint32_t kNoSwatch = 0xFE000000u;

struct TColorPalLayoutInput {
    int32_t D = 21;               // the cell size, scaled to the interface font
    std::vector<uint32_t> Colors; // the palette without its reserved entry
    uint32_t SelectedColor = kNoSelectedColor;
    bool HasSpecial[2] = {true, false};
    uint32_t SpecialValues[2] = {0, 0};
    int32_t CustomLabelWidth = 0, CustomLabelHeight = 0;
};

struct TColorPalLayout {
    int32_t Width = 0, Height = 0;
    int32_t Rows = 0; // rows of palette cells
    bool ShowCustom = false;
    // The cells' colours: the palette's, then the custom colour when shown (the last cell).
    std::vector<uint32_t> Colors;
    std::vector<uint32_t> SpecialValues;
    std::vector<gdi::TRect> Specials, Cells;
    gdi::TRect More, Customize;
    // The custom row (meaningful with ShowCustom).
    gdi::TRect Separator, Label, Add;
};

TColorPalLayout LayoutColorPal(const TColorPalLayoutInput& input);

// The colours the picker offers: the options' palette from entry 1, or the built-in palette
// while the options have none loaded.
std::vector<uint32_t> PaletteColors();
// Replaces the options' palette by the colours (entry 0 keeps its reserved value).
void SetPaletteColors(const std::vector<uint32_t>& colors);

} // namespace vel
