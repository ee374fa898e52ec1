// What a selection inside a table holds: cells, whole columns, whole rows, the whole table.

#include "engine/model/CompoundFragment.h"
#include "tests/engine/RtfTestSupport.h"
#include "tests/engine/SampleDocuments.h"

namespace vel::test {
namespace {

class TableSelectionKindTest : public RtfReaderTest {};

TEST_F(TableSelectionKindTest, KindsOfTableSelections) {
    TDoc doc(true);
    DocBuilder b(doc);
    b.Para("Before.");
    b.Cells(b.Row({1800, 3600, 5400}), {"a1", "b1", "c1"}); // paragraphs 1 to 4
    b.Cells(b.Row({1800, 3600, 5400}), {"a2", "b2", "c2"}); // paragraphs 5 to 8
    b.Para("After.");
    b.Finish();
    struct Case {
        std::vector<TDocRange> ranges;
        int32_t kind;
    } cases[] = {
        {{{{2, 0}, {2, 3}}}, 0},                   // one cell
        {{{{2, 0}, {2, 1}}}, 0},                   // part of a cell
        {{{{2, 0}, {2, 3}}, {{6, 0}, {6, 3}}}, 1}, // the middle column
        {{{{1, 0}, {2, 3}}, {{5, 0}, {6, 3}}}, 1}, // the first two columns
        {{{{1, 0}, {3, 3}}}, 2},                   // the first row
        {{{{5, 0}, {8, 1}}}, 2},                   // the second row with its row end
        {{{{1, 0}, {8, 1}}}, 3},                   // the whole table
        {{{{0, 0}, {0, 3}}}, 0},                   // outside the table
    };
    for (const Case& c : cases) {
        doc.Selection->SetCount(0);
        for (const TDocRange& r : c.ranges)
            doc.Selection->Insert(doc.Selection->GetCount(), r);
        doc.UpdateSelectionFormat();
        EXPECT_EQ(doc.GetTableSelectionKind(), c.kind)
            << c.ranges[0].Start.Par << "." << c.ranges[0].Start.Offset << " ranges "
            << c.ranges.size();
    }
}

} // namespace
} // namespace vel::test
