/*
 * Converts between Johab, the Korean code page 1361, and UTF-16. A Hangul code is computed from
 * its three 5-bit parts through the tables, in both directions. Symbols and Hanja have no such
 * structure, so their row and cell are worked out here and code page 949 supplies the character.
 * The decoder can stop before a cut character and report how far it got; the encoder takes whole
 * text and keeps no state.
 */
#include "platform/text/Johab.h"

#include "platform/text/CodePage.h"

#include <array>

namespace vel {

namespace {

// The 5-bit values of the parts of a Hangul code (bit 15 set): the initial consonant at bit
// 10, the vowel at bit 5, the final consonant at bit 0. -1: no such part; -2: the part is
// left empty (fill).
constexpr std::array<int8_t, 32> kInitial = {-1, -2, 0,  1,  2,  3,  4,  5,  6,  7,  8,
                                             9,  10, 11, 12, 13, 14, 15, 16, 17, 18, -1,
                                             -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
// The empty vowel is slot 2, not slot 1 as in the other two tables. The low three bits of the slot
// become the top bits of the trail byte, so the gaps at 0, 1, 8, 9, 16, 17, 24 and 25 keep trail
// bytes from falling below 0x40.
constexpr std::array<int8_t, 32> kVowel = {-1, -1, -2, 0,  1,  2,  3,  4,  -1, -1, 5,
                                           6,  7,  8,  9,  10, -1, -1, 11, 12, 13, 14,
                                           15, 16, -1, -1, 17, 18, 19, 20, -1, -1};
// Real finals count from 1, which leaves 0 free for "no final" in the syllable arithmetic.
constexpr std::array<int8_t, 32> kFinal = {-1, -2, 1,  2,  3,  4,  5,  6,  7,  8,  9,
                                           10, 11, 12, 13, 14, 15, 16, -1, 17, 18, 19,
                                           20, 21, 22, 23, 24, 25, 26, 27, -1, -1};
// The letters alone, as compatibility letters: the initial consonants, the final ones.
constexpr std::array<char16_t, 19> kInitialLetters = {
    0x3131, 0x3132, 0x3134, 0x3137, 0x3138, 0x3139, 0x3141, 0x3142, 0x3143, 0x3145,
    0x3146, 0x3147, 0x3148, 0x3149, 0x314A, 0x314B, 0x314C, 0x314D, 0x314E};
// Entry 0 is a placeholder that is never read. U+3138, U+3143 and U+3149 are absent because they
// occur only as initials.
constexpr std::array<char16_t, 28> kFinalLetters = {
    0,      0x3131, 0x3132, 0x3133, 0x3134, 0x3135, 0x3136, 0x3137, 0x3139, 0x313A,
    0x313B, 0x313C, 0x313D, 0x313E, 0x313F, 0x3140, 0x3141, 0x3142, 0x3144, 0x3145,
    0x3146, 0x3147, 0x3148, 0x314A, 0x314B, 0x314C, 0x314D, 0x314E};

// The second form has 78 + 110 = 188 trail values, exactly two rows of 94 cells.
bool IsTrail(unsigned char lead, unsigned char trail) {
    if (lead <= 0xD3) return (trail >= 0x41 && trail <= 0x7E) || (trail >= 0x81 && trail <= 0xFE);
    return (trail >= 0x31 && trail <= 0x7E) || (trail >= 0x91 && trail <= 0xFE);
}

// Bytes D0 65 have slots 20, 3 and 5, that is initial 18, vowel 0 and final 4: 0xAC00 + 378 * 28 +
// 4 = U+D55C.
char16_t Hangul(unsigned lead, unsigned trail) {
    const unsigned code = lead << 8 | trail;
    const int initial = kInitial[(code >> 10) & 31], vowel = kVowel[(code >> 5) & 31],
              final = kFinal[code & 31];
    if (initial == -1 || vowel == -1 || final == -1) return 0xFFFD;
    if (initial >= 0 && vowel >= 0)
        return static_cast<char16_t>(0xAC00 + (initial * 21 + vowel) * 28 + std::max(final, 0));
    // A part standing alone becomes a compatibility letter; two parts that form no syllable have
    // no single character.
    if (vowel >= 0) return final == -2 ? static_cast<char16_t>(0x314F + vowel) : u'\uFFFD';
    if (initial >= 0) return final == -2 ? kInitialLetters[initial] : u'\uFFFD';
    if (final > 0) return kFinalLetters[final];
    return 0xFFFD; // all three parts empty
}

// The KS X 1001 row and cell of a symbol or Hanja: a Johab lead byte holds two rows.
char16_t SymbolOrHanja(unsigned lead, unsigned trail) {
    const unsigned pair = lead >= 0xE0 ? lead - 0xE0 : lead - 0xD9;
    const unsigned first = lead >= 0xE0 ? 0x4A : 0x21;
    // Closes the gap between the trail ranges: 0x7E gives 77 and 0x91 gives 78. For D9 A1, k is
    // 94, so the row is 0x22, the cell 0x21, and 949 is asked for A2 A1.
    const unsigned k = trail <= 0x7E ? trail - 0x31 : trail - 0x43; // 0 .. 187
    const unsigned row = first + 2 * pair + k / 94, cell = 0x21 + k % 94;
    const char bytes[2] = {static_cast<char>(row | 0x80), static_cast<char>(cell | 0x80)};
    const std::u16string wide = AnsiToWide(949, std::string_view(bytes, 2));
    return wide.size() == 1 ? wide[0] : u'\uFFFD';
}

} // namespace

bool IsJohabLeadByte(unsigned char byte) {
    return (byte >= 0x84 && byte <= 0xD3) || (byte >= 0xD9 && byte <= 0xDE) ||
           (byte >= 0xE0 && byte <= 0xF9);
}

std::u16string JohabToWide(std::string_view bytes, bool last, size_t* used) {
    std::u16string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            out += static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        if (!IsJohabLeadByte(lead)) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        if (i + 1 >= bytes.size()) {
            if (!last) break; // the rest of the character comes with the next bytes
            out += u'\uFFFD';
            ++i;
            continue;
        }
        const auto trail = static_cast<unsigned char>(bytes[i + 1]);
        // Only the lead is dropped, so the second byte is read afresh: 88 20 gives U+FFFD and a
        // space, and a line break after a stray lead survives.
        if (!IsTrail(lead, trail)) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        out += lead <= 0xD3 ? Hangul(lead, trail) : SymbolOrHanja(lead, trail);
        i += 2;
    }
    // Less than the input size only when a lead byte ends a piece that is not the last; the caller
    // must pass that byte again before the next piece.
    if (used) *used = i;
    return out;
}

std::string WideToJohab(std::u16string_view text, bool* lossy) {
    std::string out;
    bool lost = false;
    auto put = [&](unsigned code) {
        out += static_cast<char>(code >> 8);
        out += static_cast<char>(code & 0xFF);
    };
    // Reverse lookup, from part number to slot; -2 finds the slot of an empty part.
    auto partCode = [](const std::array<int8_t, 32>& table, int index) {
        for (unsigned v = 0; v < 32; ++v)
            if (table[v] == index) return v;
        return 0u;
    };
    for (const char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c >= 0xAC00 && c <= 0xD7A3) {
            // Undoes the syllable formula, 588 being 21 * 28. U+AC00 has slots 2, 3 and 1, giving
            // 0x8861.
            const int s = c - 0xAC00;
            put(0x8000 | partCode(kInitial, s / 588) << 10 | partCode(kVowel, s / 28 % 21) << 5 |
                partCode(kFinal, s % 28 == 0 ? -2 : s % 28));
        } else if (c >= 0x314F && c <= 0x3163) {
            put(0x8000 | 1 << 10 | partCode(kVowel, c - 0x314F) << 5 | 1);
        } else if (c >= 0x3131 && c <= 0x314E) {
            // a consonant: as an initial where it can be one, else as a final
            unsigned code = 0;
            // Code 0 means not found yet, so the second loop runs only for letters that are no
            // initial, such as U+3133, which becomes 0x8444. Between them the two tables hold
            // every letter of this range.
            for (int k = 0; k < 19 && !code; ++k)
                if (kInitialLetters[static_cast<size_t>(k)] == c)
                    code = 0x8000 | partCode(kInitial, k) << 10 | 2 << 5 | 1;
            for (int k = 1; k < 28 && !code; ++k)
                if (kFinalLetters[static_cast<size_t>(k)] == c)
                    code = 0x8000 | 1 << 10 | 2 << 5 | partCode(kFinal, k);
            put(code);
        } else {
            // symbols and Hanja by their place in KS X 1001
            bool missing = false;
            const std::string ks = WideToAnsi(949, std::u16string_view(&c, 1), &missing);
            const auto row = ks.size() == 2 ? static_cast<unsigned char>(ks[0]) & 0x7Fu : 0u;
            const auto cell = ks.size() == 2 ? static_cast<unsigned char>(ks[1]) & 0x7Fu : 0u;
            const bool symbol = row >= 0x21 && row <= 0x2C, hanja = row >= 0x4A && row <= 0x7D;
            // Rows outside these two blocks have no lead byte here, so they count as lost even
            // when 949 has the character.
            if (missing || cell < 0x21 || cell > 0x7E || (!symbol && !hanja)) {
                out += '?';
                lost = true;
                continue;
            }
            const unsigned first = symbol ? 0x21 : 0x4A;
            // Odd rows of a pair take the upper 94 places: row 0x22, cell 0x21 gives k = 94 and
            // bytes D9 A1.
            const unsigned k = (row - first) % 2 * 94 + (cell - 0x21);
            put(((symbol ? 0xD9u : 0xE0u) + (row - first) / 2) << 8 |
                (k < 78 ? k + 0x31 : k + 0x43));
        }
    }
    if (lossy) *lossy = lost;
    return out;
}

} // namespace vel
