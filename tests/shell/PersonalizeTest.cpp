// The Quick Personalization wizard's decisions: which pages it shows, its texts, and its
// temporary changes, which a save while it runs never writes.

#include "shell/Personalize.h"

#include "core/Settings.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

TEST(PersonalizeTest, TheSoundsPageNeedsTheTypewriterSchemeAtHand) {
    const std::vector<int32_t> all{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::vector<int32_t> nine{0, 1, 2, 3, 4, 5, 6, 7, 9};
    struct Case {
        bool Exists;
        const char* InUse;
        const std::vector<int32_t>& Pages;
    };
    const Case cases[] = {
        {true, "", all},
        {true, "/home/u/.local/share/velmoran/Basic.vsn", all},
        {true, "C:\\Data\\Basic.vsn", all},
        {true, "/home/u/Other.vsn", nine},
        {true, "/home/u/basic.vsn", nine}, // the name compares exactly
        {false, "", nine},
        {false, "/x/Basic.vsn", nine},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildPersonalizePageList(c.Exists, c.InUse), c.Pages) << c.Exists << c.InUse;
}

TEST(PersonalizeTest, TextsAndGeometry) {
    EXPECT_EQ(PersonalizeDemoText.size(), 123u);
    EXPECT_EQ(PersonalizeStepText(3, 9), "3 of 9");
    EXPECT_EQ(PersonalizeCancelQuestion(false),
              "Are you sure that you want to cancel the personalization of Velmoran?");
    EXPECT_EQ(PersonalizeCancelQuestion(true),
              "Are you sure that you want to cancel the personalization of Velmoran? In this "
              "case, the default settings of Velmoran will be used.");
    const std::string shortMessage = PersonalizeClosingMessage(false);
    EXPECT_EQ(shortMessage.rfind("To open the \"Quick Personalization\" dialog again", 0), 0u);
    EXPECT_EQ(PersonalizeClosingMessage(true),
              "Velmoran Word Processor is ready to be used.\r\r" + shortMessage);
    // 460 pixels: squares of 46, 4 apart, the row centred.
    const TSwatchRow row = PersonalizeSwatchRow(460);
    EXPECT_EQ(row.Size, 46);
    EXPECT_EQ(row.Gap, 4);
    EXPECT_EQ(row.Left, (460 - 7 * 46 - 6 * 4) / 2);
    for (int32_t page : {0, 3, 5, 6, 9}) EXPECT_NE(PersonalizeHelpId(page), 0) << page;
    for (int32_t page : {1, 2, 4, 7, 8}) EXPECT_EQ(PersonalizeHelpId(page), 0) << page;
}

TEST(PersonalizeTest, TheDemoStartsAgainAfterItsLastCharacter) {
    bool restart = true;
    EXPECT_EQ(NextDemoCharIndex(0, restart), 1);
    EXPECT_FALSE(restart);
    EXPECT_EQ(NextDemoCharIndex(122, restart), 123);
    EXPECT_FALSE(restart);
    EXPECT_EQ(NextDemoCharIndex(123, restart), 1);
    EXPECT_TRUE(restart) << "the text typed so far is undone first";
}

// While the wizard runs a session may end and save: it saves the user's values, not the
// wizard's temporary ones, and the wizard's own choices as they are.
TEST(PersonalizeTest, ASaveWhileTheWizardRunsKeepsTheUsersValues) {
    TOptions live;
    live.LoadSave.AutoSave = 5;
    live.SpellcheckFlags2 = 0x01F0;
    live.Edit.EditFlags = 1u << 12;
    live.NewDocViewMode = 2;
    live.General.NewDoc_Index = 4;
    TPersonalizeRun run;
    run.Begin(live);
    SetActivePersonalizeRun(&run);
    EXPECT_EQ(live.LoadSave.AutoSave, 0);
    EXPECT_EQ(live.SpellcheckFlags2 & 0x80, 0);
    EXPECT_EQ(live.Edit.EditFlags & (1u << 12), 0u);
    EXPECT_EQ(live.NewDocViewMode, 0);
    live.General.NewDoc_Index = 7; // demo documents were made
    live.View.DocBarAlign = 3;     // a choice of the wizard's
    const TOptions saved = OptionsForSaving(live);
    EXPECT_EQ(saved.LoadSave.AutoSave, 5);
    EXPECT_EQ(saved.SpellcheckFlags2, 0x01F0);
    EXPECT_EQ(saved.Edit.EditFlags, 1u << 12);
    EXPECT_EQ(saved.NewDocViewMode, 2);
    EXPECT_EQ(saved.General.NewDoc_Index, 4);
    EXPECT_EQ(saved.View.DocBarAlign, 3);
    EXPECT_EQ(live.LoadSave.AutoSave, 0) << "the run itself goes on";
    run.End(live);
    SetActivePersonalizeRun(nullptr);
    EXPECT_EQ(live.LoadSave.AutoSave, 5);
    EXPECT_EQ(live.SpellcheckFlags2, 0x01F0);
    EXPECT_EQ(live.General.NewDoc_Index, 4);
    EXPECT_EQ(live.View.DocBarAlign, 3);
    EXPECT_EQ(OptionsForSaving(live).LoadSave.AutoSave, 5);
}

} // namespace
} // namespace vel
