/*
 * Paints line decorations and handles rectangles, regions and raw buffers for callers that pass in
 * their own canvas. Functions that set a pen, and the wave drawing its clip, store what the canvas
 * had and put it back before returning. DrawUnderlineSample builds on the rest: it sorts an
 * underline kind into text, solid bars, waves through DrawWavyLine, or a dash pattern repeated
 * across the rectangle. The wave point buffer is the one piece of shared memory used here.
 */
#include "ui/DrawingHelpers.h"

#include "platform/gdi/SystemColors.h"
#include "ui/SharedManagers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vel {

void AddRectToRegion(const gdi::TRect& rect, gdi::TRegion& region) {
    region.AddRect(rect);
}
void ExcludeRectFromRegion(const gdi::TRect& rect, gdi::TRegion& region) {
    region.ExcludeRect(rect);
}

// Right and Bottom are exclusive, so rectangles that merely touch do not meet. A false result
// still leaves rect altered: {0, 0, 10, 5} clipped to {10, 0, 20, 5} ends with Left = 10.
bool IntersectRectInPlace(gdi::TRect& rect, const gdi::TRect& clip) {
    rect.Left = std::max(rect.Left, clip.Left);
    rect.Right = std::min(rect.Right, clip.Right);
    if (rect.Left >= rect.Right) return false;
    rect.Top = std::max(rect.Top, clip.Top);
    rect.Bottom = std::min(rect.Bottom, clip.Bottom);
    return rect.Top < rect.Bottom;
}

void FillRectSolid(gdi::TCanvas& canvas, const gdi::TRect& rect, gdi::TColorRef color) {
    canvas.FillRect(rect, color);
}

// Each channel combines x, the background, with y, how far the text lies below full brightness. On
// white, x - y gives the text colour back; black text on black has y = 255 and comes out as 255.
// What a channel cannot absorb goes to carry, which a second pass takes from channels that have
// some left.
gdi::TColorRef AdjustColorForBackground(gdi::TColorRef color, gdi::TColorRef background) {
    const int bg[3] = {gdi::BlueOf(background), gdi::GreenOf(background), gdi::RedOf(background)};
    const int fg[3] = {gdi::BlueOf(color), gdi::GreenOf(color), gdi::RedOf(color)};
    const bool dark = bg[0] + bg[1] + bg[2] < 384;
    int carry = 0;
    bool second = false;
    auto pass = [&] {
        int channel[3];
        for (int i = 0; i < 3; ++i) {
            const int x = bg[i], y = 255 - fg[i];
            if (dark && x + y <= 255) {
                channel[i] =
                    x >= 32 ? x + y : std::min(255, x + static_cast<int>(std::lround(y * 2.5)));
            } else if (x >= y) {
                int r = x - y;
                // Second pass only, blue first, then green, then red. Text RGB(0, 100, 255) on
                // RGB(200, 200, 255) first gives (0, 45, 255) with 55 carried from red; here blue
                // drops to 200.
                if (second && carry > 0 && r > 0) {
                    const int c = std::min(r, carry);
                    r -= c;
                    carry -= c;
                }
                channel[i] = r;
            } else if (x > 128) {
                carry += y - x;
                channel[i] = 0;
            } else {
                // Adding y brightens the channel, and only the excess over 255 is carried: x = 100
                // and y = 200 store 255 and carry 45.
                channel[i] = std::min(255, x + y);
                carry += std::max(0, x + y - 255);
            }
        }
        return gdi::MakeRgb(uint8_t(channel[2]), uint8_t(channel[1]), uint8_t(channel[0]));
    };
    const gdi::TColorRef first = pass();
    if (carry <= 0) return first;
    second = true;
    return pass();
}

void DrawWavyLine(gdi::TCanvas& canvas, int32_t x1, int32_t x2, int32_t y, int32_t origin,
                  int32_t period, int32_t amplitude, int32_t penWidth, gdi::TColorRef color) {
    // A period below 2 would never advance along the line.
    if (period < 2 || x2 < x1) return;
    const std::optional<gdi::TRegion> savedClip = canvas.ClipRegion();
    // The band replaces the caller's clip: a spelling mark below a clipped line of text is
    // still drawn in full.
    const gdi::TRegion band(
        {x1, y - 2 * amplitude - penWidth - 1, x2, y + 2 * amplitude + penWidth + 2});
    canvas.SetClipRegion(&band);
    // For x + origin of zero or more, both ends move outwards to multiples of the period, so
    // pieces of one line join in phase. With origin 0 and period 6, 10..20 becomes 6..24, which
    // takes seven points. The band cuts off the overhang, so it has to be built before this shift.
    x1 -= (x1 + origin) % period;
    x2 += period - ((x2 + origin) % period);
    const bool thick = penWidth > 2 && period > 2 && amplitude > 2;

    // The points go to the shared wave point buffer, which is sized for the longest line
    // once and grows only when a line needs more; without it a local one serves.
    const int32_t step = period / 2;
    // The subtraction is done in 64 bits so that distant ends cannot overflow. A thick wave stores
    // two points per vertex; the loop below stops at this count and stays inside the buffer.
    const size_t count = static_cast<size_t>((int64_t(x2) - x1) / step + 1) * (thick ? 2 : 1);
    std::vector<gdi::TPoint> local;
    gdi::TPoint* points = nullptr;
    if (ServiceBitmap() && count * sizeof(gdi::TPoint) <= size_t(INT32_MAX)) {
        TMemory& shared = FormatterBuffer(kWavePointBuffer);
        const auto bytes = static_cast<int32_t>(count * sizeof(gdi::TPoint));
        if (shared.Size < bytes) shared.SetSize(bytes);
        points = static_cast<gdi::TPoint*>(shared.Data);
    } else {
        local.resize(count);
        points = local.data();
    }
    size_t n = 0;
    for (int32_t x = x1; x <= x2 && n < count; x += step) {
        const int32_t py = (std::abs(x + origin) % period) == 0 ? y + amplitude : y - amplitude;
        if (thick) {
            // A thick vertex gets a slanted edge: the first point is pulled half a pen width
            // towards the base line, the second keeps the full height. With penWidth 4 and x = 12
            // they lie at 11 and 15.
            const int32_t toBase = py < y ? penWidth / 2 : -(penWidth / 2);
            points[n++] = {x - (penWidth / 2 - 1), py + toBase};
            points[n++] = {x + penWidth - 1, py};
        } else {
            points[n++] = {x, py};
        }
    }
    const gdi::TPen savedPen = canvas.Pen();
    canvas.SetPen({gdi::TPenStyle::Solid, penWidth, color});
    canvas.Polyline(std::span<const gdi::TPoint>(points, n));
    canvas.SetPen(savedPen);
    canvas.SetClipRegion(savedClip ? &*savedClip : nullptr);
}

void DrawEtchedHorzLine(gdi::TCanvas& canvas, int32_t x1, int32_t x2, int32_t y) {
    const gdi::TPen saved = canvas.Pen();
    canvas.SetPen({gdi::TPenStyle::Solid, 1, gdi::GetSysColor(gdi::kColorButtonShadow)});
    canvas.MoveTo(x1, y);
    canvas.LineTo(x2, y);
    canvas.SetPen({gdi::TPenStyle::Solid, 1, gdi::GetSysColor(gdi::kColorButtonHighlight)});
    canvas.MoveTo(x1, y + 1);
    canvas.LineTo(x2, y + 1);
    canvas.SetPen(saved);
}

// Right and Bottom are exclusive, hence the - 1. The second polyline starts on the top right
// corner, where the first one ended, so that pixel takes color2.
void DrawTwoColorFrame(gdi::TCanvas& canvas, const gdi::TRect& r, gdi::TColorRef color1,
                       gdi::TColorRef color2) {
    const gdi::TPen saved = canvas.Pen();
    canvas.SetPen({gdi::TPenStyle::Solid, 1, color1});
    const gdi::TPoint first[] = {{r.Left, r.Bottom - 1}, {r.Left, r.Top}, {r.Right - 1, r.Top}};
    canvas.Polyline(first);
    canvas.SetPen({gdi::TPenStyle::Solid, 1, color2});
    const gdi::TPoint second[] = {
        {r.Right - 1, r.Top}, {r.Right - 1, r.Bottom - 1}, {r.Left, r.Bottom - 1}};
    canvas.Polyline(second);
    canvas.SetPen(saved);
}

void DrawDottedPixelRow(gdi::TCanvas& canvas, int32_t x1, int32_t x2, int32_t y,
                        gdi::TColorRef color) {
    for (int32_t x = x1; x <= x2; x += 5)
        canvas.SetPixel(x, y, color);
}

void DrawDottedPixelColumn(gdi::TCanvas& canvas, int32_t x, int32_t y1, int32_t y2,
                           gdi::TColorRef color) {
    for (int32_t y = y1; y <= y2; y += 5)
        canvas.SetPixel(x, y, color);
}

namespace {

struct TSegment {
    int32_t Offset, Width;
};

// Step reaches past the last segment, which leaves a gap before the next repeat: step 14 with
// segments {0, 8} and {10, 2} draws 8 on, 2 off, 2 on, 2 off.
struct TPattern {
    int32_t Step;
    std::vector<TSegment> Segments;
};

// The two kinds of a pair lie 16 apart and share a pattern; the caller picks the thickness. An
// unknown kind leaves the argument unchanged.
bool PatternOf(int32_t kind, TPattern& pattern) {
    switch (kind) {
    case 4:
    case 20:
        pattern = {4, {{0, 2}}};
        return true;
    case 7:
    case 23:
        pattern = {12, {{0, 8}}};
        return true;
    case 39:
    case 55:
        pattern = {20, {{0, 12}}};
        return true;
    case 9:
    case 25:
        pattern = {14, {{0, 8}, {10, 2}}};
        return true;
    case 10:
    case 26:
        pattern = {18, {{0, 8}, {10, 2}, {14, 2}}};
        return true;
    default:
        return false;
    }
}

} // namespace

void DrawUnderlineSample(gdi::TCanvas& canvas, const gdi::TRect& rect, int32_t kind, bool centred) {
    const int32_t L = rect.Left, T = rect.Top, R = rect.Right, B = rect.Bottom;
    const gdi::TColorRef color = canvas.Brush().Color;
    // Cuts a bar at the right edge and drops it when nothing remains, so the callers may run past
    // R.
    auto segment = [&](int32_t x, int32_t y, int32_t w, int32_t h) {
        const gdi::TRect r{x, y, std::min(x + w, R), y + h};
        if (!r.IsEmpty()) canvas.FillRect(r, color);
    };
    switch (kind) {
    case 0:
    case 2: {
        const std::u16string text = kind == 0 ? u"(None)" : u"Words only";
        const int32_t height = canvas.Font() ? canvas.Font()->Metrics().Height : 0;
        const int32_t x = centred ? L + (R - L - canvas.TextWidth(text)) / 2 : L;
        canvas.SetBkTransparent(true);
        canvas.TextOut(x, T + (B - T - height) / 2, text);
        return;
    }
    case 1:
    case 6: {
        const int32_t h = kind == 1 ? 1 : 2;
        segment(L, T + (B - T - h) / 2, R - L, h);
        return;
    }
    case 3: {
        const int32_t y0 = T + (B - T - 3) / 2;
        segment(L, y0, R - L, 1);
        segment(L, y0 + 2, R - L, 1);
        return;
    }
    case 11:
    case 27:
        DrawWavyLine(canvas, L, R, T + (B - T - 1) / 2, L, 6, 1, kind == 11 ? 1 : 2, color);
        return;
    case 43: {
        const int32_t y = T + (B - T - 1) / 2;
        DrawWavyLine(canvas, L, R, y - 2, L, 6, 1, 1, color);
        DrawWavyLine(canvas, L, R, y + 2, L, 6, 1, 1, color);
        return;
    }
    default:
        break;
    }
    TPattern pattern;
    if (!PatternOf(kind, pattern)) return;
    const bool heavy = kind == 20 || kind == 23 || kind == 25 || kind == 26 || kind == 55;
    const int32_t y = T + (B - T - 1) / 2;
    // The inclusive bound covers a partial last repeat: with R - L = 30 and step 14, the repeat at
    // 28 has its dash cut to 2 pixels and its dot dropped.
    for (int32_t i = 0; i <= (R - L) / pattern.Step; ++i) {
        const int32_t x = L + i * pattern.Step;
        for (const TSegment& s : pattern.Segments)
            segment(x + s.Offset, y, s.Width, heavy ? 2 : 1);
    }
}

int32_t IndexOfByte(const uint8_t* buffer, uint8_t value, int32_t length) {
    for (int32_t i = 0; i < length; ++i)
        if (buffer[i] == value) return i;
    return -1;
}

int32_t IndexOfWideChar(const char16_t* buffer, char16_t value, int32_t length) {
    for (int32_t i = 0; i < length; ++i)
        if (buffer[i] == value) return i;
    return -1;
}

// Giving length rather than -1 lets the result serve directly as the length of the run before the
// control character.
int32_t IndexOfControlChar(const uint8_t* buffer, int32_t length) {
    for (int32_t i = 0; i < length; ++i)
        if (buffer[i] < 32) return i;
    return length;
}

} // namespace vel
