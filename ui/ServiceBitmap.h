#pragma once
// The one off-screen drawing surface of the program, also the measuring context of line
// layout, and the holder of the caret bitmap. Painters draw into it and copy the result to
// their windows; the surface only ever grows.

#include "platform/gdi/Canvas.h"

#include <cstdint>
#include <memory>

namespace vel {

class TServiceBitmap {
public:
    // Width and height: the primary screen's size plus 32 each way.
    TServiceBitmap(int32_t screenWidth, int32_t screenHeight);
    // (Re)creates the surface at Width x Height; the old pixels are not kept.
    void AllocateDIB();

    gdi::TCanvas* DC() const { return dc_.get(); }
    uint32_t* Bits() const { return dc_ ? dc_->Bits() : nullptr; }

    // Direct pixel writes, clipped to ClipRect (and always to the surface).
    void FillRect(const gdi::TRect& rect, gdi::TColorRef color);
    void FrameRect(const gdi::TRect& rect, gdi::TColorRef color);
    // Only inside the surface; ClipRect is not consulted. The fourth byte is kept.
    void SetPixel(int32_t x, int32_t y, gdi::TColorRef color);
    // Patterns: 0 one dot every 2 pixels, 1 every 3, 2 every 5, 3 dots at 0 and 3 of 8.
    void DrawDottedHorzLine(int32_t x1, int32_t x2, int32_t y, gdi::TColorRef color,
                            int32_t pattern);
    void DrawDottedVertLine(int32_t x, int32_t y1, int32_t y2, gdi::TColorRef color,
                            int32_t pattern);

    int32_t Width = 0;
    int32_t Height = 0;
    gdi::TRect ClipRect;        // painters save it, narrow it and restore it
    int32_t PatternOriginX = 0; // the document's scroll origin keeps dots aligned
    int32_t PatternOriginY = 0;

private:
    void Put(int32_t x, int32_t y, uint32_t pixel);
    void DrawDotted(bool vertical, int32_t across, int32_t from, int32_t to, gdi::TColorRef color,
                    int32_t pattern);
    std::unique_ptr<gdi::TCanvas> dc_;
};

// The caret's own bitmap: black with white marks, sized to the current caret.
class TCaretBitmap {
public:
    // Nothing happens when the size is the current one; otherwise the bitmap is made anew
    // (none for an empty size). Its pixels are undefined until the caret painter fills them.
    void SetSize(int32_t width, int32_t height);
    gdi::TCanvas* Bitmap() const { return bitmap_.get(); }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::unique_ptr<gdi::TCanvas> bitmap_;
};

} // namespace vel
