// Finding a word used again within a few words, on small documents.

#include "language/WordRepetition.h"

#include "platform/system/Files.h"
#include "engine/model/Paragraph.h"
#include "language/Spellcheck.h"
#include "tests/engine/LayoutFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vel;

namespace {

constexpr int32_t kEnglishUS = 0x0409;

class WordRepetition : public test::LayoutTest {
protected:
    void Text(std::string_view text, int32_t language = kEnglishUS) {
        Add(In(Times()).Attr(cfLanguage, language).Text(text).ParMark());
    }
    // The two words found, as "paragraph:start-end paragraph:start-end"; "" for none.
    std::string Find(TDocPosition from, bool forward, int32_t distance = 15,
                     TRepetitionOptions options = {}) {
        TRepetitionSearch search{distance, options, [this](int32_t l) -> TOverusedWords_LangData& {
                                     return store.Get(l);
                                 }};
        const auto found = FindWordRepetition(doc, from, forward, search);
        if (!found) return "";
        const auto r = [](const TDocRange& range) {
            return std::to_string(range.Start.Par) + ":" + std::to_string(range.Start.Offset) + "-" +
                   std::to_string(range.End.Offset);
        };
        return r(found->first) + " " + r(found->second);
    }
    TWordCountHooks Hooks() {
        return WordCountHooks([this](int32_t l) -> TOverusedWords_LangData& { return store.Get(l); });
    }
    TOverusedWordsStore store{"", ""};
};

} // namespace

TEST_F(WordRepetition, WordsAreComparedWithinTheDistance) {
    Text("A cat saw an owl, the dog the dog.");
    Text("Go home, she went, 'twas late; 12 or 12 'twas.");
    EXPECT_EQ(Find({0, 0}, true), "0:22-25 0:30-33") << "'a an' and 'the the' are ignored pairs";
    EXPECT_EQ(Find({0, 23}, true), "1:20-24 1:41-45")
        << "inside a word Next starts after it; digits are no repetition; apostrophes trimmed";
    EXPECT_EQ(Find({0, 22}, true), "0:22-25 0:30-33") << "at a word's start it is the first";
    EXPECT_EQ(Find({1, 0}, true, 4), "") << "'twas is five words further";
    EXPECT_EQ(Find({1, 0}, true, 5), "1:20-24 1:41-45");
    EXPECT_EQ(Find({1, 0}, true, 15, {true, false}), "1:0-2 1:13-17") << "go ... went";
    EXPECT_EQ(Find({1, 45}, false), "1:20-24 1:41-45");
    EXPECT_EQ(Find({1, 20}, false), "0:22-25 0:30-33")
        << "Previous looks before the word the position is in";
    EXPECT_EQ(Find({0, 23}, false), "");
}

TEST_F(WordRepetition, AWordTypedTwiceIsReportedDespiteTheIgnoredPairs) {
    Text("It was the the best. Of  of course the end.");
    Text("The cat and the dog, a an owl, the-the hat.");
    EXPECT_EQ(Find({0, 0}, true), "0:7-10 0:11-14") << "'the the' at distance 1";
    EXPECT_EQ(Find({0, 12}, true), "0:21-23 0:25-27") << "any number of spaces, any case";
    EXPECT_EQ(Find({0, 26}, true), "") << "'the ... the' a few words apart stays ignored; so do "
                                          "'a an' and a pair joined by a hyphen";
}

TEST_F(WordRepetition, HomophonesAndTextWithoutLanguage) {
    Text("Their house is there.");
    Text("xyz xyz", 1024);
    EXPECT_EQ(Find({0, 0}, true), "");
    EXPECT_EQ(Find({0, 0}, true, 15, {false, true}), "0:0-5 0:15-20");
    EXPECT_EQ(Find({1, 0}, true), "") << "words of no language are not looked at";
}

TEST_F(WordRepetition, RepeatedRunsAreSelectedWhole) {
    Text("In the end, in the end it rained.");
    Text("We 12 dog and we 12 cat.");
    EXPECT_EQ(Find({0, 0}, true), "0:0-10 0:12-22");
    EXPECT_EQ(Find({1, 0}, true), "1:0-2 1:14-16") << "digits alone do not widen a repetition";
}

TEST_F(WordRepetition, WideningAsksTheLanguagesChecker) {
    // Without a checker "Zorb" and "zorbing" pass for forms of one word (a stem and its -ing);
    // the checker knows "Zorb" only as a name, so the run stops there.
    const std::string folder = std::string(VELMORAN_TEST_OUTPUT) + "/repetition-checker/";
    std::filesystem::create_directories(folder);
    WriteFileAtomic(folder + "en_US.aff", "SET UTF-8\n");
    WriteFileAtomic(folder + "en_US.dic", "4\nZorb\nzorbing\nmet\nus\n");
    auto checker = TSpellchecker::ForHunspellDictionary(folder + "en.vsc", kEnglishUS,
                                                        folder + "en_US.dic", nullptr);
    ASSERT_TRUE(checker->Start());
    Text("Zorb met us and zorbing met us.");
    const std::vector<TDocWord> words = CollectDocumentWords(doc);
    const TRepetitionOptions inflected{true, false};
    for (TSpellchecker* asked : {static_cast<TSpellchecker*>(nullptr), checker.get()}) {
        size_t first1 = 1, last1 = 1, first2 = 5, last2 = 5; // "met" and "met"
        store.Get(kEnglishUS).InflectionTestCache.clear();
        ExtendRepetition(doc, words, store.Get(kEnglishUS), inflected, first1, last1, first2, last2,
                         asked);
        EXPECT_EQ(first1, asked ? 1u : 0u);
        EXPECT_EQ(first2, asked ? 5u : 4u);
        EXPECT_EQ(last2, 6u) << "'us' follows both";
    }
}

TEST_F(WordRepetition, OverlongSentences) {
    Text("One two three. Four five six seven. Eight nine.");
    Text("Ten eleven twelve thirteen.");
    struct Case {
        TDocPosition from;
        bool forward, selection;
        int32_t min;
        const char* found; // "paragraph:start words"
    } cases[] = {
        {{0, 0}, true, false, 3, "0:0 3"},  // exactly the minimum, at the caret
        {{0, 0}, true, false, 4, "0:15 4"}, // one word short is passed
        {{0, 0}, true, true, 3, "0:15 4"},  // a selected sentence is passed over
        {{0, 20}, true, false, 4, "1:0 4"}, // across the paragraph end
        {{0, 20}, true, false, 5, ""},
        {{1, 5}, false, false, 4, "0:15 4"},
        {{0, 20}, false, false, 2, "0:0 3"},
    };
    for (const Case& c : cases) {
        const auto found = FindOverlongSentence(doc, c.from, c.forward, c.min, c.selection);
        const std::string text =
            found ? std::to_string(found->Range.Start.Par) + ":" +
                        std::to_string(found->Range.Start.Offset) + " " + std::to_string(found->Words)
                  : "";
        EXPECT_EQ(text, c.found) << c.from.Par << ":" << c.from.Offset << " " << c.forward << c.min;
    }
}

TEST_F(WordRepetition, FrequencyListGroupsTheFormsOfAWord) {
    Text("We went home. The house and the houses. We go, going gone. 12 12 basically.");
    TOverusedWords_LangData& data = store.Get(kEnglishUS);
    data.UnwantedWords = {"basically"};
    const TWordStatistics* statistics = doc.BuildWordFrequencies(Hooks());
    ASSERT_TRUE(statistics);
    const auto list = [&](TFrequencyOptions options) {
        std::string out;
        for (const TFrequencyEntry& e : BuildFrequencyList(*statistics, data, options))
            out += (out.empty() ? "" : "|") + e.Text + ":" + std::to_string(e.Count);
        return out;
    };
    EXPECT_EQ(list({false, true, false, true}),
              "basically:1|go / going / went / gone:4|house / houses:2|The:2|We:2|and:1|home:1");
    EXPECT_EQ(list({true, false, true, false}),
              "12:2|and:1|basically:1|go:1|going:1|gone:1|home:1|house:1|houses:1|The:2|We:2|went:1");
    const auto grouped = BuildFrequencyList(*statistics, data, {false, true, false, false});
    ASSERT_EQ(grouped.front().Count, 4);
    EXPECT_EQ(grouped.front().Occurrences.front().Start, 3) << "occurrences in document order";
    EXPECT_EQ(grouped.front().Occurrences.back().Start, 53);
}

TEST_F(WordRepetition, PhrasesThatRepeatAreListed) {
    Text("In the long run we win. In the long run we lose.");
    Text("He went to see her; we went to see him. To the sea, to the sea!");
    Text("Not here. Not here (really).");
    const TWordStatistics* statistics = doc.BuildWordFrequencies(Hooks());
    ASSERT_TRUE(statistics);
    std::string phrases;
    for (const TFrequencyEntry& e :
         BuildFrequencyList(*statistics, store.Get(kEnglishUS), {false, false, true, false, true}))
        if (e.Phrase) phrases += (phrases.empty() ? "" : "|") + e.Text + ":" + std::to_string(e.Count);
    // "long run" and the like lie inside "In the long run we" at every occurrence; "to the"
    // and "the long" end or start with a filler word, "to the sea" is "to" and two words;
    // "here (really" stops at the parenthesis.
    EXPECT_EQ(phrases, "In the long run we:2|Not here:2|To the sea:2|went to see:2");
    EXPECT_EQ(doc.BuildWordFrequencies(Hooks()), statistics) << "no edit: the count is kept";
    doc.ForgetWordStatistics();
    EXPECT_NE(doc.BuildWordFrequencies(Hooks()), nullptr);
}

TEST_F(WordRepetition, ACancelledCountKeepsNothing) {
    Text("One two three.");
    TWordCountHooks hooks = Hooks();
    int asked = 0;
    hooks.Cancelled = [&] { return ++asked == 2; };
    EXPECT_EQ(doc.BuildWordFrequencies(hooks), nullptr);
    EXPECT_EQ(doc.KeptWordStatistics(), nullptr);
    hooks.Cancelled = {};
    EXPECT_NE(doc.BuildWordFrequencies(hooks), nullptr) << "the next request counts again";
}
