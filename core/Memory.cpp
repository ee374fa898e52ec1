/*
 * Keeps a growable byte block on the C heap and edits it in place. Appends, inserts and
 * replacements first call SetSize, which grows the storage through Reserve when the capacity is
 * too small, and then write the bytes. Growth may move the storage, so an address taken from
 * Bytes() is stale after a size change. Shrinking keeps the storage until the size reaches zero,
 * when it is freed.
 */
#include "core/Memory.h"

#include "platform/system/Check.h"
#include "platform/system/Files.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vel {

// Leaves the source with a null pointer and zero counts, so its destructor frees nothing and the
// buffer has one owner.
TMemory::TMemory(TMemory&& other) noexcept
    : Data(other.Data), Size(other.Size), Capacity(other.Capacity) {
    other.Data = nullptr;
    other.Size = other.Capacity = 0;
}

TMemory& TMemory::operator=(TMemory&& other) noexcept {
    if (this != &other) {
        std::free(Data);
        Data = other.Data;
        Size = other.Size;
        Capacity = other.Capacity;
        other.Data = nullptr;
        other.Size = other.Capacity = 0;
    }
    return *this;
}

TMemory::~TMemory() {
    std::free(Data);
}

void TMemory::Assign(const TMemory& source) {
    if (&source == this) return;
    SetSize(source.Size);
    if (source.Size > 0) std::memcpy(Data, source.Data, source.Size);
}

void TMemory::SetSize(int32_t newSize) {
    if (newSize == Size) return;
    Check(newSize >= 0, "size is not negative");
    Size = newSize;
    if (newSize == 0) {
        std::free(Data);
        Data = nullptr;
        Capacity = 0;
        return;
    }
    if (newSize <= Capacity) return;
    try {
        Reserve(newSize);
    } catch (const std::bad_alloc&) {
        // The old storage is still in place after a failed growth. The size becomes its whole
        // capacity, not the size before the call, which keeps Size <= Capacity true.
        Size = Capacity > 0 ? Capacity : 0;
        throw;
    }
}

void TMemory::Reserve(int32_t capacity) {
    if (capacity <= Capacity) return;
    // Doubles from 128 in 64 bits, so 300 gives 512. A request above 2^30 reaches 2^31, which does
    // not fit the field and is stored as INT32_MAX.
    int64_t room = 128;
    while (room < capacity)
        room *= 2;
    // On failure realloc leaves the old buffer valid, so Data is replaced only after the null
    // test.
    void* storage = std::realloc(Data, static_cast<size_t>(room));
    if (!storage) throw std::bad_alloc();
    Data = storage;
    Capacity = static_cast<int32_t>(room < INT32_MAX ? room : INT32_MAX);
}

void TMemory::Attach(void* buffer, int32_t length) {
    Clear();
    if (!buffer || length <= 0) {
        // Ownership passed with the call, so a buffer with no usable length is freed here and the
        // block stays empty.
        std::free(buffer);
        return;
    }
    Data = buffer;
    Size = Capacity = length;
}

void TMemory::SetData(const void* buffer, int32_t length) {
    SetSize(length);
    if (length > 0) std::memmove(Data, buffer, length);
}

void TMemory::Append(const void* buffer, int32_t length) {
    if (length <= 0) return;
    int32_t old = Size;
    SetSize(old + length);
    std::memcpy(Bytes() + old, buffer, length);
}

void TMemory::AppendByte(uint8_t value) {
    SetSize(Size + 1);
    Bytes()[Size - 1] = value;
}

void TMemory::AppendWord(uint16_t value) {
    // Splits the value by shifts, so the low byte comes first whatever the machine's byte order.
    uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    Append(bytes, 2);
}

void TMemory::AppendDWord(uint32_t value) {
    uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    Append(bytes, 4);
}

void TMemory::AppendWideString(std::u16string_view text) {
    int32_t old = Size;
    SetSize(old + static_cast<int32_t>(text.size() * 2));
    uint8_t* out = Bytes() + old;
    for (char16_t unit : text) {
        *out++ = static_cast<uint8_t>(unit);
        *out++ = static_cast<uint8_t>(unit >> 8);
    }
}

void TMemory::Insert(const void* buffer, int32_t position, int32_t length) {
    if (length <= 0) return;
    Check(position >= 0 && position <= Size, "insert position lies in the block");
    int32_t old = Size;
    // The source may lie inside this block; keep a copy before the storage moves.
    const uint8_t* src = static_cast<const uint8_t*>(buffer);
    bool inside = Data && src >= Bytes() && src < Bytes() + Capacity;
    std::string copy;
    if (inside) {
        copy.assign(reinterpret_cast<const char*>(src), length);
        src = reinterpret_cast<const uint8_t*>(copy.data());
    }
    SetSize(old + length);
    // Opens the gap with memmove because the ranges can overlap: 2 bytes inserted at position 1 of
    // 4 move 3 bytes from 1 to 3.
    std::memmove(Bytes() + position + length, Bytes() + position, old - position);
    std::memcpy(Bytes() + position, src, length);
}

void TMemory::Delete(int32_t position, int32_t length) {
    if (length <= 0) return;
    // Comparing with Size - position avoids the overflow that position + length could have.
    Check(position >= 0 && length <= Size - position, "deleted range lies in the block");
    std::memmove(Bytes() + position, Bytes() + position + length, Size - position - length);
    SetSize(Size - length);
}

void TMemory::LoadFromFile(const std::string& fileName) {
    // Read whole first: a failed load leaves the block as it was.
    std::string bytes = ReadWholeFile(fileName, INT32_MAX - 1);
    SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void TMemory::SaveToFile(const std::string& fileName) const {
    // Written beside the target and renamed over it: a full disk never leaves half a file.
    WriteFileAtomic(fileName, View());
}

} // namespace vel
