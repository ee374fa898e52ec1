#pragma once
// Languages, character sets and code pages.

#include <cstdint>

namespace vel {

// GDI character sets the program meets in fonts and documents.
enum : int32_t {
    ANSI_CHARSET = 0,
    DEFAULT_CHARSET = 1,
    SYMBOL_CHARSET = 2,
    MAC_CHARSET = 77,
    SHIFTJIS_CHARSET = 128,
    HANGEUL_CHARSET = 129,
    JOHAB_CHARSET = 130,
    GB2312_CHARSET = 134,
    CHINESEBIG5_CHARSET = 136,
    GREEK_CHARSET = 161,
    TURKISH_CHARSET = 162,
    VIETNAMESE_CHARSET = 163,
    HEBREW_CHARSET = 177,
    ARABIC_CHARSET = 178,
    BALTIC_CHARSET = 186,
    RUSSIAN_CHARSET = 204,
    THAI_CHARSET = 222,
    EASTEUROPE_CHARSET = 238,
    OEM_CHARSET = 255,
};

// The ANSI code page of this program (what "the system's ANSI code page" means here).
inline constexpr uint32_t DefaultCodePage = 1252;

// The code page of a GDI character set; DefaultCodePage when the set is unknown.
uint32_t CharsetToCodePage(int32_t charset);

} // namespace vel
