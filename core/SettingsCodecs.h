#pragma once
// How values of the options record are written as settings texts: lists joined by "||",
// 32-bit little-endian numbers in hexadecimal text ("FontSizes", "ColPal", the custom
// colours). Wide texts in hexadecimal are core/NumberFormat's WideToHexText; byte strings in
// hexadecimal are platform/text/Hex.h's.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

// Items joined by "||" (an item cannot hold the separator); an empty text has no items.
std::vector<std::string> SplitList(std::string_view text);
std::string JoinList(const std::vector<std::string>& items);

// The 32-bit little-endian number at a byte position (four bytes must be there).
uint32_t Le32(std::string_view bytes, size_t at);
void PutLe32(std::string& out, uint32_t value);
// Hexadecimal text of 32-bit little-endian numbers, and back (whole numbers only, as far as
// the text is valid).
std::string Le32ListToHex(std::span<const uint32_t> values);
std::vector<uint32_t> HexToLe32List(std::string_view hex);

} // namespace vel
