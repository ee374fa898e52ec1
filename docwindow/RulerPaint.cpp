// Painting of the rulers from their snapshot: zones, numbers and ticks, cell boundaries,
// column gaps, indent markers, tab stops, default tab marks and the tab-type button.

#include "docwindow/Ruler.h"

#include "core/Units.h"
#include "platform/gdi/Canvas.h"
#include "platform/gdi/Font.h"
#include "ui/ColorManager.h"
#include "ui/Tabs.h"
#include "ui/WindowMetrics.h"

#include <algorithm>
#include <string>

namespace vel {

// Preview takes its colours from the default palette, so the user's own colour settings don't show
// there. With no colour manager, a default-built scheme answers instead, and then both modes get
// the same colours.
gdi::TColorRef RulerColor(int32_t role, bool printPreview) {
    if (TColorManager* manager = ColorManager())
        return printPreview ? manager->DefaultPalette()[role] : manager->UserPalette()[role];
    return TColorScheme().GetColor(role);
}

namespace {

// The two fonts, one per orientation, made on first use and kept for the process.
gdi::TFontPtr& RulerFont() {
    // Both orientations draw with this one upright font; for the vertical ruler DrawRotatedText
    // turns the finished pixels.
    static gdi::TFontPtr font;
    if (!font) {
        gdi::TLogFont request;
        // A negative height asks GDI for the character height rather than the full cell height.
        // Seven points at 96 dpi give 9.33, rounded to 9, so the request is -9.
        request.Height = -MulDiv(7, 96, 72);
        request.FaceName = "Arial";
        request.CharSet = gdi::kAnsiCharset;
        font = gdi::CreateFontIndirect(request);
    }
    return font;
}

std::u16string Digits(int32_t n) {
    const std::string s = std::to_string(n);
    // Decimal digits and the minus sign are ASCII, so widening each char on its own already gives
    // correct UTF-16.
    return std::u16string(s.begin(), s.end());
}

void Fill(gdi::TCanvas& c, int32_t l, int32_t t, int32_t r, int32_t b, gdi::TColorRef color) {
    // Right and bottom are exclusive. An empty or inverted box draws nothing, so callers pass
    // computed edges without checking them first.
    if (r > l && b > t) c.FillRect({l, t, r, b}, color);
}

// Text running upwards, its box's centre at (cx, cy): drawn flat into a scratch image and
// turned a quarter to the left pixel by pixel, since the canvas draws text level only.
void DrawRotatedText(gdi::TCanvas& c, const std::u16string& text, int32_t cx, int32_t cy,
                     gdi::TColorRef color) {
    // The width is measured on the target canvas, so the caller must already have selected
    // RulerFont there, as DrawScale does. The floor of 1 keeps the scratch image from having an
    // empty side.
    const int32_t w = std::max(1, c.TextWidth(text));
    const int32_t h = std::max(1, RulerFont()->Metrics().Height);
    auto scratch = gdi::TCanvas::CreateImage(w, h);
    scratch->SetFont(RulerFont());
    // Black whatever the final colour: the scratch image serves only as a mask, and the real
    // colour is applied while copying.
    scratch->SetTextColor(0);
    scratch->TextOut(0, 0, text);
    // Turning swaps the sides, so the box on the ruler is h wide and w tall.
    const int32_t left = cx - h / 2, top = cy - w / 2;
    for (int32_t ty = 0; ty < h; ++ty)
        for (int32_t tx = 0; tx < w; ++tx) {
            const gdi::TColorRef p = scratch->GetPixel(tx, ty);
            const int32_t lum =
                int32_t(p & 0xFF) + int32_t((p >> 8) & 0xFF) + int32_t(p >> 16 & 0xFF);
            // A pixel counts as ink when its three channels sum to less than 384, an average below
            // 128, so the edges come out hard. The flat x runs upwards: with w = 10, the text's
            // first column lands on row top + 9 and its last on row top.
            if (lum < 3 * 128) c.SetPixel(left + ty, top + (w - 1 - tx), color);
        }
}

void DrawTabGlyph(gdi::TCanvas& c, int32_t type, int32_t left, int32_t bottom,
                  gdi::TColorRef color) {
    // Only the table lookup is clamped. The switch below sees the raw type, so a type outside the
    // range gets the plain bar of the default case at a clamped glyph's height.
    const auto& g = RulerMetrics().TabGlyphs[static_cast<size_t>(std::clamp(type, 0, 4))];
    const int32_t w = g[0], h = g[1], top = bottom - h;
    switch (type) {
    case taLeft:
        Fill(c, left, top, left + 2, bottom, color);
        Fill(c, left, bottom - 2, left + w, bottom, color);
        break;
    case taCenter:
    case taDecimal: {
        // Centres the two-pixel stem on the foot: with w = 8 it starts at left + 3 and leaves
        // three pixels on each side.
        const int32_t x = left + (w - 2) / 2;
        Fill(c, x, top, x + 2, bottom - 2, color);
        Fill(c, left, bottom - 2, left + w, bottom, color);
        if (type == taDecimal) {
            const int32_t dot = ScaleByUIFont(2);
            Fill(c, left + w - dot, top + 1, left + w, top + 1 + dot, color);
        }
        break;
    }
    case taRight:
        Fill(c, left + w - 2, top, left + w, bottom, color);
        Fill(c, left, bottom - 2, left + w, bottom, color);
        break;
    default:
        Fill(c, left, top, left + 2, bottom, color);
        break;
    }
}

// An indent marker: kind 0 the first-line marker (box over a downward triangle), 1 the
// hanging marker with the left box, 2 the right marker (upward triangle over a box).
void DrawIndentMarker(gdi::TCanvas& c, int32_t kind, int32_t centre, bool greyed, bool preview) {
    const TRulerMetrics& m = RulerMetrics();
    const int32_t half = m.MarkerWidth / 2;
    // Both ends are polygon vertices and get outlined, so the marker spans 2 * half + 1 pixels,
    // always symmetrical about the centre.
    const int32_t l = centre - half, r = centre + half;
    const gdi::TColorRef outline = RulerColor(greyed ? crRulerGrayedTab : crRulerText, preview);
    const gdi::TColorRef body = RulerColor(crRulerMargin, preview);
    // For a greyed marker the highlight takes the same colour as the body and so disappears,
    // leaving a flat shape.
    const gdi::TColorRef light = RulerColor(greyed ? crRulerMargin : crRulerCore, preview);
    c.SetPen({gdi::TPenStyle::Solid, 1, outline});
    c.SetBrush({false, body});
    if (kind == 0) {
        const int32_t t = m.FirstLineTop, b = t + m.TriangleHeight - 1;
        const gdi::TPoint pts[] = {{l, t}, {r, t}, {r, t + 2}, {centre, b}, {l, t + 2}};
        c.Polygon(pts);
        Fill(c, l + 1, t + 1, r, t + 2, light);
        return;
    }
    const int32_t b = m.BandEnd - 1, t = m.BandEnd - m.TriangleHeight;
    // The roof falls by half over a run of half, so its edges slope at exactly 45 degrees.
    const gdi::TPoint pts[] = {{centre, t}, {r, t + half}, {r, b}, {l, b}, {l, t + half}};
    c.Polygon(pts);
    Fill(c, l + 1, t + half, l + 2, b, light);
    if (kind == 1) {
        // The box starts just below the triangle's base at BandEnd - 1. A rectangle's right edge
        // is exclusive while polygon vertices are drawn, so r + 1 lines the two shapes up.
        c.Rectangle({l, m.BandEnd, r + 1, m.BandEnd + m.LeftBoxHeight});
        Fill(c, l + 1, m.BandEnd + 1, r, m.BandEnd + 2, light);
    }
}

} // namespace

void TRuler::Paint(gdi::TCanvas& canvas) {
    PaintSnapshot(Snapshot, canvas);
}

// Stores the snapshot, computes the geometry, then paints from back to front: background, margin
// zones, text zone, scale, and the horizontal ruler's marks. The helpers read the Snapshot and
// Geometry members rather than parameters, so both must be up to date before the first of them
// runs.
void TRuler::PaintSnapshot(const TRulerSnapshot& snapshot, gdi::TCanvas& canvas) {
    // Paint passes the member itself, and the address test spares it a pointless copy onto itself.
    if (&snapshot != &Snapshot) Snapshot = snapshot;
    ComputeGeometry(canvas.Width(), canvas.Height());
    const bool preview = Snapshot.PrintPreview != 0;
    const TRulerGeometry& g = Geometry;
    canvas.FillRect({0, 0, Width, Height}, RulerColor(crRulerBackground, preview));
    const gdi::TColorRef margin = RulerColor(crRulerMargin, preview);
    if (vertical_) {
        canvas.FillRect(g.TopZone, margin);
        canvas.FillRect(g.BottomZone, margin);
    } else if (Snapshot.ViewMode == 0) {
        canvas.FillRect(g.LeftZone, margin);
        canvas.FillRect(g.RightZone, margin);
    }
    canvas.FillRect(g.TextZone, RulerColor(crRulerCore, preview));
    DrawScale(canvas);
    if (!vertical_) PaintHorizontal(canvas);
    // Drawn after all else so that no zone or mark covers the frames.
    if (host_->PersonalizeHighlighted()) DrawPersonalizeFrame(canvas);
    Painted = true;
}

// Nested one-pixel red frames, the outermost on the ruler's edge.
void TRuler::DrawPersonalizeFrame(gdi::TCanvas& c) {
    const int32_t frames = ScaleByUIFont(3) + 1;
    // Stops before a frame would turn inside out on a thin ruler: with a shorter side of 5, k
    // reaches 2, whose frame is one pixel across.
    for (int32_t k = 0; k < frames && 2 * k < std::min(Width, Height); ++k)
        c.FrameRect({k, k, Width - k, Height - k}, gdi::MakeRgb(255, 0, 0));
}

// Cell and gap bands come first because markers and tabs must lie on top of them. The tab button
// comes last, since it clears the left strip over the ruler's full height and so covers any mark
// that ran into it.
void TRuler::PaintHorizontal(gdi::TCanvas& canvas) {
    DrawCellBoundaries(canvas);
    DrawColumnGaps(canvas);
    if (!Snapshot.AtRowEnd) {
        DrawIndentMarkers(canvas);
        DrawTabMarks(canvas);
        DrawDefaultTabMarks(canvas);
    }
    DrawTabButton(canvas);
}

// Works out the zero point in pixels and how far the scale runs on either side of it in twips,
// then draws numbers and ticks outwards in both directions.
void TRuler::DrawScale(gdi::TCanvas& c) {
    const TRulerSnapshot& s = Snapshot;
    const TRulerGeometry& g = Geometry;
    const TRulerMetrics& m = RulerMetrics();
    const TPageSetup& p = s.PageSetup;
    const bool hide = s.HideWhiteSpace && !s.PrintPreview;
    int32_t L = 0, R = 0, W = 0;
    GetColumnOffsets(L, R, W);
    int32_t zero = 0, extent = 0, room = 0; // pixels; twips; twips
    if (!vertical_) {
        zero = g.TextZone.Left + L;
        const int32_t columnTwips = Twips(L);
        // In view mode 0 the scale runs to the page's edges. With a page width of 12240, a left
        // margin of 1440 and no column offset, extent is 10800 and room is 1440.
        extent = s.ViewMode == 0 ? p[psWidth] - p[psLeft] - columnTwips
                                 : (s.ViewMode == 1 ? s.GroupTextWidth : s.DraftTextWidth);
        room = s.ViewMode == 0 ? columnTwips + p[psLeft] : 0;
    } else {
        const int32_t top = s.PageRect.Top - s.ScrollPos[1];
        // The vertical zero is the top of the story being edited: the top margin for the body, the
        // header distance for a header, and for a footer the page height less the larger of bottom
        // margin and footer distance.
        int32_t zeroTwips = p[psTop];
        if (s.EditedStory == esHeader) zeroTwips = p[psHeaderDistance];
        if (s.EditedStory == esFooter)
            zeroTwips = p[psHeight] - std::max(p[psBottom], p[psFooterDistance]);
        zero = hide ? g.Band.Top : top + Pix(zeroTwips);
        extent = hide ? Twips(s.PageRect.Height()) - 200 : p[psHeight] - zeroTwips;
        room = hide ? 0 : zeroTwips;
    }
    const int32_t saved = MeasurementUnit();
    // UnitValueToTwips takes no unit argument, so the snapshot's unit is put into the shared
    // setting and the old one restored at the end. An early return in between would leave the
    // changed unit behind for other code.
    SetMeasurementUnit(std::clamp(s.Unit, 0, 4));
    const gdi::TColorRef ink = RulerColor(crRulerText, s.PrintPreview != 0);
    c.SetFont(RulerFont());
    c.SetTextColor(ink);
    c.SetBkTransparent(true);
    const int32_t textHeight = RulerFont()->Metrics().Height;
    auto number = [&](int32_t n, int32_t at) {
        const std::u16string text = Digits(n);
        if (vertical_) {
            DrawRotatedText(c, text, (g.Band.Left + g.Band.Right) / 2, at, ink);
            return;
        }
        const int32_t w = c.TextWidth(text);
        const int32_t y = (g.TextZone.Top + g.TextZone.Bottom - textHeight) / 2 + 1;
        c.TextOut(at - w / 2, y, text);
    };
    const int32_t major = g.MajorStep;
    // MajorStep is in hundredths of a unit, which is why labels are n * major / 100: a step of 200
    // is labelled 2, 4, 6.
    const int32_t majorTwips = UnitValueToTwips(major);
    for (int32_t n = 1; majorTwips > 0 && MulDiv(majorTwips, n, 1) <= extent && n < 1000; ++n)
        number(n * major / 100, zero + Pix(n * majorTwips));
    // Before zero the labels count up again, away from it. The bound is strict here, so a number
    // falling exactly on the far edge is left out: with room and majorTwips both 1440, none is
    // drawn.
    for (int32_t n = 1; majorTwips > 0 && n * majorTwips < room && n < 1000; ++n)
        number(n * major / 100, zero - Pix(n * majorTwips));
    const TRulerScale& scale = RulerScaleOf(s.Unit);
    const int32_t sub = g.Subdivisions;
    auto tick = [&](int32_t k, int32_t at) {
        // Only an even subdivision has a middle: with 8 parts, the fourth tick of each step is the
        // half tick.
        const bool half = scale.HalfTick && sub % 2 == 0 && k % sub == sub / 2;
        const int32_t len = half ? m.HalfTick : m.Tick;
        if (vertical_) {
            const int32_t x = (g.Band.Left + g.Band.Right - len) / 2;
            Fill(c, x, at, x + len, at + 1, ink);
        } else {
            const int32_t y = (g.Band.Top + g.Band.Bottom - len) / 2;
            Fill(c, at, y, at + 1, y + len, ink);
        }
    };
    if (sub >= 2 && majorTwips > 0) {
        for (int32_t k = 1; k < 10000; ++k) {
            // Each distance is computed from zero, so rounding doesn't add up. With 567 twips in 4
            // parts the third tick is at 425, where adding a rounded 142 three times would give
            // 426.
            const int32_t d = MulDiv(majorTwips, k, sub);
            if (d >= extent) break;
            // Multiples of sub are the places of the numbers, so no tick is drawn there.
            if (k % sub != 0) tick(k, zero + Pix(d));
        }
        for (int32_t k = 1; k < 10000; ++k) {
            const int32_t d = MulDiv(majorTwips, k, sub);
            if (d >= room) break;
            if (k % sub != 0) tick(k, zero - Pix(d));
        }
    }
    SetMeasurementUnit(saved);
}

// Besides painting, this rebuilds the list of cell rectangles in Geometry, so the count is reset
// first. The first undefined value ends the boundary list.
void TRuler::DrawCellBoundaries(gdi::TCanvas& c) {
    int32_t L = 0, R = 0, W = 0;
    GetColumnOffsets(L, R, W);
    TRulerGeometry& g = Geometry;
    const gdi::TColorRef color = RulerColor(crRulerMargin, Snapshot.PrintPreview != 0);
    const int32_t origin = g.TextZone.Left + L;
    g.CellRectCount = 0;
    for (const auto& pair : Snapshot.CellBoundaries) {
        if (pair[0] == kRulerUndefined || pair[1] == kRulerUndefined) break;
        const int32_t l = origin + Pix(pair[0]);
        // Keeps a boundary at least one scaled pixel wide, so a very narrow or empty one stays
        // visible; the widened rectangle is also the one stored.
        const int32_t r = std::max(l + ScaleByUIFont(1), origin + Pix(pair[1]));
        const gdi::TRect rect{l, g.TextZone.Top, r, g.TextZone.Bottom};
        Fill(c, rect.Left, rect.Top, rect.Right, rect.Bottom, color);
        g.CellRects[static_cast<size_t>(g.CellRectCount++)] = rect;
    }
}

int32_t TRuler::ColumnStartPixels(int32_t column) const {
    int32_t geo[5] = {};
    GetColumnGeometry(Snapshot.SectionFormat, Snapshot.PageSetup, column, geo);
    return Pix(geo[clX]);
}

void TRuler::DrawColumnGaps(gdi::TCanvas& c) {
    const TSectionFormat& f = Snapshot.SectionFormat;
    const int32_t n = std::clamp(f[sfColumnCount], 1, MAX_COLUMNS);
    if (Snapshot.ViewMode != 0 || n < 2) return;
    const TRulerMetrics& m = RulerMetrics();
    const TRulerGeometry& g = Geometry;
    const bool preview = Snapshot.PrintPreview != 0;
    const gdi::TColorRef bg = RulerColor(crRulerBackground, preview);
    const gdi::TColorRef core = RulerColor(crRulerCore, preview);
    for (int32_t i = 0; i + 1 < n; ++i) {
        int32_t geo[5] = {};
        const int32_t width = GetColumnGeometry(f, Snapshot.PageSetup, i, geo);
        // A gap reaches from the end of column i to the start of the next, so n columns have n - 1
        // gaps.
        const int32_t l = g.TextZone.Left + Pix(geo[clX] + width);
        const int32_t r = g.TextZone.Left + ColumnStartPixels(i + 1);
        const int32_t t = g.TextZone.Top, b = g.TextZone.Bottom;
        Fill(c, l - m.GapEdge, t, l, b, bg);
        Fill(c, r, t, r + m.GapEdge, b, bg);
        Fill(c, l, t, r, b, RulerColor(crRulerMargin, preview));
        // The grip appears only for columns of unequal width, and only if it fits inside the gap.
        if (f[sfEqualColumns] == 0 && m.GripSize < r - l) {
            const int32_t gl = (l + r - m.GripSize) / 2;
            for (int32_t y = t + 2; y < b - 2; ++y)
                for (int32_t x = gl; x < gl + m.GripSize; ++x)
                    if (((x + y) & 1) == 0) c.SetPixel(x, y, core);
        }
        if (r - l > 2 * m.GripSize) {
            Fill(c, l + 3, t + 3, l + 5, b - 3, core);
            Fill(c, l + 5, t + 3, l + 6, b - 3, bg);
            Fill(c, r - 5, t + 3, r - 3, b - 3, core);
            Fill(c, r - 6, t + 3, r - 5, b - 3, bg);
        }
    }
}

// The left side needs both the first-line and left indents defined, since the first-line marker is
// their sum. It must return a reference to the member itself: DrawIndentMarkers compares addresses
// to learn whether the caret's format stood in.
const TParFormat& TRuler::IndentSource(bool right) const {
    const TParFormat& sel = Snapshot.SelectionFormat;
    const bool defined =
        right ? sel[paRightIndent] != kRulerUndefined
              : sel[paFirstIndent] != kRulerUndefined && sel[paLeftIndent] != kRulerUndefined;
    return defined ? sel : Snapshot.CaretFormat;
}

// The first-line indent is relative to the left indent: left 720 and first line -360 put marker 0
// at 360 and marker 1 at 720. The right marker is measured inwards from the column's right edge.
int32_t TRuler::MarkerPosition(uint8_t marker, const TParFormat& f) const {
    int32_t L = 0, R = 0, W = 0;
    GetColumnOffsets(L, R, W);
    const int32_t origin = Geometry.TextZone.Left + L;
    switch (marker) {
    case 0:
        return origin + Pix(Snapshot.CellTextLeft + f[paLeftIndent] + f[paFirstIndent]);
    case 1:
    case 2:
        return origin + Pix(Snapshot.CellTextLeft + f[paLeftIndent]);
    default:
        return Geometry.TextZone.Right - R - Pix(Snapshot.CellTextRight + f[paRightIndent]);
    }
}

void TRuler::DrawIndentMarkers(gdi::TCanvas& c) {
    const bool preview = Snapshot.PrintPreview != 0;
    const TParFormat& left = IndentSource(false);
    const TParFormat& right = IndentSource(true);
    const bool leftGrey = &left != &Snapshot.SelectionFormat;
    const bool rightGrey = &right != &Snapshot.SelectionFormat;
    // During a drag the starting position is drawn grey first and the dragged one last, so the
    // live marker stays on top where they overlap. Dragging any marker but 3 redraws both left
    // markers, as a change of left indent moves the two together.
    if (Mode.Kind == rdIndent) {
        const TParFormat &s = Mode.StartFormat, &d = Mode.DraggedFormat;
        if (Mode.Marker == 3) {
            DrawIndentMarker(c, 2, MarkerPosition(3, s), true, preview);
            DrawIndentMarker(c, 0, MarkerPosition(0, left), leftGrey, preview);
            DrawIndentMarker(c, 1, MarkerPosition(1, left), leftGrey, preview);
            DrawIndentMarker(c, 2, MarkerPosition(3, d), false, preview);
            return;
        }
        DrawIndentMarker(c, 0, MarkerPosition(0, s), true, preview);
        DrawIndentMarker(c, 1, MarkerPosition(1, s), true, preview);
        DrawIndentMarker(c, 2, MarkerPosition(3, right), rightGrey, preview);
        DrawIndentMarker(c, 0, MarkerPosition(0, d), false, preview);
        DrawIndentMarker(c, 1, MarkerPosition(1, d), false, preview);
        return;
    }
    DrawIndentMarker(c, 0, MarkerPosition(0, left), leftGrey, preview);
    DrawIndentMarker(c, 1, MarkerPosition(1, left), leftGrey, preview);
    DrawIndentMarker(c, 2, MarkerPosition(3, right), rightGrey, preview);
}

int32_t TRuler::TabTableIndex() const {
    const int32_t s = Snapshot.SelectionFormat[paTabs];
    return s == kRulerUndefined ? Snapshot.CaretFormat[paTabs] : s;
}

void TRuler::DrawTabMarks(gdi::TCanvas& c) {
    int32_t L = 0, R = 0, W = 0;
    GetColumnOffsets(L, R, W);
    const bool preview = Snapshot.PrintPreview != 0;
    const int32_t origin = Geometry.TextZone.Left + L;
    const int32_t bottom = Geometry.TextZone.Bottom;
    auto draw = [&](int32_t type, int32_t position, int32_t role) {
        const auto& glyph = RulerMetrics().TabGlyphs[static_cast<size_t>(std::clamp(type, 0, 4))];
        // The glyph's third value is the distance from its left edge to the point that marks the
        // stop, so that point, not the edge, lands on the position.
        const int32_t x = origin + Pix(Snapshot.CellTextLeft + position) - glyph[2];
        DrawTabGlyph(c, type, x, bottom, RulerColor(role, preview));
    };
    const TTabTable* table = TabManager() ? TabManager()->Table(TabTableIndex()) : nullptr;
    for (int32_t i = 0; table && i < table->Count(); ++i) {
        int32_t position = 0, align = 0, leader = 0;
        UnpackTabStop((*table)[i], position, align, leader);
        // The dragged stop leaves a grey mark where it started, and its live mark vanishes while
        // the drag would remove it. Its position comes from Mode, since the table still holds the
        // old one.
        if (Mode.Kind == rdTab && i == Mode.TabIndex) {
            draw(align, Mode.TabStart, crRulerGrayedTab);
            if (!Mode.TabRemoved) draw(align, Mode.TabPosition, crRulerTab);
            continue;
        }
        draw(align, position, crRulerTab);
    }
    if (PreviewShown) draw(FTabType, PreviewPosition, crRulerNewTab);
}

void TRuler::DrawDefaultTabMarks(gdi::TCanvas& c) {
    const TRulerMetrics& m = RulerMetrics();
    const int32_t tabs = TabTableIndex();
    const int32_t interval = Snapshot.DefaultTab;
    // Also rules out a zero interval before the division below, and skips marks that would stand
    // too close together to read.
    if (tabs == kRulerUndefined || interval <= 0 || Pix(interval) < m.LeastDefaultTabPixels) return;
    int32_t L = 0, R = 0, W = 0;
    GetColumnOffsets(L, R, W);
    int32_t last = 0;
    if (const TTabTable* table = TabManager() ? TabManager()->Table(tabs) : nullptr)
        for (int32_t packed : table->Stops())
            last = std::max(last, TabPosition(packed));
    const int32_t origin = Geometry.TextZone.Left + L;
    const gdi::TColorRef ink = RulerColor(crRulerText, Snapshot.PrintPreview != 0);
    const int32_t limit = W - Snapshot.CellTextLeft;
    // Default stops begin strictly after the last set stop, on a multiple of the interval: with an
    // interval of 720, a last stop at 1000 or at 720 both give 1440 as the first. Without set
    // stops, last is 0 and the first mark is at one interval.
    for (int32_t at = (last / interval + 1) * interval; at <= limit; at += interval) {
        const int32_t x = origin + Pix(Snapshot.CellTextLeft + at) - m.DefaultTabMarkWidth / 2;
        // These marks hang below the text zone, while the set stops stand on its bottom edge
        // inside it.
        const int32_t y = Geometry.TextZone.Bottom;
        Fill(c, x, y, x + m.DefaultTabMarkWidth, y + m.DefaultTabMarkHeight, ink);
    }
}

void TRuler::DrawTabButton(gdi::TCanvas& c) {
    const bool preview = Snapshot.PrintPreview != 0;
    const int32_t side = ScaleByUIFont(24);
    Fill(c, 0, 0, side, Height, RulerColor(crRulerBackground, preview));
    const int32_t sq = ScaleByUIFont(17), x = ScaleByUIFont(3), y = ScaleByUIFont(7) / 2;
    c.FrameRect({x, y, x + sq, y + sq}, RulerColor(crRulerMargin, preview));
    const gdi::TColorRef core = RulerColor(crRulerCore, preview);
    // The highlight follows the inside of the top, left and bottom edges.
    Fill(c, x + 1, y + 1, x + sq - 1, y + 2, core);
    Fill(c, x + 1, y + 1, x + 2, y + sq - 1, core);
    Fill(c, x + 1, y + sq - 2, x + sq - 1, y + sq - 1, core);
    const auto& glyph = RulerMetrics().TabGlyphs[static_cast<size_t>(std::clamp(FTabType, 0, 4))];
    // DrawTabGlyph takes the bottom edge, so half the glyph's height is added to the middle: with
    // a side of 24 and a height of 10, the glyph runs from 7 to 17.
    DrawTabGlyph(c, FTabType, (side - glyph[0]) / 2, (side + glyph[1]) / 2,
                 RulerColor(crRulerTab, preview));
}

} // namespace vel
