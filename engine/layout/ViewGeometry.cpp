// View geometry: the pages (or draft chunks) stand one below the other, or several side by
// side, on a scrollable surface of view pixels. Pages not paginated yet get estimated slots,
// so that the scroll range stays put while pagination goes on.

#include "engine/layout/ViewGeometry.h"
#include "engine/layout/DocLayout.h"

#include "core/Settings.h"
#include "core/StepProgress.h"
#include "engine/layout/Box.h"
#include "engine/layout/DocView.h"
#include "engine/layout/Line.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/StyleSheet.h"
#include "engine/model/TableRow.h"

#include <algorithm>
#include <cstdlib>

namespace vel {

namespace {

constexpr uint16_t kCenteredDraft = 0x02;  // view flag "CenteredDraft"
constexpr uint16_t kHideWhiteSpace = 0x08; // view flag "HideWhiteSpace"
constexpr int32_t kGap = 10;               // pixels between pages
// The draft views' left margin: half the ruler's marker (9 pixels at the interface's base
// scale) and 24 pixels.
constexpr int32_t kDraftMarginPixels = 9 / 2 + 24;

int32_t Percent(int32_t value, int32_t percent) {
    return MulDiv(value, percent, 100);
}

} // namespace

bool IsDraft(const TDoc& doc) {
    return doc.ViewMode == 1 || doc.ViewMode == 2;
}

void GetPageSideMargins(const TPageSetup& setup, int32_t pageIndex, int32_t& left, int32_t& right) {
    left = setup[psLeft];
    right = setup[psRight];
    if (setup.MirrorMargins() && pageIndex % 2 == 1) std::swap(left, right);
}

// ---- the largest page and the draft width ----

void TDocLayout::ComputeMaxPageSize() {
    if (Doc.Flags[flSectionRangesStale]) {
        Doc.UpdateSectionRanges(); // computes this record again
        return;
    }
    // Only the first section of a group joined by continuous breaks governs pages.
    LargestPage = {};
    const TSection* previous = nullptr;
    for (const TSection* s : Doc.SectionsByPosition.empty()
                                 ? std::vector<TSection*>{Doc.Sections.front().get()}
                                 : Doc.SectionsByPosition) {
        const bool starts = !previous || previous->BreakType() != 0;
        previous = s;
        if (!starts) continue;
        const TPageSetup& p = s->PageSetup;
        LargestPage.Width = std::max(LargestPage.Width, p[psWidth]);
        LargestPage.Height = std::max(LargestPage.Height, p[psHeight]);
        LargestPage.TextWidth =
            std::max(LargestPage.TextWidth, p[psWidth] - p[psLeft] - p[psRight]);
    }
    LargestPage.ScreenWidth = TDoc::TwipsToScreenPixels(LargestPage.Width);
    LargestPage.ScreenHeight = TDoc::TwipsToScreenPixels(LargestPage.Height);
    LargestPage.ScreenTextWidth = TDoc::TwipsToScreenPixels(LargestPage.TextWidth);
    LargestPage.ZoomedWidth = Doc.TwipsToPixelsX(LargestPage.Width);
    LargestPage.ZoomedHeight = Doc.TwipsToPixelsY(LargestPage.Height);
}

void TDocLayout::GetMaxPageSize(TLargestPage& out) {
    Doc.UpdateSectionRanges();
    out = LargestPage;
}

void TDocLayout::GetDraftTextWidth(int32_t& margin, int32_t& width) {
    if (Geometry.DraftWidthCached) {
        margin = DraftMargin;
        width = DraftTextWidth;
        return;
    }
    margin = Doc.ScreenPixelsToTwips(kDraftMarginPixels);
    if (Doc.ViewMode == 2) {
        width = Doc.PixelsToTwipsY(Doc.ClientSize[0]) - 2 * margin;
    } else {
        Doc.UpdateSectionRanges();
        width = LargestPage.TextWidth;
    }
    // Wide enough for the widest table and the widest picture.
    int32_t left = INT32_MAX;
    std::vector<int32_t> rightEdges;
    for (int32_t i = 0; i < Doc.ParagraphCount(); ++i) {
        const TPar& p = *Doc.Paragraphs[static_cast<size_t>(i)];
        if (!p.Format[paInTable]) {
            if (left != INT32_MAX && !rightEdges.empty())
                width =
                    std::max(width, *std::max_element(rightEdges.begin(), rightEdges.end()) - left);
            left = INT32_MAX;
            rightEdges.clear();
            continue;
        }
        if (!Doc.IsRowEndParagraph(i)) continue;
        if (const TTableRow* row = Doc.GetTableRow(i)) {
            left = std::min(left, row->Format.LeftEdge);
            if (const int32_t n = row->CellCountClamped(); n > 0)
                rightEdges.push_back(row->Format.Cells[static_cast<size_t>(n - 1)].RightEdge);
        }
    }
    if (left != INT32_MAX && !rightEdges.empty())
        width = std::max(width, *std::max_element(rightEdges.begin(), rightEdges.end()) - left);
    for (const auto& object : Doc.Objects)
        if (!object->Params.FitToPage)
            width = std::max(width, Percent(object->Params.GoalWidth, object->Params.ScaleX));
    width = std::max(width, 0);
    if (margin != DraftMargin || width != DraftTextWidth) Geometry.DraftWidthChanged = true;
    DraftMargin = margin;
    DraftTextWidth = width;
    Geometry.DraftWidthCached = true;
}

void TDocLayout::ResetPageLayout() {
    Doc.UpdatePixelMetrics();
    ComputeMaxPageSize();
    ClearPages();
    Geometry.DraftWidthCached = false;
    Pagination.Complete = false;
}

// ---- arranging the pages ----

void TDocLayout::ArrangePages() {
    if (Geometry.ArrangeSuspended) return;
    const TArrangement plan = PlanArrangement();
    SizeSurface(plan, PlaceSlots(plan));
}

// Takes the view's size from the window (unless a dialog fixes it) and works out what every
// slot shares: the largest page in zoomed pixels, the pages per row, the surface's width.
TDocLayout::TArrangement TDocLayout::PlanArrangement() {
    if (!Geometry.FixedViewRect && View) {
        const gdi::TPoint size = View->ArrangeControls();
        Doc.ClientSize[0] = size.X;
        Doc.ClientSize[1] = size.Y;
    }
    TArrangement plan;
    plan.Draft = IsDraft(Doc);
    plan.Print = !plan.Draft;
    plan.ViewFlags = Options().View.ViewFlags;
    plan.HideWhiteSpace =
        plan.Print && !Doc.PrintPreview && (plan.ViewFlags & kHideWhiteSpace) != 0;
    TLargestPage largest;
    GetMaxPageSize(largest);
    plan.PageWidth = std::max(1, largest.ZoomedWidth);
    plan.PageHeight = std::max(1, largest.ZoomedHeight);
    plan.PageCount = static_cast<int32_t>(Pages.size());
    plan.ViewWidth = Doc.ClientSize[0];
    plan.ViewHeight = Doc.ClientSize[1];

    if (!plan.Draft && Doc.ZoomMode == 4)
        plan.PerRow = 2;
    else if (!plan.Draft && Doc.ZoomMode == 0)
        plan.PerRow = std::max(
            1, std::min(plan.PageCount, (plan.ViewWidth - kGap) / (plan.PageWidth + kGap)));
    Geometry.PagesPerRow = plan.PerRow;
    plan.EmptyFirst = plan.Print && Doc.ZoomMode == 4 ? 1 : 0;

    if (plan.Draft) GetDraftTextWidth(plan.Margin, plan.TextWidth);
    plan.DraftWidth = Doc.TwipsToPixelsX(2 * plan.Margin + plan.TextWidth);
    plan.SurfaceWidth = plan.Draft ? plan.DraftWidth : (plan.PageWidth + kGap) * plan.PerRow + kGap;
    plan.SurfaceWidth = std::max(plan.SurfaceWidth, plan.ViewWidth);

    plan.SpotlightCentred =
        Doc.IsSpotlightActive() && (Options().View.Spotlight & kSpotlightCentred);
    plan.ScreenHeight = View ? View->ScreenHeight() : 0;
    plan.PreviousHeight = ViewSize[1];
    plan.Complete = Pagination.Complete;
    return plan;
}

// The height of a slot on the surface, pixels; a page is brought to its pixel form, which it
// keeps until it is laid out again or the view changes. A slot not paginated yet takes the
// height of the last page.
int32_t TDocLayout::ArrangeSlotHeight(const TArrangement& plan, int32_t slot, TPage* page) {
    if (slot < plan.EmptyFirst) return 0;
    if (!page) {
        if (Pages.empty()) return Doc.TwipsToPixelsY(Doc.Sections.front()->PageSetup[psHeight]);
        // The last page stands in for the slots not paginated yet (arranged just before).
        page = Pages.back();
        if (page->Children.empty() && Pages.size() >= 2) page = Pages[Pages.size() - 2];
        return page->SlotHeight;
    }
    const bool lastOfComplete = plan.Complete && page == Pages.back();
    const int32_t key = Doc.Zoom * 64 + Doc.ViewMode * 16 + (plan.HideWhiteSpace ? 8 : 0) +
                        (Doc.PrintPreview ? 4 : 0) + (lastOfComplete ? 2 : 0) + 1;
    if (page->ArrangeKey == key) return page->SlotHeight;
    page->ArrangeKey = key;
    page->ComputePixelRects();
    int32_t top = 0, height = 0;
    if (plan.Draft) {
        if (!page->Children.empty()) {
            const TBox* first = page->Children.front();
            const TBox* last = page->Children.back();
            top = first->Bounds.Top + first->Padding.Top;
            height = Doc.TwipsToPixelsY(last->Bounds.Bottom - last->Padding.Bottom - top) - 1;
            page->PixelBounds.Bottom -= 1;
        }
    } else if (!plan.HideWhiteSpace) {
        height = Doc.TwipsToPixelsY(page->HeightTwips());
    } else {
        height = TrimPageToText(plan, *page, top);
    }
    if (const int32_t shift = Doc.TwipsToPixelsY(top); shift > 0)
        for (TBox* child : page->Children) {
            child->PixelBounds.Top -= shift;
            child->PixelBounds.Bottom -= shift;
        }
    page->SlotHeight = height;
    return height;
}

// With white space hidden only the text shows: the page's header and footer boxes go, and
// the page keeps 100 twips around its text. An empty page takes no room (-2). The height in
// pixels; top receives the twips cut off above.
int32_t TDocLayout::TrimPageToText(const TArrangement& plan, TPage& page, int32_t& top) {
    auto& children = page.Children;
    if (children.empty()) return -2;
    for (auto it = children.begin(); it != children.end();)
        if ((*it)->Area == akHeaderFooter) {
            TBox::Recycle(*it);
            it = children.erase(it);
        } else {
            ++it;
        }
    page.HeaderBox = page.FooterBox = nullptr;
    if (children.empty()) return -2;
    const TBox* first = children.front();
    const TBox* last = children.back();
    top = std::max(0, first->Bounds.Top + first->Padding.Top - 100);
    int32_t bottom = std::min(page.HeightTwips(), last->Bounds.Bottom - last->Padding.Bottom + 100);
    if (plan.Complete && &page == Pages.back()) bottom = std::max(bottom, page.HeightTwips());
    return Doc.TwipsToPixelsY(bottom - top);
}

// Where a row of slots starts: print layout centres the rows of pages, the draft views put
// the text at its margin or centre it.
int32_t TDocLayout::RowStart(const TArrangement& plan) const {
    if (plan.Print) return (plan.SurfaceWidth - plan.PerRow * (plan.PageWidth + kGap) + kGap) / 2;
    if (Doc.ViewMode == 2 || (plan.ViewFlags & kCenteredDraft))
        return (plan.SurfaceWidth - plan.DraftWidth) / 2;
    return Doc.TwipsToPixelsX(plan.Margin);
}

// The room above a row: draft chunks follow each other without a gap (a table at the
// document's start gets a second gap above it).
int32_t TDocLayout::RowGap(const TArrangement& plan, bool firstRow) const {
    if (plan.Draft) {
        if (!firstRow) return 0;
        const TPar* first = Doc.GetParagraph(0);
        return kGap + (first && first->Format[paInTable] ? kGap : 0);
    }
    if (plan.HideWhiteSpace) return firstRow ? 5 : 2;
    return kGap;
}

// Places every page in its row and records the rows' tops; while pagination goes on,
// estimated slots fill what the surface already had, so that the scroll range stays put.
// Returns the bottom of the last row.
int32_t TDocLayout::PlaceSlots(const TArrangement& plan) {
    Geometry.PageRowTops.clear();
    Geometry.PageSlots.clear();
    const int32_t W = plan.PageWidth, H = plan.PageHeight, perRow = plan.PerRow;
    int32_t rowTop = plan.SpotlightCentred ? plan.ScreenHeight / 2 : 0;
    int32_t rowHeight = 0, x = 0, row = -1;
    const int32_t slots = plan.PageCount + plan.EmptyFirst;
    for (int32_t slot = 0;; ++slot) {
        const bool estimated = slot >= slots;
        if (estimated && plan.Complete) break;
        if (slot / perRow != row) {
            const int32_t nextTop = rowTop + rowHeight + RowGap(plan, row < 0);
            // Estimated rows only fill what the surface already had.
            if (estimated && nextTop + H + kGap > plan.PreviousHeight) break;
            row = slot / perRow;
            rowTop = nextTop;
            rowHeight = 0;
            x = RowStart(plan);
            Geometry.PageRowTops.push_back(rowTop);
        }
        TPage* page = !estimated && slot >= plan.EmptyFirst
                          ? Pages[static_cast<size_t>(slot - plan.EmptyFirst)]
                          : nullptr;
        // the end of a long document's pagination brings thousands of pages to pixels
        ReportLoopProgress(slot, slots);
        const int32_t height = ArrangeSlotHeight(plan, slot, page);
        rowHeight = std::max(rowHeight, height);
        if (page) {
            const int32_t width = page->PixelBounds.Width();
            int32_t left = x;
            if (plan.Print && perRow == 1 && width < W)
                left = kGap + (plan.ViewWidth - 2 * kGap - width) / 2;
            page->PixelBounds = {left, rowTop, left + width, rowTop + height};
        } else if (slot >= plan.EmptyFirst) {
            Geometry.PageSlots.push_back({x, rowTop, x + W, rowTop + height});
        }
        x += W + kGap;
    }
    return rowTop + rowHeight;
}

// Sizes the surface below the last row (never smaller than the window, nor shrinking while
// pagination goes on), keeps the scroll position inside it and sets the scroll bars.
void TDocLayout::SizeSurface(const TArrangement& plan, int32_t bottom) {
    const int32_t surfaceWidth = plan.SurfaceWidth;
    const int32_t viewWidth = plan.ViewWidth, viewHeight = plan.ViewHeight;
    int32_t surfaceHeight = bottom + (plan.HideWhiteSpace ? 5 : kGap);
    surfaceHeight = std::max(surfaceHeight, viewHeight);
    if (plan.SpotlightCentred) surfaceHeight += plan.ScreenHeight / 2;
    if (!plan.Complete) surfaceHeight = std::max(surfaceHeight, plan.PreviousHeight);
    const int32_t previousWidth = ViewSize[0];
    ViewSize[0] = surfaceWidth;
    ViewSize[1] = surfaceHeight;

    if (!Geometry.NoScrollBars) {
        int32_t* scroll = Doc.ScrollPos;
        int32_t x0 = scroll[0], y0 = scroll[1];
        Doc.ClampScrollPosition(x0, y0); // a text-width view goes to the text of its page
        x0 = std::max(0, std::min(x0, surfaceWidth - viewWidth));
        y0 = std::max(0, std::min(y0, surfaceHeight - viewHeight));
        if (x0 != scroll[0] || y0 != scroll[1]) {
            Doc.PushFlagOn(flStoreScrollOnly);
            Doc.ScrollTo(x0, y0);
            Doc.PopFlag();
        }
        if (View) {
            TScrollBarSetting horizontal{scroll[0], surfaceWidth, Percent(viewWidth, 90),
                                         viewWidth};
            TScrollBarSetting vertical{scroll[1], surfaceHeight,
                                       plan.Print && (Doc.ZoomMode == 3 || Doc.ZoomMode == 4)
                                           ? plan.PageHeight + kGap
                                           : Percent(viewHeight, 90),
                                       viewHeight};
            View->SetScrollBars(horizontal, vertical);
        }
    }
    // The pages may have moved under the caret (pagination running on in the background
    // arranges them again without touching the caret): its place is taken again.
    if (View) {
        UpdateCaretCoordinates();
        if (View->HasFocus()) PlaceSystemCaret();
    }
    if (Geometry.FixedViewRect && surfaceWidth != previousWidth) Geometry.FixedViewChanged = true;
}

// ---- scrolling and zoom modes ----

void TDocLayout::ScrollVertTo(int32_t y) {
    const int32_t dy = y - Doc.ScrollPos[1];
    if (View && std::abs(dy) < Doc.ClientSize[1] * 17 / 20) {
        View->ScrollContents(0, -dy);
        Doc.ScrollPos[1] = y;
        if (!Geometry.NoRulerUpdates) View->UpdateRulers(false);
        View->SetScrollPosition(Doc.ScrollPos[0], y);
        View->Update();
        return;
    }
    Doc.ScrollPos[1] = y;
    Repaint();
    if (View) View->SetScrollPosition(Doc.ScrollPos[0], y);
}

void TDocLayout::ScrollHorzTo(int32_t x) {
    const int32_t dx = x - Doc.ScrollPos[0];
    if (View && std::abs(dx) < Doc.ClientSize[0] * 17 / 20) {
        View->ScrollContents(-dx, 0);
        Doc.ScrollPos[0] = x;
        if (View->RulersShown()) View->UpdateRulers(true);
        View->SetScrollPosition(x, Doc.ScrollPos[1]);
        View->Update();
        return;
    }
    Doc.ScrollPos[0] = x;
    Repaint();
    if (View) View->SetScrollPosition(x, Doc.ScrollPos[1]);
}

// Records the position and shows it on the scroll bars; moving the pixels is the caller's (the
// post actions of a command move them once for everything it changed, a zoom or a new layout
// repaints). With the "store only" flag the bars wait for the caller too.
void TDocLayout::ScrollTo(int32_t x, int32_t y) {
    Doc.ClampScrollPosition(x, y);
    Doc.ScrollPos[0] = x;
    Doc.ScrollPos[1] = y;
    if (View && !Doc.Flag(flStoreScrollOnly)) View->SetScrollPosition(x, y);
}

void TDocLayout::SetZoomMode(int32_t mode) {
    const int32_t oldMode = Doc.ZoomMode;
    Doc.ZoomMode = static_cast<uint8_t>(mode);
    const int32_t zoom = ComputeZoomForMode();
    if (zoom != Doc.Zoom || mode != oldMode) Doc.SetZoom(zoom);
}

int32_t TDocLayout::ComputeZoomForMode() const {
    if (!Doc.Window) return Doc.Zoom;
    return ZoomForMode(Doc.ViewMode, Doc.ZoomMode, Doc.Zoom, Doc.ClientSize[0], Doc.ClientSize[1],
                       LargestPage, 0);
}

void TDocLayout::ClampScrollPosition(int32_t& x, int32_t& y) const {
    if (Doc.Flags[flNoScrollClamp]) return;
    auto clamp = [](int32_t& v, int32_t extent, int32_t client) {
        if (v < 0)
            v = 0;
        else if (v > extent - client)
            v = extent - client; // negative when the view is smaller than the window
    };
    // Text width zooms so that the text fits the window, not the page: the view stands at the
    // text of the current page, 20 pixels before its left margin, whatever the page's width.
    if (Doc.ViewMode == 0 && Doc.ZoomMode == 2 && !Pages.empty()) {
        const int32_t index =
            std::clamp(GetCurrentPage(), 0, static_cast<int32_t>(Pages.size()) - 1);
        const TPage& page = *Pages[static_cast<size_t>(index)];
        if (page.Section)
            x = page.PixelBounds.Left + Doc.TwipsToPixelsX(page.Section->PageSetup[psLeft]) - 20;
    }
    clamp(x, ViewSize[0], Doc.ClientSize[0]);
    clamp(y, ViewSize[1], Doc.ClientSize[1]);
}

// ---- visible pages ----

namespace {

// The row whose top is at or above y and whose next row starts below it; -1 when none.
int32_t RowAt(const std::vector<int32_t>& tops, int32_t y) {
    if (tops.empty() || y < tops.front()) return -1;
    const auto it = std::upper_bound(tops.begin(), tops.end(), y);
    return static_cast<int32_t>(it - tops.begin()) - 1;
}

} // namespace

int32_t TDocLayout::GetFirstVisiblePage() const {
    const int32_t row = RowAt(Geometry.PageRowTops, Doc.ScrollPos[1]);
    if (row < 0) return 0;
    int32_t page = row * Geometry.PagesPerRow;
    if (Doc.ViewMode == 0 && Doc.ZoomMode == 4) --page;
    return std::max(0, page);
}

int32_t TDocLayout::GetLastVisiblePage() const {
    int32_t row = std::max(0, RowAt(Geometry.PageRowTops, Doc.ScrollPos[1]));
    const auto& tops = Geometry.PageRowTops;
    const int32_t bottom = Doc.ScrollPos[1] + Doc.ClientSize[1];
    while (row + 1 < static_cast<int32_t>(tops.size()) &&
           tops[static_cast<size_t>(row + 1)] < bottom)
        ++row;
    int32_t page = (row + 1) * Geometry.PagesPerRow - 1;
    if (Doc.ViewMode == 0 && Doc.ZoomMode == 4 && (row + 1) * Geometry.PagesPerRow >= 2) --page;
    return page;
}

int32_t TDocLayout::GetCurrentPage() const {
    const int32_t first = GetFirstVisiblePage();
    const int32_t last = GetLastVisiblePage();
    if (last < first) return first;
    const int32_t viewTop = Doc.ScrollPos[1], viewBottom = Doc.ScrollPos[1] + Doc.ClientSize[1];
    int32_t best = first;
    int64_t bestDistance = INT64_MAX;
    for (int32_t i = first; i <= last; ++i) {
        const gdi::TRect r = GetPageRect(i);
        const int64_t d =
            std::abs(int64_t{r.Top} - viewTop) + std::abs(int64_t{r.Bottom} - viewBottom);
        if (d < bestDistance) {
            if (r.Top >= viewTop && r.Bottom < viewBottom) return i;
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

gdi::TRect TDocLayout::GetPageRect(int32_t index) const {
    if (index < 0) return {};
    if (index < static_cast<int32_t>(Pages.size()))
        return Pages[static_cast<size_t>(index)]->PixelBounds;
    const auto& slots = Geometry.PageSlots;
    if (slots.empty()) return {};
    return slots[static_cast<size_t>(std::min<int64_t>(index - static_cast<int64_t>(Pages.size()),
                                                       static_cast<int64_t>(slots.size()) - 1))];
}

// ---- the document's faces ----

void TDoc::GetMaxPageSize(TLargestPage& out) {
    Layout->GetMaxPageSize(out);
}
int32_t TDoc::ComputeZoomForMode() const {
    return Layout->ComputeZoomForMode();
}
void TDoc::ClampScrollPosition(int32_t& x, int32_t& y) const {
    Layout->ClampScrollPosition(x, y);
}
void TDoc::ComputeMaxPageSize() {
    Layout->ComputeMaxPageSize();
}
void TDoc::GetDraftTextWidth(int32_t& margin, int32_t& width) {
    Layout->GetDraftTextWidth(margin, width);
}
void TDoc::ResetPageLayout() {
    Layout->ResetPageLayout();
}
void TDoc::ArrangePages() {
    Layout->ArrangePages();
}
void TDoc::ScrollVertTo(int32_t y) {
    Layout->ScrollVertTo(y);
}
void TDoc::ScrollTo(int32_t x, int32_t y) {
    Layout->ScrollTo(x, y);
}
void TDoc::ScrollHorzTo(int32_t x) {
    Layout->ScrollHorzTo(x);
}
void TDoc::SetZoomMode(int32_t mode) {
    Layout->SetZoomMode(mode);
}
int32_t TDoc::GetFirstVisiblePage() const {
    return Layout->GetFirstVisiblePage();
}
int32_t TDoc::GetLastVisiblePage() const {
    return Layout->GetLastVisiblePage();
}
int32_t TDoc::GetCurrentPage() const {
    return Layout->GetCurrentPage();
}
gdi::TRect TDoc::GetPageRect(int32_t index) const {
    return Layout->GetPageRect(index);
}

int32_t TDoc::CountEnvelopePages() const {
    constexpr int32_t EnvelopeAddressStyle = 36, EnvelopeReturnStyle = 37;
    if (!Styles) return 0;
    const auto holdsEnvelope = [this](const TPage& page) {
        for (const TLine* line : page.CollectLines(0xFF)) {
            if (!line->Paragraph) continue;
            const TStyle* style = Styles->Get(line->Paragraph->Format[paStyle]);
            if (style && (style->BuiltInId == EnvelopeAddressStyle ||
                          style->BuiltInId == EnvelopeReturnStyle))
                return true;
        }
        return false;
    };
    int32_t count = 0;
    for (size_t i = Pages.size(); i > 1 && holdsEnvelope(*Pages[i - 1]); --i)
        ++count;
    return count;
}

} // namespace vel
