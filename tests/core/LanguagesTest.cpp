/*
 * Checks the conversions between language tags, numeric language ids, Windows code pages, font
 * charsets and the text encodings built on them. The tests go from lookups (tag to id, id to page,
 * page to charset) to choosing a page for a character or a whole text, and then to converting text
 * with the chosen page, with UTF-8 or with Mac Roman. Unknown input is tested next to known input,
 * since these functions report it through a fallback value, a zero, an empty string or a question
 * mark. The state shared between tests is the global UnmappedSpecials, which the test that sets it
 * also clears.
 */
#include "core/Languages.h"

#include <gtest/gtest.h>

#include "platform/gdi/Canvas.h"
#include "platform/gdi/Font.h"
#include "platform/text/CodePage.h"

namespace vel {
namespace {

// Neighbours must be strictly increasing, which rules out duplicate tags as well as misplaced
// ones. Fixed entries at the start, inside and far into each table then catch a row that was lost
// or added without disturbing the sort order.
TEST(Languages, TagTablesAreSortedAndTranscribedInOrder) {
    // Starts at 1 because each step looks back at i - 1. Wrapping the left tag in std::string
    // makes this a comparison of characters by byte value; two bare char pointers would be
    // compared by address.
    for (size_t i = 1; i < LanguageTagCount; ++i)
        EXPECT_LT(std::string(LanguageTagTable[i - 1].Tag), LanguageTagTable[i].Tag) << i;
    for (size_t i = 1; i < PrimaryLanguageTagCount; ++i)
        EXPECT_LT(std::string(PrimaryLanguageTagTable[i - 1].Tag), PrimaryLanguageTagTable[i].Tag);
    EXPECT_STREQ(LanguageTagTable[0].Tag, "af-ZA");
    EXPECT_EQ(LanguageTagTable[0].Id, 0x0436);
    EXPECT_STREQ(LanguageTagTable[91].Tag, "ha-NG-Latn");
    EXPECT_EQ(LanguageTagTable[91].Id, 0x0468);
    EXPECT_STREQ(LanguageTagTable[174].Tag, "zu-ZA");
    EXPECT_EQ(LanguageTagTable[174].Id, 0x0435);
    EXPECT_STREQ(PrimaryLanguageTagTable[0].Tag, "af");
    // A primary id is the low ten bits of a full language id: 0x0413, Dutch in the Netherlands,
    // has 0x13 there, which is 19.
    EXPECT_EQ(PrimaryLanguageTagTable[46].Id, 19); // nl
    EXPECT_STREQ(PrimaryLanguageTagTable[70].Tag, "zh");
    EXPECT_EQ(PrimaryLanguageTagTable[70].Id, 4);
}

// A tag that is not listed in full falls back to its primary language with sublanguage 1: "en-XX"
// gives 0x0400 + 9 = 0x0409, and "de" and "de-" give 0x0400 + 7 = 0x0407. Matching is case
// sensitive, so "EN-US" finds nothing. A tag made up of digits is read as a decimal id, but "12x"
// is rejected as a whole rather than read as 12. Zero is the answer for not found.
TEST(Languages, TagToId) {
    struct Case {
        const char* tag;
        uint32_t id;
    } cases[] = {
        {"en-US", 0x0409},    {"en-XX", 0x0409}, {"EN-US", 0},      {"1049", 1049},
        {"12x", 0},           {"x-none", 0},     {"sh-RS", 0x041A}, {"ko-KR", 0x0412},
        {"es-ES-ts", 0x040A}, {"de", 0x0407},    {"", 0},           {"zz", 0},
        {"de-", 0x0407},      {"-", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LangTagToId(c.tag), c.id) << c.tag;
}

// An id without a tag is written as its decimal value, 0x0400 becoming "1024", a form that
// LangTagToId accepts as well. The value 0x80000000 shows that the number is printed unsigned; as
// a signed 32-bit value it would come out negative.
TEST(Languages, IdToTag) {
    EXPECT_EQ(LangIdToTag(0x0409), "en-US");
    EXPECT_EQ(LangIdToTag(0x0413), "nl-NL");
    EXPECT_EQ(LangIdToTag(0x0400), "1024");
    EXPECT_EQ(LangIdToTag(0x80000000), "2147483648");
}

// The page depends on the full id, not just on the primary language: 0x0404 and 0x0804 are both
// Chinese, with low bits 4, yet use 950 and 936. A page of 0 means that the language has no ANSI
// page or is unknown, so callers must not take it for a usable page number.
TEST(Languages, LocaleCodePagesAndCharsets) {
    EXPECT_EQ(GetLangCodePage(0x0409), 1252u);
    EXPECT_EQ(GetLangCodePage(0x0419), 1251u);
    EXPECT_EQ(GetLangCodePage(0x0405), 1250u);
    EXPECT_EQ(GetLangCodePage(0x041F), 1254u);
    EXPECT_EQ(GetLangCodePage(0x0411), 932u);
    EXPECT_EQ(GetLangCodePage(0x0404), 950u);
    EXPECT_EQ(GetLangCodePage(0x0804), 936u);
    EXPECT_EQ(GetLangCodePage(0x0C1A), 1251u); // Serbian in Cyrillic
    EXPECT_EQ(GetLangCodePage(0x081A), 1250u); // Serbian in Latin letters
    EXPECT_EQ(GetLangCodePage(0x0439), 0u);    // Hindi: Unicode only
    EXPECT_EQ(GetLangCodePage(0x7777), 0u);    // no such language
    EXPECT_EQ(GetLangCharset(0x0419, false), RUSSIAN_CHARSET);
    EXPECT_EQ(GetLangCharset(0x0439, false), 0);
    EXPECT_EQ(GetLangCharset(0x0439, true), ANSI_CHARSET);
    EXPECT_EQ(GetLocaleLangName(0x0407), "German (Germany)");
    EXPECT_EQ(GetLocaleLangName(0x7777), "");
    EXPECT_EQ(CharsetToCodePage(EASTEUROPE_CHARSET), 1250u);
    // An unknown charset or page does not give 0 in these two directions but the program's
    // default, so the result alone does not tell whether the input was recognised.
    EXPECT_EQ(CharsetToCodePage(99), DefaultCodePage);
    EXPECT_EQ(CodePageToCharset(1257), BALTIC_CHARSET);
    EXPECT_EQ(CodePageToCharset(12345), DefaultCharset);
}

// The second argument is the page to return when no page fits; 7 is used because no expected page
// has that number. Where several pages hold a character the order of preference decides: U+0160
// exists in 1250 and in 1252, and 1252 wins, while U+0159 is missing from 1252 and goes to 1250.
TEST(Languages, CodePageForChar) {
    struct Case {
        char16_t c;
        uint32_t page;
    } cases[] = {
        {u'A', 1252},   {0x0160, 1252}, {0x0161, 1252}, {0x0159, 1250}, {0x010A, 7},
        {0x0100, 1257}, {0x011E, 1254}, {0x03A9, 1253}, {0x0416, 1251}, {0x05D0, 1255},
        {0x0628, 1256}, {0x20AC, 1252}, {0x4E00, 7},    {0x00A0, 1252}, {0x0096, 1252},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodePageForChar(c.c, 7), c.page) << int(c.c);
    // With this global set, the no-break space and the code 0x0097 no longer count as 1252
    // characters and take the fallback.
    UnmappedSpecials = true;
    EXPECT_EQ(CodePageForChar(0x00A0, 7), 7u);
    EXPECT_EQ(CodePageForChar(0x0097, 7), 7u);
    // The flag outlives the test, so it has to be cleared for the tests that follow. The checks
    // above are EXPECT and not ASSERT, so a failure there does not return before this line.
    UnmappedSpecials = false;
}

// Count is the number of characters that spoke for the chosen page, and characters found in 1252
// do not add to it: in the first text the accented letter belongs to 1252 and the one Cyrillic
// letter gives 1251 a count of 1. Plain text therefore gives 1252 with a count of 0, and an empty
// text gives the fallback.
TEST(Languages, GuessCodePage) {
    TCodePageGuess g = GuessCodePage(u"caf\u00e9 \u0416", 7);
    EXPECT_EQ(g.CodePage, 1251u);
    EXPECT_EQ(g.Count, 1);
    g = GuessCodePage(u"plain", 7);
    EXPECT_EQ(g.CodePage, 1252u);
    EXPECT_EQ(g.Count, 0);
    g = GuessCodePage(u"", 7);
    EXPECT_EQ(g.CodePage, 7u);
    // A tie between Central European and Cyrillic goes to the lower page.
    g = GuessCodePage(u"\u0416\u0159", 7);
    EXPECT_EQ(g.CodePage, 1250u);
    uint32_t page = 0;
    // The expected bytes are split into two literals because a hexadecimal escape has no length
    // limit: written together, the letter a would be read as a third digit of \xC6.
    EXPECT_EQ(WideToAnsiGuessed(u"\u0416a", &page), "\xC6"
                                                    "a");
    EXPECT_EQ(page, 1251u);
}

// The text is cut wherever the page changes, and each run is described by its exclusive end
// position and its page. Here the ends 2, 4, 5 and 6 stand for two Latin letters, two Cyrillic
// ones, one ideograph that no page holds, written as "?" under NoCodePage, and one Central
// European letter. One byte is written per character, so the ends fit both the input and the
// output. The 99 put in first shows that old contents of the vectors are discarded.
TEST(Languages, WideToAnsiRunsKeepsPositionsPerRun) {
    std::vector<int32_t> ends{99};
    std::vector<uint32_t> pages{99};
    std::string out = WideToAnsiRuns(u"ab\u0416\u0416\u4E00\u0159", ends, pages);
    EXPECT_EQ(out, std::string("ab\xC6\xC6?\xF8"));
    EXPECT_EQ(ends, (std::vector<int32_t>{2, 4, 5, 6}));
    EXPECT_EQ(pages, (std::vector<uint32_t>{1252, 1251, NoCodePage, 1250}));
    EXPECT_EQ(WideToAnsiRuns(u"", ends, pages), "");
    EXPECT_TRUE(ends.empty() && pages.empty());
}

TEST(Languages, CodePagesRoundTripEveryWindowsPage) {
    // Two letters from the upper half of each page that it holds and its neighbours do not
    // all hold.
    struct Case {
        uint32_t page;
        std::u16string text;
    } cases[] = {
        {1250, u"\u0159\u0142"}, {1251, u"\u0416\u044F"}, {1252, u"\u00E9\u20AC"},
        {1253, u"\u03A9\u03B1"}, {1254, u"\u011F\u0130"}, {1255, u"\u05D0\u05EA"},
        {1256, u"\u0628\u06AF"}, {1257, u"\u0101\u0173"}, {1258, u"\u01A1\u20AB"},
    };
    for (const Case& c : cases) {
        // Starts as true so that the check below proves the call writes false, rather than leaving
        // the variable alone.
        bool lossy = true;
        std::string bytes = WideToAnsi(c.page, c.text, &lossy);
        EXPECT_FALSE(lossy) << c.page;
        EXPECT_EQ(bytes.size(), 2u) << c.page;
        EXPECT_EQ(AnsiToWide(c.page, bytes), c.text) << c.page;
    }
    // Bytes a page leaves undefined still come back as they were.
    for (auto [page, undefined] : {std::pair<uint32_t, std::string>{1253, "\xD2\xFF"},
                                   {1255, "\xD9\xFF"},
                                   {1257, "\xA1\xA5"}}) {
        // The undefined bytes stand between two defined ones, so a conversion that dropped or
        // merged them would also change the length or the neighbours.
        std::string bytes = "a" + undefined + "\xE0";
        bool lossy = true;
        EXPECT_EQ(WideToAnsi(page, AnsiToWide(page, bytes), &lossy), bytes) << page;
        EXPECT_FALSE(lossy) << page;
    }
    EXPECT_EQ(WideToAnsi(1252, u"\uF7D2"), "?"); // 0xD2 is a letter of 1252, not this
    // A character outside the Basic Multilingual Plane has no byte in any of them.
    bool lossy = false;
    // The emoji takes two UTF-16 units but gives a single question mark, so a pair is replaced as
    // one character. Here lossy starts as false, to show that the call sets it.
    EXPECT_EQ(WideToAnsi(1252, u"\U0001F600", &lossy), "?");
    EXPECT_TRUE(lossy);
}

TEST(Languages, Utf8WritesAndReadsPairsAsFourBytes) {
    struct Case {
        std::u16string wide;
        std::string utf8;
    } cases[] = {
        {u"A", "A"},
        {u"\u00E9", "\xC3\xA9"},
        {u"\u20AC", "\xE2\x82\xAC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {u"x\U00010000\U0010FFFFy", "x\xF0\x90\x80\x80\xF4\x8F\xBF\xBFy"},
    };
    // Each pair is checked in both directions. For the emoji, the units D83D and DE00 combine as
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which takes four bytes.
    for (const Case& c : cases) {
        EXPECT_EQ(WideToUtf8(c.wide), c.utf8);
        EXPECT_EQ(Utf8ToWide(c.utf8), c.wide);
    }
    // The form older files hold: each half of the pair in three bytes.
    EXPECT_EQ(Utf8ToWide("\xED\xA0\xBD\xED\xB8\x80"
                         "A"),
              u"\U0001F600A");
    // A lone surrogate keeps its three-byte form both ways.
    EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t(0xD83D))), "\xED\xA0\xBD");
    char buf[16];
    const char16_t units[] = {u'a', 0xD83D, 0xDE00};
    // The length goes in as bytes, 6 for three units, and the result counts the bytes written: 1
    // for the letter and 4 for the pair, with no terminator included.
    EXPECT_EQ(WideToUtf8Buffer(units, sizeof units, buf), 5u);
}

// One replacement can stand for several bytes: an overlong or out-of-range sequence with its
// continuation bytes gives a single U+FFFD, while FF and FE, which can start nothing, give one
// each. After a broken lead byte, reading resumes at the next byte, so the "(" survives. The
// zero-byte case passes a length of 5, since a std::string built from the bare literal would
// already end at the zero.
TEST(Languages, Utf8ReaderGivesReplacementsForMalformedInput) {
    struct Case {
        std::string utf8;
        std::u16string wide;
    } cases[] = {
        {"a\x80z", u"a\uFFFDz"},         // stray continuation byte
        {"a\xC3", u"a\uFFFD"},           // cut off by the end
        {"\xC3(z", u"\uFFFD(z"},         // lead without its continuation
        {"\xC0\xAF", u"\uFFFD"},         // overlong "/"
        {"\xF4\x90\x80\x80", u"\uFFFD"}, // beyond U+10FFFF
        {"\xFF\xFE", u"\uFFFD\uFFFD"},
        {std::string("ab\0cd", 5), u"ab"}, // a zero byte ends the text
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8ToWide(c.utf8), c.wide);
}

// Every high Mac Roman byte gives Apple's character (ICU's "macintosh" converter is the
// reference), and in 1252 the byte of that character where 1252 has one.
TEST(Languages, MacRomanMapsEveryHighByteToAppleCharacter) {
    // The converter for page 10000 supplies the expected values, so the test stops here if it is
    // missing instead of failing 128 times.
    ASSERT_TRUE(IsCodePageAvailable(10000));
    int32_t without1252 = 0;
    for (int b = 0x80; b <= 0xFF; ++b) {
        const char byte = static_cast<char>(b);
        const std::u16string expected = AnsiToWide(10000, std::string_view(&byte, 1));
        // An ASSERT, because expected[0] is read right after it.
        ASSERT_EQ(expected.size(), 1u);
        EXPECT_EQ(MacRomanToWide(static_cast<uint8_t>(b)), expected[0]) << std::hex << b;
        bool lossy = false;
        const std::string ansi = WideToAnsi(1252, expected, &lossy);
        if (lossy) ++without1252;
        // A character that 1252 cannot hold must become a question mark; the others must match
        // what the ordinary 1252 conversion gives.
        EXPECT_EQ(MacRomanToAnsi(std::string_view(&byte, 1)), lossy ? "?" : ansi) << std::hex << b;
    }
    // Fixes how many of the 128 high bytes have no counterpart in 1252, leaving 103 that convert
    // without loss.
    EXPECT_EQ(without1252, 25);
    // quotes, dashes, the ellipsis and the bullet
    EXPECT_EQ(MacRomanToAnsi("A\xD2\xD3\xD4\xD5\xD0\xD1\xC9\xA5\x8E\xD8"),
              "A\x93\x94\x91\x92\x96\x97\x85\x95\xE9\xFF");
    EXPECT_EQ(MacRomanToWide('A'), u'A');
    unsigned char out[1] = {0x55};
    // A length of zero must neither read the null source nor write to the output, so the marker
    // byte 0x55 has to survive.
    MacRomanToAnsi(nullptr, out, 0);
    EXPECT_EQ(out[0], 0x55);
}

// Without a canvas or without a selected font there is nothing to measure and the width is 0, so
// both cases are tested before SetFont is called. After that, the result must equal the font's own
// width for the character.
TEST(Languages, WideCharWidthMeasuresTheSelectedFont) {
    auto canvas = gdi::TCanvas::CreateImage(4, 4);
    EXPECT_EQ(GetWideCharWidth(nullptr, u'W'), 0);
    EXPECT_EQ(GetWideCharWidth(canvas.get(), u'W'), 0) << "no font selected";
    gdi::TLogFont request;
    request.FaceName = "Arial";
    // In the Win32 convention a negative height asks for the character height, without the
    // internal leading, rather than for the height of the cell.
    request.Height = -32;
    canvas->SetFont(gdi::CreateFontIndirect(request));
    EXPECT_EQ(GetWideCharWidth(canvas.get(), u'W'), canvas->Font()->CharWidthW(u'W'));
    // Comparing a wide letter with a narrow one avoids fixing pixel values that depend on the
    // installed fonts, but it does need a proportional font; in a monospaced one both widths would
    // be equal.
    EXPECT_GT(GetWideCharWidth(canvas.get(), u'W'), GetWideCharWidth(canvas.get(), u'i'));
}

} // namespace
} // namespace vel
