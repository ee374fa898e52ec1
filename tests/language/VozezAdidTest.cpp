// Word completion's candidates: the entries that continue the typed text, their order and the
// phrases counted when a word has been typed.

#include "language/VozezAdid.h"
#include "language/VozezAdidCounts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

using namespace vel;

namespace {

TCountedWordList CompletionWords(std::initializer_list<std::pair<const char*, int32_t>> entries) {
    TCountedWordList list(1033);
    for (const auto& [word, count] : entries) {
        list.Count(word, 0);
        list.Counts[static_cast<size_t>(list.IndexOf(word))] = count;
    }
    return list;
}

std::vector<std::string> Texts(const TVozezAdidResult& result) {
    std::vector<std::string> texts;
    for (const TVozezAdidCandidate& c : result.Candidates)
        texts.push_back(c.Text);
    return texts;
}

TVozezAdidRequest At(std::string paragraph) {
    TVozezAdidRequest r;
    r.Paragraph = std::move(paragraph);
    r.Caret = static_cast<int32_t>(r.Paragraph.size());
    return r;
}

} // namespace

TEST(VozezAdidCandidates, PrefixMatchesFollowTheFragmentsCapitals) {
    const TCountedWordList words =
        CompletionWords({{"elephant", 5}, {"Elvis", 2}, {"eleven", 1}, {"elk", 1}, {"else", 1}});
    struct Case {
        const char* Fragment;
        std::vector<std::string> Expected;
    } cases[] = {
        {"ele", {"elephant", "eleven"}},
        {"Ele", {"Elephant", "Eleven"}},
        {"ELE", {"ELEPHANT", "ELEVEN"}},
        {"elv", {"Elvis"}},
        {"elk", {"elk"}},  // as long as the fragment still counts
        {"el", {}},        // two characters are never looked up
        {"elephants", {}}, // longer than every entry
    };
    for (const Case& c : cases) {
        std::vector<TVozezAdidCandidate> out;
        EXPECT_EQ(CollectPrefixMatches(words, c.Fragment, out), !c.Expected.empty()) << c.Fragment;
        std::vector<std::string> texts;
        for (const auto& candidate : out)
            texts.push_back(candidate.Text);
        EXPECT_EQ(texts, c.Expected) << c.Fragment;
        for (const auto& candidate : out)
            EXPECT_EQ(words.Items[static_cast<size_t>(candidate.Source)].size(), candidate.Text.size());
    }
}

TEST(VozezAdidCandidates, LongestPhraseFirstThenShorterFragments) {
    const TCountedWordList words = CompletionWords(
        {{"the quick brown fox", 4}, {"quick brown", 3}, {"brownie", 2}, {"brother", 1}});
    TVozezAdidSource source;
    source.Words = &words;
    struct Case {
        const char* Paragraph;
        std::vector<std::string> Expected;
        int32_t WordStart;
    } cases[] = {
        {"the quick br", {"the quick brown fox"}, 0},
        {"so quick br", {"quick brown"}, 3},
        {"so slow bro", {"brownie", "brother"}, 8},
        {"so slow br", {}, 0},    // two characters are too few
        {"th", {}, 0},
        {"so slow bro ", {}, 0},  // a delimiter before the caret
        {"end.bro", {}, 0},       // right after a full stop
        {"so slow bxz", {}, 0},   // nothing continues it
    };
    for (const Case& c : cases) {
        const TVozezAdidResult result = FindVozezAdidCandidates(At(c.Paragraph), source);
        EXPECT_EQ(Texts(result), c.Expected) << c.Paragraph;
        if (!c.Expected.empty()) {
            EXPECT_EQ(result.WordStart, c.WordStart) << c.Paragraph;
            EXPECT_EQ(result.WordStart + result.WordLength, static_cast<int32_t>(std::string(c.Paragraph).size()));
        }
    }
}

TEST(VozezAdidCandidates, NothingInOverwriteWithASelectionWhileLoadingOrSwitchedOff) {
    const TCountedWordList words = CompletionWords({{"brownie", 2}});
    TVozezAdidSource source;
    source.Words = &words;
    for (int kind = 0; kind < 4; ++kind) {
        TVozezAdidRequest r = At("a bro");
        r.Overwrite = kind == 0;
        r.HasSelection = kind == 1;
        r.LoaderRunning = kind == 2;
        r.Enabled = kind != 3;
        EXPECT_TRUE(FindVozezAdidCandidates(r, source).Candidates.empty()) << kind;
    }
    EXPECT_EQ(Texts(FindVozezAdidCandidates(At("a bro"), source)), std::vector<std::string>{"brownie"});
    const TCountedWordList empty(1033);
    source.Words = &empty;
    EXPECT_TRUE(FindVozezAdidCandidates(At("a bro"), source).Candidates.empty());
}

TEST(VozezAdidCandidates, PluralAgreementWithTheDeterminerBefore) {
    const std::set<std::string> correct{"apple", "apples", "APPLE", "APPLES"};
    const TCountedWordList apple = CompletionWords({{"apple", 3}});
    const TCountedWordList apples = CompletionWords({{"apples", 2}});
    const TCountedWordList both = CompletionWords({{"apple", 3}, {"apples", 1}});
    TVozezAdidSource source;
    source.SingularDeterminers = {"one", "a"};
    source.PluralDeterminers = {"many", "a few"};
    source.IsCorrect = [&](const std::string& w) { return correct.count(w) > 0; };
    struct Case {
        bool English;
        const TCountedWordList* Words;
        const char* Paragraph;
        std::vector<std::string> Expected;
    } cases[] = {
        {true, &apple, "many app", {"apple", "apples"}}, // English offers the plural as well
        {false, &apple, "many app", {"apples"}},         // elsewhere the plural replaces it
        {false, &apple, "MANY APP", {"APPLES"}},
        {true, &apple, "a few app", {"apple", "apples"}}, // a determiner of two words
        {true, &apples, "one app", {"apple"}},
        {true, &both, "one app", {"apple"}}, // the singular is a candidate already
        {true, &both, "with app", {"apple", "apples"}},
    };
    for (const Case& c : cases) {
        source.English = c.English;
        source.Words = c.Words;
        EXPECT_EQ(Texts(FindVozezAdidCandidates(At(c.Paragraph), source)), c.Expected) << c.Paragraph;
    }
}

TEST(VozezAdidCandidates, AddedLengthDropsShortCompletionsAndWeakerFollowers) {
    const TCountedWordList far = CompletionWords({{"then", 50}, {"theory", 20}, {"thermal", 1}});
    const TCountedWordList close = CompletionWords({{"then", 10}, {"theory", 9}});
    struct Case {
        const TCountedWordList* Words;
        int32_t AddedLength;
        std::vector<std::string> Expected;
    } cases[] = {
        {&far, 1, {"then", "theory", "thermal"}},
        {&far, 2, {}}, // "then" adds one character and takes the ones under half its score along
        {&close, 2, {"theory"}},
        {&close, 4, {}},
    };
    for (const Case& c : cases) {
        TVozezAdidSource source;
        source.Words = c.Words;
        TVozezAdidRequest r = At("so the");
        r.AddedLength = c.AddedLength;
        EXPECT_EQ(Texts(FindVozezAdidCandidates(r, source)), c.Expected) << c.AddedLength;
    }
}

TEST(VozezAdidCandidates, TypedContextAndTheDocumentRankCandidates) {
    const TCountedWordList words = CompletionWords({{"regarding", 9}, {"regards", 2}, {"region", 1}});
    TCountedWordList typed(1033);
    typed.Count("kind regards", 3);
    TVozezAdidSource source;
    source.Words = &words;
    source.TypedPhrases = &typed;
    // By frequency without context.
    EXPECT_EQ(Texts(FindVozezAdidCandidates(At("with reg"), source)),
              (std::vector<std::string>{"regarding", "regards", "region"}));
    // The phrase typed before wins after its first word; the others keep no score.
    EXPECT_EQ(Texts(FindVozezAdidCandidates(At("with kind reg"), source)).front(), "regards");
    // Words of the document count three each.
    TVozezAdidRequest r = At("in the reg");
    r.OtherParagraphs = {"The region of the region.", "A region apart"};
    EXPECT_EQ(Texts(FindVozezAdidCandidates(r, source)).front(), "region");
    // So do the words of the caret's own paragraph.
    EXPECT_EQ(Texts(FindVozezAdidCandidates(At("region, region, region or reg"), source)).front(),
              "region");
}

TEST(VozezAdidCandidates, InsideAWordOnlyWhenTheWordIsWrong) {
    const TCountedWordList words = CompletionWords({{"elephant", 2}, {"ant", 1}});
    const std::set<std::string> correct{"elephant", "zoo"};
    TVozezAdidSource source;
    source.Words = &words;
    source.IsCorrect = [&](const std::string& w) { return correct.count(w) > 0; };
    struct Case {
        const char* Paragraph;
        int32_t Caret;
        bool Holds;
    } cases[] = {
        {"elephant", 8, true},  // nothing after the caret
        {"elephant", 5, false}, // inside a correct word
        {"elezoo", 3, true},    // the rest is a correct word
        {"eleant", 3, true},    // the rest is a learned entry
        {"elexyz", 3, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InsideWordRule(c.Paragraph, c.Caret, source), c.Holds) << c.Paragraph << c.Caret;
    TVozezAdidRequest r = At("elezoo");
    r.Caret = 3;
    EXPECT_EQ(Texts(FindVozezAdidCandidates(r, source)), std::vector<std::string>{"elephant"});
    r.Paragraph = "elexyz";
    EXPECT_TRUE(FindVozezAdidCandidates(r, source).Candidates.empty());
}

TEST(VozezAdidCandidates, InflectedFormsMoveUpAfterTheirFamily) {
    TVozezAdidSource source;
    source.Family = [](const std::string& w) -> std::vector<std::string> {
        if (w.starts_with("walk") || w.starts_with("Walk")) return {"walk"};
        return {};
    };
    std::vector<TVozezAdidCandidate> list;
    for (const char* t : {"walk", "wall", "walked", "Walking", "walks", "wallet"})
        list.push_back({t, 0, 0, 0});
    GroupInflectedCandidates(list, source);
    std::vector<std::string> texts;
    for (const auto& c : list)
        texts.push_back(c.Text);
    // "Walking" is of another case class and keeps its place.
    EXPECT_EQ(texts, (std::vector<std::string>{"walk", "walked", "walks", "wall", "Walking", "wallet"}));
    list.resize(2); // two candidates are never regrouped
    std::swap(list[0], list[1]);
    GroupInflectedCandidates(list, source);
    EXPECT_EQ(list[0].Text, "walked");
}

TEST(VozezAdidCandidates, TheOtherEnglishListAddsWhatTheCaretsCheckerSpells) {
    // The caret's checker is British; the American list has "color", which it rejects.
    const TCountedWordList british = CompletionWords({{"colour", 5}, {"colourful", 2}});
    const TCountedWordList american = CompletionWords(
        {{"color", 9}, {"colourful", 8}, {"colony", 4}, {"color scheme", 3}, {"colonial rule", 3},
         {"colonial", 1}});
    const std::set<std::string> correct{"colour", "colourful", "colony", "colonial", "rule", "scheme"};
    TVozezAdidSource first, second;
    first.Words = &british;
    first.IsCorrect = [&](const std::string& w) { return correct.count(w) > 0; };
    second.Words = &american;
    second.IsCorrect = [](const std::string&) { return true; };
    struct Case {
        const char* Paragraph;
        std::vector<std::string> Expected;
        int32_t WordStart;
    } cases[] = {
        // "colourful" ranks higher in the other list and moves up; the others join after the
        // entries that score more, a phrase when each of its words is right; "color" and
        // "color scheme" are not British.
        {"a col", {"colourful", "colour", "colony", "colonial rule", "colonial"}, 2},
        // Nothing in the caret's list: the other list alone ("colony" adds too little).
        {"a colon", {"colonial rule", "colonial"}, 2},
        {"end.col", {}, 0}, // right after a full stop, from no list
    };
    for (const Case& c : cases) {
        const TVozezAdidResult result = FindVozezAdidCandidates(At(c.Paragraph), first, &second);
        EXPECT_EQ(Texts(result), c.Expected) << c.Paragraph;
        if (!c.Expected.empty()) {
            EXPECT_EQ(result.WordStart, c.WordStart) << c.Paragraph;
            EXPECT_EQ(result.WordLength, static_cast<int32_t>(std::string(c.Paragraph).size()) - c.WordStart);
        }
    }
    // The merged entries are marked as coming from elsewhere.
    const TVozezAdidResult merged = FindVozezAdidCandidates(At("a col"), first, &second);
    ASSERT_EQ(merged.Candidates.size(), 5u);
    EXPECT_GE(merged.Candidates[0].Source, 0) << "the caret's own entry keeps its index";
    EXPECT_EQ(merged.Candidates[2].Source, -1);
    // An empty other list changes nothing.
    const TCountedWordList none(2057);
    second.Words = &none;
    EXPECT_EQ(Texts(FindVozezAdidCandidates(At("a col"), first, &second)),
              (std::vector<std::string>{"colour", "colourful"}));
}

TEST(VozezAdidCandidates, ElisionsAreSearchedAgainWithApostrophesAsDelimiters) {
    const TCountedWordList words = CompletionWords({{"homme", 3}, {"l'hiver", 2}});
    TVozezAdidSource source;
    source.Words = &words;
    TVozezAdidRequest french = At("vu l'hom");
    french.Elisions = true;
    const TVozezAdidResult found = FindVozezAdidCandidates(french, source);
    EXPECT_EQ(Texts(found), std::vector<std::string>{"homme"});
    EXPECT_EQ(found.WordStart, 5);
    EXPECT_EQ(found.WordLength, 3);
    // Found in the first search: no second one.
    french = At("vu l'hi");
    french.Elisions = true;
    EXPECT_EQ(Texts(FindVozezAdidCandidates(french, source)), std::vector<std::string>{"l'hiver"});
    // Not a language of elisions: the apostrophe stays inside the word.
    EXPECT_TRUE(FindVozezAdidCandidates(At("vu l'hom"), source).Candidates.empty());
}

TEST(VozezAdidCandidates, TypedWordsCountWithTheWordsBefore) {
    struct Case {
        const char* Paragraph;
        int32_t Start, Length;
        std::vector<std::string> Expected;
    } cases[] = {
        {"with kind regards", 10, 7, {"kind regards", "with kind regards"}},
        {"regards", 0, 7, {"regards"}},
        {"  \"regards", 3, 7, {"regards"}},
        {"kind regards", 5, 7, {"kind regards"}},
        {"so, many things", 9, 6, {"many things", "so, many things"}},
        {"with it", 5, 2, {}}, // too short to count
        {"abc", 1, 5, {}},     // a range beyond the paragraph
    };
    for (const Case& c : cases)
        EXPECT_EQ(CollectTypedWords(c.Paragraph, c.Start, c.Length), c.Expected) << c.Paragraph;
}

TEST(VozezAdidCounts, TypedPhrasesReachTheCheckerButNotFromEncryptedDocuments) {
    const std::string folder = std::string(VELMORAN_TEST_OUTPUT) + "/vozezadid-counts/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "en.vsc") << "[General]\r\nLanguage=1033\r\n";
    {
        // A cache file to read, so that the loader may still run when the counts come.
        TSpellchecker first(folder + "en.vsc");
        ASSERT_TRUE(first.LoadConfiguration());
        first.CountTypedWord("kind regards");
        first.CountCollectedWord("paragraph");
        ASSERT_TRUE(first.SaveConfiguration());
    }
    TSpellchecker checker(folder + "en.vsc");
    ASSERT_TRUE(checker.LoadConfiguration());
    TVozezAdidCounts counts;
    counts.CountTypedWords(checker, "with kind regards", 10, 7, 0, false);
    counts.CountTypedWords(checker, "secret plans", 7, 5, EDIT_VOZEZADID_EXCLUDE_ENCRYPTED, true);
    counts.CountCollectedWord(checker, "hidden", EDIT_VOZEZADID_EXCLUDE_ENCRYPTED, true);
    counts.CountCollectedWord(checker, "paragraph", EDIT_VOZEZADID_EXCLUDE_ENCRYPTED, false);
    counts.CountTypedWords(checker, "open plans", 5, 5, 0, true); // the option off: counted
    checker.WaitForWordCache();
    counts.Flush();
    EXPECT_EQ(counts.Pending(), 0u);
    EXPECT_EQ(checker.TypedPhrases().Items,
              (std::vector<std::string>{"kind regards", "open plans", "with kind regards"}));
    EXPECT_EQ(checker.TypedPhrases().Counts, (std::vector<int32_t>{2, 1, 1}));
    EXPECT_EQ(checker.LearnedWords().Items, std::vector<std::string>{"paragraph"});
    EXPECT_EQ(checker.LearnedWords().Counts, std::vector<int32_t>{1}); // learned words start at 0
}
