#pragma once
// Small drawing and buffer helpers every painter shares: rectangle and region arithmetic,
// fills, the colour adjustment that keeps text readable on a coloured background, wavy and
// dotted lines, frames, underline samples and searches over raw buffers.

#include "platform/gdi/Canvas.h"

#include <cstdint>

namespace vel {

void AddRectToRegion(const gdi::TRect& rect, gdi::TRegion& region);
void ExcludeRectFromRegion(const gdi::TRect& rect, gdi::TRegion& region);
// Narrows rect to clip; false when nothing is left (top and bottom stay untouched when
// the horizontal test already fails).
bool IntersectRectInPlace(gdi::TRect& rect, const gdi::TRect& clip);
inline bool PointsEqual(const gdi::TPoint& a, const gdi::TPoint& b) {
    return a == b;
}

void FillRectSolid(gdi::TCanvas& canvas, const gdi::TRect& rect, gdi::TColorRef color);
// Unchanged on white, darker on light backgrounds, inverted towards light on dark ones.
gdi::TColorRef AdjustColorForBackground(gdi::TColorRef color, gdi::TColorRef background);
// A zigzag around base line y, aligned to the period from origin (spelling marks and wave
// underlines).
void DrawWavyLine(gdi::TCanvas& canvas, int32_t x1, int32_t x2, int32_t y, int32_t origin,
                  int32_t period, int32_t amplitude, int32_t penWidth, gdi::TColorRef color);
void DrawEtchedHorzLine(gdi::TCanvas& canvas, int32_t x1, int32_t x2, int32_t y);
// Left and top edges in the first colour, right and bottom in the second.
void DrawTwoColorFrame(gdi::TCanvas& canvas, const gdi::TRect& rect, gdi::TColorRef color1,
                       gdi::TColorRef color2);
// Single pixels every 5 from the first, up to the last inclusive.
void DrawDottedPixelRow(gdi::TCanvas& canvas, int32_t x1, int32_t x2, int32_t y,
                        gdi::TColorRef color);
void DrawDottedPixelColumn(gdi::TCanvas& canvas, int32_t x, int32_t y1, int32_t y2,
                           gdi::TColorRef color);
// The sample of an underline kind in the pickers, in the canvas brush's colour.
void DrawUnderlineSample(gdi::TCanvas& canvas, const gdi::TRect& rect, int32_t kind, bool centred);

int32_t IndexOfByte(const uint8_t* buffer, uint8_t value, int32_t length);
int32_t IndexOfWideChar(const char16_t* buffer, char16_t value, int32_t length);
// The first byte below 32, or length when none.
int32_t IndexOfControlChar(const uint8_t* buffer, int32_t length);

} // namespace vel
