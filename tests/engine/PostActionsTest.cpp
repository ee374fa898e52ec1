// Post actions in a view: the view follows the caret after an edit, a selection out of view
// brings the view and the caret to its start, and one in view leaves the view alone.

#include "tests/engine/EditFixture.h"

#include "engine/layout/DocView.h"
#include "engine/layout/Line.h"

#include <cstdio>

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

TEST_F(PostActionsTest, TypingPaintsAgainOnlyWhatItMoved) {
    const struct {
        const char* Name;
        const char* Text;
        bool AddsLine;
    } cases[] = {
        {"a word: the line alone", "x", false},
        {"a line more: from the paragraph down",
         " and the rest of a sentence long enough to reach the next line, and then some more words "
         "for good measure",
         true}};
    for (const auto& c : cases) {
        doc.SetCaret(5, 3);
        const TLine* first = doc.GetParagraph(5)->Lines.front();
        const int32_t top = LineOrigin(doc, *first).Y - doc.ScrollPos[1];
        const int32_t lines = doc.GetParagraph(5)->LineCount();
        view.Log.clear();
        Type(c.Text);
        ASSERT_EQ(doc.GetParagraph(5)->LineCount() > lines, c.AddsLine) << c.Name;
        std::vector<std::string> paints;
        int32_t moved = 0;
        for (const std::string& entry : view.Log) {
            if (entry.rfind("present", 0) == 0 || entry.rfind("invalidate", 0) == 0)
                paints.push_back(entry);
            int32_t l = 0, t = 0, r = 0, b = 0, dy = 0;
            if (std::sscanf(entry.c_str(), "move %d,%d,%d,%d by %d", &l, &t, &r, &b, &dy) == 5 &&
                dy > 1)
                moved = dy;
        }
        ASSERT_EQ(paints.size(), 1u) << c.Name;
        int32_t left = 0, from = 0, right = 0, to = 0;
        ASSERT_EQ(
            std::sscanf(paints[0].c_str(), "invalidate %d,%d,%d,%d", &left, &from, &right, &to), 4)
            << c.Name << ": " << paints[0];
        EXPECT_EQ(from, top - 1) << c.Name;
        // The lines below the paragraph move down by its new line, not painted again.
        EXPECT_LT(to, top + (c.AddsLine ? 100 : 40)) << c.Name;
        EXPECT_EQ(moved > 10, c.AddsLine) << c.Name;
    }
}

TEST_F(PostActionsTest, TypingOverASelectedWordPaintsItsParagraphAlone) {
    Select(5, 0, 5, 9);
    const int32_t top = LineOrigin(doc, *doc.GetParagraph(5)->Lines.front()).Y - doc.ScrollPos[1];
    view.Log.clear();
    Type("x");
    ASSERT_EQ(doc.Selection->IsEmpty(), true);
    int32_t invalidated = 0;
    for (const std::string& entry : view.Log) {
        EXPECT_NE(entry.rfind("present", 0), 0u) << "the whole view was painted";
        int32_t left = 0, from = 0, right = 0, to = 0;
        if (std::sscanf(entry.c_str(), "invalidate %d,%d,%d,%d", &left, &from, &right, &to) != 4)
            continue;
        ++invalidated;
        EXPECT_GE(from, top - 1) << entry;
        EXPECT_LT(to, top + 40) << entry;
    }
    EXPECT_GT(invalidated, 0);
}

TEST_F(PostActionsTest, AnEditInALongParagraphPaintsTheLinesItChanged) {
    std::string words;
    for (int i = 0; i < 60; ++i)
        words += "word" + std::to_string(i) + " ";
    doc.SetCaret(4, 0);
    Type(words);
    const TPar& p = *doc.GetParagraph(4);
    ASSERT_GE(p.LineCount(), 4);
    const auto lineTop = [&](int32_t k) {
        return LineOrigin(doc, *p.Lines[static_cast<size_t>(k)]).Y - doc.ScrollPos[1];
    };
    const int32_t height = p.Lines[1]->PixelHeight();
    const struct {
        const char* Name;
        int32_t Line;  // where the edit happens: two characters into this line
        bool Deletes;  // else one letter typed
        bool ToTheEnd; // the lines below take other words: painted down to the last line
    } cases[] = {{"a letter typed into the second line", 1, false, false},
                 {"a letter deleted from the third line pulls words back", 2, true, true},
                 {"a letter typed into the last line", -1, false, false},
                 {"a letter deleted from the last line", -1, true, false}};
    for (const auto& c : cases) {
        const int32_t k = c.Line < 0 ? p.LineCount() - 1 : c.Line;
        const int32_t at = p.Lines[static_cast<size_t>(k)]->FirstChar + 2;
        const int32_t top = lineTop(k), lines = p.LineCount();
        view.Log.clear();
        if (c.Deletes)
            Delete({4, at}, {4, at + 1});
        else {
            doc.SetCaret(4, at);
            Type("x");
        }
        ASSERT_EQ(p.LineCount(), lines) << c.Name;
        int32_t from = INT32_MAX, to = 0;
        for (const std::string& entry : view.Log) {
            int32_t l = 0, f = 0, r = 0, t = 0;
            if (std::sscanf(entry.c_str(), "invalidate %d,%d,%d,%d", &l, &f, &r, &t) != 4) continue;
            from = std::min(from, f);
            to = std::max(to, t);
        }
        EXPECT_EQ(from, top - 1) << c.Name;
        EXPECT_EQ(to, (c.ToTheEnd ? lineTop(p.LineCount() - 1) : top) + height + 1) << c.Name;
    }
}

TEST_F(PostActionsTest, EnterOnTheLastLineInViewMovesTheViewAndPaintsTheStripBelow) {
    // The paragraph whose line is the last one the view shows whole.
    int32_t last = -1;
    for (int32_t i = 0; i < doc.StoryCounts[0]; ++i) {
        const TLine& line = *doc.GetParagraph(i)->Lines.front();
        if (LineOrigin(doc, line).Y + line.PixelHeight() - doc.ScrollPos[1] > 800) break;
        last = i;
    }
    ASSERT_GT(last, 0);
    doc.SetCaret(last, doc.GetParagraph(last)->CharCount() - 1);
    view.Log.clear();
    Type("\r\r");
    const int32_t scrolled = doc.ScrollPos[1];
    ASSERT_GT(scrolled, 0);
    ASSERT_LT(scrolled, 400);
    int32_t moves = 0;
    for (const std::string& entry : view.Log) {
        EXPECT_NE(entry.rfind("present", 0), 0u) << "the whole view was painted";
        int32_t dx = 0, dy = 0, left = 0, from = 0, right = 0, to = 0;
        if (std::sscanf(entry.c_str(), "scroll %d,%d", &dx, &dy) == 2) {
            ++moves;
            EXPECT_EQ(dx, 0);
            EXPECT_EQ(dy, -scrolled);
        } else if (std::sscanf(entry.c_str(), "invalidate %d,%d,%d,%d", &left, &from, &right,
                               &to) == 4) {
            // From the new paragraphs down: the lines above them only moved.
            EXPECT_GT(from, 800 - scrolled - 60) << entry;
        }
    }
    EXPECT_EQ(moves, 1);
}

// A document that grows shorter under a view at its end moves the view up with it: what the
// view showed no longer stands there, so all of it is painted again.
TEST_F(PostActionsTest, ADocumentShorteningUnderTheViewPaintsTheWholeView) {
    doc.ScrollTo(0, 1000000);
    const int32_t bottom = doc.ScrollPos[1];
    ASSERT_GT(bottom, 2000);
    const int32_t last = doc.StoryCounts[0] - 1;
    view.Log.clear();
    ASSERT_EQ(Delete({120, 0, 0, 0}, {last, doc.GetParagraph(last)->CharCount() - 1, 0, 0}),
              TPerformResult::Done);
    ASSERT_LT(doc.ScrollPos[1], bottom - 800) << "the view moved up by more than its height";
    bool whole = false;
    for (const std::string& entry : view.Log) {
        int32_t left = 0, from = 0, right = 0, to = 0;
        if (entry == "invalidate all" || entry.rfind("present", 0) == 0 ||
            (std::sscanf(entry.c_str(), "invalidate %d,%d,%d,%d", &left, &from, &right, &to) == 4 &&
             from <= 0 && to >= 800))
            whole = true;
    }
    EXPECT_TRUE(whole) << "the rows above the edit keep the pages that were there before";
}

TEST_F(PostActionsTest, AParagraphThatMovesToTheNextPageIsPaintedAwayFromTheFirst) {
    const auto pageOf = [&](int32_t paragraph) {
        TDocPosition at{paragraph, 0, 0, 0};
        doc.LocatePosition(at, false);
        return at.Page;
    };
    int32_t last = 0; // the last paragraph of the first page
    while (pageOf(last + 1) == 0)
        ++last;
    const TLine& line = *doc.GetParagraph(last)->Lines.front();
    // The view shows the foot of the first page and the head of the second.
    doc.ScrollTo(0, LineOrigin(doc, line).Y - 300);
    const int32_t scrolled = doc.ScrollPos[1];
    const int32_t top = LineOrigin(doc, line).Y - scrolled, bottom = top + line.PixelHeight();
    doc.SetCaret(last, 0);
    // Kept with the next paragraph and taller, as a heading: it goes to the second page.
    TParFormat heading = UndefinedParFormat;
    heading[paKeepWithNext] = 1;
    heading[paSpaceBefore] = 240;
    const TDocRange range{{last, 0, 0, 0}, {last, 0, 0, 0}};
    view.Log.clear();
    ASSERT_EQ(doc.Perform(otFormatParagraphs, {nullptr, &range, &heading}), TPerformResult::Done);
    ASSERT_EQ(pageOf(last), 1);
    ASSERT_EQ(doc.ScrollPos[1], scrolled);
    bool painted = false;
    for (const std::string& entry : view.Log) {
        if (entry.rfind("present", 0) == 0) painted = true;
        int32_t left = 0, from = 0, right = 0, to = 0;
        if (std::sscanf(entry.c_str(), "invalidate %d,%d,%d,%d", &left, &from, &right, &to) == 4 &&
            from <= top && to >= bottom)
            painted = true;
    }
    EXPECT_TRUE(painted) << "the line left at " << top << " on the first page";
}

} // namespace
} // namespace vel::test
