// The style rules of the Styles page and the style dialogs, without a window: the new style's
// name, deletion with its questions, re-basing, the style tree, the pages' refresh decisions
// and the paragraphs of a style.

#include "tests/engine/FormattingFixture.h"

#include "engine/model/AutoList.h"
#include "engine/ops/StyleEditRules.h"
#include "engine/ops/StyleRequests.h"
#include "engine/ops/UndoSteps.h"

namespace vel::test {
namespace {

// Drives functions that work on a style-list request, on a plain sheet or on the remembered state
// of a page, and checks their decisions as plain values. Edits go into a request, which holds a
// copy of the sheet with tags pointing back to places in the document; performing
// otFormatStyleList then changes the document, and undo can be checked against a model dump taken
// before. Page decisions depend on the table left by the previous call, so repeated calls share
// it. Styles refer to each other by index, so a deletion has to renumber bases, paragraphs and the
// style to apply.
class StyleRequestsTest : public FormattingTest {
protected:
    // Normal (0, default style) <- A (1) <- B (2) <- C (3); D (4) on Normal.
    void Family() {
        doc.Styles->Get(0)->BuiltInId = 0;
        for (const char* name : {"A", "B", "C", "D"})
            AddStyle(name, UndefinedCharFormat);
        // Bases are indexes into the sheet, so they are set once all five styles are in place. The
        // chain of three lets a test tell a direct child of A from a deeper descendant.
        doc.Styles->Get(1)->BaseStyle = 0;
        doc.Styles->Get(2)->BaseStyle = 1;
        doc.Styles->Get(3)->BaseStyle = 2;
        doc.Styles->Get(4)->BaseStyle = 0;
    }
    // Gives the displayed names in sheet order, so one comparison shows both which styles are left
    // and where they stand.
    std::vector<std::string> Names(const TStyleList& sheet) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < sheet.Count(); ++i)
            out.push_back(sheet.Get(i)->DisplayName);
        return out;
    }
};

TEST_F(StyleRequestsTest, NewStyleNameSkipsStoredAndDisplayedNames) {
    struct {
        const char* Name;
        std::vector<std::pair<const char*, const char*>> Taken; // stored, displayed
        const char* Expected;
    } cases[] = {
        {"none taken", {}, "Style 1"},
        {"stored name taken", {{"Style 1", "Other"}}, "Style 2"},
        {"displayed name taken", {{"x", "Style 1"}}, "Style 2"},
        {"a gap", {{"Style 1", "Style 1"}, {"Style 3", "Style 3"}}, "Style 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // This sheet belongs to no document; the name search needs nothing but the styles.
        TStyleList sheet;
        for (const auto& [stored, shown] : c.Taken) {
            auto s = std::make_unique<TStyle>(&sheet);
            s->Name = stored;
            s->DisplayName = shown;
            sheet.Add(std::move(s));
        }
        // With 1 and 3 taken the search stops at 2: the first free number counts, not the highest
        // plus one.
        EXPECT_EQ(NewStyleName(sheet), c.Expected);
    }
    Family();
    auto request = NewStyleListRequest(doc);
    const int32_t added = AddNewStyleToRequest(*request);
    const TStyle& style = *request->NewStyles->Get(added);
    EXPECT_EQ(style.Name, "Style 1");
    // A new style is based on Normal, is followed by itself and has tag -1, as no style of the
    // document corresponds to it.
    EXPECT_EQ(style.BaseStyle, 0);
    EXPECT_EQ(style.NextStyle, added);
    EXPECT_EQ(style.Tag, -1);
}

TEST_F(StyleRequestsTest, DeletingAStyleAsksAndDeletesWhatTheAnswerSays) {
    struct {
        const char* Name;
        int32_t Style;
        std::vector<uint16_t> Answers;
        bool Deleted;
        std::vector<std::string> Left;
        // After a deletion this is the place of the deleted style's base: deleting B at 2 gives A
        // at 1, and deleting D at 4 gives Normal at 0. Otherwise it stays as it was.
        int32_t Position;                // afterwards
        // Tags are places in the document's sheet, so they keep their value while the request's
        // copy closes up: with B gone, C stands at 2 but is still reported as 3.
        std::vector<int32_t> Replaced;   // tags
        std::vector<int32_t> Reapplied;  // tags
        // The index follows its style: with A, B and C deleted, D goes from 4 to 1. If the style
        // itself is deleted, as B is in the "No" row, it becomes -1.
        int32_t ApplyBefore, ApplyAfter; // the style to apply to the selection
    } cases[] = {
        {"default style refused", 0, {}, false, {"Normal", "A", "B", "C", "D"}, 0, {}, {}, -1, -1},
        {"with derived styles: Yes", 1, {mrYes}, true, {"Normal", "D"}, 0, {1, 2, 3}, {}, 4, 1},
        {"with derived styles: No", 2, {mrNo}, true, {"Normal", "A", "C", "D"}, 1, {2}, {3}, 2, -1},
        {"with derived styles: Cancel",
         1,
         {mrCancel},
         false,
         {"Normal", "A", "B", "C", "D"},
         1,
         {},
         {},
         3,
         3},
        {"alone: Yes", 4, {mrYes}, true, {"Normal", "A", "B", "C"}, 0, {4}, {}, 3, 3},
        {"alone: No", 4, {mrNo}, false, {"Normal", "A", "B", "C", "D"}, 4, {}, {}, 3, 3},
    };
    // Building the family once is enough, since the cases edit a new request each time and do not
    // perform it.
    Family();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        box.Asked.clear();
        box.Answers.assign(c.Answers.begin(), c.Answers.end());
        auto request = NewStyleListRequest(doc);
        request->UpdateStyle = c.ApplyBefore;
        // Used both ways: the call reads the style to delete from it and leaves the place to go to
        // next.
        int32_t position = c.Style;
        EXPECT_EQ(DeleteStyleFromRequest(*request, position, false), c.Deleted);
        EXPECT_EQ(Names(*request->NewStyles), c.Left);
        EXPECT_EQ(position, c.Position);
        EXPECT_EQ(request->ReplacedStyles, c.Replaced);
        EXPECT_EQ(request->ChangedStyles, c.Reapplied);
        EXPECT_EQ(request->UpdateStyle, c.ApplyAfter);
        // The refusal of the default style shows a box too, though no answer is queued for it.
        ASSERT_EQ(box.Asked.size(), 1u);
    }
    // No keeps the derived style and gives it the deleted style's base.
    box.Answers = {mrNo};
    auto request = NewStyleListRequest(doc);
    int32_t position = 2;
    ASSERT_TRUE(DeleteStyleFromRequest(*request, position, false));
    EXPECT_EQ(request->NewStyles->Get(2)->DisplayName, "C");
    // C stood at 3 on B; it closes up to 2 and its base becomes A at 1.
    EXPECT_EQ(request->NewStyles->Get(2)->BaseStyle, 1);
    EXPECT_NE(box.Asked.back().Text.find("Click \"No\" to delete \"B\" alone."), std::string::npos);
    // The derived styles are listed as a block of their own between runs of returns; for B that is
    // C alone.
    EXPECT_NE(box.Asked.back().Text.find("\r\r\rC\r\r\r"), std::string::npos);
}

TEST_F(StyleRequestsTest, DeletingAloneReappliesTheDerivedStylesParagraphs) {
    Family();
    doc.Styles->Get(1)->CharFormat[cfBold] = 1;
    // One paragraph has the style to be deleted, the other a style that will move. Paragraphs
    // store their style as an index, so both have to be rewritten.
    Para("a", Styled(1));
    Para("c", Styled(3));
    doc.SetCaret(0, 0);
    // Taken after the caret is set, so the dump that undo must restore is the state right before
    // the operation.
    const std::string before = ModelDump(doc);
    box.Answers = {mrNo};
    auto request = NewStyleListRequest(doc);
    int32_t position = 1;
    ASSERT_TRUE(DeleteStyleFromRequest(*request, position, false));
    // The operation gets the address of the request's pointer, and the test does not use the
    // request afterwards.
    ASSERT_EQ(doc.Perform(otFormatStyleList, {nullptr, nullptr, &request}), TPerformResult::Done);
    EXPECT_EQ(doc.Styles->Count(), 4);
    // With A gone, B and C stand at 1 and 2, and the paragraph that had A falls back to A's base,
    // Normal at 0.
    EXPECT_EQ(doc.GetParagraph(0)->Format[paStyle], 0); // the deleted style's paragraph
    EXPECT_EQ(doc.GetParagraph(1)->Format[paStyle], 2); // C moved down one place
    ExpectUndoRedo(before);
}

TEST_F(StyleRequestsTest, OrganizerCheckFindsTheFirstSameNameOrSharedHotKey) {
    constexpr int32_t kCtrlK = 0x4B04, kCtrlL = 0x4C04;
    struct {
        const char* Name;
        std::vector<std::pair<const char*, int32_t>> Styles; // displayed name, hot key
        // The kind of clash and the places of the two styles, the lower one first; an empty value
        // means no clash.
        TStyleClash Expected;
    } cases[] = {
        {"all different", {{"Normal", 0}, {"A", kCtrlK}, {"B", kCtrlL}}, {}},
        {"names differing in case",
         {{"Normal", 0}, {"Quote", 0}, {"QUOTE", 0}},
         {skSameName, 1, 2}},
        {"a shared key", {{"Normal", 0}, {"A", kCtrlK}, {"B", kCtrlK}}, {skSameHotKey, 1, 2}},
        {"no key is no clash", {{"Normal", 0}, {"A", 0}, {"B", 0}}, {}},
        // Sheet order decides which finding comes first.
        {"key before name",
         {{"A", kCtrlK}, {"x", 0}, {"B", kCtrlK}, {"b", 0}},
         {skSameHotKey, 0, 2}},
        {"name before key",
         {{"Normal", 0}, {"A", kCtrlK}, {"a", 0}, {"B", kCtrlK}},
         {skSameName, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TStyleList sheet;
        for (const auto& [name, key] : c.Styles) {
            auto s = std::make_unique<TStyle>(&sheet);
            // Both names are the same, so a row does not depend on which of them is compared.
            s->Name = s->DisplayName = name;
            s->HotKey = key;
            sheet.Add(std::move(s));
        }
        // In "key before name" the shared key joins 0 and 2 and the equal names 2 and 3, so the
        // key is reported. In "name before key" A at 1 meets "a" at 2 before it meets the key of B
        // at 3.
        EXPECT_EQ(FindStyleClash(sheet), c.Expected);
    }
}

TEST_F(StyleRequestsTest, OrganizerListsComeBackOnCancelAndGoIntoAConfirmedRequest) {
    Family();
    auto bullets = std::make_unique<TAutoList>(&doc);
    bullets->KindByte = 1;
    bullets->Levels[0].NumberFormat = 23;
    bullets->Levels[0].LevelText = u"\x2022";
    doc.AddList(std::move(bullets));
    Para("a", Styled(1));
    doc.SetCaret(0, 0);
    const std::string before = ModelDump(doc);
    // Changes an existing list in place and adds another, both directly on the document and
    // outside any operation, so the guard has to put them back.
    auto editLists = [&] {
        doc.Lists[0]->Levels[0].LevelText = u"-";
        doc.AddList(std::make_unique<TAutoList>(&doc)); // an import's copy
    };

    // Cancelled: the edited list is back and the added one gone; no sheet to run.
    {
        auto request = NewStyleListRequest(doc);
        // Has to be built before the lists are edited, since the state it returns to is the one it
        // finds here.
        TStyleOrganizerLists lists(doc, *doc.Styles);
        editLists();
        lists.Finish(*request, false);
        EXPECT_EQ(request->NewStyles, nullptr);
        EXPECT_EQ(ModelDump(doc), before);
    }
    // Left without finishing (an exception, say): the same.
    {
        // Finish is not called, so the destructor at the end of this block restores the lists; the
        // dump can therefore be compared only after the block.
        TStyleOrganizerLists lists(doc, *doc.Styles);
        editLists();
    }
    EXPECT_EQ(ModelDump(doc), before);

    // Confirmed without a change to any style: the request keeps no sheet copy, and running
    // it leaves nothing to undo.
    {
        auto request = NewStyleListRequest(doc);
        TStyleOrganizerLists lists(doc, *doc.Styles);
        // Not const, because the deletion below writes a new position into it.
        int32_t added = AddNewStyleToRequest(*request);
        ASSERT_TRUE(DeleteStyleFromRequest(*request, added, true)) << "added, then deleted";
        lists.Finish(*request, true);
        EXPECT_EQ(request->NewStyles, nullptr);
        const size_t steps = doc.UndoList.size();
        doc.Perform(otFormatStyleList, {nullptr, nullptr, &request});
        EXPECT_EQ(doc.UndoList.size(), steps);
        EXPECT_EQ(ModelDump(doc), before);
    }

    // Confirmed with a changed style and a changed list: the list is put back until the
    // operation makes the change, in the same undo step.
    {
        auto request = NewStyleListRequest(doc);
        TStyleOrganizerLists lists(doc, *doc.Styles);
        // The italic goes into the request's copy of the sheet, while the list text below is
        // changed in the document itself. Finish has to bring both into one operation.
        request->NewStyles->Get(1)->CharFormat[cfItalic] = 1;
        ReapplyStyleAndDerived(*request, 1);
        doc.Lists[0]->Levels[0].LevelText = u"-";
        lists.Finish(*request, true);
        ASSERT_NE(request->NewStyles, nullptr);
        EXPECT_EQ(doc.Lists[0]->Levels[0].LevelText, u"\x2022") << "put back until run";
        ASSERT_EQ(doc.Perform(otFormatStyleList, {nullptr, nullptr, &request}),
                  TPerformResult::Done);
        EXPECT_EQ(doc.Lists[0]->Levels[0].LevelText, u"-");
        EXPECT_EQ(doc.Styles->Get(1)->CharFormat[cfItalic], 1);
        ExpectUndoRedo(before);
    }
}

TEST_F(StyleRequestsTest, RebasingRefusesItselfItsBaseAndItsDescendants) {
    Family();
    struct {
        // Given by index: 2 is B, which is based on A at 1 and has C at 3 below it.
        int32_t Dragged, Target;
        bool Accepted;
    } cases[] = {
        {2, 2, false}, // itself
        {2, 1, false}, // its base
        {2, 3, false}, // derived from it
        {0, 4, false}, // the first style is never dragged
        {2, 4, true},  {2, 0, true}, {3, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Dragged << " on " << c.Target);
        auto request = NewStyleListRequest(doc);
        // A base further up is accepted: 3 on 1 moves C from B straight to A. By contrast 2 on 3
        // would close a loop, B on C on B, and 2 on 1 would change nothing.
        EXPECT_EQ(RebaseStyleInRequest(*request, c.Dragged, c.Target), c.Accepted);
        if (c.Accepted) {
            EXPECT_EQ(request->NewStyles->Get(c.Dragged)->BaseStyle, c.Target);
            // The dragged style heads the list of styles to apply again, while a refusal must
            // leave that list empty.
            EXPECT_EQ(request->ChangedStyles.front(), c.Dragged);
        } else
            EXPECT_TRUE(request->ChangedStyles.empty());
    }
}

TEST_F(StyleRequestsTest, TreeInNameOrderWithLoopsAndMissingBasesAtTopLevel) {
    struct TNode {
        std::string Text;
        int32_t Depth;
        bool operator==(const TNode&) const = default;
    };
    struct {
        const char* Name;
        // The base is an index; -1 means none, and 17 lies beyond the two styles of its row.
        std::vector<std::pair<const char*, int32_t>> Styles; // name, base
        // Normal is left out here. In the first row it is at depth 0 with Alpha and zeta under it
        // at 1, and beta, whose base is Alpha at index 2, comes at 2 right after Alpha.
        std::vector<TNode> Expected;
    } cases[] = {
        {"name order, case-insensitive",
         {{"Normal", -1}, {"zeta", 0}, {"Alpha", 0}, {"beta", 2}},
         {{"Alpha", 1}, {"beta", 2}, {"zeta", 1}}},
        {"missing base is a root", {{"Normal", -1}, {"Orphan", 17}}, {{"Orphan", 0}}},
        {"a loop is shown at top level",
         {{"Normal", -1}, {"Loop 1", 2}, {"Loop 2", 1}},
         {{"Loop 1", 0}, {"Loop 2", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TStyleList sheet;
        for (const auto& [name, base] : c.Styles) {
            auto s = std::make_unique<TStyle>(&sheet);
            s->Name = s->DisplayName = name;
            s->BaseStyle = base;
            sheet.Add(std::move(s));
        }
        // Loop 1 and Loop 2 are each other's base, so neither leads up to a root. The first in
        // name order is put at top level and the other under it, which also ends the walk.
        const auto tree = BuildStyleTree(sheet, StyleNameOrder(sheet));
        // Counts Normal too. Together with the search for each index below, this shows that each
        // style has exactly one node and none is lost in a loop.
        ASSERT_EQ(tree.size(), c.Styles.size());
        std::vector<TNode> got;
        for (const TStyleTreeNode& n : tree)
            if (n.Text != "Normal") got.push_back({n.Text, n.Depth});
        EXPECT_EQ(got, c.Expected);
        for (int32_t i = 0; i < sheet.Count(); ++i)
            EXPECT_GE(FindStyleNode(tree, i), 0) << i;
        EXPECT_EQ(FindStyleNode(tree, sheet.Count()), -1);
    }
}

TEST_F(StyleRequestsTest, StylesPageRefreshDecisions) {
    Family();
    // The two-digit numbers keep name order equal to creation order: S10 is style 5 and S21 is
    // style 16.
    for (int i = 0; i < 12; ++i)
        AddStyle(("S" + std::to_string(10 + i)).c_str(), UndefinedCharFormat);
    Para("text", Styled(15)); // "S20": A B C D Normal S10 ... puts it in row 15
    Para("more");
    doc.SetCaret(0, 0);
    // Both objects are carried through the calls of this test, because each decision compares the
    // document with what the last call left in them.
    TStylesPageShown shown;
    TStylesPageDocState state;
    TStylesPageInput input{&doc, false, 4, 15};

    // The caret's style is highlighted and scrolled into view.
    TStylesPageDecision d = DecideStylesPageRefresh(shown, state, input);
    EXPECT_TRUE(d.Rebuild);
    EXPECT_EQ(d.Highlighted, 15);
    EXPECT_EQ(d.Row, 15);
    EXPECT_EQ(state.TopIndex, 12); // 15 - 4 visible rows + 1
    // Nothing changed: no update.
    d = DecideStylesPageRefresh(shown, state, input);
    EXPECT_FALSE(d.Rebuild);
    EXPECT_FALSE(d.Update);

    // A renamed style moves to its new row and stays highlighted.
    doc.PanelItems.Style = 2; // "B"
    d = DecideStylesPageRefresh(shown, state, input);
    // B is in row 1; as "Zed" it sorts behind S21 and comes to row 16, the last of the 17.
    const int32_t rowBefore = d.Row;
    auto request = NewStyleListRequest(doc);
    request->NewStyles->Get(2)->Name = request->NewStyles->Get(2)->DisplayName = "Zed";
    ASSERT_EQ(doc.Perform(otFormatStyleList, {nullptr, nullptr, &request}), TPerformResult::Done);
    d = DecideStylesPageRefresh(shown, state, input);
    EXPECT_TRUE(d.Rebuild);
    // A rename leaves the style's index at 2, so the highlight holds and only the row has to be
    // found again.
    EXPECT_EQ(d.Highlighted, 2);
    EXPECT_EQ(shown.Names[static_cast<size_t>(d.Row)].Name, "Zed");
    EXPECT_NE(d.Row, rowBefore);

    // Undo brings back the old names even if the sheet's objects reuse addresses.
    doc.Undo(true);
    d = DecideStylesPageRefresh(shown, state, input);
    EXPECT_TRUE(d.Rebuild);
    EXPECT_EQ(shown.Names[static_cast<size_t>(d.Row)].Name, "B");
}

TEST_F(StyleRequestsTest, NameLookupsFollowStyleChangesAndTheirUndo) {
    Family(); // Normal A B C D
    TStyleList* before = doc.Styles.get();
    // Looking a name up before the change matters: an index first built afterwards could not be
    // out of date.
    EXPECT_EQ(before->IndexOfName("b"), 2); // the sheet's index is made here
    // One change renames B, deletes C (D moves to 3) and adds a style at the end.
    auto request = NewStyleListRequest(doc);
    request->NewStyles->Get(2)->SetNames("Zed", "Zed");
    // C has no style derived from it. Its removal moves D from 4 to 3, so the style added next
    // goes to 4.
    int32_t position = 3;
    ASSERT_TRUE(DeleteStyleFromRequest(*request, position, true));
    const int32_t added = AddNewStyleToRequest(*request);
    request->NewStyles->Get(added)->SetNames("Added", "Added");
    ASSERT_EQ(doc.Perform(otFormatStyleList, {nullptr, nullptr, &request}), TPerformResult::Done);
    const struct {
        const char* Name;
        // A name that exists in one state only has -1 for the other, so old and new names are
        // checked for absence as well as presence.
        int32_t Before, After;
    } cases[] = {{"B", 2, -1}, {"ZED", -1, 2},   {"c", 3, -1},
                 {"D", 4, 3},  {"added", -1, 4}, {"Normal", 0, 0}};
    // Goes through doc.Styles at each call instead of the pointer taken at the start, so the check
    // does not rely on the sheet object staying the same.
    auto expect = [&](bool changed, const char* when) {
        for (const auto& c : cases) {
            const int32_t want = changed ? c.After : c.Before;
            EXPECT_EQ(doc.Styles->IndexOfName(c.Name), want) << c.Name << " " << when;
            EXPECT_EQ(doc.Styles->IndexOfDisplayName(c.Name), want) << c.Name << " " << when;
        }
    };
    expect(true, "after the change");
    doc.Undo(true);
    expect(false, "after undo");
    doc.Redo();
    expect(true, "after redo");
}

TEST_F(StyleRequestsTest, ListsPageKeepsUsageMarksInItsOwnTable) {
    auto bullets = std::make_unique<TAutoList>(&doc);
    bullets->KindByte = 1;
    bullets->Levels[0].NumberFormat = 23; // a bullet
    TAutoList* bulleted = doc.AddList(std::move(bullets));
    auto numbers = std::make_unique<TAutoList>(&doc);
    numbers->KindByte = 1;
    numbers->Levels[0].NumberFormat = 0; // decimal
    TAutoList* numbered = doc.AddList(std::move(numbers));
    TParFormat listed = DefaultParFormat;
    listed[paList] = static_cast<int32_t>(numbered->Handle());
    TParFormat styleFormat = UndefinedParFormat;
    styleFormat[paList] = static_cast<int32_t>(bulleted->Handle());
    const int32_t styled = AddStyle("Bulleted", UndefinedCharFormat, -1, styleFormat);
    // This paragraph names both the style and the list that the style gives, which counts as use
    // through the style and not as direct formatting.
    TParFormat viaStyle = listed;
    viaStyle[paList] = static_cast<int32_t>(bulleted->Handle());
    viaStyle[paStyle] = styled;
    Para("numbered", listed);
    Para("bulleted", viaStyle);
    const std::string before = ModelDump(doc);

    struct {
        int32_t Filter;
        // Lists come in the order the paragraphs use them, not the order of creation: numbered was
        // added to the document second but is used first.
        std::vector<const TAutoList*> Shown;
    } cases[] = {{3, {numbered, bulleted}}, {0, {bulleted}}, {1, {numbered}}, {2, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Filter);
        // New for each filter, so the first decision reports a change even for filter 2, which
        // leaves the page empty.
        TListsPageShown shown;
        TListsPageInput input;
        input.Document = &doc;
        input.Filter = c.Filter;
        const TListsPageDecision d = DecideListsPageRefresh(shown, input);
        EXPECT_TRUE(d.Changed);
        std::vector<const TAutoList*> got;
        for (const TListShown& s : shown.Lists)
            got.push_back(s.List);
        EXPECT_EQ(got, c.Shown);
        EXPECT_EQ(shown.Empty, c.Shown.empty());
        for (const TListShown& s : shown.Lists) {
            // 2 marks a list that comes from a style and 1 a list set on the paragraph itself; the
            // style's index goes with the first kind, and -1 with the second.
            EXPECT_EQ(s.Usage, s.List == bulleted ? 2 : 1);
            EXPECT_EQ(s.Style, s.List == bulleted ? styled : -1);
        }
        // Asked again with nothing changed: no update (an empty page is always refilled).
        if (!shown.Empty) {
            EXPECT_FALSE(DecideListsPageRefresh(shown, input).Update);
        }
    }
    // The marks are kept in shown, so the decisions must leave the document's dump as it was.
    EXPECT_EQ(ModelDump(doc), before);
}

TEST_F(StyleRequestsTest, ListsPageScrollsTheSelectionsListIntoView) {
    // 20 numbered lists used in order; the one at index h must come into view.
    std::vector<TAutoList*> lists;
    // One paragraph for each list, in the same order, so an index into lists is also the place on
    // the page.
    for (int i = 0; i < 20; ++i) {
        TAutoList* l = doc.AddList(std::make_unique<TAutoList>(&doc));
        lists.push_back(l);
        TParFormat f = DefaultParFormat;
        f[paList] = static_cast<int32_t>(l->Handle());
        Para("x", f);
    }
    struct {
        // Indexes count lists, not rows. With two columns the top is the first list of a column: 3
        // lies in the column that starts at 0, and a top of 10 shows 10 to 19, with 17 among them.
        int32_t Index, StoredTop, Columns, ExpectedTop;
    } cases[] = {
        {2, 5, 1, 2},   // above: top = h
        {12, 0, 1, 8},  // below 5 visible rows: top = h - 5 + 1
        {3, 4, 1, 3},   // just above
        {7, 4, 1, 4},   // already visible
        {3, 6, 2, 0},   // two columns of 5 rows: the column of h
        {17, 0, 2, 10}, // h - 10 + 1 = 8, rounded up to 10
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Index);
        TListsPageShown shown;
        TListsPageInput input;
        input.Document = &doc;
        input.SelectionList = lists[static_cast<size_t>(c.Index)];
        // The earlier top is kept if the list is already in view: a top of 4 shows 4 to 8, so 7
        // needs no scrolling.
        input.StoredTopIndex = c.StoredTop;
        // 50 divided by 10 gives the five rows per column that the expected tops are worked out
        // from.
        input.ClientHeight = 50;
        input.ItemHeight = 10;
        input.Columns = c.Columns;
        const TListsPageDecision d = DecideListsPageRefresh(shown, input);
        EXPECT_EQ(d.Highlighted, c.Index);
        EXPECT_EQ(d.TopIndex, c.ExpectedTop);
    }
}

TEST_F(StyleRequestsTest, StyleParagraphsInATableKeepTheCellMarkOnlyWhenWholeCellHasIt) {
    const int32_t s = AddStyle("Cell text", UndefinedCharFormat);
    Para("before", Styled(s));
    // Cell 1: two paragraphs of the style; cell 2: one of the style after one without.
    TParFormat cellStyled = DefaultCellParFormat;
    // Differs from the default cell format only in the style, so the style alone decides which
    // cell paragraphs are found.
    cellStyled[paStyle] = s;
    doc.Rows.push_back(std::make_unique<TTableRow>(&doc));
    // The plain pointer stays good even if the vector grows, because the row is held through a
    // unique_ptr.
    TTableRow* row = doc.Rows.back().get();
    row->Format.CellCount = 2;
    row->Format.Cells[0].RightEdge = 1440;
    row->Format.Cells[1].RightEdge = 2880;
    // Paragraphs 1 and 2 fill the first cell, 3 and 4 the second, and 5 ends the row.
    Add(In(Times()).Text("lead").ParMark(), cellStyled);
    Add(In(Times()).Text("one").Rec(ccCellEnd, 0), cellStyled);
    Add(In(Times()).Text("lead").ParMark(), DefaultCellParFormat);
    Add(In(Times()).Text("two").Rec(ccCellEnd, 0), cellStyled);
    // The row end carries the style as well but gives no range: the four expected ranges start at
    // paragraphs 0, 1, 2 and 4, and this is 5.
    Add(In(Times()).Rec(ccRowEnd, static_cast<int32_t>(row->Handle())), cellStyled);
    Para("after");
    const auto ranges = StyleParagraphRanges(doc, s);
    ASSERT_EQ(ranges.size(), 4u);
    // The count includes the closing cell mark, so a range that ends at the count takes the mark
    // in, and one that ends one short leaves it out.
    const int32_t len2 = doc.GetParagraph(2)->CharCount();
    const int32_t len4 = doc.GetParagraph(4)->CharCount();
    EXPECT_EQ(ranges[0].Start.Par, 0);
    EXPECT_EQ(ranges[1].Start.Par, 1);
    EXPECT_EQ(ranges[2].Start.Par, 2);
    EXPECT_EQ(ranges[2].End.Offset, len2); // cell 1 keeps its end mark
    EXPECT_EQ(ranges[3].Start.Par, 4);
    // Paragraph 3 in the same cell has another style, so the range covers the text of paragraph 4
    // but stops before the mark that closes the whole cell.
    EXPECT_EQ(ranges[3].End.Offset, len4 - 1); // cell 2 does not
}

} // namespace
} // namespace vel::test
