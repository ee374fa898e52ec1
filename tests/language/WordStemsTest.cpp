// The stems a word may come from: prefixes and suffixes off, with English spelling changes.

#include "language/WordStems.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vel;

namespace {

std::vector<std::string> Stems(std::string_view word, int32_t language = 1033) {
    std::vector<std::string> list;
    GetStemCandidates(word, language, list);
    return list;
}

bool Has(const std::vector<std::string>& list, std::string_view item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

TEST(WordStems, EnglishSuffixesPrefixesAndSpellingChanges) {
    // Taking "ing" off leaves "runn", which is also offered with "e" and "y" added. Undoubling it
    // would give the three letters "run", which are held back, while "stopped" below does yield
    // "stop".
    EXPECT_EQ(Stems("running"), (std::vector<std::string>{"running", "runn", "runne", "runny"}))
        << "run is too short to tell";
    struct Case {
        const char *word, *stem;
    } cases[] = {
        {"wolves", "wolv"},
        {"wolves", "wolf"},
        {"wolves", "wolfe"},
        {"abolition", "abolish"},
        {"chemistry", "chemist"},
        {"Happily", "happi"},
        {"countries", "country"},
        {"stopped", "stop"},
        {"unhappiness", "happiness"},
        {"rewritable", "writable"},
        {"claustrophobia", "claustrophobe"},
        {"policemen", "policeman"},
        {"telephones", "telefones"},
        {"tracking", "track"},
        {"carried", "carry"},
    };
    // Candidates need not be real words: "happi" and "telefones" are offered as well, and it is
    // left to the caller to look them up. A word with several stems has a row for each.
    for (const Case& c : cases)
        EXPECT_TRUE(Has(Stems(c.word), c.stem)) << c.word << " -> " << c.stem;
    // The word itself is always first, lower-cased, and nothing comes twice.
    const std::vector<std::string> list = Stems("Nationalisation");
    EXPECT_EQ(list.front(), "nationalisation");
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(std::count(list.begin(), list.end(), list[i]), 1) << list[i];
    EXPECT_TRUE(Has(list, "national"));
}

TEST(WordStems, OtherLanguagesAndTheInflectionData) {
    EXPECT_EQ(Stems("maisons", 1036), (std::vector<std::string>{"maisons", "maison"}));
    EXPECT_EQ(Stems("Hunde", 1031), (std::vector<std::string>{"hunde"}));
    // Nothing at all is offered for so short a word, not even the word itself, so a caller must
    // expect an empty list.
    EXPECT_TRUE(Stems("run").empty());
    // A form the inflection data knows is left to it.
    std::vector<std::string> list;
    // The callback answers whether a form is known already. "wolf" is, so it is left out, while
    // the other spelling change, "wolfe", is still offered.
    GetStemCandidates("wolves", 1033, list, [](const std::string& s) { return s == "wolf"; });
    EXPECT_FALSE(Has(list, "wolf"));
    EXPECT_TRUE(Has(list, "wolfe"));
    // Without prefix removal the rest is not offered.
    list.clear();
    // The empty function knows no form and the last argument turns prefix removal off; with the
    // defaults "happiness" is found, as in the table above.
    GetStemCandidates("unhappiness", 1033, list, {}, false);
    EXPECT_FALSE(Has(list, "happiness"));
}

TEST(WordStems, FormsOfOneWord) {
    struct Case {
        const char *a, *b;
        bool same;
    } cases[] = {
        {"went", "Going", true},        {"swam", "swimming", true}, {"feet", "foot", true},
        {"wolves", "wolf", true},       {"chemistry", "chemist", true},
        {"Countries", "country", true}, {"apple", "orange", false}, {"cat", "cats", true},
        {"care", "car", false},
    };
    std::unordered_map<std::string, bool> cache;
    for (const Case& c : cases)
        EXPECT_EQ(AreFormsOfSameWord(c.a, c.b, 1033, nullptr, &cache), c.same) << c.a << c.b;
    // One entry for each pair, so a "no" is remembered just like a "yes".
    EXPECT_EQ(cache.size(), std::size(cases));
    // The key is the two words with a slash between them. This overwrites the false stored by the
    // loop; under any other key the call below would still find that false.
    cache["apple/orange"] = true; // the cache answers first
    EXPECT_TRUE(AreFormsOfSameWord("apple", "orange", 1033, nullptr, &cache));
}
