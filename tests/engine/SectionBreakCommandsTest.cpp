// Section breaks changed and sections merged as one undo step each: a break of the kind it
// already has records nothing, and only neighbouring sections merge.

#include "tests/engine/EditFixture.h"

namespace vel::test {
namespace {

class SectionBreakCommandsTest : public EditTest {
protected:
    // Paragraphs 0 and 1 end with breaks of kind 1 and so close first and second; the third has no
    // break and falls to the section at the back of Sections.
    void SetUp() override {
        EditTest::SetUp();
        first = SectionBreakPara("First section", 1);
        second = SectionBreakPara("Second section", 1);
        Para("Third section");
        third = doc.Sections.back().get();
        doc.UpdateSectionRanges();
    }
    TSection* first = nullptr;
    TSection* second = nullptr;
    TSection* third = nullptr;
};

// Paragraph 1 carries the second break, so the command changes second from kind 1 to 0. Undo
// brings kind 1 back, which is why asking for 1 afterwards finds nothing to do.
TEST_F(SectionBreakCommandsTest, ABreakChangesItsKindUndoably) {
    const std::string before = ModelDump(doc);
    int32_t paragraph = 1;
    uint8_t kind = 0;
    ASSERT_EQ(doc.Perform(otChangeSectionBreak, {&paragraph, &kind}), TPerformResult::Done);
    EXPECT_EQ(second->Format[sfBreakType], 0);
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before);
    kind = 1;
    EXPECT_EQ(doc.Perform(otChangeSectionBreak, {&paragraph, &kind}), TPerformResult::Nothing);
}

TEST_F(SectionBreakCommandsTest, NeighboursMergeAndOthersAreRefused) {
    const std::string before = ModelDump(doc);
    EXPECT_EQ(doc.Perform(otMergeSections, {first, third}), TPerformResult::Nothing);
    EXPECT_EQ(ModelDump(doc), before);

    // The sections are passed in reverse text order and still merge. Both paragraphs survive: the
    // first now ends in a plain mark, without the ^, and the second keeps its break.
    ASSERT_EQ(doc.Perform(otMergeSections, {second, first}), TPerformResult::Done);
    EXPECT_EQ(doc.Sections.size(), 2u);
    EXPECT_EQ(Story(), "First section|Second section^|Third section");
    const std::string after = ModelDump(doc);
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before);
    doc.Redo();
    EXPECT_EQ(ModelDump(doc), after);
}

} // namespace
} // namespace vel::test
