// The format tests of loading: signatures in the first block, the members that name a ZIP
// package's kind, the stream of a Word storage, and the binary-looking text test.

#include "core/Encrypt.h"
#include "core/Zip.h"
#include "engine/readers/Load.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <unistd.h>

namespace vel {

namespace {

uint16_t Word16(std::span<const uint8_t> bytes, size_t at) {
    return at + 1 < bytes.size() ? static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8) : 0;
}
uint32_t Word32(std::span<const uint8_t> bytes, size_t at) {
    return at + 3 < bytes.size()
               ? static_cast<uint32_t>(Word16(bytes, at) | Word16(bytes, at + 2) << 16)
               : 0;
}

bool IsRtf(const TFormatProbe& probe) {
    const auto& b = probe.First;
    auto lower = [](uint8_t c) { return static_cast<uint8_t>(c | 0x20); };
    return probe.Size > 5 && b.size() >= 5 && b[0] == '{' && b[1] == '\\' && lower(b[2]) == 'r' &&
           lower(b[3]) == 't' && lower(b[4]) == 'f';
}

bool IsWrite(const TFormatProbe& probe) {
    const auto& b = probe.First;
    if (probe.Size <= 0 || probe.Size % 128 != 0 || b.size() < 0x62) return false;
    const uint16_t ident = Word16(b, 0);
    return (ident == 0xBE31 || ident == 0xBE32) && Word16(b, 4) == 0xAB00 && Word16(b, 0x60) != 0;
}

bool IsEncrypted(const TFormatProbe& probe) {
    const std::string_view first(reinterpret_cast<const char*>(probe.First.data()),
                                 probe.First.size());
    return IsEncryptedDocument(first, probe.Size);
}

bool ReadAt(int handle, int64_t offset, void* out, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = pread(handle, static_cast<char*>(out) + done, count - done,
                                static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// A ZIP package's member, read whole; empty when the package or the member is missing.
// Members that name a package's kind are a few hundred bytes; a larger one is no sign.
std::string PackageMember(const TFormatProbe& probe, std::string_view name) {
    const auto& b = probe.First;
    if (probe.FileHandle < 0 || b.size() < 4 || b[0] != 0x50 || b[1] != 0x4B || b[2] != 3 ||
        b[3] != 4)
        return {};
    try {
        if (!probe.Zip) probe.Zip = std::make_shared<TUnpackedZip>(probe.FileHandle, "");
        const TUnpackedZip& zip = *probe.Zip;
        const int32_t index = zip.IndexOf(name);
        if (index < 0 || zip.Entry(index).Size > 65536) return {};
        std::string bytes;
        if (!zip.ReadEntry(index, bytes).Ok()) return {};
        return bytes;
    } catch (const std::exception&) {
        return {};
    }
}

bool IsDocx(const TFormatProbe& probe) {
    // Documents and templates, with macros or without (macros are never read).
    const std::string types = PackageMember(probe, "[Content_Types].xml");
    for (std::string_view type :
         {"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
          "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml",
          "application/vnd.ms-word.document.macroEnabled.main+xml",
          "application/vnd.ms-word.template.macroEnabledTemplate.main+xml"})
        if (types.find(type) != std::string::npos) return true;
    return false;
}

bool IsOdt(const TFormatProbe& probe) {
    return PackageMember(probe, "mimetype") == "application/vnd.oasis.opendocument.text";
}

// A Word 97-2003 document: an OLE compound file whose "WordDocument" stream begins with
// the Word identifier (0xA5DC or 0xA5EC) and a version above 100. Only the header, the
// directory chain and the stream's first sector are read, each checked before use.
bool IsWord(const TFormatProbe& probe) {
    static constexpr uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    const auto& b = probe.First;
    if (probe.FileHandle < 0 || b.size() < 512 || !std::equal(signature, signature + 8, b.begin()))
        return false;
    const uint16_t shift = Word16(b, 30);
    if (shift != 9 && shift != 12) return false;
    const int64_t sector = int64_t{1} << shift;
    const int64_t sectors = (probe.Size - 512) / sector;
    auto sectorOffset = [&](uint32_t n) { return 512 + int64_t{n} * sector; };
    // The FAT sectors the header lists (the first 109 are enough for any document whose
    // directory lies within them; a longer file is only passed over here).
    std::vector<uint32_t> fatSectors;
    for (size_t i = 0; i < 109; ++i) {
        const uint32_t n = Word32(b, 76 + 4 * i);
        if (n >= 0xFFFFFFFA) break;
        fatSectors.push_back(n);
    }
    const int64_t perFatSector = sector / 4;
    auto next = [&](uint32_t n, uint32_t& out) {
        const size_t fat = static_cast<size_t>(n / perFatSector);
        if (fat >= fatSectors.size() || fatSectors[fat] >= sectors) return false;
        uint8_t entry[4];
        if (!ReadAt(probe.FileHandle, sectorOffset(fatSectors[fat]) + (n % perFatSector) * 4, entry,
                    4))
            return false;
        out = static_cast<uint32_t>(entry[0] | entry[1] << 8 | entry[2] << 16 | entry[3] << 24);
        return true;
    };
    static const std::u16string_view name = u"WordDocument";
    uint32_t directory = Word32(b, 48);
    std::vector<uint8_t> block(static_cast<size_t>(sector));
    // A chain longer than the file has sectors loops.
    for (int64_t walked = 0; directory < sectors && walked <= sectors; ++walked) {
        if (!ReadAt(probe.FileHandle, sectorOffset(directory), block.data(), block.size()))
            return false;
        for (size_t entry = 0; entry + 128 <= block.size(); entry += 128) {
            const std::span<const uint8_t> e(block.data() + entry, 128);
            const uint16_t nameBytes = Word16(e, 64);
            if (nameBytes != 2 * (name.size() + 1) || e[66] != 2) continue; // a stream
            bool same = true;
            for (size_t k = 0; k < name.size() && same; ++k)
                same = Word16(e, 2 * k) == name[k];
            if (!same) continue;
            const uint32_t start = Word32(e, 116);
            const uint32_t size = Word32(e, 120);
            // Streams below 4,096 bytes live in the mini stream; no Word text is that small.
            if (size < 4096 || start >= sectors) return false;
            uint8_t fib[4];
            if (!ReadAt(probe.FileHandle, sectorOffset(start), fib, 4)) return false;
            const uint16_t ident = static_cast<uint16_t>(fib[0] | fib[1] << 8);
            const uint16_t version = static_cast<uint16_t>(fib[2] | fib[3] << 8);
            return (ident == 0xA5DC || ident == 0xA5EC) && version > 100;
        }
        if (!next(directory, directory)) return false;
    }
    return false;
}

} // namespace

bool MatchesFormat(int32_t format, const TFormatProbe& probe) {
    switch (format) {
    case dfRTF:
        return IsRtf(probe);
    case dfDOC:
        return IsWord(probe);
    case dfDOCX:
        return IsDocx(probe);
    case dfODT:
        return IsOdt(probe);
    case dfCOD:
        return IsEncrypted(probe);
    case dfWRI:
        return IsWrite(probe);
    default:
        return true;
    }
}

int32_t DetectFormat(const TFormatProbe& probe) {
    for (int32_t format : {dfWRI, dfCOD, dfODT, dfDOCX, dfDOC, dfRTF})
        if (MatchesFormat(format, probe)) return format;
    return dfTXT;
}

bool LooksBinary(std::span<const uint8_t> first) {
    auto binary = [](uint32_t c) { return c < 9 || (c >= 17 && c <= 30); };
    if (first.size() >= 2 &&
        ((first[0] == 0xFF && first[1] == 0xFE) || (first[0] == 0xFE && first[1] == 0xFF))) {
        const bool big = first[0] == 0xFE;
        for (size_t at = 2; at + 1 < first.size(); at += 2) {
            const uint32_t unit =
                big ? (first[at] << 8 | first[at + 1]) : (first[at + 1] << 8 | first[at]);
            if (binary(unit)) return true;
        }
        return false;
    }
    return std::any_of(first.begin(), first.end(), binary);
}

} // namespace vel
