#pragma once
// TBorderRec: a border as the document stores it, shared by the table rows that hold borders
// and the helpers that compare touching ones (DocHelpers.h).

#include <cstdint>

namespace vel {

// A table border: width (twips), style (0x80000000 undefined, 255 none), colour.
struct TBorderRec {
    int32_t Width = 0;
    int32_t Style = 0;
    int32_t Color = 0;
    bool operator==(const TBorderRec&) const = default;
};

} // namespace vel
