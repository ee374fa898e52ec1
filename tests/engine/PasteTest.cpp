// Pasting RTF, text, characters and files: what lands in the document, the table modes,
// pictures fitted to the page, inserted files with their styles and lists, moving text, and
// that undo and redo give the document back exactly.

#include "tests/engine/EditFixture.h"

#include "engine/model/AutoList.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/FieldUpdate.h"
#include "engine/ops/Paste.h"
#include "engine/readers/Load.h"
#include "engine/readers/rtf/RtfReader.h"
#include "engine/writers/Save.h"
#include "ui/Bitmap.h"
#include "ui/MessageBox.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace vel::test {
namespace {

namespace fs = std::filesystem;

const std::string kFixtures = VELMORAN_TEST_DATA;

// An RTF table of rows of cells 1440 twips wide, and a paragraph after it.
std::string RtfTable(std::initializer_list<std::initializer_list<const char*>> rows,
                     int32_t selectionKind = -1) {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}";
    // Written only on request; with the default of -1 the clip carries no selection kind at all.
    if (selectionKind >= 0) rtf += "\\tblseltype" + std::to_string(selectionKind);
    for (const auto& row : rows) {
        rtf += "\\trowd";
        // \cellx gives the right edge measured from the row's start, not a width, so two cells
        // need 1440 and 2880.
        for (size_t c = 1; c <= row.size(); ++c)
            rtf += "\\cellx" + std::to_string(1440 * c);
        rtf += "\\pard\\intbl ";
        for (const char* cell : row)
            rtf += std::string(cell) + "\\cell ";
        rtf += "\\row ";
    }
    // \pard drops \intbl, so the closing \par makes an ordinary paragraph outside the table.
    return rtf + "\\pard\\par}";
}

// Adds to the editing fixture what pasting needs: a message box that records its questions instead
// of showing them, a scratch folder, and helpers that write the document out as short strings to
// compare.
class PasteTest : public EditTest {
protected:
    // Picture formats and the RTF reader are registered once for the whole suite, after the base
    // class has set up its own part.
    static void SetUpTestSuite() {
        EditTest::SetUpTestSuite();
        RegisterPictureFormats();
        InstallRtfReader();
    }
    void SetUp() override {
        EditTest::SetUp();
        box_ = TRecordingMessageBox{};
        SetMessageBoxService(&box_);
        // Process id and test name together keep test processes that run side by side from
        // deleting each other's files.
        folder_ = fs::path(VELMORAN_TEST_OUTPUT) / "paste" /
                  (std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        // The service only points at box_, so it is detached before the fixture is destroyed. The
        // base class is torn down last, the reverse of SetUp.
        SetMessageBoxService(nullptr);
        fs::remove_all(folder_);
        EditTest::TearDown();
    }

    // Pastes bytes from memory, without a clipboard. The request and its data live on the stack,
    // and Perform gets their addresses, so they are good for this one call only.
    TPerformResult Paste(std::string_view bytes, int32_t command = pmPaste, uint8_t flags = 0) {
        TMemory memory;
        memory.AppendString(bytes);
        TPasteData request;
        request.Kind = pkMemory;
        request.Command = command;
        request.Flags = flags;
        request.Data = &memory;
        return doc.Perform(otPaste, {&request});
    }
    // Runs a paste and checks that undo and redo give back the models before and after.
    void ExpectUndoable(const std::function<TPerformResult()>& paste) {
        const std::string before = ModelDump(doc);
        ASSERT_EQ(paste(), TPerformResult::Done);
        const std::string after = ModelDump(doc);
        // A single undo has to take back the whole paste, however many changes it was made of.
        doc.Undo(true);
        EXPECT_EQ(ModelDump(doc), before) << "undo";
        // The document is left in its pasted state, so callers can go on to check the result or
        // undo it once more.
        doc.Redo();
        EXPECT_EQ(ModelDump(doc), after) << "redo";
    }
    // The temporary stream is closed at the end of its statement, so the file is complete when the
    // path is returned.
    std::string Write(const std::string& name, std::string_view bytes) {
        const std::string path = (folder_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Two-cell rows a|b and c|d between paragraphs "before" and "after".
    void TwoByTwo() {
        // Gives eight paragraphs: 0 is "before", 1 and 2 are a and b, 3 the end of the first row,
        // 4 and 5 are c and d, 6 the end of the second row, and 7 is "after".
        Para("before");
        Row({"a", "b"});
        Row({"c", "d"});
        Para("after");
    }
    // The story with cell ends as '|' and row ends as '/'.
    std::string Cells() const {
        // Paragraph marks come out as '.', and other characters below 32 as '^' so that a stray
        // one shows up in the comparison. TwoByTwo reads "before.a|b|/c|d|/after.".
        std::string out;
        for (int32_t i = 0; i < doc.StoryCounts[0]; ++i) {
            for (uint8_t c : doc.GetParagraph(i)->Companion.View()) {
                if (c == scCellEnd)
                    out += '|';
                else if (c == scRowEnd)
                    out += '/';
                else if (c == scParagraphMark)
                    out += '.';
                else
                    out += c >= 32 ? static_cast<char>(c) : '^';
            }
        }
        return out;
    }

    // The text of a story, paragraphs joined by '|', paragraph marks and other specials
    // left out.
    std::string StoryText(int32_t story) const {
        std::string out;
        // The stories share one list of paragraphs, each as a run of StoryCounts entries from its
        // first paragraph on. A story without paragraphs gives an empty string.
        const int32_t first = doc.GetStoryFirstParagraph(story);
        for (int32_t i = first; i < first + doc.StoryCounts[story]; ++i) {
            if (i > first) out += '|';
            for (uint8_t c : doc.GetParagraph(i)->Companion.View())
                if (c >= 32) out += static_cast<char>(c);
        }
        return out;
    }
    bool OwnsField(const TField* field) const {
        // Only addresses are compared, so the field itself is not read and a pointer to a deleted
        // one can be asked about. Null is not owned.
        return field && std::any_of(doc.Fields.begin(), doc.Fields.end(),
                                    [&](const auto& f) { return f.get() == field; });
    }

    TRecordingMessageBox box_;
    fs::path folder_;
};

// The outer group is left open; whatever is appended has to end with the closing brace.
const std::string kRtfHead = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0 ";

// A clipboard offering RTF and, for a column block, the marker a block copy adds.
class TRtfClipboard : public TPasteClipboard {
public:
    bool Open(int32_t) override { return true; }
    void Close() override {}
    bool HasFormat(int32_t format) const override {
        // The marker is offered beside the RTF. It changes how the text is placed, while the
        // content still comes from the RTF format.
        return format == pfRtf || (ColumnBlock && format == pfColumnBlock);
    }
    bool GetData(int32_t format, std::string& out) const override {
        if (!HasFormat(format)) return false;
        out = format == pfRtf ? Rtf : "1";
        return true;
    }
    TPasteContentKind ContentKind() const override { return pkRtf; }
    int32_t BestFormat() const override { return pfRtf; }
    int32_t BestTextFormat() const override { return pfAuto; }

    std::string Rtf;
    bool ColumnBlock = false;
};

// Desktop text (UTF-8) offered under the Unicode text format, marked as not whole words so
// that no spaces are added around it.
class TTextClipboard : public TPasteClipboard {
public:
    bool Open(int32_t) override { return true; }
    void Close() override {}
    bool HasFormat(int32_t format) const override {
        return format == pfUnicodeText || format == pfNonWholeWords;
    }
    bool GetData(int32_t format, std::string& out) const override {
        // The marker for text that is not whole words has no data; being listed by HasFormat is
        // all it has to say.
        if (format != pfUnicodeText) return false;
        out = Text;
        return true;
    }
    TPasteContentKind ContentKind() const override { return pkText; }
    int32_t BestFormat() const override { return pfUnicodeText; }
    int32_t BestTextFormat() const override { return pfUnicodeText; }

    std::string Text;
};

// A single character once went missing: the text is pasted whatever its length, from the
// clipboard and from memory alike.
TEST_F(PasteTest, PlainTextOfAnyLengthGoesIn) {
    TTextClipboard clipboard;
    SetPasteClipboard(&clipboard);
    const char* texts[] = {"X", "XY", "\xC3\xA9" /* one character, two bytes */};
    for (size_t i = 0; i < std::size(texts); ++i) {
        Para("ab");
        Para("ab");
    }
    for (size_t i = 0; i < std::size(texts); ++i) {
        SCOPED_TRACE(texts[i]);
        // Each text has two paragraphs: 2 * i for the clipboard and 2 * i + 1 for memory. The
        // texts contain no breaks, so these numbers hold throughout the loop.
        const auto par = static_cast<int32_t>(2 * i);
        doc.SetCaret(par, 1);
        clipboard.Text = texts[i];
        // Kind and Data are left at their defaults, which makes the paste read from the clipboard
        // set above.
        TPasteData request;
        request.Flags = 2; // no smart spacing
        ExpectUndoable([&] { return doc.Perform(otPaste, {&request}); });
        doc.SetCaret(par + 1, 1);
        ASSERT_EQ(Paste(texts[i], pmPaste, 2), TPerformResult::Done) << "from memory";
    }
    // The clipboard is a local variable, so the pointer to it must be withdrawn before the test
    // returns.
    SetPasteClipboard(nullptr);
    // Both bytes of the UTF-8 letter become the one character E9. The literals are split because
    // "\xE9b" would be read as a single, longer hex escape.
    EXPECT_EQ(Story(), "aXb|aXb|aXYb|aXYb|a\xE9"
                       "b|a\xE9"
                       "b");
}

TEST_F(PasteTest, RtfGoesInWithItsFormattingAndUndoesExactly) {
    Para("Hello world");
    doc.SetCaret(0, 6);
    ExpectUndoable(
        [&] { return Paste("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 {\\b bold} text}"); });
    // The clip has no space at its end; the one before "world" is added by the paste.
    EXPECT_EQ(Story(), "Hello bold text world");
    TCharFormat format;
    // "bold" covers offsets 6 to 9 and "text" 11 to 14, so 8 and 13 each fall inside one of them.
    doc.GetCharFormatAt({0, 8, 0, 0}, format);
    EXPECT_EQ(format[cfBold], 1);
    doc.GetCharFormatAt({0, 13, 0, 0}, format);
    EXPECT_EQ(format[cfBold], 0);
}

TEST_F(PasteTest, TextWithoutWholeWordsIsNotSpaced) {
    Para("Hello world");
    // The caret stands right behind "Hello", where a paste of whole words would put a space.
    doc.SetCaret(0, 5);
    ASSERT_EQ(Paste("xy", pmPaste, 2), TPerformResult::Done);
    EXPECT_EQ(Story(), "Helloxy world");
}

TEST_F(PasteTest, SeveralParagraphsReplaceTheSelection) {
    Para("one two three");
    Select(0, 4, 0, 7);
    ExpectUndoable([&] { return Paste("{\\rtf1\\ansi A\\par B}"); });
    // The first pasted paragraph joins the text before the selection and the last one joins the
    // text behind it, so two paragraphs come of one.
    EXPECT_EQ(Story(), "one A|B three");
}

TEST_F(PasteTest, APasteOfNothingSaysSo) {
    Para("text");
    doc.SetCaret(0, 0);
    EXPECT_EQ(Paste(""), TPerformResult::Nothing);
    // The result alone does not tell the user anything; an empty paste also leaves exactly one
    // status message.
    ASSERT_EQ(host.StatusMessages.size(), 1u);
    EXPECT_EQ(host.StatusMessages[0], MsgNothingPasted);
    EXPECT_EQ(Story(), "text");
}

TEST_F(PasteTest, SymbolsOfThePrivateUseAreaBecomeSymbolFields) {
    Para("ab");
    struct {
        int32_t Char;
        bool Field;
    } cases[] = {{0xF0B7, true}, {0x00E9, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Char);
        doc.SetCaret(0, 1);
        const size_t fields = doc.Fields.size();
        TPasteData request;
        request.Kind = pkCharacter;
        request.Char = c.Char;
        request.FontName = "Symbol";
        ExpectUndoable([&] { return doc.Perform(otPaste, {&request}); });
        // back() is reached only when the count has grown, so it is never called on an empty list.
        const bool field = doc.Fields.size() == fields + 1 && doc.Fields.back()->IsSymbolField();
        EXPECT_EQ(field, c.Field);
        // A symbol field takes up one character just as a plain letter does: a, the new one, b and
        // the paragraph mark.
        EXPECT_EQ(doc.GetParagraph(0)->CharCount(), 3 + 1);
        // ExpectUndoable ended with a redo, so this brings back "ab" for the next case.
        doc.Undo(true);
    }
}

// ---- notes, headers and footers ----

TEST_F(PasteTest, NotesComeWithTheirReferences) {
    Para("ab");
    doc.SetCaret(0, 1);
    // Into empty note stories first, then ahead of the notes already there.
    ExpectUndoable([&] {
        return Paste(kRtfHead + "one{\\chftn{\\footnote{\\chftn} Foot.}} two{\\chftn"
                                "{\\footnote\\ftnalt{\\chftn} End.}}\\par}");
    });
    // The new reference stands ahead of the earlier ones, so its note has to go in front of the
    // footnote already there instead of at the end of the story.
    doc.SetCaret(0, 0);
    ExpectUndoable(
        [&] { return Paste(kRtfHead + "zero{\\chftn{\\footnote{\\chftn} First.}}\\par}"); });
    EXPECT_EQ(StoryText(1), " First.| Foot.") << "in the order of their references";
    // The endnote lies in a story of its own, which the second paste leaves alone.
    EXPECT_EQ(StoryText(2), " End.");
    int32_t references = 0;
    for (const auto& f : doc.Fields) {
        if (f->Kind != fkNoteReference) continue;
        ++references;
        ASSERT_TRUE(OwnsField(f->Note));
        // The link has to hold in both directions, and the note has to be a field of this
        // document, not of the one the clip was read into.
        EXPECT_EQ(f->Note->Reference, f.get());
    }
    // Two references from the first paste and one from the second.
    EXPECT_EQ(references, 3);
}

TEST_F(PasteTest, HeadersComeWithTheSectionsThatUseThem) {
    const std::string fullySaved =
        kRtfHead + "\\sectd\\sectfullsaved{\\header Head\\par}Body\\par}";
    // Only "One" is followed by a section break. The text after it joins the document's last
    // section, which keeps its own settings, so "Two head" must not arrive.
    const std::string twoSections =
        kRtfHead +
        "\\sectd{\\header One head\\par}One\\sect\\sectd{\\header Two head\\par}Two\\par}";
    struct {
        const char* Name;
        const char* Target;
        std::string Clip;
        const char* Headers;    // the header story afterwards
        const char* LastHeader; // the odd header of the document's last section
    } cases[] = {
        {"an empty document takes the settings", "", fullySaved, "Head", "Head"},
        {"a document with text keeps its own", "text", fullySaved, "", ""},
        {"a section break brings its section's header", "text", twoSections, "One head", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Takes back the last case's paste, with the header text it brought, before the paragraphs
        // are replaced by the new target.
        doc.UndoAll();
        doc.ClearUndoHistory();
        while (doc.ParagraphCount() > 0)
            doc.DeleteParagraph(0);
        Para(c.Target);
        doc.SetCaret(0, 0);
        ExpectUndoable([&] { return Paste(c.Clip); });
        EXPECT_EQ(StoryText(3), c.Headers);
        // Brings the section ranges up to date after the undo and redo, before the sections are
        // looked at.
        doc.UpdateSectionRanges();
        for (const auto& section : doc.Sections)
            for (const TField* holder : section->HeaderFooter)
                EXPECT_TRUE(!holder || OwnsField(holder)) << "a header of the document";
        const TField* last = doc.Sections.back()->HeaderFooter[hfOddHeader];
        std::string lastText;
        TDocRange range;
        // Without a header the text stays empty, which is what two of the cases expect.
        if (last && doc.GetFieldRange(last, range))
            for (uint8_t ch : doc.GetParagraph(range.Start.Par)->Companion.View())
                if (ch >= 32) lastText += static_cast<char>(ch);
        EXPECT_EQ(lastText, c.LastHeader);
    }
}

// ---- tables ----

TEST_F(PasteTest, TableModes) {
    // Where a clip has more rows than are left, the new rows keep the table's columns: x goes over
    // d, while z and w get rows with an empty first cell. A table pasted as contents loses its
    // cells and becomes paragraphs x, y and an empty one ahead of a.
    struct {
        const char* Name;
        int32_t Command;
        std::string Clip;
        int32_t CaretPar; // in "before", a|, b|, /, c|, d|, /, after
        std::string Expected;
    } cases[] = {
        {"new rows above the caret's row", pmNewRows, RtfTable({{"x", "y"}}), 4,
         "before.a|b|/x|y|/c|d|/after."},
        {"new columns before the caret's column", pmNewColumns, RtfTable({{"x"}, {"z"}}), 2,
         "before.a|x|b|/c|z|d|/after."},
        {"cells over cells from the caret", pmCells, RtfTable({{"x", "y"}}), 4,
         "before.a|b|/x|y|/after."},
        {"cells with rows appended", pmCells, RtfTable({{"x"}, {"z"}, {"w"}}), 5,
         "before.a|b|/c|x|/|z|/|w|/after."},
        {"a table as cell contents", pmCellContents, RtfTable({{"x", "y"}}), 1,
         "before.x.y..a|b|/c|d|/after."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        doc.UndoAll();
        while (doc.ParagraphCount() > 0)
            doc.DeleteParagraph(0);
        // The rows are held apart from the paragraphs that refer to them, so they are cleared as
        // well, and only after those paragraphs are gone.
        doc.Rows.clear();
        TwoByTwo();
        doc.SetCaret(c.CaretPar, 0);
        ExpectUndoable([&] { return Paste(c.Clip, c.Command); });
        EXPECT_EQ(Cells(), c.Expected);
    }
}

TEST_F(PasteTest, PastedRowsArePutOnTheTablesGrid) {
    TwoByTwo();
    // Paragraph 4 is c, so the new row goes between the two rows of the table.
    doc.SetCaret(4, 0);
    // Edges 2 twips off the table's: one column, as far as the table is concerned.
    const std::string clip = "{\\rtf1\\ansi\\trowd\\cellx1442\\cellx2882\\pard\\intbl x\\cell "
                             "y\\cell \\row\\pard\\par}";
    ExpectUndoable([&] { return Paste(clip, pmNewRows); });
    EXPECT_EQ(Cells(), "before.a|b|/x|y|/c|d|/after.");
    // Paragraphs 4 and 5 are now x and y and 6 is the end of their row; 3 is still the end of the
    // row a|b, which serves as the measure.
    const TTableRow* pasted = doc.GetTableRow(6);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->Format.Cells[0].RightEdge, doc.GetTableRow(3)->Format.Cells[0].RightEdge);
    EXPECT_EQ(pasted->Format.Cells[1].RightEdge, doc.GetTableRow(3)->Format.Cells[1].RightEdge);
}

TEST_F(PasteTest, NewColumnsStopAtSixtyThreeCells) {
    Para("before");
    std::vector<std::string> names(30, "t");
    // The row is built by hand to get 30 cells of 300 twips: one paragraph for each cell, then the
    // row end, which names the row by its handle.
    doc.Rows.push_back(std::make_unique<TTableRow>(&doc));
    TTableRow* row = doc.Rows.back().get();
    row->Format.CellCount = 30;
    for (int32_t c = 0; c < 30; ++c) {
        row->Format.Cells[static_cast<size_t>(c)].RightEdge = 300 * (c + 1);
        Add(In(Times()).Text("t").Rec(ccCellEnd, 0), DefaultCellParFormat);
    }
    Add(In(Times()).Rec(ccRowEnd, static_cast<int32_t>(row->Handle())), DefaultCellParFormat);
    Para("after");
    // Makes a clip of one row with the given number of cells, each 200 twips wide.
    auto clip = [](int32_t cells) {
        std::string rtf = "{\\rtf1\\ansi\\trowd";
        for (int32_t c = 1; c <= cells; ++c)
            rtf += "\\cellx" + std::to_string(200 * c);
        rtf += "\\pard\\intbl ";
        for (int32_t c = 0; c < cells; ++c)
            rtf += "n\\cell ";
        return rtf + "\\row\\pard\\par}";
    };
    doc.SetCaret(1, 0);
    const std::string before = ModelDump(doc);
    // 30 + 40 = 70 cells would be too many. The paste is refused as a whole: one message box and
    // an unchanged model, not as many columns as would fit.
    EXPECT_EQ(Paste(clip(40), pmNewColumns), TPerformResult::Nothing);
    ASSERT_EQ(box_.Asked.size(), 1u);
    EXPECT_EQ(box_.Asked[0].Text, MsgTooManyColumns);
    EXPECT_EQ(ModelDump(doc), before);
    EXPECT_TRUE(host.StatusMessages.empty()) << "the refusal said why already";
    // 30 + 33 = 63 reaches the limit exactly and is still allowed.
    ASSERT_EQ(Paste(clip(33), pmNewColumns), TPerformResult::Done);
    EXPECT_EQ(row->Format.CellCount, 63);
}

TEST_F(PasteTest, AWholeTableFillsSelectedCellsCyclically) {
    TwoByTwo();
    Select(1, 0, 6, 0); // every cell of both rows
    ASSERT_TRUE(doc.IsSelectionInOneTable());
    ExpectUndoable([&] { return Paste(RtfTable({{"x"}, {"y"}}, 0)); });
    // The clip's two cells stand one above the other but are dealt out in reading order and then
    // from the start again: a gets x, b gets y, c gets x and d gets y.
    EXPECT_EQ(Cells(), "before.x|y|/x|y|/after.");
}

TEST_F(PasteTest, AColumnBlockGoesDownAtTheCaretsHorizontalPlace) {
    // Narrow letters above wide ones: the caret after twelve i's stands above the boundary
    // after four M's, not after the twelfth character.
    Para("iiiiiiiiiiii");
    Para("MMMMMMMM");
    // The caret's horizontal place is taken from formatted lines, so these have to exist before
    // the paste.
    for (TPar* p : doc.Paragraphs)
        p->RebuildLines(true, 9000);
    doc.SetCaret(0, 12);
    TRtfClipboard clipboard;
    clipboard.Rtf = kRtfHead + "X\\par Y\\par Z}";
    clipboard.ColumnBlock = true;
    SetPasteClipboard(&clipboard);
    TPasteData request;
    ExpectUndoable([&] { return doc.Perform(otPaste, {&request}); });
    SetPasteClipboard(nullptr);
    // X goes in at the caret and Y below it, after the fourth M. There is no third paragraph for
    // Z, so one is added.
    EXPECT_EQ(Story(), "iiiiiiiiiiiiX|MMMMYMMMM|Z") << "the story grows by the lines missing";
}

// ---- moving text ----

TEST_F(PasteTest, MovingAWordIsOneUndoStep) {
    struct {
        const char* Name;
        // Start to End is the text moved, "one " or "two " with its space, and Dest is counted
        // before anything is taken out. In the first case offset 8 is the start of "three".
        TDocPosition Start, End, Dest;
        std::string Expected;
    } cases[] = {
        {"within a paragraph", {0, 0}, {0, 4}, {0, 8}, "two one three|four five"},
        {"across paragraphs", {0, 4}, {0, 8}, {1, 5}, "one three|four two five"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        doc.ClearUndoHistory();
        while (doc.ParagraphCount() > 0)
            doc.DeleteParagraph(0);
        Para("one two three");
        Para("four five");
        uint16_t flags = 0x2000;
        ExpectUndoable([&] {
            // The arguments are passed by position and as addresses, so the flags need a variable
            // of their own.
            return doc.Perform(otMoveOrCopyText, {nullptr, &c.Start, &c.End, &c.Dest, &flags});
        });
        EXPECT_EQ(Story(), c.Expected);
        doc.Undo(true); // one undo takes the whole move back
        EXPECT_EQ(Story(), "one two three|four five");
    }
}

TEST_F(PasteTest, MovedTextKeepsItsFootnote) {
    Para("beta gamma");
    FootnotePara("alpha", "The note.");
    // Offsets 0 to 6 hold "alpha" and the one character of its reference, so the footnote moves
    // along with the word.
    const TDocPosition start{1, 0, 0, 0}, end{1, 6, 0, 0}, dest{0, 5, 0, 0};
    uint16_t flags = 0x2000;
    ExpectUndoable([&] {
        return doc.Perform(otMoveOrCopyText, {nullptr, &start, &end, &dest, &flags});
    });
    EXPECT_EQ(StoryText(1), "The note.") << "one note, the moved one";
    int32_t references = 0;
    for (const auto& f : doc.Fields)
        if (f->Kind == fkNoteReference) {
            ++references;
            ASSERT_TRUE(OwnsField(f->Note));
            EXPECT_EQ(f->Note->Reference, f.get());
        }
    // A move must not leave a second reference behind where the text came from.
    EXPECT_EQ(references, 1);
}

TEST_F(PasteTest, MovingTextOntoItselfDoesNothing) {
    Para("one two three");
    // The destination lies inside the moved range 4 to 8, so there is no place to move to.
    const TDocPosition start{0, 4, 0, 0}, end{0, 8, 0, 0}, dest{0, 6, 0, 0};
    uint16_t flags = 0x2000;
    EXPECT_EQ(doc.Perform(otMoveOrCopyText, {nullptr, &start, &end, &dest, &flags}),
              TPerformResult::Nothing);
    EXPECT_EQ(Story(), "one two three");
}

// ---- files and pictures ----

TEST_F(PasteTest, AnRtfFileBringsItsStylesAndLists) {
    TDocOpeningOptions options;
    options.FileName = kFixtures + "/rtf/styles.rtf";
    auto target = std::make_unique<TDoc>(true);
    ASSERT_TRUE(target->Load(options));
    target->SetFlag(flHidden, false);
    TDoc& t = *target;
    // Counted before the insertion, so that a style added by mistake would show.
    const int32_t styles = t.Styles->Count();
    t.SetCaret(t.StoryCounts[0] - 1, 0);
    const std::string before = ModelDump(t);
    t.InsertFile(kFixtures + "/rtf/lists.rtf", 0);
    // Whether the insertion took place is read from this flag.
    ASSERT_TRUE(t.Flag(flCommitted));
    EXPECT_EQ(t.Styles->Count(), styles) << "lists.rtf uses Normal only, found by name";
    bool listed = false;
    for (int32_t i = 0; i < t.StoryCounts[0]; ++i) {
        const int32_t list = t.GetParagraph(i)->Format[paList];
        // Paragraphs without a list, or with an undefined one, have nothing to resolve.
        if (list == 0 || list == UNDEFINED_VALUE) continue;
        const TAutoList* owned = TAutoList::ResolveFor(static_cast<THandle>(list), &t).Own();
        EXPECT_NE(owned, nullptr) << "paragraph " << i << " names a list of another document";
        listed = true;
    }
    // Without a single listed paragraph the loop above would have checked nothing and passed.
    EXPECT_TRUE(listed);
    t.Undo(true);
    EXPECT_EQ(ModelDump(t), before);

    // A style the target lacks comes along; its name is found the next time.
    const std::string quote = Write("quote.rtf", "{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}"
                                                 "{\\s1\\li720 Fresh Quote;}}"
                                                 "\\pard\\s1 quoted\\par\\pard\\s1 again\\par}");
    t.InsertFile(quote, 0);
    EXPECT_EQ(t.Styles->Count(), styles + 1);
    EXPECT_GE(t.Styles->IndexOfName("Fresh Quote"), 0);
    // The style is already there by name now, so the count must not grow a second time.
    t.InsertFile(quote, 0);
    EXPECT_EQ(t.Styles->Count(), styles + 1);
}

// The value of InsertFile is the file's format (7 finds it): the file replaces the selection
// like any paste.
TEST_F(PasteTest, AnInsertedFileReplacesTheSelection) {
    TDocOpeningOptions options;
    options.FileName = Write("target.rtf", "{\\rtf1\\ansi Hello world\\par}");
    auto target = std::make_unique<TDoc>(true);
    ASSERT_TRUE(target->Load(options));
    target->SetFlag(flHidden, false);
    TDoc& t = *target;
    // Selects "world", offsets 6 to 11.
    t.SetSelection(0, 6, 0, 11, 0);
    t.InsertFile(Write("there.rtf", "{\\rtf1\\ansi there\\par}"), 7);
    EXPECT_EQ(t.GetRangeTextW({{0, 0, 0, 0}, {0, 11, 0, 0}}, 0), u"Hello there");
}

// A numbered list as the list dialog makes one: "1.", "2.", ... at every level.
TAutoList* NumberedList(TDoc& doc) {
    auto list = std::make_unique<TAutoList>(&doc);
    for (int32_t level = 0; level < TAutoList::LEVEL_COUNT; ++level) {
        TListLevel& l = list->Levels[static_cast<size_t>(level)];
        l.NumberFormat = 0;
        // The first character is the level's own number used as a character code, which stands for
        // the number in the label. At level 0 its code is 0, so the string is built with a length;
        // a literal would end there.
        l.LevelText = std::u16string(1, static_cast<char16_t>(level)) + u".";
        l.StartNumber = 1;
        // The first line hangs 360 twips to the left of the rest: at level 0 the label starts at
        // 360 and the text at 720.
        l.ParFormat[paFirstIndent] = -360;
        l.ParFormat[paLeftIndent] = 720 * (level + 1);
    }
    // The document takes over the list; the returned pointer is only for looking at it and must
    // not be deleted.
    return doc.AddList(std::move(list));
}

// A list item copied (as the clipboard copies it, RTF) and pasted right below its list goes
// on with the list's numbering; pasted far from any list of its kind it starts its own.
TEST_F(PasteTest, AListItemPastedBelowItsListContinuesTheNumbering) {
    TAutoList* list = NumberedList(doc);
    TParFormat item = DefaultParFormat;
    item[paList] = static_cast<int32_t>(list->Handle());
    item[paListLevel] = 0;
    item[paFirstIndent] = -360;
    item[paLeftIndent] = 720;
    Para("One", item);
    Para("Two", item);
    Para("Three", item);
    Para("After");
    // These put enough distance between the list and "Far" for the second paste to be no
    // continuation of it.
    for (int i = 0; i < 12; ++i)
        Para("filler");
    Para("Far");
    doc.RenumberLists();
    TMemory copied;
    TDocSavingOptions options;
    options.ToMemory = true;
    options.Memory = &copied;
    // Ending at the start of paragraph 2 is what takes in the mark of paragraph 1, and with it the
    // list settings.
    options.Range = {{1, 0, 0, 0}, {2, 0, 0, 0}}; // "Two" with its paragraph mark
    options.Format = 0;
    ASSERT_EQ(doc.Save(options), 0);
    const std::string rtf(copied.View());

    auto labels = [&](std::initializer_list<int32_t> paragraphs) {
        std::u16string out;
        for (int32_t i : paragraphs) {
            const std::u16string label = doc.GetParagraph(i)->GetListLabelText();
            // "4." followed by a space is cut to "4.". With no '.' in the label, npos + 1 wraps
            // round to 0 and nothing is added.
            out += label.substr(0, label.find(u'.') + 1); // without what follows the number
        }
        return out;
    };
    doc.SetCaret(3, 0);
    ExpectUndoable([&] { return Paste(rtf); });
    EXPECT_EQ(Story().substr(0, 24), "One|Two|Three|Two|After|");
    // The pasted item uses the original list itself, not a copy that happens to look the same, and
    // so it gets number 4.
    EXPECT_EQ(doc.GetParagraph(3)->Format[paList], static_cast<int32_t>(list->Handle()));
    EXPECT_EQ(labels({0, 1, 2, 3}), u"1.2.3.4.");

    doc.SetCaret(doc.StoryCounts[0] - 1, 0);
    ASSERT_EQ(Paste(rtf), TPerformResult::Done);
    // "Far" stays last, so the pasted item is the one before it.
    const int32_t far = doc.StoryCounts[0] - 2;
    EXPECT_EQ(Story().substr(Story().size() - 8), "|Two|Far");
    EXPECT_NE(doc.GetParagraph(far)->Format[paList], static_cast<int32_t>(list->Handle()));
    EXPECT_EQ(labels({far}), u"1.");
}

// The fields of a clip from the clip library show this document's values once it is in: the
// date of today, the page it stands on. An ordinary paste keeps the results it brings.
TEST_F(PasteTest, AnInsertedClipUpdatesItsDatesAndPageNumbers) {
    // The clock and the paste environment outlast the test. A destructor puts them back even when
    // an ASSERT leaves the test early.
    struct TRestore {
        ~TRestore() {
            FieldClock() = {};
            PasteEnvironment().InsertingClip = false;
        }
    } restore;
    TDateTime noon = 0;
    EncodeDateTime(2026, 3, 14, 12, 30, 0, noon);
    // A fixed clock makes "today" the same on every run; the value is copied into the function.
    FieldClock() = [noon] { return noon; };
    const std::string clip = kRtfHead +
                             "{\\field{\\*\\fldinst DATE \\\\@ \"yyyy-MM-dd\"}{\\fldrslt "
                             "2000-01-01}} page {\\field{\\*\\fldinst PAGE}{\\fldrslt 9}}}";
    // The ordinary paste comes first and keeps the stored results, 2000-01-01 and 9. The flag is
    // still set after the loop, so the undo check below covers the updated fields too.
    for (const bool insertingClip : {false, true}) {
        SCOPED_TRACE(insertingClip);
        Para("x");
        doc.SetCaret(doc.StoryCounts[0] - 1, 0);
        PasteEnvironment().InsertingClip = insertingClip;
        ASSERT_EQ(Paste(clip, pmPaste, 2), TPerformResult::Done);
        // Each round adds its own paragraph at the end, so only the text behind the last '|'
        // belongs to it.
        EXPECT_EQ(Story().substr(Story().rfind('|') + 1),
                  insertingClip ? "2026-03-14 page 1x" : "2000-01-01 page 9x");
    }
    doc.SetCaret(0, 0);
    ExpectUndoable([&] { return Paste(clip, pmPaste, 2); });
}

std::string ReadAll(const std::string& path) {
    // Binary mode keeps the picture bytes as they are, without line end conversion.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A 2 × 1 BMP file: blue and red.
std::string BmpFile() {
    std::string b = "BM";
    // BMP stores its numbers with the lowest byte first; writing them byte by byte gives the same
    // file on any machine.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&](uint16_t v) {
        b += static_cast<char>(v & 0xFF);
        b += static_cast<char>(v >> 8);
    };
    // The file size: 14 bytes of file header, 40 of info header and 8 of pixels, 62 in all. The
    // pixels start at 14 + 40 = 54.
    u32(14 + 40 + 8);
    u32(0);
    u32(14 + 40);
    u32(40);
    u32(2);
    u32(1);
    u16(1);
    u16(24);
    u32(0);
    u32(8);
    u32(0);
    u32(0);
    u32(0);
    u32(0);
    // Pixels are stored as blue, green, red. Two of them take 6 bytes, and rows are padded to a
    // multiple of four, hence 8. The length is given because a plain literal would end at the
    // first zero byte.
    b += std::string("\xFF\x00\x00\x00\x00\xFF\x00\x00", 8);
    return b;
}

TEST_F(PasteTest, EveryPictureFormatLoads) {
    struct {
        std::string Path;
        uint8_t Kind;
    } cases[] = {
        {kFixtures + "/pictures/seed-rgb.png", ikPng},
        {kFixtures + "/pictures/seed.jpg", ikJpeg},
        {kFixtures + "/pictures/seed.gif", ikPng},
        {kFixtures + "/pictures/seed-lzw.tif", ikPng},
        {kFixtures + "/pictures/seed.pcx", ikPng},
        {kFixtures + "/pictures/seed-rle.tga", ikPng},
        {kFixtures + "/pictures/seed-portrait.pcd", ikPng},
        {kFixtures + "/metafiles/scene.emf", ikMetafile},
        {kFixtures + "/metafiles/scene.wmf", ikMetafile},
        {Write("two.bmp", BmpFile()), ikPng},
        // PNG data under a BMP name loads through the other decoders
        {Write("png.bmp", ReadAll(kFixtures + "/pictures/seed-rgb.png")), ikPng},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        // The type is worked out from the file first, then handed to the loader, as the two
        // mislabelled or unusual cases need both steps to agree.
        TDocPicture* picture = doc.LoadPictureFile(c.Path, GetPictureTypeOfFile(c.Path), 0);
        ASSERT_NE(picture, nullptr);
        // JPEG and metafiles keep their kind; the other formats are expected to arrive as PNG
        // images.
        EXPECT_EQ(picture->Image.Kind, c.Kind);
        EXPECT_GT(picture->Params.GoalWidth, 0);
    }
    // None of the files above may have raised a message, so the one counted below comes from the
    // junk file.
    EXPECT_TRUE(box_.Asked.empty());
    EXPECT_EQ(doc.LoadPictureFile(Write("junk.png", "not a picture"), 5, 0), nullptr);
    ASSERT_EQ(box_.Asked.size(), 1u);
    EXPECT_NE(box_.Asked[0].Text.find("Error opening picture"), std::string::npos);
}

TEST_F(PasteTest, PicturesAreFittedNeverEnlarged) {
    struct {
        int32_t Width, Height, AreaWidth, AreaHeight, Scale;
    } cases[] = {
        {2000, 1000, 1000, 1000, 50}, // too wide
        {1000, 4000, 2000, 1000, 25}, // too high
        {500, 500, 1000, 1000, 100},  // small: stays
        {0, 500, 1000, 1000, 70},     // size 0: kept as it was
    };
    for (const auto& c : cases) {
        TDocPicture picture(&doc);
        picture.Params.GoalWidth = c.Width;
        picture.Params.GoalHeight = c.Height;
        // Starting from 70 tells "set to 100" apart from "left alone": the small picture ends at
        // 100, the one of width 0 stays at 70.
        picture.Params.ScaleX = picture.Params.ScaleY = 70;
        // The tighter direction decides for both scales: 2000 wide into 1000 gives 50 percent
        // although the height would fit, and 4000 high into 1000 gives 25.
        FitPictureToArea(doc, picture, c.AreaWidth, c.AreaHeight);
        EXPECT_EQ(picture.Params.ScaleX, c.Scale);
        EXPECT_EQ(picture.Params.ScaleY, c.Scale);
    }
}

TEST_F(PasteTest, AnInsertedPictureFileIsPlacedAndFitted) {
    Para("ab");
    TPageSetup& page = doc.Sections.front()->PageSetup;
    page[psWidth] = 3000;
    page[psLeft] = page[psRight] = 500; // 2000 twips of text across
    doc.SetCaret(0, 1);
    // InsertFile is turned into a paste result through the committed flag, so that the same undo
    // and redo check can be used.
    ExpectUndoable([&] {
        doc.InsertFile(kFixtures + "/pictures/seed-rgb.png", 0);
        return doc.Flag(flCommitted) ? TPerformResult::Done : TPerformResult::Nothing;
    });
    const TDocObject* object = doc.GetObjectAt({0, 1, 0, 0});
    ASSERT_NE(object, nullptr);
    // Scales are percentages, so the width shown is the goal width times the scale over 100.
    const int32_t width = object->Params.GoalWidth * object->Params.ScaleX / 100;
    // Whole percentages cannot meet the 2000 twips exactly, so a little excess is allowed.
    EXPECT_LE(width, 2000 + 20);
    EXPECT_EQ(object->Params.ScaleX, object->Params.ScaleY);
}

} // namespace
} // namespace vel::test
