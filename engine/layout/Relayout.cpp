// Re-layout after edits and the document-wide resets: one edited paragraph is broken again
// and, when its lines keep their number and heights, put back into the places of the old
// ones, so that nothing is paginated again; otherwise the page pagination restarts from is
// recorded. Locating a position paginates only as far as the position needs.

#include "engine/layout/Box.h"
#include "engine/layout/DocLayout.h"
#include "engine/layout/Line.h"
#include "engine/layout/ParagraphLines.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"

#include <algorithm>

namespace vel {

namespace {

bool HoldsLineBreaks(const TPar& p) {
    const uint8_t* c = p.Companion.Bytes();
    for (int32_t i = 0; i < p.CharCount(); ++i)
        if (c[i] == scColumnBreak || c[i] == scLineBreak || c[i] == scPageBreak) return true;
    return false;
}

bool LinesShareWidth(const TPar& p) {
    return std::all_of(p.Lines.begin(), p.Lines.end(), [&](const TLine* line) {
        return line->AvailableWidth == p.Lines.front()->AvailableWidth;
    });
}

int32_t PageIndexOf(const TLine& line) {
    const TBox* box = line.Box;
    const TBox* page = box ? (box->Page ? box->Page : box) : nullptr;
    return page && page->Kind == bkPage ? static_cast<const TPage*>(page)->PageIndex : -1;
}

// The characters of the lines laid out anew whose text an edit changed. A line before the
// change with the same start and length, or one after it moved by the edit's length with the
// same length, shows what it showed. Leaves range alone when no line can be told unchanged.
void ChangedLines(const TPar& p, const std::vector<TPaginatedLineInfo>& old, int32_t start,
                  int32_t oldEnd, TDocRange& range) {
    if (old.empty() || p.Lines.size() != old.size()) return;
    const int32_t delta = p.CharCount() - (old.back().FirstChar + old.back().CharCount);
    const auto unchanged = [&](size_t k) {
        const TLine& line = *p.Lines[k];
        if (line.CharCount != old[k].CharCount) return false;
        if (old[k].FirstChar + old[k].CharCount <= start) return line.FirstChar == old[k].FirstChar;
        return old[k].FirstChar >= oldEnd && line.FirstChar == old[k].FirstChar + delta;
    };
    size_t first = 0, last = old.size();
    while (first < last && unchanged(first))
        ++first;
    while (last > first && unchanged(last - 1))
        --last;
    if (first == last || (first == 0 && last == old.size())) return;
    const TLine& a = *p.Lines[first];
    const TLine& b = *p.Lines[last - 1];
    // Offsets inside the lines, so that the lines beside them are not taken too.
    const int32_t to = b.FirstChar + std::max(0, b.CharCount - 1);
    range.Start.Offset = std::min(a.FirstChar + 1, to);
    range.End.Offset = to;
}

} // namespace

void TDocLayout::RelayoutParagraph(int32_t paragraph, int32_t changeStart, int32_t changeOldEnd) {
    TPar* p = Doc.GetParagraph(paragraph);
    if (!p) return;
    TPostActions& actions = Doc.GetPostActions();
    auto dropLines = [&] {
        p->Flags &= static_cast<uint16_t>(~pfNormalized);
        p->RebuildLines(false, 0);
    };
    if (actions.FirstPageToLayOut != UNDEFINED_VALUE) {
        RequestRelayout(paragraph);
        dropLines();
        return;
    }
    if (!p->IsLaidOut()) {
        dropLines();
        return;
    }
    const TDocRange repaint = actions.RepaintRange;
    // This paragraph's own change is told apart from every other one: pagination may then
    // keep the later pages (TPaginationState).
    const int32_t staleBefore = Pagination.StaleFrom;
    RequestRelayout(paragraph);
    // A repaint range of this paragraph alone is the one its own earlier change in the same
    // operation left (typing over a selection deletes, then inserts). A paragraph changed
    // over and over in one operation (undoing a long run of typing) is laid out once, by
    // pagination, rather than in place at every step.
    const bool otherRepaint =
        !IsFragmentEmpty(repaint) && (repaint.Start.Par != paragraph ||
                                      repaint.End.Par != paragraph || actions.RelaidInPlace > 1);
    if (HoldsLineBreaks(*p) || !LinesShareWidth(*p) || p->HasNoteNumberChar() || otherRepaint) {
        dropLines();
        return;
    }

    std::vector<TPaginatedLineInfo> old;
    old.reserve(p->Lines.size());
    for (const TLine* line : p->Lines)
        old.emplace_back(*line);
    TBox* box = p->Lines.front()->Box;
    p->Flags &= static_cast<uint16_t>(~pfNormalized);
    p->RebuildLines(true, box->GetTextWidth(*p));

    bool same = p->LineCount() == static_cast<int32_t>(old.size());
    for (size_t k = 0; same && k < old.size(); ++k) {
        const TLine& line = *p->Lines[k];
        same = line.Height == old[k].Height && line.HeightTwips == old[k].HeightTwips &&
               !(line.Flags & lfFitObject) && !(old[k].Flags & lfFitObject);
    }
    Pagination.StaleFrom = staleBefore;
    if (!same) {
        // Pagination redoes the pages from the recorded page.
        NoteLocalEdit(*p);
        return;
    }

    for (size_t k = 0; k < old.size(); ++k) {
        if (!old[k].Box) break;
        TLine& line = *p->Lines[k];
        old[k].RestoreTo(line);
        auto& lines = old[k].Box->Lines;
        if (line.BoxIndex >= 0 && line.BoxIndex < static_cast<int32_t>(lines.size()))
            lines[static_cast<size_t>(line.BoxIndex)] = &line;
    }
    // A second change of the paragraph in the operation paints all of it: the first one's
    // lines are not known in the text as it is now.
    TDocRange changed{{paragraph, 0}, {paragraph, p->CharCount()}};
    if (actions.RelaidInPlace == 0 && changeStart >= 0)
        ChangedLines(*p, old, changeStart, std::max(changeStart, changeOldEnd), changed);
    MakeFragment(paragraph, changed.Start.Offset, paragraph, changed.End.Offset,
                 actions.RepaintRange);
    actions.FirstPageToLayOut = UNDEFINED_VALUE;
    ++actions.RelaidInPlace;
    if (p->Format[paInTable])
        if (TCellBox* cell = box->FindCellBox(); cell && !(cell->Flags & bfRowEnd))
            Doc.GetCellRange(paragraph, cell->CellRange);
}

void TDocLayout::NoteLocalEdit(const TPar& p) {
    TPaginationState& state = Pagination;
    const bool alone = state.StaleFrom == INT32_MAX && (!state.LocalEdit || state.LocalEdit == &p);
    if (alone && Doc.ViewMode == 0 && Doc.GetParagraph(p.Index) == &p &&
        Doc.GetStoryOfParagraph(p.Index) == 0 && !p.Format[paInTable]) {
        state.LocalEdit = &p;
        state.LocalEditIndex = p.Index;
        state.LocalEditParagraphs = Doc.ParagraphCount();
        return;
    }
    // Any other change: the pages from the recorded one are all laid out again.
    const int32_t page = Doc.GetPostActions().FirstPageToLayOut;
    state.StaleFrom = std::min(state.StaleFrom, page == UNDEFINED_VALUE ? 0 : page);
}

gdi::TRect PlacedLineRect(const TDoc& doc, const TLine& line) {
    const gdi::TPoint at = LineOrigin(doc, line);
    return {at.X, at.Y, at.X, at.Y + line.PixelHeight()};
}

bool KnownByItsBytes(const TPar& p, const TLine& line) {
    if (p.Format[paInTable] || !p.Marks.empty()) return false;
    if (line.Index == 0 && p.Label && p.Label->CharCount() > 0) return false;
    return line.BufferOffset >= 0 && line.BufferOffset + line.BufferLength <= p.RunBuffer.Size;
}

void TDocLayout::KeepLinesBeforeEdit(const TPar& p) {
    // Only while the view still shows the layout: in an edit, before anything else it changed
    // was laid out again, and in a frame whose requests are applied.
    const TPostActions& actions = Doc.GetPostActions();
    if (!View || (!Doc.GetCurrentOperation() && !Doc.Flag(flUndoingOrRedoing)) ||
        Doc.Flag(flNoRepaint) || &actions != &Doc.PostActions ||
        actions.FirstPageToLayOut != UNDEFINED_VALUE || actions.RelaidInPlace != 0 ||
        !IsFragmentEmpty(actions.RepaintRange) || actions.RepaintRange.Start.Par != 0 ||
        actions.RepaintRange.End.Par != 0)
        return;
    LinesBeforeEdit.clear();
    if (!p.IsLaidOut()) return;
    for (const TLine* line : p.Lines) {
        if (!line->Box || !KnownByItsBytes(p, *line)) continue;
        const uint8_t* bytes = p.RunBuffer.Bytes() + line->BufferOffset;
        LinesBeforeEdit.push_back({line,
                                   line->Box,
                                   PlacedLineRect(Doc, *line),
                                   {bytes, bytes + line->BufferLength},
                                   p.Format,
                                   line->CharCount,
                                   line->StartFormat,
                                   line->AvailableWidth,
                                   line->Flags,
                                   p.AppliedSpaceBefore,
                                   p.AppliedSpaceAfter,
                                   line->Index == 0,
                                   line->Index + 1 == p.LineCount()});
    }
}

void TDocLayout::RequestRelayout(int32_t paragraph) {
    if (Doc.Flag(flHeaderFooterFields)) return;
    TPar* p = Doc.GetParagraph(paragraph);
    if (!p) return;
    KeepLinesBeforeEdit(*p);
    int32_t page = -1;
    const int32_t story = Doc.GetStoryOfParagraph(paragraph);
    if (story == 3) {
        // The first page that shows the header or footer holding the paragraph.
        TField* holder = Doc.FindFieldAt({paragraph, 0}, nullptr, nullptr, 255, 255);
        for (const TPage* candidate : Pages)
            if (holder &&
                (candidate->HeaderObject == holder || candidate->FooterObject == holder)) {
                page = candidate->PageIndex;
                break;
            }
    } else {
        int32_t index = paragraph;
        const int32_t first = Doc.GetStoryFirstParagraph(story);
        while (index > first &&
               Doc.Paragraphs[static_cast<size_t>(index - 1)]->Format[paKeepWithNext])
            --index;
        TDocRange row;
        if (Doc.GetParagraph(index)->Format[paInTable] && Doc.GetRowRange(index, row)) {
            const TPar* last = Doc.GetParagraph(row.End.Par);
            if (!last->IsLaidOut())
                index = row.Start.Par;
            else if (row.Start.Par > first && Doc.IsRowEndParagraph(row.Start.Par - 1))
                index = row.Start.Par - 1;
            else
                index = row.End.Par;
        }
        const TPar* target = Doc.GetParagraph(index);
        if (target && target->IsLaidOut()) page = PageIndexOf(*target->Lines.front());
    }
    if (page < 0) return;
    page = std::max(0, page - 1);
    TPostActions& actions = Doc.GetPostActions();
    if (actions.FirstPageToLayOut == UNDEFINED_VALUE || actions.FirstPageToLayOut > page) {
        // A page that carries notes on to the next starts the re-layout.
        while (page > 0 && page - 1 < static_cast<int32_t>(Pages.size()) &&
               (!Pages[static_cast<size_t>(page - 1)]->PendingFootnotes->IsEmpty() ||
                !Pages[static_cast<size_t>(page - 1)]->PendingEndnotes->IsEmpty()))
            --page;
        actions.FirstPageToLayOut = page;
    }
    Pagination.StaleFrom = std::min(Pagination.StaleFrom, page);
    actions.RepaintRange = {};
    // Layout-dependent fields follow the pages the operation changes.
    if (Doc.GetCurrentOperation()) {
        Doc.SetFlag(flRefreshLayoutFields, true);
        if (story == 3) Doc.SetFlag(flForceLayoutFieldRefresh, true);
    }
}

void TDocLayout::InvalidateAllLines() {
    for (TPar* p : Doc.Paragraphs)
        p->RebuildLines(false, 0);
    Doc.Flags[flLinesValid] = 0;
}

void TDocLayout::RenumberParagraphs(int32_t from) {
    for (int32_t i = std::max(from, Doc.GetStoryFirstParagraph(1)); i < Doc.ParagraphCount(); ++i) {
        TPar* p = Doc.Paragraphs[static_cast<size_t>(i)];
        p->Index = i;
        if (p->Label) p->Label->Index = i;
    }
}

void TDocLayout::FreeLayout() {
    // The document is being discarded: whatever goes wrong here must not stop that.
    try {
        for (auto it = Doc.Paragraphs.rbegin(); it != Doc.Paragraphs.rend(); ++it)
            (*it)->RebuildLines(false, 0);
        ClearPages();
    } catch (...) {
    }
    PageSections.clear();
    Geometry.PageRowTops.clear();
    Geometry.PageSlots.clear();
    Pagination.Complete = false;
    // No line refers to a line format any more; the table goes with the layout.
    LineFormats = TLineFormatTable{};
}

void TDocLayout::EnsureParagraphLaidOut(int32_t paragraph) {
    const TPar* p = Doc.GetParagraph(paragraph);
    if (!p) return;
    TDocPosition position{paragraph, p->CharCount(), 0, INT32_MAX};
    LocatePosition(position, false);
}

// ---- the document's faces ----

void TDoc::RelayoutParagraph(int32_t paragraph, int32_t changeStart, int32_t changeOldEnd) {
    Layout->RelayoutParagraph(paragraph, changeStart, changeOldEnd);
}
void TDoc::NoteLocalEdit(const TPar& p) {
    Layout->NoteLocalEdit(p);
}
void TDoc::RequestRelayout(int32_t paragraph) {
    Layout->RequestRelayout(paragraph);
}
void TDoc::InvalidateAllLines() {
    Layout->InvalidateAllLines();
}
void TDoc::RenumberParagraphs(int32_t from) {
    Layout->RenumberParagraphs(from);
}
void TDoc::FreeLayout() {
    Layout->FreeLayout();
}
void TDoc::EnsureParagraphLaidOut(int32_t paragraph) {
    Layout->EnsureParagraphLaidOut(paragraph);
}

} // namespace vel
