// Locale data by Windows language id: the ANSI code page of each language, answered the same
// however often it is asked (typing asks for every key).

#include "platform/text/Locale.h"

#include <gtest/gtest.h>

using namespace vel;

TEST(Locale, AnsiCodePagesByLanguageStayTheSameWhenAskedAgain) {
    const struct {
        uint32_t LangId;
        uint32_t CodePage;
    } cases[] = {
        {0x0409, 1252}, // English (United States)
        {0x0407, 1252}, // German
        {0x0419, 1251}, // Russian
        {0x0415, 1250}, // Polish
        {0x0411, 932},  // Japanese
        {0x0404, 950},  // Chinese (Taiwan)
        {0x0804, 936},  // Chinese (PRC)
        {0x0C1A, 1251}, // Serbian in Cyrillic
        {0x0439, 0},    // Hindi: no ANSI code page
    };
    for (int round = 0; round < 2; ++round)
        for (const auto& c : cases)
            EXPECT_EQ(LocaleAnsiCodePage(c.LangId), c.CodePage)
                << std::hex << c.LangId << " round " << round;
}

TEST(Locale, TheUserDefaultFollowsTheProgramLanguageAfterALookUp) {
    const uint32_t saved = UserDefaultLangId();
    SetUserDefaultLangId(0x0409);
    EXPECT_EQ(LocaleAnsiCodePage(LOCALE_USER_DEFAULT), 1252u);
    SetUserDefaultLangId(0x0419);
    EXPECT_EQ(LocaleAnsiCodePage(LOCALE_USER_DEFAULT), 1251u);
    SetUserDefaultLangId(saved);
}

TEST(Locale, CompareKeysAreEqualExactlyWhereTheComparisonFindsTextsEqual) {
    const std::u16string texts[] = {u"Heading 1", u"heading 1", u"HEADING 1", u"Heading  1",
                                    u"Straße",    u"STRASSE",   u"strasse",   u"Résumé",
                                    u"resume",    u"RÉSUMÉ",    u"a\u0001b",  u"ab",
                                    u"",          u"\u0001",    u"Iı",        u"İi"};
    for (const uint32_t langId : {0x0409u, 0x0407u, 0x041Fu})
        for (const bool ignoreCase : {true, false})
            for (const auto& a : texts)
                for (const auto& b : texts)
                    EXPECT_EQ(LocaleSortKey(langId, a, ignoreCase) ==
                                  LocaleSortKey(langId, b, ignoreCase),
                              LocaleCompare(langId, a, b, ignoreCase) == 0)
                        << std::hex << langId << " ignoring case " << ignoreCase << ": "
                        << std::u16string_view(a).size() << "/" << b.size();
}

TEST(Locale, CaseMappingKeepsTheTurkishIAndPlainLettersAlike) {
    const struct {
        uint32_t LangId;
        std::u16string_view Text, Upper, Lower;
    } cases[] = {
        {0x0409, u"Quick fix 1", u"QUICK FIX 1", u"quick fix 1"},
        {0x0407, u"Stra\u00DFe", u"STRASSE", u"stra\u00DFe"},
        {0x041F, u"Istanbul iyi", u"ISTANBUL \u0130Y\u0130", u"\u0131stanbul iyi"}, // Turkish
        {0x042C, u"Ii", u"I\u0130", u"\u0131i"},                                    // Azeri
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocaleUpperCase(c.LangId, c.Text), c.Upper) << std::hex << c.LangId;
        EXPECT_EQ(LocaleLowerCase(c.LangId, c.Text), c.Lower) << std::hex << c.LangId;
    }
    // The decimal separator is the language's, asked once or many times.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(LocaleDecimalSeparator(0x0409), ".");
        EXPECT_EQ(LocaleDecimalSeparator(0x0407), ",");
    }
}
