// View geometry: the pages (or draft chunks) stand one below the other, or several side by
// side, on a scrollable surface of view pixels. Pages not paginated yet get estimated slots,
// so that the scroll range stays put while pagination goes on.

#include "engine/layout/ViewGeometry.h"

#include "core/Settings.h"
#include "engine/layout/Box.h"
#include "engine/layout/DocView.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/TableRow.h"

#include <algorithm>
#include <cstdlib>

namespace vel {

namespace {

constexpr uint16_t kCenteredDraft = 0x02;  // view flag "CenteredDraft"
constexpr uint16_t kHideWhiteSpace = 0x08; // view flag "HideWhiteSpace"
constexpr uint16_t kSpotlightCentred = 0x40;
constexpr int32_t kGap = 10; // pixels between pages
// The draft views' left margin: half the ruler's marker (9 pixels at the interface's base
// scale) and 24 pixels.
constexpr int32_t kDraftMarginPixels = 9 / 2 + 24;

bool IsDraft(const TDoc& doc) {
    return doc.ViewMode == 1 || doc.ViewMode == 2;
}

int32_t Percent(int32_t value, int32_t percent) {
    return MulDiv(value, percent, 100);
}

} // namespace

void GetPageSideMargins(const TPageSetup& setup, int32_t pageIndex, int32_t& left, int32_t& right) {
    left = setup[psLeft];
    right = setup[psRight];
    if (setup.MirrorMargins() && pageIndex % 2 == 1) std::swap(left, right);
}

// ---- the largest page and the draft width ----

void TDoc::ComputeMaxPageSize() {
    if (Flags[flSectionRangesStale]) {
        UpdateSectionRanges(); // computes this record again
        return;
    }
    // Only the first section of a group joined by continuous breaks governs pages.
    LargestPage = {};
    const TSection* previous = nullptr;
    for (const TSection* s : SectionsByPosition.empty()
                                 ? std::vector<TSection*>{Sections.front().get()}
                                 : SectionsByPosition) {
        const bool starts = !previous || previous->BreakType() != 0;
        previous = s;
        if (!starts) continue;
        const TPageSetup& p = s->PageSetup;
        LargestPage.Width = std::max(LargestPage.Width, p[psWidth]);
        LargestPage.Height = std::max(LargestPage.Height, p[psHeight]);
        LargestPage.TextWidth =
            std::max(LargestPage.TextWidth, p[psWidth] - p[psLeft] - p[psRight]);
    }
    LargestPage.ScreenWidth = TwipsToScreenPixels(LargestPage.Width);
    LargestPage.ScreenHeight = TwipsToScreenPixels(LargestPage.Height);
    LargestPage.ScreenTextWidth = TwipsToScreenPixels(LargestPage.TextWidth);
    LargestPage.ZoomedWidth = TwipsToPixelsX(LargestPage.Width);
    LargestPage.ZoomedHeight = TwipsToPixelsY(LargestPage.Height);
}

void TDoc::GetDraftTextWidth(int32_t& margin, int32_t& width) {
    if (Geometry.DraftWidthCached) {
        margin = DraftMargin;
        width = DraftTextWidth;
        return;
    }
    margin = ScreenPixelsToTwips(kDraftMarginPixels);
    if (ViewMode == 2) {
        width = PixelsToTwipsY(ClientSize[0]) - 2 * margin;
    } else {
        UpdateSectionRanges();
        width = LargestPage.TextWidth;
    }
    // Wide enough for the widest table and the widest picture.
    int32_t left = INT32_MAX;
    std::vector<int32_t> rightEdges;
    for (int32_t i = 0; i < ParagraphCount(); ++i) {
        const TPar& p = *Paragraphs[static_cast<size_t>(i)];
        if (!p.Format[paInTable]) {
            if (left != INT32_MAX && !rightEdges.empty())
                width =
                    std::max(width, *std::max_element(rightEdges.begin(), rightEdges.end()) - left);
            left = INT32_MAX;
            rightEdges.clear();
            continue;
        }
        if (!IsRowEndParagraph(i)) continue;
        if (const TTableRow* row = GetTableRow(i)) {
            left = std::min(left, row->Format.LeftEdge);
            if (const int32_t n = row->CellCountClamped(); n > 0)
                rightEdges.push_back(row->Format.Cells[static_cast<size_t>(n - 1)].RightEdge);
        }
    }
    if (left != INT32_MAX && !rightEdges.empty())
        width = std::max(width, *std::max_element(rightEdges.begin(), rightEdges.end()) - left);
    for (const auto& object : Objects)
        if (!object->Params.FitToPage)
            width = std::max(width, Percent(object->Params.GoalWidth, object->Params.ScaleX));
    width = std::max(width, 0);
    if (margin != DraftMargin || width != DraftTextWidth) Geometry.DraftWidthChanged = true;
    DraftMargin = margin;
    DraftTextWidth = width;
    Geometry.DraftWidthCached = true;
}

void TDoc::ResetPageLayout() {
    UpdatePixelMetrics();
    ComputeMaxPageSize();
    ClearPages();
    Geometry.DraftWidthCached = false;
    Pagination.Complete = false;
}

// ---- arranging the pages ----

void TDoc::ArrangePages() {
    if (Geometry.ArrangeSuspended) return;
    if (!Geometry.FixedViewRect && View) {
        const gdi::TPoint size = View->ArrangeControls();
        ClientSize[0] = size.X;
        ClientSize[1] = size.Y;
    }
    const bool draft = IsDraft(*this);
    const bool print = !draft;
    const uint16_t viewFlags = Options().View.ViewFlags;
    const bool hideWhiteSpace = print && !PrintPreview && (viewFlags & kHideWhiteSpace) != 0;
    TLargestPage largest;
    GetMaxPageSize(largest);
    const int32_t W = std::max(1, largest.ZoomedWidth), H = std::max(1, largest.ZoomedHeight);
    const int32_t pageCount = static_cast<int32_t>(Pages.size());
    const int32_t viewWidth = ClientSize[0], viewHeight = ClientSize[1];

    int32_t perRow = 1;
    if (!draft && ZoomMode == 4)
        perRow = 2;
    else if (!draft && ZoomMode == 0)
        perRow = std::max(1, std::min(pageCount, (viewWidth - kGap) / (W + kGap)));
    Geometry.PagesPerRow = perRow;
    const int32_t emptyFirst = print && ZoomMode == 4 ? 1 : 0;

    int32_t margin = 0, textWidth = 0;
    if (draft) GetDraftTextWidth(margin, textWidth);
    const int32_t draftWidth = TwipsToPixelsX(2 * margin + textWidth);
    int32_t surfaceWidth = draft ? draftWidth : (W + kGap) * perRow + kGap;
    surfaceWidth = std::max(surfaceWidth, viewWidth);

    const bool spotlightCentred =
        IsSpotlightActive() && (Options().View.Spotlight & kSpotlightCentred);
    const int32_t screenHeight = View ? View->ScreenHeight() : 0;
    const int32_t previousHeight = ViewSize[1];
    const bool complete = Pagination.Complete;

    // The height of a slot on the surface, pixels; pages are brought to their pixel form.
    auto slotHeight = [&](int32_t slot, TPage* page) -> int32_t {
        if (slot < emptyFirst) return 0;
        if (!page) {
            if (Pages.empty()) return TwipsToPixelsY(Sections.front()->PageSetup[psHeight]);
            // The last page stands in for the slots not paginated yet (arranged just before).
            page = Pages.back();
            if (page->Children.empty() && Pages.size() >= 2) page = Pages[Pages.size() - 2];
            return page->SlotHeight;
        }
        // A page keeps its pixel form until it is laid out again or the view changes.
        const bool lastOfComplete = complete && page == Pages.back();
        const int32_t key = Zoom * 64 + ViewMode * 16 + (hideWhiteSpace ? 8 : 0) +
                            (PrintPreview ? 4 : 0) + (lastOfComplete ? 2 : 0) + 1;
        if (page->ArrangeKey == key) return page->SlotHeight;
        page->ArrangeKey = key;
        page->ComputePixelRects();
        int32_t top = 0, height = 0;
        if (draft) {
            if (!page->Children.empty()) {
                const TBox* first = page->Children.front();
                const TBox* last = page->Children.back();
                top = first->Bounds.Top + first->Padding.Top;
                height = TwipsToPixelsY(last->Bounds.Bottom - last->Padding.Bottom - top) - 1;
                page->PixelBounds.Bottom -= 1;
            }
        } else if (!hideWhiteSpace) {
            height = TwipsToPixelsY(page->HeightTwips());
        } else if (page->Children.empty()) {
            height = -2; // an empty page takes no room
        } else {
            // Only the text shows: no header, no footer, 100 twips around the text.
            auto& children = page->Children;
            for (auto it = children.begin(); it != children.end();)
                if ((*it)->Area == akHeaderFooter) {
                    TBox::Recycle(*it);
                    it = children.erase(it);
                } else {
                    ++it;
                }
            page->HeaderBox = page->FooterBox = nullptr;
            if (children.empty()) {
                height = -2;
            } else {
                const TBox* first = children.front();
                const TBox* last = children.back();
                top = std::max(0, first->Bounds.Top + first->Padding.Top - 100);
                int32_t bottom =
                    std::min(page->HeightTwips(), last->Bounds.Bottom - last->Padding.Bottom + 100);
                if (complete && page == Pages.back())
                    bottom = std::max(bottom, page->HeightTwips());
                height = TwipsToPixelsY(bottom - top);
            }
        }
        if (const int32_t shift = TwipsToPixelsY(top); shift > 0)
            for (TBox* child : page->Children) {
                child->PixelBounds.Top -= shift;
                child->PixelBounds.Bottom -= shift;
            }
        page->SlotHeight = height;
        return height;
    };

    auto rowStart = [&]() {
        if (print) return (surfaceWidth - perRow * (W + kGap) + kGap) / 2;
        if (ViewMode == 2 || (viewFlags & kCenteredDraft)) return (surfaceWidth - draftWidth) / 2;
        return TwipsToPixelsX(margin);
    };
    auto rowGap = [&](bool firstRow) {
        if (draft) {
            if (!firstRow) return 0;
            const TPar* first = GetParagraph(0);
            return kGap + (first && first->Format[paInTable] ? kGap : 0);
        }
        if (hideWhiteSpace) return firstRow ? 5 : 2;
        return kGap;
    };

    Geometry.PageRowTops.clear();
    Geometry.PageSlots.clear();
    int32_t rowTop = spotlightCentred ? screenHeight / 2 : 0;
    int32_t rowHeight = 0, x = 0, row = -1;
    const int32_t slots = pageCount + emptyFirst;
    for (int32_t slot = 0;; ++slot) {
        const bool estimated = slot >= slots;
        if (estimated && complete) break;
        if (slot / perRow != row) {
            const int32_t nextTop = rowTop + rowHeight + rowGap(row < 0);
            // Estimated rows only fill what the surface already had.
            if (estimated && nextTop + H + kGap > previousHeight) break;
            row = slot / perRow;
            rowTop = nextTop;
            rowHeight = 0;
            x = rowStart();
            Geometry.PageRowTops.push_back(rowTop);
        }
        TPage* page = !estimated && slot >= emptyFirst
                          ? Pages[static_cast<size_t>(slot - emptyFirst)]
                          : nullptr;
        const int32_t height = slotHeight(slot, page);
        rowHeight = std::max(rowHeight, height);
        if (page) {
            const int32_t width = page->PixelBounds.Width();
            int32_t left = x;
            if (print && perRow == 1 && width < W) left = kGap + (viewWidth - 2 * kGap - width) / 2;
            page->PixelBounds = {left, rowTop, left + width, rowTop + height};
        } else if (slot >= emptyFirst) {
            Geometry.PageSlots.push_back({x, rowTop, x + W, rowTop + height});
        }
        x += W + kGap;
    }

    int32_t surfaceHeight = rowTop + rowHeight + (hideWhiteSpace ? 5 : kGap);
    surfaceHeight = std::max(surfaceHeight, viewHeight);
    if (spotlightCentred) surfaceHeight += screenHeight / 2;
    if (!complete) surfaceHeight = std::max(surfaceHeight, previousHeight);
    const int32_t previousWidth = ViewSize[0];
    ViewSize[0] = surfaceWidth;
    ViewSize[1] = surfaceHeight;

    if (!Geometry.NoScrollBars) {
        const int32_t x0 = std::max(0, std::min(ScrollPos[0], surfaceWidth - viewWidth));
        const int32_t y0 = std::max(0, std::min(ScrollPos[1], surfaceHeight - viewHeight));
        if (x0 != ScrollPos[0] || y0 != ScrollPos[1]) {
            PushFlagOn(flStoreScrollOnly);
            ScrollTo(x0, y0);
            PopFlag();
        }
        if (View) {
            TScrollBarSetting horizontal{ScrollPos[0], surfaceWidth, Percent(viewWidth, 90),
                                         viewWidth};
            TScrollBarSetting vertical{
                ScrollPos[1], surfaceHeight,
                print && (ZoomMode == 3 || ZoomMode == 4) ? H + kGap : Percent(viewHeight, 90),
                viewHeight};
            View->SetScrollBars(horizontal, vertical);
        }
    }
    // Placing the caret belongs to the caret code, which is not built yet: nothing is done.
    if (Geometry.FixedViewRect && surfaceWidth != previousWidth) Geometry.FixedViewChanged = true;
}

// ---- scrolling and zoom modes ----

void TDoc::ScrollVertTo(int32_t y) {
    const int32_t dy = y - ScrollPos[1];
    if (View && std::abs(dy) < ClientSize[1] * 17 / 20) {
        View->ScrollContents(0, -dy);
        ScrollPos[1] = y;
        if (!Geometry.NoRulerUpdates) View->UpdateRulers(false);
        View->Update();
        return;
    }
    ScrollPos[1] = y;
    Repaint();
}

void TDoc::ScrollHorzTo(int32_t x) {
    const int32_t dx = x - ScrollPos[0];
    if (View && std::abs(dx) < ClientSize[0] * 17 / 20) {
        View->ScrollContents(-dx, 0);
        ScrollPos[0] = x;
        if (View->RulersShown()) View->UpdateRulers(true);
        View->Update();
        return;
    }
    ScrollPos[0] = x;
    Repaint();
}

void TDoc::Repaint() {
    // Painting the pages belongs to the view painter, which is not built yet; the window is
    // asked to repaint the whole view.
    if (!View) return;
    View->Invalidate(nullptr);
    if (!Geometry.NoRulerUpdates) View->UpdateRulers(false);
}

void TDoc::SetZoomMode(int32_t mode) {
    const int32_t oldMode = ZoomMode;
    ZoomMode = static_cast<uint8_t>(mode);
    const int32_t zoom = ComputeZoomForMode();
    if (zoom != Zoom || mode != oldMode) SetZoom(zoom);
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

int32_t TDoc::GetFirstVisiblePage() const {
    const int32_t row = RowAt(Geometry.PageRowTops, ScrollPos[1]);
    if (row < 0) return 0;
    int32_t page = row * Geometry.PagesPerRow;
    if (ViewMode == 0 && ZoomMode == 4) --page;
    return std::max(0, page);
}

int32_t TDoc::GetLastVisiblePage() const {
    int32_t row = std::max(0, RowAt(Geometry.PageRowTops, ScrollPos[1]));
    const auto& tops = Geometry.PageRowTops;
    const int32_t bottom = ScrollPos[1] + ClientSize[1];
    while (row + 1 < static_cast<int32_t>(tops.size()) &&
           tops[static_cast<size_t>(row + 1)] < bottom)
        ++row;
    int32_t page = (row + 1) * Geometry.PagesPerRow - 1;
    if (ViewMode == 0 && ZoomMode == 4 && (row + 1) * Geometry.PagesPerRow >= 2) --page;
    return page;
}

int32_t TDoc::GetCurrentPage() const {
    const int32_t first = GetFirstVisiblePage();
    const int32_t last = GetLastVisiblePage();
    if (last < first) return first;
    const int32_t viewTop = ScrollPos[1], viewBottom = ScrollPos[1] + ClientSize[1];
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

gdi::TRect TDoc::GetPageRect(int32_t index) const {
    if (index < 0) return {};
    if (index < static_cast<int32_t>(Pages.size()))
        return Pages[static_cast<size_t>(index)]->PixelBounds;
    const auto& slots = Geometry.PageSlots;
    if (slots.empty()) return {};
    return slots[static_cast<size_t>(std::min<int64_t>(index - static_cast<int64_t>(Pages.size()),
                                                       static_cast<int64_t>(slots.size()) - 1))];
}

} // namespace vel
