#pragma once
// Numbers as the texts that fields and lists show (letters, Roman numerals, ordinals, words in
// four languages), hexadecimal and "||" codings of settings texts, and language-aware
// upper-casing. Byte strings here are code page 1252 ("f\xFCnf"), as document text is.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vel {

// Primary language ids (the low 10 bits of a language id) that have their own rules here.
enum : uint32_t {
    LANG_CATALAN = 3,
    LANG_CZECH = 5,
    LANG_DANISH = 6,
    LANG_GERMAN = 7,
    LANG_ENGLISH = 9,
    LANG_SPANISH = 10,
    LANG_FINNISH = 11,
    LANG_FRENCH = 12,
    LANG_ITALIAN = 16,
    LANG_DUTCH = 19,
    LANG_NORWEGIAN = 20,
    LANG_PORTUGUESE = 22,
    LANG_SWEDISH = 29,
};
inline constexpr uint32_t PrimaryLanguage(uint32_t langId) {
    return langId & 0x3FF;
}

// Rounded to a whole number with a blank between groups of three digits: "1 234 567".
std::string FormatIntegerSpaced(double n);

// Every "," and "." replaced by the user's decimal separator (UTF-8, as the locale gives it).
std::string UseLocaleDecimalSeparator(std::string_view number);

std::string ReplaceChar(std::string_view text, char c, char replacement);
// Settings keep line breaks as "||".
std::string PipesToLineBreaks(std::string_view text);
std::string LineBreaksToPipes(std::string_view text);

// Four upper-case hexadecimal digits per UTF-16 unit, low byte first: U+0041 gives "4100".
std::string WideToHexText(std::u16string_view text);
// The inverse: length / 4 units, stopping at the first pair that is not two hex digits.
std::u16string HexTextToWide(std::string_view hex);
// Decodes pairs of hex digits (either case) from text[cursor] into at most `count` bytes,
// high digit first; stops at the first pair that is not two digits, moves the cursor past
// the pairs used and returns the bytes written.
size_t DecodeHexPairs(std::string_view text, size_t& cursor, uint8_t* out, size_t count);
// The value of a hexadecimal text (either case); 0x80000000 when empty, invalid or above
// 0x7FFFFFFF. Digits beyond the eighth from the right add nothing.
inline constexpr int32_t InvalidHexNumber = INT32_MIN;
int32_t ParseHexNumber(std::string_view text);

// 1 A, 26 Z, 27 AA, 53 AAA; empty for n <= 0; digits beyond 255 repetitions.
std::string NumberToLetters(int32_t n);
// Upper-case Roman numeral ("M" per thousand: 4000 is MMMM); empty for n <= 0; digits from
// one million on.
std::string NumberToRoman(int32_t n);
// 0 decimal, 1 a b c, 2 A B C (27 = AA), 3 i ii, 4 I II; decimal where letters and numerals
// have no form (0 and below).
std::string FormatNumberAs(int32_t number, int32_t style);
// Note numbers: formats 0 decimal, 1 upper roman, 2 lower roman, 3 upper letters, 4 lower
// letters; any other format the symbols * † ‡ § (code page 1252), repeated ceil(n / 4) times.
std::string FormatNoteNumber(int32_t number, int32_t format);
// Only C D I L M V X (upper case); the default when another character is met; "" gives 0.
int32_t RomanToNumber(std::string_view text, int32_t defaultValue);

// The digits of n and the primary language's ordinal ending: 1st, 1er, 22:a, 3.
std::string NumberToOrdinal(int32_t n, uint32_t primaryLanguage);
// Cardinal and ordinal in words, first letter upper case, in German, English, Spanish or
// French (any other language: English). Empty for negative numbers; digits for numbers
// beyond a language's words (German and Spanish from 100,000, French from 1,000,000).
std::string NumberToWords(int32_t n, uint32_t primaryLanguage);
std::string NumberToOrdinalWords(int32_t n, uint32_t primaryLanguage);

// Upper case by the language's locale; for French, when the French autocorrection options
// accept unaccented capitals, accents are then removed from capitals (EDITION).
std::u16string UpperCaseForLanguage(std::u16string_view text, uint32_t langId);
std::string UpperCaseForLanguage(std::string_view text1252, uint32_t langId);
// Equal lengths and equal after UpperCaseForLanguage.
bool SameTextForLanguage(uint32_t langId, std::u16string_view a, std::u16string_view b);

// Copies count characters, replacing the accented capitals A E I O U (grave, acute,
// circumflex) by the plain letter.
void RemoveCapitalAccents(const char* src, char* dst, size_t count);
void RemoveCapitalAccentsW(const char16_t* src, char16_t* dst, size_t count);

// The language-specific flags byte of the autocorrection options of a language (bit 2 for
// French: accept unaccented capitals). Start-up installs it when it makes the autocorrect
// manager; until then no flag is set.
using TLangOptionFlagsFunc = uint8_t (*)(uint32_t langId);
void SetLangOptionFlagsFunc(TLangOptionFlagsFunc func);

} // namespace vel
