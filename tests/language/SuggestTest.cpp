#include "language/Suggest.h"

#include "core/Settings.h"
#include "language/Spellcheck.h"
#include "language/WordForms.h"
#include "platform/system/Files.h"
#include "tests/language/LexiconWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace vel;
namespace fs = std::filesystem;

namespace {

constexpr int32_t kSuggestEnglish = 1033, kSuggestFrench = 1036;

// Tiny Hunspell dictionaries and a user word list, written per test. The words that only
// the user list holds cannot come from Hunspell's own list: a suggestion of one of them
// comes from our rules.
class SuggestionFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = std::string(VELMORAN_TEST_OUTPUT) + "/suggest/" + info->test_suite_name() + "." +
                 info->name() + "/";
        fs::remove_all(folder);
        fs::create_directories(folder);
        savedFlags = Options().SpellcheckFlags2;
        Options().SpellcheckFlags2 = soCaseCompatible;
    }
    void TearDown() override { Options().SpellcheckFlags2 = savedFlags; }

    // `hunspellWords` in UTF-8; `userWords` in the language's code page (1252).
    std::unique_ptr<TSpellchecker> Checker(int32_t language, const std::string& stem,
                                           const std::vector<std::string>& hunspellWords,
                                           const std::vector<std::string>& userWords) {
        WriteFileAtomic(folder + stem + ".aff", "SET UTF-8\nTRY esiarntolcdugmphbyfvkwz\n");
        std::string dic = std::to_string(hunspellWords.size()) + "\n";
        for (const std::string& w : hunspellWords)
            dic += w + "\n";
        WriteFileAtomic(folder + stem + ".dic", dic);
        auto checker = TSpellchecker::ForHunspellDictionary(folder + stem + ".vsc", language,
                                                            folder + stem + ".dic", nullptr);
        EXPECT_TRUE(checker->Start());
        std::string list;
        for (const std::string& w : userWords)
            list += w + "\r\n";
        WriteFileAtomic(folder + stem + ".tlx", list);
        checker->AddLexicon(folder + stem + ".tlx", luEditable);
        return checker;
    }
    std::unique_ptr<TSpellchecker> English() {
        return Checker(kSuggestEnglish, "en_US", {"a", "end", "start", "say", "hello", "sat"},
                       {"the", "lot", "photograph", "basically", "time", "foo", "ness", "o'clock",
                        "cat", "bat", "eat", "fat", "hat", "mat", "oat", "pat", "rat", "vat",
                        "unhappy"});
    }
    static std::vector<std::string> Suggestions(TSpellchecker& checker, const std::string& word) {
        std::vector<std::string> list;
        EXPECT_EQ(checker.CheckWord(word, false, &list), srMisspelt) << word;
        return list;
    }
    static bool Holds(const std::vector<std::string>& list, const std::string& s) {
        return std::find(list.begin(), list.end(), s) != list.end();
    }

    std::string folder;
    uint16_t savedFlags = 0;
};

TEST_F(SuggestionFiles, EditRulesProposeWordsOfTheLexicons) {
    auto checker = English();
    struct Case {
        const char* word;
        const char* expected; // among the suggestions
        const char* absent;   // never among them ("" none)
    } cases[] = {
        {"teh", "the", ""},                  // exchanged letters
        {"hte", "the", ""},                  //
        {"eht", "the", ""},                  // a triple written backwards
        {"alot", "a lot", ""},               // two words run together
        {"fooness", "", "foo ness"},         // "ness" is no word of its own
        {"o'clockcat", "", "o'clock cat"},   // an apostrophe: never split
        {"end.Start", "end. Start", ""},     // a missing space after a period
        {"end.start", "end. Start", ""},     // the new sentence gets its capital
        {"xiv", "XIV", ""},                  // a Roman numeral
        {"Fotograph", "Photograph", ""},     // "ph" written lower-case, capitalised at the end
        {"basicly", "basically", ""},        // an English ending
        {"Dishappy", "Unhappy", ""},         // another negation prefix
        {"halftime", "half-time", ""},       // after a prefix: hyphenated...
        {"halftime", "half time", ""},       // ... and spaced
        {"saay", "say", ""},                 // a letter too many
        {"say\"hello", "say \x93hello", ""}, // a quote: the opening one with a space before
        {"say\"hello", "say\x94 hello", ""}, // and the closing one with a space after
        {"say!hello", "say! Hello", ""},     //
        {"say(hello", "say (hello", ""},     //
        {"TEH", "THE", ""},                  // all capitals
    };
    for (const Case& c : cases) {
        const std::vector<std::string> list = Suggestions(*checker, c.word);
        if (*c.expected) {
            EXPECT_TRUE(Holds(list, c.expected)) << c.word << " -> " << c.expected;
        }
        if (*c.absent) {
            EXPECT_FALSE(Holds(list, c.absent)) << c.word << " -> " << c.absent;
        }
        EXPECT_LE(list.size(), MAX_SUGGESTIONS) << c.word;
    }
}

TEST_F(SuggestionFiles, AllCapsWordsGetAllCapsSuggestions) {
    auto checker = English();
    const std::vector<std::string> list = Suggestions(*checker, "XAT");
    ASSERT_FALSE(list.empty());
    for (const std::string& s : list)
        EXPECT_TRUE(IsAllUpperCase(kSuggestEnglish, s)) << s;
}

TEST_F(SuggestionFiles, AtMostSixSuggestionsAndNoDuplicates) {
    auto checker = English();
    // Eleven words of the user list are one letter from "xat".
    const std::vector<std::string> list = Suggestions(*checker, "xat");
    EXPECT_EQ(list.size(), MAX_SUGGESTIONS);
    std::vector<std::string> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

TEST_F(SuggestionFiles, WordsTheUserWritesOftenComeFirst) {
    auto checker = English();
    // "tab" comes from an exchange of two letters, before "bat" from the triple rule.
    ASSERT_TRUE(checker->AddUserWord("tab", 0));
    std::vector<std::string> list = Suggestions(*checker, "tba");
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list[0], "tab");
    EXPECT_EQ(list[1], "bat");
    for (int32_t i = 0; i < 3; ++i)
        checker->CountCollectedWord("bat");
    list = Suggestions(*checker, "tba");
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list[0], "bat");
    EXPECT_EQ(list[1], "tab");
}

TEST_F(SuggestionFiles, FrenchWordsGetTheirAccents) {
    // "été" only in the user list (code page 1252), the others in Hunspell's dictionary.
    auto checker = Checker(kSuggestFrench, "fr_FR", {"élève", "éèeeeee"}, {"\xE9t\xE9"});
    struct Case {
        const char* word;
        const char* expected;
    } cases[] = {
        {"ete", "\xE9t\xE9"},
        {"Ete", "\xC9t\xE9"},
        {"ETE", "\xC9T\xC9"},
        {"eleve", "\xE9l\xE8ve"},
        {"Eleve", "\xC9l\xE8ve"},
        // Seven "e": only the first four branch, 625 variants instead of 78,125.
        {"eeeeeee", "\xE9\xE8"
                    "eeeee"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> list = Suggestions(*checker, c.word);
        EXPECT_TRUE(Holds(list, c.expected)) << c.word << " -> " << c.expected;
        EXPECT_LE(checker->LastSuggestStats().AccentVariants,
                  static_cast<int32_t>(MAX_ACCENT_VARIANTS))
            << c.word;
    }
}

TEST_F(SuggestionFiles, OwnLexiconsGiveTheirCorrectionsFirst) {
    // A checker of our own engine over a compressed lexicon with correction entries.
    WriteFileAtomic(folder + "own.zlx",
                    test::WriteLexiconFile({"a", "alot\ta lot\tallot", "cat", "cathat\tcat-hat",
                                            "hat", "lot", "recieve\treceive", "teh\t", "the"},
                                           kSuggestEnglish, true));
    WriteFileAtomic(folder + "own.vsc", "[General]\nLanguage=1033\n[Fixed Lexicons]\nCount=1\n"
                                        "Lexicon1=own.zlx\n");
    TSpellchecker checker(folder + "own.vsc");
    ASSERT_TRUE(checker.Start());
    struct Case {
        const char* word;
        std::vector<std::string> expected; // the whole list
    } cases[] = {
        {"alot", {"a lot", "allot", "lot"}},
        {"cathat", {"cat-hat"}}, // no split beside a correction
        {"Recieve", {"Receive"}},
        {"teh", {"the"}}, // a correction without replacement proposes nothing
        {"xat", {"cat", "hat"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Suggestions(checker, c.word), c.expected) << c.word;
}

TEST(SuggestAccents, VariantsComeInOrderWithinTheCap) {
    const std::vector<std::string> three = FrenchAccentVariants("ete");
    ASSERT_EQ(three.size(), 25u); // 5 × 5
    EXPECT_EQ(three.front(), "\xEBt\xEB");
    EXPECT_EQ(three[1], "\xEBt\xEA"); // the last vowel varies fastest
    EXPECT_EQ(three.back(), "ete");
    EXPECT_TRUE(FrenchAccentVariants("xyz").empty());
    // Seven "e" would give 5^7 = 78,125; four of them branch (625), the rest stay.
    const std::vector<std::string> seven = FrenchAccentVariants("eeeeeee");
    EXPECT_EQ(seven.size(), 625u);
    EXPECT_EQ(seven.back(), "eeeeeee");
    for (const std::string& v : seven)
        EXPECT_TRUE(v.ends_with("eee")) << v;
    // Only the first seven vowels branch at all: 2^7 with eight "o".
    EXPECT_EQ(FrenchAccentVariants("oooooooo").size(), 128u);
    EXPECT_EQ(StripCapitalAccents("\xC9T\xC9 \xE9t\xE9 \xC0 \xD4"), "ETE \xE9t\xE9 A O");
}

TEST_F(SuggestionFiles, AQuoteSplitFollowsTheNearestQuoteAroundTheWord) {
    auto checker = English();
    struct Case {
        const char* paragraph; // the word "say"hello" at offset 4
        const char* expected;
    } cases[] = {
        {"He: say\"hello now", "say \x93hello"},       // no quote around
        {"\"Hi say\"hello now", "say \"hello"},        // a straight quote before
        {"\x93Hi say\"hello \" now", "say \x93hello"}, // the nearer one before decides
        {"Hi: say\"hello \"now\"", "say \"hello"},     // a straight quote after
    };
    for (const Case& c : cases) {
        checker->SetReportedWord(c.paragraph, 4, 9);
        const std::vector<std::string> list = Suggestions(*checker, "say\"hello");
        EXPECT_TRUE(Holds(list, c.expected)) << c.paragraph;
    }
    checker->SetReportedWord({}, 0, 0);
}

} // namespace
