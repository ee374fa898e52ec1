// The paragraph whose heading the document map marks: the caret's in the main text, the
// reference mark's in a note, the page's first in a header being edited.

#include "docwindow/DocMap.h"
#include "engine/ops/NoteCommands.h"
#include "tests/engine/StyledEditFixture.h"

#include <gtest/gtest.h>

namespace vel::test {
namespace {

class DocMapReferenceTest : public StyledEditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        doc.ViewMode = 0;
        StyleManager()->EnsureNormalStyle(*doc.Styles);
        Para("One");
        Para("Two words");
        Para("Three")->Format[paPageBreakBefore] = 1;
        doc.PaginateAll();
    }
    void TearDown() override {
        doc.EditedHeaderFooter = nullptr;
        doc.EditedPage = -1;
        EditTest::TearDown();
    }
};

TEST_F(DocMapReferenceTest, TheMapFollowsTheMainTextBehindNotesAndHeaders) {
    doc.SetCaret(1, 3);
    EXPECT_EQ(DocMapReferenceParagraph(doc), 1);

    TInsertNote_Options options;
    options.Kind = 1; // a footnote
    ASSERT_EQ(doc.Perform(otInsertNote, {&options}), TPerformResult::Done);
    ASSERT_EQ(doc.GetStoryOfParagraph(doc.Caret.Par), 1) << "the caret is in the note";
    EXPECT_EQ(DocMapReferenceParagraph(doc), 1) << "the reference mark's paragraph";

    doc.SetCaret(2, 1);
    doc.PaginateAll();
    doc.ToggleHeaderFooterMode(nullptr, 1);
    ASSERT_NE(doc.EditedHeaderFooter, nullptr);
    EXPECT_EQ(DocMapReferenceParagraph(doc), 2) << "the edited page's first paragraph";
}

} // namespace
} // namespace vel::test
