// TDocLayout: making a document's layout, what the document tells it, and the document's
// pages and their sections.

#include "engine/layout/DocLayout.h"

#include "engine/layout/Box.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "engine/model/TableRow.h"

#include <algorithm>

namespace vel {

TNewLayout MakeDocLayout(TDoc& doc) {
    auto layout = std::make_unique<TDocLayout>(doc);
    TDocLayout* self = layout.get();
    return {std::move(layout), self, self};
}

void TDocLayout::ParagraphsChanged(int32_t first, int32_t last) {
    for (int32_t i = std::max(first, 0); i <= last; ++i)
        if (TPar* p = Doc.GetParagraph(i)) p->RebuildLines(false, 0);
}

// ---- the document's pages ----

void TDocLayout::GiveBackPages(std::vector<TPage*>& pages, size_t from) {
    if (from >= pages.size()) return;
    const auto first = pages.begin() + static_cast<ptrdiff_t>(from);
    if (TableResizeBox && std::find(first, pages.end(), TableResizeBox->Page) != pages.end())
        TableResizeBox = nullptr;
    SparePages.insert(SparePages.end(), first, pages.end());
    pages.erase(first, pages.end());
}

void TDocLayout::ClearPages() {
    for (TPage* page : Pages)
        TBox::Recycle(page);
    Pages.clear();
    for (TPage* page : SparePages)
        TBox::Recycle(page);
    SparePages.clear();
    // No page shows a row that left the document any more.
    Doc.RetiredRows.clear();
    // No page is left to keep or to be out of date.
    Pagination.LocalEdit = nullptr;
    Pagination.StaleFrom = INT32_MAX;
}

TSection* TDocLayout::GetSectionOfPage(int32_t pageIndex) {
    if (PageSections.empty()) return Doc.Sections.front().get();
    pageIndex = std::clamp(pageIndex, 0, static_cast<int32_t>(PageSections.size()) - 1);
    TSection* s = PageSections[static_cast<size_t>(pageIndex)];
    return s ? s : Doc.Sections.front().get();
}

TSection* TDocLayout::FindSectionOfPage(int32_t pageIndex) {
    if (pageIndex < 0 || pageIndex >= static_cast<int32_t>(PageSections.size())) return nullptr;
    return GetSectionOfPage(pageIndex);
}

// ---- the document's faces ----

void TDoc::GiveBackPages(std::vector<TPage*>& pages, size_t from) {
    Layout->GiveBackPages(pages, from);
}
void TDoc::ClearPages() {
    Layout->ClearPages();
}
TSection* TDoc::GetSectionOfPage(int32_t pageIndex) {
    return Layout->GetSectionOfPage(pageIndex);
}
TSection* TDoc::FindSectionOfPage(int32_t pageIndex) {
    return Layout->FindSectionOfPage(pageIndex);
}

} // namespace vel
