#pragma once
// The readable list of attributes of a character and a paragraph format, as the formatting
// inspector, the side panel, the find dialog and style descriptions show it.

#include "engine/model/Formats.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

enum : int32_t {
    dfDefaultFontAndSize = 1, // font and size from DefaultCharFormat when not set
    dfOffStates = 2,          // also "not strike", "not double strike", "no tab stops"
    dfColorSwatch = 4,        // colours as "\022n\022 name" for the side panel's swatches
    dfNoBreakSpaces = 8,      // non-breaking spaces in units, measurements and font names
};

// Items joined by the separator; words not set (0x80000000) give no item.
std::string DescribeFormatting(const TCharFormat& charFormat, const TParFormat& parFormat,
                               std::string_view separator, int32_t flags);

// The name of a colour: "Auto", a predefined colour's name, or "RGB(r,g,b)". The colour
// manager installs its own; until then this default answers.
using TColorNameFunc = std::string (*)(uint32_t color);
void SetColorNameFunc(TColorNameFunc func);
std::string ColorName(uint32_t color);
// The stops of a tab table of the tab manager (position bits 0-23, alignment 24-27, leader
// 28-31); installed by the tab manager, none until then.
using TTabStopsFunc = std::vector<uint32_t> (*)(int32_t tabsIndex);
void SetTabStopsFunc(TTabStopsFunc func);

} // namespace vel
