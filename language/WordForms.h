#pragma once
// Case classes of words and the conversions of checker words. Inside the spelling tools a
// word is one-byte text in the default ANSI code page of its language; case is decided
// under that language's locale (a letter is a character whose upper- and lower-case forms
// differ).

#include <cstdint>
#include <string>
#include <string_view>

namespace vel {

// The code page of a language's words: its default ANSI code page, 1252 when it has none.
uint32_t SpellingCodePage(int32_t language);
std::u16string LanguageTextToWide(int32_t language, std::string_view text);
std::string WideToLanguageText(int32_t language, std::u16string_view text);

// Per character: is it an upper-case letter, a lower-case letter.
struct TCaseProfile {
    std::u16string Text;
    std::u16string Upper, Lower; // character by character
    bool IsUpper(size_t i) const { return Text[i] == Upper[i] && Text[i] != Lower[i]; }
    bool IsLower(size_t i) const { return Text[i] == Lower[i] && Text[i] != Upper[i]; }
};
TCaseProfile ProfileCase(int32_t language, std::u16string_view text);

bool IsAllLowerCase(int32_t language, std::string_view word);
// A text without letters is both all lower-case and all upper-case.
bool IsAllUpperCase(int32_t language, std::string_view word);
// The first character an upper-case letter and no other upper-case letter.
bool IsCapitalized(int32_t language, std::string_view word);
// Some part between spaces, apostrophes and hyphens is capitalised (O'Neil, Jean-Luc).
bool HasCapitalizedPart(int32_t language, std::string_view word);
// Some part mixes cases irregularly: starts lower-case with a capital after it, or holds
// two capitals among lower-case letters (iPod, McDonald).
bool HasIrregularCase(int32_t language, std::string_view word);
bool StartsWithUpperCase(int32_t language, std::string_view word);
std::string ToUpperCase(int32_t language, std::string_view word);
std::string ToLowerCase(int32_t language, std::string_view word);
// 0 all lower-case, 3 all upper-case, 1 with a capitalised part, 2 otherwise.
int32_t GetCaseClass(int32_t language, std::string_view word);
// The word with its letters folded to lower case: the key under which word lists compare
// without regard to case (UTF-8).
std::string CaseFoldKey(int32_t language, std::string_view word);

} // namespace vel
