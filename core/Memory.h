#pragma once
// The program's growable byte block: a pointer, a size and a capacity. Paragraph buffers,
// compound fragments, kerning tables and the staging buffers of readers and writers keep
// their bytes in one.

#include <cstdint>
#include <string>
#include <string_view>

namespace vel {

class TMemory {
public:
    TMemory() = default;
    TMemory(const TMemory& other) { Assign(other); }
    TMemory& operator=(const TMemory& other) {
        if (this != &other) Assign(other);
        return *this;
    }
    TMemory(TMemory&& other) noexcept;
    TMemory& operator=(TMemory&& other) noexcept;
    virtual ~TMemory();

    // Replaces the contents with a copy of another block's contents; descendants copy
    // their own fields as well.
    virtual void Assign(const TMemory& source);

    void SetSize(int32_t newSize);
    void Clear() { SetSize(0); }
    // Makes room for at least `capacity` bytes without changing the contents or the size.
    void Reserve(int32_t capacity);
    // Takes ownership of a buffer allocated with std::malloc.
    void Attach(void* buffer, int32_t length);
    void SetData(const void* buffer, int32_t length);
    void Append(const void* buffer, int32_t length);
    void AppendMemory(const TMemory& other) { Append(other.Data, other.Size); }
    void AppendByte(uint8_t value);
    void AppendWord(uint16_t value);
    void AppendDWord(uint32_t value);
    void AppendString(std::string_view text) {
        Append(text.data(), static_cast<int32_t>(text.size()));
    }
    void AppendWideString(std::u16string_view text);
    // Argument order (buffer, position, length) as everywhere in the program.
    void Insert(const void* buffer, int32_t position, int32_t length);
    void Delete(int32_t position, int32_t length);
    // Throw std::system_error when the file cannot be opened, read or written.
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;

    uint8_t* Bytes() { return static_cast<uint8_t*>(Data); }
    const uint8_t* Bytes() const { return static_cast<const uint8_t*>(Data); }
    std::string_view View() const {
        return Size > 0 ? std::string_view(static_cast<const char*>(Data), Size)
                        : std::string_view();
    }

    void* Data = nullptr; // owned; meaningful only while Capacity > 0
    int32_t Size = 0;     // invariant: 0 <= Size <= Capacity
    int32_t Capacity = 0; // 0, or a power of two >= 128 unless a buffer was attached
};

} // namespace vel
