// View painting: the visible pages go into the service bitmap (paginating further as the
// view needs), the selection and the other highlighted sets are tinted over them, the
// Spotlight dims what lies outside its band, and the result goes to the window in one copy,
// so that the window never shows a half-painted page. Previews and printing paint straight
// into a canvas of their own instead.

#include "core/Settings.h"
#include "core/Units.h"
#include "engine/layout/Box.h"
#include "engine/layout/DocLayout.h"
#include "engine/layout/DocView.h"
#include "engine/layout/Line.h"
#include "engine/layout/Painter.h"
#include "engine/layout/ViewGeometry.h"
#include "engine/layout/ViewLook.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/TableRow.h"
#include "platform/gdi/Canvas.h"
#include "ui/ColorManager.h"
#include "ui/ServiceBitmap.h"
#include "ui/SharedManagers.h"

#include <algorithm>

namespace vel {

namespace {

// Bits of the settings word that SpotlightSettings returns. SpotlightDim also tests 0x02 to 0x10
// in it for the strength, and kSpotlightCentred in ViewGeometry.h takes 0x40, so a new option
// needs a bit outside these.
constexpr uint16_t kSpotlightBlur = 0x01;
constexpr uint16_t kSpotlightParagraph = 0x20;

// The document whose paint has a look, and the look; one at a time (a paint with a look
// paints no other document meanwhile).
struct TLookedPaint {
    // Null while no look is in force. The pointer is only compared with the address of the
    // document asked about, never followed.
    const TDoc* Doc = nullptr;
    TViewLook Look;
};
TLookedPaint lookedPaint;

// The pointer leads into the static above, so it holds only as long as PaintViewWithLook runs.
// Null sends the callers to the view options.
const TViewLook* LookOf(const TDoc& doc) {
    return lookedPaint.Doc == &doc ? &lookedPaint.Look : nullptr;
}

// Clears the document's painting mark however the paint ends.
struct TPaintingScope {
    explicit TPaintingScope(TPaintState& state) : state_(state) { state_.Painting = true; }
    ~TPaintingScope() { state_.Painting = false; }
    // A copy would clear the mark when it died, while the paint it stood for was still running.
    TPaintingScope(const TPaintingScope&) = delete;
    TPaintingScope& operator=(const TPaintingScope&) = delete;

private:
    TPaintState& state_;
};

// The line holding a position, when its paragraph is laid out and the position lies on it.
TLine* LineAtPosition(const TDoc& doc, const TDocPosition& position, int32_t hint) {
    const TPar* p = doc.GetParagraph(position.Par);
    // The offset just after the last character still counts as on the last line: with FirstChar 40
    // and CharCount 10, offset 50 is accepted and 51 gives null.
    if (!p || !p->HasFlag(pfLinesValid) || p->Lines.empty()) return nullptr;
    const TLine* last = p->Lines.back();
    if (position.Offset > last->FirstChar + last->CharCount) return nullptr;
    return p->FindLine(position.Offset, hint, false);
}

// Tints one rectangle of the bitmap: pass 0 every pixel, pass 1 diagonal stripes, pass 2 a
// checkerboard, each pixel blended towards the tint channel by channel.
void TintRect(gdi::TCanvas& canvas, const gdi::TRect& r, int32_t pass, gdi::TColorRef tint,
              bool dark, int32_t scrollX, int32_t scrollY) {
    // The loop below writes to the pixel memory itself, so the rectangle must first be cut to the
    // canvas. A row or column outside would address memory that is not the bitmap's.
    const gdi::TRect clip{std::max(0, r.Left), std::max(0, r.Top),
                          std::min(canvas.Width(), r.Right), std::min(canvas.Height(), r.Bottom)};
    if (clip.IsEmpty()) return;
    const int t[3] = {gdi::RedOf(tint), gdi::GreenOf(tint), gdi::BlueOf(tint)};
    canvas.BeginDirectAccess();
    uint32_t* bits = canvas.Bits();
    const int32_t stride = canvas.StrideWords();
    // Neighbouring pixels often share a colour, so the last blend is kept. The starting value has
    // its top byte set and can't equal a masked 24-bit colour, so the first pixel is always
    // computed.
    uint32_t lastIn = 0xFFFFFFFFu, lastOut = 0;
    for (int32_t y = clip.Bottom - 1; y >= clip.Top; --y) {
        uint32_t* row = bits + static_cast<size_t>(y) * stride;
        for (int32_t x = clip.Left; x < clip.Right; ++x) {
            // Counting from the document's origin instead of the window's keeps the pattern fixed
            // to the text when the view scrolls. Pass 1 tints two diagonals of every six. The
            // added 6 keeps the remainder positive: d = -1 gives 5 and is skipped.
            const int32_t d = scrollX + x + scrollY + y;
            if (pass == 1 && ((d % 6) + 6) % 6 > 1) continue;
            if (pass == 2 && (d & 1) == 0) continue;
            const uint32_t in = row[x] & 0xFFFFFF;
            if (in != lastIn) {
                const int c[3] = {static_cast<int>((in >> 16) & 0xFF),
                                  static_cast<int>((in >> 8) & 0xFF), static_cast<int>(in & 0xFF)};
                int out[3];
                // White takes the tint itself in both cases. On a light tint darker pixels stay
                // darker: with t = 200 a black channel becomes 200 - 170 = 30. On a dark tint the
                // pixel is inverted, so that black text comes out as 255 and stays readable.
                for (int k = 0; k < 3; ++k)
                    out[k] = dark ? std::min(255, t[k] + (255 - c[k]))
                                  : std::max(0, t[k] - (255 - c[k]) * 2 / 3);
                lastIn = in;
                lastOut = uint32_t(out[0]) << 16 | uint32_t(out[1]) << 8 | uint32_t(out[2]);
            }
            row[x] = (row[x] & 0xFF000000u) | lastOut;
        }
    }
    canvas.EndDirectAccess();
}

} // namespace

// ---- the tint region ----

void TDocLayout::AddToTintRegion(const gdi::TRect& rect) {
    gdi::TRect r = rect;
    if (TServiceBitmap* bitmap = ServiceBitmap()) {
        const gdi::TRect& clip = bitmap->ClipRect;
        r = {std::max(r.Left, clip.Left), std::max(r.Top, clip.Top), std::min(r.Right, clip.Right),
             std::min(r.Bottom, clip.Bottom)};
    }
    // The test stands before the widening below, which would turn a rectangle of no width into one
    // four pixels wide.
    if (r.IsEmpty()) return;
    const int32_t layer = std::clamp(Paint.TintLayer, 0, kTintLayers - 1);
    // A blinking temporary highlight widens the selection's tint.
    if ((Paint.HighlightStep == 3 || Paint.HighlightStep == 5) && layer != 1)
        r = {r.Left - 2, r.Top - 2, r.Right + 2, r.Bottom + 2};
    Paint.TintRegions[layer].AddRect(r);
}

// ---- painting the view ----

namespace {

// One object serves one pass over the view. Paint sets view_ and refreshes the Spotlight's range
// before it calls the other methods, which rely on both.
class TViewPainter {
public:
    TViewPainter(TDoc& doc, gdi::TCanvas* canvas, const TCompoundFragment* fragment)
        : doc_(doc), canvas_(canvas), fragment_(fragment) {}
    // False when the Spotlight scrolled the view and the paint must start again.
    bool Paint();

private:
    void TintSelection(gdi::TCanvas& target);
    bool SpotlightDim(gdi::TCanvas& target); // false: restart
    gdi::TRect SpotlightBand(bool& found);

    TDoc& doc_;
    gdi::TCanvas* canvas_;
    // Null for a full paint. With a fragment, only the rectangles gathered in RepaintRegion reach
    // the window.
    const TCompoundFragment* fragment_;
    gdi::TRect view_;
};

bool TViewPainter::Paint() {
    TDoc& doc = doc_;
    // DirectPaint without a canvas doesn't count as direct. Such a paint goes to the service
    // bitmap, and the canvas handed in is the last resort when there is no bitmap. With no target
    // at all the answer is true, since a restart would find nothing to paint on either.
    const bool direct = doc.Paint.DirectPaint && canvas_;
    TServiceBitmap* bitmap = ServiceBitmap();
    gdi::TCanvas* target = direct ? canvas_ : (bitmap ? bitmap->DC() : canvas_);
    if (!target) return true;
    view_ = {0, 0, doc.ClientSize[0], doc.ClientSize[1]};

    if (doc.IsSpotlightActive()) doc.GetSpotlightRange(doc.SpotlightRange);
    doc.Paint.ColumnRestricted = false;
    for (gdi::TRegion& region : doc.Paint.TintRegions)
        region.Clear();
    // A region set beforehand limits the paint and is left in place for whoever set it. Otherwise
    // the whole view is the region, and it is removed again at the end.
    const bool ownRegion = !doc.Paint.PaintRegion;
    if (ownRegion) doc.Paint.PaintRegion.emplace(view_);

    TColorManager* colors = ColorManager();
    // The palette is remembered by its address, which is compared with the default palette's at
    // the end to choose the one to return to.
    const TColorPalette* savedPalette = colors ? &colors->Current() : nullptr;
    if (colors) {
        if (doc.PrintPreview)
            colors->UseDefaultPalette();
        else
            colors->UseSchemePalette();
    }
    // Only what is to be painted again is touched: a key that moves the lines below it
    // paints that band, not the whole view.
    const gdi::TRect paintBounds = doc.Paint.PaintRegion->Bounds();
    // AddToTintRegion cuts its rectangles to this ClipRect, so it has to be set before the pages
    // are painted.
    if (bitmap && !direct) {
        bitmap->PatternOriginX = doc.ScrollPos[0];
        bitmap->PatternOriginY = doc.ScrollPos[1];
        bitmap->ClipRect = {std::max(0, paintBounds.Left), std::max(0, paintBounds.Top),
                            std::min(bitmap->Width, paintBounds.Right),
                            std::min(bitmap->Height, paintBounds.Bottom)};
    }
    const std::optional<gdi::TRegion> savedClip = target->ClipRegion();
    if (!ownRegion) target->SetClipRegion(&*doc.Paint.PaintRegion);
    const TPaintSurface surface(doc, *target);
    const bool spotlight = doc.IsSpotlightActive();
    const bool pageEverywhere = IsDraft(doc) || doc.Paint.PreviewPainting;
    // The background is filled where the paint reaches, and the space between pages only
    // beside the pages already laid out, which fill their own background below.
    const gdi::TRect reach{
        std::max(view_.Left, paintBounds.Left), std::max(view_.Top, paintBounds.Top),
        std::min(view_.Right, paintBounds.Right), std::min(view_.Bottom, paintBounds.Bottom)};
    // A fragment is painted over the pixels already there, but the Spotlight can't work that way:
    // its dimming reads what it writes. At strength 2 white becomes 170, and dimming that again
    // would give 113. With the Spotlight on, the background is therefore laid fresh for a fragment
    // too.
    if ((!fragment_ || spotlight) && !reach.IsEmpty()) {
        gdi::TRegion background(reach);
        if (!pageEverywhere && !fragment_) {
            const int32_t lastLaidOut =
                std::min(doc.GetLastVisiblePage(), static_cast<int32_t>(doc.Pages.size()) - 1);
            for (int32_t i = std::max(0, doc.GetFirstVisiblePage()); i <= lastLaidOut; ++i) {
                const gdi::TRect r = doc.Pages[static_cast<size_t>(i)]->PixelBounds;
                // PixelBounds are in document pixels; taking off the scroll position gives window
                // coordinates, here and in the page loop.
                background.ExcludeRect({r.Left - doc.ScrollPos[0], r.Top - doc.ScrollPos[1],
                                        r.Right - doc.ScrollPos[0], r.Bottom - doc.ScrollPos[1]});
            }
        }
        const gdi::TColorRef color =
            PaletteColor(pageEverywhere ? crPageBackground : crInterpageSpace);
        for (const gdi::TRect& r : background.Rects())
            surface.Fill(r, color);
    }
    if (fragment_) {
        // Starts empty for this paint. SpotlightDim keeps to the rows within its bounds, and only
        // its rectangles are copied to the window, so if it stays empty nothing is shown.
        doc.Paint.RepaintRegion.emplace();
        if (!direct && IsDraft(doc) && spotlight)
            surface.Fill(view_, PaletteColor(crPageBackground));
    }

    if (doc.View) {
        if (doc.View->HasFocus()) doc.View->HideCaret();
        doc.View->ClearOverlays();
    }
    // Matched by the PopFlag after the loop. A return added in between would leave the flag
    // pushed.
    doc.PushFlagOff(flRulersFollow);
    const size_t pagesBefore = doc.Pages.size();
    int32_t last = doc.GetLastVisiblePage();
    const int32_t first = doc.GetFirstVisiblePage();
    if (doc.Paint.FirstVisiblePageOnly) last = first;
    bool clipped = false;
    for (int32_t i = first; i <= last; ++i) {
        // Pages may grow inside this loop. With three pages laid out and i = 3, pagination goes on
        // from page 3 towards the last visible one, and the last page is asked for again because
        // the new layout can change it. If page 3 still doesn't exist the loop ends, so the index
        // below is always within Pages.
        if (i >= static_cast<int32_t>(doc.Pages.size())) {
            if (doc.Pagination.Complete) break;
            doc.Paginate(static_cast<int32_t>(doc.Pages.size()), last);
            last = doc.Paint.FirstVisiblePageOnly ? first : doc.GetLastVisiblePage();
            if (!direct) doc.Paint.PageIndicatorStale = true;
            if (i >= static_cast<int32_t>(doc.Pages.size())) break;
        }
        if (!clipped) {
            target->SetClipRegion(&*doc.Paint.PaintRegion);
            clipped = true;
        }
        TPage* page = doc.Pages[static_cast<size_t>(i)];
        const gdi::TRect r = page->PixelBounds;
        const gdi::TRect at{r.Left - doc.ScrollPos[0], r.Top - doc.ScrollPos[1],
                            r.Right - doc.ScrollPos[0], r.Bottom - doc.ScrollPos[1]};
        const gdi::TRect pageReach{std::max(at.Left, reach.Left), std::max(at.Top, reach.Top),
                                   std::min(at.Right, reach.Right),
                                   std::min(at.Bottom, reach.Bottom)};
        // Only the part that the paint reaches is filled, while the page itself is still given its
        // full origin, so its contents keep their place.
        if (!pageEverywhere && (!fragment_ || spotlight) && !pageReach.IsEmpty())
            surface.Fill(pageReach, PaletteColor(crPageBackground));
        page->Paint(*target, at.Left, at.Top, fragment_);
        if (doc.ViewMode == 0 && !doc.Paint.PreviewPainting && (!fragment_ || spotlight))
            surface.Frame({at.Left - 1, at.Top - 1, at.Right + 1, at.Bottom + 1},
                          PaletteColor(crPageBorder));
    }

    bool restart = false;
    // A paint with its own look (a sample of the Spotlight) dims straight into its canvas.
    if (direct && LookOf(doc) && spotlight && !IsFragmentEmpty(doc.SpotlightRange))
        SpotlightDim(*target);
    if (!direct) {
        // Dimming turns pixels grey, so it must come after the pages and before the tint, which
        // would otherwise lose its colour. Nothing is copied to the window until both are done.
        if (spotlight && !IsFragmentEmpty(doc.SpotlightRange) && !doc.Paint.SpotlightSuspended)
            restart = !SpotlightDim(*target);
        TintSelection(*target);
        // After a restart the bitmap shows the view at its old scroll position, so it isn't
        // copied; the second pass will do that.
        if (!restart && doc.View) {
            if (fragment_) {
                if (doc.Paint.RepaintRegion)
                    for (const gdi::TRect& rect : doc.Paint.RepaintRegion->Rects())
                        doc.View->Present(*target, rect);
            } else if (ownRegion) {
                doc.View->Present(*target, view_);
            } else {
                for (const gdi::TRect& rect : doc.Paint.PaintRegion->Rects())
                    doc.View->Present(*target, rect);
            }
        }
    }
    doc.Paint.RepaintRegion.reset();

    doc.PopFlag();
    target->SetClipRegion(savedClip ? &*savedClip : nullptr);
    // On a restart the caret stays hidden and PaintedOnce is left alone. The second pass, which
    // runs straight after, sees to both.
    if (!restart) {
        if (colors && savedPalette == &colors->DefaultPalette())
            colors->UseDefaultPalette();
        else if (colors)
            colors->UseSchemePalette();
        if (doc.View && doc.View->HasFocus()) {
            doc.PlaceSystemCaret();
            doc.View->ShowCaret();
            // The number of pages was noted before the loop, so a difference means that this paint
            // has paginated further.
            if (doc.Pages.size() != pagesBefore) doc.View->RequestUIUpdate();
        }
        doc.Paint.PaintedOnce = true;
    }
    for (gdi::TRegion& region : doc.Paint.TintRegions)
        region.Clear();
    if (ownRegion) doc.Paint.PaintRegion.reset();
    return !restart;
}

// The pass number is at once the layer of TintRegions, the pattern TintRect draws and the choice
// of colour, so the three must stay in step.
void TViewPainter::TintSelection(gdi::TCanvas& target) {
    const gdi::TColorRef selection = PaletteColor(crSelection);
    for (int32_t pass = 0; pass < kTintLayers; ++pass) {
        gdi::TColorRef tint = selection;
        if (pass > 0) {
            // The marked set and the instances in lighter shades of the selection colour.
            auto lighter = [](int c) {
                // No channel falls below 208: 0 gives 85 and is raised to 208, while 240 gives
                // 245. The tints after the first pass are therefore never dark ones.
                return static_cast<uint8_t>(std::max(208, c + (255 - c) / 3));
            };
            tint = gdi::MakeRgb(lighter(gdi::RedOf(tint)), lighter(gdi::GreenOf(tint)),
                                lighter(gdi::BlueOf(tint)));
        }
        // The mean of the channels decides. For (0, 120, 215) it is 111, below 128, so TintRect
        // inverts the pixels under that tint.
        const bool dark = (gdi::RedOf(tint) + gdi::GreenOf(tint) + gdi::BlueOf(tint)) / 3 < 128;
        const gdi::TRegion& region = doc_.Paint.TintRegions[pass];
        if (region.IsEmpty()) continue;
        for (const gdi::TRect& r : region.Rects())
            TintRect(target, r, pass, tint, dark, doc_.ScrollPos[0], doc_.ScrollPos[1]);
        // The same steps at which AddToTintRegion widens the rectangles by two pixels; the two
        // frames, one inside the other, stand at that widened edge.
        if (pass == 0 && (doc_.Paint.HighlightStep == 3 || doc_.Paint.HighlightStep == 5)) {
            const TPaintSurface surface(doc_, target);
            const gdi::TColorRef frame = PaletteColor(crRulerNewTab);
            for (const gdi::TRect& r : region.Rects()) {
                surface.Frame(r, frame);
                surface.Frame({r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}, frame);
            }
        }
    }
}

// ---- the Spotlight ----

gdi::TRect TViewPainter::SpotlightBand(bool& found) {
    TDoc& doc = doc_;
    // Stays false on every early return, and SpotlightDim then leaves the view undimmed. That
    // happens when either end of the range has no laid-out line or box, or when the range runs
    // over columns that can't share one band.
    found = false;
    const TDocRange& range = doc.SpotlightRange;
    TLine* startLine = LineAtPosition(doc, range.Start, INT32_MAX);
    TLine* endLine = LineAtPosition(doc, range.End, 0);
    if (!startLine || !endLine || !startLine->Box || !endLine->Box) return {};
    const uint16_t options = SpotlightSettings(doc);
    if (doc.ViewMode == 0) {
        const TBox* c1 = startLine->Box->FindColumn();
        const TBox* c2 = endLine->Box->FindColumn();
        const bool sameStory =
            doc.GetStoryOfParagraph(range.Start.Par) == doc.GetStoryOfParagraph(range.End.Par);
        if (c1 && c2 && c1 != c2 && sameStory) {
            // One rectangle can't cover parts of two columns without taking in other text. Only a
            // range within a single paragraph, with the paragraph option set, can be narrowed to
            // one column.
            if (!(options & kSpotlightParagraph) || range.Start.Par != range.End.Par) return {};
            // The band keeps to the lines of the paragraph in the caret's column.
            const TPar* p = startLine->Paragraph;
            TLine* caretLine = LineAtPosition(doc, doc.Caret, doc.Caret.Line);
            if (!caretLine || caretLine->Paragraph != p || !caretLine->Box) return {};
            const TBox* column = caretLine->Box->FindColumn();
            int32_t a = caretLine->Index, b = caretLine->Index;
            while (a > 0 && p->Lines[static_cast<size_t>(a - 1)]->Box &&
                   p->Lines[static_cast<size_t>(a - 1)]->Box->FindColumn() == column)
                --a;
            while (b + 1 < p->LineCount() && p->Lines[static_cast<size_t>(b + 1)]->Box &&
                   p->Lines[static_cast<size_t>(b + 1)]->Box->FindColumn() == column)
                ++b;
            startLine = p->Lines[static_cast<size_t>(a)];
            endLine = p->Lines[static_cast<size_t>(b)];
            doc.Paint.ColumnRestricted = true;
        }
    }
    const int32_t sx = doc.ScrollPos[0], sy = doc.ScrollPos[1];
    // Chooses the box whose sides bound the band: the header or footer being edited, else the
    // table cell, else the column, else the line's own box. The line must have a box, which was
    // checked above for both ends.
    auto horizontalBox = [&](const TLine& line) -> const TBox* {
        if (doc.EditedHeaderFooter) {
            const TBox* page = line.Box->Page;
            if (page && page->Kind == bkPage) {
                const auto* p = static_cast<const TPage*>(page);
                if (p->HeaderObject == doc.EditedHeaderFooter && p->HeaderBox) return p->HeaderBox;
                if (p->FooterObject == doc.EditedHeaderFooter && p->FooterBox) return p->FooterBox;
            }
        }
        const TBox* box = line.Box;
        if (const TCellBox* cell = box->FindCellBox()) return cell;
        return box->FindColumn() ? box->FindColumn() : box;
    };
    auto lineTop = [&](const TLine& line) { return LineOrigin(doc, line).Y - sy; };
    const TBox* b1 = horizontalBox(*startLine);
    const TBox* b2 = horizontalBox(*endLine);
    gdi::TRect band;
    // The left side comes from the first line's box and the right side from the last line's, so a
    // range over several cells of a row spans from the first cell to the last.
    band.Left = b1->LocalToGlobal({0, 0}).X - sx - 1;
    band.Right = b2->LocalToGlobal({0, 0}).X + b2->PixelBounds.Width() - sx;
    const bool startTable = startLine->Box->FindCellBox() != nullptr;
    const bool endTable = endLine->Box->FindCellBox() != nullptr;
    if (IsDraft(doc) && !startTable && !endTable) {
        band.Left = 0;
        band.Right = view_.Right - 1;
    }
    band.Top = lineTop(*startLine) - 1;
    band.Bottom = lineTop(*endLine) + endLine->PixelHeight() + 1;
    if (doc.IsRowEndParagraph(range.End.Par) && !doc.EditedHeaderFooter) {
        // Down to the foot of the row's last cell (where a vertical merge starts).
        if (const TCellBox* cell = endLine->Box->FindCellBox())
            if (const TBox* table = cell->Parent) {
                for (const TBox* child : table->Children)
                    if (child->IsRealCell() &&
                        static_cast<const TCellBox*>(child)->Row == cell->Row) {
                        const int32_t bottom =
                            child->LocalToGlobal({0, 0}).Y + child->PixelBounds.Height() - sy + 1;
                        // Taking the larger value means that a short cell can't pull the band up
                        // above the last line.
                        band.Bottom = std::max(band.Bottom, bottom);
                    }
            }
    }
    const TBox* t1 = startLine->Box->FindTableBox();
    const TBox* t2 = endLine->Box->FindTableBox();
    // The ends lie in different surroundings, so their boxes' sides don't bound the text between
    // them, and the band takes the width of the view.
    if (startTable != endTable || (t1 && t2 && t1 != t2)) {
        band.Left = 0;
        band.Right = view_.Right - 1;
    }
    const int32_t minimum = SpotlightMinimumHeight(doc);
    // Grows around the middle: a band from 100 to 120 with a minimum of 60 becomes 80 to 140. The
    // bottom is counted from the new top, so an odd minimum is met exactly too.
    if (minimum > 0 && band.Height() < minimum) {
        const int32_t middle = (band.Top + band.Bottom) / 2;
        band.Top = middle - minimum / 2;
        band.Bottom = band.Top + minimum;
    }
    found = true;
    return band;
}

bool TViewPainter::SpotlightDim(gdi::TCanvas& target) {
    TDoc& doc = doc_;
    const uint16_t options = SpotlightSettings(doc);
    const bool blur = (options & kSpotlightBlur) != 0;
    // The highest bit set wins, so 0x18 gives 4. Each step takes a sixth off the brightness: white
    // becomes 255, 212, 170, 127 or 85 for strengths 0 to 4.
    const int32_t strength = (options & 0x10)   ? 4
                             : (options & 0x08) ? 3
                             : (options & 0x04) ? 2
                             : (options & 0x02) ? 1
                                                : 0;
    const bool recentre = doc.Flag(flSpotlightRecentre) != 0;
    // A pending recentring goes on even when nothing is to be dimmed, since it needs the band too.
    if (strength == 0 && !blur && !recentre) return true;
    bool found = false;
    const gdi::TRect band = SpotlightBand(found);
    if (!found) return true;
    if (recentre) {
        // Cleared before the scroll, so that the second pass doesn't scroll and ask for a restart
        // again. If no band was found the flag is still set, and a later paint takes it up.
        doc.SetFlag(flSpotlightRecentre, false);
        if (options & kSpotlightCentred) {
            const int32_t centre = (band.Top + band.Bottom) / 2;
            // With a view 600 high and the band's centre at 420, dy is 120; scrolling that much
            // further brings the centre to 300.
            const int32_t dy = centre - view_.Height() / 2;
            if (dy != 0) {
                doc.PushFlagOn(flStoreScrollOnly);
                doc.ScrollTo(doc.ScrollPos[0], doc.ScrollPos[1] + dy);
                doc.PopFlag();
                return false;
            }
        }
    }
    if (strength == 0 && !blur) return true;
    int32_t top = view_.Top, bottom = view_.Bottom;
    if (fragment_ && doc.Paint.RepaintRegion) {
        const gdi::TRect b = doc.Paint.RepaintRegion->Bounds();
        top = std::max(top, b.Top);
        bottom = std::min(bottom, b.Bottom);
    }
    // The rows are addressed directly, so the extent must fit the canvas as well as the view. It
    // is also the length of sums, and a width of zero or less ends here before the vector is
    // sized.
    const int32_t right = std::min(view_.Right, target.Width());
    bottom = std::min(bottom, target.Height());
    if (right <= 0 || bottom <= top) return true;
    target.BeginDirectAccess();
    uint32_t* bits = target.Bits();
    const int32_t stride = target.StrideWords();
    std::vector<int32_t> sums(static_cast<size_t>(right));
    auto grey = [](int32_t level) {
        const auto g = static_cast<uint32_t>(std::clamp(level, 0, 255));
        return g << 16 | g << 8 | g;
    };
    for (int32_t y = bottom - 1; y >= std::max(0, top); --y) {
        uint32_t* row = bits + static_cast<size_t>(y) * stride;
        const bool inBandRow = y >= band.Top && y < band.Bottom;
        for (int32_t x = 0; x < right; ++x) {
            const uint32_t p = row[x];
            // The whole row is read before any of it is written, because the blur at x needs
            // pixels on both sides, and those to the left would already be grey.
            sums[static_cast<size_t>(x)] =
                static_cast<int32_t>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF));
        }
        // The blur window runs along the row over the values before the row was greyed.
        int32_t s = 4590; // six whites before the first pixel
        // The window covers eleven pixels, x - 5 to x + 5, and places outside the row count as
        // white, 765. Before the first step it holds six whites and pixels 0 to 4; at x = 0 pixel
        // 5 comes in and one white goes out.
        if (blur)
            for (int32_t k = 0; k < 5; ++k)
                s += k < right ? sums[static_cast<size_t>(k)] : 765;
        for (int32_t x = 0; x < right; ++x) {
            if (blur) {
                s += x + 5 < right ? sums[static_cast<size_t>(x + 5)] : 765;
                s -= x - 6 >= 0 ? sums[static_cast<size_t>(x - 6)] : 765;
            }
            // The skip comes after the window has moved. Placed before it, the sum would be out of
            // step for the pixels to the right of the band.
            if (inBandRow && x >= band.Left && x < band.Right) continue;
            // 198 is eleven pixels times 18, and 18 is three channels times the six steps of
            // strength. An all-white window sums to 8415, which gives 255 at strength 0 and 170 at
            // strength 2, the same as without blur.
            const int32_t level = blur ? s * (6 - strength) / 198
                                       : (6 - strength) * sums[static_cast<size_t>(x)] / 18;
            row[x] = (row[x] & 0xFF000000u) | grey(level);
        }
    }
    target.EndDirectAccess();
    return true;
}

} // namespace

void TDocLayout::PaintView(gdi::TCanvas* canvas, const TCompoundFragment* fragment) {
    // A paint asked for while one runs, for instance from within pagination, is dropped and not
    // queued. The painter's regions and flags belong to one paint at a time.
    if (Paint.Painting) return;
    bool complete = false;
    {
        TPaintingScope scope(Paint);
        complete = TViewPainter(Doc, canvas, fragment).Paint();
    }
    if (!complete) {
        // The Spotlight moved the view: everything is painted again where it now stands.
        TPaintingScope scope(Paint);
        // The fragment is given up, because after the scroll all the pixels have moved. The result
        // isn't looked at, so there are never more than two passes. The caret's coordinates are
        // then worked out anew for the new scroll position.
        TViewPainter(Doc, nullptr, nullptr).Paint();
        UpdateCaretCoordinates();
        PlaceSystemCaret();
    }
}

void TDocLayout::Repaint() {
    if (!View || Doc.Flag(flNoRepaint)) return;
    // Who stores a scroll position quietly repaints after it: the bars come along with the
    // pixels, or they stay where the view was.
    View->SetScrollPosition(Doc.ScrollPos[0], Doc.ScrollPos[1]);
    PaintView(nullptr, nullptr);
    // The rulers come after the paint, which may have paginated further.
    if (!Geometry.NoRulerUpdates) View->UpdateRulers(false);
}

void TDocLayout::RelayoutAll() {
    // Header and footer editing ends with the layout it stood on; leaving it belongs to the
    // document's header and footer mode, which its own code switches off first.
    InvalidateAllLines();
    // The pages are dropped and Complete is cleared before the caret is located and the view
    // painted. Were Complete still true, the page loop in Paint would stop at the first page not
    // laid out and show none.
    Pagination.RelayoutPending = true;
    ClearPages();
    Pagination.Complete = false;
    LocatePosition(Doc.Caret, false);
    // The caret's place is set again without scrolling the window meanwhile.
    Doc.PushFlagOn(flStoreScrollOnly);
    SetCaretPosition(Doc.Caret, 0);
    Doc.PopFlag();
    // Must come before Repaint, whose paint takes up the request in SpotlightDim.
    Doc.RequestSpotlightRecentre();
    Repaint();
}

// ---- the document's faces ----

void TDoc::AddToTintRegion(const gdi::TRect& rect) {
    Layout->AddToTintRegion(rect);
}
void TDoc::PaintView(gdi::TCanvas* canvas, const TCompoundFragment* fragment) {
    Layout->PaintView(canvas, fragment);
}

// ---- a paint with a look of its own ----

void PaintViewWithLook(TDoc& doc, gdi::TCanvas* canvas, const TViewLook& look) {
    // The former look is kept and put back, also when the paint throws. A look left behind would
    // govern later paints of this document and leave a pointer to it after its end.
    const TLookedPaint saved = lookedPaint;
    lookedPaint = {&doc, look};
    try {
        // If this document is already being painted, PaintView returns at once and the canvas is
        // left as it was.
        doc.PaintView(canvas, nullptr);
    } catch (...) {
        lookedPaint = saved;
        throw;
    }
    lookedPaint = saved;
}

bool FormattingMarksShown(const TDoc& doc) {
    const TViewLook* look = LookOf(doc);
    // The call without an argument is the overload that knows no document; it answers when no look
    // is in force for this one.
    return look ? look->FormattingMarks : FormattingMarksShown();
}

uint16_t SpotlightSettings(const TDoc& doc) {
    const TViewLook* look = LookOf(doc);
    return look ? look->Spotlight : Options().View.Spotlight;
}

int32_t SpotlightMinimumHeight(const TDoc& doc) {
    const TViewLook* look = LookOf(doc);
    // Zero or less sets no minimum, as SpotlightBand tests for a value above zero.
    return look ? look->SpotlightHeight : Options().View.SpotlightH;
}

void TDoc::Repaint() {
    Layout->Repaint();
}
void TDoc::RelayoutAll() {
    Layout->RelayoutAll();
}

} // namespace vel
