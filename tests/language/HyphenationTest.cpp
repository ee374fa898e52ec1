/*
 * Tests hyphenation from the installed patterns and from the user's own ones. A break point is the
 * number of characters in front of a break, so {2, 6} means hy-phen-ation. A THyphManager takes a
 * language id and a word, and hands out one TLangHyphData for all variants of a primary language;
 * the later tests fill its UserPatterns, save them through a registry or ini storage and read them
 * back with a second manager. The helpers that turn typed text and files into patterns are tested
 * without a manager.
 */
#include "language/Hyphenation.h"

#include <gtest/gtest.h>

using namespace vel;

namespace {

std::vector<int32_t> Points(THyphManager& manager, int32_t language, std::string_view word) {
    // The 99 makes an early return visible: a call that left the list untouched would fail the
    // comparisons and the empty() checks alike.
    std::vector<int32_t> points{99}; // cleared by every call
    manager.HyphenateWord(language, word, points);
    return points;
}

} // namespace

TEST(Hyphenation, EnglishWordsBreakWhereThePatternsAllow) {
    THyphManager manager;
    ASSERT_TRUE(manager.CanHyphenate(0x0409));
    // The low ten bits of a language id are its primary language: 0x0409, 0x0809 and 0x0C09 all
    // give 9, so they must lead to one and the same object.
    EXPECT_TRUE(manager.CanHyphenate(0x0809)) << "any English shares the primary language's data";
    EXPECT_EQ(&manager.GetLangData(0x0409), &manager.GetLangData(0x0C09));
    const struct {
        std::string_view Word;
        std::vector<int32_t> Points;
    } cases[] = {
        {"hyphenation", {2, 6}},     // hy-phen-ation
        {"HYPHENATION", {2, 6}},     // lower-cased first
        {"dictionaries", {3, 6, 9}}, // dic-tio-nar-ies
        {"the", {}},                 // too short to break
        {"", {}},
        // "cafe-te-ria" with an e acute: a code page 1252 letter is one character, though
        // the patterns read UTF-8
        {"caf\xe9teria", {4, 6}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Points(manager, 0x0409, c.Word), c.Points) << c.Word;
}

TEST(Hyphenation, LanguagesWithoutPatternsHaveNoData) {
    THyphManager manager;
    EXPECT_FALSE(manager.CanHyphenate(0x0411)); // Japanese: no patterns installed
    EXPECT_TRUE(Points(manager, 0x0411, "hyphenation").empty());
    THyphManager nowhere("/nonexistent-folder");
    EXPECT_FALSE(nowhere.CanHyphenate(0x0409));
    EXPECT_TRUE(Points(nowhere, 0x0409, "hyphenation").empty());
}

TEST(Hyphenation, InstallingMakesTheManagerTheEnginesHyphenation) {
    // The registration belongs to the process, not to a test. Clearing it first makes sure that
    // the pointer compared below comes from InstallHyphenation, and clearing it at the end keeps
    // it from the tests that follow.
    RegisterHyphenationLookup(nullptr);
    InstallHyphenation();
    EXPECT_EQ(HyphenationLookup(), GetHyphManager());
    RegisterHyphenationLookup(nullptr);
}

// ---- user patterns ----

#include "core/SettingsStorage.h"
#include "platform/registry/Registry.h"
#include "platform/system/Files.h"
#include "tests/core/ScratchHome.h"

namespace {

std::vector<std::string> Keys(const THyphPatternList& list) {
    return list.Keys;
}

} // namespace

TEST(HyphenationUserPatterns, TypedTextBecomesAPatternAndItsKey) {
    const struct {
        std::string_view Typed, Pattern, Key;
    } cases[] = {
        {"com--bi-na-tion ", "com-bi-na-tion", "combination"},
        {"-draught-", "draught", "draught"},
        {" un der --- stand- ", "under-stand", "understand"},
        {"---", "", ""},
        {"", "", ""},
    };
    // Runs of hyphens shrink to one, hyphens at either end go and spaces vanish, so " un der ---
    // stand- " becomes "under-stand". The key is the pattern without its hyphens. Input with no
    // letters ends as an empty pattern with an empty key.
    for (const auto& c : cases) {
        EXPECT_EQ(HyphPatternText(c.Typed), c.Pattern) << c.Typed;
        EXPECT_EQ(HyphPatternKey(HyphPatternText(c.Typed)), c.Key) << c.Typed;
    }
    // Each break counts the letters before it and leaves out the hyphens: com is 3, bi makes 5, na
    // makes 7.
    EXPECT_EQ(HyphPatternBreaks("com-bi-na-tion"), (std::vector<int32_t>{3, 5, 7}));
    EXPECT_EQ(HyphPatternBreaks("caf\xc3\xa9-te-ria"), (std::vector<int32_t>{4, 6}))
        << "letters are counted, not UTF-8 bytes";
    EXPECT_TRUE(HyphPatternBreaks("draught").empty());
}

TEST(HyphenationUserPatterns, TheListStaysSortedByKeyIgnoringCase) {
    THyphPatternList list(9);
    list.Assign({"Zeb-ra", "com-bi-na-tion", "ap-ple", "com-bin-ation"});
    // An order by character code would put Zebra first, since capitals have lower codes than small
    // letters.
    EXPECT_EQ(Keys(list),
              (std::vector<std::string>{"apple", "combination", "combination", "Zebra"}));
    EXPECT_EQ(list.Patterns[1], "com-bi-na-tion") << "equal keys keep the order they came in";
    EXPECT_EQ(list.Patterns[2], "com-bin-ation");
    // Find wants the whole key and gives the first of equal ones; FindPrefix is content with the
    // beginning. Both ignore case and give -1 when nothing matches.
    EXPECT_EQ(list.Find("COMBINATION"), 1);
    EXPECT_EQ(list.Find("comb"), -1);
    EXPECT_EQ(list.FindPrefix("COMB"), 1);
    EXPECT_EQ(list.FindPrefix("ze"), 3);
    EXPECT_EQ(list.FindPrefix("x"), -1);
    // Insert returns the index where the pattern landed: monkey goes behind apple and the two
    // combinations, at 3.
    EXPECT_EQ(list.Insert("mon-key"), 3);
    list.Erase(0);
    EXPECT_EQ(Keys(list),
              (std::vector<std::string>{"combination", "combination", "monkey", "Zebra"}));
}

TEST(HyphenationUserPatterns, AUserPatternOverridesTheDictionaryInAnyCase) {
    test::TScratchHome home;
    TRegistryFile registry(home.Root + "registry.txt");
    TRegistryEx storage(registry);
    storage.KeyPrefix = "\\Software\\Velmoran Word Processor\\";
    THyphManager manager(kHyphenationFolder, &storage);
    TLangHyphData& english = manager.GetLangData(0x0409);
    ASSERT_TRUE(english.HasData());
    // The hyphen in hyphe-nation follows five letters. The expected {5} shows that a user pattern
    // replaces the dictionary's {2, 6} and is not merged with it.
    english.UserPatterns.Assign({"hyphe-nation", "qz-xq"});
    const struct {
        int32_t Language;
        std::string_view Word;
        std::vector<int32_t> Points;
    } cases[] = {
        {0x0409, "hyphenation", {5}}, // the dictionary says hy-phen-ation
        {0x0809, "HyPhEnAtIoN", {5}},
        {0x0409, "dictionaries", {3, 6, 9}}, // no user pattern: the dictionary
        {0x0409, "qzxq", {2}},               // a word the dictionary would not break
    };
    for (const auto& c : cases)
        EXPECT_EQ(Points(manager, c.Language, c.Word), c.Points) << c.Word;

    // A language without a dictionary hyphenates only with user patterns.
    THyphManager nowhere("/nonexistent-folder", &storage);
    EXPECT_FALSE(nowhere.CanHyphenate(0x0409));
    // GetLangData gives a usable entry even where no dictionary was found, and the pattern put
    // into it is what turns CanHyphenate to true. Its hyphens follow 2, 2 + 4 = 6 and 6 + 1 = 7
    // letters.
    nowhere.GetLangData(0x0409).UserPatterns.Assign({"hy-phen-a-tion"});
    EXPECT_TRUE(nowhere.CanHyphenate(0x0409));
    EXPECT_EQ(Points(nowhere, 0x0409, "Hyphenation"), (std::vector<int32_t>{2, 6, 7}));
}

TEST(HyphenationUserPatterns, PatternsAreSavedAndReadBackPerLanguage) {
    test::TScratchHome home;
    TRegistryFile registry(home.Root + "registry.txt");
    TRegistryEx storage(registry);
    storage.KeyPrefix = "\\Software\\Velmoran Word Processor\\";
    {
        THyphManager manager(kHyphenationFolder, &storage);
        TLangHyphData& german = manager.GetLangData(0x0407);
        german.UserPatterns.Assign({"Stra\xc3\x9f-e", "Haus-tür"});
        // SaveAll writes a language only when it is marked as modified, and Assign does not set
        // the mark. The English list below is left unmarked to show this.
        german.Modified = 1;
        manager.GetLangData(0x0409).UserPatterns.Assign({"not-saved"}); // not modified
        manager.SaveAll(storage);
    }
    // The section is named after the primary language: 0x0407 gives 7. Its patterns are stored in
    // one value in list order, joined by "||", which is why Haus-tür comes first although it was
    // assigned second.
    storage.OpenSection("Hyphenation\\7");
    EXPECT_EQ(storage.ReadString("0", ""), "Haus-tür||Stra\xc3\x9f-e");
    storage.OpenSection("Hyphenation\\9");
    EXPECT_EQ(storage.ReadString("0", "none"), "none");

    THyphManager again(kHyphenationFolder, &storage);
    // Asking with another German id, 0x0807, must reach the list saved under 0x0407. A list just
    // read counts as unmodified.
    const TLangHyphData& german = again.GetLangData(0x0807);
    EXPECT_EQ(german.UserPatterns.Patterns,
              (std::vector<std::string>{"Haus-tür", "Stra\xc3\x9f-e"}));
    EXPECT_EQ(german.Modified, 0);
    EXPECT_EQ(again.GetLangData(0x0409).UserPatterns.Count(), 0);
}

TEST(HyphenationUserPatterns, AStoreWrittenWholeKeepsLanguagesNotUsedInThisRun) {
    test::TScratchHome home;
    TRegistryFile registry(home.Root + "registry.txt");
    TRegistryEx old(registry);
    old.KeyPrefix = "\\Software\\Velmoran Word Processor\\";
    {
        THyphManager first(kHyphenationFolder, &old);
        // 12 is the primary language of French, the low ten bits of 0x040C.
        first.GetLangData(12).UserPatterns.Assign({"ba-guette"});
        first.GetLangData(12).Modified = 1;
        first.SaveAll(old);
    }
    THyphManager manager(kHyphenationFolder, &old); // French never asked for
    TIniFile ini(home.Root + "v.ini", true);
    ini.KeyPrefix = old.KeyPrefix;
    // This manager has no French list in memory, so SaveAll has to carry it over from the
    // manager's own storage. Otherwise writing to a different store would lose the patterns of
    // every language not used in this run.
    manager.SaveAll(ini);
    EXPECT_NE(ini.Text().find("ba-guette"), std::string::npos) << ini.Text();
}

TEST(HyphenationUserPatterns, PatternFilesAreReadAsTypedPatterns) {
    const struct {
        const char* Name;
        std::string Bytes;
        std::vector<std::string> Patterns;
        int32_t Dropped;
    } cases[] = {
        {"a byte order mark and CR LF",
         "\xEF\xBB\xBF"
         "com--bi-na-tion\r\nap-ple\r\n",
         {"com-bi-na-tion", "ap-ple"},
         0},
        {"LF and CR, spaces and empty lines",
         "  draught \n\n-\rstu-dent",
         {"draught", "stu-dent"},
         2},
        {"a letter of code page 1252", "caf\xc3\xa9-te-ria\n", {"caf\xc3\xa9-te-ria"}, 0},
        {"Greek cannot be written in 1252",
         "\xce\xb1\xce\xb2-\xce\xb3\n"
         "ok-ay\n",
         {"ok-ay"},
         1},
        {"bytes that are not UTF-8",
         "caf\xe9"
         "-te-ria\nok-ay",
         {"ok-ay"},
         1},
        {"an empty file", "", {}, 0},
    };
    for (const auto& c : cases) {
        // The case with LF and CR has four lines; the empty one and the lone hyphen leave no
        // letters and make up its Dropped count of 2. A line end after the last line does not
        // start another one, so the first case drops nothing.
        const TPatternFileLines read = ReadPatternFileText(c.Bytes, 1252);
        EXPECT_EQ(read.Patterns, c.Patterns) << c.Name;
        EXPECT_EQ(read.Dropped, c.Dropped) << c.Name;
    }
    EXPECT_EQ(PatternFileText({"ap-ple", "com-bi-na-tion"}), "ap-ple\ncom-bi-na-tion\n");

    // A line for a word longer than any word is no pattern; hyphens and spaces are no letters,
    // a character of several bytes is one.
    std::string longest = "a-" + std::string(98, 'b') + " \xc3\xa9";
    // The first line has 1 + 98 + 1 = 100 letters and is kept. One more letter makes 101, which is
    // too long, as is the line of 2^20 letters. Both count in TooLong and not in Dropped, and
    // reading goes on to ok-ay after them.
    const TPatternFileLines read = ReadPatternFileText(
        longest + "\n" + longest + "c\n" + std::string(1 << 20, 'x') + "\nok-ay", 1252);
    EXPECT_EQ(read.Patterns,
              (std::vector<std::string>{"a-" + std::string(98, 'b') + "\xc3\xa9", "ok-ay"}));
    EXPECT_EQ(read.TooLong, 2);
    EXPECT_EQ(read.Dropped, 0);
}

TEST(HyphenationUserPatterns, TheProposedFileNameIsTheFirstFreeNumber) {
    test::TScratchHome home;
    const std::string folder = home.Root + "home/Documents";
    EXPECT_EQ(ProposedPatternFileName(folder), "Hyphenation Patterns 1.txt");
    for (const char* name : {"Hyphenation Patterns 1.txt", "Hyphenation Patterns 2.txt"})
        WriteFileAtomic(folder + "/" + name, "x\n");
    // Numbers 1 and 2 are taken by the files just written, whose contents play no part, so 3 is
    // proposed.
    EXPECT_EQ(ProposedPatternFileName(folder), "Hyphenation Patterns 3.txt");
}
