/*
 * Checks the conversions between numbers and text with pairs of input and expected result: grouped
 * digits, hex text, letter and Roman numbering, ordinals, numbers in words and capitals by
 * language. The number tests take a primary language id and the capitals tests a full one such as
 * 0x040C; the unknown id 99 gives English. Narrow texts hold an accented letter as one byte, hence
 * escapes such as \xE9. The cases don't depend on each other, except that the language flags
 * callback is shared state, which its test sets and must clear again.
 */
#include "core/NumberFormat.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

TEST(NumberFormat, IntegerSpaced) {
    // Digits are grouped in threes from the right after rounding to a whole number, so -12345.6
    // becomes -12 346 and 0.4 becomes 0.
    EXPECT_EQ(FormatIntegerSpaced(1234567), "1 234 567");
    EXPECT_EQ(FormatIntegerSpaced(999), "999");
    EXPECT_EQ(FormatIntegerSpaced(1000), "1 000");
    EXPECT_EQ(FormatIntegerSpaced(-12345.6), "-12 346");
    EXPECT_EQ(FormatIntegerSpaced(0.4), "0");
}

TEST(NumberFormat, PipesAndLineBreaks) {
    // A CR LF pair becomes two pipes. On the way back pairs are taken from the left, so three
    // pipes give one line break and a pipe that stays, and a single pipe is plain text.
    EXPECT_EQ(LineBreaksToPipes("a\r\nb\r\n"), "a||b||");
    EXPECT_EQ(PipesToLineBreaks("a||b|c|||"), "a\r\nb|c\r\n|");
    EXPECT_EQ(ReplaceChar("a,b,c", ',', ';'), "a;b;c");
}

TEST(NumberFormat, HexTextOfWideText) {
    EXPECT_EQ(WideToHexText(u""), "");
    // Each UTF-16 unit becomes four digits with its low byte first: U+20AC is written AC20.
    EXPECT_EQ(WideToHexText(u"A\u20AC"), "4100AC20");
    EXPECT_EQ(HexTextToWide("4100AC20"), u"A\u20AC");
    // A unit needs four digits, so the fifth is dropped here, and two digits alone give nothing.
    EXPECT_EQ(HexTextToWide("41004"), u"A");
    EXPECT_EQ(HexTextToWide("4100ac20"), u"A\u20AC");
    EXPECT_EQ(HexTextToWide("4100zz00"), u"A"); // stops at the first bad pair
    EXPECT_EQ(HexTextToWide("41"), u"");
    // Decoding starts after the x, takes 0a and FF, and stops at the lone last 0. The cursor moves
    // from 1 to 5, the first character not used.
    size_t cursor = 1;
    uint8_t out[4] = {};
    EXPECT_EQ(DecodeHexPairs("x0aFF0", cursor, out, 4), 2u);
    EXPECT_EQ(cursor, 5u);
    EXPECT_EQ(out[0], 0x0A);
    EXPECT_EQ(out[1], 0xFF);
    // The last argument limits the bytes written, so zero decodes nothing. The assignment yields
    // cursor itself, which lets it be reset and passed in one expression.
    EXPECT_EQ(DecodeHexPairs("0a", cursor = 0, out, 0), 0u);
}

TEST(NumberFormat, ParseHexNumber) {
    // The largest result is 7FFFFFFF. One more, 80000000, gives the same value as empty text or a
    // bad digit, so a caller can't tell these apart.
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {
        {"ff", 255},
        {"7FFFFFFF", 2147483647},
        {"80000000", InvalidHexNumber},
        {"", InvalidHexNumber},
        {"G1", InvalidHexNumber},
        {"0", 0},
        {"1FF", 511},
        {"100000001", 1}, // the ninth digit from the right adds nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseHexNumber(c.text), c.value) << c.text;
}

TEST(NumberFormat, LettersAndRomanNumerals) {
    EXPECT_EQ(NumberToLetters(0), "");
    EXPECT_EQ(NumberToLetters(-3), "");
    EXPECT_EQ(NumberToLetters(1), "A");
    EXPECT_EQ(NumberToLetters(26), "Z");
    // The letter is repeated and not counted on as in spreadsheet columns: 28 is 26 + 2, so B
    // appears twice, and 53 is 2 * 26 + 1, so A appears three times.
    EXPECT_EQ(NumberToLetters(27), "AA");
    EXPECT_EQ(NumberToLetters(28), "BB");
    EXPECT_EQ(NumberToLetters(52), "ZZ");
    EXPECT_EQ(NumberToLetters(53), "AAA");
    // Repeating letters would need about 77 million of them here, so a number this large is given
    // in digits.
    EXPECT_EQ(NumberToLetters(2000000000), "2000000000");

    EXPECT_EQ(NumberToRoman(0), "");
    EXPECT_EQ(NumberToRoman(4), "IV");
    EXPECT_EQ(NumberToRoman(14), "XIV");
    EXPECT_EQ(NumberToRoman(1999), "MCMXCIX");
    EXPECT_EQ(NumberToRoman(3999), "MMMCMXCIX");
    // No sign above M is used, so 4000 repeats it four times, while two billion falls back to
    // digits.
    EXPECT_EQ(NumberToRoman(4000), "MMMM");
    EXPECT_EQ(NumberToRoman(2000000000), "2000000000");

    // Reading accepts more than writing produces: IIII adds up to 4, and IC is 100 - 1 = 99, which
    // the writer would give as XCIX.
    EXPECT_EQ(RomanToNumber("IIII", -1), 4);
    EXPECT_EQ(RomanToNumber("IC", -1), 99);
    EXPECT_EQ(RomanToNumber("MCMXCIX", -1), 1999);
    // Empty text is a valid 0. The second argument comes back for small letters or a stray
    // character at the end.
    EXPECT_EQ(RomanToNumber("", -1), 0);
    EXPECT_EQ(RomanToNumber("xiv", -1), -1);
    EXPECT_EQ(RomanToNumber("XIVa", -1), -1);
    // ASSERT stops at the first number that fails to come back, where EXPECT could report
    // thousands.
    for (int32_t n = 1; n < 4000; ++n)
        ASSERT_EQ(RomanToNumber(NumberToRoman(n), -1), n);
}

TEST(NumberFormat, OrdinalEndingsByLanguage) {
    // The last two digits can overrule the last one: 112 and 13 take "th" although 22 takes "nd"
    // and 103 "rd", and Swedish 12 and 22 differ in the same way.
    struct Case {
        int32_t n;
        uint32_t lang;
        const char* text;
    } cases[] = {
        {112, LANG_ENGLISH, "112th"}, {1, LANG_ENGLISH, "1st"},   {22, LANG_ENGLISH, "22nd"},
        {13, LANG_ENGLISH, "13th"},   {103, 99, "103rd"},         {22, LANG_SWEDISH, "22:a"},
        {12, LANG_SWEDISH, "12:e"},   {1, LANG_FRENCH, "1er"},    {2, LANG_FRENCH, "2e"},
        {3, LANG_GERMAN, "3."},       {7, LANG_SPANISH, "7\xBA"}, {14, LANG_CATALAN, "14\xE8h"},
        {2, LANG_CATALAN, "2n"},      {5, LANG_DUTCH, "5e"},      {3, LANG_DANISH, "3dje"},
        {130, LANG_DANISH, "130te"},  {7, LANG_DANISH, "7nde"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberToOrdinal(c.n, c.lang), c.text) << c.n;
}

TEST(NumberFormat, NumbersInWords) {
    // Each language has its own reach. English goes up to the largest int32_t, German and Spanish
    // turn to digits at 100000, and French at 1000000. The cases also fix irregular joins: German
    // puts the unit before the ten, Spanish has "cien" alone but "ciento" before more, and French
    // says "et" in 21 and 71 but not in 81.
    struct Case {
        int32_t n;
        uint32_t lang;
        const char* text;
    } cases[] = {
        {0, LANG_ENGLISH, "Zero"},
        {40, LANG_ENGLISH, "Forty"},
        {21, LANG_ENGLISH, "Twenty-one"},
        {100, LANG_ENGLISH, "One hundred"},
        {1000001, LANG_ENGLISH, "One million one"},
        {2147483647, LANG_ENGLISH,
         "Two billion one hundred forty-seven million four hundred eighty-three thousand six "
         "hundred forty-seven"},
        {17, LANG_GERMAN, "Siebzehn"},
        {21, LANG_GERMAN, "Einundzwanzig"},
        {100, LANG_GERMAN, "Hundert"},
        {200, LANG_GERMAN, "Zweihundert"},
        {1001, LANG_GERMAN, "Eintausendeins"},
        {1100, LANG_GERMAN, "Eintausendeinhundert"},
        {99999, LANG_GERMAN, "Neunundneunzigtausendneunhundertneunundneunzig"},
        {100000, LANG_GERMAN, "100000"},
        {100, LANG_SPANISH, "Cien"},
        {101, LANG_SPANISH, "Ciento uno"},
        {500, LANG_SPANISH, "Quinientos"},
        {735, LANG_SPANISH, "Setecientos treinta y cinco"},
        {900, LANG_SPANISH, "Novecientos"},
        {2000, LANG_SPANISH, "Dos mil"},
        {1100, LANG_SPANISH, "Mil cien"},
        // "uno" loses its ending before "mil".
        {21000, LANG_SPANISH, "Veinti\xFAn mil"},
        {31000, LANG_SPANISH, "Treinta y un mil"},
        {41021, LANG_SPANISH, "Cuarenta y un mil veintiuno"},
        {100000, LANG_SPANISH, "100000"},
        {21, LANG_FRENCH, "Vingt et un"},
        {71, LANG_FRENCH, "Soixante et onze"},
        {70, LANG_FRENCH, "Soixante-dix"},
        {80, LANG_FRENCH, "Quatre-vingts"},
        {81, LANG_FRENCH, "Quatre-vingt-un"},
        {99, LANG_FRENCH, "Quatre-vingt-dix-neuf"},
        // Multiplied "cent" and "vingt" take an s only at the end of the number.
        {200, LANG_FRENCH, "Deux cents"},
        {300, LANG_FRENCH, "Trois cents"},
        {201, LANG_FRENCH, "Deux cent un"},
        {280, LANG_FRENCH, "Deux cent quatre-vingts"},
        {200000, LANG_FRENCH, "Deux cent mille"},
        {80000, LANG_FRENCH, "Quatre-vingt mille"},
        {200200, LANG_FRENCH, "Deux cent mille deux cents"},
        {100, LANG_FRENCH, "Cent"},
        {1001, LANG_FRENCH, "Mille un"},
        {0, LANG_FRENCH, "Z\xE9ro"},
        {1000000, LANG_FRENCH, "1000000"},
        {7, 99, "Seven"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberToWords(c.n, c.lang), c.text) << c.n;
    // These are the values of the English, German, Spanish and French constants, and the unknown
    // 99. A negative number gives empty text in all of them, not digits.
    for (uint32_t lang : {9u, 7u, 10u, 12u, 99u}) {
        EXPECT_EQ(NumberToWords(-1, lang), "");
        EXPECT_EQ(NumberToOrdinalWords(-5, lang), "");
    }
}

TEST(NumberFormat, OrdinalsInWords) {
    // The ending often changes the word before it. French "cinq" gains a u, "neuf" turns f into v,
    // "quatre" loses its e, and the plural s of "cents" and "vingts" goes. German adds -te to 2
    // but -ste from 20 on, with 1 and 3 irregular. Spanish makes both words of 21 ordinal, yet
    // leaves zero as the plain number. German 200000 falls back to digits with a full stop.
    struct Case {
        int32_t n;
        uint32_t lang;
        // Some texts are split after \xE9 because a hex escape takes in every hex digit that
        // follows, and the c of "cimo" is one.
        const char* text;
    } cases[] = {
        {21, LANG_ENGLISH, "Twenty-first"},
        {11, LANG_ENGLISH, "Eleventh"},
        {100, LANG_ENGLISH, "One hundredth"},
        {40, LANG_ENGLISH, "Fortieth"},
        {12, LANG_ENGLISH, "Twelfth"},
        {2, LANG_GERMAN, "Zweite"},
        {1, LANG_GERMAN, "Erste"},
        {20, LANG_GERMAN, "Zwanzigste"},
        {100, LANG_GERMAN, "Hundertste"},
        {21, LANG_GERMAN, "Einundzwanzigste"},
        {3, LANG_GERMAN, "Dritte"},
        {0, LANG_GERMAN, "Nullte"},
        {2, LANG_FRENCH, "Deuxi\xE8me"},
        {9, LANG_FRENCH, "Neuvi\xE8me"},
        {5, LANG_FRENCH, "Cinqui\xE8me"},
        {4, LANG_FRENCH, "Quatri\xE8me"},
        {1, LANG_FRENCH, "Premier"},
        {80, LANG_FRENCH, "Quatre-vingti\xE8me"},
        {200, LANG_FRENCH, "Deux centi\xE8me"},
        {21, LANG_FRENCH, "Vingt et uni\xE8me"},
        {1, LANG_SPANISH, "Primero"},
        {3, LANG_SPANISH, "Tercero"},
        {10, LANG_SPANISH,
         "D\xE9"
         "cimo"},
        {11, LANG_SPANISH,
         "Und\xE9"
         "cimo"},
        {17, LANG_SPANISH, "Decimos\xE9ptimo"},
        {21, LANG_SPANISH, "Vig\xE9simo primero"},
        {40, LANG_SPANISH, "Cuadrag\xE9simo"},
        {100, LANG_SPANISH, "Cent\xE9simo"},
        {512, LANG_SPANISH,
         "Quingent\xE9simo duod\xE9"
         "cimo"},
        {1000, LANG_SPANISH, "Mil\xE9simo"},
        {2001, LANG_SPANISH, "Dosmil\xE9simo primero"},
        {0, LANG_SPANISH, "Cero"},
        {300, LANG_FRENCH, "Trois centi\xE8me"},
        {200000, LANG_GERMAN, "200000."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberToOrdinalWords(c.n, c.lang), c.text) << c.n;
}

TEST(NumberFormat, UpperCaseForLanguage) {
    // The result can be longer than the input: one sharp s becomes two letters.
    EXPECT_EQ(UpperCaseForLanguage(u"stra\u00DFe", 0x0407), u"STRASSE");
    EXPECT_EQ(UpperCaseForLanguage(u"i", 0x041F), u"\u0130"); // Turkish dotted capital I
    EXPECT_EQ(UpperCaseForLanguage(u"\u00E9dition", 0x040C), u"\u00C9DITION");
    EXPECT_EQ(UpperCaseForLanguage(std::string("\xE9t\xE9"), 0x040C), "\xC9T\xC9");
    // The mask 0x3FF leaves the primary language, so 0x040C gives 12, French. For it the callback
    // returns 4, which makes capitals lose their accents; 0x0409 gives 9 and keeps them.
    SetLangOptionFlagsFunc(
        [](uint32_t langId) -> uint8_t { return (langId & 0x3FF) == 12 ? 4 : 0; });
    EXPECT_EQ(UpperCaseForLanguage(u"\u00E9dition", 0x040C), u"EDITION");
    EXPECT_EQ(UpperCaseForLanguage(u"\u00E9dition", 0x0409), u"\u00C9DITION");
    // The comparison follows the same flag, so an accented capital equals the plain small letter
    // only while the callback is set.
    EXPECT_TRUE(SameTextForLanguage(0x040C, u"\u00C9dition", u"edition"));
    // The callback outlives this test unless it is cleared, and would change French capitals in
    // later ones.
    SetLangOptionFlagsFunc(nullptr);
    EXPECT_FALSE(SameTextForLanguage(0x040C, u"\u00C9dition", u"edition"));
    EXPECT_TRUE(SameTextForLanguage(0x0409, u"Word", u"wORD"));
    EXPECT_FALSE(SameTextForLanguage(0x0409, u"Word", u"Words"));
}

TEST(NumberFormat, RemoveCapitalAccents) {
    // The fifteen accented vowels become plain. The cedilla capital \xC7 and the small \xE9 must
    // stay.
    const char src[] = "\xC0\xC1\xC2\xC8\xC9\xCA\xCC\xCD\xCE\xD2\xD3\xD4\xD9\xDA\xDB\xC7\xE9x";
    // The zero fill supplies the terminator, since the call passes the length without it.
    char dst[sizeof src] = {};
    RemoveCapitalAccents(src, dst, sizeof src - 1);
    EXPECT_STREQ(dst, "AAAEEEIIIOOOUUU\xC7\xE9x");
    // Source and target may be the same buffer. 0x0100, an A with a macron, is left as it is.
    char16_t w[] = {0xC9, 0x0100, 0xDB};
    RemoveCapitalAccentsW(w, w, 3);
    EXPECT_EQ(std::u16string(w, 3), (std::u16string{u'E', 0x0100, u'U'}));
}

} // namespace
} // namespace vel
