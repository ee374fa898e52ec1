// The flow of paragraphs into pages of ten one-word lines: keep rules at the page foot,
// spacing at a column top, footnotes that take room from the text.

#include "tests/engine/PageFixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vel;

namespace {

class Flow : public test::PageTest {};

TParFormat Widow() {
    return test::PageTest::With({{paWidowControl, 1}});
}
TParFormat Together() {
    return test::PageTest::With({{paKeepTogether, 1}});
}
TParFormat Keep() {
    return test::PageTest::With({{paKeepWithNext, 1}});
}

} // namespace

TEST_F(Flow, KeepRulesAtThePageFoot) {
    const struct {
        const char* Name;
        std::vector<std::pair<int32_t, TParFormat>> Paragraphs; // lines, format
        std::vector<std::string> Pages;
    } cases[] = {
        {"no rule: the paragraph splits where the page ends",
         {{7, DefaultParFormat}, {4, DefaultParFormat}},
         {"0:0-6 1:0-2", "1:3-3"}},
        {"widow: the last two lines of four move on together",
         {{7, DefaultParFormat}, {4, Widow()}},
         {"0:0-6 1:0-1", "1:2-3"}},
        {"widow: three lines move whole rather than leave the last alone",
         {{8, DefaultParFormat}, {3, Widow()}},
         {"0:0-7", "1:0-2"}},
        {"orphan: two lines that do not both fit move whole",
         {{9, DefaultParFormat}, {2, Widow()}},
         {"0:0-8", "1:0-1"}},
        {"keep together moves the paragraph whole",
         {{8, DefaultParFormat}, {4, Together()}},
         {"0:0-7", "1:0-3"}},
        {"keep with next holds once the next paragraph's first line fits",
         {{8, DefaultParFormat}, {1, Keep()}, {3, DefaultParFormat}},
         {"0:0-7 1:0-0 2:0-0", "2:1-2"}},
        {"keep with next moves on with a next paragraph that does not start here",
         {{9, DefaultParFormat}, {1, Keep()}, {3, DefaultParFormat}},
         {"0:0-8", "1:0-0 2:0-2"}},
        {"a chain of two moves on whole",
         {{8, DefaultParFormat}, {1, Keep()}, {1, Keep()}, {2, DefaultParFormat}},
         {"0:0-7", "1:0-0 2:0-0 3:0-1"}},
        {"a chain that starts at the column top stays; what follows moves",
         {{10, Keep()}, {2, DefaultParFormat}},
         {"0:0-9", "1:0-1"}},
        {"a chain longer than a page is split where it must be",
         {{5, Keep()}, {5, Keep()}, {5, Keep()}, {1, DefaultParFormat}},
         {"0:0-4 1:0-4", "2:0-4 3:0-0"}},
    };
    for (const auto& c : cases) {
        for (const auto& [lines, format] : c.Paragraphs)
            Para(lines, format);
        doc.PaginateAll();
        EXPECT_TRUE(doc.Pagination.Complete) << c.Name;
        EXPECT_EQ(Pages(), c.Pages) << c.Name;
        TearDown();
        SetUp();
    }
}

TEST_F(Flow, WidowRuleAtTheColumnTopLetsTheParagraphSplit) {
    PageOfLines(doc.Sections.front().get(), 1);
    Para(2, Widow());
    doc.PaginateAll();
    EXPECT_EQ(Pages(), (std::vector<std::string>{"0:0-0", "0:1-1"}));
}

TEST_F(Flow, SpaceBeforeAtAColumnTop) {
    const TParFormat before = With({{paSpaceBefore, 240}});
    const TParFormat automatic = With({{paSpaceBefore, -20}});
    const struct {
        const char* Name;
        std::function<TPar*(Flow&)> Build; // returns the paragraph looked at
        int32_t Applied;
    } cases[] = {
        {"inside a page",
         [&](Flow& t) {
             t.Para(2);
             return t.Para(2, before);
         },
         240},
        {"at the top of the next page",
         [&](Flow& t) {
             t.Para(10);
             return t.Para(2, before);
         },
         0},
        {"after a page break the space stays",
         [&](Flow& t) {
             t.Para(2);
             return t.Para(2, With({{paSpaceBefore, 240}, {paPageBreakBefore, 1}}));
         },
         240},
        {"the document's first paragraph keeps it", [&](Flow& t) { return t.Para(2, before); },
         240},
        {"automatic space at the page top",
         [&](Flow& t) {
             t.Para(10);
             return t.Para(2, automatic);
         },
         0},
        {"automatic space inside a page",
         [&](Flow& t) {
             t.Para(2);
             return t.Para(2, automatic);
         },
         280},
        {"automatic space after a paragraph of the same list",
         [&](Flow& t) {
             t.Para(2, With({{paList, 7}}));
             return t.Para(2, With({{paSpaceBefore, -20}, {paList, 7}}));
         },
         0},
        {"automatic space after a table",
         [&](Flow& t) {
             t.Row({1});
             return t.Para(2, automatic);
         },
         280},
    };
    for (const auto& c : cases) {
        TPar* p = c.Build(*this);
        doc.PaginateAll();
        EXPECT_EQ(p->AppliedSpaceBefore, c.Applied) << c.Name;
        TearDown();
        SetUp();
    }
}

TEST_F(Flow, SpaceAfterMayOverflowTheLastLineOfAPage) {
    // Ten lines fit; the tenth carries 200 twips of space after that do not.
    Para(9);
    Para(1, With({{paSpaceAfter, 200}}));
    Para(1);
    doc.PaginateAll();
    EXPECT_EQ(Pages(), (std::vector<std::string>{"0:0-8 1:0-0", "2:0-0"}));
}

TEST_F(Flow, RoomBelowTheTextOfMultipleSpacingMayOverflowTheLastLineOfAPage) {
    // The page holds ten and a half single lines; triple spacing makes a line three times as
    // tall, the text at its top. Three such lines and the fourth's text fit, not four lines.
    const TParFormat triple = With({{paLineSpacing, 720}, {paLineSpacingMultiple, 1}});
    const struct {
        const char* Name;
        std::vector<std::pair<int32_t, TParFormat>> Paragraphs; // lines, format
        std::vector<std::string> Pages;
    } cases[] = {
        {"inside a paragraph", {{9, triple}}, {"0:0-3", "0:4-7", "0:8-8"}},
        {"with the space after of the paragraph's last line",
         {{1, triple},
          {1, triple},
          {1, triple},
          {1, With({{paSpaceAfter, 200}}, triple)},
          {1, triple}},
         {"0:0-0 1:0-0 2:0-0 3:0-0", "4:0-0"}},
        {"not at-least spacing, which other word processors add above the text",
         {{5, With({{paLineSpacing, 3 * LineTwips()}})}},
         {"0:0-2", "0:3-4"}},
    };
    for (const auto& c : cases) {
        for (const auto& [lines, format] : c.Paragraphs)
            Para(lines, format);
        doc.PaginateAll();
        EXPECT_EQ(Pages(), c.Pages) << c.Name;
        TearDown();
        SetUp();
    }
}

TEST_F(Flow, FootnotesTakeTheirRoomFromThePage) {
    const struct {
        const char* Name;
        int32_t Before; // lines of text before the line with the reference
        int32_t NoteLines;
        std::vector<std::string> Text, Notes;
    } cases[] = {
        // Separator (270 twips) and two note lines fit under seven lines of text.
        {"the note fits under the line", 6, 2, {"0:0-5 1:0-0"}, {"2:0-1"}},
        // Under nine lines there is no room for the note: the line moves with it.
        {"the line moves on with its note", 8, 2, {"0:0-7", "1:0-0"}, {"", "2:0-1"}},
        // A note taller than the page: its line stays at the top, and the note starts on
        // the next page, which it fills.
        {"a note taller than the page", 0, 14, {"0:0-0", "", ""}, {"", "1:0-8", "1:9-13"}},
    };
    for (const auto& c : cases) {
        if (c.Before > 0) Para(c.Before);
        ParaWithFootnote(c.NoteLines);
        FinishNotes();
        doc.PaginateAll();
        EXPECT_TRUE(doc.Pagination.Complete) << c.Name;
        EXPECT_EQ(Pages(), c.Text) << c.Name;
        EXPECT_EQ(Pages(1 << akFootnotes), c.Notes) << c.Name;
        TearDown();
        SetUp();
    }
}
