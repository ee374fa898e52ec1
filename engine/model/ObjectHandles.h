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
// when it is created and gives it back when it is destroyed (THandled<T> does both).
//
// A handle never names another object than the one it was made for: a freed slot is reused
// with its 8-bit generation advanced, and a slot whose generation would wrap is retired for
// good instead, so a handle kept after its object died resolves to nullptr. The registry
// holds at most kSlotLimit slots; registering beyond that throws THandleTableFull (the
// object is not made).
//
// Every handled object records the document that owns it (nullptr until a document takes
// it). Records that come from outside a document (a transfer block, a clip, an undo record
// of another document, a reader's input) are resolved with ResolveFor: it says whether the
// handle names an object of that document, an object that belongs elsewhere (the caller
// clones it into the document or refuses the record), or nothing.
//
// Everything runs on the user-interface thread; the registries take no locks.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace vel {

class TDoc;

using THandle = uint32_t;
inline constexpr THandle NO_HANDLE = 0;

struct THandleTableFull : std::length_error {
    THandleTableFull() : std::length_error("Too many objects of one kind are in use.") {}
};

// What a handle names as seen from one document.
template <class T> struct THandleLookup {
    T* Object = nullptr;  // the live object it names, whoever owns it; nullptr for none
    bool Foreign = false; // the object belongs to another document (or to none)
    // The object when the document owns it, else nullptr.
    T* Own() const { return Foreign ? nullptr : Object; }
};

template <class T> class THandled;

template <class T> class THandleRegistry {
public:
    // Slot numbers 0 .. kSlotLimit - 1 give handle indexes 1 .. 0xFFFFFF.
    static constexpr uint32_t kSlotLimit = 0x00FFFFFF;

    explicit THandleRegistry(uint32_t slotLimit = kSlotLimit)
        : limit_(slotLimit < kSlotLimit ? slotLimit : kSlotLimit) {}

    // Never destroyed: objects held by other statics (the list gallery's document, for one)
    // unregister at exit after every static made before them is gone.
    static THandleRegistry& Instance() {
        static THandleRegistry* registry = new THandleRegistry;
        return *registry;
    }

    // The object registers while its base is constructed, before it is a T: the registry
    // keeps the base and makes the T of it only when a handle is resolved.
    THandle Register(THandled<T>* object) {
        uint32_t slot = 0;
        if (!free_.empty()) {
            slot = free_.back();
            free_.pop_back();
        } else {
            if (slots_.size() >= limit_) throw THandleTableFull();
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
        // The last generation retires the slot: reusing it would hand out old handles again.
        if (s->generation == kLastGeneration) {
            ++retired_;
            return;
        }
        ++s->generation;
        free_.push_back((handle & kSlotMask) - 1);
    }

    T* Resolve(THandle handle) const {
        const Slot* s = const_cast<THandleRegistry*>(this)->Find(handle);
        return s ? static_cast<T*>(s->object) : nullptr;
    }

    size_t LiveCount() const { return slots_.size() - free_.size() - retired_; }
    size_t RetiredCount() const { return retired_; }

private:
    static constexpr uint32_t kSlotMask = 0x00FFFFFF;
    static constexpr uint8_t kLastGeneration = 0xFF;
    struct Slot {
        THandled<T>* object = nullptr;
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
    std::vector<uint32_t> free_; // invariant: never holds a retired slot
    size_t retired_ = 0;
    uint32_t limit_;
};

// Base of every object that control records or format words refer to. Copies get a handle
// of their own and no owner; the handle is fixed for the object's whole life.
template <class T> class THandled {
public:
    THandle Handle() const { return handle_; }
    // The document that owns the object; nullptr while no document has taken it.
    TDoc* OwnerDocument() const { return document_; }
    // Called by the document that takes the object over.
    void SetOwnerDocument(TDoc* document) { document_ = document; }

    static T* FromHandle(THandle handle) { return THandleRegistry<T>::Instance().Resolve(handle); }
    static THandle HandleOf(const T* object) { return object ? object->Handle() : NO_HANDLE; }
    // The handle as seen from a document: its own object, another's, or nothing.
    static THandleLookup<T> ResolveFor(THandle handle, const TDoc* document) {
        T* object = FromHandle(handle);
        return {object, object && object->OwnerDocument() != document};
    }

protected:
    explicit THandled(TDoc* document = nullptr)
        : handle_(THandleRegistry<T>::Instance().Register(this)), document_(document) {}
    THandled(const THandled&) : THandled() {}
    THandled& operator=(const THandled&) { return *this; }
    ~THandled() { THandleRegistry<T>::Instance().Unregister(handle_); }

private:
    THandle handle_;
    TDoc* document_ = nullptr;
};

} // namespace vel
