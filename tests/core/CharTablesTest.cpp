/*
 * Builds the shared character tables and probes single entries on both sides of each rule, then
 * checks the word and ordinal helpers for spelling. The tables are global and mutable:
 * BuildCharacterTables fills them, and the two quote functions then change entries in place, so
 * each table test starts with a build of its own. The spelling test makes no such call and works
 * from a string and a language id.
 */
#include "core/CharTables.h"
#include "core/SpellingText.h"

#include <gtest/gtest.h>

using namespace vel;

TEST(CharTables, WordDelimitersAndApostropheSwitch) {
    BuildCharacterTables();
    for (int c : {2, 15, 17, 32, 33, 44, 46, 63, 64, 91, 126, 128, 132, 147, 187})
        EXPECT_EQ(WordDelimiters[c], 1) << c;
    for (int c : {16, 18, 38, 39, 48, 65, 96, 145, 146, 161, 192, 255})
        EXPECT_EQ(WordDelimiters[c], 0) << c;
    EXPECT_EQ(WordDelimitersNoBlank[32], 0);
    EXPECT_EQ(WordDelimitersNoBlank[33], 1);

    // Flips the four entries that were 0 after the build, in both tables at once; the switch back
    // is checked at 39.
    TreatQuotesAsDelimiters();
    for (int c : {39, 96, 145, 146}) {
        EXPECT_EQ(WordDelimiters[c], 1);
        EXPECT_EQ(WordDelimitersNoBlank[c], 1);
    }
    TreatQuotesAsWordChars();
    EXPECT_EQ(WordDelimiters[39], 0);

    // The flag adds the inverted marks. The plain build afterwards has to clear 191 again, so a
    // rebuild must also reset entries, not just set them.
    BuildCharacterTables(true);
    EXPECT_EQ(WordDelimiters[191], 1) << "Spanish inverted marks";
    EXPECT_EQ(OpeningPunctuation[161], 1);
    BuildCharacterTables();
    EXPECT_EQ(WordDelimiters[191], 0);
}

TEST(CharTables, DerivedSetsAndMaps) {
    BuildCharacterTables();
    EXPECT_EQ(NarrowOpeningPunctuation[36], 0);
    EXPECT_EQ(NarrowOpeningPunctuation[40], 1);
    EXPECT_EQ(NarrowClosingPunctuation[61], 1);
    EXPECT_EQ(NarrowClosingPunctuation[33], 0);
    EXPECT_EQ(RtfPlainChars['\\'], 0);
    EXPECT_EQ(RtfPlainChars['a'], 1);
    EXPECT_EQ(RtfPlainChars[160], 0);
    EXPECT_EQ(LowerCaseMap['Q'], 'q');
    // LowerCaseMap passes a character it does not fold through unchanged, while LetterMap gives 0
    // for a non-letter such as '5'.
    EXPECT_EQ(LowerCaseMap[196], 196);
    EXPECT_EQ(LetterMap['Q'], 'q');
    EXPECT_EQ(LetterMap['5'], 0);
    EXPECT_EQ(HexDigitValues['b'], 11);
    EXPECT_EQ(HexDigitValues['F'], 15);
    EXPECT_EQ(HexDigitValues['g'], 255);
    EXPECT_EQ(SpecialDisplayChars[2], 182);
    EXPECT_EQ(InputToSpecialCode[11], 7);
    EXPECT_EQ(InputToSpecialCode[160], 12);

    // Single-byte codes and UTF-16 units meet in one code: 150 and 0x2013 both give 15, 173 and
    // 0x2011 both give 13. 255 means no special code.
    struct {
        char16_t unit;
        uint8_t code;
    } cases[] = {{9, 9},       {150, 15},    {0x2013, 15}, {0x2014, 14}, {160, 12}, {173, 13},
                 {0x2011, 13}, {0x2002, 19}, {0x2003, 20}, {0x2005, 21}, {'a', 255}};
    for (auto c : cases)
        EXPECT_EQ(CharToSpecialCode(c.unit), c.code) << int(c.unit);
}

TEST(SpellingText, ApostrophesContractionsAndOrdinals) {
    EXPECT_TRUE(IsElisionLanguage(0x040C));
    EXPECT_TRUE(IsElisionLanguage(0x0810)); // Italian (Switzerland)
    EXPECT_FALSE(IsElisionLanguage(0x0409));

    // The possessive ending is cut off and "we're" shrinks to "we", but "don't" stays whole. Where
    // \x92 is kept inside a word, it comes back as a plain apostrophe.
    EXPECT_EQ(NormalizeSpellingWord("John\x92s", 0x0409), "John");
    EXPECT_EQ(NormalizeSpellingWord("don't", 0x0409), "don't");
    EXPECT_EQ(NormalizeSpellingWord("we're", 0x0809), "we");
    EXPECT_EQ(NormalizeSpellingWord("aujourd\x92hui", 0x040C), "aujourd'hui");
    EXPECT_EQ(NormalizeSpellingWord("line\rend", 0x0407), "line-end");

    std::string_view number, suffix;
    // The token is split where the digits end. Both output pointers may be null or left out, and
    // the last flag admits Roman numerals such as XX.
    EXPECT_TRUE(SplitOrdinalToken("21st", &number, &suffix));
    EXPECT_EQ(number, "21");
    EXPECT_EQ(suffix, "st");
    EXPECT_FALSE(SplitOrdinalToken("21"));
    EXPECT_FALSE(SplitOrdinalToken("st"));
    EXPECT_FALSE(SplitOrdinalToken("3.5"));
    EXPECT_FALSE(SplitOrdinalToken("XXe"));
    EXPECT_TRUE(SplitOrdinalToken("XXe", nullptr, nullptr, true));
}
