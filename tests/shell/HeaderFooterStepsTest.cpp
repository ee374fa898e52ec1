// Show Previous and Show Next while a header is edited: they stop on the pages where a section
// shows one of its kinds of header first, and skip the text being edited.

#include "tests/engine/StyledEditFixture.h"

#include "engine/layout/Box.h"
#include "engine/model/StyleSheet.h"
#include "shell/ViewCommands.h"

namespace vel::test {
namespace {

class HeaderFooterStepsTest : public StyledEditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        doc.ViewMode = 0;
        StyleManager()->EnsureNormalStyle(*doc.Styles);
        // Two sections with a different first page: three pages, then two.
        doc.Sections.back()->PageSetup.SetFlagByte(2, true);
        Para("One");
        PageBreakBefore(Para("Two"));
        PageBreakBefore(SectionBreakPara("Three"));
        doc.Sections.back()->PageSetup.SetFlagByte(2, true);
        Para("Four");
        PageBreakBefore(Para("Five"));
        doc.UpdateSectionRanges();
        doc.PaginateAll();
        ASSERT_EQ(doc.Pages.size(), 5u);
    }
    void TearDown() override {
        doc.EditedHeaderFooter = nullptr;
        doc.EditedPage = -1;
        EditTest::TearDown();
    }
    void PageBreakBefore(TPar* paragraph) { paragraph->Format[paPageBreakBefore] = 1; }
    void PageBreakBefore(TSection*) {
        doc.Paragraphs.back()->Format[paPageBreakBefore] = 1;
    }
    int32_t Step(bool forward) {
        const THeaderFooterStop stop = FindNeighbourHeaderFooter(doc, forward);
        if (stop.Holder) doc.EnterHeaderFooterMode(stop.Holder, stop.Page);
        return stop.Page;
    }
};

TEST_F(HeaderFooterStepsTest, StepsVisitEachSectionsFirstPagesAndSkipTheEditedText) {
    doc.ToggleHeaderFooterMode(nullptr, 0);
    ASSERT_NE(doc.EditedHeaderFooter, nullptr);
    doc.PaginateAll();
    // Page 0 shows the first-page header, page 1 the other one; page 2 shows page 1's again
    // and is passed; the second section inherits both.
    const struct {
        bool Forward;
        int32_t Page;
    } steps[] = {{true, 1}, {true, 3}, {true, 4}, {true, -1},
                 {false, 3}, {false, 1}, {false, 0}, {false, -1}};
    int32_t at = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(at) + (step.Forward ? " forward" : " back"));
        const int32_t page = Step(step.Forward);
        EXPECT_EQ(page, step.Page);
        if (page >= 0) {
            EXPECT_EQ(doc.EditedPage, page);
            at = page;
        }
    }
    EXPECT_EQ(doc.EditedPage, 0);
}

TEST_F(HeaderFooterStepsTest, NothingIsFoundOutsideHeaderEditing) {
    EXPECT_EQ(FindNeighbourHeaderFooter(doc, true).Holder, nullptr);
    EXPECT_EQ(FindNeighbourHeaderFooter(doc, false).Page, -1);
}

} // namespace
} // namespace vel::test
