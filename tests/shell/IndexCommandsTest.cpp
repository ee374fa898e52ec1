// The index commands on a document: updating the selected index in place, deactivating and
// deleting it, the order of the entry list, and reading a concordance table for AutoMark.

#include "shell/IndexCommands.h"

#include "engine/model/FieldIndex.h"
#include "engine/model/StyleSheet.h"
#include "shell/Command.h"
#include "shell/EnablingRules.h"
#include "tests/engine/StyledEditFixture.h"

namespace vel::test {
namespace {

// Runs the index commands by number on a small styled document and compares its text, field index
// and model dump before and after. SetUp registers the handlers, installs the enabling rules and
// makes the document the command document, which TearDown undoes. Tests that need an index build
// it with WithIndex, which leaves the caret inside it, where the commands look for the index to
// work on.
class IndexShellCommandsTest : public StyledEditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        StyleManager()->EnsureNormalStyle(*doc.Styles);
        RegisterIndexCommands(manager);
        rules.Install();
        PushCommandDocument(&doc);
        // Options() outlives a single test, so TearDown puts these flags back and a changed
        // setting does not reach the next test.
        savedFlags_ = Options().Internal.InternalFlags;
    }
    void TearDown() override {
        Options().Internal.InternalFlags = savedFlags_;
        PopCommandDocument();
        EditTest::TearDown();
    }
    void Run(int32_t id) { ASSERT_TRUE(manager.Execute(id)) << id; }
    void Mark(int32_t paragraph, std::u16string instruction) {
        doc.ClearSelection(0);
        doc.SetCaret(paragraph, 0);
        ASSERT_EQ(doc.Perform(otMarkIndexEntry, {&instruction}), TPerformResult::Done);
    }
    // "Apple." and "Pear." marked, an index of them before the last, empty paragraph.
    void WithIndex() {
        Para("Apple.");
        Para("Pear.");
        Para("");
        // Only "Apple" is marked here, so the index starts with the single line "Apple, 1" and the
        // update test can mark "Pear" and watch a second line appear.
        Mark(0, u"XE \"Apple\"");
        doc.SetCaret(2, 0);
        std::u16string instruction = u"INDEX \\r";
        ASSERT_EQ(doc.Perform(otIndexGenerate, {&instruction}), TPerformResult::Done);
        doc.SetCaret(2, 1); // inside the index
    }
    int32_t Indexes() {
        doc.RebuildFieldIndex();
        return static_cast<int32_t>(std::count_if(
            doc.FieldIndex.Fields.begin(), doc.FieldIndex.Fields.end(),
            [](const TField* f) { return f->Kind == fkField && f->Type == ftIndex; }));
    }

    TCommandManager manager;
    TEnablingRules rules{manager};
    int32_t savedFlags_ = 0;
};

TEST_F(IndexShellCommandsTest, UpdateRebuildsTheSelectedIndexWithItsOwnInstruction) {
    WithIndex();
    Mark(1, u"XE \"Pear\"");
    // Mark moved the caret to paragraph 1, so it goes back into the index before the command is
    // asked for.
    doc.SetCaret(2, 1);
    ASSERT_TRUE(manager.IsEnabled(5331));
    Run(5331);
    EXPECT_EQ(Indexes(), 1);
    EXPECT_EQ(Story(), "Apple.|Pear.|Apple, 1|Pear, 1|");
    doc.RebuildFieldIndex();
    for (const TField* f : doc.FieldIndex.Fields)
        if (f->Type == ftIndex && f->Kind == fkField) {
            EXPECT_EQ(f->Instruction, u"INDEX \\r");
        }
}

TEST_F(IndexShellCommandsTest, DeactivatingKeepsTheTextAndDeletingTakesItAway) {
    WithIndex();
    // The dump lets each undo below be compared with the whole model, not just its text.
    const std::string withIndex = ModelDump(doc);
    Run(5334);
    EXPECT_EQ(Indexes(), 0);
    EXPECT_EQ(Story(), "Apple.|Pear.|Apple, 1|");
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), withIndex);

    doc.SetCaret(2, 1);
    Run(5335);
    EXPECT_EQ(Indexes(), 0);
    EXPECT_EQ(Story(), "Apple.|Pear.|") << "no empty paragraph stays behind";
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), withIndex);
}

TEST_F(IndexShellCommandsTest, IndexCommandsWithoutAnIndexAreGreyed) {
    Para("Apple.");
    for (int32_t id : {5331, 5332, 5333, 5334, 5335, 5315, 5316}) {
        EXPECT_FALSE(manager.IsEnabled(id)) << id;
        // The handler is registered all the same, so it is the enabling rule that greys the
        // command.
        EXPECT_TRUE(manager.HasHandler(id)) << id;
    }
    EXPECT_TRUE(manager.IsEnabled(5303));
}

TEST_F(IndexShellCommandsTest, TheEntryListFollowsTheChosenOrder) {
    Para("Pear.");
    Para("Apple.");
    Mark(0, u"XE \"Pear\"");
    Mark(1, u"XE \"Apple\"");
    // The list is refreshed before its front is read, since the chosen order shows only there.
    // "Pear" comes first in the document but last in the alphabet, so the front entry tells the
    // two orders apart.
    const auto first = [this] {
        doc.UpdateIndexEntryList();
        return doc.FieldIndex.IndexEntries.front()->Instruction;
    };
    Run(5315);
    EXPECT_EQ(manager.GetCheckState(5315), csChecked);
    EXPECT_EQ(first(), u"XE \"Apple\"");
    Run(5316);
    EXPECT_EQ(manager.GetCheckState(5316), csChecked);
    EXPECT_EQ(first(), u"XE \"Pear\"");
}

TEST_F(IndexShellCommandsTest, AConcordanceIsTheFirstTwoColumnTable) {
    std::vector<std::u16string> texts, instructions;
    Para("No table yet.");
    EXPECT_FALSE(ReadConcordance(doc, texts, instructions));

    Row({"a", "b", "c"}); // three cells: passed over
    Para("Between.");
    // Only two of these four rows give a pair: " apple " is trimmed, the row with an empty first
    // cell is skipped, and the second "apple" loses to the first. Quotes stay plain in the search
    // text but get a backslash in the instruction. Both lists run in step, one instruction for
    // each text.
    Row({" apple ", "Fruit:apple"});
    Row({"", "empty"});
    Row({"apple", "taken"});
    Row({"say \"hi\"", "Quote \"x\""});
    Para("After.");
    ASSERT_TRUE(ReadConcordance(doc, texts, instructions));
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"apple", u"say \"hi\""}));
    EXPECT_EQ(instructions,
              (std::vector<std::u16string>{u"XE \"Fruit:apple\"", u"XE \"Quote \\\"x\\\"\""}));
}

} // namespace
} // namespace vel::test
