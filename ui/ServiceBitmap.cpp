/*
 * Draws by writing pixel words straight into one off-screen image. The constructor only fixes the
 * size, so AllocateDIB has to run before anything can be drawn; until then the drawing methods
 * return without effect. Rectangles and frames end in FillRect, dotted lines in DrawDotted and
 * Put, and these keep to both ClipRect and the surface, while SetPixel heeds the surface alone.
 * The caret's image is separate and is remade when its size changes.
 */
#include "ui/ServiceBitmap.h"

#include <algorithm>

namespace vel {

namespace {
constexpr int32_t kDotPeriods[4] = {2, 3, 5, 8};
}

// A negative size counts as 0, so the surface is at least 32 x 32; 1920 x 1080 gives 1952 x 1112.
TServiceBitmap::TServiceBitmap(int32_t screenWidth, int32_t screenHeight)
    : Width(std::max(0, screenWidth) + 32), Height(std::max(0, screenHeight) + 32) {}

void TServiceBitmap::AllocateDIB() {
    // The assignment destroys the previous canvas, so pointers taken earlier from DC or Bits go
    // stale. SetServiceBitmap keeps a copy of DC and therefore has to be called after this.
    dc_ = gdi::TCanvas::CreateImage(Width, Height);
    dc_->SetBkTransparent(true);
    ClipRect = {0, 0, Width, Height};
}

void TServiceBitmap::Put(int32_t x, int32_t y, uint32_t pixel) {
    // The clip rectangle can be widened by a painter; the surface bounds always hold.
    if (x < 0 || y < 0 || x >= Width || y >= Height) return;
    // Replaces the whole word, fourth byte included. The caller has already checked dc_ and begun
    // direct access.
    dc_->Bits()[static_cast<size_t>(y) * dc_->StrideWords() + x] = pixel;
}

void TServiceBitmap::FillRect(const gdi::TRect& rect, gdi::TColorRef color) {
    if (!dc_) return;
    const int32_t left = std::max({rect.Left, ClipRect.Left, 0});
    const int32_t right = std::min({rect.Right, ClipRect.Right, Width});
    const int32_t top = std::max({rect.Top, ClipRect.Top, 0});
    const int32_t bottom = std::min({rect.Bottom, ClipRect.Bottom, Height});
    if (right <= left || bottom <= top) return;
    dc_->BeginDirectAccess();
    const uint32_t pixel = gdi::ColorToPixel(color);
    for (int32_t y = bottom - 1; y >= top; --y) {
        uint32_t* row = dc_->Bits() + static_cast<size_t>(y) * dc_->StrideWords();
        std::fill(row + left, row + right, pixel);
    }
    dc_->EndDirectAccess();
}

// Right and Bottom lie outside the frame. For {0, 0, 10, 5} the top and bottom edges cover x 0 to
// 8 on rows 0 and 4, and the right edge, column 9, supplies both right corners.
void TServiceBitmap::FrameRect(const gdi::TRect& r, gdi::TColorRef color) {
    FillRect({r.Left, r.Top, r.Right - 1, r.Top + 1}, color);
    FillRect({r.Left, r.Top, r.Left + 1, r.Bottom}, color);
    FillRect({r.Right - 1, r.Top, r.Right, r.Bottom}, color);
    FillRect({r.Left, r.Bottom - 1, r.Right - 1, r.Bottom}, color);
}

void TServiceBitmap::SetPixel(int32_t x, int32_t y, gdi::TColorRef color) {
    if (!dc_ || x < 0 || y < 0 || x >= Width || y >= Height) return;
    dc_->BeginDirectAccess();
    uint32_t& word = dc_->Bits()[static_cast<size_t>(y) * dc_->StrideWords() + x];
    word = (word & 0xFF000000u) | gdi::ColorToPixel(color);
    dc_->EndDirectAccess();
}

// Dots along one axis: lo/hi are the clip edges across the line, from/to along it, and the
// pattern origin of that axis keeps the dots aligned while scrolling.
void TServiceBitmap::DrawDotted(bool vertical, int32_t across, int32_t from, int32_t to,
                                gdi::TColorRef color, int32_t pattern) {
    if (!dc_ || pattern < 0 || pattern > 3) return;
    const int32_t acrossLo = vertical ? ClipRect.Left : ClipRect.Top;
    const int32_t acrossHi = vertical ? ClipRect.Right : ClipRect.Bottom;
    const int32_t lo = vertical ? ClipRect.Top : ClipRect.Left;
    const int32_t hi = vertical ? ClipRect.Bottom : ClipRect.Right;
    const int32_t origin = vertical ? PatternOriginY : PatternOriginX;
    if (across < acrossLo || across >= acrossHi) return;
    const int32_t start = std::max(from, lo);
    if (start >= hi || to < lo) return;
    dc_->BeginDirectAccess();
    const uint32_t pixel = gdi::ColorToPixel(color);
    const int32_t period = kDotPeriods[pattern];
    auto put = [&](int32_t along) {
        if (vertical)
            Put(across, along, pixel);
        else
            Put(along, across, pixel);
    };
    // C++'s remainder takes the dividend's sign, as the dot alignment wants.
    int32_t p = start - ((origin + start) % period);
    // The end pixel belongs to the line, unlike a rectangle's right edge, hence hi - 1.
    to = std::min(to, hi - 1);
    for (; p <= to; p += period) {
        // The first p may lie before start: with origin 0, start 2 and period 8 it is 0. That dot
        // is skipped, but its partner at 3 is drawn, so the two are tested separately.
        if (p >= lo && p >= start) put(p);
        if (pattern == 3 && p + 3 >= lo && p + 3 >= start && p + 3 <= to) put(p + 3);
    }
    dc_->EndDirectAccess();
}

void TServiceBitmap::DrawDottedHorzLine(int32_t x1, int32_t x2, int32_t y, gdi::TColorRef color,
                                        int32_t pattern) {
    DrawDotted(false, y, x1, x2, color, pattern);
}

void TServiceBitmap::DrawDottedVertLine(int32_t x, int32_t y1, int32_t y2, gdi::TColorRef color,
                                        int32_t pattern) {
    DrawDotted(true, x, y1, y2, color, pattern);
}

void TCaretBitmap::SetSize(int32_t width, int32_t height) {
    if (width == width_ && height == height_) return;
    // Pointers from Bitmap end here. An empty size is remembered too, with no bitmap behind it.
    bitmap_.reset();
    width_ = width;
    height_ = height;
    if (width > 0 && height > 0) bitmap_ = gdi::TCanvas::CreateImage(width, height);
}

} // namespace vel
