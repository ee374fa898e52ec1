#pragma once
// The record layout of ZIP archives, shared by the writer and the reader. All integers
// are little-endian.

#include <cstdint>
#include <string>
#include <string_view>

namespace vel::zipformat {

constexpr uint32_t LocalHeaderSignature = 0x04034B50;
constexpr uint32_t CentralRecordSignature = 0x02014B50;
constexpr uint32_t EndRecordSignature = 0x06054B50;
constexpr uint32_t Zip64EndRecordSignature = 0x06064B50;
constexpr uint32_t Zip64LocatorSignature = 0x07064B50;
constexpr int64_t LocalHeaderSize = 30;
constexpr int64_t CentralRecordSize = 46;
constexpr int64_t EndRecordSize = 22;
constexpr int64_t Zip64EndRecordSize = 56;
constexpr int64_t Zip64LocatorSize = 20;
constexpr uint16_t Zip64ExtraId = 0x0001;
constexpr uint16_t VersionNeeded = 20;
constexpr uint16_t Zip64VersionNeeded = 45;
constexpr uint16_t FlagEncrypted = 0x0001;
constexpr uint16_t FlagMaximumCompression = 0x0002;
constexpr uint16_t FlagUtf8Name = 0x0800;
// Marks of a 16- or 32-bit field whose real value stands in the ZIP64 records.
constexpr uint16_t Word64Mark = 0xFFFF;
constexpr uint32_t DWord64Mark = 0xFFFFFFFF;

inline uint16_t Word(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t DWord(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline uint64_t QWord(const uint8_t* p) {
    return DWord(p) | static_cast<uint64_t>(DWord(p + 4)) << 32;
}

inline void PutWord(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutDWord(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutQWord(uint8_t* p, uint64_t v) {
    PutDWord(p, static_cast<uint32_t>(v));
    PutDWord(p + 4, static_cast<uint32_t>(v >> 32));
}

// Case is ignored as the archive's users compare paths: ASCII letters only, the same on
// every machine.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);
bool LessIgnoringCase(std::string_view a, std::string_view b);
std::string LowerAscii(std::string_view text);

// "Cannot open file "%s"." and its kin: the pattern with %s replaced by the argument.
std::string FormatMessage(std::string_view pattern, std::string_view argument);

// A name with bytes beyond ASCII (stored as UTF-8 with FlagUtf8Name).
inline bool HasHighBytes(std::string_view bytes) {
    for (const char c : bytes)
        if (static_cast<uint8_t>(c) >= 0x80) return true;
    return false;
}

} // namespace vel::zipformat
