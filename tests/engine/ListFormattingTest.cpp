// Paragraphs put into lists and taken out of them, lists removed and label sizes stepped,
// each as one undo step: levels by indent rank, typed labels removed, empty paragraphs left
// out, neighbours' indents restored, and the label size bounds.

#include "tests/engine/EditFixture.h"

#include "core/Memory.h"
#include "engine/model/AutoList.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/ListFormatting.h"

namespace vel::test {
namespace {

// Puts paragraphs into lists, takes them out again and resizes labels, checking the formats that
// result and that undo and redo give back the same ModelDump. The lists from NewList are bulleted,
// with a left indent of 720 twips more at each level, and paragraphs join them through the handle
// in paList. Table-driven tests delete all paragraphs before each case, because the fixture's
// document is shared by the cases of a test.
class ListFormattingTest : public EditTest {
protected:
    TAutoList* NewList(bool singleLevel) {
        auto list = std::make_unique<TAutoList>(&doc);
        list->KindByte = singleLevel ? 1 : 0;
        for (int32_t level = 0; level < TAutoList::LEVEL_COUNT; ++level) {
            TListLevel& l = list->Levels[static_cast<size_t>(level)];
            l.NumberFormat = 23; // bullets
            l.LevelText = u"\x2022";
            l.ParFormat[paFirstIndent] = -360;
            l.ParFormat[paLeftIndent] = 720 * (level + 1);
        }
        return doc.AddList(std::move(list));
    }
    TParFormat Indented(int32_t left) {
        TParFormat f = DefaultParFormat;
        f[paLeftIndent] = left;
        return f;
    }
    const TParFormat& F(int32_t paragraph) { return doc.GetParagraph(paragraph)->Format; }
    // Leaves the document in the redone state, so a test can inspect the result at once, or must
    // undo again to get back to where it began.
    void ExpectRoundTrip(uint8_t type, const TOpParams& params) {
        const std::string before = ModelDump(doc);
        ASSERT_EQ(doc.Perform(type, params), TPerformResult::Done);
        const std::string after = ModelDump(doc);
        doc.Undo(true);
        EXPECT_EQ(ModelDump(doc), before) << "undo";
        doc.Redo();
        EXPECT_EQ(ModelDump(doc), after) << "redo";
    }
};

// The distinct left indents are sorted and a paragraph's level is the place of its own: 1440, 0,
// 720 sort to 0, 720, 1440 and give levels 2, 0, 1.
TEST_F(ListFormattingTest, DistinctIndentsBecomeLevelsByRank) {
    struct {
        std::vector<int32_t> Indents;
        std::vector<int32_t> Levels;
    } cases[] = {
        {{0, 720, 1440}, {0, 1, 2}},
        {{1440, 0, 720}, {2, 0, 1}},
        {{720, 720, 720}, {0, 0, 0}}, // one distinct indent: levels stay
    };
    for (const auto& c : cases) {
        while (doc.ParagraphCount() > 0)
            doc.DeleteParagraph(0);
        for (int32_t indent : c.Indents)
            Para("Item text", Indented(indent));
        TAutoList* list = NewList(false);
        // The end offset 9 is the length of "Item text", so the last paragraph is selected to its
        // end.
        Select(0, 0, static_cast<int32_t>(c.Indents.size()) - 1, 9);
        ExpectRoundTrip(otApplyListFormat, {list});
        for (size_t i = 0; i < c.Levels.size(); ++i) {
            const int32_t p = static_cast<int32_t>(i);
            EXPECT_EQ(F(p)[paList], static_cast<int32_t>(list->Handle())) << p;
            // With a single distinct indent the level is not written, so a negative stored value
            // is counted as level 0.
            EXPECT_EQ(std::max(0, F(p)[paListLevel]), c.Levels[i]) << p;
        }
    }
}

TEST_F(ListFormattingTest, TypedLabelsGoAndEmptyParagraphsStayOut) {
    // In the last case thirteen letters fill indexes 0 to 12, which puts the full stop at 13 and
    // the space at 14, too far in to be read as the end of a label.
    struct {
        std::string Text, After;
    } cases[] = {
        {"*\tWord", "Word"},
        {"- -x", "- -x"}, // no letter or digit third
        {"12. Twelve", "Twelve"},
        {"(a)\tFour", "Four"},
        {"iv)\tFour", "Four"},
        {"abcdefghijklm. far", "abcdefghijklm. far"}, // the space lies beyond index 12
    };
    for (const auto& c : cases) {
        while (doc.ParagraphCount() > 0)
            doc.DeleteParagraph(0);
        Para(RunBuilder().Attr(cfFont, Times()).Text(c.Text).ParMark());
        Para("");
        Para("Last");
        TAutoList* list = NewList(true);
        Select(0, 0, 2, 4);
        ExpectRoundTrip(otApplyListFormat, {list});
        // Text ends with the paragraph mark, which the expected strings leave out.
        std::string text = Text(0);
        text.pop_back();
        EXPECT_EQ(text, c.After) << c.Text;
        EXPECT_EQ(F(0)[paList], static_cast<int32_t>(list->Handle()));
        EXPECT_EQ(F(1)[paList], 0) << "the empty paragraph stays out";
        EXPECT_EQ(F(2)[paList], static_cast<int32_t>(list->Handle()));
        EXPECT_EQ(F(2)[paLeftIndent], 720);
    }
    // A selection of empty paragraphs only is put into the list.
    while (doc.ParagraphCount() > 0)
        doc.DeleteParagraph(0);
    Para("");
    Para("");
    TAutoList* list = NewList(true);
    Select(0, 0, 1, 0);
    // End offset 1 is past the mark of the second empty paragraph, so both marks are selected; the
    // end offset 0 set just before stops ahead of it.
    doc.Selection->SetSingle(0, 0, 1, 1);
    ASSERT_EQ(doc.Perform(otApplyListFormat, {list}), TPerformResult::Done);
    EXPECT_EQ(F(0)[paList], static_cast<int32_t>(list->Handle()));
    EXPECT_EQ(F(1)[paList], static_cast<int32_t>(list->Handle()));
}

TEST_F(ListFormattingTest, RemovingRestoresTheNeighboursIndentsAndDeleteListEmptiesIt) {
    // The neighbours have different indents, 300 before and 500 after, so the result shows which
    // of them was followed.
    Para("Before", Indented(300));
    TAutoList* list = NewList(true);
    TParFormat listed = Indented(720);
    listed[paFirstIndent] = -360;
    listed[paList] = static_cast<int32_t>(list->Handle());
    Para("One", listed);
    Para("Two", listed);
    Para("After", Indented(500));
    Select(1, 0, 2, 3);
    ExpectRoundTrip(otRemoveListFormat, {});
    for (int32_t p : {1, 2}) {
        EXPECT_EQ(F(p)[paList], 0);
        EXPECT_EQ(F(p)[paLeftIndent], 300) << "the directly preceding neighbour's";
    }
    // The round trip ended with the list format removed. Undoing puts both paragraphs back into
    // the list, so that deleting it has something to empty.
    doc.Undo(true);
    // The caret is outside the list and nothing is selected: the operation must find the
    // paragraphs through the list it is given.
    doc.SetCaret(3, 0);
    doc.Selection->Clear();
    ExpectRoundTrip(otDeleteList, {list});
    EXPECT_EQ(F(1)[paList], 0);
    EXPECT_EQ(F(2)[paList], 0);
}

TEST_F(ListFormattingTest, EnterAtAnEmptyItemEndsTheListInOneStep) {
    TAutoList* list = NewList(true);
    TParFormat listed = Indented(720);
    listed[paFirstIndent] = -360;
    listed[paList] = static_cast<int32_t>(list->Handle());
    Para("One", listed);
    Para("", listed);
    Para("After");
    const std::string before = ModelDump(doc);
    // Types one carriage return, byte 13, through the same operation as other text.
    auto enter = [this](int32_t paragraph, int32_t offset) {
        doc.SetCaret(paragraph, offset);
        doc.Selection->Clear();
        TMemory memory;
        memory.AppendByte(13);
        ASSERT_EQ(doc.Perform(otTypeText, {&memory}), TPerformResult::Done);
    };
    enter(1, 0);
    // Enter still adds its paragraph, so three become four: paragraphs 1 and 2 are out of the list
    // and "After" moves to 3. One undo must take back both effects.
    ASSERT_EQ(doc.ParagraphCount(), 4);
    EXPECT_EQ(F(0)[paList], static_cast<int32_t>(list->Handle())) << "the item with text stays";
    EXPECT_EQ(F(1)[paList], 0);
    EXPECT_EQ(F(2)[paList], 0);
    EXPECT_FALSE(doc.HasSelection());
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before) << "one undo step";
    // Enter at the end of an item with text continues the list.
    enter(0, 3);
    EXPECT_EQ(F(1)[paList], static_cast<int32_t>(list->Handle()));
}

TEST_F(ListFormattingTest, LabelSizesStepWithinTheirBounds) {
    // Sizes are half-points. For 18, 15 % is under the 2 pt minimum, so 4 half-points go and 14 is
    // left. For 40 the step is 6, giving 46. For 140 a step of 21 would give 161, which is cut to
    // 144.
    struct {
        int32_t Size;
        bool Grow;
        int32_t Expected; // UNDEFINED_VALUE: nothing changes
    } cases[] = {
        {18, false, 14},  // 9 pt shrinks by the 2 pt minimum step
        {140, true, 144}, // 70 pt stops at 72 pt
        {8, false, UNDEFINED_VALUE},
        {40, true, 46}, // 15 % of 20 pt
    };
    for (const auto& c : cases) {
        while (doc.ParagraphCount() > 0)
            doc.DeleteParagraph(0);
        TAutoList* list = NewList(true);
        list->Levels[0].CharFormat[cfSize] = c.Size;
        TParFormat listed = DefaultParFormat;
        listed[paList] = static_cast<int32_t>(list->Handle());
        Para("Item", listed);
        doc.SetCaret(0, 1);
        doc.Selection->Clear();
        // Passing false asks whether a step is possible and must leave the size alone; otherwise
        // the operation below would step a second time and 18 would end at 10 instead of 14.
        const bool enabled = ResizeListLabels(doc, c.Grow, false);
        EXPECT_EQ(enabled, c.Expected != UNDEFINED_VALUE) << c.Size;
        if (!enabled) continue;
        uint8_t grow = c.Grow ? 1 : 0;
        ExpectRoundTrip(otResizeListLabels, {&grow});
        EXPECT_EQ(list->Levels[0].CharFormat[cfSize], c.Expected) << c.Size;
    }
}

} // namespace
} // namespace vel::test
