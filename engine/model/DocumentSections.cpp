// TDoc: section ranges and lookups, section groups and the Apply-to scopes.

#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/LayoutListener.h"
#include "engine/model/Paragraph.h"

#include <algorithm>

namespace vel {

// Keeps track of which paragraphs each section of the document covers and answers questions built
// on that. Adding a section only marks the ranges stale; the next lookup rebuilds them from the
// section breaks in the main text and sorts the sections by position. Lookups go through the
// paragraph-to-section search, which refreshes first, so SectionsByPosition must not be read
// before such a call. On top of it sit the walks over joined sections, the merged format of a
// selection and the list of scopes a dialog can offer.
TSection* TDoc::AddSection() {
    Sections.push_back(std::make_unique<TSection>(this));
    Sections.back()->SetDefaults();
    Flags[flSectionRangesStale] = 1;
    return Sections.back().get();
}

// Sections must hold at least one entry, because the last one takes whatever text the breaks leave
// over. With 10 main paragraphs and breaks in 3 and 6, the ranges become 0-3, 4-6 and 7-9, with
// ordinals 0, 1 and 2.
void TDoc::UpdateSectionRanges() {
    if (!Flags[flSectionRangesStale]) return;
    Flags[flSectionRangesStale] = 0;
    const int32_t lastMain = StoryCounts[0] - 1;
    int32_t previousEnd = -1, ordinal = 0;
    TSection* last = Sections.back().get();
    if (Sections.size() >= 2)
        for (int32_t i = 0; i <= lastMain; ++i) {
            TSection* s = Paragraphs[static_cast<size_t>(i)]->GetSectionBreak();
            // A break that names a section of another document, or the last section (which
            // ends at the end of the text), is not counted twice.
            if (!s || s->OwnerDocument() != this || s == last) continue;
            // A section ends with the paragraph that carries its break, so the next one starts
            // right after it.
            s->FirstParagraph = previousEnd + 1;
            s->LastParagraph = i;
            s->Ordinal = ordinal++;
            previousEnd = i;
        }
    last->FirstParagraph = previousEnd + 1;
    // If the final main paragraph itself carries a break, nothing is left over; the max then gives
    // a one-paragraph range just past the text instead of an end before its start.
    last->LastParagraph = std::max(lastMain, previousEnd + 1);
    last->Ordinal = ordinal;
    SectionsByPosition.clear();
    for (const auto& s : Sections)
        SectionsByPosition.push_back(s.get());
    // The search in GetSectionOfParagraph is binary and needs this order. Sections with equal
    // starts keep their order in Sections.
    std::stable_sort(
        SectionsByPosition.begin(), SectionsByPosition.end(),
        [](const TSection* a, const TSection* b) { return a->FirstParagraph < b->FirstParagraph; });
    // Told last, with the stale flag already cleared and the order rebuilt, so a lookup made from
    // the listener gets finished ranges and does not start another rebuild.
    LayoutListener->SectionsChanged();
}

// Takes an index from any story, not just the main text, and falls back to the last section when
// no range holds it.
TSection* TDoc::GetSectionOfParagraph(int32_t index) {
    UpdateSectionRanges();
    // Column widths are fitted for all sections at once, on the first lookup after the flag is
    // set.
    if (Flags[flFitColumnWidths]) {
        Flags[flFitColumnWidths] = 0;
        for (const auto& s : Sections)
            FitColumnWidths(s->Format, s->PageSetup);
    }
    const int32_t story = GetStoryOfParagraph(index);
    const int32_t lastMain = StoryCounts[0] - 1;
    // A header or footer edited on a page belongs to that page's section, whichever
    // section's slot holds it.
    if (story == 3 && EditedHeaderFooter && EditedHeaderFooter->Start.Par <= index &&
        index <= EditedHeaderFooter->End.Par)
        if (TSection* s = FindSectionOfPage(EditedPage)) return s;
    // Notes lie outside the section ranges, so a note paragraph is looked up by the paragraph of
    // its reference. Notes gathered at the end, and those with no matching field, count as the
    // last main paragraph.
    if (story == 1 || story == 2) {
        bool atEnd = ViewMode != 0 || (story == 2 && Sections[0]->Endnotes.Position == 3);
        int32_t mapped = lastMain;
        if (!atEnd)
            for (const auto& f : Fields)
                if (f->Kind == fkNote && f->Reference && f->Start.Par <= index &&
                    index <= f->End.Par) {
                    mapped = f->Reference->Start.Par;
                    break;
                }
        index = mapped;
    }
    // Finds the first section starting after the index, then steps back one. With ranges 0-3, 4-6
    // and 7-9, index 5 finds the one starting at 7 and steps back to 4-6.
    auto it = std::upper_bound(SectionsByPosition.begin(), SectionsByPosition.end(), index,
                               [](int32_t i, const TSection* s) { return i < s->FirstParagraph; });
    if (it != SectionsByPosition.begin()) {
        TSection* s = *(it - 1);
        if (index >= s->FirstParagraph && index <= s->LastParagraph) return s;
    }
    return Sections.back().get();
}

TSection* TDoc::GetSectionOf(int32_t paragraphIndex) const {
    // Section ranges are derived data, brought up to date on first use.
    return const_cast<TDoc*>(this)->GetSectionOfParagraph(paragraphIndex);
}

// Walks back over sections joined by break type 0. A caller that has already worked out the start
// for one section can pass both, and the walk stops early on reaching it.
TSection* TDoc::GetSectionGroupStart(int32_t index, const TSection* known, TSection* knownStart) {
    TSection* s = GetSectionOfParagraph(index);
    // Each step moves to an earlier first paragraph, so the walk ends.
    while (s->FirstParagraph > 0) {
        if (s == known && knownStart) return knownStart;
        TSection* before = GetSectionOfParagraph(s->FirstParagraph - 1);
        // The type that counts is that of the earlier section, since its break is the one
        // separating the two.
        if (before == s || before->BreakType() != 0) break;
        s = before;
    }
    return s;
}

std::vector<TSection*> TDoc::GetSectionsOfRange(int32_t startPar, int32_t endPar) {
    std::vector<TSection*> out;
    TSection* first = GetSectionOfParagraph(startPar);
    TSection* last = GetSectionOfParagraph(endPar);
    bool inside = false;
    for (TSection* s : SectionsByPosition) {
        if (s == first) inside = true;
        if (inside) out.push_back(s);
        if (s == last) break;
    }
    // Reached when the end's section sorts before the start's; the result therefore has at least
    // one section.
    if (out.empty()) out.push_back(first);
    return out;
}

std::vector<TSection*> TDoc::GetSectionsOfFragment(const TCompoundFragment& fragment) {
    std::vector<TSection*> out;
    for (int32_t i = 0; i < fragment.GetCount(); ++i) {
        const TDocRange& r = fragment.GetItem(i);
        for (TSection* s : GetSectionsOfRange(r.Start.Par, r.End.Par))
            if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
    }
    return out;
}

// Fields that differ between the touched sections come back as UNDEFINED_VALUE, but only the three
// compared below; the rest are the first section's.
void TDoc::GetSelectionSectionFormat(TSectionFormat& out) {
    if (!Selection || Selection->IsEmpty()) {
        out = GetSectionOfParagraph(Caret.Par)->Format;
        return;
    }
    std::vector<TSection*> touched;
    auto touch = [&](TSection* s) {
        if (std::find(touched.begin(), touched.end(), s) == touched.end()) touched.push_back(s);
    };
    for (int32_t i = 0; i < Selection->GetCount(); ++i) {
        const TDocRange& r = Selection->GetItem(i);
        touch(GetSectionOfParagraph(r.Start.Par));
        // Outside the main text a range counts only for the section of its start.
        if (GetStoryOfParagraph(r.Start.Par) == 0)
            for (TSection* s : GetSectionsOfRange(r.Start.Par, r.End.Par))
                touch(s);
    }
    const TSectionFormat& first = touched.front()->Format;
    out = first;
    // Compared with the first section rather than with out, which may already hold undefined
    // values. Column counts 1, 2, 1 stay undefined.
    for (size_t k = 1; k < touched.size(); ++k) {
        const TSectionFormat& other = touched[k]->Format;
        if (!ColumnLayoutsEqual(first, other)) out[sfEqualColumns] = UNDEFINED_VALUE;
        if (first[sfColumnCount] != other[sfColumnCount]) out[sfColumnCount] = UNDEFINED_VALUE;
        if (first[sfLineBetween] != other[sfLineBetween]) out[sfLineBetween] = UNDEFINED_VALUE;
    }
}

void TDoc::ExpandRangeToSectionGroups(const TDocRange& range, TDocRange& out) {
    out = range;
    TSection* start = GetSectionGroupStart(range.Start.Par);
    MakePosition(start->FirstParagraph, 0, out.Start);
    TSection* s = GetSectionOfParagraph(range.End.Par);
    const int32_t lastMain = StoryCounts[0] - 1;
    // Mirrors the backward walk: a section of type 0 pulls in the one after it, up to the end of
    // the main text.
    while (s->BreakType() == 0 && s->LastParagraph < lastMain) {
        TSection* next = GetSectionOfParagraph(s->LastParagraph + 1);
        if (next == s) break;
        s = next;
    }
    const TPar* last = GetParagraph(s->LastParagraph);
    MakePosition(s->LastParagraph, last ? last->CharCount() : 0, out.End);
}

// Joined sections share the page setup of the first in their group, so that one is read, not the
// caret's own section.
void TDoc::GetCaretPageSetup(TPageSetup& out) {
    out = GetSectionGroupStart(Caret.Par)->PageSetup;
}

void TDoc::FillApplyToList(int32_t kind, std::vector<std::pair<std::string, int32_t>>& list,
                           int32_t& selected) {
    static const char* const captions[] = {"Whole document", "This point forward", "Selected text",
                                           "This section", "Selected sections"};
    list.clear();
    // Scopes double as indexes into captions, so the two orders must match.
    auto add = [&](int32_t scope) {
        for (const auto& e : list)
            if (e.second == scope) return;
        list.emplace_back(captions[scope], scope);
    };
    UpdateSectionRanges();
    const bool several = Sections.size() > 1;
    const bool hasSelection = Selection && !Selection->IsEmpty();
    if (hasSelection) {
        const int32_t count = Selection->GetCount();
        bool outsideNotes = true;
        for (int32_t i = 0; i < count; ++i) {
            int32_t story = GetStoryOfParagraph(Selection->GetItem(i).Start.Par);
            if (story == 1 || story == 2) outsideNotes = false;
        }
        const TDocRange& r = Selection->GetItem(0);
        const TPar* lastMain = GetParagraph(StoryCounts[0] - 1);
        // False only when the first range runs from the very start to the very end of the main
        // text, where selected text would mean the same as the whole document.
        bool partial =
            !(r.Start.Par == 0 && r.Start.Offset == 0 && r.End.Par == StoryCounts[0] - 1 &&
              lastMain && r.End.Offset == lastMain->CharCount());
        bool oneSection =
            count == 1 && GetSectionOfParagraph(r.Start.Par) == GetSectionOfParagraph(r.End.Par);
        if (EditedHeaderFooter) {
            add(asThisSection);
        } else if (kind == 1 || kind == 2) {
            if (count > 1) {
                if (several && outsideNotes) add(asSelectedSections);
                if (outsideNotes) add(asSelectedText);
            } else if (!several) {
                if (partial && outsideNotes) add(asSelectedText);
            } else if (oneSection) {
                if (outsideNotes) add(asSelectedText);
                add(asThisSection);
            } else {
                if (outsideNotes) add(asSelectedSections);
                if (partial && outsideNotes) add(asSelectedText);
            }
        } else if (count == 1) {
            if (!several) {
                if (partial && outsideNotes) add(asSelectedText);
            } else if (oneSection) {
                if (partial && outsideNotes) add(asSelectedText);
                add(asThisSection);
            } else {
                if (outsideNotes) add(asSelectedSections);
                if (partial && outsideNotes) add(asSelectedText);
            }
        }
        add(asWholeDocument);
    } else {
        if (several) add(asThisSection);
        add(asWholeDocument);
        const TPar* lastMain = GetParagraph(StoryCounts[0] - 1);
        bool atFirst = Caret.Par == 0 && Caret.Offset == 0;
        // With 5 characters in the last paragraph, offsets 4 and 5 both count as the end.
        bool atLast = Caret.Par == StoryCounts[0] - 1 && lastMain &&
                      Caret.Offset >= lastMain->CharCount() - 1;
        if (!EditedHeaderFooter && !atFirst && !atLast) add(asThisPointForward);
    }
    // The order of adding matters here, as the first entry becomes the default. The list cannot be
    // empty, since both branches add the whole document.
    if (selected == 255 || (selected == 0 && (hasSelection || several)))
        selected = list.front().second;
}

} // namespace vel
