// What the pointer does on a ruler: the hit test, the tab-type button, a click that adds a
// tab stop, the drags of margins, indents, tab stops and columns, their release as one
// undoable change, cancelling, double clicks, hints and the new-tab preview.

#include "docwindow/Ruler.h"

#include "core/Units.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/DocHelpers.h"
#include "engine/model/Document.h"
#include "engine/ops/Operation.h"
#include "ui/Tabs.h"
#include "ui/WindowMetrics.h"

#include <algorithm>
#include <cstdlib>

namespace vel {

namespace {

// The right and bottom edges are excluded, so rectangles that touch share no pixel and an empty
// rectangle contains no point.
bool Inside(const gdi::TRect& r, gdi::TPoint p) {
    return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
}

// Null when there is no tab manager, so callers test the result before they read a stop.
const TTabTable* TableOf(int32_t index) {
    return TabManager() ? TabManager()->Table(index) : nullptr;
}

// Puts the value in place of the first "%s"; a text without one comes back unchanged.
std::string Replace(std::string text, const std::string& value) {
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

} // namespace

// own is the value the item had when the drag began, or kRulerUndefined when nothing is being
// moved, as for a new tab stop and its preview.
int32_t TRuler::Snap(int32_t value, int32_t own, bool alt) const {
    return SnapRulerPosition(value, own, nullptr, alt);
}

// Takes off the text zone's left edge and the caret column's offset in pixels before converting,
// so the result is negative left of the column. Inside a table cell the callers still subtract
// CellTextLeft. With 96 pixels per inch, a pointer 40 pixels right of the column's edge gives 40 *
// 15 = 600 twips.
int32_t TRuler::TextZonePointer(int32_t x) const {
    int32_t L = 0, R = 0, W = 0;
    GetColumnOffsets(L, R, W);
    return Twips(x - Geometry.TextZone.Left - L);
}

// ---------------------------------------------------------------------------------------
// Hit test

void TRuler::HitColumnGaps(gdi::TPoint p, TRulerHitInfo& info) const {
    // Runs after the zones and cell boundaries in HitTest and overwrites their hit; when the
    // pointer is near no gap, info stays as it was.
    const TSectionFormat& f = Snapshot.SectionFormat;
    // The clamp keeps the loop inside the column table whatever count the section format holds.
    // With fewer than two columns there is no gap to hit.
    const int32_t n = std::clamp(f[sfColumnCount], 1, MAX_COLUMNS);
    if (Snapshot.ViewMode != 0 || n < 2) return;
    const TRulerMetrics& m = RulerMetrics();
    const gdi::TRect& zone = Geometry.TextZone;
    for (int32_t i = 0; i + 1 < n; ++i) {
        int32_t geo[5] = {};
        const int32_t width = GetColumnGeometry(f, Snapshot.PageSetup, i, geo);
        // The gap runs from the end of column i to the start of column i + 1, both in ruler
        // pixels.
        const int32_t l = zone.Left + Pix(geo[clX] + width);
        const int32_t r = zone.Left + ColumnStartPixels(i + 1);
        // The rectangle reaches GapEdge pixels into both columns, so even a gap of zero width can
        // be grabbed.
        if (!Inside({l - m.GapEdge, zone.Top, r + m.GapEdge, zone.Bottom}, p)) continue;
        info.Gap = i;
        const int32_t centre = (l + r) / 2;
        // With the unscaled GripSize of 7 this spans centre - 4 up to, but not including, centre +
        // 5: nine pixels around the centre.
        const gdi::TRect grip{centre - (m.GripSize + 2) / 2, zone.Top + 2,
                              centre + (m.GripSize + 3) / 2, zone.Bottom - 2};
        // The left edge is tested first and wins where the two edge strips overlap in a narrow
        // gap. GrabOffset is the distance from the edge itself, so the edge doesn't jump to the
        // pointer on the first move.
        if (p.X < l + m.GapEdge) {
            info.Hit = rhGapLeftEdge;
            info.GrabOffset = p.X - l;
        } else if (p.X >= r - m.GapEdge) {
            info.Hit = rhGapRightEdge;
            // With equal columns one width can't change alone, so the grip exists only for columns
            // with their own widths; elsewhere the middle of the gap is a plain rhColumnGap.
            info.GrabOffset = p.X - r;
        } else if (f[sfEqualColumns] == 0 && Inside(grip, p)) {
            info.Hit = rhGapGrip;
            info.GrabOffset = p.X - centre;
        } else {
            info.Hit = rhColumnGap;
        }
        return;
    }
}

// Overwrites info when a marker is hit and leaves it alone otherwise. The order of the tests is
// the priority: where the right marker lies over the hanging one, the hanging one is taken.
void TRuler::HitIndentMarkers(gdi::TPoint p, TRulerHitInfo& info) const {
    const TRulerMetrics& m = RulerMetrics();
    // A marker 9 pixels wide gives half = 4, and the rectangle from centre - 4 to centre + 5
    // covers exactly those nine pixels.
    const int32_t half = m.MarkerWidth / 2;
    const TParFormat& left = IndentSource(false);
    auto test = [&](int32_t centre, int32_t top, int32_t bottom, TRulerHit hit) {
        if (!Inside({centre - half, top, centre + half + 1, bottom}, p)) return false;
        info.Hit = hit;
        info.GrabOffset = p.X - centre;
        return true;
    };
    // With the unscaled metrics and a UI scale of 1 this is 18 - 8 + 2 = 12. The first-line marker
    // then answers on rows 2 to 9, the hanging and right markers on 12 to 17 and the left box on
    // 18 to 23, so the three left markers can be told apart even at the same position.
    const int32_t hangTop = m.BandEnd - m.TriangleHeight + ScaleByUIFont(2);
    if (test(MarkerPosition(0, left), m.FirstLineTop, m.FirstLineTop + m.TriangleHeight,
             rhFirstIndent) ||
        test(MarkerPosition(1, left), hangTop, m.BandEnd, rhHangingIndent) ||
        test(MarkerPosition(2, left), m.BandEnd, m.BandEnd + m.LeftBoxHeight, rhLeftIndent))
        return;
    test(MarkerPosition(3, IndentSource(true)), hangTop, m.BandEnd, rhRightIndent);
}

// On the horizontal ruler the layers are tested from the bottom up and a later one replaces an
// earlier hit: zones and margin edges, cell boundaries, column gaps, indent markers. Tab stops
// come last but are tried only when no indent marker was hit. The press, the cursor, the hints and
// double clicks all go through here, so they agree on what lies under the pointer.
TRulerHitInfo TRuler::HitTest(gdi::TPoint p) const {
    TRulerHitInfo info;
    const TRulerMetrics& m = RulerMetrics();
    const TRulerGeometry& g = Geometry;
    if (vertical_) {
        // With white space hidden the vertical ruler reacts to nothing, except in Print Preview.
        if (Snapshot.HideWhiteSpace && !Snapshot.PrintPreview) return info;
        if (Inside(g.TopZone, p))
            info.Hit = rhTopMarginZone;
        else if (Inside(g.BottomZone, p))
            info.Hit = rhBottomMarginZone;
        else if (Inside(g.TextZone, p))
            info.Hit = rhTextBand;
        else if (p.Y >= g.TextZone.Top - m.MarginEdge && p.Y < g.TextZone.Top) {
            // The strip lies just outside the text zone and counts only where none of the three
            // zones tested above covers it. GrabOffset is negative here: a press 2 pixels above
            // the edge stores -2, and MouseMove subtracts it to get back to the edge.
            info.Hit = rhTopMarginEdge;
            info.GrabOffset = p.Y - g.TextZone.Top;
        } else if (p.Y >= g.TextZone.Bottom && p.Y < g.TextZone.Bottom + m.MarginEdge) {
            info.Hit = rhBottomMarginEdge;
            info.GrabOffset = p.Y - g.TextZone.Bottom;
        }
        return info;
    }
    // Tested before the rest, so the button wins over whatever part of the ruler reaches into the
    // corner.
    const int32_t button = ScaleByUIFont(24);
    if (Inside({0, 0, button, button}, p)) {
        info.Hit = rhTabButton;
        return info;
    }
    const bool print = Snapshot.ViewMode == 0;
    if (Inside(g.LeftZone, p)) {
        // The draft views have no page margins, so the areas beside the text hit nothing there.
        info.Hit = print ? rhLeftMarginZone : rhNone;
    } else if (Inside(g.RightZone, p)) {
        info.Hit = print ? rhRightMarginZone : rhNone;
    } else {
        if (Inside(g.TextColumn, p)) info.Hit = rhTextColumn;
        // Comes after the column test, so the text band wins where the two overlap.
        if (Inside(g.TextZone, p)) info.Hit = rhTextBand;
        const bool band = p.Y >= g.Band.Top && p.Y < g.Band.Bottom;
        // The margin edges answer only on the band's own rows; the strip is MarginEdge pixels wide
        // and lies outside the text zone.
        if (band && p.X >= g.TextZone.Left - m.MarginEdge && p.X < g.TextZone.Left) {
            info.Hit = rhLeftMarginEdge;
            info.GrabOffset = p.X - g.TextZone.Left;
        } else if (band && p.X >= g.TextZone.Right && p.X < g.TextZone.Right + m.MarginEdge) {
            info.Hit = rhRightMarginEdge;
            info.GrabOffset = p.X - g.TextZone.Right;
        }
    }
    // Goes backwards, so the later boundary wins where two rectangles overlap.
    for (int32_t k = g.CellRectCount - 1; k >= 0; --k)
        if (Inside(g.CellRects[static_cast<size_t>(k)], p)) {
            info.Hit = rhCellBoundary;
            break;
        }
    HitColumnGaps(p, info);
    // At the end of a table row there is no paragraph text to format, so neither indents nor tab
    // stops can be grabbed.
    if (Snapshot.AtRowEnd) return info;
    HitIndentMarkers(p, info);
    // Relies on the four indent hits standing together in TRulerHit, from rhFirstIndent to
    // rhRightIndent. A new value put between them would break this test and the marker number in
    // PressIndent.
    if (info.Hit >= rhFirstIndent && info.Hit <= rhRightIndent) return info;
    const int32_t index = TabTableIndex();
    const TTabTable* table = index >= 0 ? TableOf(index) : nullptr;
    int32_t L = 0, R = 0, W = 0;
    GetColumnOffsets(L, R, W);
    for (int32_t i = 0; table && i < table->Count(); ++i) {
        int32_t position = 0, align = 0, leader = 0;
        UnpackTabStop((*table)[i], position, align, leader);
        // The glyph table has five entries, so the clamp keeps an unexpected alignment from
        // reading past its end.
        const auto& glyph = m.TabGlyphs[static_cast<size_t>(std::clamp(align, 0, 4))];
        // glyph[2] is the column of the glyph that stands on the tab position. A centred tab at
        // pixel 200 has an 8 pixel glyph with anchor 3, so it covers pixels 197 to 204.
        const int32_t x = g.TextZone.Left + L + Pix(Snapshot.CellTextLeft + position) - glyph[2];
        if (Inside({x, g.TextZone.Bottom - glyph[1], x + glyph[0], g.TextZone.Bottom}, p)) {
            info.Hit = rhTabStop;
            // The index into the current tab table. The press, the hint and the Tabs dialog use it
            // to find the stop again, so it is valid only while that table stays the same.
            info.Tab = i;
            info.GrabOffset = p.X - x;
            break;
        }
    }
    return info;
}

// Margin and gap edges and the gap grip get a resize pointer; indent markers and tab stops keep
// the arrow although they can be dragged too.
int32_t TRuler::CursorAt(gdi::TPoint p) const {
    switch (HitTest(p).Hit) {
    case rhLeftMarginEdge:
    case rhRightMarginEdge:
    case rhGapLeftEdge:
    case rhGapGrip:
    case rhGapRightEdge:
        return 1;
    case rhTopMarginEdge:
    case rhBottomMarginEdge:
        return 2;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------------------
// The press

void TRuler::LButtonDown(gdi::TPoint p, bool /*alt*/) {
    // A press ends the new-tab preview. The flag is remembered so that the branches that otherwise
    // draw nothing can still repaint to take the preview away.
    const bool previewWasShown = PreviewShown;
    PreviewShown = false;
    const TRulerHitInfo info = HitTest(p);
    // MouseMove subtracts this from each pointer position of the drag that may follow.
    Mode.GrabOffset = info.GrabOffset;
    Mode.MarginPixelOffset = 0;
    Mode.TipText.clear();
    switch (info.Hit) {
    case rhTabButton:
        // Steps through the five types and returns from 4 to 0. The type is shared by the rulers
        // of all windows, so the repaint has to reach further than this one.
        FTabType = (FTabType + 1) % 5;
        host_->RepaintHorizontalRulers();
        host_->PlaySound(seRulerTabSwitch);
        return;
    case rhTextBand:
        // A click in the band adds the stop at once, on the press. No drag begins, so Mode.Kind
        // stays rdNone and the release changes nothing in the document.
        if (!vertical_ && !Snapshot.AtRowEnd)
            AddTabAt(p.X);
        else if (previewWasShown)
            host_->Repaint();
        return;
    case rhLeftMarginEdge:
    case rhRightMarginEdge:
    case rhTopMarginEdge:
    case rhBottomMarginEdge:
        PressMargin(info.Hit);
        return;
    case rhFirstIndent:
    case rhHangingIndent:
    case rhLeftIndent:
    case rhRightIndent:
        PressIndent(info.Hit);
        return;
    case rhTabStop: {
        Mode.Kind = rdTab;
        Mode.TabIndex = info.Tab;
        const TTabTable* table = TableOf(TabTableIndex());
        // ReleaseTab compares TabPosition with TabStart, so a press without a move must leave the
        // two equal.
        Mode.TabStart = Mode.TabPosition = table ? TabPosition((*table)[info.Tab]) : 0;
        Mode.TabRemoved = false;
        host_->SetCapture(true);
        int32_t L = 0, R = 0, W = 0;
        GetColumnOffsets(L, R, W);
        ShowDragTip(Geometry.TextZone.Left + L + Pix(Snapshot.CellTextLeft + Mode.TabStart));
        host_->Repaint();
        return;
    }
    case rhGapLeftEdge:
    case rhGapRightEdge:
    case rhGapGrip:
        PressGap(info);
        return;
    default:
        if (previewWasShown) host_->Repaint();
        return;
    }
}

// Builds a changed copy of the current table, registers it and applies its index as one operation;
// the registered table itself is not edited. Each refusal repaints, because LButtonDown has
// already dropped the preview and it must go from the screen.
void TRuler::AddTabAt(int32_t x) {
    const TTabTable* own = TableOf(TabTableIndex());
    // The limit is tested before the position, so in a full table the warning comes even for a
    // click on a place that already has a stop.
    if (own && own->Count() >= kMaxTabStops) {
        host_->Repaint();
        std::string text = "The Number of Tab Positions in a Tab Table cannot exceed %d.";
        text.replace(text.find("%d"), 2, std::to_string(kMaxTabStops));
        host_->ShowWarning(text);
        return;
    }
    int32_t L = 0, R = 0, W = 0;
    GetColumnOffsets(L, R, W);
    // Snapped exactly as in Hover, without a start value and with alt off, so the stop lands where
    // the preview stood.
    const int32_t p = Snap(TextZonePointer(x) - Snapshot.CellTextLeft, kRulerUndefined, false);
    // Stops live in (0, W], measured from the left edge of the cell or column text, with one stop
    // to a position.
    if (p <= 0 || p > W || (own && own->HasTabAt(p))) {
        host_->Repaint();
        return;
    }
    TTabTable table;
    if (own) table.Assign(*own);
    table.AddTab(PackTabStop(p, FTabType, tlNone));
    table.Sort();
    int32_t index = TabManager() ? TabManager()->RegisterTable(table) : -1;
    // The operation takes the default tab interval together with the table, so the document's
    // present interval is passed along with it.
    int32_t interval = doc_->DefaultTab;
    doc_->Perform(otFormatTabs, {&interval, &index});
    host_->PlaySound(seRulerPlaceTabStop);
    host_->Repaint();
}

// Records the margin in twips and the pixel distance from the page edge to the dragged edge.
// DragMargin adds only the pixels moved since the press to MarginStart, so rounding to pixels
// can't shift a margin that has not moved.
void TRuler::PressMargin(TRulerHit hit) {
    const TRulerSnapshot& s = Snapshot;
    const TPageSetup& ps = s.PageSetup;
    const TRulerGeometry& g = Geometry;
    Mode.Kind = rdMargin;
    int32_t tip = 0;
    switch (hit) {
    case rhLeftMarginEdge:
        Mode.MarginSide = 0;
        Mode.MarginStart = ps[psLeft];
        Mode.MarginPixelOffset = g.TextZone.Left - g.Band.Left;
        tip = g.TextZone.Left;
        break;
    case rhRightMarginEdge:
        Mode.MarginSide = 1;
        Mode.MarginStart = ps[psRight];
        Mode.MarginPixelOffset = g.Band.Right - g.TextZone.Right;
        tip = g.TextZone.Right;
        break;
    case rhTopMarginEdge:
        Mode.MarginSide = 2;
        Mode.MarginPixelOffset = g.TextZone.Top - g.Band.Top;
        Mode.MarginStart = ps[psTop];
        // While a footer is edited, the top edge of its text zone is the page's bottom margin. It
        // is measured from the bottom of the page, so the pixel offset comes from psBottom and not
        // from the band's top.
        if (s.EditedStory == esFooter) {
            Mode.MarginStart = ps[psBottom];
            Mode.MarginPixelOffset = Pix(ps[psBottom]);
        } else if (s.EditedStory == esHeader) {
            // The top edge of an edited header is its distance from the page's top edge, not the
            // top margin.
            Mode.MarginStart = ps[psHeaderDistance];
        }
        tip = g.TextZone.Top;
        break;
    default:
        Mode.MarginSide = 3;
        Mode.MarginPixelOffset = g.Band.Bottom - g.TextZone.Bottom;
        Mode.MarginStart = ps[psBottom];
        // The mirror image of the footer case above: the bottom edge of an edited header is the
        // page's top margin, measured from the top of the page.
        if (s.EditedStory == esHeader) {
            Mode.MarginStart = ps[psTop];
            Mode.MarginPixelOffset = Pix(ps[psTop]);
        } else if (s.EditedStory == esFooter) {
            Mode.MarginStart = ps[psFooterDistance];
        }
        tip = g.TextZone.Bottom;
        break;
    }
    // Equal values tell ReleaseMargin that nothing was changed, which covers a press without a
    // move.
    Mode.MarginValue = Mode.MarginStart;
    host_->SetCapture(true);
    ShowDragTip(tip);
}

void TRuler::PressIndent(TRulerHit hit) {
    Mode.Kind = rdIndent;
    // The indent hits follow one another in the enum in marker order, so the difference gives 0
    // first-line, 1 hanging, 2 left box, 3 right.
    Mode.Marker = static_cast<uint8_t>(hit - rhFirstIndent);
    // StartFormat stays fixed for the whole drag as the base for snapping and limits;
    // DraggedFormat takes the moves and is what ReleaseIndent applies.
    Mode.StartFormat = Mode.DraggedFormat = IndentSource(hit == rhRightIndent);
    host_->SetCapture(true);
    ShowDragTip(MarkerPosition(Mode.Marker, Mode.StartFormat));
}

// Keeps the widths of both columns beside the gap as they were at the press. The drag methods work
// from these start values on each move, so rounding doesn't add up. HitColumnGaps reports only
// gaps that have a column after them, so Gap + 1 exists.
void TRuler::PressGap(const TRulerHitInfo& info) {
    Mode.Kind = info.Hit == rhGapGrip ? rdColumnMove : rdColumnSpacing;
    Mode.RightEdge = info.Hit == rhGapRightEdge;
    Mode.Column = info.Gap;
    int32_t a[5] = {}, b[5] = {};
    Mode.WidthStart = GetColumnGeometry(Snapshot.SectionFormat, Snapshot.PageSetup, info.Gap, a);
    Mode.GapStart = a[clGap];
    Mode.NextWidthStart =
        GetColumnGeometry(Snapshot.SectionFormat, Snapshot.PageSetup, info.Gap + 1, b);
    Mode.GapValue = Mode.GapStart;
    Mode.WidthValue = Mode.WidthStart;
    Mode.NextWidthValue = Mode.NextWidthStart;
    host_->SetCapture(true);
    const int32_t l = Geometry.TextZone.Left + Pix(a[clX] + a[clWidth]);
    const int32_t r = Geometry.TextZone.Left + Pix(b[clX]);
    // The tip stands on what is held: the middle of the gap for a column move, otherwise the
    // dragged edge.
    ShowDragTip(Mode.Kind == rdColumnMove ? (l + r) / 2 : (Mode.RightEdge ? r : l));
}

// ---------------------------------------------------------------------------------------
// Moves

void TRuler::MouseMove(gdi::TPoint p, bool alt) {
    if (Mode.Kind == rdNone) return;
    // Gives the position of the grabbed item itself, along the ruler's own direction.
    const int32_t along = (vertical_ ? p.Y : p.X) - Mode.GrabOffset;
    switch (Mode.Kind) {
    case rdMargin:
        DragMargin(along, alt);
        break;
    case rdIndent:
        DragIndent(along, alt);
        break;
    case rdTab:
        // The vertical position goes in unchanged, because pulling a stop up or down off the ruler
        // removes it.
        DragTab({along, p.Y}, alt);
        break;
    case rdColumnSpacing:
        DragColumnSpacing(along, alt);
        break;
    case rdColumnMove:
        DragColumnMove(along, alt);
        break;
    default:
        break;
    }
    if (Mode.Kind != rdNone) host_->CheckAutoScroll(p, alt);
}

// Changes the page setup in the ruler's snapshot and recomputes the geometry from it; the document
// is untouched until ReleaseMargin. d is the pixel distance from the page edge the margin is
// measured from, v the resulting length in twips.
void TRuler::DragMargin(int32_t pos, bool alt) {
    TRulerSnapshot& s = Snapshot;
    TPageSetup& ps = s.PageSetup;
    const TRulerGeometry& g = Geometry;
    const int32_t H = ps[psHeight], Wp = ps[psWidth];
    int32_t d = 0;
    switch (Mode.MarginSide) {
    case 0:
        d = pos - g.Band.Left;
        break;
    case 1:
        d = g.Band.Right - pos;
        break;
    case 2:
        // While the footer is edited this edge is the bottom margin, so the distance runs up from
        // the page's bottom.
        d = s.EditedStory == esFooter ? g.Band.Bottom - pos : pos - g.Band.Top;
        break;
    default:
        d = s.EditedStory == esHeader ? pos - g.Band.Top : g.Band.Bottom - pos;
        break;
    }
    int32_t v = 0;
    // A pointer beyond the page edge gives a margin of 0.
    if (d >= 0) {
        // Example with 96 pixels per inch: a left margin of 1800 twips starts at offset 120; with
        // the edge at d = 130 the margin is 1800 + 10 * 15 = 1950 twips before snapping.
        v = Mode.MarginPixelOffset != 0 ? Mode.MarginStart + Twips(d - Mode.MarginPixelOffset)
                                        : Twips(d);
        v = std::max(0, Snap(v, Mode.MarginStart, alt));
    }
    int32_t* target = nullptr;
    bool store = true;
    switch (Mode.MarginSide) {
    case 0:
        // Keeps kRulerMinTextWidth between the margins: on a page 12240 twips wide with a right
        // margin of 1800, the left margin stops at 12240 - 1800 - 180 = 10260.
        v = std::min(v, Wp - ps[psRight] - kRulerMinTextWidth);
        target = &ps[psLeft];
        break;
    case 1:
        v = std::min(v, Wp - ps[psLeft] - kRulerMinTextWidth);
        target = &ps[psRight];
        break;
    case 2:
        if (s.EditedStory == esFooter) {
            v = std::min(v, H - ps[psTop] - kRulerMinTextWidth);
            target = &ps[psBottom];
            // A bottom margin smaller than the footer's distance would leave no room for the
            // footer, so the snapshot keeps its last value. MarginValue still takes v, and
            // ReleaseMargin decides what becomes of it.
            store = v >= ps[psFooterDistance];
        } else if (s.EditedStory == esHeader) {
            // A header may start no lower than 40 percent of the page height: 6336 twips on a page
            // of 15840.
            v = std::min(v, H * 40 / 100);
            target = &ps[psHeaderDistance];
        } else {
            v = std::min(v, H - ps[psBottom] - kRulerMinTextWidth);
            target = &ps[psTop];
        }
        break;
    default:
        if (s.EditedStory == esHeader) {
            v = std::min(v, H - ps[psBottom] - kRulerMinTextWidth);
            target = &ps[psTop];
            store = v >= ps[psHeaderDistance];
        } else if (s.EditedStory == esFooter) {
            v = std::min(v, H * 40 / 100);
            target = &ps[psFooterDistance];
        } else {
            v = std::min(v, H - ps[psTop] - kRulerMinTextWidth);
            target = &ps[psBottom];
        }
        break;
    }
    // The upper limits above can fall below zero on a very small page, so the lower bound is
    // applied once more.
    v = std::max(0, v);
    if (store && *target != v) {
        *target = v;
        host_->PlaySound(seRulerChangeMargin);
    }
    // The text width depends on the side margins, and the column geometry is computed from it, so
    // it must be right before the columns are fitted and the geometry is computed.
    ps[psTextWidth] = std::max(0, ps[psWidth] - ps[psLeft] - ps[psRight]);
    // Columns with their own widths don't follow the text width by themselves, so they are
    // refitted to it.
    if (s.SectionFormat[sfEqualColumns] == 0) FitColumnWidths(s.SectionFormat, ps);
    Mode.MarginValue = v;
    ComputeGeometry(Width, Height);
    host_->Repaint();
    // g refers to Geometry, so these are the edges just recomputed and the tip stands at the
    // margin's new place.
    const int32_t sides[4] = {g.TextZone.Left, g.TextZone.Right, g.TextZone.Top, g.TextZone.Bottom};
    ShowDragTip(sides[Mode.MarginSide & 3]);
}

// All positions are twips from the caret column's left edge. The moves go into Mode.DraggedFormat,
// which starts as a copy of the format at the press.
void TRuler::DragIndent(int32_t x, bool alt) {
    int32_t L = 0, R = 0, W = 0;
    GetColumnOffsets(L, R, W);
    const TParFormat& S = Mode.StartFormat;
    TParFormat& D = Mode.DraggedFormat;
    const TParFormat before = D;
    const int32_t p = TextZonePointer(x);
    const int32_t M = Snapshot.PageSetup[psLeft], Mr = Snapshot.PageSetup[psRight];
    // Whatever moves, the line keeps some text between its indents.
    const int32_t rightLimit = W - D[paRightIndent] - kRulerMinTextWidth;
    switch (Mode.Marker) {
    case 0: {
        // The first-line indent is stored relative to the left indent, but the marker's place on
        // the ruler is what snaps. With a left indent of 720 and the marker snapped at 1440, the
        // stored value is 1440 - 720 = 720.
        int32_t f = Snap(p - Snapshot.CellTextLeft, S[paLeftIndent] + S[paFirstIndent], alt) -
                    S[paLeftIndent];
        // The first line may start from the page's left edge, which is -M seen from the text, up
        // to the column's width W; the next step also keeps the least text width before the right
        // indent.
        if (S[paLeftIndent] + f > W)
            f = W - S[paLeftIndent];
        else if (S[paLeftIndent] + f < -M)
            f = -(M + S[paLeftIndent]);
        f = std::min(f, rightLimit - S[paLeftIndent]);
        D[paFirstIndent] = f;
        break;
    }
    case 1:
    case 2: {
        int32_t l = std::clamp(Snap(p - Snapshot.CellTextLeft, S[paLeftIndent], alt), -M, W);
        // The left box carries the first line along, so a positive first-line indent reaches the
        // right limit first and has to be counted. The hanging marker leaves the first line where
        // it is.
        const int32_t first = Mode.Marker == 1 ? 0 : std::max(0, D[paFirstIndent]);
        l = std::min(l, rightLimit - first);
        // Keeps the first line in place while the left indent moves: with left 720 and first 0, a
        // drag to 1080 gives first = 720 + 0 - 1080 = -360, and the first line still starts at
        // 720. It needs the old left indent, so it must run before the next assignment.
        if (Mode.Marker == 1) D[paFirstIndent] = D[paLeftIndent] + D[paFirstIndent] - l;
        D[paLeftIndent] = l;
        break;
    }
    default: {
        // The right indent grows leftwards from the right edge of the column or cell text, hence W
        // - p. Negative values reach into the right margin, at most by its width.
        int32_t r = std::clamp(Snap(W - p - Snapshot.CellTextRight, S[paRightIndent], alt), -Mr, W);
        // The line that starts furthest right sets the limit: the first line with a positive
        // first-line indent, the others with a negative one.
        const int32_t textLeft = std::max(D[paLeftIndent], D[paLeftIndent] + D[paFirstIndent]);
        r = std::min(r, W - textLeft - kRulerMinTextWidth);
        D[paRightIndent] = r;
        break;
    }
    }
    // Compares whole formats, so moves that snap to the same place stay silent.
    if (!(before == D)) host_->PlaySound(seRulerDragBox);
    host_->Repaint();
    ShowDragTip(MarkerPosition(Mode.Marker, D));
}

// Inside the keep area the stop follows the pointer; outside it, or at or left of zero, it is
// marked as removed. Both are only notes in Mode: the table changes in ReleaseTab, and coming back
// into the area brings the stop back.
void TRuler::DragTab(gdi::TPoint p, bool alt) {
    int32_t L = 0, R = 0, W = 0;
    GetColumnOffsets(L, R, W);
    gdi::TRect keep = Geometry.TabKeepArea;
    // The area begins at the caret column's left edge, not at that of the text zone.
    keep.Left += L;
    const int32_t t = Snap(TextZonePointer(p.X) - Snapshot.CellTextLeft, Mode.TabStart, alt);
    const TTabTable* table = TableOf(TabTableIndex());
    if (Inside(keep, p) && t > 0) {
        const int32_t at = table ? table->IndexOfPosition(t) : -1;
        // A place held by another stop is refused and the dragged one stays at its last valid
        // position, since two stops can't share one. Its own old place is in the table too, so
        // that index is allowed.
        if (at == -1 || at == Mode.TabIndex) {
            if (t != Mode.TabPosition || Mode.TabRemoved) host_->PlaySound(seRulerDragTabStop);
            Mode.TabPosition = t;
            Mode.TabRemoved = false;
            ShowDragTip(Geometry.TextZone.Left + L + Pix(Snapshot.CellTextLeft + t));
        }
    } else {
        Mode.TabRemoved = true;
        // This also forgets the last tip, so ShowDragTip shows it again when the stop returns,
        // even to the same position.
        HideGuideLines();
        host_->ShowTip({}, 0, false);
    }
    host_->Repaint();
}

// With equal columns one spacing serves all gaps and the best one is searched for. Otherwise only
// this gap changes, and the column on the dragged side gives or takes the width.
void TRuler::DragColumnSpacing(int32_t x, bool alt) {
    TSectionFormat& f = Snapshot.SectionFormat;
    const TPageSetup& ps = Snapshot.PageSetup;
    const int32_t i = Mode.Column;
    const int32_t n = std::clamp(f[sfColumnCount], 1, MAX_COLUMNS);
    const int32_t pp = Twips(x - Geometry.TextZone.Left);
    const int32_t w = Mode.WidthStart, g = Mode.GapStart, next = Mode.NextWidthStart;
    int32_t geo[5] = {};
    GetColumnGeometry(f, ps, i, geo);
    const int32_t xi = geo[clX];
    if (f[sfEqualColumns] != 0) {
        const int32_t text = ps[psTextWidth];
        // Computes where the dragged edge would stand with a given spacing, on a copy of the
        // format, so trying out values changes nothing.
        auto boundary = [&](int32_t spacing) {
            TSectionFormat trial = f;
            trial[sfColumnGap] = spacing;
            int32_t out[5] = {};
            GetColumnGeometry(trial, ps, Mode.RightEdge ? i + 1 : i, out);
            return Mode.RightEdge ? out[clX] : out[clX] + out[clWidth];
        };
        // Every column keeps its least width: the spacing stops before eating it.
        auto fits = [&](int32_t spacing) {
            // The width left after n - 1 gaps is shared by n columns. With 9360 twips of text and
            // three columns the largest spacing is 3600: (9360 - 7200) / 3 = 720.
            return (text - spacing * (n - 1)) / n >= kRulerMinColumnWidth;
        };
        // At least 1, because it divides the text width below.
        const int32_t s = std::max(1, RulerGridTwips(Snapshot.Unit));
        int32_t best = g;
        // A new spacing changes all the columns, so the edge doesn't move by the same amount as
        // the spacing. Each fitting multiple of the grid is therefore tried, and the one whose
        // edge lies nearest the pointer is taken; the spacing from the press stays unless another
        // is strictly nearer.
        int32_t nearest = std::abs(boundary(g) - pp);
        for (int32_t k = text / s; k >= 0; --k) {
            const int32_t candidate = k * s;
            if (!fits(candidate)) continue;
            const int32_t distance = std::abs(boundary(candidate) - pp);
            if (distance < nearest) {
                nearest = distance;
                best = candidate;
            }
        }
        f[sfColumnGap] = best;
    } else if (Mode.RightEdge) {
        // Column i stays fixed, and the gap and the next column share g + next, of which the gap
        // gets at most four fifths before snapping. With a gap of 720 and a next width of 4320, a
        // gap of 1000 leaves 4040 for the next column.
        const int32_t gap = Snap(std::max(0, std::min((g + next) * 4 / 5, pp - xi - w)), g, alt);
        if (gap != f.Column(i, clGap)) {
            f.Column(i, clGap) = gap;
            f.Column(i + 1, clWidth) = g + next - gap;
        }
    } else {
        // The next column's start at xi + w + g stays fixed; a pointer further left widens the gap
        // and narrows column i by the same amount.
        const int32_t gap = Snap(std::max(0, std::min((w + g) * 4 / 5, w + xi + g - pp)), g, alt);
        if (gap != f.Column(i, clGap)) {
            f.Column(i, clWidth) = w + g - gap;
            f.Column(i, clGap) = gap;
        }
    }
    // Read back from the format, so both ways of changing it end in the same values for the tip
    // and for the test in ReleaseColumns.
    int32_t now[5] = {}, after[5] = {};
    GetColumnGeometry(f, ps, i, now);
    GetColumnGeometry(f, ps, i + 1, after);
    if (now[clGap] != Mode.GapValue) {
        Mode.GapValue = now[clGap];
        host_->PlaySound(seRulerChangeMargin);
        ShowDragTip(Geometry.TextZone.Left +
                    Pix(Mode.RightEdge ? after[clX] : now[clX] + now[clWidth]));
        host_->Repaint();
    }
}

// Moves the gap between two columns without changing its width: what column i gains the next one
// loses, so their sum stays w + n.
void TRuler::DragColumnMove(int32_t x, bool alt) {
    TSectionFormat& f = Snapshot.SectionFormat;
    const int32_t i = Mode.Column;
    const int32_t pp = Twips(x - Geometry.TextZone.Left);
    const int32_t w = Mode.WidthStart, g = Mode.GapStart, n = Mode.NextWidthStart;
    int32_t geo[5] = {};
    GetColumnGeometry(f, Snapshot.PageSetup, i, geo);
    // The pointer holds the gap's middle, so half the gap comes off. With w = 4000, g = 700 and n
    // = 3000, a pointer 4850 twips from the column's start gives 4500 before snapping, and 2500
    // for the neighbour. The lower bound is the smaller of 720 and w, so a column that is already
    // narrower isn't forced wider.
    int32_t c = Snap(std::max(std::min(kRulerMinColumnWidth, w), pp - g / 2 - geo[clX]), w, alt);
    // Keeps the neighbour's least width in the same way; if it is already below 720, column i
    // can't grow at all.
    c = std::min(std::max(w + n - kRulerMinColumnWidth, w), c);
    Mode.WidthValue = c;
    Mode.NextWidthValue = w + n - c;
    if (f.Column(i, clWidth) == c) return;
    host_->PlaySound(seRulerChangeMargin);
    f.Column(i, clWidth) = c;
    f.Column(i + 1, clWidth) = w + n - c;
    ShowDragTip(Geometry.TextZone.Left + Pix(geo[clX] + c + g / 2));
    host_->Repaint();
}

// ---------------------------------------------------------------------------------------
// The release and cancelling

void TRuler::LButtonUp() {
    // Read before the release, because the release methods end the drag through the host and reset
    // Mode.Kind.
    const bool dragged = Mode.Kind != rdNone;
    switch (Mode.Kind) {
    case rdMargin:
        ReleaseMargin();
        break;
    case rdIndent:
        ReleaseIndent();
        break;
    case rdTab:
        ReleaseTab();
        break;
    case rdColumnSpacing:
    case rdColumnMove:
        ReleaseColumns();
        break;
    default:
        // No drag was on, so only the window's caret state has to be brought up to date.
        host_->NoteCaretVisibility();
        break;
    }
    // Whatever the window's cancel reached, the drag is over now, and the ruler shows the
    // document as the release left it.
    if (Mode.Kind != rdNone) CancelMode();
    if (dragged) {
        Painted = false;
        Refresh(lastViewRect_);
    }
}

// Turns the dragged value into a request that sets a single margin and applies it to the caret's
// section, widened to its section group.
void TRuler::ReleaseMargin() {
    if (Mode.MarginValue == Mode.MarginStart) {
        host_->CancelDocumentModes();
        return;
    }
    const TRulerSnapshot s = Snapshot;
    const TPageSetup& ps = s.PageSetup;
    TSectionSettings settings;
    settings.Kind = TSectionSettings::PageSetupKind;
    // The words left undefined mark what the request doesn't change, so only the dragged margin is
    // carried over.
    settings.PageSetup.W.fill(kRulerUndefined);
    // The snapshot has the side margins of mirrored pages exchanged on pages of odd index, so they
    // must be changed back: the left edge dragged on such a page is the document's right margin.
    const bool swapped = ps.MirrorMargins() && (s.Caret.Page & 1);
    const int32_t v = Mode.MarginValue, start = Mode.MarginStart;
    switch (Mode.MarginSide) {
    case 0:
        settings.PageSetup[swapped ? psRight : psLeft] = v;
        break;
    case 1:
        settings.PageSetup[swapped ? psLeft : psRight] = v;
        break;
    case 2:
        // A margin dragged below the footer's distance falls back to the value from the press.
        // Equal to the distance counts only when the margin came down to it: with the distance at
        // 720 and a start of 1440, 720 is accepted and 700 gives 1440 again.
        if (s.EditedStory == esFooter)
            settings.PageSetup[psBottom] =
                v > ps[psFooterDistance] || (v == ps[psFooterDistance] && v < start) ? v : start;
        else
            settings.PageSetup[s.EditedStory == esHeader ? psHeaderDistance : psTop] = v;
        break;
    default:
        if (s.EditedStory == esHeader)
            settings.PageSetup[psTop] =
                v > ps[psHeaderDistance] || (v == ps[psHeaderDistance] && v < start) ? v : start;
        else
            settings.PageSetup[s.EditedStory == esFooter ? psFooterDistance : psBottom] = v;
        break;
    }
    // The cancel comes back to this ruler's CancelMode. With the no-refresh bit set, that ends the
    // drag but keeps the dragged snapshot, so the old margins don't flash up before the change is
    // applied.
    State |= 1;
    host_->CancelDocumentModes();
    State &= static_cast<uint8_t>(~1);
    TDocRange range{}, widened{};
    if (const TSection* section = doc_->GetSectionOfParagraph(doc_->Caret.Par)) {
        range.Start = {section->FirstParagraph, 0, 0, 0};
        range.End = {section->LastParagraph, 0, 0, 0};
    }
    doc_->ExpandRangeToSectionGroups(range, widened);
    doc_->ApplySectionSettingsToScope(asThisSection, &widened, settings);
}

// Copies the dragged format first, then ends the drag with the no-refresh bit set, as
// ReleaseMargin does, and applies the indents to the selected paragraphs or the caret's one.
void TRuler::ReleaseIndent() {
    const TParFormat D = Mode.DraggedFormat;
    const uint8_t marker = Mode.Marker;
    State |= 1;
    host_->CancelDocumentModes();
    State &= static_cast<uint8_t>(~1);
    TParFormat request = UndefinedParFormat;
    // The hanging marker changes both values, so the left-hand markers send both. The other words
    // stay undefined, so paragraphs that differ in them keep their own.
    if (marker < 3) {
        request[paFirstIndent] = D[paFirstIndent];
        request[paLeftIndent] = D[paLeftIndent];
    } else {
        request[paRightIndent] = D[paRightIndent];
    }
    TPooledFragment fragment(doc_->CopySelectionOrCaretParagraph());
    // Perform records no step when every paragraph has these indents already.
    doc_->Perform(otFormatParagraphs, {fragment.get(), nullptr, &request});
}

void TRuler::ReleaseTab() {
    const TTabTable* own = TableOf(TabTableIndex());
    // The table is looked up again at the release, so the index is tested against its present size
    // before it is used.
    if (own && own->Count() > Mode.TabIndex &&
        (Mode.TabRemoved || Mode.TabPosition != Mode.TabStart)) {
        int32_t position = 0, align = 0, leader = 0;
        UnpackTabStop((*own)[Mode.TabIndex], position, align, leader);
        TTabTable table;
        table.Assign(*own);
        // The stop is deleted at its old position and, unless it was dragged off, added at the new
        // one with its own alignment and leader. Sorting is needed because it may have passed
        // other stops.
        table.DeleteTabAt(position);
        if (!Mode.TabRemoved) table.AddTab(PackTabStop(Mode.TabPosition, align, leader));
        table.Sort();
        int32_t index = TabManager()->RegisterTable(table);
        int32_t interval = doc_->DefaultTab;
        doc_->Perform(otFormatTabs, {&interval, &index});
        host_->PlaySound(seRulerPlaceTabStop);
    }
    // Comes after the change, and the no-refresh bit isn't set here, so the snapshot that
    // CancelMode takes already shows the new table.
    host_->CancelDocumentModes();
}

void TRuler::ReleaseColumns() {
    const bool changed = Mode.Kind == rdColumnSpacing ? Mode.GapValue != Mode.GapStart
                                                      : Mode.WidthValue != Mode.WidthStart;
    if (!changed) {
        host_->CancelDocumentModes();
        return;
    }
    TSectionSettings settings;
    settings.Kind = TSectionSettings::SectionFormatKind;
    // Takes the whole dragged format before the drag ends, since ending it can replace the
    // snapshot.
    settings.Format = Snapshot.SectionFormat;
    settings.Format[sfBreakType] = 255; // keeps each section's own break
    State |= 1;
    host_->CancelDocumentModes();
    State &= static_cast<uint8_t>(~1);
    TSectionFormat shared;
    doc_->GetSelectionSectionFormat(shared);
    const bool selection = doc_->Selection && !doc_->Selection->IsEmpty();
    // The change goes to all selected sections only if the caret lies in the selection's first
    // fragment, in the main story, and the sections agree on the number of columns. In any other
    // case just the caret's section changes, so widths made for one column count aren't put on
    // another.
    const bool caretInside =
        selection && PosInFragmentInclusive(doc_->Caret, doc_->Selection->GetItem(0));
    const bool mainStory = doc_->GetStoryOfParagraph(doc_->Caret.Par) == 0;
    const int32_t scope =
        shared[sfColumnCount] != kRulerUndefined && selection && caretInside && mainStory
            ? asSelectedSections
            : asThisSection;
    doc_->ApplySectionSettingsToScope(scope, nullptr, settings);
}

void TRuler::CancelMode() {
    // The preview goes even when no drag is on.
    if (PreviewShown) {
        PreviewShown = false;
        host_->Repaint();
    }
    if (Mode.Kind == rdNone) return;
    host_->ShowTip({}, 0, false);
    // Cleared before the snapshot is retaken and the capture released, so a cancel that comes back
    // through the host finds no drag and returns.
    Mode.Kind = rdNone;
    if (!(State & 1)) {
        // Dropping the snapshot throws away the dragged values, and the refresh reads the document
        // again. During a release the bit is set and this is skipped.
        Snapshot = TRulerSnapshot{};
        Painted = false;
        Refresh(lastViewRect_);
    }
    HideGuideLines();
    host_->SetCapture(false);
}

// Takes away what is shown but leaves the drag running; the next ShowDragTip puts the tip and the
// lines back.
void TRuler::EndFeedback() {
    HideGuideLines();
    if (Mode.Kind != rdNone) host_->ShowTip({}, 0, false);
}

// ---------------------------------------------------------------------------------------
// The value tip and the guide lines

void TRuler::ShowDragTip(int32_t position) {
    std::string text;
    switch (Mode.Kind) {
    case rdMargin:
        text = FormatMeasurement(Mode.MarginValue);
        break;
    case rdIndent:
        text = FormatMeasurement(Mode.Marker == 0   ? Mode.DraggedFormat[paFirstIndent]
                                 : Mode.Marker == 3 ? Mode.DraggedFormat[paRightIndent]
                                                    : Mode.DraggedFormat[paLeftIndent]);
        break;
    case rdTab:
        text = FormatMeasurement(Mode.TabPosition);
        break;
    case rdColumnSpacing:
        text = FormatMeasurement(Mode.GapValue);
        break;
    case rdColumnMove:
        text =
            FormatMeasurement(Mode.WidthValue) + "     " + FormatMeasurement(Mode.NextWidthValue);
        break;
    default:
        return;
    }
    // Pointer moves that change neither place nor text stop here, which spares the host needless
    // redrawing.
    if (Mode.GuideShown && Mode.GuidePosition == position && Mode.TipText == text) return;
    // The tip and the lines move to their new place: the window takes the old ones away as
    // it shows the new, so nothing is hidden and shown again on every step.
    host_->ShowTip(text, position, Mode.Kind == rdColumnMove);
    Mode.GuideShown = true;
    Mode.GuidePosition = position;
    Mode.TipText = text;
    // In a column move two thin lines mark the gap's edges around the middle line. A gap of 720
    // twips puts them 24 pixels to either side with 96 pixels per inch; at 3 pixels or fewer they
    // would run into the middle line and are left out.
    const int32_t thin = Pix(Mode.GapStart / 2);
    if (Mode.Kind == rdColumnMove && thin > 3) {
        Mode.ExtraGuides[0] = position - thin;
        Mode.ExtraGuides[1] = position + thin;
    } else {
        Mode.ExtraGuides[0] = Mode.ExtraGuides[1] = kRulerUndefined;
    }
    host_->ShowGuides(position, Mode.ExtraGuides[0], Mode.ExtraGuides[1]);
}

void TRuler::HideGuideLines() {
    if (!Mode.GuideShown) return;
    // The flag and the text are what ShowDragTip compares with, so clearing them makes the next
    // tip appear for certain.
    Mode.GuideShown = false;
    Mode.TipText.clear();
    host_->HideGuides();
}

// ---------------------------------------------------------------------------------------
// Double clicks, hints and the new-tab preview

void TRuler::DoubleClick(gdi::TPoint p) {
    const TRulerHitInfo info = HitTest(p);
    if (vertical_) {
        host_->ExecuteCommand(PageSettingsCommand);
        return;
    }
    switch (info.Hit) {
    case rhTabButton:
        // Does the same as a press on the button, so quick repeated clicks keep stepping through
        // the types.
        FTabType = (FTabType + 1) % 5;
        host_->RepaintHorizontalRulers();
        host_->PlaySound(seRulerTabSwitch);
        return;
    case rhTextBand:
    case rhTabStop:
    case rhTextColumn:
        // Passes the index of the stop under the pointer, or kRulerUndefined when the pointer is
        // beside the stops.
        host_->ExecuteCommandWithParam(TabsDialogCommand, std::any(TTabParam{info.Tab}));
        return;
    case rhFirstIndent:
    case rhHangingIndent:
    case rhLeftIndent:
    case rhRightIndent:
        host_->ExecuteCommand(ParagraphCommand);
        return;
    case rhColumnGap:
    case rhGapLeftEdge:
    case rhGapGrip:
    case rhGapRightEdge:
        host_->ExecuteCommand(ColumnsCommand);
        return;
    case rhCellBoundary:
        host_->ExecuteCommand(TablePropertiesCommand);
        return;
    default:
        host_->ExecuteCommand(PageSettingsCommand);
        return;
    }
}

std::string TRuler::HintText(gdi::TPoint p) const {
    const TRulerSnapshot& s = Snapshot;
    const TPageSetup& ps = s.PageSetup;
    // On mirrored pages of odd index the left margin is the outside one and on the others the
    // inside one, which is what the texts below choose by.
    const bool mirror = ps.MirrorMargins(), odd = (s.Caret.Page & 1) != 0;
    auto value = [](const char* text, int32_t twips) {
        return Replace(text, FormatMeasurement(twips));
    };
    auto indent = [&](std::string text, int32_t word, const char* differs) {
        const TParFormat& sel = s.SelectionFormat;
        // The first-line indent is relative to the left indent, so it also counts as mixed when
        // only the left indents differ. A mixed value is shown from the caret's paragraph with the
        // note added.
        const bool mixed = sel[word] == kRulerUndefined ||
                           (word == paFirstIndent && sel[paLeftIndent] == kRulerUndefined);
        const int32_t v = (mixed ? s.CaretFormat : sel)[word];
        // The wording carries the sign: a first-line indent of -360 is shown as an outdent of 360.
        if (word == paFirstIndent && v < 0) text = "First line outdent (%s)";
        text = Replace(text, FormatMeasurement(std::abs(v)));
        return mixed ? text + differs : text;
    };
    switch (HitTest(p).Hit) {
    case rhTabButton:
        return "Tab selector switch";
    case rhLeftMarginZone:
        return value(!mirror ? "Page left margin (%s)"
                     : odd   ? "Page outside margin (%s)"
                             : "Page inside margin (%s)",
                     ps[psLeft]);
    case rhLeftMarginEdge:
        return !mirror ? "Change page left margin"
               : odd   ? "Change page outside margin"
                       : "Change page inside margin";
    case rhRightMarginZone:
        return value(!mirror ? "Page right margin (%s)"
                     : odd   ? "Page inside margin (%s)"
                             : "Page outside margin (%s)",
                     ps[psRight]);
    case rhRightMarginEdge:
        return !mirror ? "Change page right margin"
               : odd   ? "Change page inside margin"
                       : "Change page outside margin";
    case rhTextBand:
        // The position comes from the preview that Hover keeps, so there is no hint where a click
        // would add nothing.
        if (vertical_ || !PreviewShown || s.AtRowEnd) return {};
        return value("Add new tab position: %s", PreviewPosition);
    case rhFirstIndent:
        return indent("First line indent (%s)", paFirstIndent,
                      " (selected paragraphs have not the same value of first line "
                      "indent/outdent each)");
    case rhHangingIndent:
    case rhLeftIndent:
        return indent("Left indent (%s)", paLeftIndent,
                      " (selected paragraphs have not the same value of left indent each)");
    case rhRightIndent:
        return indent("Right indent (%s)", paRightIndent,
                      " (selected paragraphs have not the same value of right indent each)");
    case rhTabStop: {
        const TRulerHitInfo info = HitTest(p);
        const TTabTable* table = TableOf(TabTableIndex());
        return table ? value("Tab position (%s)", TabPosition((*table)[info.Tab])) : std::string();
    }
    case rhTopMarginZone:
        // While a footer is edited, the zone above it is not a margin that could be given a value;
        // the same holds below an edited header.
        if (s.EditedStory == esFooter) return {};
        return value("Top margin (%s)",
                     s.EditedStory == esHeader ? ps[psHeaderDistance] : ps[psTop]);
    case rhTopMarginEdge:
        return "Change top margin";
    case rhBottomMarginZone:
        if (s.EditedStory == esHeader) return {};
        return value("Bottom margin (%s)",
                     s.EditedStory == esFooter ? ps[psFooterDistance] : ps[psBottom]);
    case rhBottomMarginEdge:
        return "Change bottom margin";
    case rhColumnGap: {
        int32_t geo[5] = {};
        GetColumnGeometry(s.SectionFormat, ps, HitTest(p).Gap, geo);
        return value("Column spacing: %s", geo[clGap]);
    }
    case rhGapLeftEdge:
    case rhGapRightEdge:
        return "Change column spacing";
    case rhGapGrip:
        return "Resize columns";
    default:
        return {};
    }
}

// Follows the rules of AddTabAt: the text band only, the same snapping, a position in (0, W] and
// no stop there yet. The preview thus shows where a click would put the stop.
void TRuler::Hover(gdi::TPoint p) {
    if (Mode.Kind != rdNone || vertical_) return;
    const TRulerHitInfo info = HitTest(p);
    int32_t L = 0, R = 0, W = 0;
    GetColumnOffsets(L, R, W);
    bool hide = true;
    if (info.Hit == rhTextBand && !Snapshot.AtRowEnd) {
        const int32_t b =
            Snap(TextZonePointer(p.X) - Snapshot.CellTextLeft, kRulerUndefined, false);
        if (b > 0 && b <= W) {
            const TTabTable* table = TableOf(TabTableIndex());
            const bool taken = table && table->HasTabAt(b);
            if (!taken) {
                hide = false;
                // Repaints only when the snapped position changes, so moves within one grid step
                // cost nothing.
                if (!PreviewShown || PreviewPosition != b) {
                    PreviewShown = true;
                    PreviewPosition = b;
                    host_->Repaint();
                }
            }
        }
    }
    if (hide && PreviewShown) {
        PreviewShown = false;
        host_->Repaint();
    }
}

void TRuler::MouseLeave() {
    if (!PreviewShown) return;
    PreviewShown = false;
    host_->Repaint();
}

} // namespace vel
