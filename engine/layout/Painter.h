#pragma once
// What line, box and view painting share. A paint draws either into the service bitmap,
// whose solid fills, dots and pixels are written straight into its pixels (clipped to its
// ClipRect) while text goes through its canvas, or, while the document paints directly
// (previews, printing, PDF pages), into a canvas of its own with that canvas's operations.
// TPaintSurface hides the difference; the rest of this header reads the colours and view
// options a paint depends on.

#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/Region.h"

#include <cstdint>
#include <optional>

namespace vel {

class TDoc;
class TBox;
class TServiceBitmap;
namespace gdi {
class TCanvas;
}

class TPaintSurface {
public:
    TPaintSurface(const TDoc& doc, gdi::TCanvas& canvas);

    gdi::TCanvas& Canvas() const { return canvas_; }
    // Drawing with the canvas's own operations (no service bitmap).
    bool Direct() const { return bitmap_ == nullptr; }
    TServiceBitmap* Bitmap() const { return bitmap_; }

    void Fill(const gdi::TRect& rect, gdi::TColorRef color) const;
    void Frame(const gdi::TRect& rect, gdi::TColorRef color) const;
    void Pixel(int32_t x, int32_t y, gdi::TColorRef color) const;
    // Dotted lines of the service bitmap's patterns (0 every 2 pixels, 1 every 3, 2 every
    // 5, 3 at 0 and 3 of 8), from x1 (y1) to x2 (y2) inclusive.
    void DottedHorz(int32_t x1, int32_t x2, int32_t y, gdi::TColorRef color, int32_t pattern) const;
    void DottedVert(int32_t x, int32_t y1, int32_t y2, gdi::TColorRef color, int32_t pattern) const;
    // The rectangle fills are clipped to: the bitmap's ClipRect, or the canvas's clip
    // bounds (the whole canvas without a clip), in pixels.
    gdi::TRect ClipRect() const;

private:
    const TDoc& doc_;
    gdi::TCanvas& canvas_;
    TServiceBitmap* bitmap_ = nullptr;
};

// Saves the canvas's clip (and the service bitmap's clip rectangle), narrows both to a
// rectangle in pixels, and restores them when it goes.
class TClipScope {
public:
    TClipScope(const TPaintSurface& surface, const gdi::TRect& rect);
    ~TClipScope();
    TClipScope(const TClipScope&) = delete;
    TClipScope& operator=(const TClipScope&) = delete;

private:
    const TPaintSurface& surface_;
    std::optional<gdi::TRegion> savedClip_;
    gdi::TRect savedBitmapClip_;
};

// The colour of a role of the current palette (the printing palette when no colour manager
// exists), and whether the current palette is the user's scheme.
gdi::TColorRef PaletteColor(int32_t role);
bool UsingUserPalette();
// The mark colour the user's scheme sets; nullopt when it leaves it at its default.
std::optional<gdi::TColorRef> SchemeMarkColor();

// The view options that decide which formatting marks a paint shows.
enum TMarkKind : uint8_t {
    mkTabs = 0x01,
    mkSpaces = 0x02,
    mkParagraphMarks = 0x04,
    mkOptionalHyphens = 0x08,
    mkBookmarks = 0x10,
    mkNoteFrames = 0x20,
    mkIndexEntries = 0x40,
};
bool FormattingMarksShown(); // the "SpecSymbols" view flag
uint8_t MarkKindsShown();    // "SpecSymbTypesEx"
uint16_t ViewFlags();
inline constexpr uint16_t kViewTableGridLines = 0x04;
inline constexpr uint16_t kViewHideWhiteSpace = 0x08;
inline constexpr uint16_t kViewMarginBorders = 0x20;
inline constexpr uint16_t kViewSpecSymbols = 0x40;

// The collapsed borders and gridlines of one table part whose top-left is at (x, y).
void PaintTableBorders(TBox& table, gdi::TCanvas& canvas, int32_t x, int32_t y);

} // namespace vel
