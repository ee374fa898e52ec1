// Post actions in a view: the view follows the caret after an edit, a selection out of view
// brings the view and the caret to its start, and one in view leaves the view alone.

#include "tests/engine/EditFixture.h"

#include "engine/layout/DocView.h"

namespace vel::test {
namespace {

class PostActionsTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        for (int i = 0; i < 200; ++i)
            Para("paragraph " + std::to_string(i));
        doc.View = &view;
        doc.PaginateAll();
        doc.ScrollTo(0, 0);
    }
    void TearDown() override {
        doc.View = nullptr;
        EditTest::TearDown();
    }
    bool CaretPageVisible() {
        TDocPosition at = doc.Caret;
        doc.LocatePosition(at, false);
        return at.Page >= doc.GetFirstVisiblePage() && at.Page <= doc.GetLastVisiblePage();
    }
    // An operation that keeps caret and selection: the section format is asked for again.
    void KeepingOperation() {
        TSectionFormat unchanged;
        unchanged.W.fill(UNDEFINED_VALUE);
        unchanged[sfBreakType] = 255;
        const TDocRange all{{0, 0, 0, 0}, {0, 0, 0, 0}};
        ASSERT_EQ(doc.Perform(otFormatSections, {&all, &unchanged}), TPerformResult::Done);
    }

    TRecordingDocView view{1000, 800};
};

TEST_F(PostActionsTest, TheViewFollowsTheCaretAfterAnEdit) {
    ASSERT_GT(doc.Pages.size(), 3u);
    doc.SetCaret(180, 0);
    ASSERT_FALSE(CaretPageVisible());
    Type("x");
    EXPECT_GT(doc.ScrollPos[1], 0);
    EXPECT_TRUE(CaretPageVisible());
    // Undo takes the view back to where the edit was, which is in view already.
    const int32_t scrolled = doc.ScrollPos[1];
    doc.Undo(true);
    EXPECT_EQ(doc.ScrollPos[1], scrolled);
}

TEST_F(PostActionsTest, ASelectionOutOfViewBringsTheViewToItsStart) {
    Select(2, 0, 2, 5);
    doc.SetCaret(180, 0); // the caret elsewhere, the selection kept
    doc.Selection->SetSingle(2, 0, 2, 5);
    doc.ScrollTo(0, 1000000);
    KeepingOperation();
    EXPECT_EQ(doc.Caret.Par, 2);
    EXPECT_EQ(doc.Caret.Offset, 0);
    EXPECT_TRUE(CaretPageVisible());
}

TEST_F(PostActionsTest, ASelectionInViewLeavesTheViewAlone) {
    doc.ScrollTo(0, 300);
    Select(3, 0, 3, 5);
    KeepingOperation();
    EXPECT_EQ(doc.ScrollPos[1], 300);
    EXPECT_EQ(doc.Caret.Offset, 5);
}

} // namespace
} // namespace vel::test
