// The document map's decisions: rows and the mark, the move and level drags on small
// documents (each undone in one step), the commands on the selected headings.

#include "docwindow/DocMap.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/TableOfContents.h"
#include "tests/engine/EditFixture.h"

#include <gtest/gtest.h>

namespace vel::test {
namespace doc_map_test {

// Checks the document map by building small documents paragraph by paragraph, turning them into a
// list of heading items and running a map decision or command on that list. The list is a
// snapshot: its items hold the paragraph number and the selected and collapsed flags, so it must
// be built after the text is in place and again once paragraphs have moved for good. Tests that
// edit dump the model first, undo once and compare, which shows that the command is a single undo
// step and gives the next case the same starting text.
class DocMapTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        doc.Styles->Add(std::make_unique<TStyle>(doc.Styles.get())); // Normal
        auto heading = std::make_unique<TStyle>(doc.Styles.get());
        heading->BuiltInId = 1;
        doc.Styles->Add(std::move(heading));
        // The style just added is the last one, so its index comes from the count; the pointer
        // itself was moved away above.
        headingStyle = doc.Styles->Count() - 1;
    }
    // A paragraph with an outline level and, when styled, the heading style.
    TPar* Heading(std::string_view text, int32_t level, bool styled = true) {
        TParFormat format = DefaultParFormat;
        // The level is written into the paragraph's own format, so an unstyled paragraph becomes a
        // map item as well.
        format[paOutlineLevel] = level;
        if (styled) format[paStyle] = headingStyle;
        return Para(text, format);
    }
    void Build() {
        // Selection, collapsed flags and the top row live in the list, so a fresh one keeps them
        // from leaking from one case into the next.
        list = TDocMapList();
        ASSERT_TRUE(BuildDocMapItems(doc, list));
    }
    void SelectItems(std::initializer_list<int32_t> items) {
        // Replaces any earlier selection. The numbers are item indexes, which differ from row
        // numbers as soon as an item is hidden.
        ClearSelection(list);
        for (int32_t i : items)
            SetSelected(list.Items[i], true);
    }
    // A | a1 | B | b1 | B3 (level 3, no heading style) | b2 | C | c1
    void ThreeChapters() {
        // The cases rely on these numbers: items 0 to 3 are A, B, B3 and C, at paragraphs 0, 2, 4
        // and 6. With levels up to 2 shown, B3 has no row and the rows are A, B and C.
        Heading("A", 0);
        Para("a1");
        Heading("B", 0);
        Para("b1");
        Heading("B3", 3, false);
        Para("b2");
        Heading("C", 0);
        Para("c1");
        Build();
    }

    int32_t headingStyle = 1;
    TDocMapList list;
};

TEST_F(DocMapTest, HeadingAtAParagraphAndTheArrangementFollowShownLevelsAndCollapsing) {
    Heading("One", 0);   // item 0, paragraph 0
    Para("body");        // 1
    Heading("Two", 1);   // item 1, paragraph 2
    Heading("Three", 2); // item 2, paragraph 3
    Para("body");        // 4
    Heading("Four", 0);  // item 3, paragraph 5
    Build();
    struct FindCase {
        // The answer is the last shown heading at or before the paragraph. Paragraph 4 belongs to
        // "Three", but with levels only up to 1 it falls back to "Two", and with level 0 alone to
        // "One". A paragraph past the end gives the last heading.
        int32_t paragraph, shown, item;
    } finds[] = {{0, 8, 0}, {1, 8, 0}, {4, 8, 2}, {4, 1, 1}, {4, 0, 0}, {5, 0, 3}, {99, 8, 3}};
    for (const FindCase& c : finds)
        EXPECT_EQ(FindHeadingAt(list, c.paragraph, c.shown), c.item)
            << c.paragraph << " " << c.shown;
    TDocMapList deepFirst;
    // Paragraph 4 follows "Three", whose level 2 is not shown, and "Four" starts only at paragraph
    // 5, so no item is left to return.
    deepFirst.Items = {list.Items[2], list.Items[3]};
    EXPECT_EQ(FindHeadingAt(deepFirst, 4, 0), -1) << "the first item is not shown";
    EXPECT_EQ(FindHeadingAt(TDocMapList(), 0, 8), -1);

    // The caret in "Three" while "One" is collapsed: the mark goes to "One".
    SetCollapsed(list.Items[0], true);
    // After the list come the caret's item, the deepest level shown, the rows that fit on a page
    // and whether this is a refresh. Collapsing "One" hides items 1 and 2, up to the next heading
    // of level 0.
    TDocMapArrangement a = ArrangeItems(list, 2, 8, 10, false);
    EXPECT_EQ(a.Mark, 0);
    EXPECT_EQ(a.Rows, (std::vector<int32_t>{0, 3}));
    EXPECT_TRUE(IsSelected(list.Items[0])) << "an empty selection takes the mark";
    EXPECT_EQ(CurrentItem(list), 0);
    SetCollapsed(list.Items[0], false);
    SetCollapsed(list.Items[1], true);
    // Now only "Three" is hidden, below "Two", so the mark climbs one step to item 1 and not to
    // the top heading.
    a = ArrangeItems(list, 2, 8, 10, true);
    EXPECT_EQ(a.Mark, 1);
    EXPECT_EQ(a.Rows, (std::vector<int32_t>{0, 1, 3}));
    EXPECT_TRUE(IsSelected(list.Items[1]) && !IsSelected(list.Items[0]))
        << "a refresh moves a single selection to the mark";
    SetSelected(list.Items[3], true);
    ArrangeItems(list, 0, 8, 10, true);
    EXPECT_EQ(SelectedCount(list), 2) << "several selected stay";
    SetCollapsed(list.Items[1], false);
    // Nothing is collapsed any more; "Three" loses its row only because its level 2 is deeper than
    // 1.
    EXPECT_EQ(ArrangeItems(list, 2, 1, 10, false).Rows, (std::vector<int32_t>{0, 1, 3}));

    // The top row keeps the mark in view: two rows per page.
    SetTopIndex(list, 0);
    // All four items have rows. With two to a page, row 3 comes into view when row 2 is on top;
    // marking row 0 afterwards pulls the top back to 0.
    a = ArrangeItems(list, 3, 8, 2, false);
    EXPECT_EQ(a.TopIndex, 2);
    a = ArrangeItems(list, 0, 8, 2, false);
    EXPECT_EQ(a.TopIndex, 0);
    EXPECT_EQ(TopIndex(list), 0);
}

TEST_F(DocMapTest, MoveDragsTakeEachHeadingWithItsBodyInOneUndoStep) {
    struct Case {
        const char* name;
        std::initializer_list<int32_t> selected;
        int32_t collapsed; // item, -1 none
        // A drop row counts shown rows, and the blocks land in front of that row's heading. The
        // row count itself means the end: with levels up to 2 there are three rows, so 3 is the
        // end.
        int32_t shown, dropRow;
        const char* story; // nullptr: nothing changes, nothing is committed
    } cases[] = {
        {"hidden deeper headings travel", {1}, -1, 2, 0, "B|b1|B3|b2|A|a1|C|c1"},
        {"to the end", {0}, -1, 2, 3, "B|b1|B3|b2|C|c1|A|a1"},
        {"a shown level ends the block", {1}, -1, 3, 0, "B|b1|A|a1|B3|b2|C|c1"},
        {"onto its own row", {1}, -1, 2, 1, nullptr},
        {"onto the next row", {1}, -1, 2, 2, nullptr},
        {"two dropped on the second's row", {0, 3}, -1, 2, 2, "B|b1|B3|b2|A|a1|C|c1"},
        {"a nested block travels inside", {1}, 1, 2, 0, "B|b1|B3|b2|A|a1|C|c1"},
        {"two moved up", {1, 3}, -1, 8, 0, "B|b1|C|c1|A|a1|B3|b2"},
        {"into a moving block", {1, 2}, -1, 8, 2, nullptr},
    };
    ThreeChapters();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt for each case, since the flags set by the previous case must not carry over.
        Build();
        SelectItems(c.selected);
        if (c.collapsed >= 0) SetCollapsed(list.Items[c.collapsed], true);
        const std::string before = ModelDump(doc);
        const uint32_t serial = doc.GetLastOperationSerial();
        // A block runs from its heading to the next heading that has a row. With levels up to 2, B
        // takes paragraphs 2 to 5, hidden B3 included; with level 3 shown it takes only 2 and 3.
        const bool moved = DropSelectedHeadings(doc, list, c.shown, c.dropRow);
        if (!c.story) {
            EXPECT_FALSE(moved);
            // An unchanged serial shows that a refused drop did not even commit an empty
            // operation, which would leave a useless undo step.
            EXPECT_EQ(doc.GetLastOperationSerial(), serial);
            EXPECT_EQ(ModelDump(doc), before);
            continue;
        }
        ASSERT_TRUE(moved);
        EXPECT_EQ(Story(), c.story);
        EXPECT_EQ(doc.GetNewestOperation()->NameCode, unDragDrop);
        EXPECT_EQ(doc.Caret.Offset, 0);
        doc.Undo(true);
        EXPECT_EQ(ModelDump(doc), before) << "one undo step";
    }
}

TEST_F(DocMapTest, MovedBlocksKeepTablesWholeAndTheMainTextEndsWithAParagraph) {
    Heading("X", 0);
    Para("x1");
    Row({"c1", "c2"});
    Heading("Y", 0);
    Para("y1");
    Build();
    SelectItems({0});
    const std::string before = ModelDump(doc);
    // Only X and Y have rows, so drop row 2 is the end. The block of X reaches up to Y and
    // therefore contains the table row as well as x1.
    ASSERT_TRUE(DropSelectedHeadings(doc, list, 8, 2));
    EXPECT_EQ(Story().substr(0, 10), "Y|y1|X|x1|") << "the table travels with x1: " << Story();
    EXPECT_EQ(Story().find("c1"), 10u) << Story();
    // Y and y1 now fill paragraphs 0 and 1, so the moved heading stands at 2 and the caret goes
    // with it.
    EXPECT_EQ(doc.Caret.Par, 2);
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before);
}

TEST_F(DocMapTest, AHeadingInATableStaysAndADropOnItGoesBeforeTheTable) {
    Heading("A", 0);
    Para("a1");
    Row({"T1", "T2"});
    Heading("B", 0);
    Para("b1");
    doc.GetParagraph(2)->Format[paOutlineLevel] = 0;
    // The level above was written straight into the cell's paragraph, not through an operation, so
    // the change is counted by hand.
    ++doc.ChangeCounter;
    Build();
    ASSERT_EQ(list.Items.size(), 3u);
    ASSERT_EQ(list.Items[1].Paragraph, 2);
    SelectItems({1});
    const std::string before = ModelDump(doc);
    EXPECT_FALSE(DropSelectedHeadings(doc, list, 8, 0)) << "a table is never cut";
    EXPECT_EQ(ModelDump(doc), before);
    SelectItems({2});
    // Row 1 is the heading inside the first cell. B and b1 cannot land between cells, so they go
    // in front of the whole row.
    ASSERT_TRUE(DropSelectedHeadings(doc, list, 8, 1));
    EXPECT_EQ(Story().substr(0, 12), "A|a1|B|b1|T1") << Story();
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before);
}

TEST_F(DocMapTest, AMovedSectionEndLeavesAnEmptyLastParagraph) {
    Heading("A", 0);
    SectionBreakPara("a1");
    Heading("B", 0);
    Para("b1");
    Build();
    SelectItems({0});
    const std::string before = ModelDump(doc);
    const int32_t paragraphs = doc.StoryCounts[0];
    ASSERT_TRUE(DropSelectedHeadings(doc, list, 8, 2));
    EXPECT_EQ(Story(), "B|b1|A|a1^|");
    // Four paragraphs become five: a1 lands last with its section break, and an empty paragraph is
    // added after it to end the text.
    EXPECT_EQ(doc.StoryCounts[0], paragraphs + 1);
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before) << "one undo step";
}

TEST_F(DocMapTest, ABlockDraggedOutOfItsSectionLeavesTheBreakToTheTextBeforeIt) {
    Heading("A", 0);
    Para("a1");
    Heading("B", 0);
    SectionBreakPara("b1");
    Heading("C", 0);
    Para("c1");
    // Sections are compared by address, and both cases use these pointers, so the move and its
    // undo must keep the same section objects.
    const TSection* first = doc.GetSectionOfParagraph(0);
    const TSection* second = doc.GetSectionOfParagraph(4);
    ASSERT_NE(first, second);
    struct Case {
        const char* name;
        int32_t dropRow;
        const char* story;
        int32_t a, c; // where A and C stand afterwards
    } cases[] = {
        {"above the first heading", 0, "B|b1|A|a1^|C|c1", 2, 4},
        {"to the end", 3, "A|a1^|C|c1|B|b1", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        SelectItems({1});
        const std::string before = ModelDump(doc);
        const int32_t paragraphs = doc.StoryCounts[0];
        ASSERT_TRUE(DropSelectedHeadings(doc, list, 8, c.dropRow));
        // In both cases b1 arrives without the break and a1, now last in the first section,
        // carries it. No paragraph is added or lost.
        EXPECT_EQ(Story(), c.story);
        EXPECT_EQ(doc.StoryCounts[0], paragraphs);
        EXPECT_EQ(doc.GetSectionOfParagraph(c.a), first) << "A stays in the first section";
        EXPECT_EQ(doc.GetSectionOfParagraph(c.c), second);
        EXPECT_EQ(doc.GetNewestOperation()->NameCode, unDragDrop);
        doc.Undo(true);
        EXPECT_EQ(ModelDump(doc), before) << "one undo step";
    }
}

TEST_F(DocMapTest, LevelTravelIsClampedAndLevelsChangeInOneStep) {
    Heading("A", 0, false);
    Heading("B", 1, false);
    Heading("C", 4, false);
    Build();
    struct Case {
        std::initializer_list<int32_t> items;
        int32_t shown, left, right;
    } cases[] = {
        {{0}, 8, 0, 8}, {{1}, 2, -1, 1}, {{0, 1}, 2, 0, 1}, {{2}, 2, -4, 4}, {{1, 2}, 3, -1, 2},
    };
    for (const Case& c : cases) {
        // The shallowest heading limits the way left, the deepest the way right. A heading within
        // the shown levels may go as deep as those, one already deeper down to 8: for levels 1 and
        // 4 with 3 shown, right is the smaller of 2 and 4.
        const TLevelTravel t = LevelTravel(list, c.items, c.shown);
        EXPECT_EQ(t.Left, c.left);
        EXPECT_EQ(t.Right, c.right);
    }
    const TLevelTravel range{-1, 2};
    // A level is 22 pixels wide and the change comes at half of it, so 10 gives 0 and 11 gives 1.
    // The result is then clamped to the range: -70 would be three levels left but stops at -1.
    EXPECT_EQ(LevelsForTravel(10, 22, range), 0);
    EXPECT_EQ(LevelsForTravel(11, 22, range), 1);
    EXPECT_EQ(LevelsForTravel(-11, 22, range), -1);
    EXPECT_EQ(LevelsForTravel(-70, 22, range), -1);
    EXPECT_EQ(LevelsForTravel(300, 22, range), 2);

    SelectItems({1});
    // B has level 1, so two levels deeper would be 3, past the shown 2; one level deeper just
    // fits.
    EXPECT_FALSE(CanShiftLevels(list, 2, 2));
    EXPECT_TRUE(CanShiftLevels(list, 1, 2));
    EXPECT_FALSE(CanShiftLevels(list, -2, 2));
    SelectItems({0, 1});
    EXPECT_FALSE(CanShiftLevels(list, -1, 8)) << "the first level goes no further left";
    const std::string before = ModelDump(doc);
    // The caret is put into C, which is not selected, to show that changing other headings leaves
    // it alone.
    doc.Caret = {2, 1, 0, 0};
    ASSERT_TRUE(ApplyShiftedLevels(doc, list, 1, 8));
    EXPECT_EQ(doc.GetParagraph(0)->Format[paOutlineLevel], 1);
    EXPECT_EQ(doc.GetParagraph(1)->Format[paOutlineLevel], 2);
    EXPECT_EQ(doc.Caret.Par, 2);
    EXPECT_EQ(doc.Caret.Offset, 1) << "the caret stays";
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before);

    // Takes item indexes directly and ignores the selection, which still holds items 0 and 1. C
    // goes from level 4 to 2.
    ASSERT_TRUE(ApplyLevels(doc, list, {2}, -2, unDragDrop));
    EXPECT_EQ(doc.GetParagraph(2)->Format[paOutlineLevel], 2);
    EXPECT_EQ(doc.GetNewestOperation()->NameCode, unDragDrop);
    // A change of zero levels reports false, so no operation is made for it.
    EXPECT_FALSE(ApplyLevels(doc, list, {2}, 0, unDragDrop));
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before);

    ASSERT_TRUE(ConvertSelectedToBody(doc, list, 8));
    // Level 9 marks body text, one beyond the deepest heading level 8.
    EXPECT_EQ(doc.GetParagraph(0)->Format[paOutlineLevel], 9);
    EXPECT_EQ(doc.GetParagraph(1)->Format[paOutlineLevel], 9);
    EXPECT_EQ(doc.GetNewestOperation()->NameCode, unFormatParagraph);
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before);
}

TEST_F(DocMapTest, SelectionCommandsTakeTheHeadingsWithOrWithoutBody) {
    ThreeChapters();
    SelectItems({1});
    ASSERT_TRUE(SelectInDocument(doc, list, 2, true));
    TDocRange bounds;
    doc.Selection->GetBounds(bounds);
    EXPECT_EQ(bounds.Start.Par, 2);
    // With levels up to 2, the body of B includes the hidden heading B3 and ends with b2 at
    // paragraph 5.
    EXPECT_EQ(bounds.End.Par, 5);
    EXPECT_EQ(doc.Caret.Par, 2);
    ASSERT_TRUE(SelectInDocument(doc, list, 2, false));
    doc.Selection->GetBounds(bounds);
    EXPECT_EQ(bounds.End.Par, 2);

    const std::string before = ModelDump(doc);
    ASSERT_TRUE(DeleteSelected(doc, list, 2, true));
    EXPECT_EQ(Story().find("b1"), std::string::npos) << Story();
    EXPECT_EQ(Story().find("B3"), std::string::npos) << Story();
    EXPECT_NE(Story().find("C|c1"), std::string::npos) << Story();
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before);

    ClearSelection(list);
    EXPECT_FALSE(DeleteSelected(doc, list, 2, true));
    EXPECT_FALSE(SelectInDocument(doc, list, 2, true));
}

TEST_F(DocMapTest, TheOutlineIsTabbedTextOrTheEmptyMapsText) {
    // The list has not been built yet, so this is the text for a map without headings.
    EXPECT_EQ(CopyOutlineText(list, 8), "<No heading in document>");
    Heading("Ein", 0);
    Heading("Zwei", 1, false);
    Heading("Hidden", 3, false);
    Build();
    // The texts are replaced in the list alone, which is enough because the outline is written
    // from the items. They are UTF-16 here and must come out as UTF-8.
    list.Items[0].Text = u"\u00C9in";
    list.Items[1].Text = u"Zwei \u2014 two";
    // One tab per level, so level 3 gets three tabs although no heading has level 2. Lines are
    // separated by CR LF, with none after the last.
    EXPECT_EQ(CopyOutlineText(list, 8), "\xC3\x89in\r\n\tZwei \xE2\x80\x94 two\r\n\t\t\tHidden");
    SetCollapsed(list.Items[0], true);
    EXPECT_EQ(CopyOutlineText(list, 8), "\xC3\x89in");
}

} // namespace doc_map_test
} // namespace vel::test
