// The Control Board's bookmarks and index entries pages in a real main window on the
// offscreen platform: searching the bookmarks as the user types, deleting three rows with the
// Delete key or the page command and getting them back with one undo, renaming a bookmark a
// link points to, and a refresh at a caret move that takes nothing from the document.

#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Field.h"
#include "engine/model/FieldIndex.h"
#include "engine/ops/Operation.h"
#include "panels/BookmarkPage.h"
#include "panels/PanelServices.h"
#include "panels/gui/BookmarkPanel.h"
#include "panels/gui/IndexPanel.h"
#include "shell/Command.h"
#include "shell/ControlBoard.h"
#include "shell/DocDisp.h"
#include "shell/gui/CommandBar.h"
#include "shell/gui/ControlBoard.h"
#include "shell/gui/MainForm.h"
#include "tests/shell/gui/OpenDocumentFixture.h"

#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

namespace vel {
namespace {

using namespace vel::test;

// Drives the board's pages through the running program: each test adds bookmarks or index entries
// with document operations, brings up a page, then sends it keys or runs its numbered commands. A
// list follows the document only when it is refreshed, so the tests call Refresh after an edit
// before they read rows; some leave that call out to catch a row whose field is gone. The rename
// and entry dialogs are replaced by panel services that answer at once. The two constants are
// offsets from the first page button's command and also indexes into the board's page array.
constexpr int32_t kBookmarksBoardPage = 1, kIndexBoardPage = 2;

// The tests address words by offset, end exclusive: apple 0-5, apricot 6-13, banana 14-20, elan
// 21-25, grape 26-31, and "see" is 0-3 in the second paragraph. Changing a word here shifts the
// offsets used throughout the tests.
constexpr const char* kPlainRtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\n"
                                  "\\pard\\plain apple apricot banana elan grape\\par\n"
                                  "\\pard\\plain see the fruit here\\par}\n";

// The rename dialog answered by the test.
class TRenameAnswer : public TRecordingPanelServices {
public:
    std::u16string NewName;
    // Set NewName before the command runs. The call is recorded in Requests, so an empty list
    // proves that the command never got as far as asking for a name.
    bool EditBookmarkName(TDoc&, std::u16string& name) override {
        Requests.emplace_back("EditBookmarkName");
        name = NewName;
        return true;
    }
};

// The index entry dialog answered by the test.
class TEntryAnswer : public TRecordingPanelServices {
public:
    std::u16string NewInstruction;
    bool EditIndexEntryInstruction(TDoc&, std::u16string& instruction) override {
        Requests.push_back("EditIndexEntryInstruction");
        // The whole field instruction is replaced, switches included, so NewInstruction must be a
        // complete XE instruction and not just the entry's text.
        instruction = NewInstruction;
        return true;
    }
};

class BookmarkIndexPagesGuiTest : public TOpenDocumentProgramTest {
protected:
    void SetUp() override {
        PrepareProgram("fruit.rtf", kPlainRtf);
        savedFlags_ = Options().Internal.InternalFlags;
        // Turned off so that the row numbers used below do not depend on a setting left by an
        // earlier run. The whole flag word was saved first, and TearDown puts it back.
        Options().Internal.InternalFlags &= ~static_cast<int32_t>(kBookmarksByNameFlag);
    }
    void TearDown() override {
        Options().Internal.InternalFlags = savedFlags_;
        // The answering services are locals of the test bodies, so the pointer to them is dropped
        // here. It does no harm in the tests that install none.
        SetPanelServices(nullptr);
        TInProcessProgramTest::TearDown();
    }
    // Finds the page's button by its command number, clicks it as a user would, and returns the
    // first T inside that page. The result is null when the form has no board or the page holds no
    // such panel, so callers check it before use.
    template <class T> static T* ShowPage(TMainForm& form, int32_t index) {
        TControlBoard* board = form.ControlBoard;
        if (!board) return nullptr;
        for (QObject* child : board->PageBar->children())
            if (auto* button = dynamic_cast<TCommandBarButton*>(child);
                button && button->Command == cmFirstBoardPageButton + index)
                board->PageButtonClick(*button);
        return board->Pages[index]->findChild<T*>();
    }
    // Bookmarks around the words of the first paragraph, as the New bookmark command makes
    // them.
    static void AddBookmark(TDoc& doc, int32_t from, int32_t to, std::u16string name) {
        // The bookmark takes its range from the selection, which is cleared afterwards so that the
        // next step starts without one. A failed ASSERT in this helper or in AddEntry leaves only
        // the helper; the test itself goes on.
        doc.SetSelection(0, from, 0, to, 0);
        ASSERT_EQ(doc.Perform(otInsertBookmarks, {&name}), TPerformResult::Done);
        doc.ClearSelection(0);
    }
    static void AddEntry(TDoc& doc, int32_t at, std::u16string instruction) {
        doc.SetCaretPosition({0, at, 0, 0}, TDoc::cpClearSelection);
        ASSERT_EQ(doc.Perform(otMarkIndexEntry, {&instruction}), TPerformResult::Done);
    }
    static void Type(QWidget& list, const QString& text) {
        // The key code is 0 and only the text is filled in, so the list has to search by the
        // character typed. That also lets a test type letters for which Qt has no simple key
        // constant at hand.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QApplication::sendEvent(&list, &press);
    }
    static void Key(QWidget& list, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&list, &press);
    }
    // Gives an empty name when no row is current or when the current line has no entry in Rows(),
    // so comparisons fail cleanly instead of reading past the end.
    static std::u16string CurrentName(const TBookmarkPanel& page) {
        const int row = page.currentRow();
        return row >= 0 && row < static_cast<int>(page.Rows().size())
                   ? page.Rows()[static_cast<size_t>(row)].Name
                   : std::u16string();
    }
    static int32_t BookmarkCount(TDoc& doc) {
        // The index is rebuilt first so that the count reflects the text as it is now. It comes
        // from the document and not from the list, which may still show older rows.
        doc.RebuildFieldIndex();
        return static_cast<int32_t>(doc.FieldIndex.BookmarkNames.size());
    }

    int32_t savedFlags_ = 0;
};

TEST_F(BookmarkIndexPagesGuiTest, TypingSearchesTheBookmarksAndRestartsWithANewLetter) {
    RunWith([&](TMainForm& form, TDoc& doc) {
        AddBookmark(doc, 0, 5, u"apple");
        AddBookmark(doc, 6, 13, u"apricot");
        AddBookmark(doc, 14, 20, u"banana");
        AddBookmark(doc, 21, 25, u"\u00C9lan");
        auto* page = ShowPage<TBookmarkPanel>(form, kBookmarksBoardPage);
        ASSERT_NE(page, nullptr) << "the page itself, not a line saying it comes later";
        page->Refresh();
        ASSERT_EQ(page->count(), 4);
        EXPECT_TRUE(page->isEnabled());

        // Each letter narrows the search: "a" and "ap" still fit apple, and only the "r" moves the
        // highlight on to apricot.
        Type(*page, "a");
        Type(*page, "p");
        Type(*page, "r");
        EXPECT_EQ(page->TypeAheadText(), u"apr");
        EXPECT_EQ(CurrentName(*page), u"apricot");
        Type(*page, "b");
        EXPECT_EQ(page->TypeAheadText(), u"b") << "no name begins with \"aprb\"";
        EXPECT_EQ(CurrentName(*page), u"banana");
        // "b" followed by this letter fits no name either, so the search starts again with the
        // letter alone and finds the last row.
        Type(*page, QString::fromUtf16(u"\u00E9"));
        EXPECT_EQ(CurrentName(*page), u"\u00C9lan") << "letters beyond ASCII, any case";
        // An arrow key drops the search text but still does its usual work: the highlight goes
        // from row 3 up to row 2.
        Key(*page, Qt::Key_Up);
        EXPECT_TRUE(page->TypeAheadText().empty());
        EXPECT_EQ(CurrentName(*page), u"banana");
    });
}

TEST_F(BookmarkIndexPagesGuiTest, ThreeBookmarksDeletedWithTheDeleteKeyComeBackWithOneUndo) {
    RunWith([&](TMainForm& form, TDoc& doc) {
        AddBookmark(doc, 0, 5, u"apple");
        AddBookmark(doc, 6, 13, u"apricot");
        AddBookmark(doc, 14, 20, u"banana");
        AddBookmark(doc, 21, 25, u"elan");
        auto* page = ShowPage<TBookmarkPanel>(form, kBookmarksBoardPage);
        ASSERT_NE(page, nullptr);
        page->Refresh();
        ASSERT_EQ(page->count(), 4);
        page->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
        page->setCurrentRow(2, QItemSelectionModel::Select);
        page->setCurrentRow(3, QItemSelectionModel::Select);
        page->setCurrentRow(1, QItemSelectionModel::Select);
        ASSERT_EQ(page->SelectedCount(), 4);
        // Deselecting row 1 leaves it the current row, so the next line moves the current row to
        // 2, which is selected. The selection is then 0, 2 and 3, with a gap, and a delete that
        // treated it as one run of rows would take apricot too.
        page->item(1)->setSelected(false);
        page->setCurrentRow(2, QItemSelectionModel::Select);
        ASSERT_EQ(page->SelectedCount(), 3);
        Key(*page, Qt::Key_Delete);
        EXPECT_EQ(BookmarkCount(doc), 1);
        page->Refresh();
        ASSERT_EQ(page->count(), 1);
        EXPECT_EQ(CurrentName(*page), u"apricot");

        doc.Undo(true);
        page->Refresh();
        EXPECT_EQ(BookmarkCount(doc), 4) << "one undo brings the three back";
        EXPECT_EQ(page->count(), 4);
        // Apricot was row 0 while it stood alone and is row 1 again after the undo, so the
        // highlight has to follow the bookmark and not the row number.
        EXPECT_EQ(CurrentName(*page), u"apricot") << "the highlighted bookmark stays";

        // The last bookmarks deleted: the single greyed line.
        page->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
        for (int row = 1; row < 4; ++row)
            page->item(row)->setSelected(true);
        ASSERT_EQ(page->SelectedCount(), 4);
        ASSERT_TRUE(GetCommandManager().Execute(4533));
        page->Refresh();
        // count() includes the placeholder line, so 1 here does not mean that a bookmark is left;
        // the text and the disabled state tell the two apart.
        EXPECT_EQ(page->count(), 1);
        EXPECT_EQ(page->item(0)->text(), QString::fromUtf16(kNoBookmarkRow));
        EXPECT_FALSE(page->isEnabled());
    });
}

// A bookmark clicked on the page stays highlighted until the caret moves; then the page
// shows the bookmark at the caret. A hover preview moves nothing.
TEST_F(BookmarkIndexPagesGuiTest, AClickedBookmarkGivesWayToTheOneAtTheCaret) {
    RunWith([&](TMainForm& form, TDoc& doc) {
        AddBookmark(doc, 0, 5, u"apple");
        AddBookmark(doc, 14, 20, u"banana");
        AddBookmark(doc, 26, 31, u"grape");
        // Offset 1 lies inside apple, so the first refresh has a bookmark at the caret to
        // highlight.
        doc.SetCaretPosition({0, 1, 0, 0}, TDoc::cpClearSelection);
        auto* page = ShowPage<TBookmarkPanel>(form, kBookmarksBoardPage);
        ASSERT_NE(page, nullptr);
        page->Refresh();
        ASSERT_EQ(CurrentName(*page), u"apple");
        page->setCurrentRow(2, QItemSelectionModel::ClearAndSelect);
        page->Refresh();
        EXPECT_EQ(CurrentName(*page), u"grape");
        TField* grape = doc.FindBookmark(u"grape");
        ASSERT_NE(grape, nullptr);
        // Picking a row stores the bookmark's handle in the document, and the refresh above, with
        // the caret unmoved, keeps that choice.
        EXPECT_EQ(doc.PanelItems.Bookmark, grape->Handle());

        // The flag has to be on while the selection changes. The range 14-20 is exactly banana, so
        // without it the page would be expected to leave grape.
        doc.PushFlagOn(flKeepPanelItems); // as a hover preview does
        doc.SetSelection(0, 14, 0, 20, 0);
        doc.PopFlag();
        page->Refresh();
        EXPECT_EQ(CurrentName(*page), u"grape");

        doc.SetCaretPosition({0, 16, 0, 0}, TDoc::cpClearSelection);
        page->Refresh();
        EXPECT_EQ(CurrentName(*page), u"banana");
    });
}

TEST_F(BookmarkIndexPagesGuiTest, RenamingABookmarkALinkPointsToUpdatesTheLink) {
    TRenameAnswer answers;
    answers.NewName = u"Fruit_basket";
    RunWith([&](TMainForm& form, TDoc& doc) {
        SetPanelServices(&answers);
        AddBookmark(doc, 0, 5, u"apple");
        doc.SetSelection(1, 0, 1, 3, 0);
        std::u16string link = u"HYPERLINK \\l \"apple\"";
        std::u16string none;
        ASSERT_EQ(doc.Perform(otInsertHyperlink, {&link, &none}), TPerformResult::Done);
        doc.ClearSelection(0);
        auto* page = ShowPage<TBookmarkPanel>(form, kBookmarksBoardPage);
        ASSERT_NE(page, nullptr);
        page->Refresh();
        page->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
        // The answer is queued beforehand because the command runs to its end, message box
        // included, before Execute returns.
        Box.Answers = {mrYes};
        const size_t steps = doc.UndoList.size();
        ASSERT_TRUE(GetCommandManager().Execute(4532));
        EXPECT_EQ(answers.Requests.back(), "EditBookmarkName");
        EXPECT_EQ(doc.UndoList.size(), steps + 2) << "the rename, then the links";
        // The name is looked up in lower case although the bookmark became "Fruit_basket": links
        // are matched to bookmarks without regard to case.
        EXPECT_EQ(LinksToBookmark(doc, u"fruit_basket").size(), 1u);
        page->Refresh();
        EXPECT_EQ(CurrentName(*page), u"Fruit_basket");
    });
}

TEST_F(BookmarkIndexPagesGuiTest, ACommandOnARowAnUndoEmptiedOnlyRefreshesThePage) {
    TRenameAnswer answers;
    answers.NewName = u"renamed";
    RunWith([&](TMainForm& form, TDoc& doc) {
        SetPanelServices(&answers);
        AddBookmark(doc, 0, 5, u"apple");
        AddBookmark(doc, 14, 20, u"banana");
        auto* page = ShowPage<TBookmarkPanel>(form, kBookmarksBoardPage);
        ASSERT_NE(page, nullptr);
        page->Refresh();
        ASSERT_EQ(page->count(), 2);
        page->setCurrentRow(1, QItemSelectionModel::ClearAndSelect);
        doc.Undo(false); // banana leaves the text; the page has not seen it yet
        ASSERT_EQ(page->count(), 2);
        GetCommandManager().Execute(4532);
        EXPECT_TRUE(answers.Requests.empty()) << "no dialog for a bookmark that is gone";
        // The test has not called Refresh since the undo, so the drop from two rows to one is the
        // command's own doing.
        EXPECT_EQ(page->count(), 1);
        AddBookmark(doc, 6, 13, u"apricot");
        page->Refresh();
        ASSERT_EQ(page->count(), 2);
        page->setCurrentRow(1, QItemSelectionModel::ClearAndSelect);
        ASSERT_EQ(CurrentName(*page), u"apricot");
        doc.Undo(false); // apricot leaves the text
        ASSERT_EQ(page->count(), 2);
        GetCommandManager().Execute(4533);
        // Row 1 was stale when the delete command ran. Falling back to a neighbouring row would
        // have removed apple, the one bookmark left.
        EXPECT_EQ(BookmarkCount(doc), 1) << "apple is not deleted in its place";
        EXPECT_EQ(page->count(), 1);
    });
}

TEST_F(BookmarkIndexPagesGuiTest, ThreeIndexEntriesDeletedComeBackWithOneUndo) {
    RunWith([&](TMainForm& form, TDoc& doc) {
        AddEntry(doc, 5, u"XE \"apple\"");
        AddEntry(doc, 13, u"XE \"apricot\" \\b");
        AddEntry(doc, 20, u"XE \"banana\"");
        AddEntry(doc, 25, u"XE \"elan\"");
        auto* page = ShowPage<TIndexPanel>(form, kIndexBoardPage);
        ASSERT_NE(page, nullptr);
        page->Refresh();
        ASSERT_EQ(page->count(), 4);
        // A switch in the instruction shows up as a note after the entry's text, set off by a
        // carriage return: \b becomes "(bold)".
        EXPECT_EQ(page->RowTexts()[1], u"apricot\r(bold)");
        page->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
        page->item(1)->setSelected(true);
        page->item(2)->setSelected(true);
        const size_t steps = doc.UndoList.size();
        ASSERT_TRUE(GetCommandManager().Execute(5310));
        page->Refresh();
        ASSERT_EQ(page->count(), 1);
        EXPECT_EQ(page->RowTexts()[0], u"elan");
        // Three entries go but the undo list grows by one, which is why a single undo can restore
        // them all.
        EXPECT_EQ(doc.UndoList.size(), steps + 1);
        doc.Undo(true);
        page->Refresh();
        EXPECT_EQ(page->count(), 4);

        // Go to: the caret (elsewhere when the row is picked) to the start of the entry's field.
        doc.SetCaretPosition({1, 0, 0, 0}, TDoc::cpClearSelection);
        page->Refresh();
        page->setCurrentRow(2, QItemSelectionModel::ClearAndSelect);
        // The undo has restored all four entries, so row 2 is banana again. Its field is looked up
        // before the command runs, to have something to compare the caret with.
        TField* banana = IndexEntryOfRow(doc, page->Rows()[2]);
        ASSERT_NE(banana, nullptr);
        ASSERT_TRUE(GetCommandManager().Execute(5320));
        EXPECT_EQ(ComparePositions(doc.Caret, banana->Start), 0);
        EXPECT_EQ(doc.FieldIndex.CurrentIndexEntry, banana->Handle());
    });
}

TEST_F(BookmarkIndexPagesGuiTest, EditingAnEntryIsOneUndoStepAndKeepsItCurrent) {
    TEntryAnswer answers;
    answers.NewInstruction = u"XE \"apple:green\" \\t \"See fruit\"";
    RunWith([&](TMainForm& form, TDoc& doc) {
        SetPanelServices(&answers);
        AddEntry(doc, 5, u"XE \"apple\"");
        AddEntry(doc, 13, u"XE \"banana\"");
        auto* page = ShowPage<TIndexPanel>(form, kIndexBoardPage);
        ASSERT_NE(page, nullptr);
        page->Refresh();
        page->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
        const size_t steps = doc.UndoList.size();
        ASSERT_TRUE(GetCommandManager().Execute(5305));
        EXPECT_EQ(answers.Requests.back(), "EditIndexEntryInstruction");
        EXPECT_EQ(doc.UndoList.size(), steps + 1);
        page->Refresh();
        ASSERT_EQ(page->count(), 2);
        // The row is read at the page's current position, so this also checks that the edited
        // entry stayed highlighted under its new text.
        EXPECT_EQ(page->RowTexts()[static_cast<size_t>(page->currentRow())],
                  u"apple:green\r(cross-reference: \"See fruit\")");
        doc.Undo(true);
        page->Refresh();
        EXPECT_EQ(page->RowTexts()[0], u"apple");
    });
}

TEST_F(BookmarkIndexPagesGuiTest, ANameTooWideForTheListShowsWholeAsAHint) {
    RunWith([&](TMainForm& form, TDoc& doc) {
        AddBookmark(doc, 0, 5, u"a");
        AddBookmark(doc, 6, 13, u"a_very_long_bookmark_name_that_cannot_fit_here");
        auto* page = ShowPage<TBookmarkPanel>(form, kBookmarksBoardPage);
        ASSERT_NE(page, nullptr);
        page->Refresh();
        // Made narrow so that the long name cannot fit while "a" still does; a hint is expected
        // only for the name that is cut off.
        page->resize(120, 200);
        EXPECT_TRUE(page->HintAt(page->visualItemRect(page->item(0)).center()).isEmpty());
        EXPECT_EQ(page->HintAt(page->visualItemRect(page->item(1)).center()),
                  "a_very_long_bookmark_name_that_cannot_fit_here");
    });
}

TEST_F(BookmarkIndexPagesGuiTest, ACaretMoveTakesNoRowsFromTheDocument) {
    RunWith([&](TMainForm& form, TDoc& doc) {
        AddBookmark(doc, 0, 5, u"apple");
        AddBookmark(doc, 14, 20, u"banana");
        AddEntry(doc, 13, u"XE \"apricot\"");
        auto* bookmarks = ShowPage<TBookmarkPanel>(form, kBookmarksBoardPage);
        ASSERT_NE(bookmarks, nullptr);
        bookmarks->Refresh();
        auto* entries = ShowPage<TIndexPanel>(form, kIndexBoardPage);
        ASSERT_NE(entries, nullptr);
        entries->Refresh();
        // Taken after the first refresh, so building the rows initially is not counted.
        const int32_t bookmarkBuilds = bookmarks->RowBuilds();
        const int32_t entryBuilds = entries->RowBuilds();
        // The offsets run from apple through the gap into banana, so the bookmark at the caret
        // changes on the way while the set of rows stays the same.
        for (int32_t offset = 0; offset < 20; ++offset) {
            doc.SetCaretPosition({0, offset, 0, 0}, TDoc::cpClearSelection);
            bookmarks->Refresh();
            entries->Refresh();
        }
        EXPECT_EQ(bookmarks->RowBuilds(), bookmarkBuilds);
        EXPECT_EQ(entries->RowBuilds(), entryBuilds);
        AddBookmark(doc, 6, 13, u"apricot");
        bookmarks->Refresh();
        // A real change to the document must cause exactly one rebuild. This also shows that the
        // counter works, so the equal counts above mean something.
        EXPECT_EQ(bookmarks->RowBuilds(), bookmarkBuilds + 1);
        EXPECT_EQ(bookmarks->count(), 3);
    });
}

} // namespace
} // namespace vel
