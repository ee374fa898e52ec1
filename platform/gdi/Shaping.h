#pragma once
// Text in context, as the system's text drawing shapes it: each piece in the face that has
// its characters (the font's own or the one standing in for it), joined, combined and
// reordered as its script asks, in clusters that the canvas places and the layout measures
// alike.

#include "platform/gdi/Font.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace vel::gdi {

// Units First .. First + Count - 1 of the text shown by one group of glyphs; the glyphs'
// offsets are from the cluster's left edge.
struct TShapedCluster {
    const TGdiFont* Font = nullptr;
    int32_t First = 0;
    int32_t Count = 0;
    int32_t Advance = 0; // pixels
    std::vector<TShapedGlyph> Glyphs;
};

// Clusters of a run of one direction in visual order, left to right.
std::vector<TShapedCluster> ShapeRun(const TGdiFont& font, std::u16string_view text,
                                     bool rightToLeft);

// An advance per unit: a cluster's on its first unit, 0 on the others.
std::vector<int32_t> ShapedAdvances(const TGdiFont& font, std::u16string_view text,
                                    bool rightToLeft);

} // namespace vel::gdi
