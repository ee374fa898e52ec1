#pragma once
// Our rectangles as Qt's: ours end one past the last pixel, Qt's sizes count pixels.

#include "platform/gdi/GdiTypes.h"

#include <QRect>

#include <algorithm>

namespace vel {

inline QRect ToQRect(const gdi::TRect& r) {
    return QRect(r.Left, r.Top, std::max(0, r.Width()), std::max(0, r.Height()));
}

}  // namespace vel
