#pragma once
// Free list of a pooled engine class. Documents create and drop lines, paragraphs and
// fragments in large numbers while loading, pasting and undoing; pooled objects keep their
// buffers for the next use. Putting an object back stores it in the next slot, doubling the
// slot count when every slot is full; taking one returns the most recently pooled object.
// Pooled objects live until the program ends.
//
// The slots lie in blocks: the count doubles by adding a block as large as all the slots
// before it, so the slots in use are never copied and the new block's memory is touched only
// as it fills. A huge document freed a slice at a time therefore answers Esc between slices
// instead of waiting while a pool of millions of slots is copied into memory the system
// must first hand out.

#include <cstddef>
#include <memory>
#include <vector>

namespace vel {

template <class T> class TObjectPool {
public:
    static TObjectPool& Instance() {
        static TObjectPool pool;
        return pool;
    }
    // Makes room for at least firstSlots slots.
    void Create(size_t firstSlots) {
        if (slotCount_ < firstSlots) AddBlock(firstSlots - slotCount_);
    }
    // nullptr when the pool is empty.
    T* Take() {
        if (pooled_ == 0) return nullptr;
        if (used_ == 0) used_ = blocks_[--current_].Size;
        --pooled_;
        return blocks_[current_].Slots[--used_];
    }
    void Put(T* object) {
        if (pooled_ == slotCount_) AddBlock(slotCount_ + 1);
        if (used_ == blocks_[current_].Size) {
            ++current_;
            used_ = 0;
        }
        blocks_[current_].Slots[used_++] = object;
        ++pooled_;
    }
    size_t PooledCount() const { return pooled_; }
    size_t SlotCount() const { return slotCount_; }

private:
    struct TBlock {
        std::unique_ptr<T*[]> Slots;
        size_t Size = 0;
    };

    TObjectPool() = default;
    ~TObjectPool() {
        while (T* object = Take())
            delete object;
    }
    void AddBlock(size_t size) {
        // Left uninitialised: a slot is written before it is read.
        blocks_.push_back({std::make_unique_for_overwrite<T*[]>(size), size});
        slotCount_ += size;
    }

    std::vector<TBlock> blocks_;
    // invariant: pooled_ == the sizes of blocks_[0 .. current_) + used_, and used_ <=
    // blocks_[current_].Size; an empty pool has current_ == 0 and used_ == 0.
    size_t current_ = 0;
    size_t used_ = 0;
    size_t pooled_ = 0;
    size_t slotCount_ = 0; // the sizes of all blocks
};

// Reserves the first slots of every pool (lines, paragraphs, fragments, boxes, pages); run
// once by EngineUnitInit. Defined in engine/layout/ObjectPools.cpp, beside the pooled
// layout classes.
void CreateObjectPools();

} // namespace vel
