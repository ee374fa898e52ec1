// The section break commands on a document: the caret's break takes the chosen kind and
// merging takes the break away, each undone in one step.

#include "shell/SectionCommands.h"

#include "shell/Command.h"
#include "tests/engine/EditFixture.h"

namespace vel::test {
namespace {

class SectionCommandsTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        SectionBreakPara("One", 1);
        Para("Two");
        doc.UpdateSectionRanges();
        RegisterSectionCommands(manager);
        PushCommandDocument(&doc);
        doc.SetCaret(0, 1);
    }
    void TearDown() override {
        PopCommandDocument();
        EditTest::TearDown();
    }
    TCommandManager manager;
};

TEST_F(SectionCommandsTest, TheCaretsBreakChangesAndMerges) {
    const std::string before = ModelDump(doc);
    ASSERT_TRUE(manager.Execute(15650));
    EXPECT_EQ(doc.GetSectionOfParagraph(0)->Format[sfBreakType], 0);
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before);

    ASSERT_TRUE(manager.Execute(15642));
    EXPECT_EQ(doc.Sections.size(), 1u);
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before);
}

} // namespace
} // namespace vel::test
