#pragma once
// Hexadecimal digits, as settings files and the registry store binary values.

#include <string>
#include <string_view>

namespace vel {

inline constexpr char LowerHexDigits[] = "0123456789abcdef";

// 0..15 for a hexadecimal digit of either case, -1 for anything else.
constexpr int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Bytes as pairs of lower-case digits, high digit first: 0x01 0xAB gives "01ab".
std::string BytesToHex(std::string_view bytes);
// Pairs of digits of either case back to bytes, as far as the text is valid (a pair that is
// not two digits, or a lone last digit, ends it).
std::string HexToBytes(std::string_view hex);
// "%20" and the like of an address as the bytes they stand for; a "%" that starts no escape
// stands for itself.
std::string PercentDecoded(std::string_view text);

} // namespace vel
