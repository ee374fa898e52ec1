// Whole rows of a table dragged elsewhere leave their table: the rows go with their text.

#include "engine/model/CompoundFragment.h"
#include "engine/model/Paragraph.h"
#include "tests/engine/EditFixture.h"

#include <string>
#include <vector>

namespace vel::test {
namespace {

class MoveTableRowsTest : public EditTest {
protected:
    // The main story's rows, each as its cells' texts joined by ",", in document order.
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        std::string row;
        for (int32_t i = 0; i < doc.StoryCounts[0]; ++i) {
            const TPar* p = doc.GetParagraph(i);
            if (!p || p->Format[paInTable] != 1) continue;
            if (doc.IsRowEndParagraph(i)) {
                rows.push_back(row);
                row.clear();
                continue;
            }
            if (!row.empty()) row += ',';
            for (uint8_t c : p->Companion.View())
                if (c >= 32) row += static_cast<char>(c);
        }
        return rows;
    }
};

TEST_F(MoveTableRowsTest, AWholeRowMovedOutOfItsTableLeavesNoEmptyRowBehind) {
    Para("before");
    Row({"a1", "b1"}); // paragraphs 1 to 3
    Row({"a2", "b2"}); // paragraphs 4 to 6
    Para("after");     // paragraph 7
    ASSERT_EQ(Rows(), (std::vector<std::string>{"a1,b1", "a2,b2"}));
    Select(1, 0, 3, 1);
    ASSERT_EQ(doc.GetTableSelectionKind(), 2) << "the first row, whole";
    const std::string before = ModelDump(doc);
    TCompoundFragment ranges(*doc.Selection);
    const TDocRange source = ranges.GetItem(0);
    const TDocPosition dest{7, 0, 0, 0};
    uint16_t flags = 0x2000; // move
    ASSERT_EQ(doc.Perform(otMoveOrCopyText, {&ranges, &source.Start, &source.End, &dest, &flags}),
              TPerformResult::Done);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a2,b2", "a1,b1"}));
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before) << "one undo step";
}

} // namespace
} // namespace vel::test
