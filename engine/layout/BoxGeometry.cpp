// Where boxes lie in pixels, which enclosing box plays which role, which box is nearest to
// a point, and how a box stacks its children.

#include "core/Settings.h"
#include "engine/layout/Box.h"
#include "engine/layout/Line.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "engine/model/TableRow.h"
#include "ui/ImageConversion.h"

#include <algorithm>

namespace vel {

// The stacking methods lay children out in twips by rewriting their Bounds, and ComputePixelRects
// then turns Bounds and Padding into pixel rectangles, parents before children. Each pixel
// rectangle is relative to the parent box, so coordinate conversion adds offsets up the Parent
// chain, while the hit test subtracts them on the way down. Stacking leaves the pixel rectangles
// alone, so ComputePixelRects has to run after it. Lookups by role climb through Parent and test
// flags; lookups for lines descend through Children and are filtered by a mask of areas.
int32_t TableHandleSize = 15;

namespace {

constexpr uint16_t kHideWhiteSpace = 0x08; // view flag "HideWhiteSpace"

// The mask has one bit per area number: areas = 0x06 lets areas 1 and 2 through. An empty mask
// lets everything pass, and so does a box with no area of its own. Numbers above 7 have no bit and
// fail any non-empty mask.
bool AreaPasses(uint8_t area, uint8_t areas) {
    if (area == akNone || areas == 0) return true;
    return area <= 7 && ((areas >> area) & 1);
}

} // namespace

// ---- coordinates ----

gdi::TPoint TBox::OffsetTo(gdi::TPoint point, const TBox* ancestor) const {
    // The ancestor's own offset is left out, so the result is relative to its top left corner. If
    // the ancestor is null or not on the Parent chain, the sum runs up to the root.
    for (const TBox* box = this; box && box != ancestor; box = box->Parent) {
        point.X += box->PixelBounds.Left;
        point.Y += box->PixelBounds.Top;
    }
    return point;
}

gdi::TPoint TBox::LocalToGlobal(gdi::TPoint point) const {
    return OffsetTo(point, nullptr);
}

gdi::TPoint TBox::LocalToPage(gdi::TPoint point) const {
    // Without a Page the box counts as its own page, and the point comes back unchanged.
    return OffsetTo(point, Page ? Page : this);
}

// ---- enclosing boxes ----

TBox* TBox::FindColumn() const {
    for (const TBox* box = this; box; box = box->Parent)
        if (box->Flags & bfColumn) return const_cast<TBox*>(box);
    return nullptr;
}

TBox* TBox::FindTextArea() const {
    if (TBox* column = FindColumn()) return column;
    // Header and footer boxes: areas that are neither tables nor cells.
    for (const TBox* box = this; box; box = box->Parent)
        if ((box->Flags & bfArea) && !(box->Flags & (bfTable | bfCell)))
            return const_cast<TBox*>(box);
    return nullptr;
}

// Flag and Kind must both match, because the static_cast is valid for a real TCellBox only.
TCellBox* TBox::FindCellBox() const {
    for (const TBox* box = this; box; box = box->Parent)
        if ((box->Flags & bfCell) && box->Kind == bkCell)
            return const_cast<TCellBox*>(static_cast<const TCellBox*>(box));
    return nullptr;
}

TBox* TBox::FindTableBox() const {
    for (const TBox* box = this; box; box = box->Parent)
        if (box->Flags & bfTable) return const_cast<TBox*>(box);
    return nullptr;
}

// The climb starts at the parent, so a box is not inside itself.
bool TBox::IsInside(const TBox* other) const {
    for (const TBox* box = Parent; box; box = box->Parent)
        if (box == other) return true;
    return false;
}

// Finds the column's box for an area or creates it at the end of the column. A new one has the
// column's width, no height yet and the column's side padding. Outside a column the result is
// null, which callers have to expect.
TBox* TBox::GetArea(uint8_t area) {
    TBox* column = FindColumn();
    if (!column) return nullptr;
    for (auto it = column->Children.rbegin(); it != column->Children.rend(); ++it)
        if ((*it)->Area == area) return *it;
    TBox* box = Allocate(column, bkBox);
    box->Flags = bfArea;
    box->Area = area;
    box->Bounds = {0, 0, column->Width(), 0};
    box->Padding.Left = column->Padding.Left;
    box->Padding.Right = column->Padding.Right;
    column->Children.push_back(box);
    return box;
}

bool TBox::IsCellSelected() const {
    const TCompoundFragment* selection = Document ? Document->Selection : nullptr;
    if (!selection || selection->IsEmpty()) return false;
    const TCellBox* cell = FindCellBox();
    // The end of the cell's range decides: a selection that covers just the beginning of the cell
    // does not count.
    return cell && PosInCompoundInclusive(cell->CellRange.End, *selection);
}

int32_t TBox::GetCellShading() const {
    const TCellBox* cell = FindCellBox();
    const TCellRecord* record = cell ? cell->Cell() : nullptr;
    if (!record) return AUTOMATIC_COLOR;
    const int32_t shading = record->Shading;
    // AUTOMATIC_COLOR is a marker and not a colour, so it must be returned as it is and never
    // lightened.
    if (shading != AUTOMATIC_COLOR && Document &&
        Document->IsParagraphDimmed(cell->CellRange.Start.Par))
        return static_cast<int32_t>(LightenColor(static_cast<uint32_t>(shading)));
    return shading;
}

// ---- lines ----

namespace {

// Depth-first search from the front or the back. An area the mask rejects cuts off its whole
// subtree, and a box that has Lines is a leaf here: its children are not searched even if all its
// line entries are null.
TLine* FindLine(const TBox& box, uint8_t areas, bool last) {
    if (!AreaPasses(box.Area, areas)) return nullptr;
    if (!box.Lines.empty()) {
        if (last) {
            for (auto it = box.Lines.rbegin(); it != box.Lines.rend(); ++it)
                if (*it) return *it;
        } else {
            for (TLine* line : box.Lines)
                if (line) return line;
        }
        return nullptr;
    }
    if (last) {
        for (auto it = box.Children.rbegin(); it != box.Children.rend(); ++it)
            if (TLine* line = FindLine(**it, areas, true)) return line;
    } else {
        for (const TBox* child : box.Children)
            if (TLine* line = FindLine(*child, areas, false)) return line;
    }
    return nullptr;
}

} // namespace

TLine* TBox::FirstLine(uint8_t areas) const {
    return FindLine(*this, areas, false);
}

TLine* TBox::LastLine(uint8_t areas) const {
    return FindLine(*this, areas, true);
}

int32_t TBox::GetTextWidth(const TPar& paragraph) const {
    const TDoc* doc = Document;
    // In view modes 1 and 2, text outside tables is as wide as the section's page between its
    // margins, whatever the box measures. A width of 12240 with margins of 1440 on both sides
    // gives 9360. Inside a table the box's own width still counts.
    if (doc && (doc->ViewMode == 1 || doc->ViewMode == 2) && !FindTableBox()) {
        if (doc->ViewMode == 2 && doc->DraftTextWidth > 0) return doc->DraftTextWidth;
        TDoc& writable = *const_cast<TDoc*>(doc);
        // A paragraph whose Index does not lead back to the same object is not in the document's
        // list, so its index cannot be used to find a section; the first section stands in.
        const bool placed = writable.GetParagraph(paragraph.Index) == &paragraph;
        const TSection* section = placed ? writable.GetSectionGroupStart(paragraph.Index)
                                         : writable.Sections.front().get();
        const TPageSetup& page = section->PageSetup;
        return ClampedTwips(int64_t(page[psWidth]) - page[psLeft] - page[psRight]);
    }
    return ClampedTwips(int64_t(Width()) - Padding.Left - Padding.Right);
}

// ---- pixel rectangles ----

void TBox::ComputePixelRects() {
    // Without a document there is no scale, and twips pass through as pixels.
    const TDoc* doc = Document;
    auto X = [&](int32_t t) { return doc ? doc->TwipsToPixelsX(t) : t; };
    auto Y = [&](int32_t t) { return doc ? doc->TwipsToPixelsY(t) : t; };
    PixelBounds = {X(Bounds.Left), Y(Bounds.Top), X(Bounds.Right), Y(Bounds.Bottom)};
    if (Parent) {
        // The parent's width and height are the limit because this rectangle is relative to the
        // parent. The parent's PixelBounds must therefore be up to date before this call.
        PixelBounds.Right = std::min(PixelBounds.Right, Parent->PixelBounds.Width());
        PixelBounds.Bottom = std::min(PixelBounds.Bottom, Parent->PixelBounds.Height());
    }
    PixelPadding = {X(Padding.Left), Y(Padding.Top), X(Padding.Right), Y(Padding.Bottom)};

    if (Kind == bkTable) {
        auto& table = static_cast<TTableBox&>(*this);
        const gdi::TRect& c = table.CellBounds;
        table.PixelCellBounds = {X(c.Left), Y(c.Top), X(c.Right), Y(c.Bottom)};
        const gdi::TRect& p = table.PixelCellBounds;
        const TBox* page = Page ? Page : this;
        if (Flags & bfTableStart) {
            const int32_t s = TableHandleSize;
            // A square whose lower right corner touches the upper left corner of the cells.
            table.MoveHandle = {p.Left - s, p.Top - s, p.Left, p.Top};
            // Kept on the page: pushed right and down by what sticks out.
            const gdi::TPoint at = LocalToPage({table.MoveHandle.Left, table.MoveHandle.Top});
            int32_t pageTop = 0;
            const bool hideWhite = (Options().View.ViewFlags & kHideWhiteSpace) != 0;
            if (hideWhite || (doc && (doc->ViewMode == 1 || doc->ViewMode == 2)))
                pageTop = doc ? doc->TwipsToPixelsY(page->Padding.Top) : page->Padding.Top;
            // With the cells' corner at (5, 5) of the page and a size of 15, the handle would span
            // -10 to 5; dx and dy become 10 and move it to 0 to 15. If pageTop is above 0, the
            // handle stays below the page's top padding instead.
            const int32_t dx = std::max(0, -at.X), dy = std::max(0, pageTop - at.Y);
            table.MoveHandle.Left += dx;
            table.MoveHandle.Right += dx;
            table.MoveHandle.Top += dy;
            table.MoveHandle.Bottom += dy;
        }
        if (Flags & bfTableComplete) {
            // A handle size of 15 gives 8 here. The square hangs off the lower right corner of the
            // cells and is pulled back by the amount it passes the page's right or bottom edge.
            const int32_t s = TableHandleSize / 2 + 1;
            table.SizeHandle = {p.Right, p.Bottom, p.Right + s, p.Bottom + s};
            const gdi::TPoint at = LocalToPage({table.SizeHandle.Right, table.SizeHandle.Bottom});
            const int32_t dx = std::max(0, at.X - page->PixelBounds.Width());
            const int32_t dy = std::max(0, at.Y - page->PixelBounds.Height());
            table.SizeHandle.Left -= dx;
            table.SizeHandle.Right -= dx;
            table.SizeHandle.Top -= dy;
            table.SizeHandle.Bottom -= dy;
        }
    } else if (Kind == bkCell && IsRealCell()) {
        auto& cell = static_cast<TCellBox&>(*this);
        // CellIndex is used to index the row's BorderWidths, so it is checked against the clamped
        // cell count first.
        if (cell.Row && cell.CellIndex >= 0 && cell.CellIndex < cell.Row->CellCountClamped()) {
            for (int32_t side = 0; side < 4; ++side) {
                TBorderWidths& border = cell.Row->BorderWidths[static_cast<size_t>(cell.CellIndex)]
                                                              [static_cast<size_t>(side)];
                const bool across = side == bsLeft || side == bsRight;
                const int32_t pixels = across ? X(border.EffectiveWidth) : Y(border.EffectiveWidth);
                // A border that has a width keeps at least one pixel, so it does not vanish at
                // small zooms; zero stays zero.
                border.PixelWidth = border.EffectiveWidth != 0 ? std::max(1, pixels) : 0;
            }
        }
    }
    // Children come last because they are capped by the PixelBounds computed above.
    for (TBox* child : Children)
        child->ComputePixelRects();
}

// ---- hit test ----

namespace {

struct THitSearch {
    uint8_t Areas = 0;
    bool AnyBox = false;
    TBox* Best = nullptr;
    int32_t BestContaining = -1; // depth of the deepest box holding the point on its chain
    int32_t BestSum = 0x3FFFFFFF;

    // Coordinates are relative to the box. Hidden cells and rejected areas are skipped with
    // everything in them. The distances and depth are written to each visited box, whether or not
    // it can win.
    void Visit(TBox& box, int32_t x, int32_t y, int32_t depth, int32_t containing) {
        if (box.Flags & bfHiddenCell) return;
        if (box.Area != akNone && Areas != 0 && !(box.Area <= 7 && ((Areas >> box.Area) & 1)))
            return;
        // Distance in pixels to the nearest pixel of the extent: for an extent of 100, -3 gives 3,
        // 99 gives 0 and 100 gives 1.
        auto distance = [](int32_t v, int32_t extent) {
            return v < 0 ? -v : v < extent ? 0 : v - extent + 1;
        };
        const int32_t dx = distance(x, box.PixelBounds.Width());
        const int32_t dy = distance(y, box.PixelBounds.Height());
        box.HitDistance[0] = dx;
        box.HitDistance[1] = dy;
        box.HitDepth = depth;
        const bool inside = dx == 0 && dy == 0;
        // A child that misses the point inherits its ancestor's depth, so a line box in the cell
        // under the point beats a closer one outside that cell.
        if (inside) containing = depth;
        if (AnyBox || !box.Lines.empty()) {
            const int32_t sum = dx + dy;
            // A box holding the point always takes over. Otherwise the deeper containing ancestor
            // wins, then the smaller distance. Equal distances go to the later visit, which among
            // siblings is the earlier child, since they are visited backwards.
            if (inside || !Best || containing > BestContaining ||
                (containing == BestContaining && sum <= BestSum)) {
                Best = &box;
                BestContaining = containing;
                BestSum = sum;
            }
        }
        for (auto it = box.Children.rbegin(); it != box.Children.rend(); ++it)
            Visit(**it, x - (*it)->PixelBounds.Left, y - (*it)->PixelBounds.Top, depth + 1,
                  containing);
    }
};

} // namespace

// Takes page-relative pixels. Without anyBox only boxes with lines can win. The page itself is no
// candidate, and the result is null if nothing qualifies.
TBox* FindNearestBox(TPage& page, int32_t x, int32_t y, uint8_t areas, bool anyBox) {
    THitSearch search;
    search.Areas = areas;
    search.AnyBox = anyBox;
    for (auto it = page.Children.rbegin(); it != page.Children.rend(); ++it)
        search.Visit(**it, x - (*it)->PixelBounds.Left, y - (*it)->PixelBounds.Top, 0, -1);
    return search.Best;
}

// ---- stacking ----

void TBox::StackDownFrom(int32_t y) {
    // Heights are read before the edges are overwritten and stay the same: from 100, children of
    // 200 and 300 come to lie at 100 to 300 and 300 to 600.
    for (TBox* child : Children) {
        const int32_t height = child->HeightTwips();
        child->Bounds.Top = y;
        child->Bounds.Bottom = ClampedTwips(int64_t(y) + height);
        y = child->Bounds.Bottom;
    }
}

void TBox::StackTop() {
    StackDownFrom(Padding.Top);
}

// Works from the last child up, so the order stays: in a height of 1000 with a bottom padding of
// 100, children of 200 and 300 lie at 400 to 600 and 600 to 900.
void TBox::StackBottom() {
    int32_t y = ClampedTwips(int64_t(HeightTwips()) - Padding.Bottom);
    for (auto it = Children.rbegin(); it != Children.rend(); ++it) {
        const int32_t height = (*it)->HeightTwips();
        (*it)->Bounds.Bottom = y;
        (*it)->Bounds.Top = ClampedTwips(int64_t(y) - height);
        y = (*it)->Bounds.Top;
    }
}

void TBox::StackCentered() {
    if (Children.empty()) return;
    // Measured from the children's present Bounds, which must already follow one another without
    // gaps. A height of 1000, paddings of 100 and content of 500 leave 300 free, so stacking
    // starts at 250.
    const int64_t content = int64_t(Children.back()->Bounds.Bottom) - Children.front()->Bounds.Top;
    const int64_t free = int64_t(HeightTwips()) - Padding.Top - Padding.Bottom - content;
    StackDownFrom(
        ClampedTwips(Padding.Top + free / 2)); // towards zero: taller content starts above
}

void TCellBox::ApplyVerticalAlignment() {
    if (Children.empty()) return;
    const TCellRecord* cell = Cell();
    // 1 centres and 2 aligns to the bottom; any other value, or a cell without a record, stacks
    // from the top.
    const int32_t alignment = cell ? cell->VerticalAlignment : 0;
    if (alignment == 1)
        StackCentered();
    else if (alignment == 2)
        StackBottom();
    else
        StackTop();
}

} // namespace vel
