// Documents read from RTF and laid out on their pages, compared with what LibreOffice makes
// of the same files (checked by converting them to PDF with soffice).

#include "engine/layout/Box.h"
#include "engine/layout/Line.h"
#include "engine/model/Paragraph.h"
#include "platform/gdi/Canvas.h"
#include "tests/engine/RtfTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace vel;

namespace {

class RtfPages : public test::RtfReaderTest {
protected:
    static std::string Fixture(const std::string& name) {
        std::ifstream in(std::string(VELMORAN_TEST_DATA) + "/libreoffice/" + name,
                         std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void CollectTables(const TBox& box, std::vector<const TTableBox*>& out) {
        for (const TBox* child : box.Children) {
            if (child->Kind == bkTable)
                out.push_back(static_cast<const TTableBox*>(child));
            else
                CollectTables(*child, out);
        }
    }
    static int32_t PageOfLine(const TDoc& doc, int32_t paragraph, int32_t line) {
        const TPar* p = doc.GetParagraph(paragraph);
        if (!p || line >= p->LineCount()) return -1;
        const TLine* l = p->Lines[static_cast<size_t>(line)];
        return l->Box && l->Box->Page ? static_cast<const TPage*>(l->Box->Page)->PageIndex : -1;
    }
};

// Letter paper with one-inch margins holds 54 lines of exactly 12 points. After 52 lines a
// paragraph of three lines has room for two; with widow control LibreOffice moves it whole
// to page 2 rather than leave its last line there alone.
std::string WidowRtf(bool widowControl) {
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}";
    if (widowControl) rtf += "\\widowctrl";
    rtf += "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\n";
    for (int i = 1; i <= 52; ++i)
        rtf += "\\pard\\sl-240\\slmult0\\f0\\fs24 Filler line " + std::to_string(i) + ".\\par\n";
    std::string text = "Widow paragraph starts";
    for (int i = 0; i < 5; ++i)
        text += " lorem ipsum dolor sit amet consectetur adipiscing";
    return rtf + "\\pard\\sl-240\\slmult0\\f0\\fs24 " + text + "\\par\n}";
}

} // namespace

TEST_F(RtfPages, WidowControlMovesAThreeLineParagraphWhole) {
    for (const bool widowControl : {false, true}) {
        SCOPED_TRACE(widowControl ? "\\widowctrl" : "no widow control");
        const auto doc = Read(WidowRtf(widowControl));
        doc->PaginateAll();
        ASSERT_TRUE(doc->Pagination.Complete);
        const int32_t last = 52;
        ASSERT_EQ(doc->GetParagraph(last)->LineCount(), 3);
        EXPECT_EQ(doc->Pages.size(), 2u);
        EXPECT_EQ(PageOfLine(*doc, last - 1, 0), 0);
        EXPECT_EQ(PageOfLine(*doc, last, 0), widowControl ? 1 : 0);
        EXPECT_EQ(PageOfLine(*doc, last, 1), widowControl ? 1 : 0);
        EXPECT_EQ(PageOfLine(*doc, last, 2), 1);
    }
}

// LibreOffice writes a table's borders on its cells only, each row with its own definition
// before its text. Every row's bottom border shows on the page at any zoom, the last one
// included, though the table part ends within a pixel of it.
TEST_F(RtfPages, LastRowOfALibreOfficeTableShowsItsBottomBorder) {
    for (const int32_t zoom : {50, 75, 100, 150, 200}) {
        SCOPED_TRACE(zoom);
        const auto doc = Read(Fixture("table-borders.rtf"));
        doc->SetZoom(zoom);
        doc->PaginateAll();
        ASSERT_FALSE(doc->Pages.empty());
        TPage& page = *doc->Pages.front();
        page.ComputePixelRects();
        std::vector<const TTableBox*> tables;
        CollectTables(page, tables);
        ASSERT_EQ(tables.size(), 1u);

        const gdi::TRect bounds = page.PixelBounds;
        auto canvas = gdi::TCanvas::CreateImage(bounds.Width(), bounds.Height());
        ASSERT_NE(canvas, nullptr);
        canvas->FillRect({0, 0, bounds.Width(), bounds.Height()}, 0xFFFFFF);
        page.Paint(*canvas, 0, 0, nullptr);

        // Each row's foot: a dark line across the middle of its cells, within a pixel.
        int32_t cells = 0;
        for (const TBox* child : tables.front()->Children) {
            if (child->Kind != bkCell || !child->IsRealCell()) continue;
            const gdi::TPoint at = child->OffsetTo({0, 0}, &page);
            const int32_t foot = at.Y + child->PixelBounds.Height();
            const int32_t middle = at.X + child->PixelBounds.Width() / 2;
            bool dark = false;
            for (int32_t y = foot - 1; y <= foot + 1; ++y) {
                const gdi::TColorRef c = canvas->GetPixel(middle, y);
                dark |= gdi::RedOf(c) + gdi::GreenOf(c) + gdi::BlueOf(c) < 3 * 128;
            }
            EXPECT_TRUE(dark) << "the cell at " << at.X << "," << at.Y;
            ++cells;
        }
        EXPECT_EQ(cells, 4);
    }
}
