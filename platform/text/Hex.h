#pragma once
// Hexadecimal digits, as settings files and the registry store binary values.

namespace vel {

inline constexpr char LowerHexDigits[] = "0123456789abcdef";

// 0..15 for a hexadecimal digit of either case, -1 for anything else.
constexpr int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace vel
