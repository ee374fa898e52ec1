/*
 * Places the colour picker's parts from top to bottom and converts between the options' palette
 * and the colours offered. LayoutColorPal computes the total height first and then the rectangles
 * from the same row sizes, so a change to one must be made in the other; the bottom buttons are
 * measured up from that height.
 */
#include "ui/ColorPalLayout.h"

#include "core/Settings.h"
#include "core/SettingsCatalogue.h"

#include <algorithm>

namespace vel {

namespace {

int32_t CeilDiv(int32_t a, int32_t b) {
    return (a + b - 1) / b;
}

gdi::TRect RectAt(int32_t x, int32_t y, int32_t width, int32_t height) {
    return {x, y, x + width, y + height};
}

} // namespace

TColorPalLayout LayoutColorPal(const TColorPalLayoutInput& in) {
    TColorPalLayout out;
    const int32_t D = std::max(1, in.D);
    for (int i = 0; i < 2; ++i)
        if (in.HasSpecial[i]) out.SpecialValues.push_back(in.SpecialValues[i]);
    const auto H = static_cast<int32_t>(out.SpecialValues.size());
    out.Colors = in.Colors;
    const uint32_t sel = in.SelectedColor;
    out.ShowCustom = sel != kNoSelectedColor &&
                     std::find(in.Colors.begin(), in.Colors.end(), sel) == in.Colors.end() &&
                     std::find(out.SpecialValues.begin(), out.SpecialValues.end(), sel) ==
                         out.SpecialValues.end();
    out.Rows = CeilDiv(static_cast<int32_t>(in.Colors.size()), 8);
    const int32_t R = out.Rows;
    const int32_t custom = out.ShowCustom ? 1 : 0;
    out.Width = 8 * D + 14;
    // The last D and the 18 cover the button row, D + 4 high, with 7 above the first row and 7
    // below the buttons. D 21, one special and 40 colours give 25 + 126 + 18 = 169.
    out.Height = H * (D + 4) + custom * (D * 2 / 3) + D * (R + custom + 1) + 18;
    // Appended after the search above, so that Colors and Cells keep matching indexes.
    if (out.ShowCustom) out.Colors.push_back(sel);

    for (int32_t i = 0; i < H; ++i)
        out.Specials.push_back(RectAt(7, 7 + i * (D + 4), 8 * D, D + 4));
    const int32_t gridTop = 7 + H * (D + 4);
    for (int32_t i = 0; i < static_cast<int32_t>(in.Colors.size()); ++i)
        out.Cells.push_back(RectAt(7 + (i % 8) * D, gridTop + (i / 8) * D, D, D));
    if (out.ShowCustom) {
        // The cell snaps to a grid column past the label: label width 60 and D 21 give column 4, x
        // = 91.
        const gdi::TRect cell =
            RectAt(7 + CeilDiv(in.CustomLabelWidth + 14, D) * D, gridTop + R * D + D / 2, D, D);
        out.Cells.push_back(cell);
        out.Separator = RectAt(0, cell.Top - D / 4 - 1, out.Width, 2);
        out.Label = RectAt(14, cell.Top + (D - in.CustomLabelHeight) / 2, in.CustomLabelWidth,
                           in.CustomLabelHeight);
        out.Add = RectAt(cell.Right, cell.Top, D, D);
    }
    // 7 pixels left, right, below and between the two buttons.
    const int32_t buttonWidth = (out.Width - 21) / 2;
    const int32_t buttonTop = out.Height - 7 - (D + 4);
    out.More = RectAt(7, buttonTop, buttonWidth, D + 4);
    out.Customize = RectAt(out.More.Right + 7, buttonTop, buttonWidth, D + 4);
    return out;
}

std::vector<uint32_t> PaletteColors() {
    const std::vector<uint32_t>& palette = Options().CustomPalette;
    if (palette.empty()) return {BuiltInPalette().begin(), BuiltInPalette().end()};
    return {palette.begin() + 1, palette.end()};
}

void SetPaletteColors(const std::vector<uint32_t>& colors) {
    std::vector<uint32_t>& palette = Options().CustomPalette;
    // Read before assign overwrites it. An empty colors leaves one entry, so PaletteColors then
    // offers nothing rather than the built-in palette.
    const uint32_t reserved = palette.empty() ? 0xFF000000u : palette.front();
    palette.assign(1, reserved);
    palette.insert(palette.end(), colors.begin(), colors.end());
}

} // namespace vel
