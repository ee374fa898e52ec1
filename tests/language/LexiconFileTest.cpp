/*
 * Builds compressed lexicon files in memory with WriteLexiconFile and decodes them with
 * TSpellcheckLexicon. A file is a 24-byte header followed by a deflated body, in which each entry
 * ends in 0x7F and may start with a byte telling how many characters it shares with the word
 * before. DecodeCompressed has to succeed before words can be looked up; FindCompressed then gives
 * a word's index in file order, or -1. The damage tests falsify header fields or the bytes of an
 * entry.
 */
#include "language/SpellcheckLexicon.h"
#include "tests/language/LexiconWriter.h"

#include <gtest/gtest.h>

using namespace vel;
using test::WriteLexiconFile;

namespace {

constexpr int32_t kEnglishUS = 1033;

// Reads the words back by index, so that one comparison covers their number, order and spelling.
std::vector<std::string> Words(const TSpellcheckLexicon& lexicon) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < lexicon.WordCount(); ++i)
        out.emplace_back(lexicon.WordAt(i));
    return out;
}

} // namespace

TEST(LexiconFile, DecodesFrontCodedWords) {
    // A first byte of 63 or less would be taken for a prefix length, so "2nd", which starts with
    // byte 50, is written behind a prefix byte of 0. "apples" shares nothing with "Apple", as the
    // prefix is compared with case, and is stored whole.
    const std::vector<std::string> words = {"1st", "2nd", "apple", "Apple", "apples", "banana"};
    TSpellcheckLexicon lexicon("x.zlx", TSpellcheckLexicon::lkCompressed, kEnglishUS);
    ASSERT_EQ(lexicon.DecodeCompressed(WriteLexiconFile(words, kEnglishUS)).Status,
              TSpellcheckLexicon::TDecodeResult::Ok);
    EXPECT_EQ(Words(lexicon), words);
    EXPECT_EQ(lexicon.Locale(), kEnglishUS);
    EXPECT_EQ(lexicon.FindCompressed("APPLES"), 4);
    EXPECT_EQ(lexicon.FindCompressed("banana"), 5);
    EXPECT_EQ(lexicon.FindCompressed("cherry"), -1);
    // The alphabet holds each character of the words once, in byte order, with A and a kept apart.
    EXPECT_EQ(lexicon.Alphabet(), "12Aabdelnpst");
}

TEST(LexiconFile, TheCaseMarkerTurnsTheFirstLetter) {
    // "Apple" then "apple" stored as prefix 5 and the own bytes [0].
    const std::string raw = std::string("\x05\x00", 2);
    TSpellcheckLexicon lexicon("x.zlx", TSpellcheckLexicon::lkCompressed, kEnglishUS);
    // The second entry takes over all five letters of "Apple"; its zero byte adds no letter but
    // flips the case of the first. The empty first raw body leaves "Apple" to be encoded as usual.
    ASSERT_EQ(lexicon
                  .DecodeCompressed(
                      WriteLexiconFile({"Apple", "apple"}, kEnglishUS, false, {}, {"", raw}))
                  .Status,
              TSpellcheckLexicon::TDecodeResult::Ok);
    EXPECT_EQ(Words(lexicon), (std::vector<std::string>{"Apple", "apple"}));
}

TEST(LexiconFile, LettersOfBothCasesShareOneRange) {
    // In code page 1252: e, \xC9 (É), \xE9 (é), f.
    const std::vector<std::string> words = {"eau", "\xC9t\xE9", "\xE9t\xE9s", "fin"};
    TSpellcheckLexicon lexicon("x.zlx", TSpellcheckLexicon::lkCompressed, kEnglishUS);
    ASSERT_EQ(lexicon.DecodeCompressed(WriteLexiconFile(words, kEnglishUS)).Status,
              TSpellcheckLexicon::TDecodeResult::Ok);
    // By byte value \xC9 and \xE9 would both come after f (0x66), yet the list has them between e
    // and f. The search must follow the same order as the file, or it would look past them.
    EXPECT_EQ(lexicon.FindCompressed("\xE9t\xE9"), 1);
    EXPECT_EQ(lexicon.FindCompressed("\xC9T\xC9S"), 2);
    EXPECT_EQ(lexicon.FindCompressed("eau"), 0);
}

TEST(LexiconFile, CorrectionEntriesCarryTheirReplacements) {
    const std::vector<std::string> words = {"alot\ta lot\tallot", "recieve\treceive", "teh\t",
                                            "the"};
    TSpellcheckLexicon lexicon("x.zlx", TSpellcheckLexicon::lkCompressed, kEnglishUS);
    ASSERT_EQ(lexicon.DecodeCompressed(WriteLexiconFile(words, kEnglishUS, true)).Status,
              TSpellcheckLexicon::TDecodeResult::Ok);
    EXPECT_EQ(lexicon.WordAt(0), "alot");
    EXPECT_TRUE(lexicon.IsCorrectionEntry(0));
    EXPECT_EQ(lexicon.Corrections(0), (std::vector<std::string>{"a lot", "allot"}));
    // "teh" has a tab with nothing behind it: still a correction entry, with one empty
    // replacement. "the" has no tab and is an ordinary word.
    EXPECT_EQ(lexicon.Corrections(2), (std::vector<std::string>{""}));
    EXPECT_FALSE(lexicon.IsCorrectionEntry(3));
}

TEST(LexiconFile, DamagedFilesFailAtTheirLimits) {
    using R = TSpellcheckLexicon::TDecodeResult;
    const std::vector<std::string> words = {"alpha", "beta", "gamma"};
    // The braces state word count, data size and body size, where -1 keeps the real value. The
    // three words take 6 + 5 + 6 = 17 bytes with their end marks, so a stated data size of 10 is
    // exceeded. In the last case a prefix of 9 follows the two-letter word "ab".
    struct Case {
        const char* name;
        std::string file;
        R::TStatus expected;
    } cases[] = {
        {"short header", std::string("\x02\x4C\xE5\xBF", 4), R::NotCompressed},
        {"another magic", std::string(40, 'x'), R::NotCompressed},
        {"more words than counted", WriteLexiconFile(words, kEnglishUS, false, {2, -1, -1}),
         R::Damaged},
        {"fewer words than counted", WriteLexiconFile(words, kEnglishUS, false, {4, -1, -1}),
         R::Damaged},
        {"more bytes than the data size", WriteLexiconFile(words, kEnglishUS, false, {-1, 10, -1}),
         R::Damaged},
        {"body larger than 64 MB", WriteLexiconFile(words, kEnglishUS, false, {-1, -1, 0x7FFFFFFF}),
         R::Damaged},
        {"body shorter than stated", WriteLexiconFile(words, kEnglishUS, false, {-1, -1, 100}),
         R::Damaged},
        {"cut stream", WriteLexiconFile(words, kEnglishUS).substr(0, 30), R::Damaged},
        {"prefix beyond the previous word",
         WriteLexiconFile({"ab", "abc"}, kEnglishUS, false, {}, {"", std::string("\x09z", 2)}),
         R::Damaged},
    };
    for (const Case& c : cases) {
        TSpellcheckLexicon lexicon("x.zlx", TSpellcheckLexicon::lkCompressed, kEnglishUS);
        EXPECT_EQ(lexicon.DecodeCompressed(c.file).Status, c.expected) << c.name;
        if (c.expected == R::Damaged) {
            // "alpha" may have been decoded before the damage was met; a failed decode must still
            // leave nothing to be found.
            EXPECT_EQ(lexicon.FindCompressed("alpha"), -1) << c.name;
        }
    }
}
