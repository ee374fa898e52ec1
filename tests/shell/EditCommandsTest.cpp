// The editing commands run through the command manager on a document that keeps undo: typed
// breaks and special characters, the deletions and their undo grouping, copy and cut through
// a clipboard that can fail, the selection commands and the date's case styles.

#include "shell/EditCommands.h"

#include "engine/model/FormatBrush.h"
#include "engine/ops/AutoCorrect.h"
#include "engine/ops/Operation.h"
#include "engine/readers/LoadServices.h"
#include "language/AutocorrectLookupImpl.h"
#include "language/AutocorrectRules.h"
#include "panels/ClipboardManager.h"
#include "panels/PasteClipboard.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "shell/FileCommandDialogs.h"
#include "shell/FontCommands.h"
#include "shell/ParagraphCommands.h"
#include "tests/engine/EditFixture.h"
#include "ui/MessageBox.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <unistd.h>

namespace vel::test {
namespace {

// A clipboard that refuses every write, as a clipboard held by a hung program does.
class TRefusingClipboard : public TMemoryClipboard {
public:
    // The false result is what makes a copy fail; the rest behaves as the memory clipboard does.
    bool SetData(const std::vector<TClipItem>&) override { return false; }
};

// Drives the commands by their numeric ids against the document of the base fixture. The active
// document, message box service and clipboard manager are set through global setters that take
// pointers to members here, so each test has to leave them cleared again.
class EditCommandsTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        SetActiveDocument(&doc);
        RegisterEditCommands(manager);
        SetMessageBoxService(&boxes);
        SetClipboardManager(&clipboard);
    }
    // The pointers are taken back before the members they refer to are destroyed, and before the
    // base fixture tears down its own part.
    void TearDown() override {
        SetClipboardManager(nullptr);
        SetMessageBoxService(nullptr);
        SetActiveDocument(nullptr);
        EditTest::TearDown();
    }
    bool Run(int32_t id) { return manager.Execute(id); }
    std::string Clip(std::string_view format) const {
        std::string out;
        memory.GetData(format, out);
        return out;
    }

    TCommandManager manager;
    TRecordingMessageBox boxes;
    // Must be declared before the clipboard manager, which is built from it: members are
    // initialised in the order of declaration.
    TMemoryClipboard memory;
    TClipboardManager clipboard{memory};
};

TEST_F(EditCommandsTest, TypedBreaksPutAParagraphMarkBeforeAPageBreakOnlyInsideAParagraph) {
    struct Case {
        int32_t id, offset;
        const char* story;
    };
    // Story(): paragraphs joined by '|', special characters as '^'.
    const Case cases[] = {{3000, 2, "ab|cd"},
                          {3001, 2, "ab^cd"},
                          {3002, 2, "ab|^cd"},
                          {3002, 0, "^abcd"},
                          {3022, 2, "ab|^cd"}};
    // The cases share one document. In "abcd" at offset 2, command 3002 first splits the paragraph
    // and then puts its break, giving "ab|^cd"; at offset 0 there is nothing to split off, so only
    // the break appears.
    for (const Case& c : cases) {
        Para("abcd");
        doc.SetCaret(0, c.offset);
        ASSERT_TRUE(Run(c.id)) << c.id;
        EXPECT_EQ(Story(), c.story) << c.id << " at " << c.offset;
        // One undo step takes the whole break back.
        ASSERT_TRUE(Run(3840));
        EXPECT_EQ(Story(), "abcd") << c.id;
        // Para() appends, so a paragraph left here would show up in the next case's story. The
        // history goes too, so that the next undo can only meet the next case's step.
        while (doc.ParagraphCount() > 0)
            doc.DeleteParagraph(0);
        doc.ClearUndoHistory();
    }
}

TEST_F(EditCommandsTest, SpecialCharactersAreTypedAtTheCaret) {
    Para("ab");
    doc.SetCaret(0, 1);
    ASSERT_TRUE(Run(3004)); // ©
    ASSERT_TRUE(Run(3003)); // tab
    // The caret moves past each typed character, so the tab lands after the © and before the b.
    // The hex escape ends at '^', which is no hex digit; a 'b' right after A9 would be read as
    // part of it.
    EXPECT_EQ(Story(), "a\xA9^b");
    EXPECT_FALSE(manager.IsEnabled(3013)) << "no character has that id";
}

TEST_F(EditCommandsTest, BackspaceAtAParagraphStartJoinsTheParagraphsAndRedoDoesItAgain) {
    Para("one");
    Para("two");
    // Offset 0 of the second paragraph has no character before it in that paragraph, so the
    // backspace takes the first paragraph's mark instead.
    doc.SetCaret(1, 0);
    ASSERT_TRUE(Run(3220));
    EXPECT_EQ(Story(), "onetwo");
    ASSERT_TRUE(Run(3840));
    EXPECT_EQ(Story(), "one|two");
    ASSERT_TRUE(Run(3860));
    EXPECT_EQ(Story(), "onetwo");
}

TEST_F(EditCommandsTest, SingleCharacterDeletionsAreMarkedForUndoGrouping) {
    Para("ab cd");
    // Offset 5 is the end of "ab cd", so the backspace takes the d. The three forward deletions
    // from offset 0 then take "ab ", which leaves the c.
    doc.SetCaret(0, 5);
    Run(3220); // d
    TOperation* op = doc.GetNewestOperation();
    ASSERT_TRUE(op);
    EXPECT_EQ(op->Deletion, 1);
    EXPECT_EQ(op->WordTyping, 1);
    doc.SetCaret(0, 0);
    Run(3200); // a
    Run(3200); // b
    Run(3200); // the space
    // Fetched again because the earlier pointer is to the operation of the backspace. The newest
    // one now deleted a space, so it carries the space mark where the d carried the word mark.
    op = doc.GetNewestOperation();
    EXPECT_EQ(op->Deletion, 1);
    EXPECT_EQ(op->SpaceTyping, 1);
    EXPECT_EQ(Story(), "c");
    // The story's last paragraph mark is never deleted.
    Run(3200);
    // The run above took the c, so this one stands directly before the last mark and must leave
    // it: the text is empty but the paragraph count stays 1.
    Run(3200);
    EXPECT_EQ(Story(), "");
    EXPECT_EQ(doc.ParagraphCount(), 1);
}

TEST_F(EditCommandsTest, DeletingCountsAsEditingTime) {
    Para("ab");
    doc.SetCaret(0, 0);
    ASSERT_EQ(doc.EditingTime, 0.0);
    Run(3200);
    // A second is 1000.0 here, so the time is kept in milliseconds. The check is a lower bound,
    // and the tick must be set as well, since a later edit needs it to measure from.
    EXPECT_GE(doc.EditingTime, 1000.0) << "the first tick of a document counts a second";
    EXPECT_NE(doc.LastEditingTick, 0);
}

TEST_F(EditCommandsTest, DeletingANoteEndIsRefusedWithTheNoteMessage) {
    Para("main");
    FootnotePara("Noted", "The note");
    const int32_t note = doc.GetStoryFirstParagraph(1);
    // The last position counted by CharCount is the paragraph's mark, so a forward deletion from
    // here would remove the end of the note.
    const int32_t end = doc.GetParagraph(note)->CharCount() - 1;
    doc.SetCaret(note, end);
    const std::string before = ModelDump(doc);
    Run(3200);
    // The whole model is compared and not just the story, so a refusal that still changed some
    // formatting or structure would be noticed.
    EXPECT_EQ(ModelDump(doc), before);
    ASSERT_FALSE(boxes.Asked.empty());
    EXPECT_EQ(boxes.Asked.back().Text.substr(0, 40), std::string(NoteEndDeletionMessage, 40));
}

TEST_F(EditCommandsTest, WordAndLineDeletions) {
    struct Case {
        int32_t id, offset;
        const char* story;
    };
    // In "one two three" the words start at offsets 0, 4 and 8. From 8 the previous word start is
    // 4, from 4 the next one is 8, so the first two commands delete the same four characters.
    const Case cases[] = {{3240, 8, "one three"}, // previous word start: "two "
                          {3260, 4, "one three"}, // next word start
                          {3300, 8, "three"},     // line start to the caret
                          {3320, 4, "one"}, // caret to the line end (smart cut takes the space)
                          {3280, 4, ""},    // the whole (only) line
                          {3240, 0, "one two three"}}; // nothing before the first word
    for (const Case& c : cases) {
        Para("one two three");
        doc.RelayoutAll(); // the paragraph replaced the last case's behind the layout's back
        doc.SetCaret(0, c.offset);
        // The last case deletes nothing and still expects true: a command with nothing to delete
        // counts as having run.
        ASSERT_TRUE(Run(c.id));
        EXPECT_EQ(Story(), c.story) << c.id << " at " << c.offset;
        EXPECT_EQ(doc.ParagraphCount(), 1) << c.id;
        doc.DeleteParagraph(0);
        doc.ClearUndoHistory();
    }
}

TEST_F(EditCommandsTest, CopyPutsTheSelectionOnTheClipboard) {
    Para("Hello world");
    Select(0, 0, 0, 5);
    ASSERT_TRUE(Run(3340));
    EXPECT_EQ(Clip(CF_TEXT), "Hello");
    // RTF wraps the text in control words, so the text is searched for there, while the plain
    // format must match exactly.
    EXPECT_NE(Clip(CF_RTF).find("Hello"), std::string::npos);
    EXPECT_TRUE(boxes.Asked.empty());
    // The state flag for copying must be down again once the command returns.
    EXPECT_EQ(manager.StateFlags & sfCopyingToClipboard, 0u);
}

TEST_F(EditCommandsTest, CutDeletesOnlyWhatReachedTheClipboard) {
    Para("Hello world");
    // Offsets 0 to 6 take in the space after "Hello", so the cut leaves "world" without a leading
    // space.
    Select(0, 0, 0, 6);
    ASSERT_TRUE(Run(3420));
    EXPECT_EQ(Clip(CF_TEXT), "Hello ");
    EXPECT_EQ(Story(), "world");
    Run(3840);
    EXPECT_EQ(Story(), "Hello world");

    // The same cut is repeated through a manager whose clipboard refuses the data. The undo above
    // has put the full text back, so an unchanged story shows that the deletion was skipped.
    TRefusingClipboard refusing;
    TClipboardManager failing(refusing);
    SetClipboardManager(&failing);
    Select(0, 0, 0, 6);
    Run(3420);
    EXPECT_EQ(Story(), "Hello world") << "a cut whose copy failed keeps the text";
    // Exactly one box for the whole test: the cut that worked earlier must have asked nothing.
    ASSERT_EQ(boxes.Asked.size(), 1u);
    EXPECT_EQ(boxes.Asked[0].Text, ClipboardCopyErrorMessage);
    EXPECT_EQ(boxes.Asked[0].MsgType, mtError);
}

TEST_F(EditCommandsTest, SelectionCommandsSelectTheUnitAtTheCaret) {
    Para("one two");
    doc.SetCaret(0, 7); // at the paragraph's end: the word before it
    Run(3760);
    ASSERT_TRUE(doc.HasSelection());
    EXPECT_EQ(doc.Selection->GetItem(0).Start.Offset, 4);
    EXPECT_EQ(doc.Selection->GetItem(0).End.Offset, 7);
    // The word selection is dropped first, so that the next command starts from a bare caret and
    // the range read afterwards is its own.
    doc.ClearSelection(0);
    doc.SetCaret(0, 1);
    Run(3800);
    EXPECT_EQ(doc.Selection->GetItem(0).Start.Offset, 0);
    // "one two" has 7 characters; the end at 8 shows that the paragraph command takes the mark
    // too, while the word command stopped at 7.
    EXPECT_EQ(doc.Selection->GetItem(0).End.Offset, 8);
}

TEST_F(EditCommandsTest, SelectCurrentPageTakesTheMainTextOfTheCaretsPage) {
    doc.ViewMode = 0;
    Para("one");
    Para("two");
    // The break has to be in the format before PaginateAll runs. It puts "three" on a second page,
    // so the caret in "two" stands on a page that holds paragraphs 0 and 1 only.
    Para("three")->Format[paPageBreakBefore] = 1;
    doc.PaginateAll();
    ASSERT_EQ(doc.Pages.size(), 2u);
    doc.SetCaret(1, 1);
    ASSERT_TRUE(Run(3805));
    ASSERT_TRUE(doc.HasSelection());
    const TDocRange page = doc.Selection->GetItem(0);
    EXPECT_EQ(page.Start.Par, 0);
    EXPECT_EQ(page.Start.Offset, 0);
    EXPECT_EQ(page.End.Par, 1);
    EXPECT_EQ(page.End.Offset, 4) << "the page's last line with its mark";
}

// Duplicate selection puts a copy right after the selection as one undo step; a last
// paragraph or one before a table gets its copy as a paragraph of its own.
TEST_F(EditCommandsTest, DuplicateSelectionCopiesAfterTheSelectionInOneStep) {
    // An end offset past the text includes the mark: 8 in "one two" and 6 in "three" select whole
    // paragraphs, while 4 to 7 selects just the word "two", whose copy gets a space in front.
    struct Case {
        const char* name;
        int32_t startPar, startOffset, endPar, endOffset;
        const char* story;
    } cases[] = {
        {"a word, spaced as a paste of words is", 0, 4, 0, 7, "one two two|three"},
        {"a middle paragraph", 0, 0, 0, 8, "one two|one two|three"},
        {"the story's last paragraph", 1, 0, 1, 6, "one two|three|three"},
    };
    // The text is built once for all cases. Each case must therefore undo its duplicate
    // completely, or the next one would start from the wrong text.
    Para("one two");
    Para("three");
    const std::string before = ModelDump(doc);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.startPar, c.startOffset, c.endPar, c.endOffset);
        ASSERT_TRUE(manager.IsEnabled(3500));
        ASSERT_TRUE(Run(3500));
        EXPECT_EQ(Story(), c.story);
        ASSERT_TRUE(Run(3840));
        EXPECT_EQ(ModelDump(doc), before);
    }
}

TEST_F(EditCommandsTest, DuplicatingThreeRangesPutsTheirCopyAfterTheFirst) {
    Para("one two three");
    const std::string before = ModelDump(doc);
    // Select makes range 0, "one"; the two insertions add "two" at 4 to 7 and "three" at 8 to 13,
    // in the order of the text.
    Select(0, 0, 0, 3);
    doc.Selection->Insert(1, {{0, 4, 0, 0}, {0, 7, 0, 0}});
    doc.Selection->Insert(2, {{0, 8, 0, 0}, {0, 13, 0, 0}});
    // Several ranges travel through a clip document, as a copy of them would.
    InstallPasteClipboard(&clipboard);
    ASSERT_TRUE(Run(3500));
    InstallPasteClipboard(nullptr);
    // The copy "one|two|three" goes in at offset 3, right behind the first "one". Its last piece
    // brings no mark, so "three" runs on into the remaining " two three".
    EXPECT_EQ(Story(), "oneone|two|three two three") << "each range a paragraph of the copy";
    ASSERT_TRUE(Run(3840));
    EXPECT_EQ(ModelDump(doc), before);
}

TEST_F(EditCommandsTest, DuplicatingTheParagraphBeforeATableLeavesTheTableAsItWas) {
    Para("intro");
    Row({"a", "b"});
    Para("after");
    const std::string before = ModelDump(doc);
    Select(0, 0, 0, 6);
    ASSERT_TRUE(Run(3500));
    // The row makes three paragraphs: one for each cell and one for the row's end. With the copy
    // at index 1, the table has moved from index 1 to 2, which the two range checks below confirm.
    EXPECT_EQ(Story(), "intro|intro|a^|b^|^|after");
    TDocRange table;
    EXPECT_TRUE(doc.GetTableRange(2, table));
    EXPECT_FALSE(doc.GetTableRange(1, table)) << "the copy stays outside the table";
    ASSERT_TRUE(Run(3840));
    EXPECT_EQ(ModelDump(doc), before);
}

TEST_F(EditCommandsTest, CommandsWithoutTheirEngineOperationAreUnavailable) {
    // SetUp registers only the edit commands with this manager, so an id without a handler among
    // them is reported as disabled.
    Para("text");
    EXPECT_FALSE(manager.IsEnabled(3360)) << "pasting has handlers of its own";
    EXPECT_FALSE(manager.IsEnabled(3580)) << "the symbol window is not built";
}

TEST_F(EditCommandsTest, ParagraphAndCaseCommandsRunAsOneUndoStep) {
    struct Case {
        int32_t id;
        bool select; // both paragraphs; else the caret at the start of `caret`
        int32_t caret;
        const char* story;
    };
    // The text is "the pear|AN apple". 3935 moves the caret's paragraph up and 3936 moves it down,
    // so both end in the same order. 4020 swaps the case of each letter, 4025 raises the first
    // letter of each paragraph and 4030 that of each word; the last two leave the capitals of "AN"
    // alone.
    const Case cases[] = {
        {3920, true, 0, "the pear AN apple"},  {3930, true, 0, "AN apple|the pear"},
        {3935, false, 1, "AN apple|the pear"}, {3936, false, 0, "AN apple|the pear"},
        {3980, true, 0, "THE PEAR|AN APPLE"},  {4000, true, 0, "the pear|an apple"},
        {4020, true, 0, "THE PEAR|an APPLE"},  {4025, true, 0, "The pear|AN apple"},
        {4030, true, 0, "The Pear|AN Apple"},
    };
    for (const Case& c : cases) {
        Para("the pear");
        Para("AN apple");
        if (c.select)
            Select(0, 0, 1, 8);
        else
            doc.SetCaret(c.caret, 0);
        ASSERT_TRUE(manager.IsEnabled(c.id)) << c.id;
        ASSERT_TRUE(Run(c.id)) << c.id;
        EXPECT_EQ(Story(), c.story) << c.id;
        ASSERT_TRUE(Run(3840));
        EXPECT_EQ(Story(), "the pear|AN apple") << c.id;
        while (doc.ParagraphCount() > 0)
            doc.DeleteParagraph(0);
        doc.ClearUndoHistory();
        // A selection left by this case would refer to deleted paragraphs and would take the place
        // of the bare caret in a case that sets only that.
        doc.ClearSelection(0);
    }
}

TEST_F(EditCommandsTest, AllFormattingIsCopiedAndPastedAsOneStep) {
    RegisterFontCommands(manager);
    RegisterParagraphCommands(manager);
    TParFormat centred = DefaultParFormat;
    centred[paAlignment] = 1;
    Para(In(Times()).Attr(cfBold, 1).Text("source").ParMark(), centred);
    Para("target");
    doc.SetCaret(0, 2);
    ASSERT_TRUE(Run(3510));
    // The selection covers the six letters of "target" without its mark, yet the paragraph's
    // alignment is expected to change along with the characters.
    doc.SetSelection(1, 0, 1, 6, 0);
    // Taken after the copy and the selection, so the comparison at the end covers the paste alone.
    const std::string before = ModelDump(doc);
    ASSERT_TRUE(Run(3511));
    TCharFormat at;
    doc.GetCharFormatAt({1, 2, 0, 0}, at);
    EXPECT_EQ(at[cfBold], 1);
    EXPECT_EQ(doc.GetParagraph(1)->Format[paAlignment], 1);
    // UndoIndex is the position of the latest step in the list; its name shows that characters and
    // paragraph were changed under one entry.
    EXPECT_STREQ(UndoName(doc.UndoList[static_cast<size_t>(doc.UndoIndex)]->NameCode),
                 "paste all formatting");
    ASSERT_TRUE(Run(3840));
    EXPECT_EQ(ModelDump(doc), before);
    // The copied formatting is held outside the fixture, so it is emptied here to keep it from
    // reaching later tests.
    FormatBrushState() = TFormatBrushState();
}

// A French date of the first of the month reads "1er": its "er" is raised as AutoCorrect
// raises it while typing, and one Undo takes the date with it.
TEST_F(EditCommandsTest, AFrenchDateRaisesItsOrdinalAndUndoesAsOneStep) {
    constexpr uint32_t kFrench = 0x040C;
    constexpr double kMay1st2024 = 45413.5; // days since 30 December 1899, at noon
    TAutocorrectManager rules;
    TAutocorrectRuleSets sets{rules};
    // The lookup is registered by pointer to a local, and the switches belong to the global
    // options. Both are put back right after the insertion, before anything is checked.
    RegisterAutocorrectLookup(&sets);
    const uint16_t switches = Options().AutocorrectFlags;
    Options().AutocorrectFlags = AUTOCORRECT_DEFAULT_SWITCHES;
    Para(In(Times()).Attr(cfLanguage, static_cast<int32_t>(kFrench)).ParMark());
    doc.SetCaret(0, 0);
    const std::string before = ModelDump(doc);
    TLangDateTimeFormatInfo& info = Options().DateTime.GetLangInfo(kFrench);
    int32_t index = 0;
    // The format is looked up by its pattern, so the test does not depend on its place in the
    // list. If no pattern matches, the index ends at FormatCount.
    while (index < info.FormatCount() &&
           info.BuiltInFormat(index) != std::string("'le' d MMMM yyyy"))
        ++index;
    InsertDateTimeFormat(doc, kFrench, index, kMay1st2024);
    RegisterAutocorrectLookup(nullptr);
    Options().AutocorrectFlags = switches;

    // The pattern alone would give "le 1 mai 2024"; the "er" comes on top. The text is 15
    // characters long, and cutting there leaves out what follows it in the paragraph.
    EXPECT_EQ(doc.GetParagraph(0)->Companion.View().substr(0, 15), "le 1er mai 2024");
    // The format at a position is that of the character before it, hence the added 1: for the "1"
    // at offset 3 it asks at 4, and for the "e" at offset 4 it asks at 5.
    auto raised = [&](int32_t offset) {
        TCharFormat at;
        doc.GetCharFormatAt({0, offset + 1, 0, 0}, at);
        return at[cfVertPos] == 1;
    };
    EXPECT_FALSE(raised(3)) << "the 1";
    EXPECT_TRUE(raised(4));
    EXPECT_TRUE(raised(5));
    EXPECT_FALSE(doc.HasSelection());
    EXPECT_EQ(doc.Caret.Offset, 15);
    EXPECT_STREQ(UndoName(doc.UndoList[static_cast<size_t>(doc.UndoIndex)]->NameCode),
                 "text input");
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before);
}

TEST(EditCommands, DateCaseStyles) {
    struct Case {
        uint8_t style;
        const char16_t *in, *out;
    };
    // Style 0 leaves the text alone, 1 raises all of it, 2 lowers all of it and 3 raises the first
    // letter. Style 4 works word by word and also lowers the rest, so "mAY" becomes "May".
    const Case cases[] = {{0, u"monday 3 MAY", u"monday 3 MAY"},
                          {1, u"monday 3 may", u"MONDAY 3 MAY"},
                          {2, u"Monday 3 MAY", u"monday 3 may"},
                          {3, u"monday 3 may", u"Monday 3 may"},
                          {4, u"monDAY, 3 mAY", u"Monday, 3 May"}};
    for (const Case& c : cases)
        EXPECT_EQ(ApplyDateCaseStyle(c.in, c.style, 0x0409), c.out) << int(c.style);
}

TEST(EditCommands, WordSeparators) {
    // The list holds plain chars, where '\xAB' is negative if char is signed. The uint8_t loop
    // variable turns it into 171, the code that the function is meant to see.
    for (uint8_t c : {' ', ',', '.', '(', '-', '\xAB', '\xBB', '\x93', '\t'})
        EXPECT_TRUE(IsWordSeparatorCode(c, false)) << int(c);
    for (uint8_t c : {'a', 'Z', '0', '\'', '\xE9', '\x01', '\x12'})
        EXPECT_FALSE(IsWordSeparatorCode(c, false)) << int(c);
    EXPECT_TRUE(IsWordSeparatorCode('\x01', true)) << "controls count for undo grouping";
}

// Insert File pastes each chosen document at the caret, its reader found by content under
// "All Document Types" (a Word file among them); the files together are one undo step, and a
// cancelled dialog changes nothing.
TEST_F(EditCommandsTest, InsertFilePastesEachChosenDocumentAsOneStep) {
    // The process id in the name keeps test programs running at the same time out of each other's
    // folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("velmoran-insert-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string rtf = (folder / "part.rtf").string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the command reads the file.
    std::ofstream(rtf, std::ios::binary) << "{\\rtf1\\ansi alpha\\par}";
    const std::string word = std::string(VELMORAN_TEST_DATA) + "/word/sample.doc";
    Para("one");
    Para("two");
    doc.SetCaret(1, 0);
    const std::string before = ModelDump(doc);
    // The answer stands in for the user: it fills in the chosen files, and true means the dialog
    // was accepted. One command uses up one answer.
    DefaultFileDialogs().Answers.push_back([&](TFileDialogRequest& r) {
        r.Files = {rtf, word};
        return true;
    });
    ASSERT_TRUE(Run(3620));
    ASSERT_FALSE(DefaultFileDialogs().Asked.empty());
    EXPECT_EQ(DefaultFileDialogs().Asked.back().Kind, fdOpenDocument);
    EXPECT_EQ(DefaultFileDialogs().Asked.back().FilterIndex, kAllDocumentTypesFilter);
    const std::string story = Story();
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ(story.rfind("one|alpha|", 0), 0u) << story;
    EXPECT_NE(story.find("Title here"), std::string::npos) << story;
    // The caret stood at the start of "two", so that paragraph must come last and still begin
    // after a mark.
    EXPECT_EQ(story.substr(story.size() - 4), "|two") << story;
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before);

    ASSERT_TRUE(Run(3620)); // no answer left: cancelled
    EXPECT_EQ(ModelDump(doc), before);
    // The dialogs outlive the test, while the answers hold references to its local variables.
    DefaultFileDialogs().Answers.clear();
    DefaultFileDialogs().Asked.clear();
    std::filesystem::remove_all(folder);
}

// Load services that answer as the main window's do: a file is being inserted while the
// dispatcher inserts files.
class TFileAwareLoads : public TRecordingLoadServices {
public:
    bool InsertingFile() override {
        // Latches to true, because the flag is down again by the time the test can look.
        SeenInsertingFile = SeenInsertingFile || IsInsertingFile();
        return IsInsertingFile();
    }
    bool SeenInsertingFile = false;
};

// A file that is open elsewhere (here: held as an open document holds it) is read from a copy
// without the question that opening it would ask, and the inserted text brings no final
// paragraph mark: in an empty paragraph it leaves that paragraph's mark alone.
TEST_F(EditCommandsTest, InsertFileReadsAHeldFileWithoutAskingAndBringsNoFinalMark) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("velmoran-insert-held-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string rtf = (folder / "held.rtf").string();
    std::ofstream(rtf, std::ios::binary) << "{\\rtf1\\ansi alpha\\par}";
    const int holder = open(rtf.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // The lock belongs to this open descriptor and lasts until it is closed, so the file stays
    // held during the whole command. LOCK_NB makes a conflict fail at once where the call would
    // otherwise wait.
    ASSERT_EQ(flock(holder, LOCK_SH | LOCK_NB), 0);
    TFileAwareLoads loads;
    SetLoadServices(&loads);
    Para("one");
    Para("");
    Para("two");
    doc.SetCaret(1, 0);
    DefaultFileDialogs().Answers.push_back([&](TFileDialogRequest& r) {
        r.Files = {rtf};
        return true;
    });
    // The result is kept and checked only after the cleanup: a failing ASSERT leaves the function
    // at once, and the services pointer, the lock and the folder would be left behind.
    const bool ran = Run(3620);
    SetLoadServices(nullptr);
    close(holder);
    DefaultFileDialogs().Answers.clear();
    DefaultFileDialogs().Asked.clear();
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(ran);
    EXPECT_TRUE(loads.SeenInsertingFile);
    EXPECT_FALSE(IsInsertingFile()) << "the flag is down after the command";
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(boxes.Asked.empty()) << boxes.Asked.front().Text;
    // The file ends its text with \par. If that mark came along, an empty paragraph would stand
    // between "alpha" and "two".
    EXPECT_EQ(Story(), "one|alpha|two");
}

} // namespace
} // namespace vel::test
