#pragma once
// The desktop's system colours by their GDI index. Linux desktops have no such table; the
// values are those of the classic light theme until the GUI reports the real ones.

#include "platform/gdi/GdiTypes.h"

namespace vel::gdi {

inline constexpr int32_t kColorWindow = 5;
inline constexpr int32_t kColorWindowText = 8;
inline constexpr int32_t kColorButtonShadow = 16;
inline constexpr int32_t kColorButtonHighlight = 20;

TColorRef GetSysColor(int32_t index);
// The GUI calls this when the desktop's palette changes (and tests, to simulate it).
void SetSysColor(int32_t index, TColorRef color);

} // namespace vel::gdi
