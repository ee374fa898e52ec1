#include "ui/ImageConversion.h"

#include <cstring>

namespace vel {

int32_t WashOutFactor = 7;

uint8_t LightenChannel(uint8_t value) {
    return static_cast<uint8_t>((value + (255 - value) * WashOutFactor / 10) & 0xFF);
}

uint32_t LightenColor(uint32_t color) {
    return LightenChannel(color & 0xFF) | uint32_t{LightenChannel((color >> 8) & 0xFF)} << 8 |
           uint32_t{LightenChannel((color >> 16) & 0xFF)} << 16;
}

void LightenBitmap(TBitmap& bitmap, int32_t factor) {
    struct TRestore {
        int32_t Saved = WashOutFactor;
        ~TRestore() { WashOutFactor = Saved; }
    } restore;
    WashOutFactor = factor;
    bitmap.SetPixelFormat(24);
    uint8_t table[256];
    for (int v = 0; v < 256; ++v)
        table[v] = LightenChannel(static_cast<uint8_t>(v));
    const size_t rowBytes = 3 * static_cast<size_t>(bitmap.Width());
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (size_t i = 0; i < rowBytes; ++i)
            row[i] = table[row[i]];
    }
}

void RotateBitmapCounterclockwise(TBitmap& bitmap) {
    const int32_t width = bitmap.Width(), height = bitmap.Height();
    const int bits = bitmap.BitsPerPixel();
    TBitmap rotated;
    rotated.SetPixelFormat(bits);
    rotated.Palette = bitmap.Palette;
    rotated.Transparent = bitmap.Transparent;
    rotated.TransparentColor = bitmap.TransparentColor;
    rotated.SetSize(height, width);
    if (bits >= 8) {
        const size_t bytes = static_cast<size_t>(bits / 8);
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* in = bitmap.ScanLine(y);
            for (int32_t x = 0; x < width; ++x)
                std::memcpy(rotated.ScanLine(width - 1 - x) + bytes * static_cast<size_t>(y),
                            in + bytes * static_cast<size_t>(x), bytes);
        }
    } else {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                rotated.SetIndex(y, width - 1 - x, bitmap.GetIndex(x, y));
    }
    bitmap.Assign(rotated);
}

} // namespace vel
