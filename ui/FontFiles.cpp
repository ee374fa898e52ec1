/*
 * Parses font tables with bounds checks ahead of the reads, so a damaged table yields fewer
 * results or a fallback. One half lists or copies a font's cmap, taken from a font object or given
 * as bytes. The other opens font files, collects family names and styles per contained font
 * through AddFontOfFile, then sorts the families and fills in missing styles. Families refer to
 * Files by index, so Families may be sorted freely while Files must keep its order.
 */
#include "ui/FontFiles.h"

#include "platform/gdi/Font.h"
#include "platform/gdi/FontSystem.h"
#include "platform/text/CodePage.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace vel {

namespace {

// Neither reader checks its range; the caller must have made sure that two, or for U32 four, bytes
// exist at this position.
uint16_t U16(std::span<const uint8_t> d, size_t at) {
    return static_cast<uint16_t>((d[at] << 8) | d[at + 1]);
}
uint32_t U32(std::span<const uint8_t> d, size_t at) {
    return (uint32_t(d[at]) << 24) | (uint32_t(d[at + 1]) << 16) | (uint32_t(d[at + 2]) << 8) |
           d[at + 3];
}

// Reads n bytes at an offset of a file; empty when the file is shorter.
std::vector<uint8_t> ReadAt(std::ifstream& file, uint64_t fileSize, uint64_t offset, uint64_t n) {
    std::vector<uint8_t> bytes;
    // Comparing n with the remainder avoids a sum that could wrap, and keeps a bogus length from
    // causing a huge allocation.
    if (offset > fileSize || n > fileSize - offset) return bytes;
    bytes.resize(n);
    // An earlier failed read leaves its error state on the stream, and the seek would then fail as
    // well.
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset));
    if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(n)))
        bytes.clear();
    return bytes;
}

bool IsSfntVersion(uint32_t v) {
    return v == 0x00010000 || v == 0x4F54544F;
} // 1.0 or 'OTTO'

// Handles one font whose table directory starts at offset: 0 in a plain file, an entry of the
// offset list in a collection. Table offsets count from the start of the file even in a
// collection, so offset is not added to them. A font without a readable name table or a family
// name adds nothing.
void AddFontOfFile(std::ifstream& file, uint64_t size, uint64_t offset, const std::string& path,
                   TFontFileMap& map) {
    const auto header = ReadAt(file, size, offset, 12);
    if (header.size() != 12 || !IsSfntVersion(U32(header, 0))) return;
    const uint16_t numTables = U16(header, 4);
    const auto directory = ReadAt(file, size, offset + 12, uint64_t(numTables) * 16);
    if (directory.size() != size_t(numTables) * 16) return;
    uint32_t nameOffset = 0, nameLength = 0, headOffset = 0, headLength = 0;
    for (uint16_t i = 0; i < numTables; ++i) {
        const uint32_t tag = U32(directory, i * 16);
        if (tag == 0x6E616D65) { // 'name'
            nameOffset = U32(directory, i * 16 + 8);
            nameLength = U32(directory, i * 16 + 12);
        } else if (tag == 0x68656164) { // 'head'
            headOffset = U32(directory, i * 16 + 8);
            headLength = U32(directory, i * 16 + 12);
        }
    }
    const auto name = ReadAt(file, size, nameOffset, nameLength);
    if (name.size() < 6) return;
    const uint16_t count = U16(name, 2), stringOffset = U16(name, 4);
    std::vector<std::string> families;
    // The declared count is not relied on: the loop also ends where a 12-byte record would run
    // past the table.
    for (uint32_t r = 0; r < count && 6 + (r + 1) * 12 <= name.size(); ++r) {
        const size_t at = 6 + r * 12;
        const uint16_t encoding = U16(name, at + 2), nameId = U16(name, at + 6);
        const uint16_t length = U16(name, at + 8), recordOffset = U16(name, at + 10);
        if (nameId != 1 || recordOffset == 0) continue;
        const size_t start = size_t(stringOffset) + recordOffset;
        if (start > name.size() || length > name.size() - start) continue;
        std::string text;
        // Names in this encoding are big-endian UTF-16 and are converted to UTF-8; others are
        // copied byte by byte. Both stop at a null character.
        if (encoding == 1) {
            std::u16string wide;
            for (size_t k = 0; k + 1 < length; k += 2) {
                const char16_t c = U16(name, start + k);
                if (c == 0) break;
                wide.push_back(c);
            }
            std::string utf8 = WideToAnsi(65001, wide);
            text = std::move(utf8);
        } else {
            for (size_t k = 0; k < length && name[start + k] != 0; ++k)
                text.push_back(static_cast<char>(name[start + k]));
        }
        // Records for several languages often repeat the same name. Names that differ each become
        // a family of their own.
        if (!text.empty() && std::find(families.begin(), families.end(), text) == families.end())
            families.push_back(text);
    }
    if (families.empty()) return;
    int32_t style = 0;
    const auto head = ReadAt(file, size, headOffset, headLength);
    // The style word occupies bytes 44 and 45, hence the minimum of 46. Its two low bits are bold
    // and italic, so bold italic gives 3; without a usable head table the font counts as regular.
    if (head.size() >= 46) style = U16(head, 44) & 3;
    for (const auto& family : families) {
        // The index has to be taken before the file entry is appended.
        map.Families.emplace_back(family, static_cast<int32_t>(map.Files.size()));
        map.Files.emplace_back(path, style);
    }
}

bool NameLess(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

// A code counts as covered when a segment spans it; glyph ids are not consulted. Control codes,
// 128-160 and 173 are left out whether the segments come from the font or from the fallback.
void ListCmapCharacters(std::span<const uint8_t> cmap, std::vector<int32_t>& list, bool& hasCmap) {
    list.clear();
    hasCmap = false;
    std::vector<std::pair<uint32_t, uint32_t>> segments;
    if (cmap.size() >= 4) {
        const uint16_t tables = U16(cmap, 2);
        for (uint32_t i = 0; i < tables && 4 + (i + 1) * 8 <= cmap.size(); ++i) {
            const size_t at = 4 + i * 8;
            const uint16_t platform = U16(cmap, at), encoding = U16(cmap, at + 2);
            if (platform != 3 || encoding > 1) continue;
            const uint32_t offset = U32(cmap, at + 4);
            if (offset < cmap.size() && cmap.size() - offset >= 16 && U16(cmap, offset) == 4) {
                const uint32_t segX2 = U16(cmap, offset + 6);
                // The end codes start 14 bytes into the subtable, followed by 2 bytes of padding
                // and the start codes. With offset 12 and segX2 4, the ends begin at 26 and the
                // starts at 32.
                const uint64_t ends = uint64_t(offset) + 14, starts = ends + 2 + segX2;
                if (segX2 % 2 == 0 && starts + segX2 <= cmap.size()) {
                    for (uint32_t s = 0; s < segX2; s += 2)
                        segments.emplace_back(U16(cmap, starts + s), U16(cmap, ends + s));
                    hasCmap = true;
                }
            }
            break; // the first Microsoft subtable decides
        }
    }
    if (!hasCmap) segments = {{0, 255}, {0xFFFF, 0xFFFF}};
    for (const auto& [start, end] : segments) {
        if ((start <= 31 && end <= 31) || end == 0xFFFF) continue;
        for (uint32_t c = std::max<uint32_t>(32, start); c <= end; ++c) {
            if ((c >= 128 && c <= 160) || c == 173) continue;
            list.push_back(static_cast<int32_t>(c));
        }
    }
}

void ListFontCharacters(const gdi::TGdiFont& font, std::vector<int32_t>& list, bool& hasCmap) {
    const std::vector<uint8_t> cmap = font.FontData("cmap");
    ListCmapCharacters(cmap, list, hasCmap);
}

// The buffer must have room for size bytes. The whole table is fetched on each call, so many small
// reads are costly.
bool GetFontCmapData(const gdi::TGdiFont& font, uint32_t offset, void* buffer, uint32_t size) {
    const std::vector<uint8_t> cmap = font.FontData("cmap");
    if (cmap.empty() || offset > cmap.size() || size > cmap.size() - offset) return false;
    std::memcpy(buffer, cmap.data() + offset, size);
    return true;
}

// The blocks must be sorted and must not overlap. The value for no match is negative as an
// int32_t.
int32_t FindUnicodeRange(std::span<const TUnicodeBlock> blocks, uint32_t ch) {
    size_t low = 0, high = blocks.size();
    while (low < high) {
        const size_t mid = (low + high) / 2;
        if (ch < blocks[mid].First)
            high = mid;
        else if (ch > blocks[mid].Last)
            low = mid + 1;
        else
            return static_cast<int32_t>(mid);
    }
    return static_cast<int32_t>(0x80000000u);
}

void BuildFontFileMap(const std::vector<std::string>& fileNames, TFontFileMap& map) {
    map.Families.clear();
    map.Files.clear();
    for (const auto& path : fileNames) {
        // Opening at the end makes tellg give the file size.
        std::ifstream file(path, std::ios::binary | std::ios::ate);
        if (!file) continue;
        const auto size = static_cast<uint64_t>(file.tellg());
        const auto header = ReadAt(file, size, 0, 12);
        if (header.size() != 12) continue;
        const uint32_t tag = U32(header, 0);
        if (IsSfntVersion(tag)) {
            AddFontOfFile(file, size, 0, path, map);
        } else if (tag == 0x74746366) { // 'ttcf'
            const uint32_t fonts = std::min<uint32_t>(U32(header, 8), 4096);
            const auto offsets = ReadAt(file, size, 12, uint64_t(fonts) * 4);
            for (uint32_t i = 0; i * 4 + 4 <= offsets.size(); ++i)
                AddFontOfFile(file, size, U32(offsets, i * 4), path, map);
        }
    }
    std::stable_sort(map.Families.begin(), map.Families.end(),
                     [](const auto& a, const auto& b) { return NameLess(a.first, b.first); });
    // Added styles go behind this mark, so the scan does not meet its own additions.
    const size_t original = map.Families.size();
    for (size_t g = 0; g < original;) {
        size_t end = g;
        bool has[4] = {};
        size_t lowest = g;
        // Equal names are neighbours after the sort. The first comparison is of an entry with
        // itself, so the group holds at least one member and the outer loop advances.
        while (end < original && !NameLess(map.Families[g].first, map.Families[end].first) &&
               !NameLess(map.Families[end].first, map.Families[g].first)) {
            const int32_t style = map.Files[map.Families[end].second].second;
            has[style] = true;
            if (style < map.Files[map.Families[lowest].second].second) lowest = end;
            ++end;
        }
        // Copied because the appends below may reallocate both vectors.
        const std::string name = map.Families[g].first;
        const std::string lowestFile = map.Files[map.Families[lowest].second].first;
        // A family with only regular and bold gets entries for styles 2 and 3 that carry the
        // regular file's path but the style that was missing.
        for (int32_t style = 0; style < 4; ++style) {
            if (has[style]) continue;
            map.Families.emplace_back(name, static_cast<int32_t>(map.Files.size()));
            map.Files.emplace_back(lowestFile, style);
        }
        g = end;
    }
    // The additions stand at the end until this sort brings them to their families; being stable,
    // it keeps real files ahead of them.
    std::stable_sort(map.Families.begin(), map.Families.end(),
                     [](const auto& a, const auto& b) { return NameLess(a.first, b.first); });
}

void BuildFontFileMap(TFontFileMap& map) {
    BuildFontFileMap(gdi::InstalledFontFiles(), map);
}

} // namespace vel
