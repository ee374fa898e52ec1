/*
 * Answers questions about a Windows language id by turning it into an ICU locale name and asking
 * ICU with that name. LocaleNameForLangId does the turning and returns an empty name for an id it
 * can't place; callers then fall back on root rules for case and collation, en_US for the decimal
 * separator, and 0, false or an empty text elsewhere. The user's default id is shared without a
 * lock, so it should be set before other threads ask. Collators, separators and code pages are
 * cached by id.
 */
#include "platform/text/Locale.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <unicode/ucol.h>
#include <unicode/udat.h>
#include <unicode/uloc.h>
#include <unicode/unorm2.h>
#include <unicode/unum.h>
#include <unicode/ustring.h>
#include <unordered_map>
#include <vector>

namespace vel {

namespace {

// Zero means not resolved yet; setting it back to 0 makes the next UserDefaultLangId call ask ICU
// again.
uint32_t userDefaultLangId = 0;

std::string ToUtf8(const UChar* s, int32_t n) {
    // One UTF-16 unit needs at most three bytes in UTF-8 (a surrogate pair takes four for two
    // units), so this holds the text and its ending zero without a second try. Text that ICU can't
    // convert, such as a lone surrogate, comes back empty.
    std::string out(static_cast<size_t>(n) * 3 + 1, '\0');
    int32_t written = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &written, s, n, &status);
    if (U_FAILURE(status)) return {};
    out.resize(static_cast<size_t>(written));
    return out;
}

std::string LanguageOf(const std::string& locale) {
    char buf[ULOC_LANG_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_getLanguage(locale.c_str(), buf, sizeof buf, &status);
    return U_FAILURE(status) ? std::string() : std::string(buf);
}

// A locale name seldom states its script, so the likely subtags are added first: sr_RS becomes
// sr_Cyrl_RS and yields Cyrl. Without that step LookUpAnsiCodePage could not tell the scripts of a
// language apart.
std::string ScriptOf(const std::string& locale) {
    char full[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_addLikelySubtags(locale.c_str(), full, sizeof full, &status);
    if (U_FAILURE(status)) return {};
    char script[ULOC_SCRIPT_CAPACITY] = {};
    uloc_getScript(full, script, sizeof script, &status);
    return U_FAILURE(status) ? std::string() : std::string(script);
}

std::string CountryOf(const std::string& locale) {
    char buf[ULOC_COUNTRY_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_getCountry(locale.c_str(), buf, sizeof buf, &status);
    return U_FAILURE(status) ? std::string() : std::string(buf);
}

// Collators are made once per language id and kept; the program collates on one thread.
struct CollatorCloser {
    void operator()(UCollator* c) const { ucol_close(c); }
};

// The cache owns the collator, so callers must not close it. If the language's own can't be
// opened, the root one is taken; if that fails too, the null is cached and not tried again.
// Strength is not part of the key, so a caller has to set it before each use.
UCollator* CollatorFor(uint32_t langId) {
    static std::unordered_map<uint32_t, std::unique_ptr<UCollator, CollatorCloser>> cache;
    auto it = cache.find(langId);
    if (it != cache.end()) return it->second.get();
    UErrorCode status = U_ZERO_ERROR;
    UCollator* c = ucol_open(LocaleNameForLangId(langId).c_str(), &status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        c = ucol_open("", &status);
        if (U_FAILURE(status)) c = nullptr;
    }
    return cache.emplace(langId, std::unique_ptr<UCollator, CollatorCloser>(c)).first->second.get();
}

using CaseMapFn = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

// ASCII letters change case alike in every language but Turkish and Azeri (dotted and
// dotless i); such text needs no trip through the locale's rules.
bool AsciiCaseMapping(uint32_t langId, std::u16string_view text) {
    // The low ten bits of a language id are the primary language, the bits above them the region:
    // 0x041F gives 0x1F and so leaves the short cut.
    const uint32_t primary = langId & 0x3FF;
    if (primary == 0x1F || primary == 0x2C) return false;
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
}

std::u16string MapCase(CaseMapFn fn, uint32_t langId, std::u16string_view text) {
    if (text.empty()) return {};
    if (AsciiCaseMapping(langId, text)) {
        std::u16string out(text);
        const bool upper = fn == static_cast<CaseMapFn>(u_strToUpper);
        for (char16_t& c : out)
            if (upper && c >= u'a' && c <= u'z')
                c = static_cast<char16_t>(c - 32);
            else if (!upper && c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c + 32);
        return out;
    }
    const std::string locale = LocaleNameForLangId(langId);
    // Mapping can lengthen a text, as when ß becomes SS, hence the spare units. Nine ß get a
    // buffer of 17 but need 18: ICU reports the overflow with n = 18, the buffer is made exactly
    // that long, and the second attempt succeeds.
    std::u16string out(text.size() + 8, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t n = fn(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                       reinterpret_cast<const UChar*>(text.data()),
                       static_cast<int32_t>(text.size()), locale.c_str(), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<size_t>(n), u'\0');
            continue;
        }
        if (U_FAILURE(status)) return std::u16string(text);
        out.resize(static_cast<size_t>(n));
        return out;
    }
    return std::u16string(text);
}

std::string Symbol(UDateFormat* fmt, UDateFormatSymbolType type, int32_t index) {
    UChar buf[128];
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = udat_getSymbols(fmt, type, index, buf, 128, &status);
    if (U_FAILURE(status)) return {};
    return ToUtf8(buf, std::min<int32_t>(n, 128));
}

// The locale with the Gregorian calendar: date pictures count days, months and years in it,
// so names and patterns must come from it too (Arabic and Thai locales default to others).
std::string GregorianLocale(const std::string& locale) {
    // Keywords follow a single @ and are parted by semicolons: ar_SA becomes
    // ar_SA@calendar=gregorian, while a name that already has an @ gets ;calendar=gregorian.
    return locale + (locale.find('@') == std::string::npos ? "@" : ";") + "calendar=gregorian";
}

std::string PatternOf(UDateFormatStyle timeStyle, UDateFormatStyle dateStyle,
                      const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    UDateFormat* fmt =
        udat_open(timeStyle, dateStyle, locale.c_str(), u"UTC", -1, nullptr, 0, &status);
    if (U_FAILURE(status)) return {};
    UChar buf[256];
    status = U_ZERO_ERROR;
    // False asks for the standard pattern letters, not localized ones; WindowsPictureFromPattern
    // reads only the standard ones.
    int32_t n = udat_toPattern(fmt, false, buf, 256, &status);
    udat_close(fmt);
    if (U_FAILURE(status)) return {};
    return ToUtf8(buf, std::min<int32_t>(n, 256));
}

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The first character between two fields of a picture that is not a letter or a blank.
std::string SeparatorOf(const std::string& picture, std::string_view fallback) {
    // In M/d/yyyy the M marks a field as seen and the / is returned. Signs before the first field
    // are passed over, and so is quoted text, whose letters are no fields. An empty picture gives
    // the fallback.
    bool quoted = false;
    bool seenField = false;
    for (size_t i = 0; i < picture.size(); ++i) {
        const char c = picture[i];
        if (c == '\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted) continue;
        if (IsAsciiLetter(c)) {
            seenField = true;
            continue;
        }
        if (seenField && c != ' ') {
            // A multi-byte UTF-8 separator is kept whole.
            size_t len = 1;
            while (i + len < picture.size() &&
                   (static_cast<unsigned char>(picture[i + len]) & 0xC0) == 0x80)
                ++len;
            return picture.substr(i, len);
        }
    }
    return std::string(fallback);
}

} // namespace

uint32_t UserDefaultLangId() {
    if (userDefaultLangId == 0) {
        const char* def = uloc_getDefault();
        uint32_t id = def ? uloc_getLCID(def) : 0;
        const std::string lang = def ? LanguageOf(def) : std::string();
        // An id of 0 must not be stored, since it would read as unresolved and the look-up would
        // run on each call.
        if (id == 0 || lang.empty() || lang == "en_US_POSIX" || std::strstr(def, "POSIX"))
            id = 0x0409;
        userDefaultLangId = id;
    }
    return userDefaultLangId;
}

void SetUserDefaultLangId(uint32_t langId) {
    userDefaultLangId = langId;
}

std::string LocaleNameForLangId(uint32_t langId) {
    if (langId == LOCALE_USER_DEFAULT || langId == 0x0800) langId = UserDefaultLangId();
    // An id uses 20 bits, the language in the lower 16 and the sort order above them; larger
    // values are refused before ICU sees them.
    if (langId == 0 || langId > 0xFFFFF) return {};
    char buf[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = uloc_getLocaleForLCID(langId, buf, sizeof buf, &status);
    // ICU can answer with its default locale and a mere warning; taking that as a name would make
    // IsKnownLangId true for an id that has no locale.
    if (U_FAILURE(status) || n <= 0 || status == U_USING_DEFAULT_WARNING) return {};
    return std::string(buf, static_cast<size_t>(n));
}

namespace {

std::string LookUpDecimalSeparator(uint32_t langId) {
    const std::string locale = LocaleNameForLangId(langId);
    UErrorCode status = U_ZERO_ERROR;
    UNumberFormat* fmt = unum_open(UNUM_DECIMAL, nullptr, 0,
                                   locale.empty() ? "en_US" : locale.c_str(), nullptr, &status);
    if (U_FAILURE(status)) return ".";
    UChar buf[8] = {};
    int32_t n = unum_getSymbol(fmt, UNUM_DECIMAL_SEPARATOR_SYMBOL, buf, 8, &status);
    unum_close(fmt);
    if (U_FAILURE(status) || n <= 0 || n > 8) return ".";
    return ToUtf8(buf, n);
}

} // namespace

std::string LocaleDecimalSeparator(uint32_t langId) {
    // Asked for every sign AutoCorrect meets: each language's answer is looked up once (the
    // user's default language may change, so it is looked up each time).
    if (langId == LOCALE_USER_DEFAULT || langId == 0x0800) return LookUpDecimalSeparator(langId);
    thread_local std::unordered_map<uint32_t, std::string> known;
    if (const auto found = known.find(langId); found != known.end()) return found->second;
    return known[langId] = LookUpDecimalSeparator(langId);
}

char16_t BaseLetter(char16_t c) {
    // ICU gives the full decomposition, base letter first and marks after it: U+1EBF becomes e,
    // U+0302, U+0301, and the e is returned. A negative length means there is none. A Hangul
    // syllable decomposes too and yields its leading consonant.
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    if (U_FAILURE(status) || !nfd) return c;
    UChar decomposed[8];
    const int32_t length = unorm2_getDecomposition(nfd, c, decomposed, 8, &status);
    if (U_FAILURE(status) || length <= 0) return c;
    return static_cast<char16_t>(decomposed[0]);
}

bool IsKnownLangId(uint32_t langId) {
    return !LocaleNameForLangId(langId).empty();
}

namespace {

// Declared ahead because LocaleAnsiCodePage calls it before its definition; the unnamed namespace
// reopened below is the same one.
uint32_t LookUpAnsiCodePage(uint32_t langId);

} // namespace

uint32_t LocaleAnsiCodePage(uint32_t langId) {
    // Typing asks for every key; the locale data is looked up once per language.
    if (langId == LOCALE_USER_DEFAULT || langId == 0x0800) langId = UserDefaultLangId();
    // The default id was resolved first, so entries are keyed by the id it stands for, and a
    // changed default simply finds another entry.
    thread_local std::unordered_map<uint32_t, uint32_t> pages;
    if (auto it = pages.find(langId); it != pages.end()) return it->second;
    const uint32_t page = LookUpAnsiCodePage(langId);
    pages.emplace(langId, page);
    return page;
}

namespace {

// Goes from the special to the general: Chinese and the languages with two scripts, then the
// table, then the script alone. German (de, Latn) is in no list and gets 1252; Hindi (hi, Deva)
// gets 0.
uint32_t LookUpAnsiCodePage(uint32_t langId) {
    const std::string locale = LocaleNameForLangId(langId);
    if (locale.empty()) return 0;
    const std::string lang = LanguageOf(locale);
    const std::string script = ScriptOf(locale);
    // The ANSI code pages Windows gives its locales, by language and, where a language is
    // written in two scripts, by script.
    static const std::map<std::string, uint32_t> byLanguage = {
        {"cs", 1250}, {"hu", 1250}, {"pl", 1250}, {"ro", 1250},  {"hr", 1250}, {"sk", 1250},
        {"sl", 1250}, {"sq", 1250}, {"bs", 1250}, {"tk", 1250},  {"ru", 1251}, {"uk", 1251},
        {"be", 1251}, {"bg", 1251}, {"mk", 1251}, {"kk", 1251},  {"ky", 1251}, {"tt", 1251},
        {"mn", 1251}, {"tg", 1251}, {"ba", 1251}, {"sah", 1251}, {"el", 1253}, {"tr", 1254},
        {"he", 1255}, {"yi", 1255}, {"ar", 1256}, {"fa", 1256},  {"ur", 1256}, {"ug", 1256},
        {"sd", 1256}, {"ps", 1256}, {"et", 1257}, {"lv", 1257},  {"lt", 1257}, {"vi", 1258},
        {"th", 874},  {"ja", 932},  {"ko", 949},
    };
    if (lang == "zh") {
        const std::string country = CountryOf(locale);
        // zh_TW has the likely script Hant and gives 950; zh_CN has Hans and gives 936. The
        // countries decide when the script is not Hant or was not found.
        return (script == "Hant" || country == "TW" || country == "HK" || country == "MO") ? 950
                                                                                           : 936;
    }
    if (lang == "sr") return script == "Cyrl" ? 1251 : 1250;
    if (lang == "az" || lang == "uz") return script == "Cyrl" ? 1251 : 1254;
    auto it = byLanguage.find(lang);
    if (it != byLanguage.end()) return it->second;
    // Everything else written in Latin letters uses Western European; other scripts have no
    // ANSI code page.
    return script == "Latn" ? 1252 : 0;
}

} // namespace

std::string LocaleLanguageDisplayName(uint32_t langId) {
    const std::string locale = LocaleNameForLangId(langId);
    if (locale.empty()) return {};
    UChar buf[256];
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = uloc_getDisplayName(locale.c_str(), "en", buf, 256, &status);
    if (U_FAILURE(status)) return {};
    return ToUtf8(buf, std::min<int32_t>(n, 256));
}

std::u16string LocaleUpperCase(uint32_t langId, std::u16string_view text) {
    return MapCase(u_strToUpper, langId, text);
}

std::u16string LocaleLowerCase(uint32_t langId, std::u16string_view text) {
    return MapCase(u_strToLower, langId, text);
}

int LocaleCompare(uint32_t langId, std::u16string_view a, std::u16string_view b, bool ignoreCase) {
    UCollator* c = CollatorFor(langId);
    if (!c) return a.compare(b);
    // The collator is shared by both kinds of comparison, so the strength left by the last call
    // can't be relied on. Secondary strength tells accents apart but not case; tertiary tells
    // both.
    ucol_setStrength(c, ignoreCase ? UCOL_SECONDARY : UCOL_TERTIARY);
    return ucol_strcoll(c, reinterpret_cast<const UChar*>(a.data()), static_cast<int32_t>(a.size()),
                        reinterpret_cast<const UChar*>(b.data()), static_cast<int32_t>(b.size()));
}

// Keys can be compared only with keys made for the same id and ignoreCase; their bytes then order
// as LocaleCompare orders the texts.
std::string LocaleSortKey(uint32_t langId, std::u16string_view text, bool ignoreCase) {
    std::string key;
    UCollator* c = CollatorFor(langId);
    if (!c) {
        // Code units big-endian, so the bytes order as the units do.
        key.reserve(text.size() * 2);
        // U+00E9 gives 00 E9 and U+0100 gives 01 00, so the first stays lower; with the low byte
        // in front, E9 would meet 00 and the order would turn round.
        for (const char16_t unit : text) {
            key += static_cast<char>(unit >> 8);
            key += static_cast<char>(unit & 0xFF);
        }
        return key;
    }
    // This has to be the same choice as in LocaleCompare, or texts it finds equal could get
    // different keys.
    ucol_setStrength(c, ignoreCase ? UCOL_SECONDARY : UCOL_TERTIARY);
    const auto* chars = reinterpret_cast<const UChar*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    uint8_t stack[256];
    // Returns the key's full length, ending zero included, even when the buffer is too small. At
    // 300 the key is made again on the heap; up to 256 this first result is used, less its zero.
    // std::max keeps a length of 0 from becoming -1.
    int32_t needed = ucol_getSortKey(c, chars, length, stack, sizeof stack);
    if (needed <= static_cast<int32_t>(sizeof stack)) {
        key.assign(reinterpret_cast<const char*>(stack),
                   static_cast<size_t>(std::max(needed, 1) - 1));
        return key;
    }
    std::vector<uint8_t> heap(static_cast<size_t>(needed));
    needed = ucol_getSortKey(c, chars, length, heap.data(), needed);
    // The key ends in a zero byte, which is no part of the comparison.
    key.assign(reinterpret_cast<const char*>(heap.data()),
               static_cast<size_t>(std::max(needed, 1) - 1));
    return key;
}

// Reads the pattern once from left to right, taking a quoted literal, a single sign or a run of
// one letter at a time. EEEE, d MMMM y becomes dddd, d MMMM yyyy, since a lone y means the full
// year.
std::string WindowsPictureFromPattern(std::string_view pattern, bool fourDigitYear) {
    std::string out;
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == '\'') {
            // Quoted literals (and '' for an apostrophe) read the same in both notations.
            size_t j = i + 1;
            while (j < pattern.size() && pattern[j] != '\'')
                ++j;
            // A literal with an inner '', such as 'o''clock', is read as two literals side by
            // side, which gives the same output. With no closing apostrophe j is the pattern's
            // length, std::min holds the copy within it, and the loop ends.
            out.append(pattern.substr(i, std::min(j + 1, pattern.size()) - i));
            i = j + 1;
            continue;
        }
        if (!IsAsciiLetter(c)) {
            // CLDR puts narrow and ordinary no-break spaces where Windows pictures have blanks.
            if (pattern.compare(i, 3, "\xE2\x80\xAF") == 0) {
                out += ' ';
                i += 3;
            } else {
                out += c;
                ++i;
            }
            continue;
        }
        size_t n = 1;
        while (i + n < pattern.size() && pattern[i + n] == c)
            ++n;
        i += n;
        switch (c) {
        case 'y':
        case 'Y':
        case 'u':
            // Only a run of exactly two letters asks for a short year. GetLocaleDateData passes
            // true for the short date, so M/d/yy becomes M/d/yyyy there.
            out += (n == 2 && !fourDigitYear) ? "yy" : "yyyy";
            break;
        case 'M':
        case 'L':
            // Windows pictures stop at four M, so the narrow form MMMMM becomes the full name.
            out.append(std::min<size_t>(n, 4), 'M');
            break;
        case 'd':
            out += n >= 2 ? "dd" : "d";
            break;
        case 'E':
        case 'c':
        case 'e':
            out += n <= 3 ? "ddd" : "dddd";
            break;
        case 'G':
            out += "gg";
            break;
        case 'h':
        case 'K':
            out += n >= 2 ? "hh" : "h";
            break;
        case 'H':
        case 'k':
            out += n >= 2 ? "HH" : "H";
            break;
        case 'm':
            out += n >= 2 ? "mm" : "m";
            break;
        case 's':
            out += n >= 2 ? "ss" : "s";
            break;
        case 'a':
        case 'b':
        case 'B':
            out += "tt";
            break;
        // In h:mm:ss a zzzz the zone adds nothing and the blank after tt goes, leaving h:mm:ss tt.
        default:
            // Time zones, fractions and calendar fields Windows pictures lack: dropped with
            // the blank before them.
            while (!out.empty() && out.back() == ' ')
                out.pop_back();
            break;
        }
    }
    return out;
}

bool GetLocaleDateData(uint32_t langId, TLocaleDateData& out) {
    const std::string name = LocaleNameForLangId(langId);
    if (name.empty()) return false;
    const std::string locale = GregorianLocale(name);
    UErrorCode status = U_ZERO_ERROR;
    UDateFormat* fmt =
        udat_open(UDAT_SHORT, UDAT_SHORT, locale.c_str(), u"UTC", -1, nullptr, 0, &status);
    if (U_FAILURE(status)) return false;
    // Filled apart and moved to the caller only at the end. A single name that ICU can't give
    // stays empty and doesn't fail the whole.
    TLocaleDateData d;
    for (int32_t m = 0; m < 12; ++m) {
        d.GenitiveMonthNames[m] = Symbol(fmt, UDAT_MONTHS, m);
        d.MonthNames[m] = Symbol(fmt, UDAT_STANDALONE_MONTHS, m);
        d.AbbrevMonthNames[m] = Symbol(fmt, UDAT_SHORT_MONTHS, m);
    }
    // ICU numbers the weekdays from 1 (Sunday).
    for (int32_t w = 0; w < 7; ++w) {
        // DayNames[0] is Sunday from ICU's index 1, DayNames[6] Saturday from index 7.
        d.DayNames[w] = Symbol(fmt, UDAT_WEEKDAYS, w + 1);
        d.AbbrevDayNames[w] = Symbol(fmt, UDAT_SHORT_WEEKDAYS, w + 1);
    }
    d.AM = Symbol(fmt, UDAT_AM_PMS, 0);
    d.PM = Symbol(fmt, UDAT_AM_PMS, 1);
    udat_close(fmt);
    d.ShortDatePicture = WindowsPictureFromPattern(PatternOf(UDAT_NONE, UDAT_SHORT, locale), true);
    d.LongDatePicture = WindowsPictureFromPattern(PatternOf(UDAT_NONE, UDAT_FULL, locale), false);
    d.TimePicture = WindowsPictureFromPattern(PatternOf(UDAT_MEDIUM, UDAT_NONE, locale), false);
    // Both separators are read from the finished pictures, so these lines must follow the three
    // above. If PatternOf failed, the picture is empty and the fallback is used.
    d.DateSeparator = SeparatorOf(d.ShortDatePicture, "/");
    d.TimeSeparator = SeparatorOf(d.TimePicture, ":");
    out = std::move(d);
    return true;
}

} // namespace vel
