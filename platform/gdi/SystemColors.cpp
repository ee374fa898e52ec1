/*
 * Keeps one process-wide table of 31 colours, filled at its first use, which GetSysColor reads and
 * SetSysColor overwrites by index.
 */
#include "platform/gdi/SystemColors.h"

#include <array>

namespace vel::gdi {

namespace {
// Indexes 0 to 30 exist. Entries not named below keep the neutral grey 192, 192, 192 from the
// fill.
std::array<TColorRef, 31>& Table() {
    static std::array<TColorRef, 31> colors = [] {
        std::array<TColorRef, 31> c{};
        c.fill(MakeRgb(192, 192, 192));
        c[kColorWindow] = MakeRgb(255, 255, 255);
        c[kColorWindowText] = MakeRgb(0, 0, 0);
        c[kColorButtonShadow] = MakeRgb(160, 160, 160);
        c[kColorButtonHighlight] = MakeRgb(255, 255, 255);
        c[15] = MakeRgb(240, 240, 240); // button face
        c[18] = MakeRgb(0, 0, 0);       // button text
        return c;
    }();
    return colors;
}
} // namespace

// An index outside the table, such as -1 or 31, yields 0.
TColorRef GetSysColor(int32_t index) {
    return index >= 0 && index < int32_t(Table().size()) ? Table()[index] : 0;
}

void SetSysColor(int32_t index, TColorRef color) {
    if (index >= 0 && index < int32_t(Table().size())) Table()[index] = color;
}

} // namespace vel::gdi
