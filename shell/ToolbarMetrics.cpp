/*
 * Computes toolbar button sizes, finds the glyph that belongs to a command and colours glyph
 * pixels for a button's state. A glyph lookup first replaces the command by its alias, then
 * searches a command list that is decoded from a resource on first use and shared from then on.
 * Pixel colouring works on one pixel at a time and keeps no state, so the result depends on the
 * pixel, its position, the look and the background alone.
 */
#include "shell/ToolbarMetrics.h"

#include "ui/Resources.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

namespace vel {

namespace {

// Not in numeric order, so membership is tested with a linear search; a binary search would miss
// entries.
constexpr std::array<int32_t, 28> SplitButtons = {
    100,  120,  200, 300, 640, 850,   1260,  3360,  3485, 3960, 3540, 3560,  3580,   3600,
    3620, 3740, 702, 704, 705, 12440, 15600, 15900, 9320, 9321, 9322, 12160, 100000, 101120};

constexpr std::array<int32_t, 11> GeneralDropDowns = {4040,  9235,  12150, 15049, 15640, 15670,
                                                      15810, 15940, 15950, 16170, 16180};

// Commands that show another command's glyph, sorted by the first.
constexpr std::pair<int32_t, int32_t> Aliases[] = {
    {291, 7410},    {4230, 3640},   {4231, 150200}, {4232, 150230}, {4233, 150233}, {4234, 100},
    {4235, 3630},   {4236, 4540},   {4237, 4531},   {4238, 5051},   {4239, 5052},   {4242, 15900},
    {4548, 7410},   {5315, 4534},   {8122, 7410},   {9001, 9000},   {9002, 9000},   {9301, 9300},
    {9302, 9300},   {9502, 9332},   {9503, 9334},   {9504, 9335},   {9505, 6582},   {9506, 6583},
    {9535, 9335},   {9560, 9334},   {9562, 9330},   {9609, 9310},   {12001, 12000}, {12002, 12000},
    {12441, 12440}, {12442, 12440}, {15641, 15662}, {15642, 15663}, {15825, 9508},  {90402, 90020},
    {90403, 90040}, {150232, 5295}, {150234, 9300}, {150235, 9315},
};

const std::vector<int32_t>& LoadedGlyphCommands() {
    // Decoded once and never changed afterwards, which keeps the spans handed out by GlyphCommands
    // valid.
    static const std::vector<int32_t> list = [] {
        std::vector<int32_t> ids;
        const std::span<const uint8_t> data =
            GetResourceData("TOOLBARIMAGECOMMANDS", "TOOLBARIMAGECOMMANDS");
        // Each command takes four bytes, lowest first; an incomplete group at the end is ignored.
        for (size_t at = 0; at + 4 <= data.size(); at += 4)
            ids.push_back(static_cast<int32_t>(static_cast<uint32_t>(data[at]) |
                                               static_cast<uint32_t>(data[at + 1]) << 8 |
                                               static_cast<uint32_t>(data[at + 2]) << 16 |
                                               static_cast<uint32_t>(data[at + 3]) << 24));
        return ids;
    }();
    return list;
}

int32_t Round(double value) {
    return static_cast<int32_t>(std::lround(value));
}

// Moves a channel the given tenths of the way to 255: 55 with 4 tenths becomes 135, and 255 stays
// as it is.
int32_t Lighten(int32_t c, int32_t tenths) {
    return c + tenths * (255 - c) / 10;
}

// The light blue of a down or mixed button, darker for a disabled one.
TRgb DownTint(TRgb c, int32_t d) {
    auto channel = [](int32_t base, int32_t value, int32_t step) {
        // White gives exactly the base colour, and darker values lose two thirds of their distance
        // from 255.
        return std::max(0, base - (510 - 2 * value) / 3 - step);
    };
    return {channel(200, c.R, 20 * d), channel(223, c.G, 23 * d), channel(247, c.B, 25 * d)};
}

} // namespace

TToolbarMetrics ComputeToolbarMetrics(int32_t spacing, int32_t buttonSize, int32_t pixelsPerInch) {
    const int32_t size = std::clamp(buttonSize, 0, 2);
    const bool compact = spacing != 0;
    const int32_t dpi = pixelsPerInch > 0 ? pixelsPerInch : 96;
    auto scale = [dpi](int32_t v) { return v * dpi / 96; };
    TToolbarMetrics m;
    // Sizes 0, 1 and 2 give 20, 24 and 28 pixels at 96 dpi. At 144 dpi, size 1 with wide spacing
    // gives a glyph of 36, a step of 48 and a gap of 6.
    m.GlyphSize = scale(20 + 4 * size);
    m.ButtonStep = scale(compact ? 6 : 8) + m.GlyphSize;
    m.Gap = scale(compact ? 2 : 4);
    // This and the narrow glyph derive from the already scaled glyph size, so they must not be
    // scaled again. A glyph of 36 gives 19 and 13, fractions dropped.
    m.SeparatorWidth = (compact ? 11 : 13) * m.GlyphSize / 24;
    m.NarrowGlyph = m.GlyphSize * 9 / 24;
    return m;
}

std::span<const int32_t> GlyphCommands() {
    return LoadedGlyphCommands();
}

int32_t GlyphAlias(int32_t command) {
    // The binary search needs Aliases to stay sorted by its first number. The result is not looked
    // up again, so an entry must name the final command directly.
    const auto* found = std::lower_bound(
        std::begin(Aliases), std::end(Aliases), command,
        [](const std::pair<int32_t, int32_t>& entry, int32_t id) { return entry.first < id; });
    return found != std::end(Aliases) && found->first == command ? found->second : command;
}

int32_t GetGlyphIndex(int32_t command) {
    const int32_t id = GlyphAlias(command);
    const std::vector<int32_t>& list = LoadedGlyphCommands();
    if (list.size() < 2) return -1;
    // Entry 0 is never matched, so a found index is at least 1. The entries after it must be in
    // ascending order for this search.
    const auto found = std::lower_bound(list.begin() + 1, list.end(), id);
    if (found == list.end() || *found != id) return -1;
    return static_cast<int32_t>(found - list.begin());
}

bool IsSplitButtonCommand(int32_t command) {
    return std::find(SplitButtons.begin(), SplitButtons.end(), command) != SplitButtons.end();
}

std::span<const int32_t> SplitButtonCommands() {
    return SplitButtons;
}

bool HasGeneralDropDown(int32_t command) {
    return std::find(GeneralDropDowns.begin(), GeneralDropDowns.end(), command) !=
           GeneralDropDowns.end();
}

double ToolbarDarkness(TRgb background) {
    // Runs from 0 for white to 1 for black.
    return 1.0 - (background.R + background.G + background.B) / 765.0;
}

TRgb ToolbarTint(TRgb background) {
    const double w = ToolbarDarkness(background);
    // The darker the background, the more of its own colour remains. White stays white, and a grey
    // of 192 becomes 239.
    auto channel = [w](int32_t c) { return Round(255.0 * (1.0 - w) + c * w); };
    return {channel(background.R), channel(background.G), channel(background.B)};
}

TRgb TintButtonPixel(TRgb pixel, int32_t row, int32_t column, const TButtonLook& look) {
    const int32_t b = std::clamp(look.Brightness, 0, 4);
    // Lower brightness lightens more, and a disabled button gets three tenths extra: brightness 4
    // gives 0 or 3 tenths, brightness 0 gives 4 or 7.
    const int32_t k = look.Enabled ? 4 - b : 7 - b;
    TRgb c{Lighten(pixel.R, k), Lighten(pixel.G, k), Lighten(pixel.B, k)};
    // Two of every four pixels in a row are tinted, shifted by one on each row, so a mixed button
    // shows diagonal stripes.
    const bool checker = (row + column) % 4 < 2;
    if (look.State == 1 || (look.State == 2 && checker)) c = DownTint(c, look.Enabled ? 0 : 1);
    // Taken after the down tint but before greying or hot changes, so those do not alter how much
    // background shows through.
    const double lum = ToolbarDarkness(look.Background) * (c.R + c.G + c.B) / 765.0;
    if (!look.Enabled) {
        const int32_t third = (c.R + c.G + c.B) / 3;
        // Since lum lies between 0 and 1, the grey moves a third to a half of the way to white:
        // 105 becomes 155 when lum is 0.
        const int32_t grey = third + Round((255 - third) / (3.0 - lum));
        c = {grey, grey, grey};
    } else if (!look.Framed && look.Hot) {
        auto adjust = [&look](int32_t v) {
            // Pressing darkens dark channels most: 255 stays, 200 becomes 173 and 128 becomes 65.
            // Hovering brightens by a ninth, so 90 becomes 100.
            return look.Pressed ? std::max(0, v - ((v >> 1) ^ 127)) : std::min(255, v * 10 / 9);
        };
        c = {adjust(c.R), adjust(c.G), adjust(c.B)};
    }
    auto blend = [lum](int32_t background, int32_t v) {
        // Light pixels on a dark background give way to it, so a white one on black turns black.
        // On a white background lum is 0 and the pixel keeps its colour.
        return Round(lum * background + (1.0 - lum) * v);
    };
    return {blend(look.Background.R, c.R), blend(look.Background.G, c.G),
            blend(look.Background.B, c.B)};
}

} // namespace vel
