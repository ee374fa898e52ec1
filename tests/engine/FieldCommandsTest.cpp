// Bookmarks, hyperlinks, inserted fields and locked selections made and removed as undoable
// operations; bookmark names proposed from text; bookmarks gone to and hyperlinks followed
// with their history.

#include "engine/ops/FieldCommands.h"
#include "core/Languages.h"
#include "core/Settings.h"
#include "engine/model/FieldCodes.h"
#include "engine/ops/FieldUpdate.h"
#include "tests/engine/EditFixture.h"
#include "ui/MessageBox.h"

namespace vel::test {
namespace {

// Drives the field operations through doc.Perform on small documents and checks the text, the
// field index and the undo state they leave. Most tests build paragraphs, place a selection or
// caret, run an operation and then look its fields up again. The helpers that list fields rebuild
// the index first, because its lists are derived from the marks in the text. Where undo matters, a
// ModelDump taken before the operation must equal the one taken after undoing it. Following links
// and walking bookmarks are checked by the caret, the hyperlink history and what the fake host
// recorded.
class FieldCommands : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        doc.ViewMode = 0;
    }
    // A bookmark at a place, made as the user makes one.
    void Bookmark(std::u16string name, TDocPosition at) {
        // The selection is dropped again and the caret set last, so the bookmark goes in at the
        // single position instead of over a range.
        Select(at.Par, at.Offset, at.Par, at.Offset);
        doc.ClearSelection(0);
        doc.Caret = at;
        // A failed ASSERT here leaves only this helper; the calling test runs on without its
        // bookmark.
        ASSERT_EQ(doc.Perform(otInsertBookmarks, {&name}), TPerformResult::Done);
    }
    // Makes a selection of two separate ranges: SetSingle replaces whatever was selected, then b
    // is inserted behind a at index 1. The caret goes to the end of b before the selection's
    // format is refreshed.
    void SelectTwo(TDocRange a, TDocRange b) {
        doc.Selection->SetSingle(a.Start.Par, a.Start.Offset, a.End.Par, a.End.Offset);
        doc.Selection->Insert(1, b);
        doc.Caret = b.End;
        doc.UpdateSelectionFormat();
    }
    std::vector<std::u16string> BookmarkNames() {
        doc.RebuildFieldIndex();
        std::vector<std::u16string> names;
        for (const TBookmarkName& b : doc.FieldIndex.BookmarkNames)
            names.push_back(b.Name);
        return names;
    }
    // Turns existing text into a link: the empty display string keeps the selected text. The field
    // is then found by its instruction, so each location should be used once per document, or the
    // first link with it is returned. The result of Perform is not checked here; a link that was
    // not made shows up as nullptr.
    TField* NewLink(const std::u16string& location, TDocPosition start, TDocPosition end) {
        Select(start.Par, start.Offset, end.Par, end.Offset);
        std::u16string instruction = BuildHyperlinkField(u"", location, u"");
        std::u16string display;
        doc.Perform(otInsertHyperlink, {&instruction, &display});
        for (TField* f : FieldsOfType(fkField, ftHyperlink))
            if (f->Instruction == instruction) return f;
        return nullptr;
    }
    std::vector<TField*> FieldsOfType(uint8_t kind, uint8_t type) {
        doc.RebuildFieldIndex();
        std::vector<TField*> list;
        for (TField* f : doc.FieldIndex.Fields)
            if (f->Kind == kind && f->Type == type) list.push_back(f);
        return list;
    }
};

TEST_F(FieldCommands, BookmarksOverTwoRangesAreNumberedAndUndoneAsOne) {
    Para("Intro text here");
    Para("More text");
    // Takes the number 2 in advance, so the second range has to skip it and becomes Intro_3, while
    // the first keeps the bare name.
    Bookmark(u"Intro_2", {1, 9});
    SelectTwo({{0, 0}, {0, 5}}, {{1, 0}, {1, 4}});
    const std::string before = ModelDump(doc);
    std::u16string name = u"Intro";
    TField* last = nullptr;
    ASSERT_EQ(doc.Perform(otInsertBookmarks, {&name, &last}), TPerformResult::Done);
    // The names come in text order, not in order of creation: 0.0, 1.0, then the older bookmark at
    // 1.9.
    EXPECT_EQ(BookmarkNames(), (std::vector<std::u16string>{u"Intro", u"Intro_3", u"Intro_2"}));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Instruction, u"Intro_3");
    // A single undo must take away both bookmarks, as they were made by one operation.
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before);

    // Names the user could not have meant are refused.
    for (std::u16string bad : {std::u16string(), std::u16string(u"a\tb")})
        EXPECT_EQ(doc.Perform(otInsertBookmarks, {&bad}), TPerformResult::Nothing);
}

TEST_F(FieldCommands, BookmarkNamesAreProposedFromText) {
    Para("1. Summary of it all");
    Para("");
    Para("\"Quoted\" words");
    // The range covers "1. Summary". The full stop and the space each become an underscore, and
    // another is put in front because the name would otherwise begin with a digit.
    EXPECT_EQ(MakeBookmarkName(doc, {{0, 0}, {0, 10}}), u"_1__Summary");
    EXPECT_EQ(MakeBookmarkName(doc, {{2, 0}, {2, 15}}), u"_Quoted__words");
    Bookmark(u"Bookmark_1", {0, 0});
    doc.Caret = {1, 0};
    // An empty range in an empty paragraph offers no text, so a numbered name is proposed:
    // Bookmark_1 is taken, which gives Bookmark_2.
    EXPECT_EQ(MakeBookmarkName(doc, {{1, 0}, {1, 0}}), u"Bookmark_2");
}

TEST_F(FieldCommands, HyperlinksAreMadeFollowedAndRemoved) {
    Para("See the target below");
    Para("Target paragraph");
    Select(1, 0, 1, 6);
    std::u16string name = u"Dest";
    ASSERT_EQ(doc.Perform(otInsertBookmarks, {&name}), TPerformResult::Done);

    // A selected range without display text keeps its text and becomes the link.
    Select(0, 4, 0, 10);
    // Taken after the bookmark is made, so undoing the link's removal and then its insertion must
    // lead back to exactly this state.
    const std::string before = ModelDump(doc);
    std::u16string instruction = BuildHyperlinkField(u"", u"Dest", u"");
    std::u16string display;
    ASSERT_EQ(doc.Perform(otInsertHyperlink, {&instruction, &display}), TPerformResult::Done);
    std::vector<TField*> links = FieldsOfType(fkField, ftHyperlink);
    ASSERT_EQ(links.size(), 1u);
    TCharFormat format;
    // Offset 5 lies inside the linked range 4..10, so it shows the look the link gave the text.
    doc.GetCharFormatAt({0, 5}, format);
    EXPECT_EQ(format[cfColor], Options().Edit.HLinkColor);
    EXPECT_EQ(format[cfUnderline], Options().Edit.HLinkULine);

    // Following it goes to the bookmark and records it; back returns to the link.
    FollowHyperlink(doc, links[0]);
    EXPECT_EQ(doc.Caret.Par, 1);
    EXPECT_EQ(doc.Caret.Offset, 0);
    EXPECT_EQ(doc.FieldIndex.HyperlinkHistory.size(), 1u);
    EXPECT_TRUE(HyperlinkBack(doc));
    EXPECT_EQ(doc.Caret.Par, 0);
    EXPECT_EQ(doc.Caret.Offset, 4);

    // Removing it gives the text its former underline and colour back.
    doc.Caret = {0, 6};
    doc.ClearSelection(0);
    ASSERT_EQ(doc.Perform(otRemoveHyperlink), TPerformResult::Done);
    EXPECT_TRUE(FieldsOfType(fkField, ftHyperlink).empty());
    doc.GetCharFormatAt({0, 5}, format);
    EXPECT_NE(format[cfColor], Options().Edit.HLinkColor);
    doc.Undo(true);
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before);
}

// Text typed over exactly a hyperlink replaces the link with it: plain text, without the
// link's marks or look. Typing over part of a link, or with the link kept on purpose (the
// addresses shown as the links' text), leaves the link.
TEST_F(FieldCommands, TypingOverExactlyAHyperlinkLeavesPlainText) {
    // The link covers "target", 4..10. Replacing all of it gives "new" without a link; replacing
    // only "tar", 4..7, gives "newget", still linked. The third row repeats the first with the
    // keeping flags on, so the link survives around the new text.
    struct Case {
        TDocRange Selected;
        bool KeepLink;
        const char* Text;
        size_t Links;
    } cases[] = {
        {{{0, 4}, {0, 10}}, false, "See new below", 0},
        {{{0, 4}, {0, 7}}, false, "See newget below", 1},
        {{{0, 4}, {0, 10}}, true, "See new below", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        // The cases share one document, so each starts with no paragraphs and no undo steps from
        // the case before.
        doc.ClearUndoHistory();
        while (doc.ParagraphCount() > 0)
            doc.DeleteParagraph(0);
        Para("See target below");
        ASSERT_NE(NewLink(u"Dest", {0, 4}, {0, 10}), nullptr);
        Select(c.Selected.Start.Par, c.Selected.Start.Offset, c.Selected.End.Par,
               c.Selected.End.Offset);
        // The dump already contains the link, so the undo below has to bring back the link's marks
        // and look as well as the typed-over text.
        const std::string before = ModelDump(doc);
        if (c.KeepLink) {
            doc.PushFlagOn(flKeepReplacedHyperlink);
            doc.PushFlagOn(flKeepSpanningField);
        }
        ASSERT_EQ(Type("new"), TPerformResult::Done);
        // The count must match the two pushes above, or a flag would stay on for the following
        // cases.
        if (c.KeepLink) doc.PopFlags(2);
        EXPECT_EQ(Story(), c.Text);
        EXPECT_EQ(FieldsOfType(fkField, ftHyperlink).size(), c.Links);
        TCharFormat format;
        doc.GetCharFormatAt({0, 5}, format);
        // Offset 5 is inside the typed text in every case, so it has the link colour exactly when
        // the link is still there.
        EXPECT_EQ(format[cfColor] == Options().Edit.HLinkColor, c.Links == 1);
        doc.Undo(true);
        EXPECT_EQ(ModelDump(doc), before) << "undo";
    }
}

TEST_F(FieldCommands, AnAddressOfAHashAndANameGoesToThatBookmark) {
    // How LibreOffice writes a link to a bookmark of the same document.
    Para("link");
    Para("target");
    Bookmark(u"there", {1, 2});
    // The field is registered without marks in the text; following it needs only the instruction.
    // That is written by hand to put the name in the address after a hash, not in a separate
    // location.
    TField* link = doc.AddField(std::make_unique<TField>(fkField, ftHyperlink));
    link->Instruction = u"HYPERLINK \"#there\"";
    host.StatusMessages.clear();
    FollowHyperlink(doc, link);
    EXPECT_EQ(doc.Caret.Par, 1);
    EXPECT_EQ(doc.Caret.Offset, 2);
    EXPECT_TRUE(host.StatusMessages.empty());
    EXPECT_EQ(doc.FieldIndex.HyperlinkHistory.size(), 1u);
}

TEST_F(FieldCommands, LinksOutsideTheDocumentGoThroughTheHost) {
    Para("x");
    // The host decides what may be opened; a link it did not open stays out of the history.
    host.LinksOpen = false;
    for (std::u16string address : {u"javascript:alert(1)", u"file:///bin/sh", u"../../x.desktop"}) {
        SCOPED_TRACE(std::string(address.begin(), address.end()));
        TField* link = doc.AddField(std::make_unique<TField>(fkField, ftHyperlink));
        link->Instruction = BuildHyperlinkField(address, u"", u"");
        host.FollowedLinks.clear();
        FollowHyperlink(doc, link);
        // The host is asked even about addresses it will refuse, and receives each one unchanged
        // as UTF-8.
        EXPECT_EQ(host.FollowedLinks, std::vector<std::string>{WideToUtf8(address)});
        EXPECT_TRUE(doc.FieldIndex.HyperlinkHistory.empty());
    }
    // One it opened goes into the history, with its location.
    host.LinksOpen = true;
    TField* link = doc.AddField(std::make_unique<TField>(fkField, ftHyperlink));
    link->Instruction = BuildHyperlinkField(u"other.rtf", u"part", u"");
    host.FollowedLinks.clear();
    FollowHyperlink(doc, link);
    // Address and location reach the host joined by a hash.
    EXPECT_EQ(host.FollowedLinks, std::vector<std::string>{"other.rtf#part"});
    EXPECT_EQ(doc.FieldIndex.HyperlinkHistory, std::vector<TField*>{link});
}

TEST_F(FieldCommands, BrokenHyperlinksAreFound) {
    Para("one two");
    TField* good = NewLink(u"Here", {0, 0}, {0, 3});
    TField* broken = NewLink(u"Gone", {0, 4}, {0, 7});
    Select(0, 0, 0, 1);
    std::u16string name = u"Here";
    // The bookmark is made after both links, so whether a link is broken depends on the bookmarks
    // present at the time of the search.
    doc.Perform(otInsertBookmarks, {&name});
    EXPECT_EQ(FindBrokenHyperlinks(doc), std::vector<TField*>{broken});
    (void)good;

    // The user is asked; No leaves the selection alone, Yes selects the broken link only.
    TRecordingMessageBox box;
    SetMessageBoxService(&box);
    doc.ClearSelection(0);
    // The answers are used up in order: the first check gets No and returns false, the second gets
    // Yes and returns true.
    box.Answers = {mrNo, mrYes};
    EXPECT_FALSE(CheckBrokenHyperlinks(doc));
    EXPECT_FALSE(doc.HasSelection());
    EXPECT_TRUE(CheckBrokenHyperlinks(doc));
    // The box is a local object, so the service is reset before the assertions that can leave the
    // test early.
    SetMessageBoxService(nullptr);
    ASSERT_EQ(box.Asked.size(), 2u);
    EXPECT_NE(box.Asked[0].Text.find("bookmarks that no longer exist"), std::string::npos);
    ASSERT_TRUE(doc.HasSelection());
    ASSERT_EQ(doc.Selection->GetCount(), 1);
    EXPECT_EQ(doc.Selection->GetItem(0).Start.Offset, 4);
    EXPECT_EQ(doc.Caret.Offset, 0);
}

TEST_F(FieldCommands, BookmarkNavigationWrapsAround) {
    Para("aaaa bbbb cccc");
    for (auto [name, from] : {std::pair{u"A", 0}, std::pair{u"B", 5}, std::pair{u"C", 10}}) {
        Select(0, from, 0, from + 4);
        std::u16string n = name;
        doc.Perform(otInsertBookmarks, {&n});
    }
    doc.ClearSelection(0);
    // The bookmarks cover 0..4, 5..9 and 10..14. From 6, inside B, the next one is C at 10, since
    // B starts before the caret.
    doc.Caret = {0, 6};
    GoToNextBookmark(doc);
    EXPECT_EQ(doc.Caret.Offset, 10);
    GoToNextBookmark(doc);
    EXPECT_EQ(doc.Caret.Offset, 0) << "past the last one, the first";
    GoToPreviousBookmark(doc);
    EXPECT_EQ(doc.Caret.Offset, 10) << "before the first one, the last";
    EXPECT_EQ(doc.FieldIndex.LastVisitedBookmark, u"C");
}

TEST_F(FieldCommands, FieldsOfATypeAreInsertedWithTheirResult) {
    Para("Four words stand here");
    doc.Caret = {0, 21};
    const std::string before = ModelDump(doc);
    TField* field = PerformInsertFieldOfType(doc, 27, u"");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->Instruction, u"NUMWORDS");
    // The caret stood at 21, the end of the text, so the result 4 for the four words follows
    // "here" directly.
    EXPECT_EQ(Story(), "Four words stand here4");
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before) << "insertion and update undo together";
}

TEST_F(FieldCommands, LockingTwiceAddsNothing) {
    Para("alpha beta gamma");
    SelectTwo({{0, 0}, {0, 5}}, {{0, 11}, {0, 16}});
    ASSERT_EQ(doc.Perform(otLockSelection), TPerformResult::Done);
    doc.RebuildFieldIndex();
    EXPECT_EQ(doc.FieldIndex.LockMarks.size(), 2u);
    // Exactly the same ranges are selected again; as both are already locked, the operation
    // reports Nothing.
    SelectTwo({{0, 0}, {0, 5}}, {{0, 11}, {0, 16}});
    EXPECT_EQ(doc.Perform(otLockSelection), TPerformResult::Nothing);
    // A copy of the list is passed, so the operation does not work through the index's own list
    // while removing the marks in it. Given such a list, otLockSelection unlocks instead of
    // locking.
    std::vector<TField*> marks = doc.FieldIndex.LockMarks;
    ASSERT_EQ(doc.Perform(otLockSelection, {&marks}), TPerformResult::Done);
    doc.RebuildFieldIndex();
    EXPECT_TRUE(doc.FieldIndex.LockMarks.empty());
}

} // namespace
} // namespace vel::test
