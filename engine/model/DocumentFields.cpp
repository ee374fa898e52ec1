// The document's field index: rebuilt from the field marks of the run buffers when dirty.

#include "core/Settings.h"
#include "core/StepProgress.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "platform/text/Locale.h"

#include <algorithm>

namespace vel {

namespace {

// Bookmark names are unique ignoring case, by the user locale's string sort.
int CompareBookmarkNames(std::u16string_view a, std::u16string_view b) {
    return LocaleCompare(LOCALE_USER_DEFAULT, a, b, true);
}

// Compares entry by entry in text order, by field pointer and exact name, so a mere change of
// letter case counts as a difference and makes RebuildFieldIndex sort again.
bool SameNames(const std::vector<TBookmarkName>& a, const std::vector<TBookmarkName>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.Field == y.Field && x.Name == y.Name;
    });
}

// Searches the start-ordered fields for a position: the field that starts exactly there,
// else where the search stopped (its low end, or its high end when asked).
int32_t SearchStartOrder(const std::vector<TField*>& fields, const TDocPosition& key,
                         bool highEnd) {
    int32_t lo = 0, hi = static_cast<int32_t>(fields.size()) - 1;
    // The loop ends without comparing the last remaining entry, so the result may be one off
    // either way. With starts 10 and 20 and key 5, mid is 0 and hi drops to -1: the low end gives
    // 0, the high end -1. Callers must clamp and widen.
    while (lo < hi) {
        const int32_t mid = (lo + hi) / 2;
        const int c = ComparePositions(fields[static_cast<size_t>(mid)]->Start, key);
        if (c > 0)
            hi = mid - 1;
        else if (c < 0)
            lo = mid + 1;
        else
            return mid;
    }
    return highEnd ? hi : lo;
}

} // namespace

// Does nothing unless the index is dirty. A full pass walks every paragraph and rebuilds lists,
// links and names; a partial pass covers only the paragraphs PartialFirst to PartialLast and
// refreshes the Start and End of the fields marked there, leaving the lists and links of the last
// full pass in place.
void TDoc::RebuildFieldIndex() {
    TFieldIndex& index = FieldIndex;
    if (!index.Dirty) return;
    const bool partial = index.PartialFirst != UNDEFINED_VALUE;
    const int32_t first = partial ? std::max(0, index.PartialFirst) : 0;
    const int32_t last =
        partial ? std::min(index.PartialLast, ParagraphCount() - 1) : ParagraphCount() - 1;
    // The open fields; the bottom entry stands for "no enclosing field".
    std::vector<TField*> open(1, nullptr);
    std::vector<TField*> fields, locks;
    std::vector<TBookmarkName> names;
    for (int32_t p = first; p <= last; ++p) {
        ReportLoopProgress(p - first, last - first + 1); // a long document's step
        TPar& par = *Paragraphs[static_cast<size_t>(p)];
        // Runs before the buffer's pointer and size are read, so the walk below sees the records
        // as this call leaves them.
        par.NormalizeControls();
        const uint8_t* b = par.RunBuffer.Bytes();
        const int32_t size = par.RunBuffer.Size;
        // Two counters run side by side: o counts bytes in the buffer, offset counts character
        // positions. Text advances both equally, a mark record advances only o. In "ab", mark, "c"
        // the mark and the "c" both stand at offset 2.
        int32_t offset = 0;
        for (int32_t o = 0; o < size;) {
            if (b[o] != 0) {
                const int32_t run = TextRunLength(b + o, size - o);
                offset += run;
                o += run;
                continue;
            }
            const uint8_t code = RecordCode(b + o);
            const THandle handle = static_cast<THandle>(RecordValue(b + o));
            o += RECORD_SIZE;
            // A record that stands for something in the text takes one position, however many
            // bytes it has; skipping the count would shift every later mark of the paragraph.
            if (OccupiesPosition(code)) {
                ++offset;
                continue;
            }
            if (!IsMarkCode(code)) continue;
            TField* field = TField::ResolveFor(handle, this).Own();
            if (!field) continue; // a mark of no field of this document is left alone
            if (code == ccMarkStart) {
                field->Start = {p, offset, 0, 0};
                if (partial) continue;
                // A second start mark of a field already open (a damaged file, a stray
                // mark) would make the field enclose itself: it is passed over.
                if (std::find(open.begin(), open.end(), field) != open.end()) continue;
                // The innermost field open here, or null from the bottom entry. EnclosingAfterEnd
                // is cleared too, so a field whose end mark is never met does not keep a link from
                // an earlier pass.
                field->EnclosingAtStart = open.back();
                field->EnclosingAfterEnd = nullptr;
                // Fields are appended as their start marks are met, which gives the start order
                // that SearchStartOrder depends on.
                fields.push_back(field);
                open.push_back(field);
                if (field->Kind == fkBookmark && !(field->Flags & FIELD_HIDDEN_BOOKMARK))
                    names.push_back({field->Instruction, field});
                if (field->Kind == fkLockedMark) locks.push_back(field);
            } else {
                // End is the offset of the end mark, so the field's text runs from Start up to,
                // but not including, End.
                field->End = {p, offset, 0, 0};
                if (partial) continue;
                // Wherever it stands: bookmarks may overlap other ranges.
                auto at = std::find(open.rbegin(), open.rend() - 1, field);
                // The search stops short of the bottom null entry, which must stay so that
                // open.back() is valid. std::next(at).base() turns the reverse iterator into a
                // forward one on the same element.
                if (at != open.rend() - 1) open.erase(std::next(at).base());
                // Taken after the field has left the open list. For start A, start B, end A, end
                // B, A gets B here and B gets null, while B's EnclosingAtStart is A.
                field->EnclosingAfterEnd = open.back();
            }
        }
    }
    if (!partial) {
        // Lists that point at fields must not keep one that left the text: its step may
        // free it. The selected-field lists are collected again on the next query.
        index.InText.clear();
        // Membership is tested by pointer value alone, so a pointer to a field that has left the
        // text can be looked up without reading the field.
        index.InText.insert(fields.begin(), fields.end());
        auto inText = [&](const TField* f) { return index.InText.count(f) > 0; };
        auto& history = index.HyperlinkHistory;
        for (size_t i = history.size(); i-- > 0;)
            if (!inText(history[i])) {
                // Going from the back keeps the unvisited indexes valid. The current index follows
                // its entry: with A, B, C and index 2, removing B leaves index 1, still C.
                history.erase(history.begin() + static_cast<std::ptrdiff_t>(i));
                if (index.HyperlinkHistoryIndex >= static_cast<int32_t>(i))
                    --index.HyperlinkHistoryIndex;
            }
        // Removing the first entry while it was current leaves -1; if other entries remain, the
        // first of them becomes current.
        if (index.HyperlinkHistoryIndex < 0 && !history.empty()) index.HyperlinkHistoryIndex = 0;
        index.Selected = {};
        index.Fields = std::move(fields);
        index.LockMarks = std::move(locks);
        // When the bookmarks are unchanged the sorted list is kept, which saves a locale-aware
        // sort on each rebuild.
        if (!SameNames(names, index.BookmarkNames)) {
            index.BookmarkNames = std::move(names);
            index.SortedBookmarkNames = index.BookmarkNames;
            // Stable, so names that compare equal stay in text order and FindBookmark returns the
            // first of them in the document.
            std::stable_sort(index.SortedBookmarkNames.begin(), index.SortedBookmarkNames.end(),
                             [](const TBookmarkName& x, const TBookmarkName& y) {
                                 return CompareBookmarkNames(x.Name, y.Name) < 0;
                             });
        }
    }
    index.Dirty = false;
    // Positions or fields may have changed, so the XE list must be filtered and sorted again,
    // after a partial pass too.
    index.IndexEntriesValid = false;
}

// While the document is loading the index is not rebuilt, and the answer rests on the sorted names
// as they stand, including those put in by AddBookmarkName. The extra names need no order, as they
// are scanned one by one.
bool TDoc::BookmarkNameExists(std::u16string_view name, const std::vector<std::u16string>* extra) {
    if (!Flag(flLoading)) RebuildFieldIndex();
    const auto& sorted = FieldIndex.SortedBookmarkNames;
    auto it = std::lower_bound(sorted.begin(), sorted.end(), name,
                               [](const TBookmarkName& x, std::u16string_view key) {
                                   return CompareBookmarkNames(x.Name, key) < 0;
                               });
    // lower_bound gives the first name not less than the key, so this one comparison settles
    // whether it is present.
    if (it != sorted.end() && CompareBookmarkNames(it->Name, name) == 0) return true;
    return extra && std::any_of(extra->begin(), extra->end(), [&](const std::u16string& other) {
               return CompareBookmarkNames(other, name) == 0;
           });
}

// Enters a name without a rebuild. The sorted list must stay ordered by CompareBookmarkNames,
// since the lookups search it by halves; a name equal to existing ones goes after them. No check
// for duplicates is made here.
void TDoc::AddBookmarkName(std::u16string_view name, TField* bookmark) {
    auto& sorted = FieldIndex.SortedBookmarkNames;
    auto it = std::upper_bound(sorted.begin(), sorted.end(), name,
                               [](std::u16string_view key, const TBookmarkName& x) {
                                   return CompareBookmarkNames(key, x.Name) < 0;
                               });
    sorted.insert(it, {std::u16string(name), bookmark});
    FieldIndex.BookmarkNames.push_back({std::u16string(name), bookmark});
}

TField* TDoc::FindBookmark(std::u16string_view name) {
    RebuildFieldIndex();
    const auto& sorted = FieldIndex.SortedBookmarkNames;
    auto it = std::lower_bound(sorted.begin(), sorted.end(), name,
                               [](const TBookmarkName& x, std::u16string_view key) {
                                   return CompareBookmarkNames(x.Name, key) < 0;
                               });
    if (it == sorted.end() || CompareBookmarkNames(it->Name, name) != 0) return nullptr;
    return it->Field;
}

bool TDoc::GetFieldRange(const TField* field, TDocRange& range) const {
    range = {};
    // The index is derived data, brought up to date on first use.
    const_cast<TDoc*>(this)->RebuildFieldIndex();
    // Membership is checked before the field is read, so null or a field no longer in the text
    // gives false and leaves the range reset.
    if (!field || FieldIndex.InText.count(field) == 0) return false;
    range.Start = field->Start;
    range.End = field->End;
    return true;
}

// Yields candidates, not an exact answer: if the document has any fields the list is never empty,
// and it may hold fields that miss the range. Callers test each one, as FindFieldAt and
// CollectSelectedFields do.
void TDoc::CollectFieldsInRange(const TDocRange& range, std::vector<TField*>& list) {
    list.clear();
    RebuildFieldIndex();
    const std::vector<TField*>& fields = FieldIndex.Fields;
    const int32_t count = static_cast<int32_t>(fields.size());
    if (count == 0) return;
    auto at = [&](int32_t i) { return fields[static_cast<size_t>(i)]; };
    // Binary searches on the start order for the range's two ends; the results are only
    // starting points, widened below.
    int32_t first = std::min(SearchStartOrder(fields, range.Start, false), count - 1);
    int32_t last = SearchStartOrder(fields, range.End, true);
    auto touches = [&](int32_t i) {
        return ComparePositions(at(i)->Start, range.End) <= 0 &&
               ComparePositions(at(i)->End, range.Start) >= 0;
    };
    // The field just before the first one found may still hold the range start.
    if (first > 0) --first;
    // Touching includes bare contact at either end. The widening stops at the first field that
    // fails the test, so an enclosing field farther off is reached only through the links below.
    while (first > 0 && touches(first - 1))
        --first;
    if (last < first) last = first;
    if (last >= count)
        last = count - 1;
    else
        while (last < count - 1 && touches(last + 1))
            ++last;
    list.assign(fields.begin() + first, fields.begin() + last + 1);
    // Fields that enclose the run found start earlier or end later than its neighbours:
    // their links reach them without a scan.
    auto present = [&](const TField* f) {
        return std::find(list.begin(), list.end(), f) != list.end();
    };
    // The walk goes on through fields already listed, since their own enclosing fields may be
    // absent. Inserting at the front puts the outermost first.
    for (TField* e = list.front()->EnclosingAtStart; e; e = e->EnclosingAtStart)
        if (!present(e)) list.insert(list.begin(), e);
    // Appended at the back even if they start earlier, so the list need not be in start order
    // after this.
    for (TField* e = list.back()->EnclosingAfterEnd; e; e = e->EnclosingAfterEnd)
        if (!present(e)) list.push_back(e);
}

// Finds the innermost matching field that holds the position, or null; range is written only on
// success. 255 stands for any type or any kind.
TField* TDoc::FindFieldAt(const TDocPosition& position, TDocRange* range,
                          const uint64_t* excludedTypes, int32_t type, int32_t kind) const {
    auto excluded = [&](int32_t t) {
        // The mask is two 64-bit words, one bit per type: type 70 is bit 6 of word 1. Types
        // outside 0 to 127 cannot be excluded.
        return excludedTypes && t >= 0 && t < 128 && ((excludedTypes[t / 64] >> (t % 64)) & 1);
    };
    std::vector<TField*> candidates;
    const_cast<TDoc*>(this)->CollectFieldsInRange({position, position}, candidates);
    const bool endInclusive = Flag(flFieldEndInclusive) != 0;
    TField* found = nullptr;
    for (TField* f : candidates) {
        // "Any kind" means the fields a user works with: not bookmarks, note texts,
        // header/footer holders or lock marks.
        if (kind == 255 ? (f->Kind == fkBookmark || f->Kind == fkNote ||
                           f->Kind == fkHeaderFooter || f->Kind == fkLockedMark)
                        : f->Kind != kind)
            continue;
        if ((type != 255 && f->Type != type) || excluded(f->Type)) continue;
        // A field from 5 to 9 holds 5 to 8, and 9 only when ends are inclusive. An empty field is
        // found only in the inclusive case.
        const bool holds = ComparePositions(f->Start, position) <= 0 &&
                           (endInclusive ? ComparePositions(position, f->End) <= 0
                                         : ComparePositions(position, f->End) < 0);
        if (!holds) continue;
        // Overlapping bookmarks are not nested: only a field inside the last one counts.
        if (found && (ComparePositions(f->Start, found->Start) < 0 ||
                      ComparePositions(f->End, found->End) > 0))
            continue;
        // Each accepted field lies within the one before it, so the last is the innermost: at 8,
        // fields 0-20 and 5-15 give 5-15.
        found = f;
    }
    if (found && range) *range = {found->Start, found->End};
    return found;
}

void TDoc::UpdateIndexEntryList() {
    TFieldIndex& index = FieldIndex;
    // A pending rebuild has not yet cleared IndexEntriesValid, so Dirty is tested as well.
    if (index.IndexEntriesValid && !index.Dirty) return;
    RebuildFieldIndex();
    index.IndexEntries.clear();
    for (TField* f : index.Fields)
        if (f->IsXE()) index.IndexEntries.push_back(f);
    if (Options().Internal.InternalFlags & INTERNAL_SORT_INDEX_ENTRIES)
        std::stable_sort(index.IndexEntries.begin(), index.IndexEntries.end(),
                         [](const TField* a, const TField* b) {
                             const int c = LocaleCompare(LOCALE_USER_DEFAULT, a->Instruction,
                                                         b->Instruction, false);
                             // Entries with equal text fall back to their place in the document.
                             // Without the sorting option the whole list is in text order.
                             return c != 0 ? c < 0 : ComparePositions(a->Start, b->Start) < 0;
                         });
    index.IndexEntriesValid = true;
}

namespace {

// A range meets a field when their intersection is not empty; an empty field meets nothing.
bool FieldOverlaps(const TField& f, const TDocRange& range) {
    // Takes the later start and the earlier end. Field 2-6 and range 6-9 give 6 and 6, so mere
    // contact does not count, unlike in CollectFieldsInRange.
    const TDocPosition& start = ComparePositions(f.Start, range.Start) > 0 ? f.Start : range.Start;
    const TDocPosition& end = ComparePositions(f.End, range.End) < 0 ? f.End : range.End;
    return ComparePositions(start, end) < 0;
}

// Ignores null, so lookup results can be passed straight in, and drops repeats, as when one field
// spans two selected ranges.
void AddOnce(std::vector<TField*>& list, TField* f) {
    if (f && std::find(list.begin(), list.end(), f) == list.end()) list.push_back(f);
}

void AddNoteText(TSelectedFields& lists, TField* note) {
    if (note) AddOnce(note->Endnote ? lists.Endnotes : lists.Footnotes, note);
}

// By the position of each note's reference mark, stable (insertion sort keeps equal ones).
void SortByReference(std::vector<TField*>& notes) {
    // A note is placed by its reference in the text; its own start serves only when it has none.
    auto key = [](const TField* n) { return n->Reference ? n->Reference->Start : n->Start; };
    for (size_t i = 1; i < notes.size(); ++i)
        for (size_t j = i; j > 0 && ComparePositions(key(notes[j]), key(notes[j - 1])) < 0; --j)
            std::swap(notes[j], notes[j - 1]);
}

} // namespace

// Fills FieldIndex.Selected for the selection, or for the caret if there is none. The caret and
// the selected ranges are stored as the key for reuse. A fieldType other than 255 also fills
// OfType and always collects anew.
void TDoc::CollectSelectedFields(int32_t fieldType) {
    TSelectedFields& lists = FieldIndex.Selected;
    std::vector<TDocRange> selection;
    if (HasSelection())
        for (int32_t i = 0; i < Selection->GetCount(); ++i)
            selection.push_back(Selection->GetItem(i));
    const bool samePlace =
        ComparePositions(lists.Caret, Caret) == 0 &&
        std::equal(selection.begin(), selection.end(), lists.Selection.begin(),
                   lists.Selection.end(),
                   [](const TDocRange& a, const TDocRange& b) { return SameFragments(a, b); });
    if (lists.Valid && samePlace && fieldType == 255) return;
    if (fieldType != 255) lists.OfType.clear();
    for (auto* list : {&lists.Hyperlinks, &lists.Footnotes, &lists.Endnotes, &lists.AllNotes,
                       &lists.Tocs, &lists.Indexes})
        list->clear();
    // Must come before the lists are filled, because a full rebuild resets Selected. It is reset
    // in place, so the reference stays good, and the lookups below find the index clean and do not
    // reset it again.
    RebuildFieldIndex();

    if (HasSelection()) {
        std::vector<TField*> candidates;
        for (int32_t i = 0; i < Selection->GetCount(); ++i) {
            const TDocRange& r = Selection->GetItem(i);
            CollectFieldsInRange(r, candidates);
            for (TField* f : candidates) {
                if (!FieldOverlaps(*f, r)) continue;
                if (f->Kind == fkField && f->Type == ftHyperlink) AddOnce(lists.Hyperlinks, f);
                if (f->Kind == fkField && fieldType != 255 && f->Type == fieldType)
                    AddOnce(lists.OfType, f);
                // A note can be met through its text or through its reference mark; both lead to
                // the same note field, listed once.
                if (f->Kind == fkNote) AddNoteText(lists, f);
                if (f->Kind == fkNoteReference) AddNoteText(lists, f->Note);
            }
        }
        // Tables of contents and indexes are judged by the start of the first selected range
        // alone.
        const TDocPosition& start = Selection->GetItem(0).Start;
        AddOnce(lists.Tocs, FindFieldAt(start, nullptr, nullptr, ftTOC, fkField));
        AddOnce(lists.Indexes, FindFieldAt(start, nullptr, nullptr, ftIndex, fkField));
    } else {
        // A caret just after a field's end still counts as in it.
        auto find = [&](int32_t type, int32_t kind) {
            TField* f = FindFieldAt(Caret, nullptr, nullptr, type, kind);
            if (!f) {
                // The strict lookup goes first, so a field that really holds the caret wins over
                // one that ends there. The flag is read inside FindFieldAt and must be popped on
                // every path.
                PushFlagOn(flFieldEndInclusive);
                f = FindFieldAt(Caret, nullptr, nullptr, type, kind);
                PopFlag();
            }
            return f;
        };
        if (fieldType != 255) AddOnce(lists.OfType, find(fieldType, 255));
        AddOnce(lists.Hyperlinks, find(ftHyperlink, fkField));
        if (TField* reference = find(255, fkNoteReference))
            AddNoteText(lists, reference->Note);
        else
            AddNoteText(lists, find(255, fkNote));
        AddOnce(lists.Tocs, find(ftTOC, fkField));
        AddOnce(lists.Indexes, find(ftIndex, fkField));
    }
    SortByReference(lists.Footnotes);
    SortByReference(lists.Endnotes);
    // All footnotes come before all endnotes; the two groups are not merged by position.
    lists.AllNotes = lists.Footnotes;
    lists.AllNotes.insert(lists.AllNotes.end(), lists.Endnotes.begin(), lists.Endnotes.end());
    lists.Caret = Caret;
    lists.Selection = std::move(selection);
    lists.Valid = true;
}

// Appends to the list without clearing it and skips fields already there, so calls can accumulate.
// Here kind 255 admits every kind, bookmarks and notes included, unlike in FindFieldAt.
void TDoc::CollectFieldsInFragments(const TCompoundFragment& fragment, int32_t kind,
                                    std::vector<TField*>& list, int32_t type) const {
    const_cast<TDoc*>(this)->RebuildFieldIndex();
    for (TField* f : FieldIndex.Fields) {
        if ((kind != 255 && f->Kind != kind) || (type != 255 && f->Type != type)) continue;
        if (std::find(list.begin(), list.end(), f) != list.end()) continue;
        const TDocRange fieldRange{f->Start, f->End};
        for (int32_t i = 0; i < fragment.GetCount(); ++i)
            if (IntersectFragments(nullptr, fieldRange, fragment.GetItem(i))) {
                list.push_back(f);
                // One intersecting range is enough; going on would add the field again for each
                // further range it meets.
                break;
            }
    }
}

} // namespace vel
