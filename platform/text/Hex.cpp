/*
 * Hex digits to bytes and back, plus percent escapes; malformed input is not reported, the result
 * just ends early or keeps the text as it was.
 */
#include "platform/text/Hex.h"

namespace vel {

std::string BytesToHex(std::string_view bytes) {
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        // Without the unsigned step, a negative char would shift to a negative table index.
        auto c = static_cast<unsigned char>(ch);
        hex += LowerHexDigits[c >> 4];
        hex += LowerHexDigits[c & 15];
    }
    return hex;
}

std::string HexToBytes(std::string_view hex) {
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        int hi = HexDigitValue(hex[i]), lo = HexDigitValue(hex[i + 1]);
        if (hi < 0 || lo < 0) break;
        bytes += static_cast<char>(hi * 16 + lo);
    }
    return bytes;
}

std::string PercentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // The -1 also guards the second digit: text[i + 2] is read only after the length test
        // passed.
        const int high = text[i] == '%' && i + 2 < text.size() ? HexDigitValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexDigitValue(text[i + 2]) : -1;
        if (low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace vel
