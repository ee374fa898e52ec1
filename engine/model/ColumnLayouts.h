#pragma once
// Ready-made column layouts and the equalisation of column widths. The presets are whole
// section formats that live for the program's lifetime: equal layouts of one to six columns
// and the two-column "Left" and "Right" layouts, whose widths depend on the page and are
// recomputed for it by ComputeColumnPresets before they are shown or used.

#include "engine/model/Section.h"

#include <array>
#include <cstdint>

namespace vel {

enum TColumnPreset : int32_t {
    cpOne = 0, // equal layouts of 1 to 6 columns
    cpTwo,
    cpThree,
    cpFour,
    cpFive,
    cpSix,
    cpLeft,  // a narrow column, then one twice as wide
    cpRight, // the wide column first
    COLUMN_PRESETS
};

inline constexpr int32_t kPresetColumnSpacing = 720; // twips

std::array<TSectionFormat, COLUMN_PRESETS>& ColumnPresets();

// "Left" and "Right" for the text width w of the page setup and their spacing s: widths
// (w - s) / 3 and (w - s) * 2 / 3, the narrow one first in "Left". A text width no wider than
// the spacing gives columns of width 0.
void ComputeColumnPresets(const TPageSetup& setup);

// With two or more columns: every column entry gets the width and the space after that the
// column has with equal widths on the page setup. The equal-width word itself is kept.
void EqualizeColumns(TSectionFormat& format, const TPageSetup& setup);

} // namespace vel
