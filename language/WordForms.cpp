/*
 * Decides the case of words by comparing each character with its upper- and lower-case forms under
 * the language's locale. One-byte words are first widened through the language's code page, then
 * ProfileCase builds the three parallel strings that the tests read by index. Tests on parts of a
 * word split it at spaces, apostrophes and hyphens and judge each span alone. Converted words go
 * back to the same code page, except for the comparison key, which is UTF-8.
 */
#include "language/WordForms.h"

#include "core/Languages.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"

#include <vector>

namespace vel {

uint32_t SpellingCodePage(int32_t language) {
    const uint32_t page = GetLangCodePage(static_cast<uint32_t>(language));
    return page ? page : 1252;
}

std::u16string LanguageTextToWide(int32_t language, std::string_view text) {
    return AnsiToWide(SpellingCodePage(language), text);
}

std::string WideToLanguageText(int32_t language, std::u16string_view text) {
    return WideToAnsi(SpellingCodePage(language), text);
}

// The three strings must have equal length, because IsUpper and IsLower read them at the same
// index.
TCaseProfile ProfileCase(int32_t language, std::u16string_view text) {
    const auto id = static_cast<uint32_t>(language);
    TCaseProfile p;
    p.Text = text;
    p.Upper = LocaleUpperCase(id, text);
    p.Lower = LocaleLowerCase(id, text);
    // A character whose case form has another length (the German sharp s) breaks the
    // alignment: decide such texts character by character.
    if (p.Upper.size() != text.size() || p.Lower.size() != text.size()) {
        // Starting from the text itself, a character whose case form is not a single character
        // keeps its own value. A sharp s with the upper-case form "SS" so equals both its forms
        // and counts as neither upper nor lower case.
        p.Upper = p.Lower = p.Text;
        for (size_t i = 0; i < text.size(); ++i) {
            const std::u16string u = LocaleUpperCase(id, text.substr(i, 1));
            const std::u16string l = LocaleLowerCase(id, text.substr(i, 1));
            if (u.size() == 1) p.Upper[i] = u[0];
            if (l.size() == 1) p.Lower[i] = l[0];
        }
    }
    return p;
}

namespace {

TCaseProfile Profile(int32_t language, std::string_view word) {
    return ProfileCase(language, LanguageTextToWide(language, word));
}

bool IsPartSeparator(char16_t c) {
    return c == u' ' || c == u'\'' || c == u'-';
}

// The parts of a text between spaces, apostrophes and hyphens, as [start, end).
std::vector<std::pair<size_t, size_t>> Parts(const std::u16string& text) {
    std::vector<std::pair<size_t, size_t>> parts;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || IsPartSeparator(text[i])) {
            // Adjacent separators give no empty part. "O'Neil" yields [0,1) and [2,6); the pass
            // with i equal to the size closes the last part.
            if (i > start) parts.push_back({start, i});
            start = i + 1;
        }
    return parts;
}

// A lone capital passes, as the O of O'Neil does, and so do digits after the capital, since only
// another capital spoils the span.
bool CapitalizedSpan(const TCaseProfile& p, size_t start, size_t end) {
    if (start >= end || !p.IsUpper(start)) return false;
    for (size_t i = start + 1; i < end; ++i)
        if (p.IsUpper(i)) return false;
    return true;
}

// One capital at the start is regular, so "Paul" fails while "iPod" and "McDonald" pass. Spans
// without both cases, such as "USA", are regular, and so is a span that starts with a digit.
bool IrregularSpan(const TCaseProfile& p, size_t start, size_t end) {
    int32_t upper = 0, lower = 0;
    for (size_t i = start; i < end; ++i) {
        upper += p.IsUpper(i);
        lower += p.IsLower(i);
    }
    if (!upper || !lower) return false;
    return p.IsLower(start) || (p.IsUpper(start) && upper >= 2);
}

} // namespace

bool IsAllLowerCase(int32_t language, std::string_view word) {
    const TCaseProfile p = Profile(language, word);
    for (size_t i = 0; i < p.Text.size(); ++i)
        if (p.IsUpper(i)) return false;
    return true;
}

bool IsAllUpperCase(int32_t language, std::string_view word) {
    const TCaseProfile p = Profile(language, word);
    for (size_t i = 0; i < p.Text.size(); ++i)
        if (p.IsLower(i)) return false;
    return true;
}

// Takes the word as one span: "Jean-Luc" fails here because of its second capital, yet passes
// HasCapitalizedPart.
bool IsCapitalized(int32_t language, std::string_view word) {
    const TCaseProfile p = Profile(language, word);
    return CapitalizedSpan(p, 0, p.Text.size());
}

bool HasCapitalizedPart(int32_t language, std::string_view word) {
    const TCaseProfile p = Profile(language, word);
    for (const auto& [start, end] : Parts(p.Text))
        if (CapitalizedSpan(p, start, end)) return true;
    return false;
}

bool HasIrregularCase(int32_t language, std::string_view word) {
    const TCaseProfile p = Profile(language, word);
    for (const auto& [start, end] : Parts(p.Text))
        if (IrregularSpan(p, start, end)) return true;
    return false;
}

// One byte is enough because words are one-byte text; an empty word gives false.
bool StartsWithUpperCase(int32_t language, std::string_view word) {
    const TCaseProfile p = Profile(language, word.substr(0, 1));
    return !p.Text.empty() && p.IsUpper(0);
}

// The result has as many characters as the widened word, since ProfileCase keeps a character whose
// case form is longer.
std::string ToUpperCase(int32_t language, std::string_view word) {
    return WideToLanguageText(language, Profile(language, word).Upper);
}

std::string ToLowerCase(int32_t language, std::string_view word) {
    return WideToLanguageText(language, Profile(language, word).Lower);
}

// The order of the tests matters: a text without letters gets 0, and a single capital gets 3
// although it is also a capitalised part. "Jean-Luc" gets 1 and "iPod" 2.
int32_t GetCaseClass(int32_t language, std::string_view word) {
    if (IsAllLowerCase(language, word)) return 0;
    if (IsAllUpperCase(language, word)) return 3;
    return HasCapitalizedPart(language, word) ? 1 : 2;
}

std::string CaseFoldKey(int32_t language, std::string_view word) {
    return WideToUtf8(
        LocaleLowerCase(static_cast<uint32_t>(language), LanguageTextToWide(language, word)));
}

} // namespace vel
