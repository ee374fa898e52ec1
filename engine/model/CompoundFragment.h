#pragma once
// A set of document ranges (the selection, repaint and restore sets, note ranges of a page)
// kept back to back in a memory block, 32 bytes per range, and pooled. TPostActions is what
// an editing operation leaves to be done after it.

#include "core/Memory.h"
#include "engine/model/Formats.h"

#include <cstdint>

namespace vel {

class TCompoundFragment : public TMemory {
public:
    // Invariant: at least one range; an empty selection is one all-zero range.
    TCompoundFragment();
    TCompoundFragment(const TCompoundFragment& other) : TMemory() { Assign(other); }
    TCompoundFragment& operator=(const TCompoundFragment& other) {
        if (this != &other) Assign(other);
        return *this;
    }

    void Assign(const TMemory& source) override;

    // Pool: Allocate takes the most recently recycled fragment (one all-zero range, block
    // mark cleared) or creates one; Recycle gives it back. None is freed while the program
    // runs; a temporary fragment goes back before the call that took it returns.
    static TCompoundFragment* Allocate();
    static void Recycle(TCompoundFragment* fragment);

    int32_t GetCount() const { return Size / static_cast<int32_t>(sizeof(TDocRange)); }
    void SetCount(int32_t count); // new ranges are not initialised
    TDocRange& GetItem(int32_t i) { return Ranges()[i]; }
    const TDocRange& GetItem(int32_t i) const { return Ranges()[i]; }
    bool IsEmpty() const { return GetCount() == 1 && IsFragmentEmpty(GetItem(0)); }
    void Clear();
    void SetSingle(int32_t startPar, int32_t startOffset, int32_t endPar, int32_t endOffset);
    void AppendFrom(const TCompoundFragment& other);
    void Insert(int32_t i, const TDocRange& range); // i = count appends
    void Delete(int32_t i);
    void GetBounds(TDocRange& out) const;
    // Index of the last range that contains the given one, else -1.
    int32_t FindContaining(const TDocRange& range) const;
    bool ContainsAll(const TCompoundFragment& other) const;
    bool SameAs(const TCompoundFragment& other) const;

    // Sorts, merges overlapping and touching ranges, drops empty ones while more remain.
    void Normalize();
    void Subtract(const TCompoundFragment& other);
    // A replacement of oldLength characters by newLength at a position in one paragraph.
    void AdjustForReplace(const TDocPosition& position, int32_t oldLength, int32_t newLength);
    // Follows an edit that deleted one range and inserted another.
    void AdjustForEdit(const TDocRange& deleted, const TDocRange& inserted);

    static int CompareRanges(const TDocRange& a, const TDocRange& b);
    void ExchangeRanges(int32_t i, int32_t j);

    uint8_t BlockMark = 0;          // 1: a rectangular (block) selection
    TDocRange* LastRange = nullptr; // reset by every change of the size

private:
    TDocRange* Ranges() { return static_cast<TDocRange*>(Data); }
    const TDocRange* Ranges() const { return static_cast<const TDocRange*>(Data); }
    void SetLastRange() { LastRange = GetCount() > 0 ? Ranges() + GetCount() - 1 : nullptr; }
    void QuickSort(int32_t low, int32_t high);
};

// A temporary fragment of the pool, given back when the scope that took it ends.
class TPooledFragment {
public:
    TPooledFragment() : fragment_(TCompoundFragment::Allocate()) {}
    // Takes over a fragment that a service took from the pool for its caller.
    explicit TPooledFragment(TCompoundFragment* adopted) : fragment_(adopted) {}
    ~TPooledFragment() { TCompoundFragment::Recycle(fragment_); }
    TPooledFragment(const TPooledFragment&) = delete;
    TPooledFragment& operator=(const TPooledFragment&) = delete;

    TCompoundFragment& operator*() const { return *fragment_; }
    TCompoundFragment* operator->() const { return fragment_; }
    TCompoundFragment* get() const { return fragment_; }

private:
    TCompoundFragment* fragment_;
};

bool PosInCompound(const TDocPosition& position, const TCompoundFragment& fragment);
bool PosInCompoundInclusive(const TDocPosition& position, const TCompoundFragment& fragment);

struct TPostActions {
    TPostActions();
    ~TPostActions();
    TPostActions(const TPostActions&) = delete;
    TPostActions& operator=(const TPostActions&) = delete;

    // First page := none, repaint := none, selection cleared, scroll to the caret. The
    // caret is left as it is.
    void Reset();
    // Whether a repaint range was asked for (an all-zero range is none).
    bool HasRepaintRange() const {
        return !IsFragmentEmpty(RepaintRange) || RepaintRange.Start.Par != 0 ||
               RepaintRange.End.Par != 0;
    }

    int32_t FirstPageToLayOut = UNDEFINED_VALUE;
    TDocRange RepaintRange{}; // all zero = none
    TDocPosition Caret;
    TCompoundFragment* Selection = nullptr; // from the pool, given back when destroyed
    // Twips relative to the line box of ScrollPosition; ScrollX undefined: to the caret.
    int32_t ScrollX = UNDEFINED_VALUE;
    int32_t ScrollY = 0;
    TDocPosition ScrollPosition;
    // Paragraphs laid out again in place since the reset (the layout counts them).
    int32_t RelaidInPlace = 0;
};

} // namespace vel
