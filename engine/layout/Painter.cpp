/*
 * Chooses, once per surface, between writing into the service bitmap and drawing through a canvas,
 * and sends the fills, frames, pixels and dotted lines of a paint down that one path. Frames are
 * built from fills, and on the canvas path pixels and dots end up as fills too. A clip scope
 * narrows the canvas and the bitmap together, since each path obeys its own clip. The free
 * functions at the end read palette and view options afresh at each call.
 */
#include "engine/layout/Painter.h"

#include "core/Settings.h"
#include "engine/model/Document.h"
#include "platform/gdi/Canvas.h"
#include "ui/ColorManager.h"
#include "ui/ServiceBitmap.h"
#include "ui/SharedManagers.h"

#include <algorithm>
#include <cmath>

namespace vel {

namespace {

// Indexed by pattern; pattern 3 puts a second dot 3 pixels into its period of 8.
constexpr int32_t kDotPeriods[4] = {2, 3, 5, 8};

} // namespace

TPaintSurface::TPaintSurface(const TDoc& doc, gdi::TCanvas& canvas) : doc_(doc), canvas_(canvas) {
    TServiceBitmap* bitmap = ServiceBitmap();
    // The bitmap serves only when the canvas passed in is its own; otherwise bitmap_ stays null
    // and every operation goes to the canvas.
    if (!doc.Paint.DirectPaint && bitmap && bitmap->DC() == &canvas) bitmap_ = bitmap;
}

void TPaintSurface::Fill(const gdi::TRect& rect, gdi::TColorRef color) const {
    if (rect.IsEmpty()) return;
    if (bitmap_)
        bitmap_->FillRect(rect, color);
    else
        // The canvas's own scale takes pixels to its units; only clipping works in those.
        canvas_.FillRect(rect, color);
}

void TPaintSurface::Frame(const gdi::TRect& r, gdi::TColorRef color) const {
    if (r.IsEmpty()) return;
    Fill({r.Left, r.Top, r.Right, r.Top + 1}, color);
    Fill({r.Left, r.Bottom - 1, r.Right, r.Bottom}, color);
    // The sides leave out the top and bottom rows, so no corner is filled twice.
    Fill({r.Left, r.Top + 1, r.Left + 1, r.Bottom - 1}, color);
    Fill({r.Right - 1, r.Top + 1, r.Right, r.Bottom - 1}, color);
}

void TPaintSurface::Pixel(int32_t x, int32_t y, gdi::TColorRef color) const {
    if (bitmap_) {
        if (bitmap_->ClipRect.Contains(x, y)) bitmap_->SetPixel(x, y, color);
        return;
    }
    Fill({x, y, x + 1, y + 1}, color);
}

void TPaintSurface::DottedHorz(int32_t x1, int32_t x2, int32_t y, gdi::TColorRef color,
                               int32_t pattern) const {
    if (bitmap_) {
        bitmap_->DrawDottedHorzLine(x1, x2, y, color, pattern);
        return;
    }
    if (pattern < 0 || pattern > 3) return;
    const int32_t period = kDotPeriods[pattern];
    // Starts at the multiple of the period at or below x1, so dots keep to a fixed grid wherever
    // the line begins. The second modulo handles negative x1: with period 5, -3 gives 2 and a
    // start at -5.
    for (int32_t x = x1 - ((x1 % period) + period) % period; x <= x2; x += period) {
        if (x >= x1) Pixel(x, y, color);
        // Tested apart from the first dot: for x1 = 10 the loop starts at 8, which is skipped, yet
        // 11 is drawn.
        if (pattern == 3 && x + 3 >= x1 && x + 3 <= x2) Pixel(x + 3, y, color);
    }
}

void TPaintSurface::DottedVert(int32_t x, int32_t y1, int32_t y2, gdi::TColorRef color,
                               int32_t pattern) const {
    if (bitmap_) {
        bitmap_->DrawDottedVertLine(x, y1, y2, color, pattern);
        return;
    }
    if (pattern < 0 || pattern > 3) return;
    const int32_t period = kDotPeriods[pattern];
    // The same grid as in DottedHorz, anchored at y = 0.
    for (int32_t y = y1 - ((y1 % period) + period) % period; y <= y2; y += period) {
        if (y >= y1) Pixel(x, y, color);
        if (pattern == 3 && y + 3 >= y1 && y + 3 <= y2) Pixel(x, y + 3, color);
    }
}

gdi::TRect TPaintSurface::ClipRect() const {
    if (bitmap_) return bitmap_->ClipRect;
    const std::optional<gdi::TRegion> clip = canvas_.ClipRegion();
    return clip ? clip->Bounds() : gdi::TRect{0, 0, canvas_.Width(), canvas_.Height()};
}

// The canvas's clip is saved before the body narrows it. The surface is held by reference and must
// outlive the scope; nested scopes must end in reverse order.
TClipScope::TClipScope(const TPaintSurface& surface, const gdi::TRect& rect)
    : surface_(surface), savedClip_(surface.Canvas().ClipRegion()) {
    surface.Canvas().IntersectClipRect(rect);
    if (TServiceBitmap* bitmap = surface.Bitmap()) {
        savedBitmapClip_ = bitmap->ClipRect;
        gdi::TRect& clip = bitmap->ClipRect;
        clip = {std::max(clip.Left, rect.Left), std::max(clip.Top, rect.Top),
                std::min(clip.Right, rect.Right), std::min(clip.Bottom, rect.Bottom)};
        // Disjoint rectangles collapse to zero width instead of inverting: 0..100 against 120..150
        // gives 120..100, then 120..120.
        if (clip.Right < clip.Left) clip.Right = clip.Left;
        if (clip.Bottom < clip.Top) clip.Bottom = clip.Top;
    }
}

TClipScope::~TClipScope() {
    // A canvas without a clip before gets none back.
    surface_.Canvas().SetClipRegion(savedClip_ ? &*savedClip_ : nullptr);
    if (TServiceBitmap* bitmap = surface_.Bitmap()) bitmap->ClipRect = savedBitmapClip_;
}

gdi::TColorRef PaletteColor(int32_t role) {
    if (role < 0 || role >= kColorRoleCount) return 0;
    if (TColorManager* manager = ColorManager()) return manager->Current()[role];
    // Without a colour manager (tools, tests without the shared managers) the printing
    // colours serve.
    static const TColorPalette fallback = [] {
        TColorManager scratch;
        return scratch.DefaultPalette();
    }();
    return fallback[role];
}

bool UsingUserPalette() {
    TColorManager* manager = ColorManager();
    // Compares addresses, so a different palette with equal colours does not count.
    return manager && &manager->Current() == &manager->UserPalette();
}

std::optional<gdi::TColorRef> SchemeMarkColor() {
    // A few dozen hex digits: read from the options each time, so that a change of the
    // scheme shows at once and no copy outlives the options it came from.
    TColorScheme scheme;
    scheme.LoadFromHexText(Options().Colors2);
    const int32_t color = scheme.Colors[crSpecialSymbol];
    // Tested before the mask, which would turn -1 into the ordinary colour 0xFFFFFF.
    if (color == -1) return std::nullopt;
    return static_cast<gdi::TColorRef>(color) & 0xFFFFFF;
}

bool FormattingMarksShown() {
    return (Options().View.ViewFlags & kViewSpecSymbols) != 0;
}

uint8_t MarkKindsShown() {
    // Returned whatever the state of kViewSpecSymbols; callers combine it with
    // FormattingMarksShown themselves.
    return Options().View.SpecSymbTypesEx;
}

uint16_t ViewFlags() {
    return Options().View.ViewFlags;
}

} // namespace vel
