// A list copied with the formats its paragraphs share, labels turned into text, and the list
// queries: paragraphs by scope, whole selection, style use and the list to continue.

#include "tests/engine/EditFixture.h"

#include "engine/model/AutoList.h"
#include "engine/model/DocObject.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/ListFormatting.h"

namespace vel::test {
namespace {

// Runs list operations on a small document and checks what they leave: a copied list, labels
// turned into text, pasted lists merged, and queries about which paragraphs a list holds. A
// paragraph belongs to a list through the handle in its paList, which InList fills from a list
// that NewList gave to the document. Tests that convert labels call RenumberLists first, so that
// there are labels to convert. Results are read from paragraph formats, and undo is checked by
// comparing whole ModelDump strings.
class ListCopyTest : public EditTest {
protected:
    // The document owns the list; the returned pointer is for the test to refer to it. A numbered
    // level's text is one character whose code is the level's index, standing for the number, then
    // a full stop. For level 0 that code is zero, so the string is built with an explicit length.
    TAutoList* NewList(bool numbered, bool singleLevel = false) {
        auto list = std::make_unique<TAutoList>(&doc);
        list->KindByte = singleLevel ? 1 : 0;
        for (int32_t level = 0; level < TAutoList::LEVEL_COUNT; ++level) {
            TListLevel& l = list->Levels[static_cast<size_t>(level)];
            l.NumberFormat = numbered ? 0 : 23;
            l.LevelText = numbered ? std::u16string(1, static_cast<char16_t>(level)) + u"."
                                   : std::u16string(u"\x2022");
            l.StartNumber = 1;
            l.ParFormat[paFirstIndent] = -360;
            l.ParFormat[paLeftIndent] = 720 * (level + 1);
        }
        return doc.AddList(std::move(list));
    }
    // The indents are those of level 0 whatever level is passed, so a paragraph at level 1 has a
    // left indent of 720 where its level says 1440.
    TParFormat InList(const TAutoList* list, int32_t level = 0) {
        TParFormat f = DefaultParFormat;
        f[paList] = static_cast<int32_t>(list->Handle());
        f[paListLevel] = level;
        f[paFirstIndent] = -360;
        f[paLeftIndent] = 720;
        return f;
    }
    const TParFormat& F(int32_t paragraph) { return doc.GetParagraph(paragraph)->Format; }
    // Ends with the operation redone, so callers check its result on the document afterwards. The
    // ASSERT leaves this helper alone; the calling test goes on after a failure.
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

TEST_F(ListCopyTest, ACopyTakesTheSharedFormatsOfTheListsLevels) {
    TAutoList* source = NewList(true);
    TParFormat spaced = InList(source);
    // NewList sets no space after on the levels, so the 240 expected on the copied paragraphs has
    // to be gathered from the two source paragraphs that share it.
    spaced[paSpaceAfter] = 240;
    Para("One", spaced);
    Para("Two", spaced);
    Para("Plain one.");
    Para("Plain two.");
    Select(2, 0, 3, 10);
    ExpectRoundTrip(otApplyListCopy, {source});
    const int32_t copied = F(2)[paList];
    EXPECT_NE(copied, static_cast<int32_t>(source->Handle()));
    EXPECT_NE(copied, 0);
    EXPECT_EQ(F(3)[paList], copied);
    EXPECT_EQ(F(2)[paSpaceAfter], 240) << "the level's shared spacing";
    EXPECT_EQ(F(0)[paList], static_cast<int32_t>(source->Handle())) << "the source keeps its own";
}

TEST_F(ListCopyTest, LabelsBecomeTextAndTheListGoesWithItsIndentsKept) {
    TAutoList* list = NewList(true, true);
    Para("First", InList(list));
    Para("Second", InList(list));
    doc.RenumberLists();
    // Offset 2 of "Second" is before the c. Text inserted ahead of it must push the caret along,
    // which the check on the character at the caret relies on.
    doc.SetCaret(1, 2);
    const std::string before = ModelDump(doc);
    ASSERT_EQ(doc.Perform(otConvertListNumbersToText, {list}), TPerformResult::Done);
    EXPECT_EQ(doc.GetParagraph(0)->GetListLabelText(), u"");
    // The last six characters are the five letters and the paragraph mark, \x02. Anything longer
    // than that must be the label, placed in front.
    EXPECT_EQ(Text(0).substr(Text(0).size() - 6), "First\x02");
    EXPECT_GT(Text(0).size(), std::string("First\x02").size()) << "the label is text now";
    EXPECT_EQ(F(0)[paList], 0);
    EXPECT_EQ(F(0)[paLeftIndent], 720);
    EXPECT_EQ(F(1)[paFirstIndent], -360);
    // The caret stays before the same character of the text.
    EXPECT_EQ(doc.GetCharAt(1, doc.Caret.Offset), u'c');
    const std::string after = ModelDump(doc);
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before);
    doc.Redo();
    EXPECT_EQ(ModelDump(doc), after);
}

TEST_F(ListCopyTest, APictureBulletBecomesAPictureOfTheSizeTheLabelDrewIt) {
    TAutoList* list = NewList(false, true);
    TDocPicture* bullet = Picture(720);
    list->Levels[0].PictureBullet = bullet;
    Para("First", InList(list));
    doc.RenumberLists();
    ASSERT_TRUE(doc.GetParagraph(0)->Label);
    // Read before the conversion, because the paragraph has no list label afterwards to take the
    // scale from.
    const int32_t scale = doc.GetParagraph(0)->Label->LabelMetrics[0];
    ASSERT_GT(scale, 0);
    ASSERT_NE(scale, 100) << "a half-inch picture is drawn smaller than itself";
    const std::string before = ModelDump(doc);
    ASSERT_EQ(doc.Perform(otConvertListNumbersToText, {list}), TPerformResult::Done);
    const TPar& p = *doc.GetParagraph(0);
    const TDocObject* copy = nullptr;
    // A zero byte starts a record of RECORD_SIZE bytes and any other byte is stepped over singly.
    // The bound keeps a whole record readable at each step; the few bytes it leaves at the end are
    // too short to hold one.
    for (int32_t o = 0; o + RECORD_SIZE <= p.RunBuffer.Size;) {
        const uint8_t* b = p.RunBuffer.Bytes() + o;
        if (b[0] != 0) {
            ++o;
            continue;
        }
        if (RecordCode(b) == ccObject) {
            copy = TDocObject::FromHandle(static_cast<THandle>(RecordValue(b)));
            break;
        }
        o += RECORD_SIZE;
    }
    ASSERT_TRUE(copy) << "the bullet is a picture of the text";
    EXPECT_NE(copy, bullet);
    EXPECT_EQ(copy->Params.ScaleX, scale);
    EXPECT_EQ(copy->Params.ScaleY, scale);
    EXPECT_EQ(bullet->Params.ScaleX, 100) << "the list's own bullet is untouched";
    doc.Undo(true);
    // The copy stays in the object list for redo; the rest is as it was.
    std::string undone = ModelDump(doc);
    // The space after the 1 keeps the search from matching an object #10. The erased length runs
    // through the line's newline: found at 40 with the newline at 59, 20 characters go.
    const size_t held = undone.find("object #1 ");
    ASSERT_NE(held, std::string::npos);
    undone.erase(held, undone.find('\n', held) + 1 - held);
    EXPECT_EQ(undone, before);
}

TEST_F(ListCopyTest, LabelsOfAStyleControlledListBecomeTextOnce) {
    TAutoList* list = NewList(true, true);
    auto styled = std::make_unique<TStyle>(doc.Styles.get());
    styled->Name = "Numbered";
    // Everything but the list stays undefined, so the list is the one paragraph property this
    // style sets.
    styled->ParFormat = UndefinedParFormat;
    styled->ParFormat[paList] = static_cast<int32_t>(list->Handle());
    const int32_t style = doc.Styles->Add(std::move(styled))->ParFormat[paStyle];
    TParFormat format = InList(list);
    format[paStyle] = style;
    Para("First", format);
    doc.RenumberLists();
    const std::string before = ModelDump(doc);
    ASSERT_EQ(doc.Perform(otConvertListNumbersToText, {list}), TPerformResult::Done);
    EXPECT_FALSE(doc.Styles->Get(style)->HasList()) << "the style lets the list go";
    EXPECT_EQ(F(0)[paList], 0);
    // A style or paragraph still pointing at the list would get its number back here, beside the
    // number that is now text.
    doc.RenumberLists();
    EXPECT_EQ(doc.GetParagraph(0)->GetListLabelText(), u"") << "no label beside the text";
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before);
}

TEST_F(ListCopyTest, QueriesOnAList) {
    TAutoList* list = NewList(false);
    TAutoList* other = NewList(false);
    Para("A", InList(list, 0));
    Para("B", InList(list, 1));
    Para("C", InList(other));
    Para("D");
    TCompoundFragment paragraphs;
    GetListParagraphs(doc, *list, 0, paragraphs);
    ASSERT_EQ(paragraphs.GetCount(), 2);
    EXPECT_EQ(paragraphs.GetItem(1).Start.Par, 1);
    // The fragment still holds the two paragraphs found above, so the query has to empty it even
    // when it finds nothing.
    GetListParagraphs(doc, *list, 3, paragraphs);
    EXPECT_TRUE(paragraphs.IsEmpty()) << "no headers or footers";

    // Paragraph 0 is all the list has at level 0, but B at level 1 is outside the selection.
    // UNDEFINED_VALUE asks about all levels, hence the different answers.
    Select(0, 0, 0, 1);
    EXPECT_FALSE(IsListWhollySelected(doc, *list, UNDEFINED_VALUE));
    EXPECT_TRUE(IsListWhollySelected(doc, *list, 0));
    Select(0, 0, 1, 1);
    EXPECT_TRUE(IsListWhollySelected(doc, *list, UNDEFINED_VALUE));

    EXPECT_TRUE(IsSameList(doc, 0, 1));
    EXPECT_FALSE(IsSameList(doc, 1, 2));
    EXPECT_FALSE(IsSameList(doc, 3, 3)) << "no list";
    EXPECT_FALSE(IsSameList(doc, 0, 99));

    EXPECT_FALSE(IsListUsedByStyle(doc, *list));
    auto styled = std::make_unique<TStyle>(doc.Styles.get());
    styled->Name = "Listed";
    styled->ParFormat = UndefinedParFormat;
    styled->ParFormat[paList] = static_cast<int32_t>(list->Handle());
    doc.Styles->Add(std::move(styled));
    EXPECT_TRUE(IsListUsedByStyle(doc, *list));
}

TEST_F(ListCopyTest, TheListToContinueIsAnEqualListNearby) {
    TAutoList* numbers = NewList(true);
    TAutoList* pattern = NewList(true);
    Para("1", InList(numbers));
    for (int i = 0; i < 12; ++i)
        Para("filler");
    Para("far");
    Select(1, 0, 1, 2);
    EXPECT_EQ(FindListToContinue(doc, *pattern, nullptr), numbers) << "right after it";
    // Paragraph 13 is 13 away from the list's single item at paragraph 0, past the limit of 10.
    Select(13, 0, 13, 2);
    EXPECT_EQ(FindListToContinue(doc, *pattern, nullptr), nullptr)
        << "a single paragraph more than 10 paragraphs away";
    pattern->Levels[0].StartNumber = 5;
    Select(1, 0, 1, 2);
    EXPECT_EQ(FindListToContinue(doc, *pattern, nullptr), nullptr) << "not equal";
}

TEST_F(ListCopyTest, PastedListsJoinTheEqualListTheyContinue) {
    TAutoList* older = NewList(true);
    TAutoList* pasted = NewList(true);
    TAutoList* other = NewList(false); // bullets: equal to nothing here
    Para("One", InList(older));
    Para("Two", InList(pasted));
    Para("Three", InList(pasted));
    Para("Dot", InList(other));
    std::vector<TAutoList*> record = {pasted, other};
    // The pasted list has the same levels as the older one, so its two paragraphs change to the
    // older handle. The bullets match no other list and keep theirs. The record is emptied in
    // either case.
    ExpectExactUndo([&record](TDoc& d) { MergePastedLists(d, record); });
    EXPECT_TRUE(record.empty());
    EXPECT_EQ(F(1)[paList], static_cast<int32_t>(older->Handle()));
    EXPECT_EQ(F(2)[paList], static_cast<int32_t>(older->Handle()));
    EXPECT_EQ(F(3)[paList], static_cast<int32_t>(other->Handle()));
}

} // namespace
} // namespace vel::test
