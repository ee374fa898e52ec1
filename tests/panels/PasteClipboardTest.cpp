// Pasting from the clipboard through the clipboard manager: a copy of our own pasted into
// another document, desktop text, the table-selection marker choosing a table mode, and RTF
// that LibreOffice wrote.

#include "panels/PasteClipboard.h"

#include "engine/readers/Load.h"
#include "panels/ClipboardManager.h"
#include "tests/engine/EditFixture.h"
#include "tests/ui/PictureTestTools.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace vel::test {
namespace {

namespace fs = std::filesystem;

// Drives pasting through three linked objects: adapter_ is built on manager_, which is built on
// clipboard_. A test either copies from a second document through manager_ or writes typed items
// straight into clipboard_.Items, then puts the caret into doc, pastes and reads the story or the
// formats back.
class PasteClipboardTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        SetPasteClipboard(&adapter_);
    }
    void TearDown() override {
        // The registered adapter is a member of this fixture and dies with it, so the pointer is
        // withdrawn here. Left in place, it would dangle once the test object is gone.
        SetPasteClipboard(nullptr);
        EditTest::TearDown();
    }
    // Loads RTF from memory into a document separate from doc. A failed load is reported by
    // EXPECT_TRUE, which does not stop the test, so the caller gets the document either way.
    std::unique_ptr<TDoc> Read(std::string_view rtf) {
        auto source = std::make_unique<TDoc>(true);
        TDocOpeningOptions options;
        options.Source = 1;
        options.Format = 0;
        // The span views the caller's bytes without copying them, so they have to stay alive until
        // Load returns.
        options.Data = std::span(reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size());
        EXPECT_TRUE(source->Load(options));
        return source;
    }
    TPerformResult Paste(int32_t command = pmPaste) {
        TPasteData request;
        request.Command = command;
        return doc.Perform(otPaste, {&request});
    }
    // Asks for the format at the position after the character, hence offset + 1: for the b at
    // offset 2 of "x bold y" the query goes to 3. Comparing with 1 makes an undefined value count
    // as not bold.
    bool Bold(int32_t paragraph, int32_t offset) {
        TCharFormat format;
        doc.GetCharFormatAt({paragraph, offset + 1, 0, 0}, format);
        return format[cfBold] == 1;
    }

    // The order of these three members matters: each later one is built from the one before, and
    // C++ destroys them in reverse, so no reference outlives its object.
    TMemoryClipboard clipboard_;
    TClipboardManager manager_{clipboard_};
    TManagerPasteClipboard adapter_{manager_};
};

TEST_F(PasteClipboardTest, OurOwnCopyPastesWithItsFormatting) {
    auto source =
        Read("{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0 a {\\b bold} word\\par}");
    // The end offset is exclusive: in "a bold word" the b is at 2 and the space after the d at 6.
    source->Selection->SetSingle(0, 2, 0, 6); // "bold"
    ASSERT_TRUE(manager_.Open(0));
    ASSERT_TRUE(manager_.CopySelection(*source));
    manager_.Close();
    Para("x y");
    // Offset 2 lies between the space and the y. Inserting the bare word there would give "x
    // boldy", so the second space in the expected story is one the paste adds.
    doc.SetCaret(0, 2);
    ASSERT_EQ(Paste(), TPerformResult::Done);
    EXPECT_EQ(Story(), "x bold y") << "a whole word is spaced";
    EXPECT_TRUE(Bold(0, 2));
    EXPECT_FALSE(Bold(0, 7));
    EXPECT_FALSE(manager_.IsOpen()) << "the paste closes the clipboard again";
}

// A numbered item copied and pasted right below its list is item 4 of that list.
TEST_F(PasteClipboardTest, ACopiedListItemPastedBelowItsListContinuesTheNumbering) {
    auto source = Read("{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}"
                       "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0"
                       "\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360"
                       "\\li720}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1"
                       "\\listoverridecount0\\ls1}}\\pard\\ls1\\fi-360\\li720 One\\par Two\\par "
                       "Three\\par\\pard\\par After\\par}");
    TDoc& d = *source;
    d.SetFlag(flHidden, false);
    d.Selection->SetSingle(1, 0, 2, 0); // "Two" with its paragraph mark
    ASSERT_TRUE(manager_.Open(0));
    ASSERT_TRUE(manager_.CopySelection(d));
    manager_.Close();
    // This document is both source and target, so the copied selection is dropped before the caret
    // moves; the paste should insert, not replace "Two".
    d.ClearSelection(0);
    d.SetCaret(3, 0); // the empty paragraph below the list
    // Paste() works on doc, so the request for this other document is built by hand.
    TPasteData request;
    ASSERT_EQ(d.Perform(otPaste, {&request}), TPerformResult::Done);
    std::u16string labels;
    for (int32_t i = 0; i < 4; ++i) {
        const std::u16string label = d.GetParagraph(i)->GetListLabelText();
        // Keeps the label up to its full stop and drops whatever follows. With no full stop, npos
        // + 1 wraps to 0 and nothing is added, so a paragraph without a number shows as a gap in
        // the joined string.
        labels += label.substr(0, label.find(u'.') + 1);
    }
    EXPECT_EQ(labels, u"1.2.3.4.");
    // The label "4." alone could come from a separate list starting at 4; equal list values show
    // that the item joined the same list.
    EXPECT_EQ(d.GetParagraph(3)->Format[paList], d.GetParagraph(0)->Format[paList]);
}

TEST_F(PasteClipboardTest, DesktopTextIsTypedAsText) {
    // The item holds UTF-8, where the accented letter is the two bytes C3 A9. The story gives it
    // back as the single byte E9.
    clipboard_.Items = {{std::string(CF_UNICODETEXT), "caf\xC3\xA9 au lait"}};
    Para("");
    doc.SetCaret(0, 0);
    ASSERT_EQ(Paste(), TPerformResult::Done);
    EXPECT_EQ(Story(), "caf\xE9 au lait");
}

// Files copied in a file manager come as a list of "file:" addresses with escaped bytes.
TEST_F(PasteClipboardTest, CopiedFilesAreTheLocalPathsTheirAddressesName) {
    // Escapes are decoded to bytes, so %20 becomes a space and %25 a percent sign, and the host
    // "localhost" counts as local. The malformed %zz and the cut-off %2 stay as written. The
    // comment line, the https address and the path with an escaped zero byte are left out, while
    // the last line counts without a line end.
    clipboard_.Items = {{std::string(CF_HDROP), "# a comment line\r\n"
                                                "file:///tmp/a%20b%C3%A9.rtf\r\n"
                                                "file://localhost/tmp/100%25.txt\r\n"
                                                "file:///tmp/50%zz%2\r\n"
                                                "file:///tmp/cut%00off.txt\r\n"
                                                "https://example.com/c.rtf\r\n"
                                                "file:///tmp/last.doc"}};
    ASSERT_TRUE(manager_.Open(0));
    EXPECT_EQ(adapter_.FileList(),
              (std::vector<std::string>{"/tmp/a b\xC3\xA9.rtf", "/tmp/100%.txt", "/tmp/50%zz%2",
                                        "/tmp/last.doc"}));
    manager_.Close();
}

TEST_F(PasteClipboardTest, AnEmptyClipboardPastesNothingAndSaysSo) {
    Para("text");
    EXPECT_EQ(Paste(), TPerformResult::Nothing);
    // An assertion that stops the test, because back() on an empty list is undefined.
    ASSERT_FALSE(host.StatusMessages.empty());
    EXPECT_EQ(host.StatusMessages.back(), MsgNothingPasted);
}

TEST_F(PasteClipboardTest, CopiedRowsPasteAsNewRowsAboveTheCaret) {
    clipboard_.Items = {{std::string(CF_RTF),
                         "{\\rtf1\\ansi\\trowd\\cellx1440\\pard\\intbl x\\cell\\row\\pard\\par}"},
                        {std::string(CF_TABLE_SELECTION_TYPE), "2"}};
    Para("before");
    Row({"a"});
    Para("after");
    // A one-cell row takes two paragraphs, the cell and the row end, so paragraph 1 is the cell
    // "a". The new row takes 1 and 2 and pushes "a" to 3.
    doc.SetCaret(1, 0);
    ASSERT_EQ(Paste(), TPerformResult::Done);
    EXPECT_EQ(Text(1), "x\x04");
    EXPECT_EQ(Text(3), "a\x04");
}

// Two ranges of a multiple selection travel as a copy of them would, in paragraphs of their
// own, and one undo takes the whole move or copy back.
TEST_F(PasteClipboardTest, SeveralRangesMoveOrCopyAsOneUndoStep) {
    struct {
        const char* Name;
        uint16_t Flags;
        const char* Expected;
    } cases[] = {
        {"move", 0x2000, " two one|fivethree|four "},
        {"copy", 0, "one two one|fivethree|four five"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from the same two paragraphs and an empty undo history.
        doc.ClearUndoHistory();
        while (doc.ParagraphCount() > 0)
            doc.DeleteParagraph(0);
        Para("one two three");
        Para("four five");
        TCompoundFragment ranges;
        ranges.SetSingle(0, 0, 0, 3);                   // "one"
        ranges.Insert(1, {{1, 5, 0, 0}, {1, 9, 0, 0}}); // "five"
        const TDocPosition dest{0, 8, 0, 0};            // before "three"
        // Perform takes its arguments by address, so the flags go through a local that can be
        // written to.
        uint16_t flags = c.Flags;
        const std::string before = ModelDump(doc);
        ASSERT_EQ(doc.Perform(otMoveOrCopyText, {&ranges, nullptr, nullptr, &dest, &flags}),
                  TPerformResult::Done);
        EXPECT_EQ(Story(), c.Expected);
        doc.Undo(true);
        EXPECT_EQ(ModelDump(doc), before);
    }
    // A source inside which the text would land stays where it is.
    TCompoundFragment ranges;
    // The undo in the last round restored both paragraphs, so the same offsets still mark "one"
    // and "five". Offset 6 then falls between the f and the i of "five".
    ranges.SetSingle(0, 0, 0, 3);
    ranges.Insert(1, {{1, 5, 0, 0}, {1, 9, 0, 0}});
    const TDocPosition inside{1, 6, 0, 0};
    uint16_t move = 0x2000;
    EXPECT_EQ(doc.Perform(otMoveOrCopyText, {&ranges, nullptr, nullptr, &inside, &move}),
              TPerformResult::Nothing);
}

TEST_F(PasteClipboardTest, RtfWrittenByLibreOfficePastesWithTextAndFormatting) {
    const std::string soffice = FindTool({"soffice"});
    if (soffice.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const fs::path folder =
        fs::path(VELMORAN_TEST_OUTPUT) / "paste-interop" / std::to_string(getpid());
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string fixture = std::string(VELMORAN_TEST_DATA) + "/fodt/text.fodt";
    // A profile of its own keeps the conversion apart from the user's settings and from a
    // LibreOffice that is already running.
    const TToolResult result =
        RunTool({soffice, "--headless", "--norestore",
                 "-env:UserInstallation=file://" + (folder / "profile").string(), "--convert-to",
                 "rtf", "--outdir", folder.string(), fixture});
    ASSERT_EQ(result.ExitCode, 0) << result.Output;
    const std::string rtf = ReadFileBytes((folder / "text.rtf").string());
    ASSERT_FALSE(rtf.empty());
    // RTF is the one format offered, so the formatting checked below cannot come from another
    // item.
    clipboard_.Items = {{std::string(CF_RTF), rtf}};
    Para("");
    doc.SetCaret(0, 0);
    ASSERT_EQ(Paste(), TPerformResult::Done);
    const std::string story = Story();
    EXPECT_NE(story.find("Plain, bold and italic words in one paragraph."), std::string::npos)
        << story;
    EXPECT_NE(story.find("After an empty paragraph."), std::string::npos) << story;
    int32_t paragraph = -1;
    for (int32_t i = 0; i < doc.StoryCounts[0] && paragraph < 0; ++i)
        if (Text(i).rfind("Plain, bold", 0) == 0) paragraph = i;
    ASSERT_GE(paragraph, 0);
    EXPECT_FALSE(Bold(paragraph, 0));
    EXPECT_TRUE(Bold(paragraph, 7)); // "bold"
    TCharFormat italic;
    // The i of "italic" is at offset 16, and the query goes one position past it, as in Bold.
    doc.GetCharFormatAt({paragraph, 17, 0, 0}, italic);
    EXPECT_EQ(italic[cfItalic], 1);
    fs::remove_all(folder);
}

} // namespace
} // namespace vel::test
