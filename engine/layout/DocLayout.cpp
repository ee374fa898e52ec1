// TDocLayout: making a document's layout, what the document tells it, and the document's
// pages and their sections.

#include "engine/layout/DocLayout.h"

#include "core/StepProgress.h"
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
bool TDocLayout::FreeSlice(int32_t count) {
    // The lines go before the pages that show them, as when the document is destroyed.
    for (; count > 0 && !Doc.Paragraphs.empty(); --count) {
        TPar::Recycle(Doc.Paragraphs.back());
        Doc.Paragraphs.pop_back();
    }
    TableResizeBox = nullptr;
    for (std::vector<TPage*>* pages : {&Pages, &SparePages})
        for (; count > 0 && !pages->empty(); --count) {
            TBox::Recycle(pages->back());
            pages->pop_back();
        }
    return !Doc.Paragraphs.empty() || !Pages.empty() || !SparePages.empty();
}

void DiscardInSlices(std::unique_ptr<TDoc> doc) {
    if (!doc) return;
    // a slice of a long text, its lines and boxes, goes back to the pools in a few milliseconds
    constexpr int32_t Slice = 1024;
    const int64_t total = static_cast<int64_t>(doc->Paragraphs.size() + doc->Pages.size());
    for (int64_t freed = Slice; doc->FreeSlice(Slice); freed += Slice) {
        try {
            ReportStepProgress(std::min(freed, total), total);
        } catch (const TStepStopped&) {
            // the step is over already: what is left goes all the same
        }
    }
}

void TDoc::ClearPages() {
    Layout->ClearPages();
}
bool TDoc::FreeSlice(int32_t count) {
    return Layout->FreeSlice(count);
}
TSection* TDoc::GetSectionOfPage(int32_t pageIndex) {
    return Layout->GetSectionOfPage(pageIndex);
}
TSection* TDoc::FindSectionOfPage(int32_t pageIndex) {
    return Layout->FindSectionOfPage(pageIndex);
}

} // namespace vel
