#include "language/Hyphenation.h"

#include <gtest/gtest.h>

using namespace vel;

namespace {

std::vector<int32_t> Points(THyphManager& manager, int32_t language, std::string_view word) {
    std::vector<int32_t> points{99}; // cleared by every call
    manager.HyphenateWord(language, word, points);
    return points;
}

} // namespace

TEST(Hyphenation, EnglishWordsBreakWhereThePatternsAllow) {
    THyphManager manager;
    ASSERT_TRUE(manager.CanHyphenate(0x0409));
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
    RegisterHyphenationLookup(nullptr);
    InstallHyphenation();
    EXPECT_EQ(HyphenationLookup(), GetHyphManager());
    RegisterHyphenationLookup(nullptr);
}
