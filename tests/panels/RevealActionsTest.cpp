// What the links of the reveal-formatting page do to the document, and the "Compare
// formatting" command's states.

#include "panels/RevealActions.h"

#include "core/Settings.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/Operation.h"
#include "panels/PanelServices.h"
#include "tests/engine/FormattingFixture.h"

#include <gtest/gtest.h>

namespace vel::test {
namespace {

// Answers each dialog with a set change, recording what it was asked.
class TRevealAnswers : public TRecordingPanelServices {
public:
    int32_t Alignment = 2;
    uint32_t Language = 1031;
    // 255 marks that the paragraph dialog has not been asked yet; the tests expect 0 or 2 here.
    uint8_t ParagraphMode = 255;
    // Changes the alignment alone and returns true, as an accepted dialog would, so a test can
    // tell the dialog's effect from the formatting that was there before.
    bool EditRevealParagraph(TParFormat& format, const TPageSetup&, uint8_t mode) override {
        Requests.emplace_back("EditRevealParagraph");
        ParagraphMode = mode;
        format[paAlignment] = Alignment;
        return true;
    }
    bool ChooseRevealLanguage(uint32_t& language) override {
        // The language is noted before it is overwritten, so the recorded request shows the value
        // the chooser was opened with.
        Requests.emplace_back("ChooseRevealLanguage " + std::to_string(language));
        language = Language;
        return true;
    }
};

// A test fills doc, selects something, calls BuildPage and looks up a target in the lists of page,
// then clicks a link with that target. The page describes the document as it was when built, so
// after an edit BuildPage has to run again before the next click.
class RevealActionsTest : public FormattingTest {
protected:
    void SetUp() override {
        FormattingTest::SetUp();
        // The options are shared by the whole program, so the two values changed here are kept and
        // put back in TearDown; otherwise the outcome of later tests would depend on the order
        // they run in.
        savedFlags_ = Options().Internal.InternalFlags;
        savedCategories_ = Options().Internal.RevealCategories;
        Options().Internal.InternalFlags &= ~(0x20 | 0x40);
        // 255 sets eight category bits, so the page starts with these groups open.
        Options().Internal.RevealCategories = 255;
        SetPanelServices(&answers);
    }
    void TearDown() override {
        // Withdrawn before the fixture goes, since answers is one of its members.
        SetPanelServices(nullptr);
        Options().Internal.InternalFlags = savedFlags_;
        Options().Internal.RevealCategories = savedCategories_;
        FormattingTest::TearDown();
    }
    // Touches bit 0x40 and leaves the other flags alone. Call it before BuildPage, so that the
    // page is built with the setting the test wants.
    void Direct(bool on) {
        int32_t& flags = Options().Internal.InternalFlags;
        flags = on ? flags | 0x40 : flags & ~0x40;
    }
    // The scope is worked out from the selection at this moment, so select first and build
    // afterwards.
    void BuildPage() {
        TRevealRequest request;
        request.Scope = RevealScopeOf(doc);
        request.State = &state;
        BuildRevealPageText(doc, request, page);
    }
    // The target the text lists a word's value for; -1 when it lists none.
    int32_t TargetOf(const std::vector<TRevealedAttribute>& list, int32_t word,
                     int32_t value = UNDEFINED_VALUE) const {
        // The first match wins, and UNDEFINED_VALUE as the value accepts whatever the word is set
        // to. Where a word is listed with several values, pass the value too: TargetOf(list,
        // cfBold, 1) skips the entry for text that is not bold.
        for (const TRevealedAttribute& a : list)
            if (a.Word == word && (value == UNDEFINED_VALUE || a.Value == value)) return a.Target;
        return -1;
    }
    // A plain click, without Ctrl; tests that need Ctrl or a group's name call RunRevealLink
    // themselves.
    bool Click(int32_t id, int32_t id2 = 0) {
        return RunRevealLink(doc, page, state, TRevealLink{id, id2, {}, false});
    }
    // "plain slanted": "slanted" italic and French, in a centred paragraph of style Body.
    int32_t SlantedFrench() {
        const int32_t body = AddStyle("Body", UndefinedCharFormat);
        TParFormat centred = Styled(body);
        // The centring is set on the paragraph, not in Body, so it counts as direct formatting
        // that a link can remove.
        centred[paAlignment] = 1;
        // "plain " takes offsets 0 to 5 and "slanted" 6 to 12, so the tests select 0 to 13 and
        // look inside the fragment at offset 8.
        Para(In(Arial())
                 .Text("plain ")
                 .Attr(cfItalic, 1)
                 .Attr(cfLanguage, 1036)
                 .Text("slanted")
                 .ParMark(),
             centred);
        return body;
    }

    TRevealAnswers answers;
    TRevealDocState state;
    TRevealPage page;
    int32_t savedFlags_ = 0, savedCategories_ = 0;
};

TEST_F(RevealActionsTest, CompareFormattingCommandRecordsWhatIsSelected) {
    Para("Hello world");
    Para("Second line");
    struct TCase {
        const char* Name;
        int32_t StateBefore;
        int32_t Ranges; // selected: 0 a caret, 1 "Hello", 2 "Hello" and "Second"
        int32_t StateAfter;
    } cases[] = {
        {"a caret waits for the first", 0, 0, 1},
        {"one fragment is the first", 0, 1, 2},
        {"two fragments are compared", 0, 2, 3},
        {"a shown comparison starts over", 3, 1, 2},
        {"while waiting it waits for the first", 2, 1, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh state for each case, so ranges recorded by the case before cannot satisfy the
        // checks on Compared.
        state = TRevealDocState();
        state.CompareState = c.StateBefore;
        if (c.Ranges == 0) {
            // Equal ends make a caret, here in the second paragraph.
            Select(1, 2, 1, 2);
        } else {
            Select(0, 0, 0, 5);
            if (c.Ranges == 2) doc.Selection->Insert(1, TDocRange{{1, 0, 0, 0}, {1, 6, 0, 0}});
        }
        // The next state depends on both the old state and the selection. One fragment gives 2
        // from state 0 and from a finished comparison in 3, but from 2 the same selection goes
        // back to 1.
        RunCompareFormatting(doc, state);
        EXPECT_EQ(state.CompareState, c.StateAfter);
        if (c.StateAfter == 2) {
            EXPECT_FALSE(doc.HasSelection()) << "the selection collapses";
            EXPECT_EQ(doc.Caret.Par, 0);
            EXPECT_EQ(doc.Caret.Offset, 0) << "at the recorded fragment's start";
            // The document's selection has collapsed by now, so the recorded range has to be a
            // copy of its own: "Hello" still ends at 5.
            EXPECT_EQ(state.Compared[0].GetItem(0).End.Offset, 5);
        }
        if (c.StateAfter == 3) {
            // Both ranges are recorded in document order, "Hello" in the first slot and "Second"
            // in the other.
            EXPECT_EQ(state.Compared[0].GetItem(0).End.Offset, 5);
            EXPECT_EQ(state.Compared[1].GetItem(0).Start.Par, 1);
        }
    }
}

TEST_F(RevealActionsTest, RemovingDirectFormattingNeverChangesTheLanguageOrTheStyle) {
    const int32_t body = SlantedFrench();
    Direct(true);
    Select(0, 0, 0, 13);
    BuildPage();
    // Without a value, the lookup takes the first entry for italic, whatever it is set to.
    const int32_t italic = TargetOf(page.RevealedChar, cfItalic);
    ASSERT_GE(italic, 0) << page.Text;
    const size_t undoBefore = doc.UndoList.size();
    EXPECT_TRUE(Click(rlRemoveFont, italic));
    // Offset 8 lies inside "slanted". Its language was set directly as well, so clearing all
    // character formatting there would lose the French.
    EXPECT_EQ(At(0, 8)[cfItalic], 0);
    EXPECT_EQ(At(0, 8)[cfLanguage], 1036) << "the language stays";
    EXPECT_EQ(doc.UndoList.size(), undoBefore + 1);

    // The first click changed the document, which made the old page's links stale, so the
    // selection and the page are made anew.
    Select(0, 0, 0, 13);
    BuildPage();
    const int32_t centred = TargetOf(page.RevealedPar, paAlignment);
    ASSERT_GE(centred, 0) << page.Text;
    EXPECT_TRUE(Click(rlRemovePar, centred));
    EXPECT_EQ(doc.GetParagraph(0)->Format[paAlignment], 0) << "the style's alignment";
    EXPECT_EQ(doc.GetParagraph(0)->Format[paStyle], body) << "the style stays";
}

TEST_F(RevealActionsTest, DirectFormattingGoesIntoTheParagraphsStyleAsOneChangeOfTheSheet) {
    const int32_t body = SlantedFrench();
    Direct(true);
    Select(0, 0, 0, 13);
    BuildPage();
    const int32_t italic = TargetOf(page.RevealedChar, cfItalic);
    ASSERT_GE(italic, 0);
    // Taken just before the click, so that the single undo further down can be compared with the
    // whole model and not just with the style.
    const std::string before = ModelDump(doc);
    EXPECT_TRUE(Click(rlFontIntoStyle, italic));
    // The fragment carries both italic and French; italic is passed on to Body while the language
    // is held back.
    EXPECT_EQ(doc.Styles->Get(body)->CharFormat[cfItalic], 1);
    EXPECT_EQ(doc.Styles->Get(body)->CharFormat[cfLanguage], UNDEFINED_VALUE)
        << "a language never goes into a style";
    EXPECT_STREQ(UndoName(doc.UndoList.back()->NameCode), "format document styles");
    doc.Undo(true);
    // Undo has to bring back "undefined", not 0: a style with italic set to 0 would state a value
    // where Body stated none.
    EXPECT_EQ(doc.Styles->Get(body)->CharFormat[cfItalic], UNDEFINED_VALUE);
    EXPECT_EQ(ModelDump(doc), before);
}

TEST_F(RevealActionsTest, ParagraphFormatWithNothingSelectedFormatsTheCaretsParagraph) {
    // The last argument makes this a heading style, which is what the expected mode 2 in the
    // second case depends on.
    const int32_t heading = AddStyle("Heading 1", UndefinedCharFormat, 1);
    Para("first");
    Para("second", Styled(heading));
    struct TCase {
        int32_t Paragraph;
        uint8_t Mode; // the heading mode for a heading's paragraph
    } cases[] = {{0, 0}, {1, 2}};
    for (const TCase& c : cases) {
        // A caret without a selection, inside the paragraph under test.
        Select(c.Paragraph, 2, c.Paragraph, 2);
        BuildPage();
        const int32_t undoBefore = doc.UndoIndex;
        EXPECT_TRUE(Click(rlSubjectPar));
        EXPECT_EQ(answers.ParagraphMode, c.Mode);
        // 2 is the alignment TRevealAnswers hands back.
        EXPECT_EQ(doc.GetParagraph(c.Paragraph)->Format[paAlignment], 2);
        // With two paragraphs numbered 0 and 1, 1 - c.Paragraph is the other one, which must keep
        // its alignment.
        EXPECT_EQ(doc.GetParagraph(1 - c.Paragraph)->Format[paAlignment], 0);
        EXPECT_EQ(doc.UndoIndex, undoBefore + 1) << "one undo step";
        // Returns the paragraph to its old alignment; otherwise the second round would find
        // paragraph 0 still at 2 where it expects 0.
        doc.Undo(true);
    }
}

TEST_F(RevealActionsTest, ALanguageLinkChangesTheFragmentsLanguageUnderItsOwnUndoName) {
    SlantedFrench();
    Select(0, 0, 0, 13);
    BuildPage();
    // The value 1036 is passed because "plain " can have a language entry of its own, and the
    // first match might be that one.
    const int32_t french = TargetOf(page.RevealedChar, cfLanguage, 1036);
    ASSERT_GE(french, 0) << page.Text;
    EXPECT_TRUE(Click(rlFragmentLanguage, french));
    EXPECT_EQ(answers.Requests, std::vector<std::string>{"ChooseRevealLanguage 1036"})
        << "the chooser starts at the fragment's language";
    // 1031 is the answer of the chooser, so the new value came through the dialog.
    EXPECT_EQ(At(0, 8)[cfLanguage], 1031);
    EXPECT_NE(At(0, 2)[cfLanguage], 1031) << "only the fragment";
    EXPECT_STREQ(UndoName(doc.UndoList.back()->NameCode), "change language");
}

TEST_F(RevealActionsTest, LinksOfATextBuiltBeforeAnEditDoNothing) {
    SlantedFrench();
    Select(0, 0, 0, 13);
    BuildPage();
    const int32_t italic = TargetOf(page.RevealedChar, cfItalic);
    ASSERT_GE(italic, 0);
    // The edit touches the first letter, well away from the italic fragment. Links still go stale,
    // since a page is tied to the state of the whole document and not to the text a link points
    // at.
    TDocRange first{{0, 0, 0, 0}, {0, 1, 0, 0}};
    TCharFormat bold = UndefinedCharFormat;
    bold[cfBold] = 1;
    uint8_t flags = 0;
    ASSERT_EQ(doc.Perform(otFormatFont, {nullptr, &first, &flags, &bold}), TPerformResult::Done);
    const size_t undoBefore = doc.UndoList.size();
    // A mix of links that format, open a dialog, select or compare, so the stale check is tried on
    // each of these paths.
    for (int32_t id : std::initializer_list<int32_t>{rlFragmentFont, rlRemoveFont, rlFontIntoStyle,
                                                     rlSelectFragment, rlFragmentLanguage,
                                                     rlObjects + 4, rlCompareApply}) {
        EXPECT_FALSE(Click(id, italic)) << id;
    }
    // No dialog was opened either, so the refusal comes before the user is asked for something
    // that could not be applied.
    EXPECT_TRUE(answers.Requests.empty());
    EXPECT_EQ(doc.UndoList.size(), undoBefore);

    // Another document made where this one was, with the same count of changes, is not
    // the one the text was built for.
    BuildPage();
    const int32_t slanted = TargetOf(page.RevealedChar, cfItalic);
    // The serial number is changed and put back with no other edit between the clicks. The same
    // link fails and then works, which shows that the serial alone decides here.
    const int32_t serial = doc.Serial;
    doc.Serial = serial + 1;
    EXPECT_FALSE(Click(rlSelectFragment, slanted));
    doc.Serial = serial;
    EXPECT_TRUE(Click(rlSelectFragment, slanted));
}

TEST_F(RevealActionsTest, SelectionLinksSelectOrWithCtrlLockWithoutChangingTheSelection) {
    PartlyBold();
    Select(0, 0, 0, 15);
    BuildPage();
    // The value 1 picks the bold words, not the plain text around them.
    const int32_t bold = TargetOf(page.RevealedChar, cfBold, 1);
    ASSERT_GE(bold, 0) << page.Text;

    // Ctrl+click locks the fragment; the selection stays the whole line.
    EXPECT_TRUE(RunRevealLink(doc, page, state, TRevealLink{rlSelectFragment, bold, {}, true}));
    ASSERT_TRUE(doc.HasLockedSelection());
    ASSERT_EQ(doc.FieldIndex.LockMarks.size(), 1u);
    TDocRange locked;
    // The lock is held as a mark in the document's field index, so its range is looked up through
    // that mark and not through the selection. It covers 6 to 10.
    ASSERT_TRUE(doc.GetFieldRange(doc.FieldIndex.LockMarks[0], locked));
    EXPECT_EQ(locked.Start.Offset, 6);
    EXPECT_EQ(locked.End.Offset, 10);
    EXPECT_EQ(doc.Selection->GetItem(0).Start.Offset, 0);
    EXPECT_EQ(doc.Selection->GetItem(0).End.Offset, 15);

    // A plain click selects it, the caret at its start; again, it stays selected.
    BuildPage();
    // Targets belong to the page they were read from, so the number is looked up again after the
    // rebuild.
    const int32_t again = TargetOf(page.RevealedChar, cfBold, 1);
    ASSERT_GE(again, 0);
    // The second click must give the same result as the first: the link selects and does not
    // toggle.
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(Click(rlSelectFragment, again));
        EXPECT_EQ(doc.Selection->GetCount(), 1);
        EXPECT_EQ(doc.Selection->GetItem(0).Start.Offset, 6);
        EXPECT_EQ(doc.Selection->GetItem(0).End.Offset, 10);
        EXPECT_EQ(doc.Caret.Offset, 6);
    }
}

TEST_F(RevealActionsTest, HoveredLinksPreviewTheirFragmentsAndObjects) {
    // The tabs are at offsets 1 and 3 of five characters, so the preview has two ranges and the
    // second starts at 3.
    Para(In(Times()).Text("a").Special(scTab).Text("b").Special(scTab).Text("c").ParMark());
    Select(0, 0, 0, 5);
    BuildPage();
    const int32_t tabs = rlObjects + 4;
    // Makes sure the page really offers the link; without this, a page that lists no tabs would
    // make the checks below fail for a less obvious reason.
    ASSERT_NE(page.Text.find(std::to_string(tabs)), std::string::npos) << page.Text;
    TCompoundFragment shown;
    bool objects = false;
    ASSERT_TRUE(RevealPreviewFragment(doc, page, tabs, 0, shown, objects));
    EXPECT_TRUE(objects) << "special characters show with the special symbols";
    ASSERT_EQ(shown.GetCount(), 2);
    EXPECT_EQ(shown.GetItem(1).Start.Offset, 3);

    // The page is still current here, so the refusal is due to the kind of link and not to its
    // age.
    EXPECT_FALSE(RevealPreviewFragment(doc, page, rlFragmentFont, 0, shown, objects))
        << "a formatting link previews nothing";
    TDocRange first{{0, 0, 0, 0}, {0, 1, 0, 0}};
    TCharFormat bold = UndefinedCharFormat;
    bold[cfBold] = 1;
    uint8_t flags = 0;
    // Making the first letter bold leaves the tabs where they are, yet the change is enough to
    // make the page stale.
    ASSERT_EQ(doc.Perform(otFormatFont, {nullptr, &first, &flags, &bold}), TPerformResult::Done);
    EXPECT_FALSE(RevealPreviewFragment(doc, page, tabs, 0, shown, objects)) << "stale";
}

TEST_F(RevealActionsTest, ObjectLinksPastTheListedKindsDoNothing) {
    Para(In(Times()).Text("a").Special(scTab).Text("b").Special(scTab).Text("c").ParMark());
    // From 1 to 4 covers the first tab, the b and the second tab. The loop below expects exactly
    // this range after each refused link.
    Select(0, 1, 0, 4);
    BuildPage();
    const int32_t tabs = rlObjects + 4;
    ASSERT_NE(page.Text.find(std::to_string(tabs)), std::string::npos) << page.Text;
    // An id that wraps round to the tabs' slot, the one slot no kind fills, and the end of
    // the object range: none selects anything or moves the caret.
    for (int32_t id : {tabs + 256, rlObjects + 18, rlObjects + 1000}) {
        TCompoundFragment shown;
        bool objects = false;
        // Hovering and clicking are checked separately, as both receive the id and both have to
        // refuse it.
        EXPECT_FALSE(RevealPreviewFragment(doc, page, id, 0, shown, objects)) << id;
        EXPECT_FALSE(Click(id)) << id;
        ASSERT_EQ(doc.Selection->GetCount(), 1) << id;
        EXPECT_EQ(doc.Selection->GetItem(0).Start.Offset, 1) << id;
        EXPECT_EQ(doc.Selection->GetItem(0).End.Offset, 4) << id;
    }
    // The same page still accepts the valid id, so the refusals above were caused by the ids and
    // not by a stale page.
    EXPECT_TRUE(Click(tabs));
    EXPECT_EQ(doc.Selection->GetCount(), 2) << "the two tabs";
}

TEST_F(RevealActionsTest, StyleLinksEditAndDeleteStylesEachAsOneUndoStep) {
    doc.Styles->Get(0)->BuiltInId = 0; // the default style stays
    const int32_t body = AddStyle("Body", UndefinedCharFormat);
    const int32_t unused = AddStyle("Unused", UndefinedCharFormat);
    // "Unused" is based on Body, and no paragraph uses it. Body itself is in use by the text,
    // which is why the sweep at the end must leave it alone.
    doc.Styles->Get(unused)->BaseStyle = body;
    Para("text", Styled(body));
    doc.SetCaret(0, 0);
    BuildPage();
    const std::string before = ModelDump(doc);

    // The style dialog cancelled: nothing changes.
    EXPECT_TRUE(Click(rlCursorStyle, body));
    // TRevealAnswers has no answer of its own for this dialog, so the base class records the
    // request and the edit is not carried out. The click still returns true: the link was handled
    // even though nothing changed.
    EXPECT_EQ(answers.Requests, std::vector<std::string>{"EditPageStyle"});
    EXPECT_EQ(ModelDump(doc), before);

    // Deleting one style asks first; No keeps it.
    box.Answers = {mrNo};
    // Answering No also counts as a handled click, so the unchanged model is what shows that the
    // style was kept.
    EXPECT_TRUE(Click(rlDeleteStyle, unused));
    ASSERT_EQ(box.Asked.size(), 1u);
    EXPECT_EQ(box.Asked[0].Text, "Are you sure that you want to delete style \"Unused\"?");
    EXPECT_EQ(ModelDump(doc), before);
    box.Answers = {mrYes};
    EXPECT_TRUE(Click(rlDeleteStyle, unused));
    EXPECT_EQ(doc.Styles->IndexOfDisplayName("Unused"), -1);
    ExpectUndoRedo(before);
    // ExpectUndoRedo leaves the deletion in force, so one more undo brings "Unused" back for the
    // next part.
    doc.Undo(true);

    // Every unused style at once, without questions.
    BuildPage();
    // Clears the earlier questions, so that an empty list below shows this command asked none.
    box.Asked.clear();
    EXPECT_TRUE(Click(rlDeleteUnusedStyles));
    EXPECT_TRUE(box.Asked.empty());
    EXPECT_EQ(doc.Styles->IndexOfDisplayName("Unused"), -1);
    EXPECT_EQ(doc.Styles->IndexOfDisplayName("Body"), body);
    ExpectUndoRedo(before);
}

TEST_F(RevealActionsTest, GroupBoxesAndEntryListsOpenAndClose) {
    Para("text");
    BuildPage();
    EXPECT_TRUE(Click(3));
    // A link id this small is the number of a group, and a click flips that group's bit: 3 stands
    // for 1 << 3 = 8, so 255 becomes 247 and the second click restores it.
    EXPECT_EQ(Options().Internal.RevealCategories, 255 & ~8);
    EXPECT_TRUE(Click(3));
    EXPECT_EQ(Options().Internal.RevealCategories, 255);
    RevealExpandAll(cmHyperBoxCollapseAll);
    EXPECT_EQ(Options().Internal.RevealCategories, 0);
    RevealExpandAll(cmHyperBoxExpandAll);
    // Expanding sets the lower seven bits, so the result is 127 and not the 255 the fixture starts
    // with.
    EXPECT_EQ(Options().Internal.RevealCategories, 127);

    // The entry is named by its text, with -1 as the second id. Expanding it twice must store the
    // name once, and a single collapse then empties the list.
    for (int32_t i = 0; i < 2; ++i)
        RunRevealLink(doc, page, state, TRevealLink{rlExpand, -1, "font/bold/", false});
    EXPECT_EQ(state.Expanded, std::vector<std::string>{"font/bold/"}) << "listed once";
    RunRevealLink(doc, page, state, TRevealLink{rlCollapse, -1, "font/bold/", false});
    EXPECT_TRUE(state.Expanded.empty());
}

TEST_F(RevealActionsTest, HintsNameTheFragmentsAndTheStyle) {
    const int32_t body = AddStyle("Body", UndefinedCharFormat);
    // "one " takes 0 to 3, "two" 4 to 6 and " three" 7 to 12. The text that is not bold is thus in
    // two pieces, while the bold text is in one.
    Para(In(Arial())
             .Text("one ")
             .Attr(cfBold, 1)
             .Text("two")
             .Attr(cfBold, 0)
             .Text(" three")
             .ParMark(),
         Styled(body));
    Select(0, 0, 0, 13);
    BuildPage();
    // One target can stand for several fragments: this one covers both pieces around "two", which
    // gives the plural in the first hint, and the bold one gives the singular.
    const int32_t notBold = TargetOf(page.RevealedChar, cfBold, 0);
    const int32_t bold = TargetOf(page.RevealedChar, cfBold, 1);
    ASSERT_GE(notBold, 0);
    ASSERT_GE(bold, 0);
    // The meaning of the second id depends on the link: a target from the page for most of the
    // formatting links, a style number for rlDeleteStyle. Links that need no explanation return an
    // empty hint.
    struct TCase {
        int32_t Id, Id2;
        const char* Hint;
    } cases[] = {
        {rlSelectFragment, notBold, "Click to select fragments in the document"},
        {rlSelectFragment, bold, "Click to select fragment in the document"},
        {rlFragmentFont, bold, "Click to change the font format of the fragment"},
        {rlStylePar, bold, "Click to change the paragraph format of the \"Body\" paragraphs"},
        {rlFontIntoStyle, bold,
         "Click to include this direct formatting into the default formatting of the \"Body\" "
         "style"},
        {rlDeleteStyle, body, "Click to delete the style"},
        {rlSubjectLanguage, 0, "Click to change language"},
        {rlDirectCheckBox, 0, ""},
        {rlCompareOk, 0, ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(RevealLinkHint(doc, page, c.Id, c.Id2), c.Hint) << c.Id << ":" << c.Id2;
}

} // namespace
} // namespace vel::test
