// "Same as Previous" on the header being edited: an inherited header becomes the section's
// own copy with the same text, and the section's own header gives way to the earlier one
// again; each is one undo step, and the first section has nothing to share.

#include "tests/engine/StyledEditFixture.h"

#include "engine/model/StyleSheet.h"
#include "engine/ops/SectionCommands.h"

namespace vel::test {
namespace {

class SameAsPreviousTest : public StyledEditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        doc.ViewMode = 0;
        StyleManager()->EnsureNormalStyle(*doc.Styles);
        SectionBreakPara("First section", 1);
        Para("Second section");
        doc.UpdateSectionRanges();
        doc.PaginateAll();
        ASSERT_GE(doc.Pages.size(), 2u);
    }
    void TearDown() override {
        doc.EditedHeaderFooter = nullptr;
        doc.EditedPage = -1;
        EditTest::TearDown();
    }
    TSection* Second() { return doc.GetSectionOfParagraph(1); }
};

TEST_F(SameAsPreviousTest, AnInheritedHeaderBecomesAnOwnCopyAndLinksBackUndoably) {
    doc.ToggleHeaderFooterMode(nullptr, 0);
    ASSERT_NE(doc.EditedHeaderFooter, nullptr);
    TField* first = doc.EditedHeaderFooter;
    Type("Shared head");
    doc.ToggleHeaderFooterMode(nullptr, 0);
    doc.PaginateAll();
    doc.ToggleHeaderFooterMode(nullptr, 1);
    ASSERT_EQ(doc.EditedHeaderFooter, first) << "the second section inherits";
    const int32_t headers = doc.StoryCounts[3];
    doc.Props.LastModifiedBy = u"An earlier editor";
    const std::string before = ModelDump(doc);

    ASSERT_EQ(doc.Perform(otToggleSameAsPrevious), TPerformResult::Done);
    TField* copy = doc.EditedHeaderFooter;
    ASSERT_NE(copy, first);
    EXPECT_EQ(doc.Props.LastModifiedBy, u"An earlier editor")
        << "copying the text is no save: the properties stay as they were";
    EXPECT_EQ(doc.StoryCounts[3], headers + 1);
    TDocRange range;
    ASSERT_TRUE(doc.GetFieldRange(copy, range));
    EXPECT_EQ(Text(range.Start.Par).substr(0, 11), "Shared head");
    EXPECT_NE(std::find(Second()->HeaderFooter.begin(), Second()->HeaderFooter.end(), copy),
              Second()->HeaderFooter.end());
    const std::string copied = ModelDump(doc);
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before);
    EXPECT_EQ(doc.EditedHeaderFooter, first);
    doc.Redo();
    EXPECT_EQ(ModelDump(doc), copied);

    // Linked again: the copy goes and the first section's header shows.
    ASSERT_EQ(doc.Perform(otToggleSameAsPrevious), TPerformResult::Done);
    EXPECT_EQ(doc.EditedHeaderFooter, first);
    EXPECT_EQ(doc.StoryCounts[3], headers);
    TDocRange shown;
    ASSERT_TRUE(doc.GetFieldRange(first, shown));
    EXPECT_EQ(doc.Caret.Par, shown.Start.Par);
}

TEST_F(SameAsPreviousTest, TheFirstSectionHasNothingToLinkTo) {
    doc.ToggleHeaderFooterMode(nullptr, 0);
    ASSERT_NE(doc.EditedHeaderFooter, nullptr);
    const std::string before = ModelDump(doc);
    EXPECT_EQ(doc.Perform(otToggleSameAsPrevious), TPerformResult::Nothing);
    EXPECT_EQ(ModelDump(doc), before);
}

} // namespace
} // namespace vel::test
