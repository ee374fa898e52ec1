// The rule sets as the AutoCorrect engine reads them: pairs found whatever the case typed,
// answers in UTF-16 from the code-page lists, a pair added by the spelling tools, and the
// abbreviations after which no sentence starts.

#include "language/AutocorrectLookupImpl.h"

#include "core/Settings.h"
#include "language/AutocorrectRules.h"

#include <gtest/gtest.h>

using namespace vel;

namespace {

// `lookup` is built on `manager`, so the order of the members matters: the manager is constructed
// first and destroyed last. Registering makes the sets reachable for the free functions
// AddAutocorrectPair and AutocorrectRulesFor, which take no lookup argument.
class AutocorrectLookupTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterAutocorrectLookup(&lookup); }
    void TearDown() override { RegisterAutocorrectLookup(nullptr); }
    TAutocorrectManager manager;
    TAutocorrectRuleSets lookup{manager};
};

TEST_F(AutocorrectLookupTest, PairsAreFoundWhateverTheCaseTyped) {
    // This is a reference into the manager that `lookup` reads, so edits made through it show up
    // in the lookups below.
    TAutocorrectLangOptions& english = manager.GetLangOptions(0x409);
    english.Replacements.clear();
    english.SetReplacement("teh", "the");
    english.SetReplacement("Velmo", "Velmoran");
    english.SetReplacement("caf", "caf\xE9"); // é in code page 1252
    for (std::u16string_view typed : {u"teh", u"TEH", u"Teh"}) {
        const auto pairs = lookup.PairsForKey(0x409, typed);
        ASSERT_EQ(pairs.size(), 1u);
        EXPECT_EQ(pairs[0].Key, u"teh");
        EXPECT_EQ(pairs[0].Value, u"the");
    }
    EXPECT_EQ(lookup.PairsForKey(0x409, u"caf")[0].Value, u"caf\u00E9");
    // U+4E2D has no byte in code page 1252, so no stored key can equal it and the answer is empty.
    EXPECT_TRUE(lookup.PairsForKey(0x409, u"\u4E2D").empty()) << "not in the code page";
    // "Velmo" has five characters, the other two keys three.
    EXPECT_EQ(lookup.LanguageSettings(0x409).LongestKey, 5u);
}

// A pass asks for the same texts again and again: what was looked up holds until the list
// changes, a new first letter included.
TEST_F(AutocorrectLookupTest, LookedUpKeysFollowChangesToTheList) {
    TAutocorrectLangOptions& english = manager.GetLangOptions(0x409);
    english.Replacements.clear();
    english.SetReplacement("teh", "the");
    english.SetReplacement("(c)", "\xA9");
    // The second round repeats the same questions, hits and misses alike, so an answer that was
    // kept from the first round is tested too.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(lookup.PairsForKey(0x409, u"TEH").size(), 1u);
        EXPECT_EQ(lookup.PairsForKey(0x409, u"(C)").size(), 1u);
        EXPECT_TRUE(lookup.PairsForKey(0x409, u"qat").empty());
        EXPECT_TRUE(lookup.PairsForKey(0x409, u" te").empty());
        EXPECT_TRUE(lookup.PairsForKey(0x409, u"tex").empty());
    }
    // "qat" and " te" were both looked up above and not found; a remembered miss must not outlive
    // the addition.
    english.SetReplacement("qat", "cat");
    english.SetReplacement(" te", "the");
    EXPECT_EQ(lookup.PairsForKey(0x409, u"Qat").size(), 1u);
    EXPECT_EQ(lookup.PairsForKey(0x409, u" te").size(), 1u);
    english.Replacements.clear();
    // Clearing the vector directly goes past SetReplacement, and no SetReplacement follows here,
    // so the index is rebuilt by hand.
    english.RebuildIndex();
    EXPECT_TRUE(lookup.PairsForKey(0x409, u"teh").empty());
}

TEST_F(AutocorrectLookupTest, ExceptionsAndAbbreviationsAreRead) {
    TAutocorrectLangOptions& english = manager.GetLangOptions(0x409);
    english.OtherExceptions = {"iPhone"};
    english.CapSentExceptions = {"approx"};
    EXPECT_TRUE(lookup.IsOtherException(0x409, u"IPHONE"));
    // "hone" is the tail of "iPhone", in any case. "xiphone" is longer than the exception, so it
    // cannot be the end of it.
    EXPECT_TRUE(lookup.EndsOtherException(0x409, u"hone"));
    EXPECT_FALSE(lookup.EndsOtherException(0x409, u"xiphone"));
    EXPECT_TRUE(lookup.IsAbbreviation(0x409, "approx"));
    EXPECT_FALSE(lookup.IsAbbreviation(0x409, "house"));
}

TEST_F(AutocorrectLookupTest, SpellingToolsAddPairsToTheRegisteredSets) {
    EXPECT_TRUE(AddAutocorrectPair(0x409, "recieve", "receive"));
    const auto pairs = lookup.PairsForKey(0x409, u"recieve");
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].Value, u"receive");
    EXPECT_FALSE(AddAutocorrectPair(0x409, "", "x")) << "no empty key";
    // TearDown withdraws the registration again, which does no harm after this.
    RegisterAutocorrectLookup(nullptr);
    EXPECT_FALSE(AddAutocorrectPair(0x409, "adn", "and")) << "no rule sets: nothing is done";
}

TEST_F(AutocorrectLookupTest, TheSpellCheckerReadsTheUsersRuleSet) {
    const TAutocorrectLangOptions defaults(0x40C);
    // Addresses are compared, not contents: the caller must get the user's own set itself, and the
    // very object it passed as fallback once nothing is registered.
    EXPECT_EQ(&AutocorrectRulesFor(0x40C, defaults), &manager.GetLangOptions(0x40C));
    RegisterAutocorrectLookup(nullptr);
    EXPECT_EQ(&AutocorrectRulesFor(0x40C, defaults), &defaults);
}

} // namespace
