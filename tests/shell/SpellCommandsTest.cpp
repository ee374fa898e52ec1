// The spelling option commands switch their bit, make every stored result stale and lay the
// documents out again; switching checking off while word completion is on asks first.

#include "shell/SpellCommands.h"

#include "core/Settings.h"
#include "engine/model/SpellingLookup.h"
#include "engine/ops/EditorHost.h"
#include "shell/Command.h"
#include "tests/engine/EditFixture.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

namespace vel::test {
namespace {

// Bits of the 16-bit Options().SpellcheckFlags2. Both set give 0x180, and toggling the underline
// bit leaves 0x80.
constexpr uint16_t kAsYouType = 0x80, kUnderline = 0x100;
// Bits of the separate 32-bit Options().Edit.EditFlags. The completion test expects 0x1000 to be
// exchanged for 0x2000 when checking goes off, and exchanged back when it returns.
constexpr uint32_t kVozezAdid = 0x1000, kAutoDisabled = 0x2000;

// Stands in for the real lookup with no checkers at all. InvalidateResults only raises the
// counter, which starts at 1, so a reading of 2 means exactly one invalidation.
class CountingLookup : public TSpellingLookup {
public:
    int32_t ChangeCounter() const override { return counter; }
    int32_t CheckerCount() const override { return 0; }
    bool HasChecker(int32_t) const override { return false; }
    bool CheckWord(int32_t, std::string_view) const override { return false; }
    std::string WordKey(int32_t, std::string_view word) const override { return std::string(word); }
    void InvalidateResults() override { ++counter; }
    int32_t counter = 1;
};

// The options outlive a single test, so both flag words are saved before a test changes them and
// put back afterwards.
class SpellCommandsTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        // The commands take no document argument. They find this one on the command document
        // stack, so the push needs the matching pop in TearDown.
        PushCommandDocument(&doc);
        spelling_ = Options().SpellcheckFlags2;
        edit_ = Options().Edit.EditFlags;
        RegisterSpellCommands(manager);
        RegisterSpellingLookup(&lookup);
        DefaultMessageBox().Asked.clear();
        DefaultMessageBox().Answers.clear();
    }
    void TearDown() override {
        // The registration holds the address of a fixture member, so it has to end before the
        // fixture is destroyed.
        RegisterSpellingLookup(nullptr);
        Options().SpellcheckFlags2 = spelling_;
        Options().Edit.EditFlags = edit_;
        PopCommandDocument();
        EditTest::TearDown();
    }
    TCommandManager manager;
    CountingLookup lookup;
    uint16_t spelling_ = 0;
    uint32_t edit_ = 0;
};

TEST_F(SpellCommandsTest, EachTogglesItsBitAndRelaysOut) {
    Options().SpellcheckFlags2 = kAsYouType | kUnderline;
    Options().Edit.EditFlags = 0;
    ASSERT_TRUE(manager.Execute(UnderlineMisspellingsCommand));
    EXPECT_EQ(Options().SpellcheckFlags2, kAsYouType);
    EXPECT_EQ(host.RelayoutRequests, 1);
    ASSERT_TRUE(manager.Execute(SpellAsYouTypeCommand));
    EXPECT_EQ(Options().SpellcheckFlags2, 0);
    // The counter is read only after both commands, so this shows one invalidation across the two
    // and not which command caused it.
    EXPECT_EQ(lookup.counter, 2) << "stored results are stale";
    EXPECT_EQ(host.RelayoutRequests, 2);
    // EditFlags is 0, so completion is off and there is nothing to ask about.
    EXPECT_TRUE(DefaultMessageBox().Asked.empty());
}

TEST_F(SpellCommandsTest, WordCompletionGoesAndComesBackWithCheckingAsYouType) {
    Options().SpellcheckFlags2 = kAsYouType;
    Options().Edit.EditFlags = kVozezAdid;
    // No: both stay on.
    DefaultMessageBox().Answers = {mrNo};
    ASSERT_TRUE(manager.Execute(SpellAsYouTypeCommand));
    EXPECT_EQ(Options().SpellcheckFlags2, kAsYouType);
    EXPECT_EQ(Options().Edit.EditFlags, kVozezAdid);
    // Yes: both go, and switching checking on offers completion back.
    DefaultMessageBox().Answers = {mrYes, mrYes};
    ASSERT_TRUE(manager.Execute(SpellAsYouTypeCommand));
    EXPECT_EQ(Options().SpellcheckFlags2, 0);
    EXPECT_EQ(Options().Edit.EditFlags, kAutoDisabled);
    ASSERT_TRUE(manager.Execute(SpellAsYouTypeCommand));
    EXPECT_EQ(Options().SpellcheckFlags2, kAsYouType);
    EXPECT_EQ(Options().Edit.EditFlags, kVozezAdid);
    // Asked is not cleared between the steps: one question from the No run and two from the Yes
    // runs.
    EXPECT_EQ(DefaultMessageBox().Asked.size(), 3u);
}

} // namespace
} // namespace vel::test
