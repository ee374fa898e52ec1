/*
 * Keeps sets of document ranges sorted, merged and in step with edits, and recycles the sets
 * through a pool. The ranges lie back to back in the memory block inherited from TMemory, so a
 * count is a byte size divided by the range size, and each size change made here ends by pointing
 * LastRange at the new last range. Subtract and AdjustForReplace finish with Normalize, which
 * restores order and disjointness, while AdjustForEdit, Insert and AppendFrom leave that to the
 * caller. TPostActions borrows its selection from the pool for its whole life.
 */
#include "engine/model/CompoundFragment.h"

#include "engine/model/ObjectPool.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vel {

namespace {
constexpr int32_t RANGE_BYTES = static_cast<int32_t>(sizeof(TDocRange));
}

TCompoundFragment::TCompoundFragment() {
    Clear();
}

// The block mark is copied when the source is a compound fragment; from a plain memory block just
// the bytes come over and the mark stays. LastRange is worked out again rather than copied,
// because it has to point into this object's own block.
void TCompoundFragment::Assign(const TMemory& source) {
    TMemory::Assign(source);
    if (auto* other = dynamic_cast<const TCompoundFragment*>(&source)) BlockMark = other->BlockMark;
    SetLastRange();
}

TCompoundFragment* TCompoundFragment::Allocate() {
    TCompoundFragment* f = TObjectPool<TCompoundFragment>::Instance().Take();
    if (!f) return new TCompoundFragment();
    // A recycled fragment still holds the ranges and block mark of its last user, so it is cleared
    // on the way out of the pool.
    f->Clear();
    return f;
}

void TCompoundFragment::Recycle(TCompoundFragment* fragment) {
    if (fragment) TObjectPool<TCompoundFragment>::Instance().Put(fragment);
}

void TCompoundFragment::SetCount(int32_t count) {
    SetSize(count * RANGE_BYTES);
    SetLastRange();
}

void TCompoundFragment::Clear() {
    // The size is set first so that range 0 exists before it is zeroed.
    SetCount(1);
    GetItem(0) = {};
    BlockMark = 0;
}

void TCompoundFragment::SetSingle(int32_t startPar, int32_t startOffset, int32_t endPar,
                                  int32_t endOffset) {
    Clear();
    MakeFragment(startPar, startOffset, endPar, endOffset, GetItem(0));
}

void TCompoundFragment::AppendFrom(const TCompoundFragment& other) {
    AppendMemory(other);
    SetLastRange();
}

void TCompoundFragment::Insert(int32_t i, const TDocRange& range) {
    TDocRange copy = range; // the range may lie in this block, which may move
    TMemory::Insert(&copy, i * RANGE_BYTES, RANGE_BYTES);
    SetLastRange();
}

void TCompoundFragment::Delete(int32_t i) {
    TMemory::Delete(i * RANGE_BYTES, RANGE_BYTES);
    SetLastRange();
}

// Takes the start of the first range and the end of the last, which are the outer limits when the
// ranges are sorted and disjoint, as Normalize leaves them.
void TCompoundFragment::GetBounds(TDocRange& out) const {
    out.Start = GetItem(0).Start;
    out.End = GetItem(GetCount() - 1).End;
}

int32_t TCompoundFragment::FindContaining(const TDocRange& range) const {
    for (int32_t i = GetCount() - 1; i >= 0; --i) {
        const TDocRange& r = GetItem(i);
        if (ComparePositions(r.Start, range.Start) <= 0 && ComparePositions(r.End, range.End) >= 0)
            return i;
    }
    return -1;
}

// Each range of the other set must fit inside one single range here. Offsets 2 to 8 are not found
// in the touching pair 0 to 5 and 5 to 10 until Normalize has joined them.
bool TCompoundFragment::ContainsAll(const TCompoundFragment& other) const {
    for (int32_t i = 0; i < other.GetCount(); ++i)
        if (FindContaining(other.GetItem(i)) < 0) return false;
    return true;
}

bool TCompoundFragment::SameAs(const TCompoundFragment& other) const {
    if (GetCount() != other.GetCount()) return false;
    for (int32_t i = 0; i < GetCount(); ++i)
        if (!SameFragments(GetItem(i), other.GetItem(i))) return false;
    return true;
}

int TCompoundFragment::CompareRanges(const TDocRange& a, const TDocRange& b) {
    const int32_t ka[4] = {a.Start.Par, a.Start.Offset, a.End.Par, a.End.Offset};
    const int32_t kb[4] = {b.Start.Par, b.Start.Offset, b.End.Par, b.End.Offset};
    for (int k = 0; k < 4; ++k)
        if (ka[k] != kb[k]) return ka[k] < kb[k] ? -1 : 1;
    return 0;
}

void TCompoundFragment::ExchangeRanges(int32_t i, int32_t j) {
    std::swap(GetItem(i), GetItem(j));
}

void TCompoundFragment::QuickSort(int32_t low, int32_t high) {
    while (low < high) {
        // The pivot is a copy, since the exchanges below may move the range it came from.
        TDocRange pivot = GetItem((low + high) / 2);
        int32_t i = low, j = high;
        while (i <= j) {
            while (CompareRanges(GetItem(i), pivot) < 0)
                ++i;
            while (CompareRanges(GetItem(j), pivot) > 0)
                --j;
            if (i <= j) ExchangeRanges(i++, j--);
        }
        // Recurse into the smaller side so the stack stays shallow.
        if (j - low < high - i) {
            QuickSort(low, j);
            low = i;
        } else {
            QuickSort(i, high);
            high = j;
        }
    }
}

// Sorting by start lets one pass merge, because a range that overlaps range i then directly
// follows it. Within one paragraph, 0 to 5, 3 to 8 and 8 to 10 become 0 to 10: an equal start and
// end counts as touching.
void TCompoundFragment::Normalize() {
    if (GetCount() > 1) QuickSort(0, GetCount() - 1);
    for (int32_t i = 0; i + 1 < GetCount(); ++i) {
        while (i + 1 < GetCount() && ComparePositions(GetItem(i + 1).Start, GetItem(i).End) <= 0) {
            if (ComparePositions(GetItem(i + 1).End, GetItem(i).End) > 0)
                GetItem(i).End = GetItem(i + 1).End;
            Delete(i + 1);
        }
    }
    // Going backwards keeps the indexes still to be visited valid after a deletion. The count test
    // leaves one range standing even when all are empty, which keeps the class invariant.
    for (int32_t i = GetCount() - 1; i >= 0 && GetCount() > 1; --i)
        if (IsFragmentEmpty(GetItem(i))) Delete(i);
    SetLastRange();
}

void TCompoundFragment::Subtract(const TCompoundFragment& other) {
    for (int32_t r = other.GetCount() - 1; r >= 0; --r) {
        // A copy, so the cut stays fixed while ranges of this set are changed or its block moves.
        const TDocRange cut = other.GetItem(r);
        for (int32_t s = GetCount() - 1; s >= 0; --s) {
            TDocRange in;
            if (!IntersectFragments(&in, cut, GetItem(s))) continue;
            TDocRange& range = GetItem(s);
            if (ComparePositions(in.Start, range.Start) == 0) {
                // A range that is cut away whole becomes empty here and is dropped by Normalize,
                // unless it is the last one left.
                range.Start = in.End;
            } else if (ComparePositions(in.End, range.End) == 0) {
                range.End = in.Start;
            } else {
                // The cut lies strictly inside, so the range splits: 0 to 10 without 3 to 5 leaves
                // 0 to 3 and a new range 5 to 10. The range is shortened before Insert, which may
                // move the block and leave the reference dangling. The tail goes to the end,
                // behind the downward loop, and is met again by the next cut.
                TDocRange tail{in.End, range.End};
                range.End = in.Start;
                Insert(GetCount(), tail);
            }
        }
    }
    Normalize();
}

void TCompoundFragment::AdjustForReplace(const TDocPosition& position, int32_t oldLength,
                                         int32_t newLength) {
    if (oldLength == newLength) return;
    const int32_t p = position.Offset;
    auto move = [&](TDocPosition& b) {
        // Positions in other paragraphs and those at or before the replacement do not move.
        if (b.Par != position.Par || b.Offset <= p) return;
        // With 5 characters at offset 10 replaced by 2, an offset of 13 lay in the old text and is
        // pulled back to 11, the last new character, while 15 lay at its end and shifts to 12.
        // With nothing inserted, 13 falls back to 10.
        if (b.Offset < p + oldLength)
            b.Offset = std::min(b.Offset, p + std::max(0, newLength - 1));
        else
            b.Offset += newLength - oldLength;
    };
    for (int32_t i = 0; i < GetCount(); ++i) {
        move(GetItem(i).Start);
        move(GetItem(i).End);
    }
    Normalize();
}

void TCompoundFragment::AdjustForEdit(const TDocRange& deleted, const TDocRange& inserted) {
    if (SameFragments(deleted, inserted)) return;
    // Carries one position through the deletion and then through the insertion, so the inserted
    // range is read in coordinates that hold after the deletion.
    auto move = [&](TDocPosition& b, bool isEnd) {
        if (PosInFragment(b, deleted)) {
            b.Par = deleted.Start.Par;
            b.Offset = deleted.Start.Offset;
        } else if (ComparePositions(b, deleted.End) >= 0) {
            // The offset is corrected before the paragraph number, since the test needs the old
            // paragraph. After deleting from paragraph 2 offset 3 to paragraph 4 offset 5,
            // position 4:9 becomes 2:7.
            if (b.Par == deleted.End.Par) b.Offset += deleted.Start.Offset - deleted.End.Offset;
            b.Par += deleted.Start.Par - deleted.End.Par;
        }
        // A range end at the insertion point grows with the text; a start there stays.
        int c = ComparePositions(b, inserted.Start);
        if (c > 0 || (isEnd && c == 0)) {
            if (b.Par == inserted.Start.Par) {
                // Text behind the insertion point moves to the paragraph where the insertion ends.
                // Inserting from 2:7 to 3:4 takes position 2:9 to 3:6; positions in later
                // paragraphs change their paragraph number alone.
                b.Par = inserted.End.Par;
                b.Offset += inserted.End.Offset - inserted.Start.Offset;
            } else {
                b.Par += inserted.End.Par - inserted.Start.Par;
            }
        }
    };
    for (int32_t i = 0; i < GetCount(); ++i) {
        move(GetItem(i).Start, false);
        move(GetItem(i).End, true);
    }
}

bool PosInCompound(const TDocPosition& position, const TCompoundFragment& fragment) {
    for (int32_t i = fragment.GetCount() - 1; i >= 0; --i)
        if (PosInFragment(position, fragment.GetItem(i))) return true;
    return false;
}

bool PosInCompoundInclusive(const TDocPosition& position, const TCompoundFragment& fragment) {
    for (int32_t i = fragment.GetCount() - 1; i >= 0; --i)
        if (PosInFragmentInclusive(position, fragment.GetItem(i))) return true;
    return false;
}

// The selection has to be taken from the pool before Reset, which clears it through the pointer.
TPostActions::TPostActions() : Selection(TCompoundFragment::Allocate()) {
    Reset();
}

TPostActions::~TPostActions() {
    TCompoundFragment::Recycle(Selection);
}

// ScrollY and ScrollPosition keep their old values; an undefined ScrollX is what marks them as not
// in use.
void TPostActions::Reset() {
    FirstPageToLayOut = UNDEFINED_VALUE;
    RepaintRange = {};
    Selection->Clear();
    ScrollX = UNDEFINED_VALUE;
    RelaidInPlace = 0;
}

} // namespace vel
