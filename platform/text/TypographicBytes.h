#pragma once
// The Windows-1252 bytes of the typographic characters that lists of characters written as
// 8-bit codes (separator sets, forbidden name characters) name by their ANSI byte.

#include <cstdint>

namespace vel {

// The byte of the euro sign, the low and curly quotes, the ellipsis and the trade mark sign;
// -1 for any other character.
inline int32_t TypographicAnsiByte(char16_t c) {
    switch (c) {
    case 0x20AC:
        return 0x80;
    case 0x201A:
        return 0x82;
    case 0x201E:
        return 0x84;
    case 0x2026:
        return 0x85;
    case 0x2018:
        return 0x91;
    case 0x2019:
        return 0x92;
    case 0x201C:
        return 0x93;
    case 0x201D:
        return 0x94;
    case 0x2122:
        return 0x99;
    default:
        return -1;
    }
}

} // namespace vel
