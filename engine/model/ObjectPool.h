#pragma once
// Free list of a pooled engine class. Documents create and drop lines, paragraphs and
// fragments in large numbers while loading, pasting and undoing; pooled objects keep their
// buffers for the next use. Putting an object back stores it in the next slot, doubling the
// slot count when every slot is full; taking one returns the most recently pooled object.
// Pooled objects live until the program ends.

#include <cstddef>
#include <vector>

namespace vel {

template <class T> class TObjectPool {
public:
    static TObjectPool& Instance() {
        static TObjectPool pool;
        return pool;
    }
    void Create(size_t firstSlots) {
        if (slots_.capacity() < firstSlots) slots_.reserve(firstSlots);
    }
    // nullptr when the pool is empty.
    T* Take() {
        if (slots_.empty()) return nullptr;
        T* object = slots_.back();
        slots_.pop_back();
        return object;
    }
    void Put(T* object) {
        if (slots_.size() == slots_.capacity()) slots_.reserve(slots_.capacity() * 2 + 1);
        slots_.push_back(object);
    }
    size_t PooledCount() const { return slots_.size(); }
    size_t SlotCount() const { return slots_.capacity(); }

private:
    TObjectPool() = default;
    ~TObjectPool() {
        for (T* object : slots_)
            delete object;
    }
    std::vector<T*> slots_;
};

// Reserves the first slots of every pool (lines, paragraphs, fragments, boxes, pages); run
// once by EngineUnitInit. Defined in engine/layout/ObjectPools.cpp, beside the pooled
// layout classes.
void CreateObjectPools();

} // namespace vel
