// Finding a word used again within a few words, on small documents.

#include "language/WordRepetition.h"

#include "engine/model/Paragraph.h"
#include "language/Spellcheck.h"
#include "platform/system/Files.h"
#include "tests/engine/LayoutFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <span>

using namespace vel;

namespace {

constexpr int32_t kEnglishUS = 0x0409;

// Builds a document paragraph by paragraph and searches or counts it with the language data in
// store. Find and Hooks both hand out the store's own object for a language, so a list of unwanted
// words that a test sets through store.Get is seen by the next count.
class WordRepetition : public test::LayoutTest {
protected:
    // Each call adds one paragraph, so the paragraph numbers in the expected results are the order
    // of the calls, from 0. The language is set on the text itself, which lets one document mix
    // several.
    void Text(std::string_view text, int32_t language = kEnglishUS) {
        Add(In(Times()).Attr(cfLanguage, language).Text(text).ParMark());
    }
    // The two words found, as "paragraph:start-end paragraph:start-end"; "" for none.
    std::string Find(TDocPosition from, bool forward, int32_t distance = 15,
                     TRepetitionOptions options = {}) {
        // The search asks for language data through a callback taking the language number, so it
        // can look up the language it meets instead of being given one for the whole document.
        TRepetitionSearch search{distance, options, [this](int32_t l) -> TOverusedWords_LangData& {
                                     return store.Get(l);
                                 }};
        const auto found = FindWordRepetition(doc, from, forward, search);
        if (!found) return "";
        // Only the start's paragraph is printed. The end is given by its offset alone, which reads
        // correctly as long as a found range stays within one paragraph.
        const auto r = [](const TDocRange& range) {
            return std::to_string(range.Start.Par) + ":" + std::to_string(range.Start.Offset) +
                   "-" + std::to_string(range.End.Offset);
        };
        return r(found->first) + " " + r(found->second);
    }
    // The callback holds the fixture's this pointer, so the hooks must not outlive the test that
    // made them.
    TWordCountHooks Hooks() {
        return WordCountHooks(
            [this](int32_t l) -> TOverusedWords_LangData& { return store.Get(l); });
    }
    TOverusedWordsStore store{"", ""};
};

} // namespace

TEST_F(WordRepetition, WordsAreComparedWithinTheDistance) {
    // Offsets used below: in the first paragraph "dog" is at 22-25 and 30-33; in the second "Go"
    // is at 0-2, "went" at 13-17 and "twas" at 20-24 and 41-45, its apostrophe left outside.
    Text("A cat saw an owl, the dog the dog.");
    Text("Go home, she went, 'twas late; 12 or 12 'twas.");
    EXPECT_EQ(Find({0, 0}, true), "0:22-25 0:30-33") << "'a an' and 'the the' are ignored pairs";
    EXPECT_EQ(Find({0, 23}, true), "1:20-24 1:41-45")
        << "inside a word Next starts after it; digits are no repetition; apostrophes trimmed";
    EXPECT_EQ(Find({0, 22}, true), "0:22-25 0:30-33") << "at a word's start it is the first";
    // After the first "'twas" come "late", "12", "or", "12" and then "'twas" as the fifth word. A
    // limit of 4 misses it and 5 reaches it, so numbers count toward the distance even though they
    // are never reported as a repetition here.
    EXPECT_EQ(Find({1, 0}, true, 4), "") << "'twas is five words further";
    EXPECT_EQ(Find({1, 0}, true, 5), "1:20-24 1:41-45");
    // The first option accepts inflected forms and the second, used further down, words that sound
    // alike. With both off, as in the other searches here, "Go" and "went" are different words.
    EXPECT_EQ(Find({1, 0}, true, 15, {true, false}), "1:0-2 1:13-17") << "go ... went";
    EXPECT_EQ(Find({1, 45}, false), "1:20-24 1:41-45");
    // Offset 20 is the start of "twas", so that word is not looked at when going back, and the
    // nearest pair before it is the "dog" pair of the paragraph above.
    EXPECT_EQ(Find({1, 20}, false), "0:22-25 0:30-33")
        << "Previous looks before the word the position is in";
    // Before the first "dog" there are only "A cat saw an owl, the", whose one candidate, "A" and
    // "an", is an ignored pair.
    EXPECT_EQ(Find({0, 23}, false), "");
}

TEST_F(WordRepetition, AWordTypedTwiceIsReportedDespiteTheIgnoredPairs) {
    Text("It was the the best. Of  of course the end.");
    Text("The cat and the dog, a an owl, the-the hat.");
    EXPECT_EQ(Find({0, 0}, true), "0:7-10 0:11-14") << "'the the' at distance 1";
    // Offset 12 lies inside the second "the" (11-14), so the search starts after it and the next
    // pair is "Of" and "of", with two spaces between them.
    EXPECT_EQ(Find({0, 12}, true), "0:21-23 0:25-27") << "any number of spaces, any case";
    EXPECT_EQ(Find({0, 26}, true), "") << "'the ... the' a few words apart stays ignored; so do "
                                          "'a an' and a pair joined by a hyphen";
}

TEST_F(WordRepetition, HomophonesAndTextWithoutLanguage) {
    Text("Their house is there.");
    // Language 1024 stands for text without a language. The same two words in English text would
    // be a repetition at distance 1.
    Text("xyz xyz", 1024);
    EXPECT_EQ(Find({0, 0}, true), "");
    EXPECT_EQ(Find({0, 0}, true, 15, {false, true}), "0:0-5 0:15-20");
    EXPECT_EQ(Find({1, 0}, true), "") << "words of no language are not looked at";
}

TEST_F(WordRepetition, RepeatedRunsAreSelectedWhole) {
    Text("In the end, in the end it rained.");
    Text("We 12 dog and we 12 cat.");
    // A pair of equal words grows over its neighbours while these match too. Here it covers "In
    // the end" and "in the end" and stops there, because the next words, "in" and "it", differ.
    EXPECT_EQ(Find({0, 0}, true), "0:0-10 0:12-22");
    // "12" follows "We" at both places, yet the ranges stay 0-2 and 14-16: a number does not carry
    // the run on.
    EXPECT_EQ(Find({1, 0}, true), "1:0-2 1:14-16") << "digits alone do not widen a repetition";
}

TEST_F(WordRepetition, WideningAsksTheLanguagesChecker) {
    // Without a checker "Zorb" and "zorbing" pass for forms of one word (a stem and its -ing);
    // the checker knows "Zorb" only as a name, so the run stops there.
    const std::string folder = std::string(VELMORAN_TEST_OUTPUT) + "/repetition-checker/";
    std::filesystem::create_directories(folder);
    WriteFileAtomic(folder + "en_US.aff", "SET UTF-8\n");
    // The first line of a Hunspell word list is the number of entries that follow, so it must be
    // changed together with the words.
    WriteFileAtomic(folder + "en_US.dic", "4\nZorb\nzorbing\nmet\nus\n");
    auto checker = TSpellchecker::ForHunspellDictionary(folder + "en.vsc", kEnglishUS,
                                                        folder + "en_US.dic", nullptr);
    ASSERT_TRUE(checker->Start());
    Text("Zorb met us and zorbing met us.");
    const std::vector<TDocWord> words = CollectDocumentWords(doc);
    const TRepetitionOptions inflected{true, false};
    // The cast gives both list elements one type; a bare nullptr beside a TSpellchecker pointer
    // would leave the loop without a type to deduce. The round without a checker comes first.
    for (TSpellchecker* asked : {static_cast<TSpellchecker*>(nullptr), checker.get()}) {
        // Word indexes, both ends included: Zorb 0, met 1, us 2, and 3, zorbing 4, met 5, us 6.
        // Without a checker the runs grow back to 0 and 4; with it they stay at 1 and 5. Forward
        // both rounds reach "us" at 6.
        size_t first1 = 1, last1 = 1, first2 = 5, last2 = 5; // "met" and "met"
        // Verdicts on pairs of words are remembered here. Without the clearing, the second round
        // could take over the answer given for "Zorb" and "zorbing" without a checker and never
        // ask it.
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
    // The sentences have 3, 4 and 2 words, starting at 0, 15 and 36 of the first paragraph, and 4
    // words in the second. Going forward, a position inside a sentence skips that sentence: from
    // 20, within "five", a minimum of 4 passes over "Eight nine." and finds 1:0. Going back from
    // 20 looks only at the sentence before, 0:0.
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
        {{0, 20}, true, false, 5, ""},       {{1, 5}, false, false, 4, "0:15 4"},
        {{0, 20}, false, false, 2, "0:0 3"},
    };
    for (const Case& c : cases) {
        const auto found = FindOverlongSentence(doc, c.from, c.forward, c.min, c.selection);
        // No result becomes "", the same text the table uses for a search that should find
        // nothing.
        const std::string text = found ? std::to_string(found->Range.Start.Par) + ":" +
                                             std::to_string(found->Range.Start.Offset) + " " +
                                             std::to_string(found->Words)
                                       : "";
        EXPECT_EQ(text, c.found) << c.from.Par << ":" << c.from.Offset << " " << c.forward << c.min;
    }
}

TEST_F(WordRepetition, FrequencyListGroupsTheFormsOfAWord) {
    Text("We went home. The house and the houses. We go, going gone. 12 12 basically.");
    TOverusedWords_LangData& data = store.Get(kEnglishUS);
    // Has to be set before the count, because the count itself marks its entries as unwanted.
    data.UnwantedWords = {"basically"};
    const TWordStatistics* statistics = doc.BuildWordFrequencies(Hooks());
    ASSERT_TRUE(statistics);
    const auto list = [&](TFrequencyOptions options) {
        std::string out;
        for (const TFrequencyEntry& e : BuildFrequencyList(*statistics, data, options))
            out += (out.empty() ? "" : "|") + e.Text + ":" + std::to_string(e.Count);
        return out;
    };
    // Forms are grouped, numbers left out and the unwanted word put first despite its count of 1.
    // The rest goes by falling count, then by alphabet without regard to case: "house", "The",
    // "We". An entry shows the spelling met first, hence "The:2" for "The" and "the". The next
    // call lists each form on its own, by alphabet, with numbers.
    EXPECT_EQ(list({false, true, false, true}),
              "basically:1|go / going / went / gone:4|house / houses:2|The:2|We:2|and:1|home:1");
    EXPECT_EQ(
        list({true, false, true, false}),
        "12:2|and:1|basically:1|go:1|going:1|gone:1|home:1|house:1|houses:1|The:2|We:2|went:1");
    const auto grouped = BuildFrequencyList(*statistics, data, {false, true, false, false});
    ASSERT_EQ(grouped.front().Count, 4);
    // The four forms are merged by position and not one form after another: "went" at 3 comes
    // first and "gone" at 53 last, although "go", at 43, leads the entry's text.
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
        if (e.Phrase)
            phrases += (phrases.empty() ? "" : "|") + e.Text + ":" + std::to_string(e.Count);
    // "long run" and the like lie inside "In the long run we" at every occurrence; "to the"
    // and "the long" end or start with a filler word, "to the sea" is "to" and two words;
    // "here (really" stops at the parenthesis.
    EXPECT_EQ(phrases, "In the long run we:2|Not here:2|To the sea:2|went to see:2");
    // Comparing the pointers shows that the second request returned the kept object instead of
    // counting again.
    EXPECT_EQ(doc.BuildWordFrequencies(Hooks()), statistics) << "no edit: the count is kept";
    doc.ForgetWordStatistics();
    // Only a result is asked for, not a different address, since the new count may be placed where
    // the forgotten one was.
    EXPECT_NE(doc.BuildWordFrequencies(Hooks()), nullptr);
}

TEST_F(WordRepetition, AnUnwantedPhraseSaidOnceStays) {
    // Also when a shorter phrase from its first word ("is to") is said once, and in a text
    // long enough that most phrases are sorted out in bulk; other phrases said once go.
    Text("Well, it is to be sure so.");
    // The number differs in each line, so "One more line of words" is said 400 times while each
    // phrase holding the number is said once and has to go.
    for (int k = 0; k < 400; ++k)
        Text("One more line of words " + std::to_string(k) + " here.");
    // Both phrases come from the one sentence "it is to be sure so", and one lies inside the
    // other, so keeping the longer must not drop the shorter.
    store.Get(kEnglishUS).UnwantedWords = {"to be sure", "is to be sure so"};
    const TWordStatistics* statistics = doc.BuildWordFrequencies(Hooks());
    ASSERT_TRUE(statistics);
    // Looking up a missing phrase with [] gives "" and fails the comparison with "U1" without
    // stopping the test. It also inserts the phrase, which is why the absent ones are checked with
    // count.
    std::map<std::string, std::string> phrases; // "U1": unwanted, said once
    for (const auto& [text, offset] : statistics->Entries)
        if (statistics->First(offset).Phrase)
            phrases[text] = (statistics->First(offset).Unwanted ? "U" : "") +
                            std::to_string(statistics->First(offset).Count);
    EXPECT_EQ(phrases["to be sure"], "U1");
    EXPECT_EQ(phrases["is to be sure so"], "U1");
    EXPECT_EQ(phrases["One more line of words"], "400");
    EXPECT_EQ(phrases.count("it is"), 0u);
    EXPECT_EQ(phrases.count("be sure so"), 0u);
}

TEST_F(WordRepetition, ACancelledCountKeepsNothing) {
    Text("One two three.");
    TWordCountHooks hooks = Hooks();
    int asked = 0;
    // True on the second question only; a third would get false again. The count therefore has to
    // stop at the first true it sees, and it is stopped after it has begun, not before.
    hooks.Cancelled = [&] { return ++asked == 2; };
    EXPECT_EQ(doc.BuildWordFrequencies(hooks), nullptr);
    // A partial count must not be kept, or the next request would be answered with incomplete
    // numbers.
    EXPECT_EQ(doc.KeptWordStatistics(), nullptr);
    hooks.Cancelled = {};
    EXPECT_NE(doc.BuildWordFrequencies(hooks), nullptr) << "the next request counts again";
}

namespace {

// Every entry of a count with its run of occurrences: "text [NPU]count: par:start-end[n] ...",
// N numeric, P phrase, U unwanted, n an occurrence that is numeric.
std::string DumpStatistics(const TWordStatistics& statistics) {
    std::string out;
    for (const auto& [text, offset] : statistics.Entries) {
        // The first record of a run serves twice: it is the first occurrence, and it carries the
        // count and flags of the whole entry.
        const TWordOccurrenceRecord& head = statistics.First(offset);
        out += text + " " + (head.Numeric ? "N" : "") + (head.Phrase ? "P" : "") +
               (head.Unwanted ? "U" : "") + std::to_string(head.Count) + ":";
        const auto [first, end] = statistics.Run(offset);
        for (auto r = first; r != end; ++r) {
            out += " " + std::to_string(r->Paragraph) + ":" + std::to_string(r->Start) + "-" +
                   std::to_string(r->End);
            // The first occurrence gets no "n", since its Numeric flag is already printed as the
            // entry's "N": "1 N2: 8:61-62 8:67-68n" has two numeric occurrences.
            if (r != first && r->Numeric) out += "n";
        }
        out += "\n";
    }
    return out;
}

// Three sentences of 3 to 16 of the words, picked by next(), each word but a sentence's last
// followed by separator().
template <class Next, class Separator>
std::string RandomSentences(std::span<const char* const> words, Next&& next,
                            Separator&& separator) {
    std::string text;
    for (int s = 0; s < 3; ++s) {
        // The order of the draws is part of the tests' data: the sentence's length, then for each
        // word the word and its separator, with no separator drawn after the last. Changing that
        // order changes all later text, and with it the expected digests.
        const uint32_t count = 3 + next() % 14;
        for (uint32_t w = 0; w < count; ++w) {
            text += words[next() % words.size()];
            text += w + 1 < count ? separator() : ". ";
        }
    }
    return text;
}

// 64-bit FNV-1a. The product wraps modulo 2^64, which is defined for unsigned values. The cast to
// uint8_t matters for bytes such as 0xE9: where char is signed they would otherwise be extended
// with one bits and give another digest.
uint64_t Fnv1a(std::string_view text) {
    uint64_t h = 14695981039346656037ull;
    for (char c : text)
        h = (h ^ uint8_t(c)) * 1099511628211ull;
    return h;
}

} // namespace

TEST_F(WordRepetition, TheCountOfAVariedDocumentStaysAsItWas) {
    constexpr int32_t kFrench = 0x040C;
    // Case and accents (cp1252), curly and straight apostrophes, hyphens as text and as
    // special characters, numbers, quotes and brackets that stop phrases, addresses, text of
    // no language, an elision language (its "l'homme" is a
    // phrase, in English a word), and a repeated phrase split by a paragraph end.
    Add(In(Times())
            .Attr(cfLanguage, kEnglishUS)
            .Text("The caf\xE9 is CAF\xC9; the Caf\xE9 closed. Don't stop, don\x92t STOP now")
            .Special(scEmDash)
            .Text("it's 3.5 or 1,000 at 12:30 on the 1st, 3.5 or 1,000 again.")
            .ParMark());
    // "well-known" is joined by a hyphen, "well known" by a space and "well - known" by a spaced
    // hyphen. Only the first is counted with the specially hyphenated ones of the next paragraph,
    // so the entry has four occurrences, at 1:2-12 and three in paragraph 2.
    Text("A well-known fact: well known facts, a well - known fact! \"The end of the day\" (the "
         "end of the day) is the end of the day.");
    Add(In(Times())
            .Attr(cfLanguage, kEnglishUS)
            .Text("Well")
            .Special(scNonBreakingHyphen)
            .Text("known, well")
            .Special(scOptionalHyphen)
            .Text("known, well")
            .Special(scEnDash)
            .Text("known.")
            .ParMark());
    // "we" opens the next paragraph, so "In the long run we" is said only once within a paragraph
    // and is not listed, while "In the long run" is counted three times.
    Text("In the long run we win. In the long run");
    Text("we lose in the long run. The end of the day.");
    Text("L'homme et l'homme, c'est l'homme qu'il voit.", kFrench);
    Text("See http://example.com/a and www.example.com twice; see http://example.com/a.");
    Text("xyz xyz xyz", 1024);
    Text("Dogs' tails and L'homme;  and dogs' tails; 'twas 'twas \x92tis #1 $5 #1 $5 \x80"
         "5.");
    Text("Basically, basically it works; to be sure, to be sure. To the sea, to the sea!");
    TOverusedWords_LangData& data = store.Get(kEnglishUS);
    data.UnwantedWords = {"basically", "to be sure"};
    const TWordStatistics* statistics = doc.BuildWordFrequencies(Hooks());
    ASSERT_TRUE(statistics);
    // One language is reported for the whole count, although a French paragraph and one without
    // language are among the text.
    EXPECT_EQ(statistics->Language, kEnglishUS);
    // A special character takes one position: after "now" (58-61) and the dash, "it" starts at 62.
    // "L'homme" has four occurrences because the French phrase and the English word share an
    // entry, while "homme" has only the three French ones. "xyz" and the web addresses do not
    // appear at all.
    EXPECT_EQ(DumpStatistics(*statistics),
              "'tis 1: 8:55-59\n"
              "'twas 2: 8:43-48 8:49-54\n"
              "1 N2: 8:61-62 8:67-68n\n"
              "1 5 NP2: 8:61-65 8:67-71n\n"
              "1,000 N2: 0:74-79 0:108-113n\n"
              "12:30 N1: 0:83-88\n"
              "1st N1: 0:96-99\n"
              "3.5 N2: 0:67-70 0:101-104n\n"
              "3.5 or 1,000 NP2: 0:67-79 0:101-113n\n"
              "5 N3: 8:64-65 8:70-71n 8:73-74n\n"
              "A 2: 1:0-1 1:37-38\n"
              "again 1: 0:114-119\n"
              "and 3: 6:25-28 8:12-15 8:26-29\n"
              "at 1: 0:80-82\n"
              "Basically U2: 9:0-9 9:11-20\n"
              "be 2: 9:34-36 9:46-48\n"
              "c 1: 5:20-21\n"
              "caf\xE9 3: 0:4-8 0:12-16 0:22-26\n"
              "closed 1: 0:27-33\n"
              "day 4: 1:74-77 1:95-98 1:118-121 4:40-43\n"
              "Dogs 2: 8:0-4 8:30-34\n"
              "Dogs tails P2: 8:0-11 8:30-41\n"
              "Don't 2: 0:35-40 0:47-52\n"
              "Don't stop P2: 0:35-45 0:47-57\n"
              "end 4: 1:63-66 1:84-87 1:107-110 4:29-32\n"
              "end of the day P4: 1:63-77 1:84-98 1:107-121 4:29-43\n"
              "est 1: 5:22-25\n"
              "et 1: 5:8-10\n"
              "fact 2: 1:13-17 1:52-56\n"
              "facts 1: 1:30-35\n"
              "homme 3: 5:2-7 5:13-18 5:28-33\n"
              "il 1: 5:37-39\n"
              "In 3: 3:0-2 3:24-26 4:8-10\n"
              "In the long run P3: 3:0-15 3:24-39 4:8-23\n"
              "is 2: 0:9-11 1:100-102\n"
              "it 2: 0:62-64 9:21-23\n"
              "known 6: 1:7-12 1:24-29 1:46-51 2:5-10 2:17-22 2:29-34\n"
              "L 3: 5:0-1 5:11-12 5:26-27\n"
              "L'homme P4: 5:0-7 5:11-18 5:26-33 8:16-23\n"
              "long 3: 3:7-11 3:31-35 4:15-19\n"
              "lose 1: 4:3-7\n"
              "now 1: 0:58-61\n"
              "of 4: 1:67-69 1:88-90 1:111-113 4:33-35\n"
              "on 1: 0:89-91\n"
              "or 2: 0:71-73 0:105-107\n"
              "qu 1: 5:34-36\n"
              "run 3: 3:12-15 3:36-39 4:20-23\n"
              "sea 2: 9:62-65 9:74-77\n"
              "See 2: 6:0-3 6:52-55\n"
              "stop 2: 0:41-45 0:53-57\n"
              "sure 2: 9:37-41 9:49-53\n"
              "tails 2: 8:6-11 8:36-41\n"
              "The 16: 0:0-3 0:18-21 0:92-95 1:59-62 1:70-73 1:80-83 1:91-94 1:103-106 1:114-117 "
              "3:3-6 3:27-30 4:11-14 4:25-28 4:36-39 9:58-61 9:70-73\n"
              "to 4: 9:31-33 9:43-45 9:55-57 9:67-69\n"
              "to be sure PU2: 9:31-41 9:43-53\n"
              "To the sea P2: 9:55-65 9:67-77\n"
              "twice 1: 6:45-50\n"
              "voit 1: 5:40-44\n"
              "we 2: 3:16-18 4:0-2\n"
              "well 6: 1:2-6 1:19-23 1:39-43 2:0-4 2:12-16 2:24-28\n"
              "well-known P4: 1:2-12 2:0-10 2:12-22 2:24-34\n"
              "Well-known, well-known P2: 2:0-22 2:12-34\n"
              "win 1: 3:19-22\n"
              "works 1: 9:24-29\n");
}

TEST_F(WordRepetition, TheCountOfALongDocumentStaysAsItWas) {
    // Sentences of random words in three spellings each, numbers among them, so that many
    // phrases repeat and many do not; a digest of the whole count.
    static const char* const words[] = {"the",     "The",     "THE",     "end", "End",   "day",
                                        "caf\xE9", "CAF\xC9", "Caf\xE9", "of",  "and",   "a",
                                        "to",      "well",    "known",   "12",  "3.5",   "don't",
                                        "run",     "long",    "we",      "win", "house", "houses"};
    // A fixed seed and 32-bit unsigned arithmetic, which wraps, give the same text on every run.
    // The upper 16 bits are used because the lowest bits of such a generator repeat after very few
    // steps.
    uint32_t seed = 7;
    const auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int p = 0; p < 120; ++p)
        Text(RandomSentences(words, next, [&] {
            // Takes one draw for a comma and two otherwise, so the number of draws depends on the
            // values drawn.
            return next() % 9 == 0 ? ", " : next() % 11 == 0 ? "-" : " ";
        }));
    // And one sentence of 3,000 words, whose phrases outnumber what the count takes at once.
    std::string sentence;
    // A comma follows each seventh word (w = 6, 13, and so on); no full stop comes before the
    // closing "end.", so it all stays one sentence.
    for (int w = 0; w < 3000; ++w)
        sentence += std::string(words[next() % std::size(words)]) + (w % 7 == 6 ? ", " : " ");
    Text(sentence + "end.");
    const TWordStatistics* statistics = doc.BuildWordFrequencies(Hooks());
    ASSERT_TRUE(statistics);
    const std::string dump = DumpStatistics(*statistics);
    // The number of entries tells whether something was lost or added. The digest covers texts,
    // flags, positions and the order of the entries, but cannot say which of them changed.
    EXPECT_EQ(statistics->Entries.size(), 816u);
    EXPECT_EQ(Fnv1a(dump), 6344797325019723712u);
}

TEST_F(WordRepetition, TheCountOfALongDocumentOfPlainWordsStaysAsItWas) {
    // Words that hold none of the separators' characters, so that the count takes a word's
    // longer phrases only while the shorter ones repeat; hyphens, brackets and quotes among
    // the separators, and a sentence of 40 words said twice, whose phrases reach the longest.
    static const char* const words[] = {"the", "The", "end", "End", "day", "caf\xE9", "CAF\xC9",
                                        "of",  "and", "a",   "to",  "well", "known", "12",
                                        "run", "long", "we", "win", "house", "houses"};
    // The space is listed four times among twelve, so a third of the draws give a plain space.
    static const char* const separators[] = {" ", " ", " ", " ", ", ", "-", " - ", " (", ") ",
                                             " \"", "\" ", "; "};
    uint32_t seed = 11;
    const auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    std::string repeated;
    for (int w = 0; w < 40; ++w)
        repeated += std::string(words[next() % std::size(words)]) + (w < 39 ? " " : ". ");
    for (int p = 0; p < 120; ++p) {
        std::string text = RandomSentences(
            words, next, [&] { return separators[next() % std::size(separators)]; });
        // True for p = 7 and p = 67, so the sentence is said exactly twice, in different
        // paragraphs. The random text before it ends with a full stop, so it starts a sentence of
        // its own both times.
        if (p % 60 == 7) text += repeated;
        Text(text);
    }
    const TWordStatistics* statistics = doc.BuildWordFrequencies(Hooks());
    ASSERT_TRUE(statistics);
    const std::string dump = DumpStatistics(*statistics);
    EXPECT_EQ(statistics->Entries.size(), 253u);
    EXPECT_EQ(Fnv1a(dump), 3201758286232642624u);
    // The words hold no spaces and the repeated sentence is joined by single ones, so 32 spaces
    // mean a phrase of 33 of its 40 words.
    size_t longest = 0; // spaces in an entry
    for (const auto& entry : statistics->Entries)
        longest = std::max<size_t>(longest, std::count(entry.first.begin(), entry.first.end(), ' '));
    EXPECT_EQ(longest, 32u) << "the longest phrase of the sentence said twice is an entry";
}
