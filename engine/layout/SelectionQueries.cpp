// The selection model: what the rest of the program asks about the selection and about
// ranges: tables, stories, objects, headings, whole words, fields and notes.

#include "core/CharTables.h"
#include "engine/layout/SelectionSupport.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/DocObject.h"
#include "engine/model/Field.h"
#include "engine/model/StyleSheet.h"

#include <algorithm>

namespace vel {

namespace {

// Answers questions about the selection, single ranges and positions without assigning a new
// selection. The answers come from the ranges in Selection, from SelectionParFormat, which
// UpdateSelectionFormat must have brought up to date, and from the companion bytes, one code per
// character, that tell objects and marks from text. Several queries fall back to the caret's
// paragraph when nothing is selected. Queries about fields go through the field index or the field
// lookups, and those about visibility need the pages laid out first.
bool IsObjectCode(uint8_t c) {
    return c == scObject || c == scOleObject;
}

} // namespace

bool TDoc::HasSelection() const {
    return Selection && !Selection->IsEmpty();
}

bool TDoc::IsPositionSelected(const TDocPosition& position) const {
    return Selection && PosInCompound(position, *Selection);
}

bool TDoc::HasSingleRangeSelection() const {
    return HasSelection() && Selection->GetCount() == 1;
}

// Counts the ranges of a normalized copy, so pieces that merely meet at a paragraph end count as
// one while the selection itself keeps its pieces.
bool TDoc::IsSelectionContiguous() const {
    TPooledFragment copy;
    copy->Assign(*Selection);
    NormalizeFragment(*copy);
    return copy->GetCount() == 1;
}

// Compares the table at the first range's start with the one at the last range's end, which is
// enough because the ranges are sorted. Without a selection the caret's paragraph format decides
// alone.
bool TDoc::IsSelectionInOneTable() const {
    if (SelectionParFormat[paInTable] <= 0) return false;
    if (!HasSelection()) return true;
    TDocRange first, last;
    return GetTableRange(Selection->GetItem(0).Start.Par, first) &&
           GetTableRange(Selection->GetItem(Selection->GetCount() - 1).End.Par, last) &&
           SameFragments(first, last);
}

// True when the first start and the last end lie in the same table and no range stops short inside
// a single cell.
bool TDoc::IsCellBlockFragment(const TCompoundFragment& fragment) const {
    if (fragment.IsEmpty()) return false;
    const TDocPosition& start = fragment.GetItem(0).Start;
    const TDocPosition& end = fragment.GetItem(fragment.GetCount() - 1).End;
    TDocRange startTable, endTable;
    if (!GetTableRange(start.Par, startTable) || !GetTableRange(end.Par, endTable) ||
        !SameFragments(startTable, endTable))
        return false;
    for (int32_t i = 0; i < fragment.GetCount(); ++i) {
        const TDocRange& r = fragment.GetItem(i);
        TDocRange startCell, endCell;
        // Only the end is compared with the cell: in a fragment adjusted to tables, a range that
        // reaches the cell's end also starts at the cell's start.
        if (GetCellRange(r.Start.Par, startCell) && GetCellRange(r.End.Par, endCell) &&
            startCell.Start.Par == endCell.Start.Par && ComparePositions(r.End, endCell.End) < 0)
            return false; // part of a cell
    }
    return true;
}

bool TDoc::IsOnlyRowEndsSelected() const {
    // The common format leaves row-end paragraphs out, so a selection of nothing but row
    // ends has the default format: its first paragraph says that it lies in a table.
    if (!HasSelection()) return false;
    // Both tests are needed: the common format can deny the table for a selection of row ends, and
    // only the first paragraph then shows that it lies in one.
    if (SelectionParFormat[paInTable] <= 0 && !ParInTable(*this, Selection->GetItem(0).Start.Par))
        return false;
    TPooledFragment cut(SplitFragmentsAtRows(*Selection));
    // If nothing remains once the selection is cut at its rows, it held row ends and no cell
    // content.
    return cut->IsEmpty();
}

bool TDoc::IsAtTableRowEnd() const {
    if (HasSelection()) return IsOnlyRowEndsSelected();
    if (SelectionParFormat[paInTable] <= 0) return false;
    return IsRowEndParagraph(ClampPosition(Caret).Par);
}

// A row is cut when the range starts after the start of its first row or ends before the end of
// its last row. An end outside tables cuts nothing on its side.
bool TDoc::RangeCutsTableRows(const TDocRange& range) const {
    const bool startInTable = ParInTable(*this, range.Start.Par);
    const bool endInTable = ParInTable(*this, range.End.Par);
    if (startInTable && endInTable) {
        TDocRange startCell, endCell;
        // The comparison is strict, so a range up to the cell's end goes on to the row tests: the
        // whole first cell of a two-cell row ends before the row does and counts as a cut.
        if (GetCellRange(range.Start.Par, startCell) && GetCellRange(range.End.Par, endCell) &&
            startCell.Start.Par == endCell.Start.Par &&
            ComparePositions(range.End, endCell.End) < 0)
            return false; // text inside one cell
    }
    TDocRange row;
    if (startInTable && GetRowRange(range.Start.Par, row) &&
        ComparePositions(range.Start, row.Start) > 0)
        return true;
    return endInTable && GetRowRange(range.End.Par, row) &&
           ComparePositions(range.End, row.End) < 0;
}

// Each range is judged by the story of its start paragraph. 255 means that the ranges start in
// different stories, so callers must not use it as a story index.
uint8_t TDoc::GetSelectionStory() const {
    if (!HasSelection()) return static_cast<uint8_t>(GetStoryOfParagraph(ClampPosition(Caret).Par));
    const int32_t story = GetStoryOfParagraph(Selection->GetItem(0).Start.Par);
    for (int32_t i = 1; i < Selection->GetCount(); ++i)
        if (GetStoryOfParagraph(Selection->GetItem(i).Start.Par) != story) return 255;
    return static_cast<uint8_t>(story);
}

// One range starting in story 1 or 2 is enough, also in a mixed selection for which
// GetSelectionStory returns 255.
bool TDoc::IsSelectionInNotes() const {
    auto inNotes = [&](int32_t paragraph) {
        const int32_t story = GetStoryOfParagraph(paragraph);
        return story == 1 || story == 2;
    };
    if (!HasSelection()) return inNotes(ClampPosition(Caret).Par);
    for (int32_t i = 0; i < Selection->GetCount(); ++i)
        if (inNotes(Selection->GetItem(i).Start.Par)) return true;
    return false;
}

bool TDoc::IsSingleObjectRange(const TDocRange& range) const {
    return range.Start.Par == range.End.Par && range.End.Offset == range.Start.Offset + 1 &&
           IsObjectCode(CompanionAt(*this, range.Start.Par, range.Start.Offset));
}

bool TDoc::IsObjectSelected() const {
    return HasSingleRangeSelection() && IsSingleObjectRange(Selection->GetItem(0));
}

// Checks the character twice: the companion byte has to be an object code, and the bytes in the
// run buffer have to form an object record. Null is returned when either fails, and callers must
// allow for null after a match on the companion byte too.
TDocObject* TDoc::GetObjectAt(const TDocPosition& position) const {
    if (!IsObjectCode(CompanionAt(*this, position.Par, position.Offset))) return nullptr;
    const TPar& par = *Paragraphs[static_cast<size_t>(position.Par)];
    const int32_t o = par.BufferOffset(position.Offset);
    // The whole record must fit in the buffer before its bytes are read.
    if (o + RECORD_SIZE > par.RunBuffer.Size) return nullptr;
    const uint8_t* record = par.RunBuffer.Bytes() + o;
    if (record[0] != 0 || (RecordCode(record) != ccObject && RecordCode(record) != ccOleObject))
        return nullptr;
    return TDocObject::ResolveFor(static_cast<THandle>(RecordValue(record)), this).Own();
}

// Bit 1 of mask asks for objects other than horizontal lines, bit 2 for horizontal lines, and 3
// for both. The list and the fragment are optional and run in parallel, one entry per object in
// text order. The fragment is written only when something is found, so callers go by the returned
// count.
int32_t TDoc::CollectSelectedObjects(std::vector<TDocObject*>* list, TCompoundFragment* fragment,
                                     uint8_t mask) {
    if (list) list->clear();
    if (!HasSelection()) return 0;
    int32_t count = 0;
    for (int32_t i = 0; i < Selection->GetCount(); ++i) {
        const TDocRange r = Selection->GetItem(i);
        const int32_t last = std::min(r.End.Par, ParagraphCount() - 1);
        for (int32_t p = std::max(0, r.Start.Par); p <= last; ++p) {
            TPar& par = *Paragraphs[static_cast<size_t>(p)];
            par.NormalizeControls();
            // The paragraph flags spare a scan of every character where no wanted kind of object
            // occurs.
            if (!((mask & 1) && par.HasFlag(pfHasObject)) &&
                !((mask & 2) && par.HasFlag(pfHasHorizontalLine)))
                continue;
            // Only the first and last paragraphs are cut to the range. From {2,5} to {4,3} the
            // scan covers paragraph 2 from offset 5, all of 3, and offsets 0 to 2 of 4.
            const int32_t from = p == r.Start.Par ? r.Start.Offset : 0;
            const int32_t to =
                p == r.End.Par ? std::min(r.End.Offset, par.CharCount()) : par.CharCount();
            for (int32_t o = std::max(0, from); o < to; ++o) {
                if (!IsObjectCode(par.Companion.Bytes()[o])) continue;
                TDocObject* object = GetObjectAt({p, o});
                if (!object) continue;
                const bool line = object->IsHorizontalLine();
                // Filtered again for each object, because one paragraph can hold both kinds and
                // the flags only speak for the paragraph.
                if (!(mask & (line ? 2 : 1))) continue;
                ++count;
                // The object's paragraph number is refreshed on the way, so it matches the place
                // where the object was just found.
                object->ParagraphIndex = p;
                if (list) list->push_back(object);
                if (fragment) {
                    fragment->SetCount(count);
                    MakeFragment(p, o, p, o + 1, fragment->GetItem(count - 1));
                }
            }
        }
    }
    return count;
}

// A paragraph counts as soon as the range touches it, even if only part of the heading is covered.
// Without a style sheet there are no headings.
bool TDoc::FragmentHasHeading(const TCompoundFragment& fragment) const {
    if (!Styles) return false;
    for (int32_t i = 0; i < fragment.GetCount(); ++i) {
        const TDocRange& r = fragment.GetItem(i);
        const int32_t last = std::min(r.End.Par, ParagraphCount() - 1);
        for (int32_t p = std::max(0, r.Start.Par); p <= last; ++p) {
            const TStyle* style = Styles->Get(Paragraphs[static_cast<size_t>(p)]->Format[paStyle]);
            if (style && style->IsHeading()) return true;
        }
    }
    return false;
}

bool TDoc::SelectionHasHeading() const {
    TPooledFragment scope(CopySelectionOrCaretParagraph());
    return FragmentHasHeading(*scope);
}

bool TDoc::IsWholeWordRange(const TDocRange& range) const {
    // Empty and reversed ranges hold no word, and a lone object is not one either.
    if (ComparePositions(range.Start, range.End) >= 0 || IsSingleObjectRange(range)) return false;
    // At each end that is not a paragraph edge a delimiter stands on one side of it.
    auto boundary = [&](const TDocPosition& at) {
        const int32_t length = ParLength(*this, at.Par);
        if (at.Offset <= 0 || at.Offset >= length) return true;
        // In "the cat sat" the range 4 to 7 passes, with a space before offset 4 and one at offset
        // 7. The range 4 to 6 fails, because offset 6 stands between two letters.
        return WordDelimiters[CompanionAt(*this, at.Par, at.Offset - 1)] ||
               WordDelimiters[CompanionAt(*this, at.Par, at.Offset)];
    };
    return boundary(range.Start) && boundary(range.End);
}

// The first range that fails decides. An empty selection fails as well, since its single range has
// equal ends.
bool TDoc::IsWholeWordFragment(const TCompoundFragment& fragment) const {
    for (int32_t i = 0; i < fragment.GetCount(); ++i)
        if (!IsWholeWordRange(fragment.GetItem(i))) return false;
    return true;
}

// Looks for any character whose companion code is below 32 and stops at the first. Offsets beyond
// a paragraph's text are cut to CharCount, so the companion bytes are not read past their end.
bool TDoc::RangeHasSpecialChars(const TDocRange& range) const {
    const int32_t last = std::min(range.End.Par, ParagraphCount() - 1);
    for (int32_t p = std::max(0, range.Start.Par); p <= last; ++p) {
        const TPar& par = *Paragraphs[static_cast<size_t>(p)];
        const int32_t from = p == range.Start.Par ? std::max(0, range.Start.Offset) : 0;
        const int32_t to =
            p == range.End.Par ? std::min(range.End.Offset, par.CharCount()) : par.CharCount();
        for (int32_t o = from; o < to; ++o)
            if (par.Companion.Bytes()[o] < 32) return true;
    }
    return false;
}

bool TDoc::RangeCrossesMultiParagraphField(const TDocRange& range) const {
    // The field positions compared below have to match the present text, so the index is brought
    // up to date first, even from a const method.
    const_cast<TDoc*>(this)->RebuildFieldIndex();
    for (const TField* f : FieldIndex.Fields) {
        if (f->Start.Par == f->End.Par) continue;
        if (!IntersectFragments(nullptr, {f->Start, f->End}, range)) continue;
        // A field that surrounds the range by whole paragraphs on both sides is not crossed. For a
        // field over paragraphs 3 to 8, a range in 4 to 6 gives false, while one in 7 to 9 gives
        // true because the field ends inside it.
        if (f->Start.Par >= range.Start.Par || f->End.Par <= range.End.Par) return true;
    }
    return false;
}

bool TDoc::RangeIncludesNoteEnd(const TDocRange& range) const {
    auto inNotes = [&](int32_t paragraph) {
        const int32_t story = GetStoryOfParagraph(paragraph);
        return story == 1 || story == 2;
    };
    // A range with neither end in stories 1 and 2 is turned away before any fields are collected.
    if (!inNotes(range.Start.Par) && !inNotes(range.End.Par)) return false;
    TPooledFragment scope;
    scope->GetItem(0) = range;
    std::vector<TField*> notes;
    CollectFieldsInFragments(*scope, fkNote, notes, 255);
    for (const TField* note : notes) {
        // The note's last character: the one before its end mark.
        TDocPosition end = note->End;
        TDocPosition before = end;
        if (before.Offset > 0) {
            --before.Offset;
        } else if (before.Par > 0) {
            // A note ending at offset 0 has its last character in the paragraph before: with an
            // end at {7,0} and 12 characters in paragraph 6, the piece tested is {6,11} to {6,12}.
            before = {before.Par - 1, ParLength(*this, before.Par - 1) - 1};
            end = {before.Par, before.Offset + 1};
        }
        if (IntersectFragments(nullptr, {before, end}, range)) return true;
    }
    return false;
}

bool TDoc::SelectionIncludesNoteEnd() const {
    if (!HasSelection()) return false;
    for (int32_t i = 0; i < Selection->GetCount(); ++i)
        if (RangeIncludesNoteEnd(Selection->GetItem(i))) return true;
    return false;
}

// True one character before the note's end: for a note that ends at {7,12} the position is {7,11}.
// Documents without paragraphs in stories 1 and 2 skip the field lookup.
bool TDoc::IsAtNoteEnd(const TDocPosition& position) const {
    if (StoryCounts[1] == 0 && StoryCounts[2] == 0) return false;
    TDocRange note;
    if (!FindFieldAt(position, &note, nullptr, 255, fkNote)) return false;
    return note.End.Par == position.Par && note.End.Offset == position.Offset + 1;
}

void TDoc::ListNotesOfStory(std::vector<TField*>& list, uint8_t story) const {
    list.clear();
    // The range check comes first because story indexes StoryCounts. The list has been cleared by
    // then, so callers get an empty one on this path.
    if (story > 3 || StoryCounts[story] <= 0) return;
    const int32_t last = GetStoryLastParagraph(story);
    for (int32_t p = GetStoryFirstParagraph(story); p <= last;) {
        TDocRange range;
        TField* note = FindFieldAt({p, 0}, &range, nullptr, 255, fkNote);
        // Only a note that begins exactly at the paragraph's start is listed, which keeps a note
        // from being added again from one of its later paragraphs.
        if (note && range.Start.Par == p && range.Start.Offset == 0) {
            list.push_back(note);
            // Continues behind the note: one over paragraphs 10 to 12 is followed by 13. Taking
            // the larger value makes sure that the loop moves forward.
            p = std::max(p, range.End.Par) + 1;
        } else {
            ++p;
        }
    }
}

// One range that shows anywhere makes this false. Pagination runs first, because visibility
// depends on where the lines finally stand.
bool TDoc::IsSelectionOffScreen() {
    PaginateAll();
    for (int32_t i = 0; i < Selection->GetCount(); ++i)
        if (IsRangeVisible(Selection->GetItem(i))) return false;
    return true;
}

// Tells whether the text holds lock marks, not whether the locked selection is swapped in at the
// moment. During output and print preview the answer is false, whatever the text contains.
bool TDoc::HasLockedSelection() const {
    if (Flags[flOutput] || PrintPreview) return false;
    const_cast<TDoc*>(this)->RebuildFieldIndex();
    return !FieldIndex.LockMarks.empty();
}

} // namespace vel
