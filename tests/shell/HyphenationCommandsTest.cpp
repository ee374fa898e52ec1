// The hyphenation commands: 870 applies what the options dialog gives as one undo step or
// starts manual hyphenation, 875 switches automatic hyphenation.

#include "shell/HyphenationCommands.h"

#include "engine/ops/ManualHyphenation.h"
#include "shell/Command.h"
#include "shell/EnablingRules.h"
#include "tests/engine/EditFixture.h"
#include "ui/MessageBox.h"

namespace vel::test {
namespace {

class HyphenationShellCommandsTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        // Stands in for the options dialog. It notes the language it was called with, fills in the
        // prepared answer and returns the prepared result.
        RegisterHyphenationCommands(manager,
                                    [this](THyphenationSettings& settings, int32_t language) {
                                        languages.push_back(language);
                                        settings = answer;
                                        return result;
                                    });
        rules.Install();
        PushCommandDocument(&doc);
        SetMessageBoxService(&messages);
        Add(In(Times()).Attr(cfLanguage, 0x0407).Text("Silbentrennung").ParMark());
        // The caret stands inside the word marked with language 0x0407, which is therefore the
        // language the dialog should be given.
        doc.SetCaret(0, 2);
        doc.UpdateSelectionFormat();
    }
    void TearDown() override {
        // The service points to a member of this fixture and must be cleared before that member is
        // destroyed.
        SetMessageBoxService(nullptr);
        PopCommandDocument();
        EditTest::TearDown();
    }
    // A failed ASSERT here leaves only this helper, so the calling test carries on with its own
    // checks.
    void Run(int32_t id) { ASSERT_TRUE(manager.Execute(id)) << id; }

    TCommandManager manager;
    TEnablingRules rules{manager};
    TRecordingMessageBox messages;
    std::vector<int32_t> languages;
    THyphenationSettings answer;
    // What the dialog returns: 0 applies the settings, 1 cancels and 2 starts manual hyphenation.
    int32_t result = 0;
};

TEST_F(HyphenationShellCommandsTest, TheCommandsHaveHandlers) {
    for (const int32_t id : {HyphenationCommand, ToggleAutoHyphenationCommand}) {
        EXPECT_TRUE(manager.HasHandler(id)) << id;
        EXPECT_TRUE(manager.IsEnabled(id)) << id;
    }
}

TEST_F(HyphenationShellCommandsTest, TheDialogsChoiceIsAppliedAsOneUndoStep) {
    answer.Zone = 1440;
    answer.ConsecutiveLimit = 2;
    Run(HyphenationCommand);
    EXPECT_EQ(languages, (std::vector<int32_t>{0x0407})) << "the selection's language";
    EXPECT_EQ(doc.Hyphenation.Zone, 1440);
    EXPECT_EQ(doc.Hyphenation.ConsecutiveLimit, 2);
    ASSERT_TRUE(doc.CanUndo());
    // One undo brings the zone back to its initial 360 and leaves nothing further to undo, so both
    // settings were changed in a single step.
    doc.Undo(false);
    EXPECT_EQ(doc.Hyphenation.Zone, 360);
    EXPECT_FALSE(doc.CanUndo());

    result = 1; // Cancel
    Run(HyphenationCommand);
    EXPECT_EQ(doc.Hyphenation.Zone, 360);
    EXPECT_FALSE(doc.CanUndo());
}

TEST_F(HyphenationShellCommandsTest, ManualWithoutItsDialogSaysSoAndChangesNothing) {
    // Without an asker manual hyphenation cannot run. The zone of 1440 is prepared to show that
    // the dialog's settings are not applied either.
    SetHyphenationAsker(nullptr);
    answer.Zone = 1440;
    result = 2;
    Run(HyphenationCommand);
    EXPECT_EQ(doc.Hyphenation.Zone, 360);
    ASSERT_EQ(messages.Asked.size(), 1u);
    EXPECT_EQ(messages.Asked[0].Text, ManualHyphenationUnavailableText);
}

TEST_F(HyphenationShellCommandsTest, ToggleSwitchesAutomaticHyphenationAndUndoes) {
    Run(ToggleAutoHyphenationCommand);
    EXPECT_EQ(doc.Hyphenation.Automatic, 1);
    EXPECT_EQ(manager.GetCheckState(ToggleAutoHyphenationCommand), 0) << "checked";
    Run(ToggleAutoHyphenationCommand);
    EXPECT_EQ(doc.Hyphenation.Automatic, 0);
    // Each switch is its own undo step, so this takes back only the second one and hyphenation is
    // on again.
    doc.Undo(false);
    EXPECT_EQ(doc.Hyphenation.Automatic, 1);
}

} // namespace
} // namespace vel::test
