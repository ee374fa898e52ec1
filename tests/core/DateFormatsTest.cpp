/*
 * Checks how the date and time formats of one language are set up and listed. The system language
 * is set first, because the locale's own formats are offered for that language and left out for
 * the others tested. The constructor normalises overrides and default indexes, GetFormatList
 * filters the result, and the catalogue hands out one object per language.
 */
#include "core/DateFormats.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

TEST(DateFormats, LanguagesPickTheirGroupAndEntriesAreNormalised) {
    SetSystemDefaultLanguage(1033);
    const std::pair<uint32_t, int> groups[] = {{3084, 2}, {1036, 2}, {2057, 0}, {1033, 1}};
    for (const auto& [lang, group] : groups)
        EXPECT_EQ(TLangDateTimeFormatInfo(lang, "", -1, -1, -1).Group(), group) << lang;
    std::string forty;
    for (int i = 0; i < 40; ++i)
        forty += "f" + std::to_string(i) + "\n";
    TLangDateTimeFormatInfo uk(2057, forty, -1, 5, 0);
    // Forty lines are cut to 22 and three are filled up to 22, so the number of overrides does not
    // depend on the input.
    EXPECT_EQ(uk.Overrides.size(), 22u);
    EXPECT_EQ(uk.Overrides[21], "f21");
    EXPECT_EQ(uk.DefTimeFmt, 18); // 5 is a date format
    EXPECT_EQ(uk.DefDateFmt, 2);  // not the system's language: the locale formats are out
    EXPECT_EQ(TLangDateTimeFormatInfo(2057, "a\nb\nc", -1, -1, -1).Overrides.size(), 22u);
}

TEST(DateFormats, ListsSkipLocaleFormatsAndDropPrintedDuplicates) {
    SetSystemDefaultLanguage(1033);
    EXPECT_EQ(TLangDateTimeFormatInfo(2057, "", -1, -1, -1).GetFormatList(1).front().Index, 2);
    EXPECT_EQ(TLangDateTimeFormatInfo(1033, "", -1, -1, -1).GetFormatList(1).front().Index, 0);
    EXPECT_EQ(TLangDateTimeFormatInfo(1033, "", -1, -1, -1).GetFormatList(2).size(), 4u);
    TLangDateTimeFormatInfo fr(1036, "\n\ndd/MM/yyyy", -1, -1, -1);
    // Stands in for the real printing: each format prints as itself, so the override at index 2
    // collides with entry 4 and one of them is dropped.
    auto same = [](const std::string& f, uint32_t) { return f; };
    auto list = fr.GetFormatList(1, same);
    int both = 0;
    for (const auto& item : list)
        both += item.Index == 2 || item.Index == 4;
    EXPECT_EQ(both, 1);
    EXPECT_EQ(list.front().Index, 2);
    TDateTimeFormatInfo catalogue;
    TLangDateTimeFormatInfo& made = catalogue.GetLangInfo(1031);
    // An entry made on request is marked as not stored, and asking again gives the same object.
    EXPECT_FALSE(made.Stored);
    EXPECT_EQ(&catalogue.GetLangInfo(1031), &made);
}

} // namespace
} // namespace vel
