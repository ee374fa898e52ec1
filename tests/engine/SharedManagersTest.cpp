#include "ui/SharedManagers.h"

#include "engine/model/FormatDescription.h"
#include "engine/model/StyleSheet.h"
#include "tests/platform/PinnedFonts.h"
#include "ui/FontManager.h"
#include "ui/Kerning.h"
#include "ui/Tabs.h"

#include <gtest/gtest.h>

using namespace vel;

namespace {

// What the managers made before and after the style slot looked like when it ran.
struct TSeen {
    bool KerningMade = false, TabsMade = false;
};
TSeen seenAtCreate, seenAtFree;

} // namespace

// The style manager is made after the kerning manager and before the tab manager, and
// released in the same place of the release order (after kerning, before tabs).
TEST(SharedManagers, StyleManagerTakesItsPlaceBetweenKerningAndTabs) {
    SetStyleManagerSlot({[] {
                             seenAtCreate = {KerningManager() != nullptr, TabManager() != nullptr};
                         },
                         [] {
                             seenAtFree = {KerningManager() != nullptr, TabManager() != nullptr};
                         }});
    CreateSharedManagers();
    FreeSharedManagers();
    EXPECT_TRUE(seenAtCreate.KerningMade);
    EXPECT_FALSE(seenAtCreate.TabsMade);
    EXPECT_FALSE(seenAtFree.KerningMade);
    EXPECT_TRUE(seenAtFree.TabsMade);

    EngineUnitInit(0x0409);
    InstallStyleManager();
    CreateSharedManagers();
    ASSERT_NE(StyleManager(), nullptr);
    EXPECT_EQ(StyleManager()->BuiltIn.IndexOfBuiltIn(0), 0); // Normal comes first
    FreeSharedManagers();
    EXPECT_EQ(StyleManager(), nullptr);
    SetStyleManagerSlot({});
}

// Text defaults to Times New Roman; break and placeholder labels use Arial. The built-in
// Normal style starts from the text default, whichever order start-up runs in.
TEST(SharedManagers, DefaultFormatsTakeTheDocumentFonts) {
    EngineUnitInit(0x0409);
    InstallStyleManager();
    CreateSharedManagers();
    const TFontManager& fonts = *FontManager();
    ASSERT_NE(fonts.TimesNewRomanIndex(), fonts.ArialIndex());
    EXPECT_EQ(DefaultCharFormat[cfFont], fonts.TimesNewRomanIndex());
    EXPECT_EQ(WorkCharFormat[cfFont], fonts.ArialIndex());
    EXPECT_EQ(BoldCharFormat[cfFont], fonts.ArialIndex());
    const TStyle& normal = *StyleManager()->BuiltIn.Get(0);
    EXPECT_EQ(DescribeFormatting(normal.CharFormat, UndefinedParFormat, ", ", 0),
              "font: Times New Roman, font size: 10 pt");

    EngineUnitInit(0x0407); // run again: the formats start over, still with the fonts
    EXPECT_EQ(DefaultCharFormat[cfFont], fonts.TimesNewRomanIndex());
    EXPECT_EQ(DefaultCharFormat[cfLanguage], 0x0407);
    EXPECT_EQ(BoldCharFormat[cfFont], fonts.ArialIndex());
    FreeSharedManagers();
    SetStyleManagerSlot({});
}

// Start-up code runs twice in tests and may in a program that restarts its interface: the
// second run replaces the managers of the first, and releasing twice releases once.
TEST(SharedManagers, RunningTwiceReplacesAndReleasesOnce) {
    static int made = 0, freed = 0;
    made = freed = 0;
    SetStyleManagerSlot({[] { ++made; }, [] { ++freed; }});
    CreateSharedManagers();
    CreateSharedManagers();
    EXPECT_EQ(made, 2);
    EXPECT_EQ(freed, 1) << "the first set was released before the second was made";
    ASSERT_NE(FontManager(), nullptr);
    FreeSharedManagers();
    FreeSharedManagers();
    EXPECT_EQ(freed, 2);
    EXPECT_EQ(FontManager(), nullptr);
    SetStyleManagerSlot({});
}
