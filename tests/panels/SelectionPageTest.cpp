// The selection page's list of fragments built from small documents, the texts its items
// show, when a refresh has work to do, and the commands on picked locked fragments, which
// must never act on a fragment the document no longer has.

#include "panels/SelectionPage.h"

#include "engine/model/Paragraph.h"
#include "tests/engine/EditFixture.h"

#include <gtest/gtest.h>

namespace vel::test {
namespace selection_page_test {

// Builds small documents and compares what the selection page's functions return for them, without
// creating a page widget. A test writes paragraphs, sets ranges through SelectRanges or Lock, and
// then reads the page content, the text helpers, the stamp or the result of a command. Content is
// a snapshot: the command tests keep fragments from it, edit the document and hand the old
// fragments back, so the functions have to check them against the document as it is now. All steps
// of a test share the inherited doc, so a selection or lock stays in force until a later step
// replaces, clears or undoes it.
class SelectionPageTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        doc.ViewMode = 0;
    }
    // The first range replaces the old selection and the others are inserted behind it at their
    // index. The list must not be empty, since its first and last ranges are read unchecked, and
    // callers pass the ranges in document order.
    void SelectRanges(const std::vector<TDocRange>& ranges) {
        TCompoundFragment& selection = *doc.Selection;
        selection.SetSingle(ranges[0].Start.Par, ranges[0].Start.Offset, ranges[0].End.Par,
                            ranges[0].End.Offset);
        for (size_t i = 1; i < ranges.size(); ++i)
            selection.Insert(static_cast<int32_t>(i), ranges[i]);
        doc.Caret = ranges.back().End;
        doc.UpdateSelectionFormat();
    }
    // Locks through the real command, then clears the ordinary selection so that what the page
    // lists next comes from the locks alone. A failed ASSERT leaves only this helper, and the
    // calling test goes on.
    void Lock(const std::vector<TDocRange>& ranges) {
        SelectRanges(ranges);
        ASSERT_EQ(doc.Perform(otLockSelection), TPerformResult::Done);
        doc.ClearSelection(0);
    }
    std::vector<std::string> TextsOf(const TSelPageContent& content) {
        std::vector<std::string> texts;
        for (const TSelFragment& f : content.Fragments)
            texts.push_back(f.Text);
        return texts;
    }
    // The end is exclusive: in "alpha beta gamma delta", R(0, 6, 10) is "beta".
    static TDocRange R(int32_t par, int32_t from, int32_t to) { return {{par, from}, {par, to}}; }
};

using Texts = std::vector<std::string>;

TEST_F(SelectionPageTest, ListsTheSelectionOrTheLockedSelection) {
    Para("alpha beta gamma delta");
    doc.Caret = {0, 3};
    TSelPageContent content = BuildSelectionPage(doc);
    EXPECT_FALSE(content.Shown);
    EXPECT_EQ(content.Caption, "<No selected fragments>");
    EXPECT_TRUE(content.Fragments.empty());

    SelectRanges({R(0, 0, 5), R(0, 6, 10), R(0, 17, 22)});
    content = BuildSelectionPage(doc);
    EXPECT_TRUE(content.Shown);
    EXPECT_FALSE(content.Locked);
    EXPECT_EQ(content.Caption, "Selected fragments (3):");
    EXPECT_EQ(TextsOf(content), (Texts{"alpha", "beta", "delta"}));

    // Both kinds exist from here on: "beta" and "gamma" are locked and "alpha" is selected
    // afterwards. The page must neither mix "alpha" in nor count it.
    Lock({R(0, 6, 10), R(0, 11, 16)});
    SelectRanges({R(0, 0, 5)});
    content = BuildSelectionPage(doc);
    EXPECT_TRUE(content.Locked) << "a locked selection is listed before the selection";
    EXPECT_EQ(content.Caption, "Locked fragments (2):");
    EXPECT_EQ(TextsOf(content), (Texts{"beta", "gamma"}));
}

TEST_F(SelectionPageTest, AFragmentShowsTheStartOfItsFirstParagraphWithWholeCharacters) {
    Para("first paragraph");
    Para("second one");
    Para(std::string(500, 'x'));
    // 99 letters and a character beyond the basic plane (two positions): the cut at 100
    // falls between its halves. 98 letters keep it whole.
    Para(In(Times())
             .Text(std::string(99, 'a'))
             .Rec(ccWideChar, 0xD83D)
             .Rec(ccWideChar, 0xDE00)
             .ParMark());
    // The trailing "cc" makes the paragraph's text 102 positions long, so it still has to be cut,
    // right behind the whole character.
    Para(In(Times())
             .Text(std::string(98, 'b'))
             .Rec(ccWideChar, 0xD83D)
             .Rec(ccWideChar, 0xDE00)
             .Text("cc")
             .ParMark());
    struct Case {
        TDocRange Range;
        std::string Text;
    };
    // The first range runs into the second paragraph, yet only the rest of the first, from offset
    // 6, is shown. In the third, 99 letters and one half would fill the 100 positions, so the half
    // is dropped and 99 letters remain.
    const Case cases[] = {
        {{{0, 6}, {1, 6}}, "paragraph"},
        {R(2, 0, 500), std::string(100, 'x')},
        {R(3, 0, 101), std::string(99, 'a')},
        {R(4, 0, 102), std::string(98, 'b') + "\xF0\x9F\x98\x80"},
        {R(3, 100, 101), ""}, // only the second half
    };
    for (const Case& c : cases)
        EXPECT_EQ(FragmentText(doc, c.Range), c.Text)
            << c.Range.Start.Par << ":" << c.Range.Start.Offset;
}

TEST_F(SelectionPageTest, TooWideTextsEndInDotsCutAtAWholeCharacter) {
    // Ten pixels a character.
    auto width = [](std::string_view s) {
        // A byte whose top two bits are 10 continues a UTF-8 character and adds nothing, so a
        // two-byte letter measures 10 and not 20.
        int32_t n = 0;
        for (unsigned char c : s)
            if ((c & 0xC0) != 0x80) n += 10;
        return n;
    };
    struct Case {
        std::string Text;
        int32_t Room;
        std::string Shown;
    };
    // Outer spaces go first, so "  fits  " needs just the 40 it has. "abcdefgh" needs 80 and has
    // 60: the dots take 30 and leave room for three letters. With room 25 not even the dots fit,
    // and they are shown all the same.
    const Case cases[] = {
        {"  fits  ", 40, "fits"},
        {"abcdefgh", 60, "abc..."},
        {"ab   efgh", 80, "ab..."}, // no spaces before the dots
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 40, "\xC3\xA9..."},
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 25, "..."},
        {"   ", 10, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitFragmentText(c.Text, c.Room, width), c.Shown) << c.Text << " in " << c.Room;
}

TEST_F(SelectionPageTest, TheStampChangesWithEditsUndoSelectionAndDocument) {
    Para("alpha beta gamma");
    SelectRanges({R(0, 0, 5)});
    const TSelPageStamp first = SelectionPageStamp(&doc);
    EXPECT_EQ(SelectionPageStamp(&doc), first) << "nothing changed";

    // The edits leave the selection as it was, so only the document's change tells.
    Delete({0, 15}, {0, 16});
    // Selects the same range again, so that a different stamp can come only from the edit and not
    // from a selection the edit moved.
    SelectRanges({R(0, 0, 5)});
    const TSelPageStamp edited = SelectionPageStamp(&doc);
    EXPECT_NE(edited, first) << "an edit";
    doc.Undo(true);
    SelectRanges({R(0, 0, 5)});
    EXPECT_NE(SelectionPageStamp(&doc), edited) << "an undo";

    const TSelPageStamp undone = SelectionPageStamp(&doc);
    SelectRanges({R(0, 0, 5), R(0, 6, 10)});
    EXPECT_NE(SelectionPageStamp(&doc), undone) << "another selection";

    EXPECT_NE(SelectionPageStamp(nullptr), SelectionPageStamp(&doc));
    TDoc other(true);
    // Compares the Document member alone, because the selections of the two documents differ as
    // well and would make whole stamps unequal anyway.
    EXPECT_NE(SelectionPageStamp(&other).Document, SelectionPageStamp(&doc).Document);
}

TEST_F(SelectionPageTest, CommandsActOnlyOnPickedFragmentsTheDocumentStillHas) {
    Para("alpha beta gamma delta");
    Lock({R(0, 0, 5), R(0, 11, 16)});
    std::vector<int32_t> ran;
    TSelPageActions actions;
    // Records each command id, and carries out 3220 on doc.Selection. Deleting therefore hits the
    // right text only if the picked fragments are the selection by the time the command runs.
    actions.RunCommand = [&](int32_t command) {
        ran.push_back(command);
        if (command != 3220) return;
        uint16_t flags = 0;
        doc.Perform(otDeleteText, {doc.Selection, nullptr, nullptr, &flags});
    };
    const TSelPageContent listed = BuildSelectionPage(doc);
    ASSERT_EQ(listed.Fragments.size(), 2u);
    const std::vector<TSelFragment> picked{listed.Fragments[1]}; // "gamma"

    // An edit before it moves the picked fragment: the range picked is no longer one.
    Delete({0, 0}, {0, 1});
    // The picked range 11 to 16 now covers "amma ", while "gamma" itself stands at 10 to 15.
    EXPECT_FALSE(PickedFragmentsCommandEnabled(doc, picked, cmDeletePickedFragments));
    EXPECT_FALSE(RunPickedFragmentsCommand(doc, picked, cmDeletePickedFragments, actions));
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(Story(), "lpha beta gamma delta");
    doc.Undo(true);

    ASSERT_TRUE(PickedFragmentsCommandEnabled(doc, picked, cmDeletePickedFragments));
    SelectRanges({R(0, 6, 10)});
    EXPECT_TRUE(RunPickedFragmentsCommand(doc, picked, cmCopyPickedFragments, actions));
    EXPECT_EQ(ran, std::vector<int32_t>{3340});
    ASSERT_EQ(doc.Selection->GetCount(), 1);
    EXPECT_TRUE(SameRange(doc.Selection->GetItem(0), R(0, 6, 10))) << "copy keeps the selection";

    EXPECT_TRUE(RunPickedFragmentsCommand(doc, picked, cmSelectPickedFragments, actions));
    ASSERT_EQ(doc.Selection->GetCount(), 1);
    EXPECT_TRUE(SameRange(doc.Selection->GetItem(0), R(0, 11, 16)));
    // The caret goes to the start of the picked fragment; SelectRanges had left it at 10.
    EXPECT_EQ(doc.Caret.Offset, 11);

    EXPECT_TRUE(RunPickedFragmentsCommand(doc, picked, cmDeletePickedFragments, actions));
    EXPECT_EQ(Story(), "alpha beta  delta");

    // The first fragment alone is unlocked; a pick of no fragment disables the command.
    doc.Undo(true);
    const std::vector<TSelFragment> first{listed.Fragments[0]};
    EXPECT_TRUE(RunPickedFragmentsCommand(doc, first, cmUnlockPickedFragments, actions));
    // The lock marks are read from the field index, so it is rebuilt first to reflect the
    // unlocking.
    doc.RebuildFieldIndex();
    ASSERT_EQ(doc.FieldIndex.LockMarks.size(), 1u);
    EXPECT_EQ(doc.FieldIndex.LockMarks[0]->Start.Offset, 11);
    EXPECT_FALSE(PickedFragmentsCommandEnabled(doc, first, cmUnlockPickedFragments));
}

TEST_F(SelectionPageTest, AFragmentThatTookAPickedOnesPlaceIsNotActedOn) {
    Para("bbbbb ccccc");
    Lock({R(0, 0, 5), R(0, 6, 11)});
    const TSelPageContent listed = BuildSelectionPage(doc);
    ASSERT_EQ(listed.Fragments.size(), 2u);
    const std::vector<TSelFragment> picked{listed.Fragments[0]};
    // "bbbbb " goes, and "ccccc" stands where the picked fragment stood.
    Delete({0, 0}, {0, 6});
    const TSelPageContent now = BuildSelectionPage(doc);
    ASSERT_EQ(now.Fragments.size(), 1u);
    // Both ranges are 0 to 5, so a check by position alone would accept the pick and delete
    // "ccccc". Something more, such as the text, has to tell the two apart.
    ASSERT_TRUE(SameRange(now.Fragments[0].Range, picked[0].Range));
    TSelPageActions actions;
    actions.RunCommand = [&](int32_t) { ADD_FAILURE() << "ran on another fragment"; };
    EXPECT_FALSE(RunPickedFragmentsCommand(doc, picked, cmDeletePickedFragments, actions));
    EXPECT_EQ(Story(), "ccccc");
}

} // namespace selection_page_test
} // namespace vel::test
