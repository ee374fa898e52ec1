// Whole views compared with reference pictures (tests/fixtures/paint), where a picture says
// more than a list of pixels: a page of mixed formatting and a page with a table. After a
// change meant to alter them, scripts/regenerate-paint-references writes them again.

#include "engine/model/TableRow.h"
#include "tests/engine/PaintFixture.h"

using namespace vel;

namespace {

class PaintReference : public test::PaintTest {};

TEST_F(PaintReference, FormattedText) {
    Add(In(Times(), 28)
            .Attr(cfBold, 1)
            .Text("Bold ")
            .Attr(cfBold, 0)
            .Attr(cfItalic, 1)
            .Text("italic ")
            .Attr(cfItalic, 0)
            .Attr(cfUnderline, 3)
            .Text("double")
            .Attr(cfUnderline, 0)
            .Text(" ")
            .Attr(cfStrike, 1)
            .Text("struck")
            .Attr(cfStrike, 0)
            .ParMark());
    Add(In(Arial(), 24)
            .Text("H")
            .Attr(cfVertPos, 2)
            .Text("2")
            .Attr(cfVertPos, 0)
            .Text("O and x")
            .Attr(cfVertPos, 1)
            .Text("2")
            .Attr(cfVertPos, 0)
            .Text(" ")
            .Attr(cfHighlight, 0x00FFFF)
            .Text("marked")
            .Attr(cfHighlight, AUTOMATIC_COLOR)
            .Attr(cfColor, 0x0000C0)
            .Text(" red")
            .ParMark());
    Add(In(Times(), 24)
            .Attr(cfUnderline, 9)
            .Text("dashes under words")
            .Attr(cfUnderline, 0)
            .Text(" and a wave ")
            .Attr(cfUnderline, 43)
            .Text("here")
            .ParMark());
    doc.PaginateAll();
    doc.Selection->SetSingle(2, 4, 2, 10);
    PaintAll();
    ExpectMatchesReference("formatted-text");
}

TEST_F(PaintReference, TableWithBordersShadingAndSelectedCell) {
    Add(In(Times(), 24).Text("Above the table").ParMark());
    for (int32_t r = 0; r < 2; ++r) {
        TTableRow* row = Row({1, 1, 1}, 1200);
        for (int32_t c = 0; c < 3; ++c) {
            TCellRecord& cell = row->Format.Cells[static_cast<size_t>(c)];
            for (TBorderRec& b : cell.Borders)
                b = {15, 1, 0};
            if (r == 0) cell.Shading = 0xE0E0E0;
        }
        row->Format.Cells[1].Borders[bsBottom] = {45, 1, 0x0000C0};
    }
    Add(In(Times(), 24).Text("Below the table").ParMark());
    doc.PaginateAll();
    doc.Selection->SetSingle(5, 0, 6, 0); // the second row's first cell
    PaintAll();
    ExpectMatchesReference("table");
}

} // namespace
