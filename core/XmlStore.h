#pragma once
// What an XML tree owns, shared by the model and the parser: the parsed bytes, its nodes,
// copies of the strings builders add, the children arrays and the attribute list.

#include "core/Xml.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

// One attribute, 24 bytes. A parsed value stays as the bytes between its quotes and is
// decoded when asked for; a value added by a builder is kept as the UTF-16 it was given.
struct TXmlAttribute {
    static constexpr uint32_t BuiltBit = 0x80000000u;
    const char* Name = nullptr;
    const void* Value = nullptr;
    uint32_t NameLength = 0;
    uint32_t ValueLength = 0; // bytes (parsed) or units (built, with BuiltBit set)

    std::string_view NameView() const { return {Name, NameLength}; }
    bool IsBuilt() const { return (ValueLength & BuiltBit) != 0; }
    std::string_view Raw() const { return {static_cast<const char*>(Value), ValueLength}; }
    std::u16string_view Built() const {
        return {static_cast<const char16_t*>(Value), ValueLength & ~BuiltBit};
    }
};

// Bump allocation in blocks that live as long as the tree. Blocks of the usual size come
// from, and go back to, the per-thread node pool: a document read after another reuses
// its memory instead of asking the system for fresh pages. alignment: a power of two.
class TXmlArena {
public:
    static constexpr size_t BlockSize = 64 << 10;
    TXmlArena() = default;
    TXmlArena(const TXmlArena&) = delete;
    TXmlArena& operator=(const TXmlArena&) = delete;
    ~TXmlArena();

    void* Allocate(size_t bytes, size_t alignment) {
        const size_t skip = (0 - reinterpret_cast<uintptr_t>(Next)) & (alignment - 1);
        if (Next == nullptr || bytes + skip > Left) return AllocateInNewBlock(bytes, alignment);
        void* at = Next + skip;
        Next += skip + bytes;
        Left -= skip + bytes;
        return at;
    }
    std::string_view Copy(std::string_view text);
    std::u16string_view Copy(std::u16string_view text);

private:
    void* AllocateInNewBlock(size_t bytes, size_t alignment);

    std::vector<std::byte*> Blocks; // BlockSize each
    std::vector<std::unique_ptr<std::byte[]>> Large;
    std::byte* Next = nullptr;
    size_t Left = 0;
};

// The attributes of a tree, in the order they were added; a node's attributes are
// entries FirstAttribute..LastAttribute. Kept in chunks from the arena, so the list never
// moves what it holds.
class TXmlAttributeList {
public:
    int32_t Size() const { return Count; }
    const TXmlAttribute& operator[](int32_t index) const {
        return Chunks[static_cast<size_t>(index) >> ChunkShift][index & (ChunkSize - 1)];
    }
    TXmlAttribute& operator[](int32_t index) {
        return Chunks[static_cast<size_t>(index) >> ChunkShift][index & (ChunkSize - 1)];
    }
    void PushBack(const TXmlAttribute& attribute, TXmlArena& arena) {
        if ((Count & (ChunkSize - 1)) == 0)
            Chunks.push_back(static_cast<TXmlAttribute*>(
                arena.Allocate(sizeof(TXmlAttribute) * ChunkSize, alignof(TXmlAttribute))));
        Chunks.back()[Count & (ChunkSize - 1)] = attribute;
        ++Count;
    }

private:
    static constexpr int32_t ChunkShift = 11;
    static constexpr int32_t ChunkSize = 1 << ChunkShift;
    std::vector<TXmlAttribute*> Chunks;
    int32_t Count = 0;
};

struct TXmlStore {
    std::string Source; // the parsed bytes and four zero bytes; tags and values point here
    TXmlArena Arena;
    TXmlAttributeList Attributes; // its chunks live in the arena
    std::string_view FileName;    // on a root from or for a file, in the arena
};

// Appends the decoded text of bytes[0, size) to out: UTF-8 to UTF-16, references resolved,
// control characters other than tab dropped. A reference runs to the next ";" in the
// range, or to its end.
void DecodeXmlRange(const uint8_t* bytes, size_t size, std::u16string& out);

// How the writer spells a hyphen that follows another inside a private comment ("--" may
// not stand in a comment); the reader turns it back.
inline constexpr std::string_view XmlCommentHyphen = "&#45;";

// A node from the calling thread's pool, bound to the store.
TXML* NewXmlNode(TXmlStore* store, std::string_view tag);

} // namespace vel
