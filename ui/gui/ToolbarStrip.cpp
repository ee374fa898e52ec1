/*
 * Decodes the PNG resource in a function-local static, so concurrent first calls wait for one
 * decode and share the resulting image.
 */
#include "ui/gui/ToolbarStrip.h"

#include "ui/Resources.h"

#include <cstdint>
#include <span>

namespace vel {

const QImage& ToolbarImageStrip() {
    static const QImage strip = [] {
        const std::span<const uint8_t> png = GetResourceData("TOOLBARIMAGES", "PNG");
        return QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG")
            .convertToFormat(QImage::Format_RGB32);
    }();
    return strip;
}

} // namespace vel
