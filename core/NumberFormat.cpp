/*
 * Turns numbers into display text (spaced digits, letters, Roman numerals, ordinals and words in
 * four languages) and holds small helpers for hex text, separators and capitals. NumberToWords and
 * NumberToOrdinalWords test WordsLimit before they pick a language's builder, because the builders
 * index their tables without range checks. The builders produce lower-case code page 1252 text,
 * and Capitalised raises the first letter at the end. Ordinal builders for English, German and
 * French rewrite the end of the cardinal words, while Spanish has tables of its own. The one piece
 * of changeable state is the language flags hook, which UpperCaseForLanguage reads.
 */
#include "core/NumberFormat.h"

#include "core/HookSlots.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/Languages.h"
#include "platform/text/CodePage.h"
#include "platform/text/Hex.h"
#include "platform/text/Locale.h"

namespace vel {

namespace {

// UpperCaseForLanguage tests the slot before it calls it; while it is unset, capitals keep their
// accents.
THookSlot<TLangOptionFlagsFunc> langOptionFlags("SetLangOptionFlagsFunc");

// Bit 2 of the French flags: "Accept unaccented UPPERCASE characters (EDITION)".
constexpr uint8_t FrenchUnaccentedCaps = 4;

// Scans once from left to right and does not look at its own output again: with "||" as the
// pattern, "|||" becomes one replacement and a single "|". The pattern must not be empty, since it
// would match everywhere without moving i.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, from.size(), from) == 0) {
            out += to;
            i += from.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

// Upper case for the first letter of a code page 1252 word.
std::string Capitalised(std::string s) {
    if (s.empty()) return s;
    unsigned char c = static_cast<unsigned char>(s[0]);
    // In code page 1252 these lower-case letters lie 0x20 above their capitals, so 0xE9 becomes
    // 0xC9. 0xF7 is the division sign and is left alone; 0xFF is outside the range because its
    // capital is not 0x20 below it.
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        s[0] = static_cast<char>(c - 0x20);
    return s;
}

// Changes only a leading A to Z; accented first letters stay as they are.
std::string Lowered(std::string s) {
    if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] + 0x20);
    return s;
}

bool EndsWith(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// ---- English --------------------------------------------------------------------------

const char* const EnglishUnits[20] = {"zero",    "one",     "two",       "three",    "four",
                                      "five",    "six",     "seven",     "eight",    "nine",
                                      "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                      "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
// Starts at twenty, so the index is the tens digit minus 2.
const char* const EnglishTens[8] = {"twenty", "thirty",  "forty",  "fifty",
                                    "sixty",  "seventy", "eighty", "ninety"};

// 342 gives "three hundred", a space, "forty" and "-two". Multiples of 100 return before the space
// is added, so no blank trails.
std::string EnglishGroup(int32_t n) { // 1..999
    std::string s;
    if (n >= 100) s = std::string(EnglishUnits[n / 100]) + " hundred";
    const int32_t rest = n % 100;
    if (rest == 0) return s;
    if (!s.empty()) s += ' ';
    if (rest < 20) return s + EnglishUnits[rest];
    s += EnglishTens[rest / 10 - 2];
    if (rest % 10) s += std::string("-") + EnglishUnits[rest % 10];
    return s;
}

std::string EnglishWords(int32_t n) {
    if (n == 0) return "zero";
    // Splits the number into groups of three digits, highest first. Empty groups are skipped:
    // 1000005 gives "one million five". The billions group is at most 2 for an int32_t.
    const int32_t parts[] = {n / 1000000000, n / 1000000 % 1000, n / 1000 % 1000, n % 1000};
    static const char* const names[] = {" billion", " million", " thousand", ""};
    std::string s;
    for (size_t i = 0; i < 4; ++i) {
        if (parts[i] == 0) continue;
        if (!s.empty()) s += ' ';
        s += EnglishGroup(parts[i]) + names[i];
    }
    return s;
}

// Only the last word changes. The backward scan stops at a space or hyphen, so "twenty-one" splits
// into "twenty-" and "one" and becomes "twenty-first"; a last word missing from the table takes
// "th", as in "hundredth".
std::string EnglishOrdinal(int32_t n) {
    static const char* const pairs[][2] = {
        {"one", "first"},          {"two", "second"},       {"three", "third"},
        {"five", "fifth"},         {"eight", "eighth"},     {"nine", "ninth"},
        {"twelve", "twelfth"},     {"twenty", "twentieth"}, {"thirty", "thirtieth"},
        {"forty", "fortieth"},     {"fifty", "fiftieth"},   {"sixty", "sixtieth"},
        {"seventy", "seventieth"}, {"eighty", "eightieth"}, {"ninety", "ninetieth"}};
    std::string s = EnglishWords(n);
    size_t start = s.size();
    while (start > 0 && std::isalpha(static_cast<unsigned char>(s[start - 1])))
        --start;
    const std::string last = Lowered(s.substr(start));
    for (const auto& p : pairs)
        if (last == p[0]) return s.substr(0, start) + p[1];
    return s + "th";
}

// ---- German ---------------------------------------------------------------------------

const char* const GermanUnits[20] = {"null",        "eins",     "zwei",     "drei",     "vier",
                                     "f\xFCnf",     "sechs",    "sieben",   "acht",     "neun",
                                     "zehn",        "elf",      "zw\xF6lf", "dreizehn", "vierzehn",
                                     "f\xFCnfzehn", "sechzehn", "siebzehn", "achtzehn", "neunzehn"};
const char* const GermanTens[8] = {"zwanzig", "drei\xDFig", "vierzig", "f\xFCnfzig",
                                   "sechzig", "siebzig",    "achtzig", "neunzig"};

// "eins" only stands alone: 21 is einundzwanzig, 1000 eintausend, 1100 eintausendeinhundert.
std::string GermanUnitInCompound(int32_t u) {
    return u == 1 ? "ein" : GermanUnits[u];
}

// Units come before tens: 21 is "ein" + "und" + "zwanzig". Below 20 the table word is used whole,
// so a final 1 stays "eins", as in 101, "hunderteins".
std::string GermanBelow100(int32_t n) {
    if (n < 20) return GermanUnits[n];
    std::string tens = GermanTens[n / 10 - 2];
    return n % 10 ? GermanUnitInCompound(n % 10) + "und" + tens : tens;
}

std::string GermanWords(int32_t n) { // below 100,000
    if (n == 0) return "null";
    std::string s;
    const int32_t t = n / 1000;
    // One thousand needs "ein" here because GermanBelow100(1) would give "eins". The multiplier is
    // at most 99, which is where the limit of 100,000 comes from.
    if (t > 0) s = (t == 1 ? std::string("ein") : GermanBelow100(t)) + "tausend";
    const int32_t h = n / 100 % 10;
    // The test uses n / 100, not h: 100 has the value 1 and gives plain "hundert", while 1100 has
    // 11 and gives "eintausendeinhundert".
    if (h > 0) s += (n / 100 > 1 ? GermanUnitInCompound(h) : std::string()) + "hundert";
    if (n % 100) s += GermanBelow100(n % 100);
    return s;
}

std::string GermanOrdinal(int32_t n) {
    static const char* const endings[][2] = {
        {"null", "nullte"}, {"eins", "erste"},         {"drei", "dritte"},       {"acht", "achte"},
        {"ig", "igste"},    {"hundert", "hundertste"}, {"tausend", "tausendste"}};
    const std::string s = Lowered(GermanWords(n));
    // Matches the end of the whole compound, so 101 ends in "eins" and gives "hunderterste", and
    // 21 ends in "ig" and gives "einundzwanzigste". With no match "te" is added, as in
    // "dreizehnte".
    for (const auto& e : endings)
        if (EndsWith(s, e[0])) return s.substr(0, s.size() - std::strlen(e[0])) + e[1];
    return s + "te";
}

// ---- Spanish --------------------------------------------------------------------------

const char* const SpanishUnits[30] = {
    "cero",         "uno",         "dos",           "tres",        "cuatro",       "cinco",
    "seis",         "siete",       "ocho",          "nueve",       "diez",         "once",
    "doce",         "trece",       "catorce",       "quince",      "diecis\xE9is", "diecisiete",
    "dieciocho",    "diecinueve",  "veinte",        "veintiuno",   "veintid\xF3s", "veintitr\xE9s",
    "veinticuatro", "veinticinco", "veintis\xE9is", "veintisiete", "veintiocho",   "veintinueve"};
const char* const SpanishTens[7] = {"treinta", "cuarenta", "cincuenta", "sesenta",
                                    "setenta", "ochenta",  "noventa"};

std::string SpanishBelow100(int32_t n) {
    if (n < 30) return SpanishUnits[n];
    // Numbers up to 29 are single words in SpanishUnits, so this table starts at thirty and the
    // index is the tens digit minus 3. 31 gives "treinta y uno".
    std::string tens = SpanishTens[n / 10 - 3];
    return n % 10 ? tens + " y " + SpanishUnits[n % 10] : tens;
}

std::string SpanishGroup(int32_t n) { // 1..999
    std::string s;
    const int32_t h = n / 100;
    // Exactly 100 is "cien"; with anything after it the word is "ciento", so 101 gives "ciento
    // uno". The branches for 5, 7 and 9 hold the irregular hundreds.
    if (n == 100) return "cien";
    if (h == 1)
        s = "ciento";
    else if (h == 5)
        s = "quinientos";
    else if (h == 7)
        s = "setecientos";
    else if (h == 9)
        s = "novecientos";
    else if (h > 1)
        s = std::string(SpanishUnits[h]) + "cientos";
    if (n % 100) s += (s.empty() ? "" : " ") + SpanishBelow100(n % 100);
    return s;
}

// Before a noun such as "mil" a final "uno" drops its ending: "veintiún mil", "treinta y
// un mil".
std::string SpanishBeforeNoun(std::string words) {
    // This word needs its own branch because the shortened form gains an accent; other words only
    // lose the final "o".
    if (words == "veintiuno") return "veinti\xFAn";
    if (EndsWith(words, "uno")) words.pop_back();
    return words;
}

std::string SpanishWords(int32_t n) { // below 100,000
    if (n == 0) return "cero";
    std::string s;
    const int32_t t = n / 1000;
    // One thousand is plain "mil" without a multiplier. 21100 gives "veintiún mil cien".
    if (t > 0) s = t > 1 ? SpanishBeforeNoun(SpanishBelow100(t)) + " mil" : "mil";
    if (n % 1000) s += (s.empty() ? "" : " ") + SpanishGroup(n % 1000);
    return s;
}

// Spanish ordinals are words of their own: primero, vigésimo primero, centésimo,
// milésimo; the thousands multiplier is written together with "milésimo" (dosmilésimo).
std::string SpanishOrdinal(int32_t n) { // 1..99,999
    static const char* const units[10] = {"",       "primero", "segundo",    "tercero", "cuarto",
                                          "quinto", "sexto",   "s\xE9ptimo", "octavo",  "noveno"};
    // The literals are split after the escape because a hex escape takes in every hex digit that
    // follows, and the "c" of "cimo" is one.
    static const char* const teens[10] = {"d\xE9"
                                          "cimo",
                                          "und\xE9"
                                          "cimo",
                                          "duod\xE9"
                                          "cimo",
                                          "decimotercero",
                                          "decimocuarto",
                                          "decimoquinto",
                                          "decimosexto",
                                          "decimos\xE9ptimo",
                                          "decimoctavo",
                                          "decimonoveno"};
    // The first two entries are blank because rest values 10 to 19 take their word from the table
    // of teens, and lower ones have no tens word.
    static const char* const tens[10] = {"",
                                         "",
                                         "vig\xE9simo",
                                         "trig\xE9simo",
                                         "cuadrag\xE9simo",
                                         "quincuag\xE9simo",
                                         "sexag\xE9simo",
                                         "septuag\xE9simo",
                                         "octog\xE9simo",
                                         "nonag\xE9simo"};
    static const char* const hundreds[10] = {"",
                                             "cent\xE9simo",
                                             "ducent\xE9simo",
                                             "tricent\xE9simo",
                                             "cuadringent\xE9simo",
                                             "quingent\xE9simo",
                                             "sexcent\xE9simo",
                                             "septingent\xE9simo",
                                             "octingent\xE9simo",
                                             "noningent\xE9simo"};
    std::vector<std::string> words;
    if (const int32_t t = n / 1000; t > 0) {
        std::string multiplier = t > 1 ? SpanishBeforeNoun(SpanishBelow100(t)) : "";
        // The multiplier is one word with its ending, so inner spaces go: 31000 gives
        // "treintayunmilésimo".
        std::erase(multiplier, ' ');
        words.push_back(multiplier + "mil\xE9simo");
    }
    if (const int32_t h = n / 100 % 10; h > 0) words.emplace_back(hundreds[h]);
    const int32_t rest = n % 100;
    // 10 to 19 are looked up whole; other values add a tens word and a units word, and either may
    // be absent.
    if (rest >= 10 && rest < 20) {
        words.emplace_back(teens[rest - 10]);
    } else {
        if (rest >= 20) words.emplace_back(tens[rest / 10]);
        if (rest % 10) words.emplace_back(units[rest % 10]);
    }
    std::string s;
    for (const std::string& w : words)
        s += (s.empty() ? "" : " ") + w;
    return s;
}

// ---- French ---------------------------------------------------------------------------

const char* const FrenchUnits[20] = {"z\xE9ro", "un",    "deux",     "trois",    "quatre",
                                     "cinq",    "six",   "sept",     "huit",     "neuf",
                                     "dix",     "onze",  "douze",    "treize",   "quatorze",
                                     "quinze",  "seize", "dix-sept", "dix-huit", "dix-neuf"};

// "vingt" and "cent" multiplied take a plural s when nothing follows them; before "mille",
// which is no noun, they stay as they are: quatre-vingts, deux cents, quatre-vingt mille,
// deux cent mille.
std::string FrenchBelow100(int32_t n, bool last) {
    if (n < 20) return FrenchUnits[n];
    if (n == 80) return last ? "quatre-vingts" : "quatre-vingt";
    // Counts on from eighty with the words for 1 to 19 and no "et": 81 is "quatre-vingt-un", 91 is
    // "quatre-vingt-onze".
    if (n > 80) return std::string("quatre-vingt-") + FrenchUnits[n - 80];
    static const char* const tens[] = {"vingt", "trente", "quarante", "cinquante"};
    const std::string word = n < 60 ? tens[n / 10 - 2] : "soixante";
    // From 60 to 79 the remainder runs from 0 to 19 on top of "soixante", so 75 is
    // "soixante-quinze". That is why the "et" test also accepts 11: 71 is "soixante et onze".
    const int32_t u = n < 60 ? n % 10 : n - 60;
    if (u == 0) return word;
    if (u == 1 || u == 11) return word + " et " + FrenchUnits[u];
    return word + "-" + FrenchUnits[u];
}

// The s on "cent" needs both an even hundred and `last`: 200 gives "deux cents", 201 "deux cent
// un", and 200 as a multiplier "deux cent", ready for "mille".
std::string FrenchGroup(int32_t n, bool last) { // 1..999
    std::string s;
    const int32_t h = n / 100;
    if (h == 1)
        s = "cent";
    else if (h > 1)
        s = std::string(FrenchUnits[h]) + (n % 100 == 0 && last ? " cents" : " cent");
    if (n % 100) s += (s.empty() ? "" : " ") + FrenchBelow100(n % 100, last);
    return s;
}

std::string FrenchWords(int32_t n) { // below 1,000,000
    if (n == 0) return "z\xE9ro";
    std::string s;
    const int32_t t = n / 1000;
    // The multiplier is built with `last` false because "mille" follows it; one thousand is
    // "mille" alone.
    if (t > 0) s = t > 1 ? FrenchGroup(t, false) + " mille" : "mille";
    if (n % 1000) s += (s.empty() ? "" : " ") + FrenchGroup(n % 1000, true);
    return s;
}

std::string FrenchOrdinal(int32_t n) {
    if (n == 0) return "z\xE9ro";
    // Only 1 itself has a word of its own; 21 goes through the general path and gives "vingt et
    // unième".
    if (n == 1) return "premier";
    std::string s = FrenchWords(n);
    // The plural of "quatre-vingts" and "deux cents" falls before the ending.
    if (s.size() > 5 && (s.ends_with("vingts") || s.ends_with("cents"))) s.pop_back();
    // Fits the stem to the ending: "quatre" loses its e, "neuf" becomes "neuv" and "cinq" becomes
    // "cinqu". Other stems are kept whole, among them "trois" with its s.
    if (s.back() == 'e')
        s.pop_back();
    else if (s.back() == 'f')
        s.back() = 'v';
    else if (s.back() == 'q')
        s += 'u';
    return s + "i\xE8me";
}

// The limit below which each language has words.
int64_t WordsLimit(uint32_t lang) {
    switch (lang) {
    case LANG_GERMAN:
    case LANG_SPANISH:
        return 100000;
    case LANG_FRENCH:
        return 1000000;
    default:
        return int64_t(INT32_MAX) + 1;
    }
}

// Must stay in ascending order for the binary search in PlainCapitalOf, and entry i must match
// entry i of PlainCapitals.
const unsigned char AccentedCapitals[15] = {0xC0, 0xC1, 0xC2, 0xC8, 0xC9, 0xCA, 0xCC, 0xCD,
                                            0xCE, 0xD2, 0xD3, 0xD4, 0xD9, 0xDA, 0xDB};
const char PlainCapitals[15] = {'A', 'A', 'A', 'E', 'E', 'E', 'I', 'I',
                                'I', 'O', 'O', 'O', 'U', 'U', 'U'};

// The plain capital for an accented one, or 0.
char PlainCapitalOf(uint32_t c) {
    const unsigned char* end = std::end(AccentedCapitals);
    const unsigned char* it = std::lower_bound(std::begin(AccentedCapitals), end, c);
    return (it != end && *it == c) ? PlainCapitals[it - std::begin(AccentedCapitals)] : 0;
}

} // namespace

// Rounds to a whole number and groups the digits in threes: 1234567 gives "1 234 567". Infinities
// and NaN give "0".
std::string FormatIntegerSpaced(double n) {
    if (!std::isfinite(n)) return "0";
    // The largest double has 309 digits before the point, so 400 bytes hold it with sign and
    // terminator.
    char buf[400];
    // std::round takes halves away from zero before printing, so 2.5 gives 3; "%.0f" alone would
    // normally round it to the even 2.
    std::snprintf(buf, sizeof buf, "%.0f", std::round(n));
    std::string digits = buf;
    std::string sign;
    if (!digits.empty() && digits[0] == '-') {
        sign = "-";
        digits.erase(0, 1);
    }
    // A value such as -0.3 rounds to negative zero and prints as "-0"; the sign is dropped.
    if (digits == "0") sign.clear();
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A space goes where the digits left are a multiple of three: with seven digits, before
        // index 1 and index 4.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
        out += digits[i];
    }
    return sign + out;
}

// Commas and points are both replaced, so the input should carry no thousands separators:
// "1,234.5" would come out with two decimal separators.
std::string UseLocaleDecimalSeparator(std::string_view number) {
    const std::string sep = LocaleDecimalSeparator(LOCALE_USER_DEFAULT);
    std::string r;
    for (char c : number)
        if (c == ',' || c == '.')
            r += sep;
        else
            r += c;
    return r;
}

std::string ReplaceChar(std::string_view text, char c, char replacement) {
    std::string out(text);
    std::replace(out.begin(), out.end(), c, replacement);
    return out;
}

std::string PipesToLineBreaks(std::string_view text) {
    return ReplaceAll(text, "||", "\r\n");
}

// Only the full CR LF pair is turned into pipes; a lone CR or LF passes through.
std::string LineBreaksToPipes(std::string_view text) {
    return ReplaceAll(text, "\r\n", "||");
}

std::string WideToHexText(std::u16string_view text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 4);
    for (char16_t u : text) {
        // The low byte is written first, so U+0041 becomes "4100". HexTextToWide expects the same
        // order.
        for (unsigned b : {unsigned(u) & 0xFF, unsigned(u) >> 8}) {
            out += digits[b >> 4];
            out += digits[b & 15];
        }
    }
    return out;
}

// Stops at `count` bytes, at a non-hex digit or when fewer than two characters remain. The cursor
// then stands on the first pair not taken, so the caller can go on from there; the return value is
// the number of bytes written.
size_t DecodeHexPairs(std::string_view text, size_t& cursor, uint8_t* out, size_t count) {
    size_t written = 0;
    while (written < count && cursor + 1 < text.size()) {
        const int hi = HexDigitValue(text[cursor]);
        const int lo = HexDigitValue(text[cursor + 1]);
        if (hi < 0 || lo < 0) break;
        out[written++] = static_cast<uint8_t>(hi * 16 + lo);
        cursor += 2;
    }
    return written;
}

std::u16string HexTextToWide(std::string_view hex) {
    // Room for complete groups of four digits only: ten digits give 4 bytes, and the last two
    // digits are ignored.
    std::string bytes(hex.size() / 4 * 2, '\0');
    size_t cursor = 0;
    const size_t n =
        DecodeHexPairs(hex, cursor, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    // When a bad digit stops the decoding early, an odd byte is dropped by the division and the
    // units before it are kept.
    std::u16string out(n / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                       static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
    return out;
}

int32_t ParseHexNumber(std::string_view text) {
    if (text.empty()) return InvalidHexNumber;
    uint32_t sum = 0;
    uint32_t multiplier = 1; // 32 bits: 16^8 wraps to 0, so further digits add nothing
    // Works from the last digit up: "1F" is 15 + 1 * 16 = 31.
    for (size_t i = text.size(); i-- > 0;) {
        const int d = HexDigitValue(text[i]);
        if (d < 0) return InvalidHexNumber;
        sum += static_cast<uint32_t>(d) * multiplier;
        // Seven digits sum to at most 0x0FFFFFFF, so adding the eighth cannot wrap and a value too
        // large for int32_t shows up here: "80000000" is refused.
        if (sum > 0x7FFFFFFF) return InvalidHexNumber;
        multiplier *= 16;
    }
    return static_cast<int32_t>(sum);
}

// Repeats one letter instead of counting in base 26: 26 is "Z", 27 "AA", 28 "BB". Up to 255
// repeats are allowed, so 6630 is the last number with letters and 6631 comes out in digits. Zero
// and negatives give an empty string.
std::string NumberToLetters(int32_t n) {
    if (n <= 0) return {};
    const int32_t repeat = (n - 1) / 26 + 1;
    if (repeat > 255) return std::to_string(n);
    return std::string(static_cast<size_t>(repeat), static_cast<char>('A' + (n - 1) % 26));
}

// Thousands are written as repeated M with no upper symbol, so 4000 is "MMMM"; from 1,000,000 on
// decimal digits are returned. 1994 is built as M, CM, XC, IV.
std::string NumberToRoman(int32_t n) {
    if (n <= 0) return {};
    if (n >= 1000000) return std::to_string(n);
    std::string s(static_cast<size_t>(n / 1000), 'M');
    // One decimal digit with its one, five and ten letters.
    auto digit = [&s](int32_t d, char one, char five, char ten) {
        // 9 and 4 are written as a subtraction from the next letter; 5 to 8 put the five first and
        // add ones, so 8 in the units gives "VIII".
        if (d == 9)
            s += {one, ten};
        else if (d >= 5)
            s += five + std::string(static_cast<size_t>(d - 5), one);
        else if (d == 4)
            s += {one, five};
        else
            s += std::string(static_cast<size_t>(d), one);
    };
    digit(n / 100 % 10, 'C', 'D', 'M');
    digit(n / 10 % 10, 'X', 'L', 'C');
    digit(n % 10, 'I', 'V', 'X');
    return s;
}

// Accepts capitals only; any other character gives defaultValue, while empty text gives 0. The
// order of the letters is not checked further, so "IIII" reads as 4.
int32_t RomanToNumber(std::string_view text, int32_t defaultValue) {
    auto value = [](char c) -> int32_t {
        switch (c) {
        case 'C':
            return 100;
        case 'D':
            return 500;
        case 'I':
            return 1;
        case 'L':
            return 50;
        case 'M':
            return 1000;
        case 'V':
            return 5;
        case 'X':
            return 10;
        default:
            return 0;
        }
    };
    int64_t sum = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const int32_t v = value(text[i]);
        if (v == 0) return defaultValue;
        const int32_t next = i + 1 < text.size() ? value(text[i + 1]) : 0;
        if (i + 1 < text.size() && next == 0) return defaultValue;
        // A smaller value before a larger one is subtracted and both letters are used up: "XIV"
        // adds 10, then 5 - 1 = 4, giving 14.
        if (next > v) {
            sum += next - v;
            ++i;
        } else {
            sum += v;
        }
        // The sum is held in 64 bits and tested after each step, so very long input ends with
        // defaultValue instead of overflowing.
        if (sum > INT32_MAX) return defaultValue;
    }
    return static_cast<int32_t>(sum);
}

std::string NumberToOrdinal(int32_t n, uint32_t primaryLanguage) {
    const std::string digits = std::to_string(n);
    // The last two digits without sign. Taking the remainder before negating keeps INT32_MIN in
    // range.
    const int32_t a = n < 0 ? -(n % 100) : n % 100;
    switch (primaryLanguage) {
    case LANG_CATALAN:
        // Catalan looks at the whole number, not its last digits, so 21 takes the default ending
        // although 1 has its own.
        switch (n) {
        case 1:
            return digits + ".";
        case 2:
            return digits + "n";
        case 3:
            return digits + "r";
        case 4:
            return digits + "t";
        case 14:
            return digits + "\xE8h";
        default:
            return digits + "\xE8";
        }
    case LANG_CZECH:
    case LANG_GERMAN:
    case LANG_FINNISH:
    case LANG_NORWEGIAN:
        return digits + ".";
    case LANG_DANISH:
        switch (a) {
        case 0:
            return digits + "ende";
        case 1:
            return digits + "ste";
        case 2:
            return digits + "nden";
        case 3:
            return digits + "dje";
        case 4:
            return digits + "rde";
        case 5:
        case 6:
        case 11:
        case 12:
        case 30:
            return digits + "te";
        default:
            return digits + "nde";
        }
    case LANG_SPANISH:
    case LANG_ITALIAN:
    case LANG_PORTUGUESE:
        return digits + "\xBA";
    case LANG_FRENCH:
        return digits + (n == 1 ? "er" : "e");
    case LANG_DUTCH:
        return digits + "e";
    case LANG_SWEDISH:
        // 1 and 2 at the end take ":a" except in 11 and 12: 21 gives "21:a", 12 gives "12:e".
        return digits + (((a % 10 == 1 || a % 10 == 2) && a != 11 && a != 12) ? ":a" : ":e");
    default:
        // Tested before the last digit so that 11, 12 and 13, also as in 111, get "th" while 21
        // gets "st". Languages without a case above use these English endings too.
        if (a >= 11 && a <= 13) return digits + "th";
        switch (a % 10) {
        case 1:
            return digits + "st";
        case 2:
            return digits + "nd";
        case 3:
            return digits + "rd";
        default:
            return digits + "th";
        }
    }
}

// Negative numbers give an empty string, and numbers at or above the language's limit come back as
// plain digits. A language without its own builder gets English words.
std::string NumberToWords(int32_t n, uint32_t primaryLanguage) {
    if (n < 0) return {};
    if (n >= WordsLimit(primaryLanguage)) return std::to_string(n);
    switch (primaryLanguage) {
    case LANG_GERMAN:
        return Capitalised(GermanWords(n));
    case LANG_SPANISH:
        return Capitalised(SpanishWords(n));
    case LANG_FRENCH:
        return Capitalised(FrenchWords(n));
    default:
        return Capitalised(EnglishWords(n));
    }
}

std::string NumberToOrdinalWords(int32_t n, uint32_t primaryLanguage) {
    if (n < 0) return {};
    // Past the limit the ordinal falls back to digits with the language's ending: 100000 in German
    // gives "100000.".
    if (n >= WordsLimit(primaryLanguage)) return NumberToOrdinal(n, primaryLanguage);
    switch (primaryLanguage) {
    case LANG_GERMAN:
        return Capitalised(GermanOrdinal(n));
    case LANG_SPANISH:
        // Spanish zero uses the cardinal word because SpanishOrdinal has no word for it.
        return Capitalised(n == 0 ? SpanishWords(0) : SpanishOrdinal(n));
    case LANG_FRENCH:
        return Capitalised(FrenchOrdinal(n));
    default:
        return Capitalised(EnglishOrdinal(n));
    }
}

std::u16string UpperCaseForLanguage(std::u16string_view text, uint32_t langId) {
    std::u16string out = LocaleUpperCase(langId, text);
    // Runs after upper-casing because the accent table holds capitals only. The primary language
    // is compared, so regional variants of French are included, each asked for its own flags.
    if (PrimaryLanguage(langId) == LANG_FRENCH && langOptionFlags &&
        (langOptionFlags(langId) & FrenchUnaccentedCaps))
        RemoveCapitalAccentsW(out.data(), out.data(), out.size());
    return out;
}

// Goes through UTF-16 so that narrow text follows the same language rules as the wide overload.
std::string UpperCaseForLanguage(std::string_view text1252, uint32_t langId) {
    return WideToAnsi(1252, UpperCaseForLanguage(AnsiToWide(1252, text1252), langId));
}

// Compares without regard to case. When the French flag for unaccented capitals is set, "É" and
// "E" also count as equal, since both sides lose their accents. The lengths are compared first,
// which spares the conversion for texts of different length.
bool SameTextForLanguage(uint32_t langId, std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           UpperCaseForLanguage(a, langId) == UpperCaseForLanguage(b, langId);
}

// Source and destination may be the same buffer, since each element is read before it is written.
// Exactly `count` bytes are handled and no terminator is added.
void RemoveCapitalAccents(const char* src, char* dst, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const char plain = PlainCapitalOf(static_cast<unsigned char>(src[i]));
        dst[i] = plain ? plain : src[i];
    }
}

// Can share the byte table because code page 1252 and Unicode have the same values from 0xA0 to
// 0xFF.
void RemoveCapitalAccentsW(const char16_t* src, char16_t* dst, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const char plain = PlainCapitalOf(src[i]);
        dst[i] = plain ? static_cast<char16_t>(plain) : src[i];
    }
}

void SetLangOptionFlagsFunc(TLangOptionFlagsFunc func) {
    langOptionFlags = func;
}

// Styles 1 and 2 are letters and 3 and 4 Roman numerals, the odd ones in lower case; other styles
// give decimal digits.
std::string FormatNumberAs(int32_t number, int32_t style) {
    std::string text;
    switch (style) {
    case 1:
    case 2:
        text = NumberToLetters(number);
        break;
    case 3:
    case 4:
        text = NumberToRoman(number);
        break;
    default:
        break;
    }
    // Letters and Roman numerals are empty for zero and negatives, so those numbers appear in
    // digits in every style.
    if (text.empty()) return std::to_string(number);
    if (style == 1 || style == 3)
        for (char& c : text)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return text;
}

std::string FormatNoteNumber(int32_t number, int32_t format) {
    static constexpr int32_t styles[5] = {0, 4, 3, 2, 1}; // note format -> FormatNumberAs
    if (format >= 0 && format <= 4) return FormatNumberAs(number, styles[format]);
    // Symbols need a positive number: at zero the index below would be negative.
    if (number <= 0) return std::to_string(number);
    static const char symbols[] = {'*', '\x86', '\x87', '\xA7'};
    // Cycles through the four symbols and repeats them once more per round: 4 gives the fourth
    // symbol once, 5 gives (5 + 3) / 4 = 2 of the first, "**".
    return std::string(static_cast<size_t>((number + 3) / 4), symbols[(number - 1) % 4]);
}

} // namespace vel
