// The tip of a thumb drag: the page the view would show and the headings above it.

#include "docwindow/PageTip.h"

#include "tests/engine/PageFixture.h"

namespace vel {
namespace {

class PageTip : public test::PageTest {
public:
    // One-line paragraphs, ten to a page; the headings at the given indexes with levels.
    void Build(int32_t count, std::vector<std::pair<int32_t, std::string>> headings) {
        for (int32_t i = 0; i < count; ++i) {
            TParFormat format = DefaultParFormat;
            std::string text = "nnnn";
            for (const auto& [index, name] : headings)
                if (index == i) {
                    format[paOutlineLevel] = name[0] - '0';
                    text = name.substr(1);
                }
            Add(In(Times()).Text(text).ParMark(), format);
        }
        doc.PaginateAll();
        doc.ArrangePages();
    }
    std::u16string TipAt(int32_t page) {
        const gdi::TRect r = doc.GetPageRect(page);
        const TPageTip tip = BuildPageTip(doc, r.Top, r.Height());
        EXPECT_EQ(tip.Page, page);
        return tip.Text;
    }
};

TEST_F(PageTip, NamesThePageAndTheHeadingsAboveIt) {
    // Page 1: 0 to 9, page 2: 10 to 19, page 3: 20 to 24.
    Build(25, {{0, "0A"}, {12, "1B"}, {14, "2C"}, {16, "1D"}});
    EXPECT_EQ(TipAt(0), u"Page 1\r\rA");
    // The page's first heading, the shallower one before it, and the deeper one after it on
    // the page; a heading as shallow as the page's ends the path.
    EXPECT_EQ(TipAt(1), u"Page 2\r\rA\r       B\r              C");
    // A page without headings stands under the last one before it.
    EXPECT_EQ(TipAt(2), u"Page 3\r\rA\r       D");
}

TEST_F(PageTip, WithoutHeadingsOnlyThePageInPrintLayout) {
    Build(25, {});
    EXPECT_EQ(TipAt(1), u"Page 2");
    doc.ViewMode = 1;
    doc.ChunkHeight = 10 * LineTwips();
    doc.InvalidateAllLines();
    doc.ClearPages();
    doc.Pagination = {};
    doc.PaginateAll();
    doc.ArrangePages();
    ASSERT_GE(doc.Pages.size(), 2u);
    EXPECT_EQ(BuildPageTip(doc, doc.GetPageRect(1).Top, 100).Text, u"");
}

TEST_F(PageTip, LongHeadingsAreCut) {
    Build(15, {{11, "0" + std::string(120, 'x')}});
    const std::u16string tip = TipAt(1);
    EXPECT_EQ(tip, u"Page 2\r\r" + std::u16string(100, u'x') + u"\u2026");
}

TEST_F(PageTip, NothingForOnePage) {
    Build(3, {{0, "0A"}});
    EXPECT_EQ(BuildPageTip(doc, 0, 300).Page, -1);
}

} // namespace
} // namespace vel
