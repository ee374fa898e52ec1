#pragma once
// Font data read straight from the font tables: the characters a font covers (its cmap),
// and the map from installed families to their font files and styles that e-book export
// uses to embed fonts. All font tables are big-endian.

#include "core/ConstTables.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vel {

namespace gdi {
class TGdiFont;
}

inline uint16_t SwapBytes16(uint16_t v) {
    return static_cast<uint16_t>((v << 8) | (v >> 8));
}
inline uint32_t SwapBytes32(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}
inline bool IsPrivateUseChar(uint32_t c) {
    return c >= 0xE000 && c <= 0xF8FF;
}

// The character codes the font has glyphs for, from the first Microsoft symbol or Unicode
// subtable of its cmap (format 4). hasCmap tells whether such a subtable was usable; when
// not, the codes 32-127 and 161-255 except 173 are listed.
void ListFontCharacters(const gdi::TGdiFont& font, std::vector<int32_t>& list, bool& hasCmap);
// The same over the bytes of a cmap table.
void ListCmapCharacters(std::span<const uint8_t> cmap, std::vector<int32_t>& list, bool& hasCmap);
// A stretch of the cmap table; false when the font has no cmap or the range lies outside.
bool GetFontCmapData(const gdi::TGdiFont& font, uint32_t offset, void* buffer, uint32_t size);

// Index of the block holding the character (binary search of a sorted block table), or
// 0x80000000 when none does.
int32_t FindUnicodeRange(std::span<const TUnicodeBlock> blocks, uint32_t ch);

// Families (sorted; each points at a file entry) and files (path and style: 0 regular,
// 1 bold, 2 italic, 3 bold italic). Every family ends with all four styles; a missing
// style points at the family's file of the lowest style.
struct TFontFileMap {
    std::vector<std::pair<std::string, int32_t>> Families;
    std::vector<std::pair<std::string, int32_t>> Files;
};
// The installed font files.
void BuildFontFileMap(TFontFileMap& map);
// Given font files; files that are not fonts are skipped.
void BuildFontFileMap(const std::vector<std::string>& fileNames, TFontFileMap& map);

} // namespace vel
