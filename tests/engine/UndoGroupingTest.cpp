// Joining operations into one undo step from above the engine: which operations a join
// takes, and the name the step then shows.

#include "tests/engine/EditFixture.h"

#include "engine/ops/UndoGrouping.h"

namespace vel::test {
namespace {

class UndoGroupingTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        Para("");
        doc.SetCaret(0, 0);
        Options().Edit.EditFlags = kDefaultEditFlags & ~0x0002u; // no typing groups
    }
};

TEST_F(UndoGroupingTest, JoinTakesTheDoneOperationsSinceASerialUnderTheFirstName) {
    Type("a");
    const uint32_t serial = doc.GetLastOperationSerial();
    doc.UndoNameOverride = unInsertSymbol;
    Type("b");
    Type("c");
    Type("d");
    doc.Undo(true); // "d" waits for redo: a join leaves it apart
    JoinOperationsSince(doc, serial, TJoinedName::First);

    ASSERT_EQ(doc.UndoList.size(), 4u);
    EXPECT_EQ(doc.UndoList[2]->NameCode, unInsertSymbol);
    EXPECT_EQ(doc.UndoList[3]->NameCode, unTextInput);
    doc.Undo(true);
    EXPECT_EQ(Story(), "a");
    doc.Redo();
    EXPECT_EQ(Story(), "abc");
    doc.Redo();
    EXPECT_EQ(Story(), "abcd");
}

} // namespace
} // namespace vel::test
