#pragma once
// 32-bit references to engine objects.
//
// Control records of a run buffer (bytes 3..6) and TParFormat word 17 refer to sections,
// table rows, pictures and objects, fields and lists in 32 bits. A pointer does not fit
// there on a 64-bit machine, so those words hold a handle instead:
//
//   handle = (generation << 24) | (slot + 1)        0 is never a handle ("none")
//
// Every kind has one process-wide registry (THandleRegistry<T>). An object takes a handle
// when it is created and gives it back when it is destroyed (THandled<T> does both). A freed
// slot is reused, with its 8-bit generation advanced, so a handle kept after its object died
// resolves to nullptr instead of to whichever object got the slot next (until the generation
// wraps after 256 reuses of the same slot). Resolve() checks slot range and generation and
// never fails otherwise: code that meets a handle from outside (a transfer block, an undo
// record) checks the result and refuses the input when it is nullptr.
//
// Everything runs on the user-interface thread; the registries take no locks.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vel {

using THandle = uint32_t;
inline constexpr THandle NO_HANDLE = 0;

template <class T> class THandleRegistry {
public:
    static THandleRegistry& Instance() {
        static THandleRegistry registry;
        return registry;
    }

    THandle Register(T* object) {
        uint32_t slot = 0;
        if (!free_.empty()) {
            slot = free_.back();
            free_.pop_back();
        } else {
            slot = static_cast<uint32_t>(slots_.size());
            slots_.push_back({});
        }
        slots_[slot].object = object;
        return (static_cast<THandle>(slots_[slot].generation) << 24) | (slot + 1);
    }

    void Unregister(THandle handle) {
        Slot* s = Find(handle);
        if (!s) return;
        s->object = nullptr;
        ++s->generation;
        free_.push_back((handle & kSlotMask) - 1);
    }

    T* Resolve(THandle handle) const {
        const Slot* s = const_cast<THandleRegistry*>(this)->Find(handle);
        return s ? s->object : nullptr;
    }

    size_t LiveCount() const { return slots_.size() - free_.size(); }

private:
    static constexpr uint32_t kSlotMask = 0x00FFFFFF;
    struct Slot {
        T* object = nullptr;
        uint8_t generation = 0;
    };
    Slot* Find(THandle handle) {
        uint32_t index = handle & kSlotMask;
        if (index == 0 || index > slots_.size()) return nullptr;
        Slot& s = slots_[index - 1];
        if (!s.object || s.generation != static_cast<uint8_t>(handle >> 24)) return nullptr;
        return &s;
    }
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};

// Base of every object that control records or format words refer to. Copies get a handle
// of their own; the handle is fixed for the object's whole life.
template <class T> class THandled {
public:
    THandle Handle() const { return handle_; }
    static T* FromHandle(THandle handle) { return THandleRegistry<T>::Instance().Resolve(handle); }
    static THandle HandleOf(const T* object) { return object ? object->Handle() : NO_HANDLE; }

protected:
    THandled() : handle_(THandleRegistry<T>::Instance().Register(static_cast<T*>(this))) {}
    THandled(const THandled&) : THandled() {}
    THandled& operator=(const THandled&) { return *this; }
    ~THandled() { THandleRegistry<T>::Instance().Unregister(handle_); }

private:
    THandle handle_;
};

} // namespace vel
