// The field commands on a document: page number fields inserted with their value, Shift+F9
// as one undo step, fields converted to text, the selection locked and unlocked.

#include "shell/FieldCommands.h"

#include "engine/model/FieldCodes.h"
#include "engine/ops/FieldCommands.h"
#include "shell/Command.h"
#include "tests/engine/EditFixture.h"

namespace vel::test {
namespace {

class FieldCommandsTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        doc.ViewMode = 0;
        RegisterFieldCommands(manager);
        PushCommandDocument(&doc);
        Para("Some words here");
    }
    void TearDown() override {
        PopCommandDocument();
        EditTest::TearDown();
    }
    size_t FieldCount() {
        doc.RebuildFieldIndex();
        return doc.FieldIndex.Fields.size();
    }
    TCommandManager manager;
};

TEST_F(FieldCommandsTest, PageFieldsAreInsertedUpdatedAndConvertedToText) {
    doc.Caret = {0, 15};
    manager.Execute(3570);
    manager.Execute(3571);
    EXPECT_EQ(Story(), "Some words here11");
    ASSERT_EQ(FieldCount(), 2u);

    // Shift+F9 finds nothing to change: no undo step is added.
    const size_t steps = doc.UndoList.size();
    manager.Execute(5000);
    EXPECT_EQ(doc.UndoList.size(), steps);

    // Convert to text keeps the result and drops the fields, in one undo step.
    doc.SetSelection(0, 0, 0, 17, 0);
    manager.Execute(4920);
    EXPECT_EQ(FieldCount(), 0u);
    EXPECT_EQ(Story(), "Some words here11");
    doc.Undo(true);
    EXPECT_EQ(FieldCount(), 2u);
}

TEST_F(FieldCommandsTest, LockingTogglesTheLockedSelection) {
    doc.SetSelection(0, 0, 0, 4, 0);
    manager.Execute(5350);
    doc.RebuildFieldIndex();
    EXPECT_EQ(doc.FieldIndex.LockMarks.size(), 1u);
    manager.Execute(5350);
    doc.RebuildFieldIndex();
    EXPECT_TRUE(doc.FieldIndex.LockMarks.empty());
}

} // namespace
} // namespace vel::test
