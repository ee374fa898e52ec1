#pragma once
// Picture conversions that documents, exports and the clipboard need: bitmaps rotated or
// washed out (lightened towards white), metafiles rendered to bitmaps or JPEG and bitmaps
// wrapped as metafiles.

#include "ui/Bitmap.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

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

class TJPEGImage;

// Metafiles are their bytes (WMF, placeable WMF or EMF). A width of 0 takes the size from
// the header: the frame (0.01 mm) at the reference device's pixels per millimetre, at least
// 1 x 1 (a Windows metafile, which has no reference device, at the screen's resolution).
// The picture is played over white into (0, 0, width, height) and stored as a small palette
// bitmap when it has few colours. Throws EPictureError when the bytes are not a metafile or
// the size is past the picture limit.
void RenderMetafileToBitmap(std::span<const uint8_t> metafile, TBitmap& bitmap, int32_t width,
                            int32_t height);
// The same into a new bitmap the caller owns; nullptr when anything fails.
std::unique_ptr<TBitmap> RenderMetafileToBitmapHandle(std::span<const uint8_t> metafile,
                                                      int32_t width, int32_t height);
void RenderMetafileToJPEG(std::span<const uint8_t> metafile, TJPEGImage& jpeg, int32_t width,
                          int32_t height);
// An enhanced metafile of the bitmap's size in pixels (the frame at ScreenPixelsPerInch)
// that draws the bitmap at (0, 0); a transparent bitmap's transparent colour becomes white.
std::vector<uint8_t> ConvertBitmapToMetafile(const TBitmap& bitmap);

} // namespace vel
