// The items the Go To window steps through.

#include "dialogs/find/GoTo.h"

#include "engine/layout/Box.h"
#include "engine/layout/Line.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"

#include <algorithm>

namespace vel {

// Both tables list the kinds in the same order, so a kind added or moved in one needs the same
// change in the other.
const char* const GoToKindNames[8] = {"Page",     "Section",  "Paragraph", "Line",
                                      "Bookmark", "Footnote", "Endnote",   "Table"};
const char* const GoToPrompts[8] = {
    "&Enter page number:",    "&Enter section number:", "&Enter paragraph number:",
    "&Enter line number:",    "&Choose bookmark:",      "&Enter footnote number:",
    "&Enter endnote number:", "&Enter table number:"};

namespace {

TDocPosition GoToAt(int32_t par, int32_t off) {
    return {par, off, 0, 0};
}

// The last item starting at or before the caret.
int32_t LastAtOrBefore(const std::vector<TDocPosition>& starts, const TDocPosition& caret) {
    // Stays -1 when the caret is before the first start. The loop has no early exit, so the
    // highest qualifying index wins, even where two items share a start.
    int32_t current = -1;
    for (size_t i = 0; i < starts.size(); ++i)
        if (ComparePositions(starts[i], caret) <= 0) current = static_cast<int32_t>(i);
    return current;
}

void Pages(TDoc& doc, TGoToItems& items) {
    doc.PaginateAll();
    for (const TPage* page : doc.Pages) {
        const std::vector<TLine*> lines = page->CollectLines(1 << akMain);
        // Such a page still gets an entry, which keeps the index in Starts equal to the page index
        // that Current takes from the caret below.
        if (lines.empty() || !lines.front()->Paragraph) {
            items.Starts.push_back(GoToAt(-1, 0)); // a page without lines: skipped when gone to
            continue;
        }
        const int32_t par = doc.IndexOfParagraph(*lines.front()->Paragraph);
        items.Starts.push_back(GoToAt(par, lines.front()->FirstChar));
    }
    // Locating works on a copy, so the document's own caret is not touched. If it fails, Current
    // keeps its initial value.
    TDocPosition caret = doc.Caret;
    if (doc.LocatePosition(caret, false)) items.Current = caret.Page;
}

void Lines(TDoc& doc, TGoToItems& items) {
    doc.PaginateAll();
    for (const TPage* page : doc.Pages)
        for (const TLine* line : page->CollectLines(1 << akMain))
            if (line->Paragraph)
                items.Starts.push_back(
                    GoToAt(doc.IndexOfParagraph(*line->Paragraph), line->FirstChar));
    items.Current = LastAtOrBefore(items.Starts, doc.Caret);
}

void Sections(TDoc& doc, TGoToItems& items) {
    // The ranges are refreshed first because FirstParagraph is read from each section below.
    doc.UpdateSectionRanges();
    for (const TSection* s : doc.SectionsByPosition)
        items.Starts.push_back(GoToAt(s->FirstParagraph, 0));
    items.Current = LastAtOrBefore(items.Starts, doc.Caret);
}

void Paragraphs(TDoc& doc, TGoToItems& items) {
    TDocRange text;
    doc.GetTextStoriesRange(text);
    for (int32_t p = text.Start.Par; p <= text.End.Par; ++p)
        if (doc.GetParagraph(p)->CharCount() > 1) items.Starts.push_back(GoToAt(p, 0));
    // The number of listed paragraphs before the caret's is also the index of the caret's own.
    // With items at paragraphs 0, 2 and 5, a caret in 2 gives 1, and a caret in the unlisted 3
    // gives 2, the next item. A caret in 7 counts 3 and is cut to the last index, 2.
    int32_t before = 0;
    for (const TDocPosition& s : items.Starts)
        if (s.Par < doc.Caret.Par) ++before;
    items.Current = std::min(before, items.Count() - 1);
}

void Notes(TDoc& doc, uint8_t story, TGoToItems& items) {
    std::vector<TField*> notes;
    doc.ListNotesOfStory(notes, story);
    for (size_t i = 0; i < notes.size(); ++i) {
        TDocRange range;
        if (!doc.GetFieldRange(notes[i], range)) continue;
        items.Starts.push_back(range.Start);
        // Current is set only when the caret lies within a note's range, both ends included. The
        // index comes from the items, not from i, because notes without a range were skipped.
        if (ComparePositions(range.Start, doc.Caret) <= 0 &&
            ComparePositions(doc.Caret, range.End) <= 0)
            items.Current = items.Count() - 1;
    }
}

void Tables(TDoc& doc, TGoToItems& items) {
    TDocRange text;
    doc.GetTextStoriesRange(text);
    TDocRange table;
    for (int32_t p = text.Start.Par; p <= text.End.Par; ++p) {
        if (!doc.GetTableRange(p, table)) continue;
        items.Starts.push_back(GoToAt(table.Start.Par, 0));
        // Jumps to the table's last paragraph so that the table is listed once: for one spanning 4
        // to 9, the loop goes on at 10.
        p = table.End.Par;
    }
    // Only paragraphs are compared, so a caret below a table still has that table as its current
    // item.
    int32_t current = -1;
    for (size_t i = 0; i < items.Starts.size(); ++i)
        if (items.Starts[i].Par <= doc.Caret.Par) current = static_cast<int32_t>(i);
    items.Current = current;
}

} // namespace

TGoToItems CollectGoToItems(TDoc& doc, uint8_t kind) {
    TGoToItems items;
    switch (kind) {
    case gkPage:
        Pages(doc, items);
        break;
    case gkSection:
        Sections(doc, items);
        break;
    case gkParagraph:
        Paragraphs(doc, items);
        break;
    case gkLine:
        Lines(doc, items);
        break;
    case gkFootnote:
        Notes(doc, 1, items);
        break;
    case gkEndnote:
        Notes(doc, 2, items);
        break;
    case gkTable:
        Tables(doc, items);
        break;
    // Bookmarks are chosen by name through GoToBookmarkNames, so they collect no items here.
    default:
        break;
    }
    return items;
}

// Turns the typed text into a zero-based index, or -1 when there is nowhere to go. Empty text
// means the next item; with current at -1 that is the first.
int32_t GoToTarget(const std::u16string& text, int32_t current, int32_t count) {
    if (text.empty()) return current + 1 < count ? current + 1 : -1;
    const char16_t sign = text.front();
    const std::u16string digits = sign == u'+' || sign == u'-' ? text.substr(1) : text;
    // Nine digits at most keep n within int32_t.
    if (digits.empty() || digits.size() > 9) return -1;
    int32_t n = 0;
    for (char16_t c : digits) {
        if (c < u'0' || c > u'9') return -1;
        n = n * 10 + (c - u'0');
    }
    const bool relative = sign == u'+' || sign == u'-';
    if (n < 1 || (!relative && n > count)) return -1;
    // Relative moves stop at the ends instead of failing. From index 4, "-2" gives 3 - 1 = 2, and
    // "-9" gives 0. With no current item (-1), "+1" gives index 0.
    if (sign == u'-') return std::max(1, current - n + 1) - 1;
    if (sign == u'+') return std::min(count, current + n + 1) - 1;
    return n - 1;
}

std::vector<std::u16string> GoToBookmarkNames(TDoc& doc, bool byName) {
    doc.RebuildFieldIndex();
    std::vector<std::u16string> names;
    for (const TBookmarkName& b :
         byName ? doc.FieldIndex.SortedBookmarkNames : doc.FieldIndex.BookmarkNames)
        names.push_back(b.Name);
    return names;
}

void GoToPosition(TDoc& doc, const TDocPosition& position) {
    // The flag covers only the selection and caret changes. It is popped before ScrollToCaret, so
    // the scroll runs without it.
    doc.PushFlagOn(flKeepView);
    doc.ClearSelection(0);
    doc.SetCaret(position.Par, position.Offset);
    doc.PopFlag();
    doc.ScrollToCaret(4);
    doc.Repaint();
}

} // namespace vel
