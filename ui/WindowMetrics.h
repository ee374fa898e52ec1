#pragma once
// Sizes that windows are laid out with, below the GUI line: hand-placed pixel sizes scaled to
// the user's interface font, and the machine's physical memory.

#include <cstdint>
#include <string_view>

namespace vel {

// The pixel height of the interface font as the GUI measured it when it set itself up, kept
// by the GUI to later changes of the program's font; the layouts were designed for 13. 0
// until measured.
extern int32_t UIFontHeight;

// Pixels unchanged while UIFontHeight is below 14 (also while it is unmeasured), else
// pixels × UIFontHeight / 13, rounded: sizes are never scaled down.
int32_t ScaleByUIFont(int32_t pixels);

// Total physical memory in bytes, from /proc/meminfo; the largest int32 when the value does
// not fit a positive int32 (and when it cannot be read).
int32_t GetTotalPhysicalMemory();
// The "MemTotal:" line of a meminfo text, in bytes; -1 when there is none.
int64_t MemTotalFromMeminfo(std::string_view meminfo);

} // namespace vel
