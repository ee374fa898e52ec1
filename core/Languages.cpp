/*
 * Translates between language ids, language tags, Windows code pages and font charsets, and
 * converts text between UTF-16, ANSI pages, UTF-8 and Mac Roman. Fixed tables drive the lookups:
 * the tag tables and character ranges are searched by halving and must stay sorted, while the
 * charset table is scanned. Conversion to ANSI picks a page per character with CodePageForChar,
 * then uses either one winner for the whole text (WideToAnsiGuessed) or one page per run
 * (WideToAnsiRuns). Both go through OneBytePerChar, so byte and character positions agree. The
 * Mac-to-1252 table is the one table built at run time, on first use.
 */
#include "core/Languages.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/gdi/Canvas.h"
#include "platform/gdi/Font.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"

namespace vel {

// Must stay in byte order of the tags, because FindTag searches by halving. The hyphen sorts
// before letters, so "fi-FI" comes before "fil-PH", and "es-ES" before the longer "es-ES-ts". The
// ids are in no order, which is why LangIdToTag scans.
const TLanguageTag LanguageTagTable[LanguageTagCount] = {
    {"af-ZA", 0x0436},      {"am-ET", 0x045E},      {"ar-AE", 0x3801},      {"ar-BH", 0x3C01},
    {"ar-DZ", 0x1401},      {"ar-EG", 0x0C01},      {"ar-IQ", 0x0801},      {"ar-JO", 0x2C01},
    {"ar-KW", 0x3401},      {"ar-LB", 0x3001},      {"ar-LY", 0x1001},      {"ar-MA", 0x1801},
    {"ar-OM", 0x2001},      {"ar-QA", 0x4001},      {"ar-SA", 0x0401},      {"ar-SY", 0x2801},
    {"ar-TN", 0x1C01},      {"ar-YE", 0x2401},      {"as-IN", 0x044D},      {"az-AZ-Cyrl", 0x082C},
    {"az-AZ-Latn", 0x042C}, {"be-BY", 0x0423},      {"ber-DZ", 0x085F},     {"bg-BG", 0x0402},
    {"bn-IN", 0x0445},      {"bo-BT", 0x0851},      {"bo-CN", 0x0451},      {"ca-AD", 0x0403},
    {"cs-CZ", 0x0405},      {"cy-GB", 0x0452},      {"da-DK", 0x0406},      {"de-AT", 0x0C07},
    {"de-CH", 0x0807},      {"de-DE", 0x0407},      {"de-LI", 0x1407},      {"de-LU", 0x1007},
    {"div-MV", 0x0465},     {"el-GR", 0x0408},      {"en-AU", 0x0C09},      {"en-BZ", 0x2809},
    {"en-CA", 0x1009},      {"en-CB", 0x2409},      {"en-GB", 0x0809},      {"en-IE", 0x1809},
    {"en-IN", 0x4009},      {"en-JA", 0x2009},      {"en-MY", 0x4409},      {"en-NZ", 0x1409},
    {"en-PH", 0x3409},      {"en-SG", 0x4809},      {"en-TT", 0x2C09},      {"en-US", 0x0409},
    {"en-ZA", 0x1C09},      {"en-ZW", 0x3009},      {"es-AR", 0x2C0A},      {"es-BO", 0x400A},
    {"es-CL", 0x340A},      {"es-CO", 0x240A},      {"es-CR", 0x140A},      {"es-DO", 0x1C0A},
    {"es-EC", 0x300A},      {"es-ES", 0x0C0A},      {"es-ES-ts", 0x040A},   {"es-GT", 0x100A},
    {"es-HN", 0x480A},      {"es-MX", 0x080A},      {"es-NI", 0x4C0A},      {"es-PA", 0x180A},
    {"es-PE", 0x280A},      {"es-PR", 0x500A},      {"es-PY", 0x3C0A},      {"es-SV", 0x440A},
    {"es-UR", 0x380A},      {"es-US", 0x540A},      {"es-VE", 0x200A},      {"et-EE", 0x0425},
    {"eu-ES", 0x042D},      {"fa-IR", 0x0429},      {"fi-FI", 0x040B},      {"fil-PH", 0x0464},
    {"fo-FO", 0x0438},      {"fr-BE", 0x080C},      {"fr-CA", 0x0C0C},      {"fr-CH", 0x100C},
    {"fr-FR", 0x040C},      {"fr-LU", 0x140C},      {"fr-MC", 0x180C},      {"fy-NL", 0x0462},
    {"ga-IE", 0x083C},      {"gl-ES", 0x0456},      {"gu-IN", 0x0447},      {"ha-NG-Latn", 0x0468},
    {"he-IL", 0x040D},      {"hi-IN", 0x0439},      {"hr-BA", 0x101A},      {"hr-HR", 0x041A},
    {"hu-HU", 0x040E},      {"hy-AM", 0x042B},      {"id-ID", 0x0421},      {"ii-CN", 0x0478},
    {"is-IS", 0x040F},      {"it-CH", 0x0810},      {"it-IT", 0x0410},      {"iu-CA-Cans", 0x045D},
    {"ja-JP", 0x0411},      {"ka-GE", 0x0437},      {"kk-KZ", 0x043F},      {"km-KH", 0x0453},
    {"kn-IN", 0x044B},      {"ko-KR", 0x0412},      {"kok-IN", 0x0457},     {"ky-KG", 0x0440},
    {"la-Latn", 0x0476},    {"lo-LA", 0x0454},      {"lt-LT", 0x0427},      {"lv-LV", 0x0426},
    {"mi-NZ", 0x0481},      {"mk-MK", 0x042F},      {"ml-IN", 0x044C},      {"mn-MN", 0x0850},
    {"mr-IN", 0x044E},      {"ms-BN", 0x083E},      {"ms-MY", 0x043E},      {"mt-MT", 0x043A},
    {"nb-NO", 0x0414},      {"ne-NP", 0x0461},      {"nl-BE", 0x0813},      {"nl-NL", 0x0413},
    {"nn-NO", 0x0814},      {"or-IN", 0x0448},      {"pa-IN", 0x0446},      {"pl-PL", 0x0415},
    {"ps-AF", 0x0463},      {"pt-BR", 0x0416},      {"pt-PT", 0x0816},      {"quz-BO", 0x046B},
    {"quz-EC", 0x086B},     {"quz-PE", 0x0C6B},     {"ro-RO", 0x0418},      {"ru-RU", 0x0419},
    {"sa-IN", 0x044F},      {"se-SE", 0x043B},      {"si-LK", 0x045B},      {"sk-SK", 0x041B},
    {"sl-SI", 0x0424},      {"sq-AL", 0x041C},      {"sr-SP-Cyrl", 0x0C1A}, {"sr-SP-Latn", 0x081A},
    {"sv-FI", 0x081D},      {"sv-SE", 0x041D},      {"sw-KE", 0x0441},      {"syr-SY", 0x045A},
    {"ta-IN", 0x0449},      {"te-IN", 0x044A},      {"tg-TJ-Cyrl", 0x0428}, {"th-TH", 0x041E},
    {"tk-TM", 0x0442},      {"tn-ZA", 0x0432},      {"tr-IN", 0x0820},      {"tr-TR", 0x041F},
    {"tt-RU", 0x0444},      {"ug-CN", 0x0480},      {"uk-UA", 0x0422},      {"ur-PK", 0x0420},
    {"uz-UZ-Cyrl", 0x0843}, {"uz-UZ-Latn", 0x0443}, {"vi-VN", 0x042A},      {"xh-ZA", 0x0434},
    {"yo-NG", 0x046A},      {"zh-CN", 0x0804},      {"zh-HK", 0x0C04},      {"zh-MO", 0x1404},
    {"zh-SG", 0x1004},      {"zh-TW", 0x0404},      {"zu-ZA", 0x0435},
};

// Same byte order as the table above. The numbers are primary languages without a sublanguage;
// LangTagToId adds that. Numbers may repeat: "hr" and "sh" are both 26.
const TLanguageTag PrimaryLanguageTagTable[PrimaryLanguageTagCount] = {
    {"af", 54}, {"ar", 1},  {"as", 77}, {"az", 44}, {"be", 35}, {"bg", 2},   {"bn", 69}, {"ca", 3},
    {"cs", 5},  {"da", 6},  {"de", 7},  {"el", 8},  {"en", 9},  {"es", 10},  {"et", 37}, {"eu", 45},
    {"fa", 41}, {"fi", 11}, {"fo", 56}, {"fr", 12}, {"gl", 86}, {"gu", 71},  {"he", 13}, {"hi", 57},
    {"hr", 26}, {"hu", 14}, {"hy", 43}, {"id", 33}, {"is", 15}, {"it", 16},  {"ja", 17}, {"ka", 55},
    {"kk", 63}, {"kn", 75}, {"ko", 18}, {"ks", 96}, {"ky", 64}, {"la", 118}, {"lt", 39}, {"lv", 38},
    {"mk", 47}, {"ml", 76}, {"mn", 80}, {"mr", 78}, {"ms", 62}, {"ne", 97},  {"nl", 19}, {"no", 20},
    {"or", 72}, {"pl", 21}, {"pt", 22}, {"ro", 24}, {"ru", 25}, {"sa", 79},  {"sd", 89}, {"sh", 26},
    {"sk", 27}, {"sl", 36}, {"sq", 28}, {"sv", 29}, {"sw", 65}, {"ta", 73},  {"te", 74}, {"th", 30},
    {"tr", 31}, {"tt", 68}, {"uk", 34}, {"ur", 32}, {"uz", 67}, {"vi", 42},  {"zh", 4},
};

namespace {

// Both ends are inclusive, so a single character has First equal to Last.
struct TCharRange {
    char16_t First, Last;
    uint16_t CodePage;
};

// Characters by the Windows code page they most likely come from; sorted, not overlapping.
// U+0096, U+0097 and U+00A0 are left out: they belong to 1252 unless UnmappedSpecials.
const TCharRange CharCodePages[] = {
    {0x0000, 0x0095, 1252}, {0x0098, 0x009F, 1252}, {0x00A1, 0x00FF, 1252}, {0x0100, 0x0100, 1257},
    {0x0101, 0x0101, 1257}, {0x0102, 0x0107, 1250}, {0x010C, 0x010F, 1250}, {0x0110, 0x0110, 1252},
    {0x0111, 0x0111, 1250}, {0x0112, 0x0112, 1257}, {0x0113, 0x0113, 1257}, {0x0116, 0x0116, 1257},
    {0x0117, 0x0117, 1257}, {0x0118, 0x011B, 1250}, {0x011E, 0x011E, 1254}, {0x011F, 0x011F, 1254},
    {0x0122, 0x0122, 1257}, {0x0123, 0x0123, 1257}, {0x012A, 0x012A, 1257}, {0x012B, 0x012B, 1257},
    {0x012E, 0x012E, 1257}, {0x012F, 0x012F, 1257}, {0x0130, 0x0130, 1254}, {0x0131, 0x0131, 1254},
    {0x0136, 0x0136, 1257}, {0x0137, 0x0137, 1257}, {0x0139, 0x0139, 1250}, {0x013A, 0x013A, 1250},
    {0x013B, 0x013B, 1257}, {0x013C, 0x013C, 1257}, {0x013D, 0x013D, 1250}, {0x013E, 0x013E, 1250},
    {0x0141, 0x0144, 1250}, {0x0145, 0x0145, 1257}, {0x0146, 0x0146, 1257}, {0x0147, 0x0147, 1250},
    {0x0148, 0x0148, 1250}, {0x014C, 0x014C, 1257}, {0x014D, 0x014D, 1257}, {0x0150, 0x0150, 1250},
    {0x0151, 0x0151, 1250}, {0x0152, 0x0152, 1252}, {0x0153, 0x0153, 1252}, {0x0154, 0x0154, 1250},
    {0x0155, 0x0155, 1250}, {0x0156, 0x0156, 1257}, {0x0157, 0x0157, 1257}, {0x0158, 0x015B, 1250},
    {0x015E, 0x015E, 1250}, {0x015F, 0x015F, 1250}, {0x0160, 0x0160, 1252}, {0x0161, 0x0161, 1252},
    {0x0162, 0x0165, 1250}, {0x016A, 0x016A, 1257}, {0x016B, 0x016B, 1257}, {0x016E, 0x0171, 1250},
    {0x0172, 0x0172, 1257}, {0x0173, 0x0173, 1257}, {0x0178, 0x0178, 1252}, {0x0179, 0x017C, 1250},
    {0x017D, 0x017D, 1252}, {0x017E, 0x017E, 1252}, {0x0189, 0x0189, 1252}, {0x0191, 0x0191, 1252},
    {0x0192, 0x0192, 1252}, {0x02BB, 0x02BB, 1250}, {0x02C6, 0x02C6, 1252}, {0x02C7, 0x02C7, 1250},
    {0x02C9, 0x02C9, 1252}, {0x02CA, 0x02CA, 1252}, {0x02D8, 0x02D8, 1250}, {0x02D9, 0x02D9, 1250},
    {0x02DA, 0x02DA, 1252}, {0x02DB, 0x02DB, 1250}, {0x02DC, 0x02DC, 1252}, {0x02DD, 0x02DD, 1250},
    {0x0301, 0x0301, 1252}, {0x0303, 0x0303, 1254}, {0x0304, 0x0304, 1252}, {0x0305, 0x0305, 1252},
    {0x0306, 0x0306, 1250}, {0x0307, 0x0307, 1250}, {0x0308, 0x0308, 1252}, {0x030A, 0x030A, 1252},
    {0x030C, 0x030C, 1250}, {0x030D, 0x030D, 1253}, {0x030E, 0x030E, 1254}, {0x0327, 0x0327, 1252},
    {0x0384, 0x0386, 1253}, {0x0388, 0x038A, 1253}, {0x038C, 0x038C, 1253}, {0x038E, 0x03CE, 1253},
    {0x0401, 0x040C, 1251}, {0x040E, 0x044F, 1251}, {0x0451, 0x045C, 1251}, {0x045E, 0x045E, 1251},
    {0x045F, 0x045F, 1251}, {0x0490, 0x0490, 1251}, {0x0491, 0x0491, 1251}, {0x05B0, 0x05C3, 1255},
    {0x05D0, 0x05EA, 1255}, {0x05F0, 0x05F4, 1255}, {0x060C, 0x060C, 1256}, {0x061B, 0x061B, 1256},
    {0x061F, 0x061F, 1256}, {0x0621, 0x063A, 1256}, {0x0640, 0x0652, 1256}, {0x0679, 0x0679, 1256},
    {0x067E, 0x067E, 1256}, {0x0686, 0x0686, 1256}, {0x0688, 0x0688, 1256}, {0x0691, 0x0691, 1256},
    {0x0698, 0x0698, 1256}, {0x06A9, 0x06A9, 1256}, {0x06AF, 0x06AF, 1256}, {0x06BA, 0x06BA, 1256},
    {0x06BE, 0x06BE, 1256}, {0x06C1, 0x06C1, 1256}, {0x06CC, 0x06CC, 1256}, {0x06D2, 0x06D2, 1256},
    {0x2018, 0x2018, 1252}, {0x2019, 0x2019, 1252}, {0x201C, 0x201E, 1252}, {0x2026, 0x2026, 1252},
    {0x20AC, 0x20AC, 1252},
};

// One row serves both directions, charset to page and page to charset.
struct TCharsetPage {
    int32_t Charset;
    uint32_t CodePage;
};

// Each charset and each page occurs once, so the first match is the only one in either direction.
// A duplicate would make the result depend on the order of the rows.
const TCharsetPage CharsetPages[] = {
    {ANSI_CHARSET, 1252},    {SYMBOL_CHARSET, 42},       {MAC_CHARSET, 10000},
    {SHIFTJIS_CHARSET, 932}, {HANGEUL_CHARSET, 949},     {JOHAB_CHARSET, 1361},
    {GB2312_CHARSET, 936},   {CHINESEBIG5_CHARSET, 950}, {GREEK_CHARSET, 1253},
    {TURKISH_CHARSET, 1254}, {VIETNAMESE_CHARSET, 1258}, {HEBREW_CHARSET, 1255},
    {ARABIC_CHARSET, 1256},  {BALTIC_CHARSET, 1257},     {RUSSIAN_CHARSET, 1251},
    {THAI_CHARSET, 874},     {EASTEUROPE_CHARSET, 1250}, {OEM_CHARSET, 437},
};

// Gives nullptr for a page without a charset of its own, such as 65001 (UTF-8); each caller
// chooses its own fallback.
const TCharsetPage* FindCharsetOfPage(uint32_t codePage) {
    for (const TCharsetPage& e : CharsetPages)
        if (e.CodePage == codePage) return &e;
    return nullptr;
}

// Searches the half-open range first to last and gives nullptr if the exact tag is not there.
const TLanguageTag* FindTag(const TLanguageTag* first, const TLanguageTag* last,
                            std::string_view tag) {
    // Byte-wise and case-sensitive, as the tables are sorted.
    const TLanguageTag* it = std::lower_bound(
        first, last, tag, [](const TLanguageTag& e, std::string_view t) { return t > e.Tag; });
    // lower_bound gives the first entry that is not less than the tag, which may be a mere
    // neighbour: "nb" in the primary table lands on "ne" and must be rejected. The test against
    // last comes first, since last must not be read.
    return (it != last && tag == it->Tag) ? it : nullptr;
}

// Nine digits at most keep the value, up to 999999999, within 32 bits, so std::stoul in
// LangTagToId neither throws nor overflows.
bool IsDecimal(std::string_view s) {
    return !s.empty() && s.size() <= 9 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Converts keeping the positions: one byte per character, '?' where a character takes more
// (double-byte pages, surrogate pairs).
std::string OneBytePerChar(uint32_t codePage, std::u16string_view text) {
    // The whole text is converted in one call first; the slower way, character by character, is
    // taken only when the lengths differ.
    std::string out = WideToAnsi(codePage, text);
    if (out.size() == text.size()) return out;
    out.clear();
    // Here each half of a surrogate pair is converted alone, and any result that is not exactly
    // one byte, an empty one included, becomes '?'. The output therefore has as many bytes as the
    // text has UTF-16 units.
    for (char16_t c : text) {
        std::string b = WideToAnsi(codePage, std::u16string_view(&c, 1));
        out += b.size() == 1 ? b[0] : '?';
    }
    return out;
}

} // namespace

// Only the low 16 bits take part, the language without the sort order that an LCID carries above
// them: 0x00010407 is looked up as 0x0407.
uint32_t GetLangCodePage(uint32_t langId) {
    return LocaleAnsiCodePage(langId & 0xFFFF);
}

// Goes from language to code page to charset. Without fallBack a miss gives 0, which is also the
// value of ANSI_CHARSET, so the caller cannot tell it from a 1252 language.
int32_t GetLangCharset(uint32_t langId, bool fallBack) {
    if (const TCharsetPage* e = FindCharsetOfPage(GetLangCodePage(langId))) return e->Charset;
    if (!fallBack) return 0;
    const TCharsetPage* e = FindCharsetOfPage(DefaultCodePage);
    // The default page need not be in the table either, hence the last resort.
    return e ? e->Charset : ANSI_CHARSET;
}

std::string GetLocaleLangName(uint32_t langId) {
    return LocaleLanguageDisplayName(langId);
}

// Accepts a decimal id, a full tag or a primary language, and gives 0 for anything else, the empty
// tag included. Matching is case-sensitive, so "DE-de" gives 0. An unlisted region falls back to
// its language: "de-XX" is cut to "de" and gives 7 + 1024 = 1031 (0x0407), the same as "de-DE".
uint32_t LangTagToId(std::string_view tag) {
    if (tag.empty()) return 0;
    // Reads back the decimal form that LangIdToTag writes for unlisted ids. A leading digit
    // settles the matter: "12ab" gives 0, not 12, and is not looked up as a tag.
    if (tag[0] >= '0' && tag[0] <= '9') return IsDecimal(tag) ? std::stoul(std::string(tag)) : 0;
    const size_t p = tag.find('-');
    // A tag is cut only if at least two characters precede the hyphen; "x-abc" stays whole,
    // matches no primary language and gives 0.
    if (p != std::string_view::npos && p > 1) {
        if (const TLanguageTag* e =
                FindTag(LanguageTagTable, LanguageTagTable + LanguageTagCount, tag))
            return e->Id;
        // Cuts at the first hyphen, so script and region go together. This must follow the full
        // search, which tells "sr-SP-Cyrl" from "sr-SP-Latn".
        tag = tag.substr(0, p);
    }
    // The sublanguage sits above the low ten bits, so adding 1024 sets it to 1. The result is not
    // always the tag one might expect: "es" gives 0x040A, listed as "es-ES-ts", and "zh" gives
    // 0x0404, "zh-TW".
    if (const TLanguageTag* e = FindTag(PrimaryLanguageTagTable,
                                        PrimaryLanguageTagTable + PrimaryLanguageTagCount, tag))
        return e->Id + 1024u; // the default sublanguage
    return 0;
}

// Compares the whole id, so one with sort-order bits set finds no tag. Unlisted ids come out as
// decimal digits, which LangTagToId can read back up to nine digits.
std::string LangIdToTag(uint32_t langId) {
    for (const TLanguageTag& e : LanguageTagTable)
        if (e.Id == langId) return e.Tag;
    return std::to_string(langId);
}

// Charsets outside the table, DEFAULT_CHARSET among them, give DefaultCodePage.
uint32_t CharsetToCodePage(int32_t charset) {
    for (const TCharsetPage& e : CharsetPages)
        if (e.Charset == charset) return e.CodePage;
    return DefaultCodePage;
}

// A page outside the table gives DefaultCharset, whereas GetLangCharset falls back by way of
// DefaultCodePage.
int32_t CodePageToCharset(uint32_t codePage) {
    const TCharsetPage* e = FindCharsetOfPage(codePage);
    return e ? e->Charset : DefaultCharset;
}

// Gives defaultPage for characters that no range covers. Callers that must recognise this case
// pass NoCodePage.
uint32_t CodePageForChar(char16_t c, uint32_t defaultPage) {
    // These three lie in gaps of the table, so without this test they would always give
    // defaultPage.
    if (c == 0x0096 || c == 0x0097 || c == 0x00A0) return UnmappedSpecials ? defaultPage : 1252;
    const TCharRange* end = std::end(CharCodePages);
    // Finds the first range that starts after c; the one before it is the only range that can hold
    // c, as ranges do not overlap. For U+010A the search stops at 0x010C, steps back to 0x0102 to
    // 0x0107, and since c lies beyond 0x0107 the result is defaultPage.
    const TCharRange* it =
        std::upper_bound(std::begin(CharCodePages), end, c,
                         [](char16_t v, const TCharRange& r) { return v < r.First; });
    // Keeps the step back inside the array should the first range ever start above 0.
    if (it == std::begin(CharCodePages)) return defaultPage;
    --it;
    return c <= it->Last ? it->CodePage : defaultPage;
}

// Any character of another page outweighs all those of 1252, because Latin letters, digits and
// spaces occur in text of every script: a hundred Latin letters and one Cyrillic one give 1251
// with Count 1.
TCodePageGuess GuessCodePage(std::u16string_view text, uint32_t defaultPage) {
    // The pages CodePageForChar can give, in ascending order so a tie picks the lowest.
    static const uint32_t pages[] = {1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257};
    int32_t counts[std::size(pages)] = {};
    for (char16_t c : text) {
        // The shortcut spares ASCII the table search and gives the same page. NoCodePage must stay
        // different from all entries of pages, or uncovered characters would count as evidence.
        const uint32_t page = c <= 126 ? 1252 : CodePageForChar(c, NoCodePage);
        for (size_t i = 0; i < std::size(pages); ++i)
            if (pages[i] == page) ++counts[i];
    }
    TCodePageGuess best;
    int32_t count1252 = 0;
    for (size_t i = 0; i < std::size(pages); ++i) {
        // 1252 is kept out of the contest and only remembered for the fallback below.
        if (pages[i] == 1252) {
            count1252 = counts[i];
        } else if (counts[i] > best.Count) {
            best = {pages[i], counts[i]};
        }
    }
    if (best.Count > 0) return best;
    // Count 0 tells the caller that no character pointed to a particular page. Empty text, or text
    // with uncovered characters only, gives defaultPage.
    return {count1252 > 0 ? 1252u : defaultPage, 0};
}

// Uses one page for the whole text, so characters foreign to the winning page are not kept;
// WideToAnsiRuns avoids that by switching pages. The codePage pointer may be null.
std::string WideToAnsiGuessed(std::u16string_view text, uint32_t* codePage) {
    const uint32_t page = GuessCodePage(text, DefaultCodePage).CodePage;
    if (codePage) *codePage = page;
    return OneBytePerChar(page, text);
}

// Splits the text wherever the page changes. Entry i of both vectors describes run i, and runEnds
// holds the offset just past it, valid in the text and in the result alike. "abжд" gives ends 2
// and 4 with pages 1252 and 1251.
std::string WideToAnsiRuns(std::u16string_view text, std::vector<int32_t>& runEnds,
                           std::vector<uint32_t>& codePages) {
    // Cleared before the early return, so empty text leaves no runs of an earlier call behind.
    runEnds.clear();
    codePages.clear();
    std::string out;
    if (text.empty()) return out;
    out.reserve(text.size());
    size_t start = 0;
    while (start < text.size()) {
        // Spaces and digits count as 1252 here and are not joined to their neighbours: two
        // Cyrillic words with a space between them make three runs.
        const uint32_t page = CodePageForChar(text[start], NoCodePage);
        size_t end = start + 1;
        while (end < text.size() && CodePageForChar(text[end], NoCodePage) == page)
            ++end;
        // Uncovered characters are converted with the default page, yet codePages records
        // NoCodePage for them, so the caller can still tell such runs apart.
        const uint32_t convertPage = page == NoCodePage ? DefaultCodePage : page;
        const std::u16string_view run = text.substr(start, end - start);
        out += OneBytePerChar(convertPage, run);
        runEnds.push_back(static_cast<int32_t>(end));
        codePages.push_back(page);
        start = end;
    }
    return out;
}

// Takes the length in bytes, not units, and ignores an odd last byte. The caller must provide
// three bytes of room per unit; a surrogate pair needs only four for its two units. No terminating
// zero is added, and the result is the number of bytes written.
size_t WideToUtf8Buffer(const char16_t* units, size_t byteLength, char* out) {
    const size_t n = byteLength / 2;
    size_t w = 0;
    auto put = [&](uint32_t b) { out[w++] = static_cast<char>(b); };
    for (size_t i = 0; i < n; ++i) {
        const uint32_t u = units[i];
        if (u < 0x80) {
            put(u);
        } else if (u < 0x800) {
            // The shift binds tighter than the bitwise or. U+00E9 becomes C3 A9.
            put(0xC0 | u >> 6);
            put(0x80 | (u & 0x3F));
        } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && units[i + 1] >= 0xDC00 &&
                   units[i + 1] <= 0xDFFF) {
            // Joins the pair, ten bits from each half: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // U+1F600, written as F0 9F 98 80.
            const uint32_t cp = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            // Skips the second half, which the loop would otherwise encode again by itself.
            ++i;
            put(0xF0 | cp >> 18);
            put(0x80 | ((cp >> 12) & 0x3F));
            put(0x80 | ((cp >> 6) & 0x3F));
            put(0x80 | (cp & 0x3F));
        } else {
            // An unpaired surrogate also ends up here and is written in three-byte form, D800 as
            // ED A0 80; Utf8ToWide turns it back into the same unit.
            put(0xE0 | u >> 12);
            put(0x80 | ((u >> 6) & 0x3F));
            put(0x80 | (u & 0x3F));
        }
    }
    return w;
}

std::string WideToUtf8(std::u16string_view text) {
    // Sized for the worst case of three bytes per unit, then cut to the length really written.
    std::string out(text.size() * 3, '\0');
    out.resize(WideToUtf8Buffer(text.data(), text.size() * 2, out.data()));
    return out;
}

// Never fails: malformed input yields U+FFFD and decoding goes on where it can. Text ends at the
// first zero byte or at the end of the data, so a zero character written by WideToUtf8 cuts the
// text on the way back. Reserving one unit per byte is enough, as no sequence gives more units
// than it has bytes.
std::u16string Utf8ToWide(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    const size_t n = bytes.size();
    auto at = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    auto isCont = [&](size_t i) { return (at(i) & 0xC0) == 0x80; };
    size_t i = 0;
    while (i < n && at(i) != 0) {
        const uint8_t b0 = at(i);
        size_t len = 0;
        // min is the smallest code point that needs a sequence of this length; it serves to reject
        // overlong forms.
        uint32_t cp = 0, min = 0;
        if (b0 < 0x80) {
            out += static_cast<char16_t>(b0);
            ++i;
            continue;
        } else if ((b0 & 0xE0) == 0xC0) {
            len = 2, cp = b0 & 0x1F, min = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            len = 3, cp = b0 & 0x0F, min = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            len = 4, cp = b0 & 0x07, min = 0x10000;
        } else {
            out += u'\xFFFD'; // a stray continuation byte or an impossible lead
            ++i;
            continue;
        }
        // Also guarantees that the loop below can look at all len bytes without passing the end.
        if (i + len > n) {
            out += u'\xFFFD'; // cut off by the end of the data
            break;
        }
        // k counts the bytes accepted so far, the lead byte included.
        size_t k = 1;
        while (k < len && isCont(i + k))
            cp = (cp << 6) | (at(i + k++) & 0x3F);
        // A broken sequence leaves k at the offending byte: E2 41 42 gives U+FFFD, then "AB". An
        // overlong or too large one has k equal to len and is replaced as a whole: C0 80 gives one
        // U+FFFD.
        if (k < len || cp < min || cp > 0x10FFFF) {
            out += u'\xFFFD';
            i += k; // resynchronise at the first byte that does not continue the sequence
            continue;
        }
        i += len;
        if (cp >= 0x10000) {
            // The reverse of the joining in WideToUtf8Buffer: U+1F600 leaves 0xF600, which splits
            // into D83D and DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp); // also each half of a pair in 3+3-byte form
        }
    }
    return out;
}

namespace {

// Apple's Mac Roman characters of the bytes 0x80 to 0xFF (0xDB is the euro sign, as on every
// Mac since 1998; 0xF0 is the Apple logo, a private-use character).
// clang-format off
const char16_t MacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,  // 80
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,  // 88
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,  // 90
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,  // 98
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,  // A0
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,  // A8
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,  // B0
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,  // B8
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,  // C0
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,  // C8
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,  // D0
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,  // D8
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,  // E0
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,  // E8
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,  // F0
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,  // F8
};
// clang-format on

} // namespace

// Bytes below 0x80 are the same in both sets; the table starts at 0x80, so 0x8A reads entry 10,
// U+00E4.
char16_t MacRomanToWide(uint8_t byte) {
    return byte < 0x80 ? byte : MacRomanHigh[byte - 0x80];
}

// Converts count bytes one for one and adds no terminating zero. Each output byte depends only on
// the source byte at the same index, so src and out may be the same buffer.
void MacRomanToAnsi(const unsigned char* src, unsigned char* out, size_t count) {
    // 25 Mac characters (mathematical signs, ligatures, some accents) have no byte in 1252.
    static const auto table = [] {
        // Filled on the first call only; C++ makes the initialisation of a local static safe
        // against simultaneous first calls.
        std::array<unsigned char, 128> t{};
        for (size_t i = 0; i < t.size(); ++i) {
            const char16_t c = MacRomanHigh[i];
            bool lossy = false;
            const std::string b = WideToAnsi(1252, std::u16string_view(&c, 1), &lossy);
            // The lossy flag matters because a substituted character can also be a single byte.
            // Mac 0x8A goes by way of U+00E4 to 0xE4.
            t[i] = lossy || b.size() != 1 ? '?' : static_cast<unsigned char>(b[0]);
        }
        return t;
    }();
    for (size_t i = 0; i < count; ++i)
        out[i] = src[i] < 0x80 ? src[i] : table[src[i] - 0x80];
}

// The result is as long as the input, so offsets into the text stay valid.
std::string MacRomanToAnsi(std::string_view bytes) {
    std::string out(bytes.size(), '\0');
    MacRomanToAnsi(reinterpret_cast<const unsigned char*>(bytes.data()),
                   reinterpret_cast<unsigned char*>(out.data()), bytes.size());
    return out;
}

// Gives 0 when there is no canvas or no font to measure with.
int32_t GetWideCharWidth(const gdi::TCanvas* canvas, char16_t c) {
    if (!canvas || !canvas->Font()) return 0;
    return canvas->Font()->CharWidthW(c);
}

} // namespace vel
