// The headless side of the Control Board's heading, bookmarks and index entries pages: the
// heading list and when it is rebuilt, the rows and highlighted row of the two list pages,
// the type-ahead search, the row current after a deletion, and the page commands' document
// changes, each undone in one step.

#include "engine/model/FieldCodes.h"
#include "engine/model/FieldIndex.h"
#include "engine/model/Paragraph.h"
#include "panels/BookmarkPage.h"
#include "panels/DocMapItems.h"
#include "panels/IndexPage.h"
#include "tests/engine/EditFixture.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

namespace vel::test {
namespace board_list_pages_test {

// Runs the list pages' functions on a small document and compares the rows, texts and row numbers
// they return with expected ones. A test builds paragraphs and fields, asks for the rows, then
// moves the caret or edits and asks again. Where a command changes the document, ModelDump is
// taken before it and compared again after Undo, so anything left behind shows up. Questions a
// command asks are answered from box.Answers and recorded in box.Asked, so a test must queue its
// answers before it calls the command.
class BoardListPagesTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        doc.ViewMode = 0;
        SetMessageBoxService(&box);
    }
    // The service points at a member of this fixture, so it is cleared before the fixture goes; a
    // later test would otherwise reach a destroyed box.
    void TearDown() override {
        SetMessageBoxService(nullptr);
        EditTest::TearDown();
    }
    TPar* Heading(std::string_view text, int32_t level = 0) {
        TParFormat format = DefaultParFormat;
        format[paOutlineLevel] = level;
        return Para(text, format);
    }
    std::vector<std::u16string> Names(const std::vector<TBookmarkRow>& rows) {
        std::vector<std::u16string> names;
        for (const TBookmarkRow& r : rows)
            names.push_back(r.Name);
        return names;
    }
    // Start and end mark go in at the same offset, so the entry encloses no text. The marks are
    // inserted directly, which is why the index entries are then declared invalid: a list gathered
    // earlier would lack this one.
    TField* Entry(int32_t paragraph, int32_t at, std::u16string instruction) {
        TField* f = doc.AddField(std::make_unique<TField>(fkField, ftXE, &doc));
        f->Instruction = std::move(instruction);
        InsertMarks(paragraph, at, at, f);
        doc.FieldIndex.IndexEntriesValid = false;
        return f;
    }
    TRecordingMessageBox box;
};

using Names16 = std::vector<std::u16string>;

// The limit is 128 UTF-16 units. With 127 letters before a surrogate pair, unit 128 would be the
// pair's first half, so the whole pair is dropped and 127 remain. The last case shows that cutting
// comes before trimming: 2 spaces and 130 letters are cut to 128 units, and losing the spaces
// leaves 126.
TEST_F(BoardListPagesTest, HeadingTextsAreCutAtACharacterBoundaryAndNeverEmpty) {
    struct Case {
        std::u16string text, shown;
    } cases[] = {
        {std::u16string(200, u'h'), std::u16string(128, u'h')},
        {std::u16string(127, u'h'), std::u16string(127, u'h')},
        {u"", u"_textless heading_"},
        {std::u16string(127, u'a') + u"\xD83D\xDE00" + u"tail", std::u16string(127, u'a')},
        {u"  " + std::u16string(130, u'x'), std::u16string(126, u'x')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DocMapItemText(c.text), c.shown) << c.text.size();
}

TEST_F(BoardListPagesTest, HeadingListIsRebuiltOnlyAfterAChangeAndKeepsUneditedState) {
    Heading(std::string(200, 'H'));
    Para("body text");
    Heading("", 1);
    Heading("Second", 0);
    TDocMapList list;
    ASSERT_TRUE(BuildDocMapItems(doc, list));
    ASSERT_EQ(list.Items.size(), 3u);
    EXPECT_EQ(list.Items[0].Text, std::u16string(128, u'H'));
    EXPECT_EQ(list.Items[1].Text, u"_textless heading_");
    EXPECT_EQ(list.Items[1].Level, 1);
    EXPECT_EQ(list.Items[2].Paragraph, 3);
    // The 7 in each item and the 42 in the list are planted to tell kept state from rebuilt state.
    // After the edit below, only the item whose heading changed may lose its 7.
    for (TDocMapItem& item : list.Items)
        item.State[0] = 7;
    list.Words[0] = 42;

    EXPECT_FALSE(BuildDocMapItems(doc, list)) << "nothing changed";
    // Paragraph 3, offset 2, is also where the typing below lands, between "Se" and "cond".
    doc.Caret = {3, 2, 0, 0};
    EXPECT_FALSE(BuildDocMapItems(doc, list)) << "a caret move is no change";

    Type("X"); // "SeXcond"
    ASSERT_TRUE(BuildDocMapItems(doc, list));
    EXPECT_EQ(list.Items[2].Text, u"SeXcond");
    EXPECT_EQ(list.Items[2].State[0], 0) << "the edited heading starts afresh";
    EXPECT_EQ(list.Items[0].State[0], 7);
    EXPECT_EQ(list.Items[1].State[0], 7);
    EXPECT_EQ(list.Words[0], 42u);
}

// The bookmarks are added out of order on purpose. Unsorted rows come in text order (offsets 0, 6,
// 17); sorted rows ignore letter case, since a plain code comparison would put "Beta" before
// "alpha".
TEST_F(BoardListPagesTest, BookmarkRowsFollowTheSortAndTheCaretPicksTheHighlightedRow) {
    Para("alpha beta gamma delta");
    TField* b = Bookmark(0, 6, 10, u"zeta");
    TField* a = Bookmark(0, 0, 5, u"Beta");
    TField* c = Bookmark(0, 17, 22, u"alpha");
    EXPECT_EQ(Names(BuildBookmarkRows(doc, false)), (Names16{u"Beta", u"zeta", u"alpha"}));
    const std::vector<TBookmarkRow> rows = BuildBookmarkRows(doc, true);
    EXPECT_EQ(Names(rows), (Names16{u"alpha", u"Beta", u"zeta"}));

    // A handle names the row outright: zeta is row 2 of the sorted list, and the list need not be
    // repositioned. Without a handle the caret decides and Reposition is set.
    EXPECT_EQ(HighlightedBookmarkRow(doc, rows, b->Handle()).Row, 2);
    EXPECT_FALSE(HighlightedBookmarkRow(doc, rows, b->Handle()).Reposition);
    struct Case {
        int32_t caret, row;
    } cases[] = {{0, 1}, {8, 2}, {16, 2}, {17, 0}, {22, 0}};
    // Offsets 0 and 8 lie inside Beta and zeta. Offset 16 lies in no bookmark, and zeta, which
    // ended at 10, wins over alpha, which starts at 17, so the one before the caret is preferred.
    // Both ends of alpha, 17 and 22, count as inside it.
    for (const Case& k : cases) {
        doc.Caret = {0, k.caret, 0, 0};
        const THighlightedRow h = HighlightedBookmarkRow(doc, rows, NO_HANDLE);
        EXPECT_EQ(h.Row, k.row) << k.caret;
        EXPECT_TRUE(h.Reposition);
    }
    (void)a;
    (void)c;
}

// A highlighted row already in view leaves the top alone, one above becomes the top, and one below
// becomes the last visible row: row 12 with 10 visible gives 12 - 10 + 1 = 3. A stored top may
// also be complemented, and ~4 then acts as 4: row 6 is in view and the top is 4, while row 20
// gives 11.
TEST_F(BoardListPagesTest, TopRowKeepsTheHighlightedRowInView) {
    struct Case {
        int32_t stored, h, visible, top;
    } cases[] = {
        {0, 3, 10, 0}, {5, 3, 10, 3}, {0, 12, 10, 3}, {~4, 20, 10, 11}, {~4, 6, 10, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RepositionedTopRow(c.stored, c.h, c.visible), c.top) << c.stored << " " << c.h;
}

// The result uses the numbering from before the deletion. With rows 1 and 2 of four deleted the
// answer is 3, although that row will then stand at 1. The next surviving row is preferred, then
// the nearest before, and -1 means no row is left.
TEST_F(BoardListPagesTest, CurrentRowAfterDeletions) {
    struct Case {
        std::vector<bool> selected;
        int32_t current;
        bool fromCurrent;
        int32_t next;
    } cases[] = {
        {{false, true, true, false}, 1, false, 3},
        {{false, true, true, true}, 1, false, 0}, // the last rows: the nearest before
        {{true, true, true}, 1, false, -1},       // all of them
        {{false, true, false}, 1, true, 2},
        {{false, false, true, true}, 2, true, 1},
        {{true, false, false}, 0, false, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RowAfterDeletion(c.selected, c.current, c.fromCurrent), c.next) << c.current;
}

TEST_F(BoardListPagesTest, TypeAheadExtendsOrRestartsTheSearchInUnicode) {
    const std::vector<std::u16string> rows = {u"apple", u"Abend", u"\u00E9t\u00E9", u"\u00C9cole",
                                              u"beta"};
    struct Case {
        std::u16string text, typed;
        int32_t selected;
        std::u16string after;
        int32_t found;
        bool select;
    } cases[] = {
        {u"", u"a", -1, u"a", 0, true},
        {u"a", u"b", 0, u"ab", 1, true},
        {u"ab", u"x", 1, u"x", -1, false},  // nothing begins with "abx" nor "x"
        {u"ab", u"e", 1, u"abe", 1, false}, // already selected
        {u"a", u"e", 1, u"e", -1, false},
        {u"", u"\u00C9", -1, u"\u00C9", 2, true}, // case-insensitive beyond ASCII
        {u"\u00C9", u"c", 2, u"\u00C9c", 3, true},
        {u"", u"B", 4, u"B", 4, false}, // "beta" is selected and begins with "B"
    };
    for (const Case& c : cases) {
        const TTypeAheadResult r = TypeAhead(rows, c.text, c.typed, c.selected);
        EXPECT_EQ(r.Text, c.after) << c.text.size();
        EXPECT_EQ(r.Found, c.found);
        EXPECT_EQ(r.Select, c.select);
    }
}

// The first link spells its target "old", so targets are matched without regard to case. The
// rename and the link update are separate undo steps, hence the two Undo calls: the first restores
// both links while the bookmark keeps its new name, the second restores the name.
TEST_F(BoardListPagesTest, RenamingUpdatesTheLinksAsOneMoreUndoStep) {
    Para("target one two three");
    TField* mark = Bookmark(0, 0, 6, u"Old");
    Hyperlink(0, 7, 10, u"HYPERLINK \\l \"old\" \\o \"tip\"");
    Hyperlink(0, 11, 14, u"HYPERLINK \\l \"Old\"");
    Hyperlink(0, 15, 20, u"HYPERLINK \"http://x.org\" \\l \"Old\"");
    const std::string before = ModelDump(doc);
    box.Answers.push_back(mrYes);
    ASSERT_TRUE(RenameBookmark(doc, mark, u"New_name"));
    EXPECT_EQ(mark->Instruction, u"New_name");
    const std::vector<TField*> links = LinksToBookmark(doc, u"new_name");
    ASSERT_EQ(links.size(), 2u) << "the link with an address is not a bookmark's";
    // The instruction is rebuilt from its parts, so the screen tip has to survive the change of
    // target.
    EXPECT_EQ(links[0]->Instruction, BuildHyperlinkField(u"", u"New_name", u"tip"));
    EXPECT_TRUE(LinksToBookmark(doc, u"Old").empty());
    doc.Undo(false);
    EXPECT_EQ(LinksToBookmark(doc, u"Old").size(), 2u) << "one undo takes both links back";
    EXPECT_EQ(mark->Instruction, u"New_name");
    doc.Undo(false);
    EXPECT_EQ(ModelDump(doc), before);
}

TEST_F(BoardListPagesTest, DeclinedLinkUpdateLeavesTheLinksAndOffersToSelectThem) {
    Para("target one two three");
    TField* mark = Bookmark(0, 0, 6, u"Old");
    Hyperlink(0, 7, 10, u"HYPERLINK \\l \"Old\"");
    // The first answer declines updating the link, the second declines selecting the links left
    // broken. The rename itself still succeeds.
    box.Answers = {mrNo, mrNo};
    ASSERT_TRUE(RenameBookmark(doc, mark, u"Other"));
    EXPECT_EQ(LinksToBookmark(doc, u"Old").size(), 1u);
    ASSERT_EQ(box.Asked.size(), 2u) << "the update question, then the broken links question";
    EXPECT_NE(box.Asked[1].Text.find("no longer exist"), std::string::npos);
    EXPECT_FALSE(RenameBookmark(doc, mark, u"Other")) << "the same name does nothing";
}

TEST_F(BoardListPagesTest, ThreeBookmarksDeletedAreRestoredByOneUndo) {
    Para("alpha beta gamma delta");
    Bookmark(0, 0, 5, u"a1");
    Bookmark(0, 6, 10, u"b2");
    Bookmark(0, 11, 16, u"c3");
    Bookmark(0, 17, 22, u"d4");
    const std::string before = ModelDump(doc);
    EXPECT_EQ(DeleteBookmarks(doc, {u"a1", u"c3", u"d4"}), 3);
    EXPECT_EQ(Names(BuildBookmarkRows(doc, false)), (Names16{u"b2"}));
    doc.Undo(false);
    EXPECT_EQ(Names(BuildBookmarkRows(doc, false)), (Names16{u"a1", u"b2", u"c3", u"d4"}));
    EXPECT_EQ(ModelDump(doc), before);
}

// Rows can outlive the fields they were built from, so resolving a row has to check that its field
// is still in the text, not merely that the field exists.
TEST_F(BoardListPagesTest, AStaleRowResolvesToNoField) {
    Para("alpha beta");
    Bookmark(0, 0, 5, u"gone");
    const std::vector<TBookmarkRow> rows = BuildBookmarkRows(doc, false);
    ASSERT_EQ(DeleteBookmarks(doc, {u"gone"}), 1);
    // The undo record still holds the field, but it is out of the text.
    EXPECT_EQ(BookmarkOfRow(doc, rows[0]), nullptr);
    doc.Undo(false);
    EXPECT_NE(BookmarkOfRow(doc, rows[0]), nullptr) << "the same field is back";
}

// The details follow a carriage return, and an entry without details gets no second line. Details
// are separated by commas, except that bold and italic together are joined by "&".
TEST_F(BoardListPagesTest, IndexRowsShowTheEntryAndItsDetailsOnASecondLine) {
    struct Case {
        std::u16string instruction, shown;
    } cases[] = {
        {u"XE \"mammals:bears\"", u"mammals:bears"},
        {u"XE \"cats\" \\t \"See dogs\" \\b", u"cats\r(cross-reference: \"See dogs\", bold)"},
        {u"XE \"cats\" \\r \"range\" \\i", u"cats\r(page range - bookmark \"range\", italic)"},
        {u"XE \"cats\" \\b \\i", u"cats\r(bold & italic)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IndexEntryDisplayText(c.instruction), c.shown);
}

TEST_F(BoardListPagesTest, IndexHighlightFollowsTheCaretByPositionAndDeletionIsOneUndo) {
    Para("one two three four five");
    TField* e1 = Entry(0, 3, u"XE \"zebra\"");
    Entry(0, 8, u"XE \"apple\"");
    Entry(0, 14, u"XE \"mango\"");
    const std::string before = ModelDump(doc);
    const int32_t saved = Options().Internal.InternalFlags;
    // With this flag the rows are sorted by entry text: apple, mango, zebra, against the text
    // order zebra at 3, apple at 8, mango at 14.
    Options().Internal.InternalFlags |= INTERNAL_SORT_INDEX_ENTRIES;
    std::vector<TIndexRow> rows = BuildIndexRows(doc);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Display, u"apple");
    // The nearest entry before the caret is highlighted, and the first one after it when none
    // comes before. A handle overrides the caret.
    doc.Caret = {0, 10, 0, 0};
    EXPECT_EQ(HighlightedIndexRow(doc, rows, NO_HANDLE).Row, 0) << "apple, at 8";
    doc.Caret = {0, 1, 0, 0};
    EXPECT_EQ(HighlightedIndexRow(doc, rows, NO_HANDLE).Row, 2) << "zebra, the first after";
    EXPECT_EQ(HighlightedIndexRow(doc, rows, e1->Handle()).Row, 2);
    // The rows are resolved to fields while the entries are still in the text, and all three go to
    // one call so that a single Undo brings them back.
    std::vector<TField*> fields;
    for (const TIndexRow& r : rows)
        fields.push_back(IndexEntryOfRow(doc, r));
    ASSERT_TRUE(DeleteIndexEntries(doc, fields));
    EXPECT_TRUE(BuildIndexRows(doc).empty());
    doc.Undo(false);
    EXPECT_EQ(BuildIndexRows(doc).size(), 3u);
    EXPECT_EQ(ModelDump(doc), before);
    Options().Internal.InternalFlags = saved;
}

} // namespace board_list_pages_test
} // namespace vel::test
