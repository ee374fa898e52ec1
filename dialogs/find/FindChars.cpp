// Character classes and loose comparison for find and replace, from ICU's character data.
// The loose keys of all 65,536 units are worked out once, so a comparison is a table look-up.

#include "dialogs/find/FindChars.h"

#include "dialogs/find/FindPattern.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>

#include <algorithm>
#include <memory>

namespace vel {

namespace {

// Gives each UTF-16 unit a 32-bit key, so that a loose comparison of two units is an equality test
// of their keys, and tests units against pattern codes. MatchPatternChar settles the class codes
// first and leaves other codes to plain or keyed comparison. The keys come from one shared table
// that is filled on first use and only read afterwards.
constexpr char16_t SPACES[] = {12, 19, 20, 21, 32, 160, 8194, 8195, 8197};
constexpr char16_t DASHES[] = {13, 14, 15, 45, 173, 8208, 8209, 8211, 8212, 8213};
constexpr char16_t DOUBLE_QUOTES[] = {34, 171, 187, 8220, 8221, 8222};
constexpr char16_t SINGLE_QUOTES[] = {39, 96, 8216, 8217};

template <size_t N> bool In(const char16_t (&list)[N], char16_t c) {
    return std::find(std::begin(list), std::end(list), c) != std::end(list);
}

// Class keys start at 0x10000, above any 16-bit unit, so they never collide with a character's own
// key. For example, U+00C9 folds to U+00E9, decomposes to e plus an accent, and ends with the key
// of e.
uint32_t ComputeKey(char16_t c, const UNormalizer2* nfd) {
    if (In(SPACES, c)) return 0x10000;
    if (In(DASHES, c)) return 0x10001;
    if (In(DOUBLE_QUOTES, c)) return 0x10002;
    if (In(SINGLE_QUOTES, c)) return 0x10003;
    if (c < 32 || (c >= 0xD800 && c <= 0xDFFF)) return c;
    UChar32 folded = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    if (nfd) {
        UChar decomposed[8];
        UErrorCode status = U_ZERO_ERROR;
        const int32_t n = unorm2_getDecomposition(nfd, folded, decomposed, 8, &status);
        // Without a decomposition n is negative, and one longer than the buffer sets a failure
        // status; both leave the folded character as it is.
        if (U_SUCCESS(status) && n > 0 && !U16_IS_SURROGATE(decomposed[0]))
            folded = u_foldCase(decomposed[0], U_FOLD_CASE_DEFAULT);
    }
    return folded <= 0xFFFF ? static_cast<uint32_t>(folded) : c;
}

const uint32_t* KeyTable() {
    // A function-local static, so the language guarantees that it is filled once even if two
    // threads arrive together.
    static const std::unique_ptr<uint32_t[]> table = [] {
        auto t = std::make_unique<uint32_t[]>(0x10000);
        UErrorCode status = U_ZERO_ERROR;
        const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
        if (U_FAILURE(status)) nfd = nullptr;
        for (uint32_t c = 0; c < 0x10000; ++c)
            t[c] = ComputeKey(static_cast<char16_t>(c), nfd);
        return t;
    }();
    return table.get();
}

} // namespace

bool IsCharAlphaW(char16_t c) {
    return u_isalpha(c) != 0;
}

bool IsCharAlphaNumericW(char16_t c) {
    return u_isalnum(c) != 0;
}

bool IsCharUpperW(char16_t c) {
    return u_tolower(c) != c;
}

bool IsCharLowerW(char16_t c) {
    return u_toupper(c) != c;
}

const uint32_t* LooseCharKeyTable() {
    return KeyTable();
}

uint32_t LooseCharKey(char16_t c) {
    return KeyTable()[c];
}

bool MatchPatternChar(char16_t code, char16_t d, bool exact) {
    switch (code) {
    case pcAnyChar:
        return true;
    case pcAnyDigit:
        return d >= u'0' && d <= u'9';
    case pcAnyLetter:
        return d >= 32 && IsCharAlphaW(d);
    case pcAnyUpper:
        return d >= 32 && IsCharUpperW(d);
    case pcAnyLower:
        return d >= 32 && IsCharLowerW(d);
    case pcFootnoteMark:
    case pcEndnoteMark:
        return d == pcNoteMark;
    case pcPicture:
        return d == pcPicture || d == 11; // an embedded object shows as a picture too
    default:
        break;
    }
    if (exact) return code == d;
    return LooseCharKey(code) == LooseCharKey(d);
}

} // namespace vel
