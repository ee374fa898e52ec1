/*
 * Tests the logic behind the options dialog without opening it: how check boxes map to flag bits,
 * how color schemes are matched, named, saved and deleted, and how an edit is applied or taken
 * back. TOptionsEditor works on a deep copy of the live record; only a color preview reaches the
 * live record early. Apply writes the copy and the scheme list back, while Revert restores the
 * previewed colors. Effects on the running program go through OptionsDialogHooks, which the tests
 * fill with counters.
 */
#include "dialogs/OptionsEditor.h"

#include "core/PendingProgram.h"
#include "core/PortableMode.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

// Starting from ones shows which bits a page leaves alone; a record of zeros could not tell a kept
// bit from a cleared one.
TOptions EveryBitSet() {
    TOptions o;
    o.General.GeneralFlags = 0xFF;
    o.View.SpecSymbTypesEx = 0xFF;
    o.View.FS_GUI = 0xFF;
    o.View.ViewFlags = 0xFFFF;
    o.Edit.EditFlags = 0xFFFFFFFF;
    o.LoadSave.LoadSaveFlags = 0xFFFF;
    o.SpellcheckFlags2 = 0xFFFF;
    return o;
}

// Element i belongs to row i of OptionFlagBoxes, so the vector must have exactly as many elements
// as there are rows.
std::vector<bool> AllBoxes(bool checked) {
    return std::vector<bool>(OptionFlagBoxes().size(), checked);
}

TEST(OptionsEditorTest, EachGroupKeepsTheBitsThePagesDoNotOwn) {
    // FromSetUnchecked holds the bits that survive when no box is checked. In the general group
    // 0xC0 survives, so the boxes own bits 0 to 5. In the edit group bit 16 is reversed: an
    // unchecked box sets it, a checked one clears it.
    struct TCase {
        TOptionFlagGroup Group;
        uint32_t FromSetUnchecked, FromSetChecked, FromClearUnchecked;
    };
    // From a record with every bit set, then from one with none set.
    const TCase cases[] = {
        {ofgGeneral, 0xC0, 0xFF, 0x00},
        {ofgSpecSymb, 0x80, 0xFF, 0x80},
        {ofgFullScreen, 0xFF, 0x00, 0xFF}, // a checked box hides: its bit is clear
        {ofgView, 0xFFFF & ~0x103u, 0xFFFF, 0},
        {ofgEdit, 0xFFFFFFFFu & ~0x8DFFu, 0xFFFFFFFFu & ~(1u << 16), 1u << 16},
        {ofgLoadSave, 0x30 | 0xFC00, 0xFFFF, 0},
        {ofgSpellcheck, 0x20, 0x1FF, 0x20}, // bit 5 always, bits 9-15 never
    };
    for (const TCase& c : cases) {
        TOptions set = EveryBitSet();
        ReadFlagBoxes(set, AllBoxes(false));
        EXPECT_EQ(FlagGroupValue(set, c.Group), c.FromSetUnchecked) << int(c.Group);
        set = EveryBitSet();
        ReadFlagBoxes(set, AllBoxes(true));
        EXPECT_EQ(FlagGroupValue(set, c.Group), c.FromSetChecked) << int(c.Group);
        TOptions clear;
        ReadFlagBoxes(clear, AllBoxes(false));
        EXPECT_EQ(FlagGroupValue(clear, c.Group), c.FromClearUnchecked) << int(c.Group);
    }
}

TEST(OptionsEditorTest, EveryBoxShowsAndSetsItsOwnBit) {
    const auto rows = OptionFlagBoxes();
    // The masks of the test above add up to the same number: 6 general, 7 symbol, 8 full-screen, 3
    // view, 13 edit, 8 load/save and 8 spellcheck boxes make 53.
    ASSERT_EQ(rows.size(), 53u);
    for (size_t i = 0; i < rows.size(); ++i) {
        TOptions o;
        std::vector<bool> checked = AllBoxes(false);
        // With a single box checked, two rows that shared a bit would both read as checked, and a
        // row that wrote to another one's bit would show up at the wrong j.
        checked[i] = true;
        ReadFlagBoxes(o, checked);
        for (size_t j = 0; j < rows.size(); ++j)
            EXPECT_EQ(FlagBoxChecked(o, rows[j]), i == j) << rows[i].Name << " / " << rows[j].Name;
    }
}

TEST(OptionsEditorTest, AllSpecialSymbols) {
    TOptions o;
    // Bits 0 to 6 are the symbols, so 0x7F is enough without bit 7. 0xFE below has bit 7 but lacks
    // bit 0, and that one gap makes the answer false.
    o.View.SpecSymbTypesEx = 0x7F;
    EXPECT_TRUE(AllSpecialSymbolsShown(o));
    o.View.SpecSymbTypesEx = 0xFE;
    EXPECT_FALSE(AllSpecialSymbolsShown(o));
    SetAllSpecialSymbols(o, false);
    EXPECT_EQ(o.View.SpecSymbTypesEx, 0x80) << "only bit 7 stays";
    SetAllSpecialSymbols(o, true);
    EXPECT_EQ(o.View.SpecSymbTypesEx, 0xFF);
}

TEST(OptionsEditorTest, BuiltInSchemes) {
    const auto& schemes = BuiltInColorSchemes();
    // The built-in schemes fill indexes 0 to 16, which is why the first user scheme has index 17
    // in the tests that follow.
    ASSERT_EQ(schemes.size(), 17u);
    EXPECT_EQ(schemes[0].Name, "Standard");
    EXPECT_EQ(schemes[7].Name, "Maritime Wind");
    EXPECT_EQ(schemes[16].Name, "Plum Aroma");
    for (int32_t color : schemes[0].Colors) EXPECT_EQ(color, -1);
    EXPECT_EQ(schemes[1].Colors[0], 0x00FFFF00);
    EXPECT_EQ(schemes[1].Colors[13], -1);
    EXPECT_EQ(schemes[4].Colors[13], 0x000000FF);
    // A shorter text leaves the remaining items at their defaults.
    EXPECT_EQ(schemes[10].Colors[9], 0x00C9F3F5);
    EXPECT_EQ(schemes[10].Colors[10], -1);
}

TEST(OptionsEditorTest, SchemeMatchingPrefersTheSelectedScheme) {
    std::vector<TColorScheme> list = MakeSchemeList({{"Copy of Deep Blue", ""}, {"Mine", ""}});
    // Scheme 17 now has the same colors as built-in scheme 1, so two entries of the list match at
    // once.
    list[17].Assign(list[1]);
    list[18].Colors[0] = 0x123456;
    TColorScheme working;
    working.Assign(list[1]);
    // Without a selection the first match in the list wins. A selected scheme that matches comes
    // before it, as 17 does next; scheme 5 does not match, so the search falls back to 1.
    EXPECT_EQ(MatchingScheme(list, working, -1), 1);
    EXPECT_EQ(MatchingScheme(list, working, 17), 17);
    EXPECT_EQ(MatchingScheme(list, working, 5), 1);
    working.Colors[3] = 0x010203;
    EXPECT_EQ(MatchingScheme(list, working, 1), -1);
    working.Assign(list[18]);
    EXPECT_EQ(MatchingScheme(list, working, 0), 18);
}

TEST(OptionsEditorTest, SaveAsNamesAndChecks) {
    std::vector<TColorScheme> list = MakeSchemeList({{"Mine", ""}});
    // A selected user scheme offers its own name, since it may be overwritten. A built-in one or
    // no selection leads to a numbered name, and the number rises past names already taken.
    EXPECT_EQ(ProposedSchemeName(list, 17), "Mine");
    EXPECT_EQ(ProposedSchemeName(list, 3), "Color Scheme 1");
    EXPECT_EQ(ProposedSchemeName(list, -1), "Color Scheme 1");
    list.back().Name = "Color Scheme 1";
    EXPECT_EQ(ProposedSchemeName(list, 2), "Color Scheme 2");

    struct TCase {
        const char* Name;
        const char* Refusal;
    };
    // An empty refusal means that the name is accepted. "Mine" passes although a user scheme has
    // it, because saving under that name replaces the scheme.
    const TCase cases[] = {
        {"", "Please specify name for the color scheme."},
        {"Deep Blue", "\"Deep Blue\" is the name of a built-in color scheme of Velmoran.\r"
                      "You cannot modify built-in color schemes."},
        {"deep blue", ""}, // names compare exactly
        {"Mine", ""},
    };
    for (const TCase& c : cases) EXPECT_EQ(CheckSchemeName(c.Name), c.Refusal) << c.Name;
}

TEST(OptionsEditorTest, SaveAsAddsOrOverwritesAndOnlyUserSchemesAreDeleted) {
    std::vector<TColorScheme> list = MakeSchemeList({{"Mine", ""}});
    TColorScheme working;
    working.Colors[2] = 0xABCDEF;
    // The name exists, so entry 17 is overwritten in place and the size stays 18. "Other" is new
    // and goes to the end as 18.
    EXPECT_EQ(SaveSchemeAs(list, working, "Mine"), 17);
    EXPECT_EQ(list.size(), 18u);
    EXPECT_EQ(list[17].Colors[2], 0xABCDEF);
    EXPECT_EQ(list[17].Name, "Mine");
    EXPECT_EQ(SaveSchemeAs(list, working, "Other"), 18);
    EXPECT_EQ(list[18].Name, "Other");
    // 16 is the last built-in scheme and 19 lies one past the end; both are refused without
    // changing the list. Deleting 17 then moves "Other" down from 18, so indexes kept from before
    // a deletion are no longer valid.
    EXPECT_FALSE(DeleteScheme(list, 16));
    EXPECT_FALSE(DeleteScheme(list, 19));
    EXPECT_TRUE(DeleteScheme(list, 17));
    ASSERT_EQ(list.size(), 18u);
    EXPECT_EQ(list[17].Name, "Other");
}

class OptionsEditorRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageBoxService(&boxes);
        live.General.FontSizes = {16, 20};
        live.Internal.OptMsgs = std::string(54, '\0');
        live.UserSchemes = {{"Mine", "00112233"}};
        live.Colors2 = "";
    }
    // The hooks are global and hold lambdas that refer to local variables of the finished test, so
    // they must be gone before the next test runs. The restart request is global too.
    void TearDown() override {
        SetMessageBoxService(nullptr);
        OptionsDialogHooks() = {};
        ClearRestartRequest();
    }
    TRecordingMessageBox boxes;
    TOptions live;
};

TEST_F(OptionsEditorRecordTest, TheWorkingCopyIsDeepAndCancelPutsThePreviewBack) {
    int repaints = 0;
    OptionsDialogHooks().RepaintForColors = [&] { ++repaints; };
    {
        TOptionsEditor editor(live);
        EXPECT_EQ(editor.SelectedScheme, 0);
        // The vector, the string and the scheme list are changed in the copy only; storage shared
        // with the live record would show in the checks after the block.
        editor.Copy.General.FontSizes.push_back(24);
        editor.Copy.Internal.OptMsgs[3] = char(0x86);
        editor.Copy.UserSchemes.clear();
        editor.ChooseScheme(1);
        EXPECT_EQ(live.Colors2, BuiltInColorSchemes()[1].SaveToHexText()) << "previewed live";
        EXPECT_EQ(repaints, 1);
        // Putting the old colors back repaints once more, which makes the second of the two
        // repaints counted below.
        editor.Revert();
    }
    EXPECT_EQ(live.General.FontSizes, (std::vector<int32_t>{16, 20}));
    EXPECT_EQ(live.Internal.OptMsgs, std::string(54, '\0'));
    ASSERT_EQ(live.UserSchemes.size(), 1u);
    EXPECT_EQ(live.Colors2, "");
    EXPECT_EQ(repaints, 2);
}

TEST_F(OptionsEditorRecordTest, OkAppliesTheCopyAndTheSchemes) {
    live.LangCustomData = "packed";
    live.View.FS_GUI = 0x80;
    int toggles = 0;
    std::vector<bool> drops;
    bool fullScreen = true;
    OptionsDialogHooks().InFullScreen = [&] { return fullScreen; };
    OptionsDialogHooks().ToggleFullScreen = [&] { ++toggles; };
    OptionsDialogHooks().AcceptDrops = [&](bool on) { drops.push_back(on); };
    TOptionsEditor editor(live);
    // Apply does not carry this member over: the live record still has "packed" afterwards.
    editor.Copy.LangCustomData = "changed";
    editor.Copy.General.DocsToKeep = 7;
    // The value differs from the live 0x80 while full-screen mode is on, so Apply leaves the mode
    // and enters it again, which gives two toggles.
    editor.Copy.View.FS_GUI = 0x81;
    editor.Copy.Edit.EditFlags = 0;
    editor.SetItemColor(0, 0x0000FF);
    // "Mine" holds index 17, so the new scheme gets 18. With "Mine" deleted, only "Red" is written
    // back, as the built-in schemes are not stored with the user's.
    EXPECT_EQ(SaveSchemeAs(editor.Schemes, editor.Working, "Red"), 18);
    EXPECT_TRUE(DeleteScheme(editor.Schemes, 17));
    editor.Apply();
    EXPECT_EQ(live.General.DocsToKeep, 7);
    EXPECT_EQ(live.LangCustomData, "packed");
    ASSERT_EQ(live.UserSchemes.size(), 1u);
    EXPECT_EQ(live.UserSchemes[0].Name, "Red");
    EXPECT_EQ(live.Colors2, editor.Working.SaveToHexText());
    EXPECT_EQ(toggles, 2) << "full-screen mode shows the new choice at once";
    EXPECT_EQ(drops, std::vector<bool>{false});

    // Without a full-screen change nothing is toggled.
    TOptionsEditor again(live);
    again.Apply();
    EXPECT_EQ(toggles, 2);
}

TEST_F(OptionsEditorRecordTest, VozezAdidFollowsSpellcheckAsYouType) {
    // The two bits take turns. Unchecking with the first set asks message 40, and Yes swaps it for
    // the second; checking with the second set asks message 41, and Yes swaps them back. Other
    // combinations ask nothing.
    constexpr uint32_t on = 1u << 12, autoOff = 1u << 13;
    struct TCase {
        uint32_t Before;
        bool Checked;
        int Answer; // 0: no question expected
        uint32_t After;
        bool Kept;
        uint8_t Message;
    };
    const TCase cases[] = {
        {on, false, mrYes, autoOff, true, 40},
        {on, false, mrNo, on, false, 40},
        {autoOff, true, mrYes, on, true, 41},
        {autoOff, true, mrNo, autoOff, true, 41},
        {0, true, 0, 0, true, 0},
        {0, false, 0, 0, true, 0},
        {on, true, 0, on, true, 0},
    };
    for (const TCase& c : cases) {
        boxes.Asked.clear();
        boxes.Answers.clear();
        if (c.Answer) boxes.Answers.push_back(static_cast<uint16_t>(c.Answer));
        TOptionsEditor editor(live);
        editor.Copy.Edit.EditFlags = c.Before;
        // 0x80 is the bit of the box itself; 0x20 is the bit that the flag pages set in this group
        // whatever the boxes say.
        editor.Copy.SpellcheckFlags2 = c.Checked ? 0xA0 : 0x20;
        EXPECT_EQ(editor.SpellAsYouTypeChanged(c.Checked), c.Kept);
        EXPECT_EQ(editor.Copy.Edit.EditFlags, c.After) << c.Before << " " << c.Checked;
        ASSERT_EQ(boxes.Asked.size(), c.Message ? 1u : 0u);
        if (c.Message)
            EXPECT_EQ(boxes.Asked[0].Text, OptionalMessages[c.Message].Text);
        // Kept is false in one case only: No after unchecking. The editor then has to set the
        // box's bit again, because the caller cleared it before asking.
        if (!c.Kept) EXPECT_TRUE(editor.Copy.SpellcheckFlags2 & 0x80) << "checked again";
    }
}

TEST_F(OptionsEditorRecordTest, LoadingSettingsRequestsTheRestartAndARefusalClearsIt) {
    // The path contains a space and must stay one element of the parameter list, not be split in
    // two.
    RequestSettingsRestart("/tmp/my settings.ini");
    EXPECT_EQ(PendingProgram, ProgramFile());
    EXPECT_EQ(PendingParameters, (std::vector<std::string>{"-lsi", "-sfn", "/tmp/my settings.ini"}));
    ClearRestartRequest();
    EXPECT_TRUE(PendingProgram.empty());
    EXPECT_TRUE(PendingParameters.empty());
}

} // namespace
} // namespace vel
