/*
 * Turns lists and 32-bit numbers into settings texts and back, the numbers passing through a
 * packed byte string on their way to or from hexadecimal.
 */
#include "core/SettingsCodecs.h"

#include "platform/text/Hex.h"

namespace vel {

std::vector<std::string> SplitList(std::string_view text) {
    std::vector<std::string> items;
    if (text.empty()) return items;
    size_t pos = 0;
    while (true) {
        const size_t bar = text.find("||", pos);
        // Empty items are kept: "a||||b" gives "a", "" and "b".
        items.emplace_back(text.substr(pos, bar == std::string_view::npos ? bar : bar - pos));
        if (bar == std::string_view::npos) break;
        pos = bar + 2;
    }
    return items;
}

// A list of one empty item joins to an empty text, which SplitList reads back as no items.
std::string JoinList(const std::vector<std::string>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i)
        text += (i ? "||" : "") + items[i];
    return text;
}

uint32_t Le32(std::string_view bytes, size_t at) {
    uint32_t v = 0;
    // Highest byte first, so 01 02 00 00 gives 0x0201; without the unsigned cast, bytes from 0x80
    // up could sign-extend over the higher bits.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

void PutLe32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string Le32ListToHex(std::span<const uint32_t> values) {
    std::string bytes;
    for (uint32_t v : values)
        PutLe32(bytes, v);
    return BytesToHex(bytes);
}

std::vector<uint32_t> HexToLe32List(std::string_view hex) {
    const std::string bytes = HexToBytes(hex);
    std::vector<uint32_t> values;
    // One to three leftover bytes are dropped, which keeps Le32 within the string.
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
        values.push_back(Le32(bytes, i));
    return values;
}

} // namespace vel
