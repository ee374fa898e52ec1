/*
 * Runs the spellchecker against tiny Hunspell dictionaries that the fixture writes to disk, so
 * that words, files and message boxes are all under the test's control. A typical test builds a
 * checker from a word list, starts it, adds user words or lexicons, checks words and then reads
 * the files back to see exactly what was stored. Words reach the checker in code page 1252 while
 * the dictionaries are UTF-8, which explains escapes such as \x92 in the literals. The option
 * flags and the default message box are shared by the whole process, so the fixture sets them up
 * before a test and puts the flags back after it. The last test needs no files and calls the
 * letter-case functions directly.
 */
#include "language/Spellcheck.h"
#include "core/Settings.h"
#include "language/SpellcheckManager.h"
#include "language/WordForms.h"
#include "platform/system/Files.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vel;
namespace fs = std::filesystem;

namespace {

constexpr int32_t kEnglishUS = 1033;

// A folder of its own per test, with tiny Hunspell dictionaries written into it.
class SpellcheckFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite and test name make the folder unique, so tests run side by side don't meet in it.
        // The closing slash lets the tests append file names directly.
        folder = std::string(VELMORAN_TEST_OUTPUT) + "/spell/" + info->test_suite_name() + "." +
                 info->name() + "/";
        // Leftovers of an earlier run would change results: an old "My Dictionary 1.tlx" would
        // push the next new user dictionary to number 2.
        fs::remove_all(folder);
        fs::create_directories(folder);
        savedFlags = Options().SpellcheckFlags2;
        Options().SpellcheckFlags2 = soCaseCompatible;
        // Tests count the questions asked, so those of an earlier test must not be in the list.
        DefaultMessageBox().Asked.clear();
        DefaultMessageBox().Answers.clear();
    }
    void TearDown() override { Options().SpellcheckFlags2 = savedFlags; }

    // A dictionary of the words (UTF-8); "SFX" rules give the plural -s.
    std::string Dictionary(const std::string& stem, const std::vector<std::string>& words) {
        // The suffix rule strips nothing (0) and appends "s" to any stem (.), for entries flagged
        // /S: "cat/S" accepts both "cat" and "cats". TRY lists the letters Hunspell tries when it
        // makes suggestions.
        WriteFileAtomic(folder + stem + ".aff", "SET UTF-8\nTRY esiarntolcdugmphbyfvkwz\n"
                                                "SFX S Y 1\nSFX S 0 s .\n");
        // A .dic file begins with its number of entries, 11 for kWords; the words follow one to a
        // line.
        std::string dic = std::to_string(words.size()) + "\n";
        for (const std::string& w : words)
            dic += w + "\n";
        // The caller gets the .dic path alone. The .aff has to lie beside it under the same stem,
        // because the checker needs both.
        WriteFileAtomic(folder + stem + ".dic", dic);
        return folder + stem + ".dic";
    }
    // Makes a started checker with no user dictionary. The en.vsc path is just a name at this
    // point; nothing here writes that file.
    std::unique_ptr<TSpellchecker> English(const std::vector<std::string>& words) {
        auto checker = TSpellchecker::ForHunspellDictionary(folder + "en.vsc", kEnglishUS,
                                                            Dictionary("en_US", words), nullptr);
        // EXPECT and not ASSERT: an ASSERT returns without a value, which a function with a result
        // can't do.
        EXPECT_TRUE(checker->Start());
        return checker;
    }

    std::string folder;
    uint16_t savedFlags = 0;
};

// The S flag is on "cat" alone, so no other word here has a plural by rule. "John" is entered with
// its capital, which makes "john" an error.
const std::vector<std::string> kWords = {"the",    "cat/S", "sat",  "on",    "mat", "John",
                                         "colour", "don't", "well", "known", "e.g."};

} // namespace

TEST_F(SpellcheckFiles, WordsPassThroughTheCheckPipeline) {
    auto checker = English(kWords);
    struct Case {
        const char* word;
        uint16_t options;
        TSpellResult expected;
    } cases[] = {
        {"cat", 0, srCorrect},
        {"cats", 0, srCorrect}, // the affix rule
        {"caat", 0, srMisspelt},
        {"Cat", 0, srCorrect},
        {"CAT", 0, srCorrect},
        {"john", 0, srMisspelt}, // a name keeps its capital
        {"John's", 0, srCorrect},
        {"JOHN'S", 0, srCorrect},
        {"John'S", 0, srMisspelt},
        {"John\x92s", 0, srCorrect}, // the typographic apostrophe
        {"XIV", 0, srCorrect},       // a Roman numeral
        {"MMMM", 0, srMisspelt},     // 4000 is beyond the Roman rule
        {"&", 0, srCorrect},
        {"1.5-2", 0, srCorrect}, // numbers are always let through
        {"A4", 0, srMisspelt},
        {"A4", soIgnoreWithNumbers, srCorrect},
        {"Xyzzy", soIgnoreCapitalized, srCorrect},
        {"XYZZY", soIgnoreAllCaps, srCorrect},
        {"iPxd", soIgnoreMixedCase, srCorrect},
        {"iPxd", 0, srMisspelt},
    };
    for (const Case& c : cases) {
        // The flags are set anew for each row, so an ignore option can't leak into the next one:
        // "iPxd" passes with soIgnoreMixedCase and fails in the row after it. One checker serves
        // all rows, so it has to follow option changes while running. The cast is needed because |
        // yields an int.
        Options().SpellcheckFlags2 = static_cast<uint16_t>(soCaseCompatible | c.options);
        EXPECT_EQ(checker->CheckWord(c.word, false, nullptr), c.expected) << c.word;
    }
}

// The same vector goes through all three calls, and its first element is compared each time, so a
// call must not leave older answers in front of its own.
TEST_F(SpellcheckFiles, SuggestionsComeFromTheDictionaryAndKeepTheTypedApostrophe) {
    auto checker = English(kWords);
    std::vector<std::string> suggestions;
    EXPECT_EQ(checker->CheckWord("caat", false, &suggestions), srMisspelt);
    ASSERT_FALSE(suggestions.empty());
    EXPECT_EQ(suggestions[0], "cat");
    EXPECT_EQ(checker->CheckWord("John'S", false, &suggestions), srMisspelt);
    ASSERT_FALSE(suggestions.empty());
    EXPECT_EQ(suggestions[0], "John's");
    // The typed word has the apostrophe 0x92, and the suggestion must carry it too, although the
    // dictionary knows no such form: "cxt" is corrected to "cat" and the ending comes back as
    // typed.
    checker->CheckWord("cxt\x92s", false, &suggestions);
    ASSERT_FALSE(suggestions.empty());
    EXPECT_EQ(suggestions[0], "cat\x92s");
}

// "Xyzzy" is correct only because of the ignore option. In the cache it would stay correct after
// the option is switched off, so the count must remain 0. "sat" is in the dictionary and brings it
// to 1.
TEST_F(SpellcheckFiles, OnlyWordsFoundCorrectEnterTheCache) {
    auto checker = English(kWords);
    Options().SpellcheckFlags2 = soCaseCompatible | soIgnoreCapitalized;
    EXPECT_EQ(checker->CheckWord("Xyzzy", true, nullptr), srCorrect);
    EXPECT_EQ(checker->CachedWordCount(), 0u);
    EXPECT_EQ(checker->CheckWord("sat", true, nullptr), srCorrect);
    EXPECT_EQ(checker->CachedWordCount(), 1u);
    checker->ClearCaches();
    EXPECT_EQ(checker->CachedWordCount(), 0u);
}

TEST_F(SpellcheckFiles, AHunspellCheckerNeedsBothOfItsFiles) {
    // Hunspell makes a handle for missing files that rejects every word.
    const std::string dic = Dictionary("en_US", kWords);
    fs::remove(folder + "en_US.aff");
    auto checker =
        TSpellchecker::ForHunspellDictionary(folder + "en.vsc", kEnglishUS, dic, nullptr);
    EXPECT_FALSE(checker->Start());
    // A failed start must also leave the checker reporting itself as not started.
    EXPECT_FALSE(checker->Started());
}

// The engine name is compared with case: "hunspell" selects Hunspell, while "Hunspell" and an
// empty name do not. The lexicon paths come out the same in all three rows.
TEST_F(SpellcheckFiles, TheDescriptionFileChoosesEngineAndLexicons) {
    const std::string dic = Dictionary("en_US", kWords);
    struct Case {
        const char* engine;
        bool hunspell;
    } cases[] = {{"hunspell", true}, {"Hunspell", false}, {"", false}};
    for (const Case& c : cases) {
        WriteFileAtomic(folder + "x.vsc",
                        std::string("[General]\nLanguage=1033\nEngine=") + c.engine +
                            "\n[Fixed Lexicons]\nCount=1\nLexicon1=" + dic +
                            "\n[Editable Lexicons]\nCount=1\nLexicon1=../../mine.tlx\n");
        TSpellchecker checker(folder + "x.vsc");
        // Loading reads the description without starting the engine, so it succeeds although
        // mine.tlx is never written.
        ASSERT_TRUE(checker.LoadConfiguration());
        EXPECT_EQ(checker.IsHunspell(), c.hunspell) << c.engine;
        EXPECT_EQ(checker.Language(), kEnglishUS);
        ASSERT_EQ(checker.FixedLexicons().size(), 1u);
        EXPECT_EQ(checker.FixedLexicons()[0], dic); // a system dictionary by absolute path
        // Any other lexicon is a file of the spellcheck folder, whatever folder it names.
        ASSERT_EQ(checker.EditableLexicons().size(), 1u);
        EXPECT_EQ(checker.EditableLexicons()[0], folder + "mine.tlx");
    }
    // Both entries name the same existing dictionary, so the refusal is about having two fixed
    // lexicons under Hunspell, not about a missing file.
    TSpellchecker twoFixed(folder + "two.vsc");
    WriteFileAtomic(folder + "two.vsc",
                    "[General]\nLanguage=1033\nEngine=hunspell\n[Fixed Lexicons]\n"
                    "Count=2\nLexicon1=" +
                        dic + "\nLexicon2=" + dic + "\n");
    EXPECT_FALSE(twoFixed.Start());
}

TEST_F(SpellcheckFiles, UserWordsAreWrittenAtOnceAndKeptAcrossRestarts) {
    auto checker = English(kWords);
    EXPECT_EQ(checker->CheckWord("Velmoran", false, nullptr), srMisspelt);
    // With -1 no lexicon is chosen; as there is none yet, the checker creates one. An index such
    // as 0 picks an editable lexicon already present.
    ASSERT_TRUE(checker->AddUserWord("Velmoran", -1));
    EXPECT_EQ(checker->CheckWord("Velmoran", false, nullptr), srCorrect);
    EXPECT_EQ(checker->CheckWord("velmoran", false, nullptr), srMisspelt); // case-compatible
    ASSERT_EQ(checker->EditableLexicons().size(), 1u);
    EXPECT_EQ(checker->EditableLexicons()[0], folder + "My Dictionary 1.tlx");
    // Read while the checker is still running, which shows that the word doesn't wait for Stop.
    // The last word has no line end after it.
    EXPECT_EQ(ReadWholeFile(folder + "My Dictionary 1.tlx"), "Velmoran");
    // The next new dictionary takes the next free number.
    EXPECT_EQ(checker->GetNewUserLexiconFileName(), folder + "My Dictionary 2.tlx");
    // Changed, the checker writes its description file, which names the system dictionary.
    checker.reset();
    // This checker gets nothing but the description's path, so engine, dictionary and user lexicon
    // must all come from what the first one wrote.
    TSpellchecker again(folder + "en.vsc");
    ASSERT_TRUE(again.Start());
    EXPECT_TRUE(again.IsHunspell());
    EXPECT_EQ(again.CheckWord("Velmoran", false, nullptr), srCorrect);
}

TEST_F(SpellcheckFiles, ExclusionEntriesMakeDictionaryWordsMisspelt) {
    // A leading "-" excludes a word and "#" starts a comment. "colour" is in kWords, so the
    // exclusion has to win over the dictionary; "flavour" is not, so it can be correct only
    // through this file.
    WriteFileAtomic(folder + "mine.tlx", "# my words\r\n-colour\r\nflavour\r\n");
    auto checker = English(kWords);
    checker->AddLexicon(folder + "mine.tlx", luEditable);
    std::vector<std::string> suggestions;
    EXPECT_EQ(checker->CheckWord("colour", false, &suggestions), srMisspelt);
    // Neither the excluded word nor its raw entry with the minus may be offered as a correction.
    for (const std::string& s : suggestions)
        EXPECT_TRUE(s != "colour" && s != "-colour") << s;
    EXPECT_EQ(checker->CheckWord("flavour", false, nullptr), srCorrect);
    // Only the comment line was dropped: the file is not rewritten without it.
    checker->Stop();
    EXPECT_EQ(ReadWholeFile(folder + "mine.tlx"), "# my words\r\n-colour\r\nflavour\r\n");
}

TEST_F(SpellcheckFiles, AUtf8WordListStaysUtf8) {
    WriteFileAtomic(folder + "mine.tlx", "caf\xC3\xA9\n");
    auto checker = English(kWords);
    checker->AddLexicon(folder + "mine.tlx", luEditable);
    EXPECT_EQ(checker->CheckWord("caf\xE9", false, nullptr), srCorrect); // code page 1252
    ASSERT_TRUE(checker->AddUserWord("na\xEFve", 0));
    // The new word is converted before saving: 0xEF in code page 1252 becomes C3 AF. The rewrite
    // also turns the file's LF into CR LF and leaves out the final line end.
    EXPECT_EQ(ReadWholeFile(folder + "mine.tlx"), "caf\xC3\xA9\r\nna\xC3\xAFve");
}

TEST_F(SpellcheckFiles, AnUnwritableUserDictionaryKeepsItsWords) {
    auto checker = English(kWords);
    checker->AddLexicon(folder + "locked/mine.tlx", luEditable); // its folder does not exist
    ASSERT_FALSE(DefaultMessageBox().Asked.empty());             // loading it asked
    // Cleared so that the count below covers the failed write alone, not the failed load.
    DefaultMessageBox().Asked.clear();
    // Adding succeeds even though the file can't be written: the word counts from memory, and the
    // user is told of the failure once.
    ASSERT_TRUE(checker->AddUserWord("Velmoran", 0));
    ASSERT_EQ(DefaultMessageBox().Asked.size(), 1u);
    EXPECT_EQ(DefaultMessageBox().Asked[0].Text,
              "Error writing file \"" + folder + "locked/mine.tlx\".");
    EXPECT_EQ(checker->CheckWord("Velmoran", false, nullptr), srCorrect);
}

// Ignored words live in the running checker, not in a file. Reload has to carry them over, whereas
// Stop followed by Start begins without them.
TEST_F(SpellcheckFiles, ReloadKeepsIgnoredWordsAndStopForgetsThem) {
    auto checker = English(kWords);
    checker->IgnoreWord("Xyzzy");
    EXPECT_EQ(checker->CheckWord("Xyzzy", false, nullptr), srCorrect);
    checker->Reload();
    EXPECT_EQ(checker->CheckWord("Xyzzy", false, nullptr), srCorrect);
    checker->Stop();
    ASSERT_TRUE(checker->Start());
    EXPECT_EQ(checker->CheckWord("Xyzzy", false, nullptr), srMisspelt);
}

TEST_F(SpellcheckFiles, ChangeAllPairsAnswerWithTheirReplacement) {
    auto checker = English(kWords);
    checker->AddChangeAllPair("teh", "the");
    std::vector<std::string> suggestions;
    EXPECT_EQ(checker->CheckWord("teh", false, &suggestions), srChangeAll);
    // The whole list is compared: the replacement stands alone, with no dictionary suggestions
    // after it.
    EXPECT_EQ(suggestions, std::vector<std::string>{"the"});
    checker->ClearChangeAll();
    EXPECT_EQ(checker->CheckWord("teh", false, nullptr), srMisspelt);
}

TEST_F(SpellcheckFiles, TheDictionaryGivesWordsTheirCapitals) {
    auto checker = English({"the", "Paris", "NASA", "iPod"});
    // With this option CheckWord accepts any capitalized word, so the look-up of case forms must
    // not take that acceptance as proof that a word is known.
    Options().SpellcheckFlags2 = soCaseCompatible | soIgnoreCapitalized;
    EXPECT_EQ(checker->GetWordCaseForm("paris"), "Paris");
    EXPECT_EQ(checker->GetWordCaseForm("PARIS"), "Paris");
    EXPECT_EQ(checker->GetWordCaseForm("The"), "the");
    EXPECT_EQ(checker->GetWordCaseForm("nasa"), "NASA");
    EXPECT_EQ(checker->GetWordCaseForm("ipod"), "iPod"); // the first suggestion
    // An unknown word keeps the form with the fewest capitals it was asked with; the ignore
    // option does not make it known.
    EXPECT_EQ(checker->GetWordCaseForm("XYzzy"), "XYzzy");
    // The order of these calls matters, as the form with fewest capitals is remembered. "Xyzzy"
    // (one) replaces "XYzzy" (two), "XYZZY" (five) is answered with the remembered "Xyzzy", and
    // "xyzzy" (none) then replaces that.
    EXPECT_EQ(checker->GetWordCaseForm("Xyzzy"), "Xyzzy");
    EXPECT_EQ(checker->GetWordCaseForm("XYZZY"), "Xyzzy");
    EXPECT_EQ(checker->GetWordCaseForm("xyzzy"), "xyzzy");
    // A changed dictionary forgets the answers.
    ASSERT_TRUE(checker->AddUserWord("Xyzzy", -1));
    checker->ClearCaches();
    EXPECT_EQ(checker->GetWordCaseForm("xyzzy"), "Xyzzy");
}

TEST_F(SpellcheckFiles, LigaturesAreCheckedWrittenOut) {
    auto checker = English({"the", "encyclopaedia", "oeuvre"});
    // 0xE6 is the ae ligature in code page 1252. The literal is split because the "d" that follows
    // is a hex digit and would be read as part of the escape.
    EXPECT_EQ(checker->CheckWord("encyclop\xE6"
                                 "dia",
                                 true, nullptr),
              srCorrect);
    EXPECT_EQ(checker->CheckWord("\x8Cuvre", true, nullptr), srCorrect);
    // The plural has no entry and no S flag, so it fails: a ligature is written out and looked up,
    // not simply let through.
    EXPECT_EQ(checker->CheckWord("\x9Cuvres", true, nullptr), srMisspelt);
}

// Hyphens and apostrophes divide a word into parts, and one capitalized part is enough:
// "mother-In-law" counts through "In". A capital inside a part, as in "McDonald", makes the case
// irregular.
TEST(WordForms, CaseClasses) {
    struct Case {
        const char* word;
        bool capitalizedPart, irregular;
        // 0 is all lower case, 1 has a capitalized part, 2 is irregular and 3 is all capitals.
        // Class 3 sets neither of the two flags.
        int32_t caseClass;
    } cases[] = {
        {"paris", false, false, 0},        {"Paris", true, false, 1},
        {"PARIS", false, false, 3},        {"iPod", false, true, 2},
        {"McDonald", false, true, 2},      {"O'Neil", true, false, 1},
        {"mother-In-law", true, false, 1}, {"\xC9t\xE9", true, false, 1}, // Été in 1252
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HasCapitalizedPart(kEnglishUS, c.word), c.capitalizedPart) << c.word;
        EXPECT_EQ(HasIrregularCase(kEnglishUS, c.word), c.irregular) << c.word;
        EXPECT_EQ(GetCaseClass(kEnglishUS, c.word), c.caseClass) << c.word;
    }
}
