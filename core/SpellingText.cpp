/*
 * Stateless rules for words held as single bytes in code page 1252. Language numbers are reduced
 * to their primary part before they are compared, so regional variants follow the same rules.
 */
#include "core/SpellingText.h"

#include <array>

namespace vel {

namespace {
constexpr int32_t PrimaryLanguage(int32_t language) {
    // The low ten bits are the primary language and the rest the region: 0x0C0C, Canadian French,
    // gives 12.
    return language & 0x3FF;
}
constexpr int32_t LANG_ENGLISH = 9, LANG_DUTCH = 19, LANG_FRENCH = 12, LANG_ITALIAN = 16;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// Letters of code page 1252 above 127 (accented letters); the ordinal suffixes of French,
// Spanish and Italian use some (1º, 2ª).
bool IsLetter(char c) {
    // A plain char may be signed, so codes above 127 must be made unsigned to compare. 215 and 247
    // are the multiplication and division signs.
    auto u = static_cast<uint8_t>(c);
    return IsAsciiLetter(c) || u == 170 || u == 186 || (u >= 192 && u != 215 && u != 247);
}
bool IsRomanDigit(char c) {
    switch (c) {
    case 'C':
    case 'D':
    case 'I':
    case 'L':
    case 'M':
    case 'V':
    case 'X':
        return true;
    default:
        return false;
    }
}
} // namespace

bool IsElisionLanguage(int32_t language) {
    int32_t primary = PrimaryLanguage(language);
    return primary == LANG_FRENCH || primary == LANG_ITALIAN;
}

bool IsApostropheChar(uint8_t c, int32_t /*language*/) {
    return c == 39 || c == 96 || c == 145 || c == 146;
}

std::string NormalizeSpellingWord(std::string_view word, int32_t language) {
    std::string out;
    out.reserve(word.size());
    for (char c : word) {
        auto u = static_cast<uint8_t>(c);
        // Done before the suffixes are compared, so that a typographic quote (146) also matches
        // "'s".
        out += u == 13 ? '-' : IsApostropheChar(u, language) ? '\'' : c;
    }
    int32_t primary = PrimaryLanguage(language);
    if (primary != LANG_ENGLISH && primary != LANG_DUTCH) return out;
    // "dogs'" becomes "dogs"; a lone apostrophe stays.
    if (out.size() > 1 && out.back() == '\'') {
        out.pop_back();
        return out;
    }
    static constexpr std::array<std::string_view, 6> suffixes = {"'s",  "'d",  "'ll",
                                                                 "'re", "'ve", "'m"};
    for (std::string_view s : suffixes) {
        // A word that is nothing but a suffix is kept, so a non-empty word never becomes empty.
        if (out.size() <= s.size()) continue;
        std::string_view tail = std::string_view(out).substr(out.size() - s.size());
        bool same = true;
        for (size_t i = 0; i < s.size(); ++i)
            if ((tail[i] | 0x20) != (s[i] | 0x20)) same = false;
        if (same) {
            out.resize(out.size() - s.size());
            break;
        }
    }
    return out;
}

bool SplitOrdinalToken(std::string_view token, std::string_view* number, std::string_view* suffix,
                       bool allowRoman) {
    size_t n = 0;
    while (n < token.size() && IsDigit(token[n]))
        ++n;
    // Roman digits are tried only when no decimal digit leads: "XIVe" splits into "XIV" and "e".
    if (n == 0 && allowRoman)
        while (n < token.size() && IsRomanDigit(token[n]))
            ++n;
    // Both parts must be present, so "21" and "st" fail. On failure the outputs are left
    // untouched.
    if (n == 0 || n == token.size()) return false;
    for (size_t i = n; i < token.size(); ++i)
        if (!IsLetter(token[i])) return false;
    if (number) *number = token.substr(0, n);
    if (suffix) *suffix = token.substr(n);
    return true;
}

} // namespace vel
