// The language list with its recent languages, on a real settings file, and the keyboard
// layouts compiled from the system's XKB data.

#include "ui/LangManager.h"

#include "core/SettingsStorage.h"
#include "platform/system/Files.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"
#include "tests/core/ScratchHome.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

constexpr uint32_t kEnglishUs = 0x0409, kFrench = 0x040C, kGerman = 0x0407, kRussian = 0x0419;

class LangManagerTest : public ::testing::Test {
protected:
    void SetUp() override { SetUserDefaultLangId(kEnglishUs); }
    void TearDown() override { SetLangSpellcheckers({}); }

    // A manager loaded from a settings file holding the given "LangHistory" lines.
    TLangManager LoadFrom(const std::string& lines) {
        const std::string file = home_.Root + "settings.ini";
        WriteFileAtomic(file, "[LangHistory]\r\n" + lines);
        TIniFile ini(file, false);
        TLangManager manager;
        manager.Load(ini);
        return manager;
    }
    test::TScratchHome home_;
};

TEST_F(LangManagerTest, NamesAreSortedAndTheUnnamedGetTheirTexts) {
    TLangManager manager = LoadFrom("Count=0\r\n");
    const auto& names = manager.Names();
    ASSERT_GT(names.size(), 100u);
    EXPECT_LT(names.size(), 1000u) << "only the sublanguages the locale data knows";
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(),
                               [](const auto& a, const auto& b) { return a.Name < b.Name; }));
    EXPECT_EQ(manager.GetLangName(1142).rfind("Latin", 0), 0u) << "named even without a locale";
    EXPECT_EQ(manager.GetLangName(kFrench), "French (France)");
    EXPECT_EQ(manager.GetLangName(kLangNone), "<none>");
    EXPECT_EQ(manager.GetLangName(kLangUndefined), "<none>");
    EXPECT_EQ(manager.GetLangName(0x7F7F), "<Another language (ID: 32639)>");
}

TEST_F(LangManagerTest, TheHistoryComesFromTheFileOrFromTheUserAndTheCheckers) {
    // No count: the user's language, then the checkers' from the last to the first, each
    // put in front.
    SetLangSpellcheckers({[] { return std::vector<uint32_t>{kGerman, kFrench}; }, {}});
    EXPECT_EQ(LoadFrom("").RecentLangs(), (std::vector<uint32_t>{kGerman, kFrench, kEnglishUs}));
    // A count of 0 is an empty history; "A" is the most recent.
    EXPECT_TRUE(LoadFrom("Count=0\r\n").RecentLangs().empty());
    EXPECT_EQ(LoadFrom("Count=2\r\nA=1036\r\nB=1049\r\n").RecentLangs(),
              (std::vector<uint32_t>{kFrench, kRussian}));
    // A missing key reads as the user's language.
    EXPECT_EQ(LoadFrom("Count=2\r\nA=1036\r\n").RecentLangs(),
              (std::vector<uint32_t>{kFrench, kEnglishUs}));
}

TEST_F(LangManagerTest, RecentLanguagesMoveToTheFrontKeepEightAndGoBackToTheFile) {
    TLangManager manager = LoadFrom("Count=0\r\n");
    for (uint32_t id = 0x0401; id <= 0x0409; ++id)
        manager.AddRecentLang(id);
    ASSERT_EQ(manager.RecentLangs().size(), 8u) << "a ninth language drops the oldest";
    EXPECT_EQ(manager.RecentLangs().front(), 0x0409u);
    EXPECT_EQ(manager.RecentLangs().back(), 0x0402u);
    manager.AddRecentLang(0x0405);
    EXPECT_EQ(manager.RecentLangs().front(), 0x0405u);
    EXPECT_EQ(std::count(manager.RecentLangs().begin(), manager.RecentLangs().end(), 0x0405u), 1);

    const std::string file = home_.Root + "out.ini";
    {
        TIniFile out(file, true);
        manager.SaveHistory(out);
        out.Save();
    }
    TIniFile in(file, false);
    TLangManager again;
    again.Load(in);
    EXPECT_EQ(again.RecentLangs(), manager.RecentLangs());
}

TEST(FindLangEntry, FirstRecordOfTheLanguageWithACount) {
    const std::vector<TLangCount> records = {
        {kFrench, 0}, {kGerman, 2}, {kFrench, 3}, {kFrench, 1}};
    EXPECT_EQ(FindLangEntry(records, 3, kFrench), 2);
    EXPECT_EQ(FindLangEntry(records, 1, kFrench), -1);
    EXPECT_EQ(FindLangEntry(records, 99, kGerman), 1);
    EXPECT_EQ(FindLangEntry(records, 3, kRussian), -1);
}

// The program's own choice of layout holds over refreshes until the user switches the
// desktop's layout.
TEST(LayoutManager, AnActivatedLayoutStaysActiveUntilTheDesktopSwitches) {
    int32_t desktop = 0;
    TLayoutManager layouts(
        {[] { return std::vector<std::string>{"us", "ru", "de"}; }, [&desktop] { return desktop; }});
    ASSERT_EQ(layouts.Layouts().size(), 3u);
    EXPECT_FALSE(layouts.ActivateLayout(3));
    EXPECT_FALSE(layouts.ActivateLayout(-1));
    EXPECT_EQ(layouts.ActiveIndex(), 0) << "no such layout: nothing changes";
    ASSERT_TRUE(layouts.ActivateLayout(1));
    EXPECT_EQ(layouts.GetActiveLayout(), layouts.Layouts()[1].Handle);
    layouts.Refresh();
    EXPECT_EQ(layouts.ActiveIndex(), 1);
    desktop = 2;
    layouts.Refresh();
    EXPECT_EQ(layouts.ActiveIndex(), 2);
}

// The us and ru layouts of xkb-data: the key that types a character in one types another in
// the other.
TEST(LayoutManager, TranslatesKeysBetweenLayouts) {
    TLayoutManager layouts({[] { return std::vector<std::string>{"us", "ru"}; }, [] { return 1; }});
    ASSERT_EQ(layouts.Layouts().size(), 2u);
    EXPECT_EQ(layouts.Layouts()[0].Handle & 0xFFFF, kEnglishUs);
    EXPECT_EQ(layouts.Layouts()[1].Handle & 0xFFFF, kRussian);
    EXPECT_EQ(layouts.ActiveIndex(), 1);
    EXPECT_EQ(layouts.GetActiveLayout(), layouts.Layouts()[1].Handle);
    EXPECT_EQ(layouts.IndexOfLanguage(kRussian), 1);
    EXPECT_EQ(layouts.IndexOfLanguage(kFrench), 1) << "no such layout: the active one";
    auto in1251 = [](const char16_t* text) { return WideToAnsi(1251, text); };
    const struct {
        uint8_t From;
        int32_t Source, Target;
        std::string To;
    } cases[] = {
        {'q', 0, 1, in1251(u"\u0439")},             // й
        {'Q', 0, 1, in1251(u"\u0419")},             // Shift: Й
        {uint8_t(in1251(u"\u0444")[0]), 1, 0, "a"}, // ф types a
        {'1', 0, 1, "1"},                           // the same on both
        {0xB6, 0, 1, std::string(1, char(0xB6))},   // no key for it: unchanged
        {'\t', 0, 1, " "},                          // below 32: a space
        {'q', 0, 7, "q"},                           // no such layout
    };
    for (const auto& c : cases)
        EXPECT_EQ(layouts.TranslateChar(c.From, c.Source, c.Target), uint8_t(c.To[0]))
            << int(c.From) << " " << c.Source << "->" << c.Target;
}

} // namespace
} // namespace vel
