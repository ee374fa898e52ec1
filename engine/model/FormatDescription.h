#pragma once
// The readable list of attributes of a character and a paragraph format, as the formatting
// inspector, the side panel, the find dialog and style descriptions show it.

#include "engine/model/Formats.h"

#include <cstdint>
#include <string>
#include <string_view>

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

} // namespace vel
