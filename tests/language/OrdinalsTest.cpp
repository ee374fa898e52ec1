// Ordinal suffixes to raise, quotation marks by style, and the French ligatures.

#include "language/Ordinals.h"

#include <gtest/gtest.h>

using namespace vel;

namespace {

// Windows-1252 text written as UTF-8 in the tests.
std::string Ansi(std::string_view utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<uint8_t>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        // Handles two-byte sequences only, five bits from the first byte and six from the second.
        // For é, C3 A9, that is (3 << 6) | 0x29 = 0xE9, which is its code in 1252 as well.
        const uint32_t code = ((c & 0x1F) << 6) | (static_cast<uint8_t>(utf8[++i]) & 0x3F);
        // The œ ligatures lie elsewhere in 1252 than in Unicode: C5 93 gives 0x153, which becomes
        // 0x9C. Other characters must have the same code in both.
        out += static_cast<char>(code == 0x153 ? 0x9C : code == 0x152 ? 0x8C : code);
    }
    return out;
}

} // namespace

TEST(Ordinals, TheLanguagesListsDecideWhichSuffixIsRaised) {
    TAutocorrectLangOptions english = DefaultAutocorrectRules(1033);
    TAutocorrectLangOptions french = DefaultAutocorrectRules(1036);
    ASSERT_FALSE(english.Ordinals.empty());
    ASSERT_FALSE(french.Ordinals.empty());
    struct Case {
        TAutocorrectLangOptions* rules;
        const char* token;
        int32_t start, length;
    } cases[] = {
        {&english, "21st", 2, 2},   {&english, "11st", 0, 0}, {&english, "11th", 2, 2},
        {&english, "112th", 3, 2},  {&english, "2nd", 1, 2},  {&english, "XIXth", 3, 2},
        {&english, "XXXIth", 0, 0}, // above 30
        {&english, "XIXTH", 0, 0},  // a suffix in capitals
        {&english, "21", 0, 0},     {&english, "st", 0, 0},   {&french, "1er", 1, 2},
        {&french, "12e", 2, 1},     {&french, "XIXe", 3, 1},  {&french, "Des", 0, 0},
        {&french, "ces", 0, 0},     {&french, "1ER", 0, 0}, // French suffixes match exactly
    };
    // "11st" is refused although it ends in "1st", because the last two digits decide; by the same
    // rule "112th" passes as a 12th. A length of 0 means no suffix, and the start is not compared
    // then.
    for (const Case& c : cases) {
        const TSuffixRange r = FindOrdinalSuffix(*c.rules, Ansi(c.token));
        EXPECT_EQ(r.Length, c.length) << c.token;
        if (c.length) {
            EXPECT_EQ(r.Start, c.start) << c.token;
        }
    }
    EXPECT_TRUE(english.OrdinalsSorted);
    // Entries such as 11th have to be tried before the shorter 1st, or the shorter ones would
    // decide for numbers ending in 11.
    EXPECT_EQ(english.Ordinals.front().size(), 4u) << "two-digit numbers first";
    // A word never corrected keeps its suffix down.
    english.OtherExceptions = {"21ST"};
    EXPECT_EQ(FindOrdinalSuffix(english, "21st").Length, 0);
    TAutocorrectLangOptions none(1031);
    EXPECT_EQ(FindOrdinalSuffix(none, "1st").Length, 0);
}

TEST(Ordinals, QuotationMarksByStyle) {
    TAutocorrectLangOptions rules(1031);
    // These are the 1252 codes of „ “ ” « ».
    const uint8_t low = 0x84, left = 0x93, right = 0x94, open = 0xAB, close = 0xBB;
    rules.Quotes = qsEnglish;
    EXPECT_TRUE(IsOpeningQuoteChar(rules, left));
    EXPECT_TRUE(IsClosingQuoteChar(rules, right));
    EXPECT_FALSE(IsClosingQuoteChar(rules, left));
    // The character that opened a quotation in the English style now closes one, so its role
    // depends on the style and not on the character alone.
    rules.Quotes = qsGerman;
    EXPECT_TRUE(IsOpeningQuoteChar(rules, low));
    EXPECT_TRUE(IsClosingQuoteChar(rules, left)); // „ “
    EXPECT_FALSE(IsOpeningQuoteChar(rules, left));
    rules.Quotes = qsGermanGuillemets;
    EXPECT_TRUE(IsOpeningQuoteChar(rules, close)); // » «
    EXPECT_TRUE(IsClosingQuoteChar(rules, open));
    // The context checks also take brackets, each on its own side only.
    EXPECT_TRUE(IsOpeningContextChar(rules, '['));
    EXPECT_TRUE(IsClosingContextChar(rules, '}'));
    EXPECT_FALSE(IsOpeningContextChar(rules, ')'));
}

TEST(Ordinals, FrenchLigatures) {
    const TAutocorrectLangOptions french(1036);
    struct Case {
        const char *text, *ligated;
    } cases[] = {
        {"coeur", "cœur"},          {"moelle", "moelle"}, // doubled l after "oe"
        {"loess", "lœss"},          {"coexister", "coexister"},
        {"Coexister", "Coexister"}, {"ex aequo\tCOEUR", "ex æquo\tCŒUR"},
    };
    // Words are judged one by one, with spaces and tabs kept between them, and a pair in capitals
    // gives the capital ligature.
    for (const Case& c : cases)
        EXPECT_EQ(ApplyLigatures(french, Ansi(c.text)), Ansi(c.ligated)) << c.text;
    // The case of the added e follows the letter behind it: Œuvre becomes Oeuvre, but ŒUVRE
    // becomes OEUVRE.
    struct Back {
        const char *word, *expanded;
    } back[] = {{"Œuvre", "Oeuvre"}, {"ŒUVRE", "OEUVRE"}, {"cœur", "coeur"}, {"æ", "ae"}};
    for (const Back& b : back) {
        // ExpandLigatures changes the word in place, hence the copy, and returns whether it found
        // anything to expand.
        std::string word = Ansi(b.word);
        EXPECT_TRUE(ExpandLigatures(french, word)) << b.word;
        EXPECT_EQ(word, Ansi(b.expanded));
    }
    std::string plain = "coeur";
    EXPECT_FALSE(ExpandLigatures(french, plain));
}
