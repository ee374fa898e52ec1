// The autocorrect rules of a language: defaults from the program's lists, the user's
// differences in the settings, replacement pairs in their marked wide form, separator sets.

#include "language/AutocorrectRules.h"

#include "core/SettingsStorage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace vel;

namespace {

// Compares exactly, unlike IsOtherException, which disregards case.
bool Has(const std::vector<std::string>& list, std::string_view item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Deletes a file left by an earlier run, so stored differences cannot leak into the new one.
std::string IniPath(const char* name) {
    const std::string folder = std::string(VELMORAN_TEST_OUTPUT) + "/autocorrect/";
    std::filesystem::create_directories(folder);
    std::filesystem::remove(folder + name);
    return folder + name;
}

} // namespace

TEST(AutocorrectRules, DefaultsComeFromTheProgramsLists) {
    const TAutocorrectLangOptions english = DefaultAutocorrectRules(1033);
    EXPECT_TRUE(english.IsCapSentException("E.G."));
    EXPECT_TRUE(english.IsOtherException("ghz"));
    const int32_t teh = english.FindReplacement("teh");
    // FindReplacement gives -1 for a miss, which would turn into a huge index in the cast below.
    ASSERT_GE(teh, 0);
    EXPECT_EQ(english.GetPair(static_cast<size_t>(teh)).WideValue, u"the");
    EXPECT_EQ(english.Quotes, qsEnglish);
    // A language without pairs of its own gets the common ones.
    const TAutocorrectLangOptions dutch = DefaultAutocorrectRules(1043);
    const int32_t c = dutch.FindReplacement("(c)");
    ASSERT_GE(c, 0);
    EXPECT_EQ(dutch.GetPair(static_cast<size_t>(c)).WideValue, u"\u00A9");
    EXPECT_TRUE(dutch.Ordinals.empty());
    EXPECT_TRUE(dutch.OrdinalsEditable);
    EXPECT_EQ(DefaultAutocorrectRules(1031).Quotes, qsGerman);
    EXPECT_EQ(DefaultAutocorrectRules(1036).Flags, 0x7FFFFFFDu);
}

TEST(AutocorrectRules, PairsAreFoundWithoutRegardToCaseAndIndexedByFirstLetter) {
    TAutocorrectLangOptions rules(1033);
    // Keys that differ in case only come from the lists; a lookup prefers the exact one.
    rules.Replacements = {EncodeWideReplacementLine("abt\tabout", 1252),
                          EncodeWideReplacementLine("Abt\tAbteilung", 1252)};
    rules.SetReplacement("zz", "zzz");
    // "ZZ" matches the "zz" entry and takes its place, so the list has three items, not four.
    rules.SetReplacement("ZZ", "sleep \x97 quietly"); // replaces the value, key and all
    ASSERT_EQ(rules.Replacements.size(), 3u);
    EXPECT_EQ(rules.GetPair(static_cast<size_t>(rules.FindReplacement("Abt"))).WideValue,
              u"Abteilung");
    EXPECT_EQ(rules.Replacements[static_cast<size_t>(rules.FindReplacement("abt"))],
              "abt\t^_#U"
              "610062006F0075007400");
    EXPECT_EQ(rules.GetPair(static_cast<size_t>(rules.FindReplacement("ZZ"))).WideValue,
              u"sleep \u2014 quietly");
    // A key has to match as a whole; the beginning of "abt" is not enough.
    EXPECT_EQ(rules.FindReplacement("ab"), -1);
    // The index spans both cases of a letter: "abt" at 0 and "Abt" at 1 share the 'a' range, and
    // the replaced "zz" entry stands at 2. A letter with no keys holds NO_INDEX.
    EXPECT_EQ(rules.FirstIndex['a'], 0);
    EXPECT_EQ(rules.LastIndex['a'], 1);
    EXPECT_EQ(rules.FirstIndex['z'], 2);
    EXPECT_EQ(rules.FirstIndex['b'], NO_INDEX);
    EXPECT_EQ(rules.LongestKey, 3u);
    EXPECT_TRUE(rules.ReplacementsChanged);
    // Encoding keeps a marked line and marks a plain one.
    EXPECT_EQ(EncodeWideReplacementLine("a\t^_#U4100", 1252), "a\t^_#U4100");
    // Each UTF-16 unit is written as four hex digits, low byte first: byte E6 is U+00E6 in code
    // page 1252 and becomes E600.
    EXPECT_EQ(EncodeWideReplacementLine("a\t\xE6", 1252), "a\t^_#UE600");
    // Without a TAB the whole text is taken as the value, and 'x' (0x78) becomes 7800.
    EXPECT_EQ(EncodeWideReplacementLine("x", 1252), "^_#U7800");
}

TEST(AutocorrectRules, TheSettingsKeepOnlyTheUsersDifferences) {
    const std::string path = IniPath("differences.ini");
    {
        TIniFile ini(path, true);
        auto rules = TAutocorrectLangOptions::Load(1033, ini);
        ASSERT_TRUE(rules->IsOtherException("GHz"));
        // The erase is by exact spelling, so it works just because the list stores "GHz" that way;
        // the assertion before it would accept any case.
        std::erase(rules->OtherExceptions, "GHz");
        rules->OtherExceptions.push_back("XYZcorp");
        rules->SetReplacement("teh", "THE");   // a default changed
        rules->SetReplacement("qwq", "query"); // one of the user's own
        rules->Quotes = qsGermanGuillemets;
        rules->SepR['!'] = false;
        rules->Save(ini);
        // Load and Save work on the ini object; the second object below reads the file, so the
        // changes must be written out first.
        ini.Save();
    }
    TIniFile ini(path, false);
    const std::string prefix = ini.KeyPrefix;
    // The raw keys are read under the language's own prefix. It has to be put back before Load,
    // which starts from the original prefix.
    ini.KeyPrefix += "Autocorrect\\9\\";
    EXPECT_EQ(ini.ReadLongString("OtherEx", "?"), "XYZcorp");
    // A removed default is stored under a key of its own, so it can be taken off the program's
    // list at the next load while "MHz" stays.
    EXPECT_EQ(ini.ReadLongString("OtherEx_Rmv", "?"), "GHz");
    ini.KeyPrefix = prefix;
    auto rules = TAutocorrectLangOptions::Load(1033, ini);
    EXPECT_FALSE(rules->IsOtherException("GHz"));
    EXPECT_TRUE(rules->IsOtherException("xyzcorp"));
    EXPECT_TRUE(rules->IsOtherException("MHz")) << "untouched defaults stay";
    EXPECT_EQ(rules->GetPair(static_cast<size_t>(rules->FindReplacement("teh"))).WideValue, u"THE");
    EXPECT_GE(rules->FindReplacement("qwq"), 0);
    EXPECT_GE(rules->FindReplacement("adn"), 0);
    EXPECT_EQ(rules->Quotes, qsGermanGuillemets);
    EXPECT_FALSE(rules->SepR['!']);
    EXPECT_TRUE(rules->SepR[','] && rules->SepR[17]);
    EXPECT_FALSE(rules->SepR[' ']) << "a stored set holds no space";
}

TEST(AutocorrectRules, MergedListsAndSeparatorSets) {
    // additions + (defaults - removals), sorted, once each, nothing empty.
    const std::vector<std::string> list =
        LoadMergedList(1033, "zeta||||Alpha||GHz", "OTHEREX_9", "MHz||kHz", false, false);
    EXPECT_EQ(list.front(), "Alpha");
    EXPECT_EQ(list.back(), "zeta");
    EXPECT_FALSE(Has(list, "MHz"));
    EXPECT_EQ(std::count(list.begin(), list.end(), "GHz"), 1);
    EXPECT_TRUE(Has(list, "eBook"));
    // The inverse of the merge: GHz is not reported as added because the defaults already have it.
    // Both results come out sorted, whatever order they were stored in.
    const auto [added, removed] = ListDifferences(1033, list, "OTHEREX_9", false, false);
    EXPECT_EQ(added, "Alpha||zeta");
    EXPECT_EQ(removed, "kHz||MHz");
    // The dashes are stored as the characters that stand for them.
    EXPECT_EQ(InternalToSeparatorChar(14), 151);
    EXPECT_EQ(SeparatorCharToInternal(150), 15);
    // An index that stands for no character gives -1.
    EXPECT_EQ(InternalToSeparatorChar(9), -1);
    std::array<bool, 256> set{};
    set[14] = set['('] = set['a'] = true;
    // Index 14 comes first as byte 0x97, then '(' at 40 and 'a' at 97. The writer does not filter
    // letters; the reader does.
    EXPECT_EQ(WriteSeparatorSet(set), "\x97(a"); // in index order
    const std::string stored = "(a\x97";
    const std::array<bool, 256> read = ReadSeparatorSet(&stored, DefaultSeparatorSet(9, true));
    // Entry 2 is set although the stored string names no character for it.
    EXPECT_TRUE(read[14] && read['('] && read[2]);
    EXPECT_FALSE(read['a']) << "only punctuation counts";
    EXPECT_TRUE(DefaultSeparatorSet(9, true)['$']);
    EXPECT_FALSE(DefaultSeparatorSet(12, true)['$']);
    EXPECT_FALSE(DefaultSeparatorSet(12, false)['!']);
}

TEST(AutocorrectRules, PassDecisionsLastUntilThePassEnds) {
    TAutocorrectManager manager;
    TAutocorrectLangOptions& english = manager.GetLangOptions(0x0409);
    // `english` is still used after this call, so fetching a second language must not move the
    // first one's options.
    TAutocorrectLangOptions& french = manager.GetLangOptions(0x040C);
    english.SetPassDecision("teh", pdAcceptAll);
    english.SetPassDecision("adn", pdRejectAll);
    english.SetPassDecision("abbout", pdAcceptAll);
    english.SetPassDecision("abbout", pdRejectAll);
    french.SetPassDecision("teh", pdRejectAll);
    EXPECT_EQ(english.GetPassDecision("abbout"), pdRejectAll) << "a later choice wins";
    EXPECT_EQ(english.GetPassDecision("teh"), pdAcceptAll);
    // Unlike FindReplacement, decisions are kept by exact text, so "Teh" is a separate question
    // from "teh".
    EXPECT_EQ(english.GetPassDecision("Teh"), pdUndecided) << "the text as it was met";
    EXPECT_EQ(french.GetPassDecision("teh"), pdRejectAll) << "each language decides apart";
    // Setting pdUndecided takes a decision back; the text then reads as one never decided.
    english.SetPassDecision("adn", pdUndecided);
    EXPECT_EQ(english.GetPassDecision("adn"), pdUndecided);
    // One call on the manager reaches the languages used here, so no set has to be cleared
    // separately.
    manager.ClearPassDecisions();
    EXPECT_EQ(english.GetPassDecision("teh"), pdUndecided);
    EXPECT_TRUE(french.PassDecisions.empty());
}
