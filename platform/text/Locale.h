#pragma once
// Locale data, case mapping and collation keyed by Windows language ids (LCIDs), standing in
// for what the system's national-language functions supply. Texts are UTF-8.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vel {

// The language id that stands for "the user's default locale".
inline constexpr uint32_t LOCALE_USER_DEFAULT = 0x0400;

// The user's default language id: from the environment's locale (LANG, LC_ALL) at first use,
// en-US for the C and POSIX locales. Tests and start-up may set it.
uint32_t UserDefaultLangId();
void SetUserDefaultLangId(uint32_t langId);

// The locale name of a language id ("en_US"); LOCALE_USER_DEFAULT is the user's default.
// Empty when the id names no locale.
std::string LocaleNameForLangId(uint32_t langId);

// The locale's decimal separator (UTF-8); "." for an unknown id.
std::string LocaleDecimalSeparator(uint32_t langId);

// True when the id names a locale that this machine has data for.
bool IsKnownLangId(uint32_t langId);

// The default ANSI code page of the locale; 0 for locales written only in Unicode and for
// unknown ids.
uint32_t LocaleAnsiCodePage(uint32_t langId);

// The language's name, with its country, in the interface language (English), such as
// "German (Germany)"; empty when unknown.
std::string LocaleLanguageDisplayName(uint32_t langId);

// Case mapping and comparison by the locale's rules (Turkish dotted I and the like).
// An unknown id uses the root locale.
std::u16string LocaleUpperCase(uint32_t langId, std::u16string_view text);
std::u16string LocaleLowerCase(uint32_t langId, std::u16string_view text);
// <0, 0 or >0; ignoreCase compares letters without regard to case (accents still count).
int LocaleCompare(uint32_t langId, std::u16string_view a, std::u16string_view b, bool ignoreCase);
// A key that stands for the text in LocaleCompare: two texts' keys (same id and ignoreCase)
// are equal exactly when LocaleCompare finds the texts equal, so texts can be found by key in
// a hash table instead of being compared one by one.
std::string LocaleCompareKey(uint32_t langId, std::u16string_view text, bool ignoreCase);
// The character's base letter by canonical decomposition (E acute gives E); the character
// itself when it has no decomposition.
char16_t BaseLetter(char16_t c);

// Names and pictures for formatting dates and times. Pictures use the letters of the
// Windows date and time pictures (d dd ddd dddd M MM MMM MMMM yy yyyy gg h hh H HH m mm s ss
// t tt, quoted literals in apostrophes).
struct TLocaleDateData {
    std::array<std::string, 12> MonthNames;         // stand-alone ("January")
    std::array<std::string, 12> GenitiveMonthNames; // as used next to a day number
    std::array<std::string, 12> AbbrevMonthNames;
    std::array<std::string, 7> DayNames; // Sunday first
    std::array<std::string, 7> AbbrevDayNames;
    std::string AM, PM;
    std::string ShortDatePicture, LongDatePicture, TimePicture;
    std::string DateSeparator, TimeSeparator;
};

// False (and the data untouched) when the id names no known locale.
bool GetLocaleDateData(uint32_t langId, TLocaleDateData& out);

// Converts an ICU/CLDR date pattern to a Windows picture; exposed for tests.
std::string WindowsPictureFromPattern(std::string_view pattern, bool fourDigitYear);

} // namespace vel
