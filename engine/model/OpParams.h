#pragma once
// What TDoc::Perform takes and answers. The caller names the change by an operation type
// (TOperationType) and hands over up to five parameters, p0 to p4: the address of a
// variable (an int32_t, a uint8_t, a uint16_t, a text) or an object (a fragment, a
// position, a request record). The callers own every parameter; Perform neither frees nor
// keeps them.
//
// A slot remembers the type it was made from, and a command reads it only as that type: a
// slot of another type, or a missing one, reads as nullptr, so a caller's mistake gives the
// command's "nothing given" path instead of a misread word.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <typeinfo>

namespace vel {

class TOpParam {
public:
    TOpParam() = default;
    TOpParam(std::nullptr_t) {}
    template <class T> TOpParam(T* value) : pointer_(value), type_(&typeid(T)) {}
    template <class T> TOpParam(const T* value) : TOpParam(const_cast<T*>(value)) {}

    template <class T> T* As() const {
        return type_ && *type_ == typeid(T) ? static_cast<T*>(pointer_) : nullptr;
    }
    bool IsNil() const { return pointer_ == nullptr; }
    // An integer slot of any width or signedness; false for other slots.
    bool ReadInt(int64_t& out) const {
        if (!pointer_ || !type_) return false;
        if (*type_ == typeid(int32_t))
            out = *static_cast<const int32_t*>(pointer_);
        else if (*type_ == typeid(uint32_t))
            out = *static_cast<const uint32_t*>(pointer_);
        else if (*type_ == typeid(int16_t))
            out = *static_cast<const int16_t*>(pointer_);
        else if (*type_ == typeid(uint16_t))
            out = *static_cast<const uint16_t*>(pointer_);
        else if (*type_ == typeid(int8_t))
            out = *static_cast<const int8_t*>(pointer_);
        else if (*type_ == typeid(uint8_t))
            out = *static_cast<const uint8_t*>(pointer_);
        else if (*type_ == typeid(int64_t))
            out = *static_cast<const int64_t*>(pointer_);
        else
            return false;
        return true;
    }

private:
    void* pointer_ = nullptr;
    const std::type_info* type_ = nullptr;
};

class TOpParams {
public:
    static constexpr int kSlots = 5;
    TOpParams() = default;
    TOpParams(std::initializer_list<TOpParam> params) {
        for (const TOpParam& p : params)
            if (count_ < kSlots) slots_[count_++] = p;
    }
    // The highest index given: the number of parameters minus one.
    int HighIndex() const { return count_ - 1; }
    template <class T> T* Get(int index) const {
        return index >= 0 && index < count_ ? slots_[index].template As<T>() : nullptr;
    }
    // An integer parameter (→int, →word, →byte), or the fallback when the slot is missing
    // or holds no integer.
    int64_t Int(int index, int64_t fallback) const {
        int64_t value = fallback;
        if (index >= 0 && index < count_ && slots_[index].ReadInt(value)) return value;
        return fallback;
    }

private:
    TOpParam slots_[kSlots];
    int count_ = 0;
};

// What one TDoc::Perform did.
enum class TPerformResult : uint8_t {
    Done,        // the operation was committed to the undo list
    NotRecorded, // the document changed, but it keeps no undo (a hidden document)
    Nothing,     // the command changed nothing (or refused with a message of its own)
};

} // namespace vel
