/*
 * Finds Unicode characters for text set in symbol faces, whose codes may arrive plain or as 0xF000
 * plus the code. SymbolFaceCharToUnicode does the look-up, and the two functions after it build on
 * it but treat a missing match differently: MapSymbolFaceText keeps the private-use unit,
 * PrivateUseStandIn gives a bullet. Face names are compared without regard to case.
 */
#include "platform/text/SymbolFontChars.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace vel {

namespace {

// The Symbol face from 0x20 on: its Greek letters, operators, arrows and suits (0 below 0x80
// where the face draws the ASCII character, 0 above where no single character matches).
constexpr char16_t kSymbol[224] = {
    0,      0,      0x2200, 0,      0x2203, 0,      0,      0x220B, // 20
    0,      0,      0x2217, 0,      0,      0x2212, 0,      0,      // 28
    0,      0,      0,      0,      0,      0,      0,      0,      // 30
    0,      0,      0,      0,      0,      0,      0,      0,      // 38
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, // 40
    0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F, // 48
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, // 50
    0x039E, 0x03A8, 0x0396, 0,      0x2234, 0,      0x22A5, 0,      // 58
    0,      0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, // 60
    0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF, // 68
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9, // 70
    0x03BE, 0x03C8, 0x03B6, 0,      0,      0,      0x223C, 0,      // 78
    0,      0,      0,      0,      0,      0,      0,      0,      // 80
    0,      0,      0,      0,      0,      0,      0,      0,      // 88
    0,      0,      0,      0,      0,      0,      0,      0,      // 90
    0,      0,      0,      0,      0,      0,      0,      0,      // 98
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, // A0
    0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193, // A8
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, // B0
    0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5, // B8
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, // C0
    0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209, // C8
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, // D0
    0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3, // D8
    0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0,      0,      // E0
    0,      0,      0,      0,      0,      0,      0,      0,      // E8
    0,      0x232A, 0x222B, 0x2320, 0,      0x2321, 0,      0,      // F0
    0,      0,      0,      0,      0,      0,      0,      0,      // F8
};

// The Wingdings characters that lists use for their bullets.
constexpr std::pair<uint8_t, char16_t> kWingdings[] = {
    {0x6C, 0x25CF}, {0x6D, 0x274D}, {0x6E, 0x25A0}, {0x6F, 0x25A1}, {0x71, 0x2751}, {0x72, 0x2752},
    {0x75, 0x25C6}, {0x76, 0x2756}, {0x77, 0x2B25}, {0x9F, 0x2022}, {0xA1, 0x25CB}, {0xA7, 0x25AA},
    {0xA8, 0x25FB}, {0xD8, 0x27A2}, {0xE0, 0x27A2}, {0xE8, 0x2794}, {0xF0, 0x21E8}, {0xFB, 0x2718},
    {0xFC, 0x2714}, {0xFD, 0x2612}, {0xFE, 0x2611},
};

// std::tolower takes the value of an unsigned char; a UTF-8 byte above 0x7F can be a negative
// char, which is outside its range.
std::string Lower(std::string_view face) {
    std::string out(face);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

bool IsPrivateUseSymbolFace(std::string_view face) {
    const std::string lower = Lower(face);
    // The prefix also takes in names such as Wingdings 2, for which SymbolFaceCharToUnicode has no
    // table and returns 0.
    return lower == "symbol" || lower.starts_with("wingdings");
}

char16_t SymbolFaceCharToUnicode(std::string_view face, uint32_t code) {
    // 0xF0B7 becomes 0xB7, so both forms of a code share one look-up. The range test that follows
    // keeps the table index within 0 to 223.
    if (code >= 0xF000 && code <= 0xF0FF) code -= 0xF000;
    if (code < 0x20 || code > 0xFF) return 0;
    const std::string lower = Lower(face);
    if (lower == "symbol") {
        const char16_t mapped = kSymbol[code - 0x20];
        // Code 0xB7 reads entry 0x97 and gives 0x2022. Code 0x31 finds 0 and returns itself, the
        // digit 1; from 0x80 on, a 0 is passed on and means no match.
        return mapped || code >= 0x80 ? mapped : static_cast<char16_t>(code);
    }
    if (lower == "wingdings") {
        const auto* end = std::end(kWingdings);
        const auto* it = std::find_if(std::begin(kWingdings), end,
                                      [&](const auto& e) { return e.first == code; });
        // Codes outside the short bullet list give 0, and the caller decides what to show.
        return it != end ? it->second : char16_t{0};
    }
    return 0;
}

std::u16string MapSymbolFaceText(std::string_view face, std::u16string_view text) {
    std::u16string out(text);
    // Looked for first, so text without such units skips the work on the face name.
    const bool any = std::any_of(out.begin(), out.end(),
                                 [](char16_t unit) { return unit >= 0xF020 && unit <= 0xF0FF; });
    if (!any || !IsPrivateUseSymbolFace(face)) return out;
    // One unit replaces one unit, so the length and the positions in the text stay the same.
    // Surrogates lie below the range and are left alone.
    for (char16_t& unit : out)
        if (unit >= 0xF020 && unit <= 0xF0FF)
            if (const char16_t mapped = SymbolFaceCharToUnicode(face, unit)) unit = mapped;
    return out;
}

char16_t PrivateUseStandIn(std::string_view face, char32_t ch) {
    constexpr char16_t bullet = 0x2022;
    if (ch >= 0xF020 && ch <= 0xF0FF && IsPrivateUseSymbolFace(face)) {
        const char16_t mapped = SymbolFaceCharToUnicode(face, ch);
        return mapped ? mapped : bullet;
    }
    // The symbol faces of the office suites put their bullets from U+E000 on.
    const std::string lower = Lower(face);
    if (ch >= 0xE000 && ch <= 0xE0FF &&
        (lower == "opensymbol" || lower == "starsymbol" || lower == "starbats"))
        return bullet;
    return 0;
}

} // namespace vel
