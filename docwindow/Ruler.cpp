// The rulers' snapshot, its comparison, the metrics and scale tables and the geometry.

#include "docwindow/Ruler.h"

#include "core/Settings.h"
#include "core/Units.h"
#include "engine/layout/Box.h"
#include "engine/layout/Line.h"
#include "engine/layout/Painter.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/TableRow.h"
#include "ui/Tabs.h"

#include <algorithm>

namespace vel {

int32_t FTabType = 0;

namespace {

// While set, TRuler::Refresh leaves its snapshot and geometry as they are.
bool mainWindowFrozen = false;

// Shared by all rulers. It holds the defaults of TRulerMetrics until ScaleRulerMetrics replaces it
// as a whole.
TRulerMetrics metrics_;

// The row is the number of the measurement unit, 0 to 4, so the order of the rows must follow the
// unit numbers.
constexpr TRulerScale kScales[5] = {
    {100, 16, 4, 6, true},   // centimetres
    {100, 16, 8, 6, true},   // inches
    {3600, 20, 6, 6, false}, // points
    {600, 16, 6, 6, false},  // picas
    {2000, 16, 10, 6, true}, // millimetres
};

// Sizes are given for 96 dpi: 14 becomes 21 at 144 dpi.
int32_t Scale96(int32_t value, int32_t dpi) {
    return MulDiv(value, dpi, 96);
}

// 7 becomes 8, and 8 stays.
int32_t RoundUpEven(int32_t v) {
    return v + (v & 1);
}

} // namespace

void SetMainWindowFrozen(bool frozen) {
    mainWindowFrozen = frozen;
}

bool MainWindowFrozen() {
    return mainWindowFrozen;
}

const TRulerMetrics& RulerMetrics() {
    return metrics_;
}

void ScaleRulerMetrics(int32_t dpi) {
    if (dpi <= 0) dpi = 96;
    // Starts from the defaults and not from metrics_, because the tab glyph sizes below are scaled
    // in place; starting from metrics_, a second call would scale them twice.
    TRulerMetrics m;
    m.BandOffset = Scale96(5, dpi);
    m.BandHeight = Scale96(13, dpi);
    m.VerBandWidth = Scale96(14, dpi);
    m.BandEnd = m.BandOffset + m.BandHeight;
    m.MarginEdge = Scale96(3, dpi);
    m.GapEdge = Scale96(2, dpi);
    m.GripSize = Scale96(7, dpi);
    m.HalfTick = Scale96(5, dpi);
    m.Tick = Scale96(2, dpi);
    m.DefaultTabMarkWidth = Scale96(1, dpi);
    m.DefaultTabMarkHeight = Scale96(3, dpi);
    m.LeastDefaultTabPixels = Scale96(10, dpi);
    // Setting the low bit makes the width odd, which gives the marker a middle pixel column: 9 at
    // 96 dpi, 15 at 192 dpi.
    m.MarkerWidth = std::max(9, Scale96(7, dpi)) | 1;
    m.TriangleHeight = std::max(8, (m.BandOffset + m.BandHeight - Scale96(3, dpi)) / 2);
    // Two triangle heights are stacked up from the band's end. At 96 dpi the band ends at 18 and
    // the height is held at its least value of 8, so the upper one starts at 2.
    m.FirstLineTop = m.BandEnd - 2 * m.TriangleHeight;
    m.LeftBoxHeight = std::max(6, Scale96(5, dpi));
    for (int32_t t = 0; t < 5; ++t) {
        auto& g = m.TabGlyphs[static_cast<size_t>(t)];
        if (t != taBar) g[0] = RoundUpEven(Scale96(g[0], dpi));
        g[1] = Scale96(g[1], dpi);
        // Derived from the scaled width, so it has to follow g[0]. A width of 8 gives 3 for centre
        // and decimal tabs, 6 for right tabs and 0 for the others.
        g[2] = t == taCenter || t == taDecimal ? (g[0] - 2) / 2 : t == taRight ? g[0] - 2 : 0;
    }
    metrics_ = m;
}

const TRulerScale& RulerScaleOf(int32_t unit) {
    return kScales[std::clamp(unit, 0, 4)];
}

int32_t RulerGridTwips(int32_t unit) {
    const TRulerScale& s = RulerScaleOf(unit);
    const int32_t saved = MeasurementUnit();
    // UnitValueToTwips works in the current measurement unit, so the unit is switched for the one
    // call and put back before returning.
    SetMeasurementUnit(std::clamp(unit, 0, 4));
    const int32_t step = UnitValueToTwips(s.BaseStep);
    SetMeasurementUnit(saved);
    // The grid is half a subdivision: a base step of 1440 twips with 8 subdivisions gives 90.
    return MulDiv(step, 1, 2 * s.Subdivisions);
}

// The product is taken in 64 bits, and halves round away from zero, so that a distance and its
// negative get the same size. At a resolution of 96, 7 twips give 0, 8 give 1 and -8 give -1.
int32_t RulerPix(const TRulerSnapshot& s, int32_t twips) {
    const int64_t v = static_cast<int64_t>(s.Resolution) * twips;
    return static_cast<int32_t>(v >= 0 ? (v + 720) / 1440 : -((-v + 720) / 1440));
}

int32_t RulerTwips(const TRulerSnapshot& s, int32_t pixels) {
    // A snapshot not yet taken may have no resolution; 0 is returned then instead of dividing by
    // it.
    return s.Resolution > 0 ? MulDiv(pixels, 1440, s.Resolution) : 0;
}

// ---------------------------------------------------------------------------------------
// The snapshot

namespace {

// Null when the paragraph is missing or has no lines. A caret line beyond the paragraph's lines
// counts as its last one.
const TLine* CaretLine(const TDoc& doc) {
    const TPar* par = doc.GetParagraph(doc.Caret.Par);
    if (!par || par->Lines.empty()) return nullptr;
    const size_t i =
        static_cast<size_t>(std::clamp<int32_t>(doc.Caret.Line, 0, par->LineCount() - 1));
    return par->Lines[i];
}

// Twips from the text area's left edge to the box: the boxes' own offsets summed up to the
// area, less the area's inner margin (a column box spans the page, its padding the margins).
int32_t OffsetInTextArea(const TBox* box, const TBox* area) {
    int32_t x = 0;
    // Without an area the sum runs up to the outermost box, and no margin is taken off.
    for (const TBox* b = box; b && b != area; b = b->Parent)
        x += b->Bounds.Left;
    return area ? x - area->Padding.Left : x;
}

void TakeCellData(TDoc& doc, TRulerSnapshot& s) {
    // The snapshot passed in may still hold the cells of an earlier caret place, so everything is
    // cleared before the early return for a caret outside a table.
    for (auto& pair : s.CellBoundaries)
        pair = {kRulerUndefined, kRulerUndefined};
    s.CellTextLeft = s.CellTextRight = 0;
    const TTableRow* row = doc.GetTableRow(doc.Caret.Par);
    const TLine* line = CaretLine(doc);
    TBox* lineBox = line ? line->Box.Get() : nullptr;
    const TCellBox* cell = lineBox ? lineBox->FindCellBox() : nullptr;
    if (!row || !cell) return;
    const TBox* area = cell->FindTextArea();
    const int32_t cells = row->CellCountClamped();
    s.CellBoundaries[0] = {row->Format.LeftEdge, row->Format.LeftEdge};
    for (int32_t k = 0; k < cells; ++k) {
        const int32_t edge = row->Format.Cells[static_cast<size_t>(k)].RightEdge;
        s.CellBoundaries[static_cast<size_t>(k + 1)] = {edge, edge};
    }
    // Each boundary becomes a pair: where the text of the cell before it ends and where the text
    // of the cell after it starts. Edges 0, 3000 and 6000 with paddings of 100 give {0, 100},
    // {2900, 3100} and {5900, 6000}.
    for (int32_t k = 0; k < cells; ++k) {
        s.CellBoundaries[static_cast<size_t>(k)][1] += row->CellPadding(k, bsLeft);
        s.CellBoundaries[static_cast<size_t>(k + 1)][0] -= row->CellPadding(k, bsRight);
    }
    // Row coordinates become text-area coordinates through the caret cell's place.
    int32_t left = 0, right = 0;
    cell->GetCellEdges(left, right);
    const int32_t boxLeft = OffsetInTextArea(cell, area);
    // If the caret cell starts at 3000 in the row and its box at 3010 in the text area, every
    // boundary moves by 10. When GetCellEdges leaves 0x3FFFFFFF in left, the row coordinates stay
    // unshifted.
    const int32_t shift = (left == 0x3FFFFFFF ? 0 : boxLeft - left);
    for (int32_t k = 0; k <= cells; ++k)
        for (int32_t& v : s.CellBoundaries[static_cast<size_t>(k)])
            v += shift;
    if (s.AtRowEnd || left == 0x3FFFFFFF) return;
    const int32_t columnWidth = area ? area->Width() - area->Padding.Left - area->Padding.Right : 0;
    s.CellTextLeft = boxLeft + cell->Padding.Left;
    // This is a distance inwards from the column's right side, not a position. In a column of
    // 9000, a cell at 3000 that is 3000 wide with a right padding of 100 gives 9000 - 5900 = 3100.
    s.CellTextRight = std::max(0, columnWidth - (boxLeft + cell->Width() - cell->Padding.Right));
}

uint8_t EditedStoryOf(TDoc& doc) {
    if (!doc.EditedHeaderFooter) return esBody;
    const int32_t index = doc.EditedPage >= 0 ? doc.EditedPage : doc.Caret.Page;
    if (index >= 0 && index < static_cast<int32_t>(doc.Pages.size())) {
        const TPage* page = doc.Pages[static_cast<size_t>(index)];
        // The footer is reported only if the edited object is the page's footer and not also its
        // header; every other case, a page index out of range included, falls through to the
        // header.
        if (page && page->FooterObject == doc.EditedHeaderFooter &&
            page->HeaderObject != doc.EditedHeaderFooter)
            return esFooter;
    }
    return esHeader;
}

int32_t CaretColumnOf(const TDoc& doc) {
    const TLine* line = CaretLine(doc);
    const TBox* box = line ? line->Box.Get() : nullptr;
    const TBox* column = box ? box->FindColumn() : nullptr;
    return column ? column->ColumnIndex : -1;
}

} // namespace

void TakeRulerSnapshot(TDoc& doc, const gdi::TRect& viewRect, TRulerSnapshot& s) {
    const bool selection = doc.Selection && !doc.Selection->IsEmpty();
    // With several ranges selected, the first range's paragraph supplies CaretFormat. If that
    // paragraph is not found, the format already in the snapshot stays.
    const int32_t first = selection ? doc.Selection->GetItem(0).Start.Par : doc.Caret.Par;
    if (const TPar* par = doc.GetParagraph(first)) s.CaretFormat = par->Format;
    // Without a selection the common format is the caret paragraph's own, also before the
    // document has computed it for a caret that was placed by loading.
    s.SelectionFormat = selection ? doc.SelectionParFormat : s.CaretFormat;
    doc.GetCaretPageSetup(s.PageSetup);
    // Page indexes count from 0, so with mirrored margins the second, fourth and further even
    // pages have left and right exchanged.
    if (s.PageSetup.MirrorMargins() && (doc.Caret.Page & 1))
        std::swap(s.PageSetup[psLeft], s.PageSetup[psRight]);
    s.PageSetup[psTextWidth] =
        std::max(0, s.PageSetup[psWidth] - s.PageSetup[psLeft] - s.PageSetup[psRight]);
    s.Caret = doc.Caret;
    s.PageRect = doc.Pages.empty() ? gdi::TRect{} : doc.GetPageRect(doc.Caret.Page);
    s.Zoom = doc.Zoom;
    s.Resolution = doc.ZoomedResolutionY;
    s.ViewRect = viewRect;
    s.Unit = MeasurementUnit();
    s.DefaultTab = doc.DefaultTab;
    s.PrintPreview = doc.PrintPreview;
    s.HideWhiteSpace = (Options().View.ViewFlags & kViewHideWhiteSpace) != 0;
    s.ViewMode = static_cast<uint8_t>(doc.ViewMode);
    // Cleared first, so that print layout never compares or draws with widths left from a draft
    // view.
    s.DraftMargin = s.DraftTextWidth = 0;
    if (doc.ViewMode != 0) doc.GetDraftTextWidth(s.DraftMargin, s.DraftTextWidth);
    if (const TSection* group = doc.GetSectionGroupStart(doc.Caret.Par))
        s.GroupTextWidth =
            group->PageSetup[psWidth] - group->PageSetup[psLeft] - group->PageSetup[psRight];
    if (const TSection* section = doc.GetSectionOfParagraph(doc.Caret.Par))
        s.SectionFormat = section->Format;
    s.EditedHeaderFooter = doc.EditedHeaderFooter;
    s.EditedStory = EditedStoryOf(doc);
    s.CaretColumn = CaretColumnOf(doc);
    // The body's columns do not apply to a header or footer. One column and a caret column of -1
    // make GetColumnOffsets return the full text width.
    if (doc.EditedHeaderFooter) {
        s.SectionFormat[sfColumnCount] = 1;
        s.CaretColumn = -1;
    }
    // Has to be set before TakeCellData, which reads it to leave out the caret cell's text edges
    // at a row end.
    s.AtRowEnd = doc.IsAtTableRowEnd();
    TakeCellData(doc, s);
}

namespace {

// Whatever the horizontal ruler draws from the snapshot has to be compared here or in
// SnapshotsEqual, or Refresh will take a change for none and skip the repaint. The page setup is
// compared by field, so a new page height alone does not count.
bool SameHorizontal(const TRulerSnapshot& a, const TRulerSnapshot& b) {
    const TPageSetup &p = a.PageSetup, &q = b.PageSetup;
    return a.SelectionFormat == b.SelectionFormat && a.CaretFormat == b.CaretFormat &&
           p[psWidth] == q[psWidth] && p[psLeft] == q[psLeft] && p[psRight] == q[psRight] &&
           p.MirrorMargins() == q.MirrorMargins() && a.ScrollPos[0] == b.ScrollPos[0] &&
           a.DefaultTab == b.DefaultTab && a.SectionFormat == b.SectionFormat &&
           a.CaretColumn == b.CaretColumn && a.AtRowEnd == b.AtRowEnd &&
           a.CellBoundaries == b.CellBoundaries && a.CellTextLeft == b.CellTextLeft &&
           a.CellTextRight == b.CellTextRight && a.ViewMode == b.ViewMode &&
           a.DraftMargin == b.DraftMargin && a.DraftTextWidth == b.DraftTextWidth &&
           a.GroupTextWidth == b.GroupTextWidth;
}

// Paragraph formats and cells are left out, so moving the caret within a page does not by itself
// redraw the vertical ruler.
bool SameVertical(const TRulerSnapshot& a, const TRulerSnapshot& b) {
    const TPageSetup &p = a.PageSetup, &q = b.PageSetup;
    return p[psHeight] == q[psHeight] && p[psTop] == q[psTop] && p[psBottom] == q[psBottom] &&
           a.ScrollPos[1] == b.ScrollPos[1] && a.HideWhiteSpace == b.HideWhiteSpace &&
           a.EditedHeaderFooter == b.EditedHeaderFooter && a.EditedStory == b.EditedStory &&
           p[psHeaderDistance] == q[psHeaderDistance] && p[psFooterDistance] == q[psFooterDistance];
}

} // namespace

bool SnapshotsEqual(const TRulerSnapshot& a, const TRulerSnapshot& b, bool vertical) {
    const bool common = a.Zoom == b.Zoom && a.Resolution == b.Resolution &&
                        a.Caret.Page == b.Caret.Page && a.PageRect == b.PageRect &&
                        a.ViewRect == b.ViewRect && a.Unit == b.Unit &&
                        a.PrintPreview == b.PrintPreview;
    return common && (vertical ? SameVertical(a, b) : SameHorizontal(a, b));
}

// ---------------------------------------------------------------------------------------
// TRuler: refresh and geometry

TRuler::TRuler(TDoc& doc, bool vertical, TRulerHost* host)
    : doc_(&doc), vertical_(vertical), host_(host ? host : &none_) {}

bool TRuler::Refresh(const gdi::TRect& viewRect) {
    if ((State & 1) || MainWindowFrozen()) return false;
    lastViewRect_ = viewRect;
    // Starts from the held snapshot because outside rdNone only the scroll positions are renewed;
    // the values a running gesture works with are not overwritten from the document.
    TRulerSnapshot next = Snapshot;
    if (Mode.Kind == rdNone) TakeRulerSnapshot(*doc_, viewRect, next);
    next.ScrollPos[0] = doc_->ScrollPos[0];
    next.ScrollPos[1] = doc_->ScrollPos[1];
    if (Painted && SnapshotsEqual(next, Snapshot, vertical_)) return false;
    // The order matters: the geometry is computed from the stored snapshot, and the repaint needs
    // both.
    Snapshot = next;
    ComputeGeometry(Width, Height);
    host_->Repaint();
    return true;
}

// The offsets left and right are in pixels, but width is in twips. Geometry.TextZone is read for
// the right offset, so the horizontal geometry must be computed first.
void TRuler::GetColumnOffsets(int32_t& left, int32_t& right, int32_t& width) const {
    const TRulerSnapshot& s = Snapshot;
    const TSectionFormat& f = s.SectionFormat;
    left = right = 0;
    width = s.ViewMode == 0 ? s.PageSetup[psTextWidth]
                            : (s.ViewMode == 1 ? s.GroupTextWidth : s.DraftTextWidth);
    if (s.CaretColumn < 0 || f[sfColumnCount] < 2 || s.ViewMode != 0) return;
    int32_t geo[5] = {};
    width = GetColumnGeometry(f, s.PageSetup, s.CaretColumn, geo);
    left = Pix(geo[clX]);
    right = std::max(0, Geometry.TextZone.Width() - Pix(geo[clX] + width));
}

void TRuler::ComputeGeometry(int32_t width, int32_t height) {
    Width = width;
    Height = height;
    // Clears the scale steps too, so ComputeScaleSteps has to run after this.
    Geometry = TRulerGeometry{};
    if (vertical_)
        ComputeVerticalGeometry();
    else
        ComputeHorizontalGeometry();
    ComputeScaleSteps();
}

void TRuler::ComputeHorizontalGeometry() {
    const TRulerMetrics& m = RulerMetrics();
    const TRulerSnapshot& s = Snapshot;
    TRulerGeometry& g = Geometry;
    const int32_t x = s.ViewRect.Left + s.PageRect.Left - s.ScrollPos[0];
    g.Band = {x, m.BandOffset, x + s.PageRect.Width(), m.BandEnd};
    const bool print = s.ViewMode == 0;
    if (!print) {
        const int32_t text = s.ViewMode == 1 ? s.GroupTextWidth : s.DraftTextWidth;
        // Outside print layout the page's own width does not count: the band is the text with a
        // draft margin on both sides.
        g.Band.Right = g.Band.Left + Pix(2 * s.DraftMargin + text);
    }
    const int32_t leftWidth = std::max(0, Pix(print ? s.PageSetup[psLeft] : s.DraftMargin));
    const int32_t rightWidth = std::max(0, Pix(print ? s.PageSetup[psRight] : s.DraftMargin));
    g.LeftZone = {g.Band.Left, g.Band.Top, g.Band.Left + leftWidth, g.Band.Bottom};
    // Margins wider than the page would make the zones cross; the maximum leaves an empty text
    // zone instead of a negative one.
    g.RightZone = {std::max(g.LeftZone.Right, g.Band.Right - rightWidth), g.Band.Top, g.Band.Right,
                   g.Band.Bottom};
    g.TextZone = {g.LeftZone.Right, g.Band.Top, g.RightZone.Left, g.Band.Bottom};
    // The margin zones are shortened only after TextZone has taken their full ends. With an edge
    // of 3 and a left margin ending at 96, the text starts at 96 and the left zone ends at 93.
    g.LeftZone.Right = std::max(g.LeftZone.Left, g.LeftZone.Right - m.MarginEdge);
    g.RightZone.Left = std::min(g.RightZone.Right, g.RightZone.Left + m.MarginEdge);
    g.TextColumn = {g.TextZone.Left, 0, g.TextZone.Right, Height};
    // Reaches over the right margin to the band's end, but not left of the text.
    g.TabKeepArea = {g.TextColumn.Left, 0, g.RightZone.Right, Height};
}

void TRuler::ComputeVerticalGeometry() {
    const TRulerMetrics& m = RulerMetrics();
    const TRulerSnapshot& s = Snapshot;
    const TPageSetup& p = s.PageSetup;
    TRulerGeometry& g = Geometry;
    const int32_t y = s.PageRect.Top - s.ScrollPos[1];
    g.Band = {m.BandOffset, y, m.BandOffset + m.VerBandWidth, y + Pix(p[psHeight])};
    const bool hide = s.HideWhiteSpace && !s.PrintPreview;
    if (hide) {
        // With white space hidden, the band follows the page rectangle's height, less 100 twips at
        // each end, instead of the paper height.
        g.Band.Top = y + Pix(100);
        g.Band.Bottom = y + s.PageRect.Height() - Pix(100);
    }
    int32_t top = g.Band.Top, bottom = g.Band.Bottom; // the text zone's ends
    if (!hide) {
        auto zoomed = [this](int32_t twips) {
            return MulDiv(TDoc::TwipsToScreenPixels(twips), Snapshot.Zoom, 100);
        };
        if (s.EditedStory == esHeader) {
            top = y + Pix(p[psHeaderDistance]);
            // The larger value keeps the zone from turning over when the header distance exceeds
            // the top margin. A top margin of 1440 and a distance of 720 give a zone from 720 to
            // 1440 twips.
            bottom = y + zoomed(std::max(p[psTop], p[psHeaderDistance]));
        } else if (s.EditedStory == esFooter) {
            // The footer mirrors this: a height of 15840, a bottom margin of 1440 and a footer
            // distance of 720 give 14400 to 15120 twips.
            top =
                y + zoomed(std::min(p[psHeight] - p[psBottom], p[psHeight] - p[psFooterDistance]));
            bottom = y + Pix(p[psHeight] - p[psFooterDistance]);
        } else {
            top = y + Pix(p[psTop]);
            bottom = y + Pix(p[psHeight] - p[psBottom]);
        }
    }
    // With white space hidden both margin zones are empty, and the text zone takes the whole band.
    g.TopZone = {g.Band.Left, g.Band.Top, g.Band.Right, hide ? g.Band.Top : top};
    g.BottomZone = {g.Band.Left, hide ? g.Band.Bottom : bottom, g.Band.Right, g.Band.Bottom};
    g.TextZone = {g.Band.Left, g.TopZone.Bottom, g.Band.Right, g.BottomZone.Top};
    g.TopZone.Bottom = std::max(g.TopZone.Top, g.TopZone.Bottom - m.MarginEdge);
    g.BottomZone.Top = std::min(g.BottomZone.Bottom, g.BottomZone.Top + m.MarginEdge);
    if (g.TopZone.Bottom < g.TopZone.Top) g.TopZone.Bottom = g.TopZone.Top;
    if (g.BottomZone.Top > g.BottomZone.Bottom) g.BottomZone.Top = g.BottomZone.Bottom;
}

void TRuler::ComputeScaleSteps() {
    const TRulerScale& scale = RulerScaleOf(Snapshot.Unit);
    TRulerGeometry& g = Geometry;
    const int32_t saved = MeasurementUnit();
    // Every conversion below depends on this global unit, so an added early return must restore it
    // as the end of the method does.
    SetMeasurementUnit(std::clamp(Snapshot.Unit, 0, 4));
    g.MajorStep = scale.BaseStep;
    // A zoom of next to nothing must not double forever.
    for (int32_t i = 0; i < 24 && Pix(UnitValueToTwips(g.MajorStep)) < scale.LeastNumberPixels; ++i)
        g.MajorStep *= 2;
    g.MajorStepPixels = Pix(UnitValueToTwips(g.MajorStep));
    g.Subdivisions = scale.Subdivisions;
    while (g.Subdivisions >= 2 &&
           Pix(UnitValueToTwips(scale.BaseStep / g.Subdivisions)) < scale.LeastTickPixels) {
        const int32_t n = g.Subdivisions;
        // The counts go 8, 4, 2, 1 or 10, 5, 2, 1, while 6 drops straight to 2. Ticks divide the
        // base step, not the doubled major step.
        g.Subdivisions = n == 4 || n == 6 ? 2 : n == 8 ? 4 : n / 2;
    }
    g.SubdivisionPixels =
        g.Subdivisions > 0 ? Pix(UnitValueToTwips(scale.BaseStep / g.Subdivisions)) : 0;
    SetMeasurementUnit(saved);
}

} // namespace vel
