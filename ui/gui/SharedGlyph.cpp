/*
 * Has the glyph drawn over the background into a bitmap, then copies it pixel by pixel into an
 * opaque Qt image.
 */
#include "ui/gui/SharedGlyph.h"

#include "ui/Bitmap.h"
#include "ui/Resources.h"

namespace vel {

QImage SharedGlyphImage(int index, const QColor& background) {
    TBitmap bitmap;
    // Red goes into the lowest byte here, unlike in the pixels read back below: pure red is
    // 0x000000FF.
    const uint32_t bg = static_cast<uint32_t>(background.red()) |
                        static_cast<uint32_t>(background.green()) << 8 |
                        static_cast<uint32_t>(background.blue()) << 16;
    LoadSharedGlyph(index, bitmap, bg);
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
    // Pixels are 0x00RRGGBB, as Qt keeps them.
    for (int32_t y = 0; y < bitmap.Height(); ++y)
        for (int32_t x = 0; x < bitmap.Width(); ++x)
            image.setPixel(x, y, 0xFF000000u | bitmap.GetPixel(x, y));
    return image;
}

} // namespace vel
