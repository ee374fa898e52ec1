/*
 * Runs the document's highlighting and format-search functions on small documents built in the
 * tests, and checks the resulting states, selections and ranges. Highlighting works in two phases:
 * a start call only sets a state, and a later step call does the search or shows the range, so the
 * tests drive the steps themselves instead of waiting for idle time. The formatting census is
 * filled by CollectFormatting and read back from its tables as text positions. The fixtures touch
 * global options, so SetUp saves the old flags and TearDown puts them back.
 */
#include "dialogs/find/FindMatcher.h"

#include "FindFixture.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

namespace vel::test {
namespace {

class HighlightTest : public FindTest {
protected:
    void SetUp() override {
        FindTest::SetUp();
        // The message box is shared and can still hold entries of an earlier test; LastMessage
        // must see only what this test caused.
        DefaultMessageBox().Asked.clear();
        savedFlags_ = Options().Edit.EditFlags;
    }
    void TearDown() override {
        Options().Edit.EditFlags = savedFlags_;
        FindTest::TearDown();
    }
    // Gives an empty string when nothing was asked, because back() on an empty list is undefined.
    std::string LastMessage() {
        auto& asked = DefaultMessageBox().Asked;
        return asked.empty() ? "" : asked.back().Text;
    }
    uint32_t savedFlags_ = 0;
};

TEST_F(HighlightTest, InstancesOfASelectedWholeWord) {
    Para("word and word");
    Para("a Word, words");
    Select(0, 0, 0, 4);
    doc.StartInstanceHighlighting();
    // 0 means that a search is waiting to run and -2 that it has finished. A refused selection
    // gives -1, and then the step below would prove nothing.
    ASSERT_EQ(doc.InstanceState, 0);
    SearchInstancesStep(doc, false);
    EXPECT_EQ(doc.InstanceState, -2);
    // Two instances come from the first paragraph and one from "Word" in the second: case is
    // ignored, but "words" is longer than the selected word and does not count.
    EXPECT_EQ(doc.InstanceCount, 3);
    EXPECT_TRUE(doc.HasInstanceHighlights());
    doc.SelectHighlightedInstances();
    EXPECT_EQ(doc.Selection->GetCount(), 3);
}

TEST_F(HighlightTest, NoInstanceSearchForPartsOfWordsOrNonWords) {
    Para("word -- word");
    Para("next");
    struct TSel {
        int32_t a, b, c, d;
    };
    // The selections are "wo", which is half a word, "--", which has no letters, and a range that
    // crosses into the next paragraph.
    for (TSel s : {TSel{0, 0, 0, 2}, TSel{0, 5, 0, 7}, TSel{0, 0, 1, 2}}) {
        Select(s.a, s.b, s.c, s.d);
        doc.StartInstanceHighlighting();
        EXPECT_EQ(doc.InstanceState, -1) << s.a << ":" << s.b << "-" << s.c << ":" << s.d;
    }
    // The bit works in reverse: setting it switches the feature off, so even a whole word is
    // refused.
    Options().Edit.EditFlags |= 0x10000;
    Select(0, 0, 0, 4);
    doc.StartInstanceHighlighting();
    EXPECT_EQ(doc.InstanceState, -1) << "the option is off";
}

TEST_F(HighlightTest, FindSimilarFormatting) {
    Para(In(Times())
             .Text("plain ")
             .Attr(cfBold, 1)
             .Text("bold")
             .Attr(cfBold, 0)
             .Text(" plain")
             .Attr(cfBold, 1)
             .Text(" more")
             .ParMark());
    // Offsets 6 to 10 are exactly "bold", since "plain " fills 0 to 6. The other bold run, "
    // more", starts at 16.
    Select(0, 6, 0, 10);
    doc.FindSimilarFormatting(true, false);
    EXPECT_EQ(LastMessage(), "2 similarly formatted fragment(s) found.");
    EXPECT_EQ(doc.Selection->GetCount(), 2);
    // The first call has already selected both bold runs, so a repeat finds nothing to add and
    // reports that instead of a count of 2.
    doc.FindSimilarFormatting(true, false);
    EXPECT_EQ(LastMessage(),
              "The document contains no fragments formatted similarly to the current selection.");
}

TEST_F(HighlightTest, ParagraphOnlyComparesTheCaretsWholeParagraph) {
    TParFormat centred = DefaultParFormat;
    centred[paAlignment] = 1;
    Para("left");
    Para("centre", centred);
    Para("again", centred);
    doc.SetCaret(1, 2);
    doc.UpdateSelectionFormat();
    doc.FindSimilarFormatting(false, true);
    // Two centred paragraphs match, but they adjoin and form one range, and ranges are what the
    // message counts. The bounds below show it reaching from paragraph 1 into paragraph 2.
    EXPECT_EQ(LastMessage(), "1 similarly formatted fragment(s) found.");
    TDocRange r;
    doc.Selection->GetBounds(r);
    EXPECT_EQ(r.Start.Par, 1);
    EXPECT_EQ(r.End.Par, 2);
}

} // namespace
} // namespace vel::test

namespace vel::test {
namespace {

class CensusTest : public FindTest {
protected:
    void SetUp() override {
        FindTest::SetUp();
        savedInternal_ = Options().Internal.InternalFlags;
        Options().Internal.InternalFlags = 0x20; // formats of the text, not relative to styles
    }
    void TearDown() override {
        Options().Internal.InternalFlags = savedInternal_;
        FindTest::TearDown();
    }
    // The ranges of the first entry of that word and value, as "par:off-par:off" joined by
    // ","; "none" without an entry.
    std::string Entry(TCensusTableKind table, int32_t word, int32_t value) {
        const TCensusEntry* e = doc.Census.Tables[table].First(word, value);
        if (!e) return "none";
        std::string out;
        for (int32_t i = 0; i < e->Fragment.GetCount(); ++i) {
            const TDocRange& r = e->Fragment.GetItem(i);
            if (i) out += ",";
            out += std::to_string(r.Start.Par) + ":" + std::to_string(r.Start.Offset) + "-" +
                   std::to_string(r.End.Par) + ":" + std::to_string(r.End.Offset);
        }
        return out;
    }
    // Takes the text of the stories, footnotes included, as the scope. A second call in the same
    // test needs Census.ForgetScope first if only formats have changed, because an unchanged scope
    // is not counted again.
    void CensusOfText() {
        TCompoundFragment text;
        doc.GetTextStoriesFragment(text);
        doc.CollectFormatting(text);
    }
    int32_t savedInternal_ = 0;
};

TEST_F(CensusTest, RunsSpecialCharactersAndNoEntryForAFormatNoTextHas) {
    Para(In(Times())
             .Text("ab")
             .Attr(cfBold, 1)
             .Attr(cfItalic, 1)
             .Text("cd")
             .Attr(cfBold, 0)
             .Attr(cfItalic, 0)
             .Special(scTab)
             .Special(scTab)
             .Text("e")
             .ParMark());
    CensusOfText();
    EXPECT_EQ(Entry(ctCharacter, cfBold, 1), "0:2-0:4");
    // The second range, 4 to 8, covers the two tabs, "e" and the paragraph mark. In this table the
    // tabs do not split a range, unlike in the table of special characters.
    EXPECT_EQ(Entry(ctCharacter, cfBold, 0), "0:0-0:2,0:4-0:8");
    // Between the two records the text would be bold but not italic: none is.
    EXPECT_EQ(Entry(ctCharacter, cfItalic, 0), "0:0-0:2,0:4-0:8");
    EXPECT_EQ(doc.Census.Tables[ctCharacter].First(cfCharStyle, -1), nullptr);
    // Special characters are counted one by one, never joined.
    EXPECT_EQ(Entry(ctSpecial, scTab, 0), "0:4-0:5,0:5-0:6");
}

TEST_F(CensusTest, ParagraphsOfOneStoryShareARangeAndANoteStartsAnother) {
    Para("one");
    Para("two");
    FootnotePara("three", "note");
    CensusOfText();
    const int32_t note = doc.GetStoryFirstParagraph(1);
    const std::string noteRange = std::to_string(note) + ":0-" + std::to_string(note) + ":" +
                                  std::to_string(doc.GetParagraph(note)->CharCount());
    // The note lies in a story of its own, so its range stays apart although its left indent is
    // the same.
    EXPECT_EQ(Entry(ctParagraph, paLeftIndent, 0),
              "0:0-2:" + std::to_string(doc.GetParagraph(2)->CharCount()) + "," + noteRange);
    TParFormat hanging = DefaultParFormat;
    hanging[paFirstIndent] = -360;
    doc.GetParagraph(1)->Format = hanging;
    // The scope is the same as before; without this call the old entries would stay and the new
    // indent would go unnoticed.
    doc.Census.ForgetScope();
    CensusOfText();
    // The same left indent with another first-line indent is an entry of its own, which
    // breaks the first one's range.
    EXPECT_EQ(Entry(ctParagraph, paLeftIndent, 0), "0:0-0:4,2:0-2:7," + noteRange);
}

TEST_F(CensusTest, ASelectionEndingWithARowTakesTheRowEnd) {
    Para("before");
    Row({"a", "b"});
    TCompoundFragment scope;
    // Paragraph 0 is the text before the table, 1 and 2 are the cells and 3 holds the row end, so
    // the scope closes just behind the row end character.
    scope.SetSingle(0, 0, 3, 1);
    doc.CollectFormatting(scope);
    EXPECT_EQ(Entry(ctCharacter, cfKerning, DefaultCharFormat[cfKerning]), "0:0-3:1");
    EXPECT_EQ(Entry(ctParagraph, paLeftIndent, 0), "0:0-3:1");
    ASSERT_EQ(doc.Census.TableRanges.size(), 1u);
    EXPECT_EQ(doc.Census.TableRanges[0].Start.Par, 1);
    // The same scope again is not counted again; a refreshed selection format forgets it.
    doc.Census.Tables[ctCharacter].Clear();
    // The table was emptied by hand to make a recount visible: it would be filled again.
    doc.CollectFormatting(scope);
    EXPECT_TRUE(doc.Census.Tables[ctCharacter].IsEmpty());
    doc.UpdateSelectionFormat();
    doc.CollectFormatting(scope);
    EXPECT_FALSE(doc.Census.Tables[ctCharacter].IsEmpty());
}

class TemporaryHighlightTest : public FindTest {
protected:
    void SetUp() override {
        FindTest::SetUp();
        savedView_ = Options().View.ViewFlags;
        // With the bit off at the start, both its switching on by a highlight and its return to
        // off can be seen.
        Options().View.ViewFlags &= static_cast<uint16_t>(~0x40);
        Para("one two");
        Para("three");
        doc.SetCaret(0, 1);
    }
    void TearDown() override {
        Options().View.ViewFlags = savedView_;
        FindTest::TearDown();
    }
    TDocRange Range(int32_t a, int32_t b, int32_t c, int32_t d) {
        return {{a, b, 0, 0}, {c, d, 0, 0}};
    }
    uint16_t savedView_ = 0;
};

TEST_F(TemporaryHighlightTest, ShowsBlinksMovesOnAndRestores) {
    TCompoundFragment two;
    // A new compound fragment already has one item, so the first range overwrites it and the
    // second is inserted behind it.
    two.GetItem(0) = Range(0, 4, 0, 7);
    two.Insert(1, Range(1, 0, 1, 5));
    doc.StartTemporaryHighlight(&two, {}, true);
    EXPECT_EQ(doc.TempHighlight.State, 1);
    EXPECT_FALSE(doc.HasSelection()) << "applied only by the idle step";
    // The tick is passed in, so the delay is checked without waiting: 100 ticks after the request
    // is too early, 501 is late enough.
    EXPECT_FALSE(doc.TemporaryHighlightDue(doc.TempHighlight.RequestTick + 100));
    EXPECT_TRUE(doc.TemporaryHighlightDue(doc.TempHighlight.RequestTick + 501));
    doc.StepTemporaryHighlight();
    EXPECT_EQ(doc.TempHighlight.State, 2);
    EXPECT_EQ(doc.Selection->GetCount(), 2);
    EXPECT_EQ(doc.Caret.Par, 0);
    EXPECT_EQ(doc.Caret.Offset, 4);
    EXPECT_TRUE(Options().View.ViewFlags & 0x40) << "the special symbols were asked for";
    // The same request again does not start over.
    doc.StartTemporaryHighlight(&two, {}, true);
    EXPECT_EQ(doc.TempHighlight.State, 2);
    // Four steps count the state from 2 through 3, 4 and 5 to 6.
    for (int i = 0; i < 4; ++i)
        doc.StepTemporaryHighlight();
    EXPECT_EQ(doc.TempHighlight.State, 6);
    doc.StepTemporaryHighlight();
    EXPECT_EQ(doc.TempHighlight.State, 2) << "the fifth step moves on to the next range";
    doc.EndTemporaryHighlight();
    EXPECT_EQ(doc.TempHighlight.State, 0);
    EXPECT_FALSE(doc.HasSelection());
    EXPECT_EQ(doc.Caret.Par, 0);
    EXPECT_EQ(doc.Caret.Offset, 1);
    EXPECT_FALSE(Options().View.ViewFlags & 0x40);
}

TEST_F(TemporaryHighlightTest, AcceptKeepsThePlaceAndANewRequestKeepsTheFirstSavedState) {
    doc.StartTemporaryHighlight(nullptr, Range(0, 4, 0, 7), false);
    doc.StepTemporaryHighlight();
    // By now the first highlight has moved the caret to 0:4. Saving the place again here would
    // lose the original one, 0:1.
    doc.StartTemporaryHighlight(nullptr, Range(1, 0, 1, 5), false);
    EXPECT_EQ(doc.TempHighlight.State, 1);
    doc.StepTemporaryHighlight();
    EXPECT_EQ(doc.TempHighlight.SavedCaret.Offset, 1) << "saved when the first one started";
    // Accepting drops the selection but leaves the caret at the start of the shown range, 1:0. The
    // end call further down would otherwise move it back to 0:1.
    doc.AcceptTemporaryHighlight(true);
    EXPECT_EQ(doc.TempHighlight.State, 0);
    EXPECT_FALSE(doc.HasSelection());
    EXPECT_EQ(doc.Caret.Par, 1);
    EXPECT_EQ(doc.Caret.Offset, 0);
    doc.EndTemporaryHighlight();
    EXPECT_EQ(doc.Caret.Par, 1) << "nothing to end any more";
}

} // namespace
} // namespace vel::test
