// Editing headers and footers, the layout's part: scrolling the edited header or footer of
// its page into view. Entering and leaving the mode is editing (engine/ops/HeaderFooterMode.cpp).

#include "engine/layout/Box.h"
#include "engine/layout/DocView.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"

#include <algorithm>

namespace vel {

namespace {

TPage* PageAt(TDoc& doc, int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(doc.Pages.size())) return nullptr;
    return doc.Pages[static_cast<size_t>(index)];
}

} // namespace

void TDoc::ScrollToEditedHeaderFooter() {
    if (Flag(flScrollToCaretMode2)) ScrollToCaret(2);
    if (Flag(flScrollToCaretMode7)) ScrollToCaret(7);
    const TPage* page = PageAt(*this, EditedPage);
    if (!page || !View) return;
    const TBox* box = EditedHeaderFooter == page->FooterObject && page->FooterBox ? page->FooterBox
                                                                                  : page->HeaderBox;
    if (!box) return;
    const gdi::TPoint at = box->LocalToGlobal({0, 0});
    const int32_t margin = std::min(50, ClientSize[1] / 8);
    const int32_t top = at.Y - margin;
    const int32_t bottom = at.Y + box->PixelBounds.Height() + margin;
    int32_t y = ScrollPos[1];
    if (bottom - top >= ClientSize[1] || top < y)
        y = top;
    else if (bottom > y + ClientSize[1])
        y = bottom - ClientSize[1];
    if (y != ScrollPos[1]) ScrollTo(ScrollPos[0], y);
}

} // namespace vel
