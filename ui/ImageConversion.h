#pragma once
// Picture conversions that documents, exports and the clipboard need: bitmaps rotated or
// washed out (lightened towards white), metafiles rendered to bitmaps or JPEG and bitmaps
// wrapped as metafiles.

#include "ui/Bitmap.h"

#include <cstdint>

namespace vel {

// How far LightenChannel moves a channel towards white, in tenths.
extern int32_t WashOutFactor;

// value + (255 - value) x WashOutFactor / 10, truncated, kept to 8 bits.
uint8_t LightenChannel(uint8_t value);
// LightenChannel on the red, green and blue bytes of a 0x00BBGGRR colour.
uint32_t LightenColor(uint32_t color);
// Makes the bitmap 24 bits a pixel and lightens every channel of every pixel with the
// factor; WashOutFactor is the same afterwards.
void LightenBitmap(TBitmap& bitmap, int32_t factor);

// The pixel at (x, y) moves to (y, old width - 1 - x); width and height swap. The pixel
// format, palette and transparency stay.
void RotateBitmapCounterclockwise(TBitmap& bitmap);

} // namespace vel
