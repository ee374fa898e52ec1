// Box painting: a box and everything inside it. Headers and footers are laid out just
// before they are painted and emptied afterwards; cells paint their backgrounds and tables
// their borders (TableBorders.cpp); a page adds its margin borders, the labels of an edited
// header or footer and the handles of the current table.

#include "core/HookSlots.h"
#include "core/Languages.h"
#include "core/Units.h"
#include "engine/layout/Box.h"
#include "engine/layout/Line.h"
#include "engine/layout/PageFieldResults.h"
#include "engine/layout/Painter.h"
#include "engine/layout/PrinterMarginsLookup.h"
#include "engine/layout/ViewGeometry.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/DocHelpers.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "engine/model/TableRow.h"
#include "platform/gdi/Canvas.h"
#include "ui/ColorManager.h"
#include "ui/MessageBox.h"
#include "ui/ServiceBitmap.h"

#include <algorithm>
#include <memory>

namespace vel {

// Painting is recursive: TBox::Paint builds a short-lived painter for one box, which clips, paints
// the box's lines or children and gives each child its own canvas position. It relies on pixel
// rectangles that are already computed. Two steps change the box tree while painting, the header
// and footer layout and the borrowing of heading cells, and both are undone before the box is
// finished. With a fragment, line boxes paint just the lines near its ranges and add their bands
// to the document's RepaintRegion. Page decorations follow after the content, so they lie on top.
int32_t TableGuideSize = 20;

namespace {

constexpr gdi::TColorRef kLightGrey = 0xC0C0C0;
constexpr gdi::TColorRef kHandleColor = 0x0000FF; // red

// The slot may be empty; ClipOfBox then leaves the page unclipped by printer margins.
THookSlot<TPrinterMarginsLookup*> g_printerMargins("RegisterPrinterMarginsLookup");

// The box itself counts, not just its ancestors.
bool InHeaderFooterArea(const TBox* box) {
    for (; box; box = box->Parent)
        if (box->Area == akHeaderFooter) return true;
    return false;
}

// Intersect changes the region it is called on, so the test works on a temporary one made from the
// rectangle and leaves the caller's region as it was.
bool Meets(const gdi::TRect& rect, const gdi::TRegion& region) {
    gdi::TRegion r(rect);
    r.Intersect(region);
    return !r.IsEmpty();
}

// A box without a Page may be the page itself. The Kind test guards the cast, so any other
// detached box gives null.
TPage* PageOf(const TBox& box) {
    TBox* page = box.Page ? box.Page : const_cast<TBox*>(&box);
    return page->Kind == bkPage ? static_cast<TPage*>(page) : nullptr;
}

// The header or footer being edited is on this page and the paragraph range lies in it.
bool EditedHereHolds(const TDoc& doc, const TBox& box, int32_t firstPar, int32_t lastPar) {
    const TPage* page = PageOf(box);
    TDocRange edited;
    if (!page || !doc.EditedHeaderFooter || page->PageIndex != doc.EditedPage ||
        !doc.GetEditedHeaderFooterRange(edited))
        return false;
    // Both ends must lie within the edited range; a cell reaching over either end does not count.
    return firstPar >= edited.Start.Par && lastPar <= edited.End.Par;
}

// The label font of header and footer areas: Arial at 8 points (7 at zooms of 50 % and
// below) at the screen's 96 pixels per inch.
gdi::TFontPtr LabelFont(int32_t points) {
    static gdi::TFontPtr fonts[2];
    // Slot 1 is for 8 points and slot 0 for any other size. Slot 0 keeps the first size it was
    // created with, so callers have to stay with two sizes.
    gdi::TFontPtr& font = fonts[points == 8 ? 1 : 0];
    if (!font) {
        gdi::TLogFont request;
        // A negative height asks for the character height without internal leading; 8 points at 96
        // pixels per inch come to 11 pixels.
        request.Height = -MulDiv(points, 96, 72);
        request.CharSet = gdi::kAnsiCharset;
        request.FaceName = "Arial";
        font = gdi::CreateFontIndirect(request);
    }
    return font;
}

// What the header and footer layout on demand keeps to put back.
struct THeaderFooterPass {
    // Set once the layout is certain to go ahead; Paint calls EndHeaderFooter on this alone.
    bool Active = false;
    TField* Object = nullptr;
    TDocRange Range{};
    // Filled just when the header or footer is being edited on another page; otherwise it stays
    // empty and there are no lines to put back.
    std::vector<std::pair<TPar*, std::unique_ptr<TSavedLines>>> Saved;
    TPageFieldResults Results;
};

} // namespace

TPrinterMarginsLookup* PrinterMarginsLookup() {
    return g_printerMargins.Get();
}

void RegisterPrinterMarginsLookup(TPrinterMarginsLookup* lookup) {
    g_printerMargins = lookup;
}

namespace {

class TBoxPainter {
public:
    // Dereferences box.Document, so the caller has to rule out null first, as TBox::Paint does.
    TBoxPainter(TBox& box, gdi::TCanvas& canvas, int32_t x, int32_t y,
                const TCompoundFragment* fragment)
        : box_(box), doc_(*box.Document), surface_(doc_, canvas), dc_(canvas), x_(x), y_(y),
          fragment_(fragment) {}

    void Paint();

private:
    // The position comes from the caller and only the size from PixelBounds, whose Left and Top
    // are relative to the parent and already part of x_ and y_.
    gdi::TRect Rect() const {
        return {x_, y_, x_ + box_.PixelBounds.Width(), y_ + box_.PixelBounds.Height()};
    }
    gdi::TRect ClipOfBox() const;
    void LayOutHeaderFooter(THeaderFooterPass& pass);
    void EndHeaderFooter(THeaderFooterPass& pass);
    void PaintChildren();
    void PaintLines();
    void PaintCellBackground();
    void PaintNoteSeparator();
    void PaintColumnRules();
    void PaintMarginBorders(const TPage& page);
    void PaintHeaderFooterLabels(const TPage& page);
    void PaintTableHandles(const TPage& page);
    void PaintResizeGuides(const TTableBox& table, const TPage& page);
    void BorrowHeadingRows(std::vector<TBox*>& borrowed, int32_t& shift, int32_t& shiftPixels);

    TBox& box_;
    // Must stay declared before surface_: members are initialised in declaration order, and
    // surface_ is built from doc_.
    TDoc& doc_;
    TPaintSurface surface_;
    gdi::TCanvas& dc_;
    int32_t x_, y_;
    // Null means a full paint. Otherwise it limits line painting to these ranges, and the page
    // colour and the header and footer layout are left out.
    const TCompoundFragment* fragment_;
};

} // namespace

void TBox::Paint(gdi::TCanvas& canvas, int32_t x, int32_t y, const TCompoundFragment* fragment) {
    if (!Document) return;
    TBoxPainter(*this, canvas, x, y, fragment).Paint();
}

void TBoxPainter::Paint() {
    if ((box_.Flags & bfHiddenCell) && box_.Kind == bkCell) return;
    const gdi::TRect rect = Rect();
    if (!surface_.Direct()) {
        // A box outside the region is skipped with all its children, since they are painted from
        // here.
        if (doc_.Paint.PaintRegion && !Meets(rect, *doc_.Paint.PaintRegion)) return;
        // While a header or footer is edited with the main text hidden, boxes outside header and
        // footer areas are skipped. Pages are exempt, because the way to their headers and footers
        // leads through them.
        if (doc_.Paint.HideMainText && doc_.EditedHeaderFooter && box_.Kind != bkPage &&
            !InHeaderFooterArea(&box_))
            return;
    }
    // A named local, so it lives to the end of Paint and covers the children, the borders and the
    // page decorations too.
    TClipScope clip(surface_, ClipOfBox());

    // The document's page colour, on screen as in print; the draft views show no pages.
    if (box_.Kind == bkPage && !fragment_ && doc_.Settings.PageColor != AUTOMATIC_COLOR &&
        !IsDraft(doc_))
        surface_.Fill(Rect(), static_cast<gdi::TColorRef>(doc_.Settings.PageColor & 0xFFFFFF));

    THeaderFooterPass pass;
    // Has to come before the test for lines and children below, because this call creates the
    // children that are then painted.
    if (box_.Area == akHeaderFooter && !fragment_) LayOutHeaderFooter(pass);

    if (box_.Lines.empty()) {
        if (box_.Kind == bkCell) PaintCellBackground();
        std::vector<TBox*> borrowed;
        int32_t shift = 0, shiftPixels = 0;
        const bool table = box_.Kind == bkTable;
        // The heading cells must be in place before PaintChildren and stay until PaintTableBorders
        // has run, so that the repeated rows get both content and borders.
        if (table) BorrowHeadingRows(borrowed, shift, shiftPixels);
        PaintChildren();
        if (table) {
            // Comes after the children, because cells fill their backgrounds there and would paint
            // over the borders.
            PaintTableBorders(box_, dc_, x_, y_);
            // The borrowed heading cells go back to their own part.
            auto& children = box_.Children;
            // BorrowHeadingRows inserted its cells at the front, so the first borrowed.size()
            // entries are exactly those. Nothing in between may add or remove children of this
            // box.
            children.erase(children.begin(),
                           children.begin() + static_cast<ptrdiff_t>(borrowed.size()));
            for (TBox* cell : borrowed) {
                // The cells are shared with the table's first part, so the shift has to be taken
                // back exactly or it would add up with each paint.
                cell->Bounds.Left -= shift;
                cell->Bounds.Right -= shift;
                cell->PixelBounds.Left -= shiftPixels;
                cell->PixelBounds.Right -= shiftPixels;
            }
        }
    } else {
        PaintLines();
    }

    if (pass.Active) EndHeaderFooter(pass);

    // Bit 1 of NoteSeparators stands for footnotes and bit 2 for endnotes. The separator is drawn
    // in the area's top padding, so an area without top padding gets none, nor does one that is
    // not directly in a column.
    const bool footnotes = box_.Area == akFootnotes && (doc_.NoteSeparators & 1);
    const bool endnotes = box_.Area == akEndnotes && (doc_.NoteSeparators & 2);
    if ((footnotes || endnotes) && box_.Parent && (box_.Parent->Flags & bfColumn) &&
        box_.PixelPadding.Top > 0)
        PaintNoteSeparator();
    if (box_.ColumnRuleHeight > 0) PaintColumnRules();
    if (box_.Kind == bkPage && !surface_.Direct()) {
        const TPage& page = static_cast<const TPage&>(box_);
        // Margin borders and labels belong to view mode 0 outside print preview. The table handles
        // below are not bound to that and make their own tests.
        if (doc_.ViewMode == 0 && !doc_.PrintPreview && !box_.IsEmpty()) {
            if (ViewFlags() & kViewMarginBorders) PaintMarginBorders(page);
            // Both boxes are tested here because PaintHeaderFooterLabels uses them without a
            // check.
            if (doc_.EditedHeaderFooter && page.HeaderBox && page.FooterBox)
                PaintHeaderFooterLabels(page);
        }
        PaintTableHandles(page);
    }
}

gdi::TRect TBoxPainter::ClipOfBox() const {
    gdi::TRect clip = Rect();
    if (box_.Kind != bkPage || !doc_.PrintPreview || surface_.Direct()) return clip;
    // Print preview leaves blank what the printer cannot print.
    TPrinterMarginsLookup* lookup = PrinterMarginsLookup();
    // The cast holds because other kinds of box have already returned.
    const TSection* section = static_cast<const TPage&>(box_).Section;
    if (!lookup || !section) return clip;
    const TPageSetup& setup = section->PageSetup;
    const gdi::TRect m =
        lookup->MinMargins(setup[psWidth], setup[psHeight], setup[psLandscape] & 0xFF ? 1 : 0);
    clip.Left += doc_.TwipsToPixelsX(m.Left);
    clip.Right -= doc_.TwipsToPixelsX(m.Right);
    clip.Top += doc_.TwipsToPixelsY(m.Top);
    clip.Bottom -= doc_.TwipsToPixelsY(m.Bottom);
    // Margins that add up to more than the page would turn the rectangle inside out. With a width
    // of 100 and margins of 60 on each side, Left is 60 and Right 40; Right is raised to 60 and
    // the clip is empty.
    if (clip.Right < clip.Left) clip.Right = clip.Left;
    if (clip.Bottom < clip.Top) clip.Bottom = clip.Top;
    return clip;
}

// ---- headers and footers on demand ----

void TBoxPainter::LayOutHeaderFooter(THeaderFooterPass& pass) {
    TPage* page = PageOf(box_);
    // Only an area placed directly on the page can be its header or footer box. All early returns
    // leave pass.Active false, so the box is painted as it stands and nothing is undone.
    if (!page || box_.Parent != page) return;
    TField* object = &box_ == page->HeaderBox   ? page->HeaderObject
                     : &box_ == page->FooterBox ? page->FooterObject
                                                : nullptr;
    // The header or footer edited on this very page is laid out live.
    if (!object || (object == doc_.EditedHeaderFooter && page->PageIndex == doc_.EditedPage))
        return;
    TDocRange range;
    // Without a range there is nothing to flow, and the pass is still inactive at this point.
    if (!doc_.GetFieldRange(object, range)) return;
    pass.Active = true;
    pass.Object = object;
    pass.Range = range;
    if (object == doc_.EditedHeaderFooter) {
        // Edited on another page: its live lines are kept aside meanwhile.
        for (int32_t i = range.Start.Par; i <= range.End.Par; ++i)
            if (TPar* p = doc_.GetParagraph(i)) {
                auto saved = std::make_unique<TSavedLines>();
                p->SaveLines(*saved);
                pass.Saved.emplace_back(p, std::move(saved));
            }
    }
    // The results must be kept before the update below, which sets the fields for this page's
    // index. Other pages can show the same header or footer and need their own values.
    pass.Results.Keep(doc_, range);
    // The flag is needed for the field update alone and is popped right after it; a push without
    // its pop would leave it set for later work.
    doc_.PushFlagOn(flHeaderFooterFields);
    doc_.UpdateHeaderFooterFields(object, page->PageIndex, range);
    doc_.PopFlag();
    // Empties the box first, so that the new flow does not add to boxes from earlier.
    box_.RecycleChildren();
    TDocRange flow = range;
    box_.FlowParagraphs(flow);
    // A footer is stacked against the lower edge of its box and a header from the upper one.
    if (&box_ == page->FooterBox)
        box_.StackBottom();
    else
        box_.StackTop();
    // The flow and the stacking set twips, while PaintChildren reads PixelBounds.
    box_.ComputePixelRects();
}

// Undoes LayOutHeaderFooter: the temporary boxes go first, then the field results return, and the
// lines set aside come back last, after the boxes made for this page are gone.
void TBoxPainter::EndHeaderFooter(THeaderFooterPass& pass) {
    box_.RecycleChildren();
    pass.Results.Restore();
    for (auto& [p, saved] : pass.Saved)
        p->RestoreLines(*saved);
    // The field index over the range is rebuilt by the field code once it keeps one.
}

// ---- children and lines ----

void TBoxPainter::PaintChildren() {
    // A child's PixelBounds are relative to this box, so adding its corner to x_ and y_ gives its
    // place on the canvas. Each call makes a new painter, which does its own clipping and
    // skipping.
    for (TBox* child : box_.Children)
        child->Paint(dc_, x_ + child->PixelBounds.Left, y_ + child->PixelBounds.Top, fragment_);
}

void TBoxPainter::PaintLines() {
    auto& lines = box_.Lines;
    const int32_t count = static_cast<int32_t>(lines.size());
    const int32_t top = y_ + box_.PixelPadding.Top;
    // A line's Top counts from below the box's top padding, which is why top already contains that
    // padding.
    auto lineTop = [&](const TLine* line) { return doc_.TwipsToPixelsY(line->Top); };
    auto paint = [&](TLine* line) {
        if (line) line->Paint(dc_, x_, top + lineTop(line));
    };
    if (!fragment_) {
        for (TLine* line : lines)
            paint(line);
        return;
    }
    // Only the lines near the fragment's ranges, three either side, are painted again, and
    // their bands are what the view copies out.
    std::vector<uint8_t> queued(static_cast<size_t>(count), 0);
    // Created by the first box that needs it; later boxes add their bands to the same region.
    if (!doc_.Paint.RepaintRegion) doc_.Paint.RepaintRegion.emplace();
    // The lower edge of the box, measured from the same origin as lineTop.
    const int32_t limit = box_.PixelBounds.Height() - box_.PixelPadding.Top;
    for (int32_t i = 0; i < count; ++i) {
        const TLine* line = lines[static_cast<size_t>(i)];
        if (!line || !line->Paragraph) continue;
        const int32_t par = line->Paragraph->Index;
        // The end lies one past the line's characters, so an empty line still has a span that can
        // be hit: FirstChar 10 with CharCount 5 gives 10 to 16.
        const TDocRange span{{par, line->FirstChar}, {par, line->FirstChar + line->CharCount + 1}};
        bool hit = false;
        for (int32_t k = 0; k < fragment_->GetCount() && !hit; ++k)
            hit = IntersectFragments(nullptr, span, fragment_->GetItem(k));
        if (!hit) continue;
        // Marks lines instead of painting them at once, because the windows of neighbouring hits
        // overlap and a line should be painted once. In a box of seven lines, a hit on index 5
        // marks 2 to 6.
        for (int32_t j = std::max(0, i - 3); j <= std::min(count - 1, i + 3); ++j)
            queued[static_cast<size_t>(j)] = 1;
        const TLine* previous = i > 0 ? lines[static_cast<size_t>(i - 1)] : nullptr;
        const TLine* next = i + 1 < count ? lines[static_cast<size_t>(i + 1)] : nullptr;
        // The band is narrower than the marked window: it runs from the top of the line before to
        // the bottom of the line after, or from the hit line itself at the start of the box.
        const int32_t from = lineTop(previous ? previous : line);
        // With a top of 40, a height of 20 and a limit of 100 the band ends at 63. A next line
        // from 60 to 80 extends it to 80. The limit holds for the three extra pixels, not for the
        // next line.
        int32_t to = std::min(lineTop(line) + line->PixelHeight() + 3, limit);
        if (next) to = std::max(to, lineTop(next) + next->PixelHeight());
        doc_.Paint.RepaintRegion->AddRect(
            {x_, top + from, x_ + box_.PixelBounds.Width(), top + to});
    }
    // Runs after all hits are known, so the lines are painted in order from the top.
    for (int32_t i = 0; i < count; ++i)
        if (queued[static_cast<size_t>(i)]) paint(lines[static_cast<size_t>(i)]);
}

// ---- cells and tables ----

void TBoxPainter::PaintCellBackground() {
    const gdi::TRect rect = Rect();
    const TCellBox* cell = box_.AsCell();
    // One pass per tint layer: 0 for the selection itself, 1 for the locked one and 2 for the
    // instances. A Direct() surface gets no tint at all.
    for (int32_t pass = 0; pass < kTintLayers && !surface_.Direct(); ++pass) {
        if (pass == 1 && !doc_.HasLockedSelection()) continue;
        if (pass == 2 && !doc_.HasInstanceHighlights()) continue;
        // IsCellSelected looks at the document's Selection, so the other set is swapped in for the
        // test. The same call below swaps it back and must be reached in each pass that got this
        // far, or the user's selection would stay exchanged.
        if (pass == 1) doc_.SwapSelectionWithLocked();
        if (pass == 2) doc_.SwapSelectionWithInstances();
        // Set before AddToTintRegion, so that the rectangle is noted under the layer of this pass,
        // and reset to 0 afterwards.
        doc_.Paint.TintLayer = pass;
        if (box_.IsCellSelected()) {
            bool show = true;
            // The same header cells can appear on many pages, but the selection shows on the page
            // being edited alone, and just for cells within the edited range.
            if (InHeaderFooterArea(&box_))
                show = cell && EditedHereHolds(doc_, box_, cell->CellRange.Start.Par,
                                               cell->CellRange.End.Par);
            if (show) doc_.AddToTintRegion(rect);
        }
        doc_.Paint.TintLayer = 0;
        if (pass == 1) doc_.SwapSelectionWithLocked();
        if (pass == 2) doc_.SwapSelectionWithInstances();
    }
    const int32_t shading = box_.GetCellShading();
    if (shading != AUTOMATIC_COLOR) surface_.Fill(rect, static_cast<uint32_t>(shading) & 0xFFFFFF);
}

// Lets a later part of a split table show the heading rows of its first part. The first part's own
// cells are put into this part's Children for the time of painting, without copies. Their Parent
// and their vertical position stay as they are; only the left and right edges move. Paint removes
// them and takes the shift back.
void TBoxPainter::BorrowHeadingRows(std::vector<TBox*>& borrowed, int32_t& shift,
                                    int32_t& shiftPixels) {
    auto& table = static_cast<TTableBox&>(box_);
    // The first part already contains its heading rows, and a table without a heading height has
    // none to repeat.
    if ((box_.Flags & bfTableStart) || table.HeadingHeight <= 0) return;
    // The part holding the table's first line.
    const TPar* first = doc_.GetParagraph(table.FirstParagraph);
    // The way to the first part leads through the first line of the table's first paragraph, so
    // nothing is borrowed while that line is not laid out.
    if (!first || first->Lines.empty() || !first->Lines.front()->Box) return;
    TBox* start = first->Lines.front()->Box->FindTableBox();
    if (!start || start == &box_ || start->Kind != bkTable) return;
    // Lines the cells up with this part: paddings of 200 here and 100 in the first part move them
    // right by 100. Twips and pixels are shifted separately because both are stored.
    shift = box_.Padding.Left - start->Padding.Left;
    shiftPixels = box_.PixelPadding.Left - start->PixelPadding.Left;
    for (auto it = start->Children.rbegin(); it != start->Children.rend(); ++it) {
        TBox* child = *it;
        if (child->Kind != bkCell || (child->Flags & bfHiddenCell)) continue;
        // A cell belongs to the heading only if its row ends no later than HeadingEnd.
        if (static_cast<TCellBox*>(child)->RowRange.End.Par > table.HeadingEnd) continue;
        borrowed.push_back(child);
    }
    // Each goes in at the front, last first, so they keep their order.
    for (TBox* cell : borrowed) {
        cell->Bounds.Left += shift;
        cell->Bounds.Right += shift;
        cell->PixelBounds.Left += shiftPixels;
        cell->PixelBounds.Right += shiftPixels;
        // Inserting at the front turns the order round, which is why the cells were collected from
        // last to first.
        box_.Children.insert(box_.Children.begin(), cell);
    }
}

// ---- separators, rules and borders of the page ----

void TBoxPainter::PaintNoteSeparator() {
    // 16 twips are 0.8 points and may round down to nothing, hence the minimum of one pixel.
    const int32_t height = std::max(1, doc_.TwipsToPixelsY(16));
    const int32_t contentWidth =
        box_.PixelBounds.Width() - box_.PixelPadding.Left - box_.PixelPadding.Right;
    // 2880 twips are two inches; a narrower column shortens the line to its content width.
    const int32_t length = std::min(doc_.TwipsToPixelsX(2880), contentWidth);
    const int32_t left = x_ + box_.PixelPadding.Left;
    // Centred in the top padding: a padding of 11 and a height of 1 put it 5 pixels down.
    const int32_t top = y_ + (box_.PixelPadding.Top - height) / 2;
    const gdi::TColorRef color = surface_.Direct() || doc_.PrintPreview
                                     ? PaletteColor(crAutoText)
                                     : ReadableTextColor(kLightGrey, kAutomaticColor);
    surface_.Fill({left, top, left + length, top + height}, color);
}

void TBoxPainter::PaintColumnRules() {
    std::vector<const TBox*> columns;
    for (const TBox* child : box_.Children)
        if (child->Flags & bfColumn) columns.push_back(child);
    const int32_t length = doc_.TwipsToPixelsX(box_.ColumnRuleHeight);
    const bool greyed = doc_.EditedHeaderFooter && !doc_.PrintPreview;
    // One rule between each two neighbouring columns, so the last column has none after it.
    // Writing i + 1 on the left avoids an unsigned underflow when there are no columns.
    for (size_t i = 0; i + 1 < columns.size(); ++i) {
        const gdi::TRect& c = columns[i]->PixelBounds;
        const int32_t edge = x_ + c.Right, top = y_ + c.Top;
        if (surface_.Direct()) {
            // On a Direct() surface the rule is 16 twips wide and starts 8 to the left, so it is
            // centred on the column's right edge. Otherwise it is the single pixel just inside
            // that edge.
            const int32_t left = edge - doc_.TwipsToPixelsX(8);
            surface_.Fill({left, top, left + std::max(1, doc_.TwipsToPixelsX(16)), top + length},
                          PaletteColor(crAutoText));
        } else {
            const gdi::TColorRef color =
                greyed ? ReadableTextColor(kLightGrey, kAutomaticColor) : PaletteColor(crAutoText);
            surface_.Fill({edge - 1, top, edge, top + length}, color);
        }
    }
}

void TBoxPainter::PaintMarginBorders(const TPage& page) {
    const gdi::TColorRef color = PaletteColor(crPageMarginBorder);
    const TSection* section = page.Section;
    if (!section) return;
    const TPageSetup& setup = section->PageSetup;
    const int32_t width = page.PixelBounds.Width(), height = page.PixelBounds.Height();
    // The horizontal lines are left out while a header or footer is edited, because
    // PaintHeaderFooterLabels then draws lines along the edges of both areas.
    if (!(ViewFlags() & kViewHideWhiteSpace) && !doc_.EditedHeaderFooter) {
        // The line follows the actual header box, which may differ from the top margin; the margin
        // is used only when the page has no such box.
        const int32_t top = page.HeaderBox ? page.HeaderBox->PixelBounds.Bottom - 1
                                           : doc_.TwipsToPixelsY(setup[psTop]);
        const int32_t bottom = page.FooterBox ? page.FooterBox->PixelBounds.Top + 1
                                              : height - doc_.TwipsToPixelsY(setup[psBottom]);
        surface_.DottedHorz(x_, x_ + width - 1, y_ + top, color, 3);
        surface_.DottedHorz(x_, x_ + width - 1, y_ + bottom, color, 3);
    }
    int32_t left = 0, right = 0;
    GetPageSideMargins(setup, page.PageIndex, left, right);
    // The lines stand just outside the text: on a page 800 pixels wide with margins of 100, they
    // lie at 99 and 701.
    const int32_t lx = x_ + doc_.TwipsToPixelsX(left) - 1;
    const int32_t rx = x_ + width - doc_.TwipsToPixelsX(right) + 1;
    surface_.DottedVert(lx, y_, y_ + height - 1, color, 3);
    surface_.DottedVert(rx, y_, y_ + height - 1, color, 3);
}

void TBoxPainter::PaintHeaderFooterLabels(const TPage& page) {
    const TSection* section = page.Section;
    if (!section) return;
    const TPageSetup& setup = section->PageSetup;
    const int32_t width = page.PixelBounds.Width(), height = page.PixelBounds.Height();
    const gdi::TColorRef marks = PaletteColor(crSpecialSymbol);
    // Labels stand 10 pixels in from the page's edges, or from the side margins when the margin
    // borders are shown.
    int32_t areaLeft = x_ + 10, areaRight = x_ + width - 10;
    if (ViewFlags() & kViewMarginBorders) {
        int32_t left = 0, right = 0;
        GetPageSideMargins(setup, page.PageIndex, left, right);
        areaLeft = x_ + doc_.TwipsToPixelsX(left) + 10;
        areaRight = x_ + width - doc_.TwipsToPixelsX(right) - 10;
    }
    // Which text the page shows.
    std::string kind;
    bool firstPage = false;
    // A page is the section's first if the first line of the section's first paragraph lies on it.
    // If that paragraph has no lines yet, the page counts as an ordinary one.
    if (setup.DifferentFirstPage()) {
        const TPar* first = doc_.GetParagraph(section->FirstParagraph);
        const TLine* line = first && !first->Lines.empty() ? first->Lines.front() : nullptr;
        firstPage = line && line->Box && PageOf(*line->Box) == &page;
    }
    const char* which = firstPage ? "First Page " : "";
    // A first page takes precedence over odd and even. PageIndex starts at 0, so index 0 is page 1
    // and odd.
    if (!firstPage && setup.DifferentOddEven())
        which = (page.PageIndex + 1) % 2 == 0 ? "Even Page " : "Odd Page ";
    const bool sections = doc_.Sections.size() > 1;
    const int32_t points = doc_.Zoom > 50 ? 8 : ScalePercent(8, 85);
    const gdi::TFontPtr font = LabelFont(points);
    dc_.SetFont(font);
    dc_.SetBkTransparent(true);
    dc_.SetTextColor(PaletteColor(crAutoText));
    // The header comes first, then the footer, with the same steps mirrored.
    for (int32_t header = 1; header >= 0; --header) {
        const TBox* box = header ? page.HeaderBox : page.FooterBox;
        const TField* object = header ? page.HeaderObject : page.FooterObject;
        const int32_t top = y_ + box->PixelBounds.Top, bottom = y_ + box->PixelBounds.Bottom;
        surface_.DottedHorz(x_, x_ + width - 1, top - 1, marks, 3);
        surface_.DottedHorz(x_, x_ + width - 1, bottom, marks, 3);
        std::string text = std::string(which) + (header ? "Header" : "Footer");
        // Ordinal starts at 0, so the second section's first page reads "Section 2 First Page
        // Header". A document with one section leaves out the number.
        if (sections) text = "Section " + std::to_string(section->Ordinal + 1) + " " + text;
        const std::u16string label = Utf8ToWide(text);
        const int32_t textHeight = font->Metrics().Height;
        // The label lies outside its area, two pixels above the header or below the footer.
        const int32_t labelTop = header ? top - 2 - textHeight : bottom + 2;
        // Skips a label that would lie completely above or below the page.
        if (header ? labelTop + textHeight > y_ : labelTop < y_ + height)
            dc_.TextOut(areaLeft, labelTop, label);
        // A text from an earlier section: "Same as Previous".
        bool own = false;
        // The header or footer is the section's own if it sits in one of the section's slots;
        // otherwise it was taken over from before. A page without an object gets no such note.
        for (const TField* slot : section->HeaderFooter)
            own = own || (slot && slot == object);
        if (!own && object) {
            const std::u16string same = u"Same as Previous";
            dc_.TextOut(areaRight - dc_.TextWidth(same), labelTop, same);
        }
    }
}

void TBoxPainter::PaintTableHandles(const TPage& page) {
    const gdi::TColorRef handle = ReadableTextColor(kHandleColor, kAutomaticColor);
    const gdi::TColorRef paper = PaletteColor(crPageBackground);
    const int32_t first = doc_.Paint.CurrentTableParagraph;
    if (first < 0 && !doc_.Paint.TableDragState) return;
    // This page's parts of the current table.
    std::vector<const TTableBox*> parts;
    // A lambda has no name for itself, so it is handed in as self to recurse. It goes on below
    // tables too, so nested tables are found. Parts of a split table share their FirstParagraph,
    // which is what is compared.
    auto walk = [&](auto& self, const TBox& box) -> void {
        if (box.Kind == bkTable && static_cast<const TTableBox&>(box).FirstParagraph == first)
            parts.push_back(static_cast<const TTableBox*>(&box));
        for (const TBox* child : box.Children)
            self(self, *child);
    };
    walk(walk, page);
    for (const TTableBox* table : parts) {
        // The handles are stored relative to the table's box, so its offset within the page and
        // the page's position on the canvas are both added.
        const gdi::TPoint at = table->OffsetTo({0, 0}, &page);
        const int32_t tx = x_ + at.X, ty = y_ + at.Y;
        // During a drag the guides take the place of the handles.
        if (doc_.Paint.TableDragState) {
            PaintResizeGuides(*table, page);
            continue;
        }
        // ComputePixelRects fills MoveHandle for the table's first part only, so the same flag is
        // tested here. The size handle below depends likewise on bfTableComplete, but not on the
        // view mode.
        if ((table->Flags & bfTableStart) && doc_.ViewMode == 0) {
            const gdi::TRect& m = table->MoveHandle;
            const gdi::TRect r{tx + m.Left, ty + m.Top, tx + m.Right, ty + m.Bottom};
            surface_.Fill(r, paper);
            surface_.Frame(r, handle);
            // A double-ended bar inside the frame. In a square of 15 the bar runs from 2 to 13 in
            // row 7, with ticks three pixels high at columns 3 and 11.
            const int32_t mid = (r.Top + r.Bottom) / 2;
            surface_.Fill({r.Left + 2, mid, r.Right - 2, mid + 1}, handle);
            surface_.Fill({r.Left + 3, mid - 1, r.Left + 4, mid + 2}, handle);
            surface_.Fill({r.Right - 4, mid - 1, r.Right - 3, mid + 2}, handle);
        }
        if (table->Flags & bfTableComplete) {
            const gdi::TRect& s = table->SizeHandle;
            const gdi::TRect r{tx + s.Left, ty + s.Top, tx + s.Right, ty + s.Bottom};
            surface_.Fill(r, paper);
            surface_.Frame(r, handle);
        }
    }
}

void TBoxPainter::PaintResizeGuides(const TTableBox& table, const TPage& page) {
    TServiceBitmap* bitmap = surface_.Bitmap();
    // Without a bitmap there is no clip rectangle to widen, and no guides are drawn.
    if (!bitmap) return;
    const gdi::TColorRef handle = ReadableTextColor(kHandleColor, kAutomaticColor);
    const gdi::TColorRef paper = PaletteColor(crPageBackground);
    // The guides may stand outside the page: the clip is lifted meanwhile.
    const gdi::TRect savedClip = bitmap->ClipRect;
    // Restored at the end of the method. Nothing in between may return early, or later painting
    // would go on without its clip.
    bitmap->ClipRect = {0, 0, bitmap->Width, bitmap->Height};
    const int32_t g = TableGuideSize;
    gdi::TRect guide = doc_.Paint.TableGuide;
    // The guide is kept in scrolled document coordinates; taking off the scroll position gives the
    // place in the bitmap. This changes the local copy alone.
    guide = {guide.Left - doc_.ScrollPos[0], guide.Top - doc_.ScrollPos[1],
             guide.Right - doc_.ScrollPos[0], guide.Bottom - doc_.ScrollPos[1]};
    surface_.Fill(guide, paper);
    surface_.Frame(guide, handle);
    // A second frame one pixel further in makes the border two pixels thick.
    surface_.Frame({guide.Left + 1, guide.Top + 1, guide.Right - 1, guide.Bottom - 1}, handle);
    // Together with the next fill this makes a plus sign: for a size of 20, both bars run from 5
    // to 15 and are two pixels thick, from 9 to 11.
    surface_.Fill({guide.Left + g / 4, guide.Top + g / 2 - 1, guide.Left + g / 4 + g / 2,
                   guide.Top + g / 2 + 1},
                  handle);
    surface_.Fill({guide.Left + g / 2 - 1, guide.Top + g / 4, guide.Left + g / 2 + 1,
                   guide.Top + g / 4 + g / 2},
                  handle);
    // Six pixels across, two each of handle, paper and handle: around a middle of 50 they cover 47
    // to 49, 49 to 51 and 51 to 53. An empty or reversed stretch draws nothing.
    auto doubleBar = [&](bool horizontal, int32_t along1, int32_t along2, int32_t middle) {
        if (along2 <= along1) return;
        if (horizontal) {
            surface_.Fill({along1, middle - 3, along2, middle - 1}, handle);
            surface_.Fill({along1, middle - 1, along2, middle + 1}, paper);
            surface_.Fill({along1, middle + 1, along2, middle + 3}, handle);
        } else {
            surface_.Fill({middle - 3, along1, middle - 1, along2}, handle);
            surface_.Fill({middle - 1, along1, middle + 1, along2}, paper);
            surface_.Fill({middle + 1, along1, middle + 3, along2}, handle);
        }
    };
    const gdi::TPoint at = table.OffsetTo({0, 0}, &page);
    // State 1 draws horizontal bars to the right of the guide that mirror the cells of the dragged
    // row. State 2 draws vertical bars for the cells that touch the dragged edge.
    if (doc_.Paint.TableDragState == 1) {
        const int32_t m = (guide.Top + guide.Bottom) / 2;
        // Starts two pixels back, so that the first bar runs over the guide's own double frame.
        const int32_t start = guide.Right - 2;
        const TTableRow* row = doc_.GetTableRow(doc_.Paint.DraggedRowParagraph);
        if (row && row->CellCountClamped() > 0) {
            const int32_t base = row->Format.LeftEdge;
            int32_t from = start;
            for (int32_t c = 0; c < row->CellCountClamped(); ++c) {
                const TCellRecord& cell = row->Format.Cells[static_cast<size_t>(c)];
                // Cell edges are taken relative to the row's left edge: with that edge at 100,
                // right edges of 1100 and 2100 end the bars 1000 and 2000 twips after the guide.
                const int32_t end = guide.Right + doc_.TwipsToPixelsX(cell.RightEdge - base);
                // A merged cell that does not begin its merge gets no bar, but from still moves
                // past it, so the next bar starts in the right place and a gap remains.
                if (cell.Merged && !cell.MergeFirst) {
                    from = end;
                    continue;
                }
                doubleBar(true, from, end, m);
                from = end;
            }
        } else {
            // Without a usable row, one bar as wide as the table's cells stands in.
            doubleBar(true, start, start + table.PixelCellBounds.Width() + 2, m);
        }
    } else if (doc_.Paint.TableDragState == 2) {
        // All vertical bars share the guide's centre, so they follow the guide and not the present
        // cell edges.
        const int32_t x = guide.Left + g / 2;
        for (const TBox* child : table.Children) {
            if (!child->IsRealCell()) continue;
            const auto* cell = static_cast<const TCellBox*>(child);
            int32_t left = 0, right = 0;
            cell->GetCellEdges(left, right);
            const bool firstCell = cell->CellIndex == 0;
            const int32_t rowLeft = cell->Row ? cell->Row->Format.LeftEdge : left;
            // A cell takes part if its right edge is within 4 of the dragged one. The row's left
            // edge is tested for the first cell alone, and falls back to the cell's own left edge
            // when it has no row.
            const bool meets = std::abs(right - doc_.Paint.DraggedEdge) <= 4 ||
                               (firstCell && std::abs(rowLeft - doc_.Paint.DraggedEdge) <= 4);
            if (!meets) continue;
            int32_t top = y_ + at.Y + child->PixelBounds.Top;
            int32_t bottom = y_ + at.Y + child->PixelBounds.Bottom;
            // Reaches two pixels higher in the first row, beyond the upper edge of the cell.
            if (child->Flags & bfFirstRow) top -= 2;
            doubleBar(false, top, bottom, x);
        }
    }
    bitmap->ClipRect = savedClip;
}

} // namespace vel
