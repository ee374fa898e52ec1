#include "ui/SharedManagers.h"

#include "engine/model/StyleSheet.h"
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
