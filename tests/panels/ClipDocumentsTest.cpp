// Copying selections through clip documents: the text each copy carries, the formats in their
// order, multiple selections, column blocks, pictures, Copy Hyperlink and drag rendering.

#include "panels/ClipDocuments.h"

#include "core/CharTables.h"
#include "engine/model/CompoundFragment.h"
#include "panels/ClipboardManager.h"
#include "tests/engine/SampleDocuments.h"
#include "tests/engine/SaveTestSupport.h"

#include <gtest/gtest.h>

namespace vel::test {
namespace {

// Copies selections of small documents to a memory clipboard and checks the recorded items by
// format, order and bytes. A test builds a document, sets its selection and calls Copy, or drives
// a TClipboardManager itself when it needs other settings. The RTF is checked by reading it into a
// new document, so those tests rely on the reader as well as on the copy. Copying to the clipboard
// needs an opened manager; rendering a single format for a drag does not.
class ClipDocumentsTest : public SaveTest {
protected:
    // Runs once for the suite. The tables must exist before the first copy, since word ends decide
    // whether CF_NON_WHOLE_WORDS is added.
    static void SetUpTestSuite() {
        SaveTest::SetUpTestSuite();
        BuildCharacterTables(); // the word delimiters
    }
    // A document of these paragraphs (the main text ends with an open empty paragraph).
    std::unique_ptr<TDoc> Doc(std::initializer_list<std::string_view> paragraphs) {
        auto doc = std::make_unique<TDoc>(true);
        DocBuilder b(*doc);
        for (std::string_view p : paragraphs)
            b.Para(p);
        b.Finish();
        return doc;
    }
    // Replaces the whole selection with the given ranges, kept in the order they are passed. A
    // range is a start and an end as paragraph and offset, and the end is exclusive: {0, 4} to {0,
    // 9} is five characters.
    static void Select(TDoc& doc, std::initializer_list<TDocRange> ranges, bool block = false) {
        doc.Selection->SetCount(0);
        for (const TDocRange& r : ranges)
            doc.Selection->Insert(doc.Selection->GetCount(), r);
        doc.Selection->BlockMark = block ? 1 : 0;
    }
    // The copy as the clipboard gets it: format and bytes, in order.
    std::vector<TClipItem> Copy(TDoc& doc) {
        // Each call has its own clipboard and manager, so nothing from an earlier copy can show up
        // in the result. The picture folder has to be set before the copy, which writes into it.
        TMemoryClipboard clip;
        TClipboardManager manager(clip);
        manager.HtmlTempFolder = HtmlFolder(); // the pictures of a copy stay the test's own
        EXPECT_TRUE(manager.Open(10000));
        EXPECT_TRUE(manager.CopySelection(doc));
        manager.Close();
        return clip.Items;
    }
    std::string HtmlFolder() const { return (folder_ / "VelHTMLClip").string() + "/"; }
    static std::vector<std::string> Formats(const std::vector<TClipItem>& items) {
        std::vector<std::string> out;
        for (const TClipItem& item : items)
            out.push_back(item.Format);
        return out;
    }
    static std::string Data(const std::vector<TClipItem>& items, std::string_view format) {
        for (const TClipItem& item : items)
            if (item.Format == format) return item.Data;
        // A missing format gives a visible marker rather than an empty string, so it can't pass
        // for a format that was written empty.
        return "<none>";
    }
    // The paragraphs of the RTF when read back, one line each.
    std::string RtfText(const std::string& rtf) {
        auto doc = Read(rtf);
        const TDocRange range = doc->GetMainTextRange();
        return SaveToMemory(*doc, 6, 0, &range);
    }
};

// The formats of an ordinary text copy, in clipboard order. Tests compare whole lists, so an extra
// format or a changed order fails as well as a missing one.
const std::vector<std::string> TextCopy = {std::string(CF_HTML), std::string(CF_RTF),
                                           std::string(CF_UNICODETEXT), std::string(CF_TEXT)};

// The list is taken by value, which leaves TextCopy unchanged. The added formats go to the end in
// the order given, so their order at the call is part of what is expected.
std::vector<std::string> With(std::vector<std::string> list,
                              std::initializer_list<std::string_view> more) {
    for (std::string_view f : more)
        list.emplace_back(f);
    return list;
}

TEST_F(ClipDocumentsTest, ASingleRangeCarriesItsTextAndTellsWhetherItIsWholeWords) {
    struct Case {
        TDocRange range;
        std::string text;
        bool wholeWords;
    } cases[] = {
        {{{0, 4}, {0, 9}}, "brown", true},      {{{0, 2}, {0, 12}}, "e brown fo", false},
        {{{0, 0}, {0, 3}}, "The", true},        {{{0, 10}, {1, 4}}, "fox\r\nover", true},
        {{{0, 11}, {1, 2}}, "ox\r\nov", false},
    };
    for (const Case& c : cases) {
        auto doc = Doc({"The brown fox", "over the dog"});
        Select(*doc, {c.range});
        const auto items = Copy(*doc);
        SCOPED_TRACE(c.text);
        // The extra format marks a copy that cuts through a word. Offsets 2 to 12 of "The brown
        // fox" cut both "The" and "fox"; 10 to the end of "over" in the next paragraph cuts none,
        // although it crosses a paragraph mark.
        EXPECT_EQ(Formats(items), c.wholeWords ? TextCopy : With(TextCopy, {CF_NON_WHOLE_WORDS}));
        EXPECT_EQ(Data(items, CF_TEXT), c.text);
        // The Unicode item compares equal to the plain bytes, so it is held here with one byte for
        // each of these ASCII characters, not as UTF-16.
        EXPECT_EQ(Data(items, CF_UNICODETEXT), c.text);
        EXPECT_EQ(RtfText(Data(items, CF_RTF)), c.text);
    }
}

// A copied paragraph keeps its mark (and with it its list, style and alignment); a copy to
// the end of the text carries no final paragraph mark, whether the text ends with an open
// empty paragraph or with its last mark.
TEST_F(ClipDocumentsTest, ACopyCarriesItsParagraphMarksButNotTheFinalOne) {
    struct Case {
        bool OpenEnd;
        TDocRange Range; // an empty range: the whole main text
        const char* Text;
    } cases[] = {
        {true, {}, "First\r\nSecond"},         {false, {}, "First\r\nSecond"},
        {true, {{0, 0}, {1, 0}}, "First\r\n"}, {false, {{0, 2}, {1, 0}}, "rst\r\n"},
        {true, {{1, 0}, {2, 0}}, "Second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        auto doc =
            c.OpenEnd ? Doc({"First", "Second"}) : Read("{\\rtf1\\ansi First\\par Second\\par}");
        // A case with an empty range is recognised by its end lying in paragraph 0, and the whole
        // main text is selected instead. A new case whose own range ends in paragraph 0 would be
        // replaced in the same way, so it needs another test here.
        Select(*doc, {c.Range.End.Par == 0 ? doc->GetMainTextRange() : c.Range});
        const auto items = Copy(*doc);
        // The mark of "First" is kept when the range ends at {1, 0}, because text follows it. A
        // range ending at {2, 0} stops in the open empty paragraph, so the mark of "Second" is the
        // final one and is left out.
        EXPECT_EQ(Data(items, CF_TEXT), c.Text);
        EXPECT_EQ(RtfText(Data(items, CF_RTF)), c.Text);
    }
}

TEST_F(ClipDocumentsTest, FormattingTravelsInTheRtf) {
    auto doc = std::make_unique<TDoc>(true);
    DocBuilder b(*doc);
    b.Add(RunBuilder().Text("plain ").Attr(cfBold, 1).Text("bold").Attr(cfBold, 0).ParMark());
    b.Finish();
    // Offsets 3 to 10 of "plain bold" take "in " and all of "bold", so the selection begins in
    // plain text and the bold must switch on at offset 6, not at the start of the copy.
    Select(*doc, {{{0, 3}, {0, 10}}});
    const auto items = Copy(*doc);
    auto back = Read(Data(items, CF_RTF));
    EXPECT_EQ(CanonicalRun(*back, *back->GetParagraph(0)),
              "\"in \"<" + std::to_string(cfBold) + "=1>\"bold\"");
}

// The first two ranges come from one paragraph and are still separated by a paragraph break; none
// follows the last range. The copy is marked as not whole words although each range covers a
// complete word.
TEST_F(ClipDocumentsTest, TheRangesOfAMultipleSelectionLandInParagraphsOfTheirOwn) {
    auto doc = Doc({"one two three", "four"});
    Select(*doc, {{{0, 0}, {0, 3}}, {{0, 8}, {0, 13}}, {{1, 0}, {1, 4}}});
    const auto items = Copy(*doc);
    EXPECT_EQ(Formats(items), With(TextCopy, {CF_NON_WHOLE_WORDS}));
    EXPECT_EQ(Data(items, CF_TEXT), "one\r\nthree\r\nfour");
    EXPECT_EQ(RtfText(Data(items, CF_RTF)), "one\r\nthree\r\nfour");
}

TEST_F(ClipDocumentsTest, AColumnBlockKeepsItsEmptyRows) {
    auto doc = Doc({"abcd", "ef", "", "ijkl"});
    // Rows 2 and 3 are too short to reach the block's columns: two gaps before range 1.
    Select(*doc, {{{0, 1}, {0, 3}}, {{3, 1}, {3, 3}}}, true);
    // Each entry is the number of the range an empty row stands before, so 1 twice means two empty
    // rows between range 0 and range 1. In the text that makes three line breaks between "bc" and
    // "jk": the one ending "bc" and one for each empty row.
    doc->ColumnBlockGaps = {1, 1};
    const auto items = Copy(*doc);
    EXPECT_EQ(Formats(items), With(TextCopy, {CF_COLUMN_BLOCK, CF_NON_WHOLE_WORDS}));
    EXPECT_EQ(Data(items, CF_TEXT), "bc\r\n\r\n\r\njk");
    EXPECT_EQ(Data(items, CF_COLUMN_BLOCK).size(), 1u);
    EXPECT_EQ(doc->ColumnBlockGaps.size(), 2u); // the source's list stays as it was
}

TEST_F(ClipDocumentsTest, ALonePictureIsCopiedAsAPicture) {
    auto doc = std::make_unique<TDoc>(true);
    BuildSample(*doc, "pictures");
    // The picture takes up one character, so this range holds the picture and nothing else. That
    // is what makes the copy offer picture formats.
    Select(*doc, {{{1, 0}, {1, 1}}});
    const auto items = Copy(*doc);
    const auto formats = Formats(items);
    // Checked with ASSERT because the comparison below takes the first four entries by iterator
    // and would run past the end of a shorter list.
    ASSERT_GE(formats.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(formats.begin(), formats.begin() + 4),
              (std::vector<std::string>{std::string(CF_HTML), std::string(CF_RTF),
                                        std::string(CF_ENHMETAFILE), std::string(CF_BITMAP)}));
    // The bitmap item holds a PNG file, recognised by its eight-byte signature.
    EXPECT_EQ(Data(items, CF_BITMAP).substr(0, 8), "\x89PNG\r\n\x1A\n");
    const std::string emf = Data(items, CF_ENHMETAFILE);
    ASSERT_GE(emf.size(), 44u);
    EXPECT_EQ(emf.substr(40, 4), " EMF"); // the enhanced metafile header's signature

    // A picture with text around it is text.
    Select(*doc, {{{0, 0}, {2, 0}}});
    EXPECT_EQ(Formats(Copy(*doc)), TextCopy);
}

TEST_F(ClipDocumentsTest, ACopyCarriesTheWebPageAndOurPasteStillTakesTheRtf) {
    auto doc = std::make_unique<TDoc>(true);
    BuildSample(*doc, "pictures");
    Select(*doc, {{{0, 2}, {2, 9}}});
    TMemoryClipboard clip;
    TClipboardManager manager(clip);
    manager.HtmlTempFolder = HtmlFolder();
    // A leftover from an earlier copy is put into the folder by hand. The folder has to be created
    // first, as no copy has run yet, and the temporary stream closes the file at the end of its
    // statement.
    const std::string stale = HtmlFolder() + "stale.png";
    std::filesystem::create_directories(HtmlFolder());
    std::ofstream(stale) << "a picture of the copy before";
    ASSERT_TRUE(manager.Open(0));
    ASSERT_TRUE(manager.CopySelection(*doc));
    EXPECT_FALSE(std::filesystem::exists(stale)) << "the folder holds this copy's pictures only";
    ASSERT_GE(clip.Items.size(), 4u);
    EXPECT_EQ(clip.Items[0].Format, CF_HTML);
    EXPECT_EQ(clip.Items[1].Format, CF_RTF);
    // the page itself, with its fragment markers; its picture lies in the clipboard's folder
    const std::string html = clip.Items[0].Data;
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(html.find("<!--StartFragment-->\r\n\r\n<p>picture follows.</p>"), std::string::npos);
    const std::string src = "src=\"file://" + manager.HtmlTempFolder + "clip_files/Img";
    const size_t at = html.find(src);
    ASSERT_NE(at, std::string::npos) << html;
    const size_t path = at + std::string_view("src=\"file://").size();
    const std::string file = html.substr(path, html.find('"', path) - path);
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
    manager.Close();
    // A second manager reads the same clipboard, as a paste would. It picks the RTF although the
    // HTML is listed first, so the order of the items doesn't decide our own paste.
    TClipboardManager reader(clip);
    ASSERT_TRUE(reader.Open(0));
    EXPECT_EQ(reader.GetBestFormat(), CF_RTF);
}

TEST_F(ClipDocumentsTest, APlainCopyCarriesNoRtf) {
    auto doc = Doc({"clip text"});
    Select(*doc, {{{0, 0}, {0, 9}}});
    TMemoryClipboard clip;
    TClipboardManager manager(clip);
    // A plain copy drops the HTML as well as the RTF; only the two text formats remain.
    manager.PlainCopy = true;
    ASSERT_TRUE(manager.Open(0));
    ASSERT_TRUE(manager.CopySelection(*doc));
    EXPECT_EQ(Formats(clip.Items),
              (std::vector<std::string>{std::string(CF_UNICODETEXT), std::string(CF_TEXT)}));
}

TEST_F(ClipDocumentsTest, CopyHyperlinkCarriesTheAddresses) {
    auto doc = std::make_unique<TDoc>(true);
    BuildSample(*doc, "fields");
    TField* link = doc->Fields[1].get();
    link->Instruction = u"HYPERLINK \"http://example.com/\" \\l \"part\"";
    Select(*doc, {{{1, 6}, {1, 14}}});
    TMemoryClipboard clip;
    TClipboardManager manager(clip);
    std::vector<TField*> links = {link};
    // The manager holds a pointer to this vector, so the vector must outlive the copies. Assigning
    // new contents to it further down changes what the next copy sees.
    manager.HyperlinkList = &links;
    ASSERT_TRUE(manager.Open(0));
    ASSERT_TRUE(manager.CopySelection(*doc));
    // The address and the place within it are joined with "#". Only the text formats are replaced
    // by addresses.
    EXPECT_EQ(Data(clip.Items, CF_TEXT), "http://example.com/#part");
    EXPECT_EQ(RtfText(Data(clip.Items, CF_RTF)), "the site"); // the RTF keeps the text

    // Several links: every link of the selection, in the text's order.
    auto second = std::make_unique<TField>(fkField, ftHyperlink, doc.get());
    second->Instruction = u"HYPERLINK \"mailto:a@b.c\"";
    TField* mail = doc->AddField(std::move(second));
    TPar& par = *doc->GetParagraph(0);
    // The marks are written straight into the run buffer. Inserting the start mark moves the text
    // along by one record, so the end mark goes at RECORD_SIZE + 4, four positions into the text.
    // Such direct edits update nothing else, so the companion is rebuilt and the field index
    // marked dirty before the next copy.
    InsertControlRecord(par.RunBuffer, 0, ccMarkStart, static_cast<int32_t>(mail->Handle()));
    InsertControlRecord(par.RunBuffer, RECORD_SIZE + 4, ccMarkEnd,
                        static_cast<int32_t>(mail->Handle()));
    par.RebuildCompanion();
    doc->FieldIndex.Dirty = true;
    // The list names the link of paragraph 1 first, yet the mail link of paragraph 0 is expected
    // first: the text's order counts, not the list's.
    links = {link, mail};
    Select(*doc, {{{0, 0}, {1, 14}}});
    // The manager is still open from the first copy. Data returns the first item of a format, so
    // the check below passes only if this copy replaced the earlier items.
    ASSERT_TRUE(manager.CopySelection(*doc));
    EXPECT_EQ(Data(clip.Items, CF_UNICODETEXT), "mailto:a@b.c\r\nhttp://example.com/#part");
}

TEST_F(ClipDocumentsTest, CopyingNeedsTheOpenClipboardAndRecordsTheSourceFormat) {
    auto doc = Doc({"secret"});
    doc->FormatCode = 4;
    Select(*doc, {{{0, 0}, {0, 6}}});
    TMemoryClipboard clip;
    clip.Items = {{std::string(CF_TEXT), "before"}};
    TClipboardManager manager(clip);
    EXPECT_FALSE(manager.CopySelection(*doc)); // not opened: a cut must keep its text
    EXPECT_EQ(Data(clip.Items, CF_TEXT), "before");
    // A refused copy leaves this at -1; a successful one sets it to the document's FormatCode,
    // which is 4 here.
    EXPECT_EQ(manager.LastCopySourceFormat, -1);
    ASSERT_TRUE(manager.Open(0));
    EXPECT_TRUE(manager.CopySelection(*doc));
    EXPECT_EQ(manager.LastCopySourceFormat, 4);
    EXPECT_EQ(Data(clip.Items, CF_TEXT), "secret");
}

TEST_F(ClipDocumentsTest, ADragRendersOneFormatAndLeavesTheClipboard) {
    auto doc = Doc({"dragged words"});
    Select(*doc, {{{0, 0}, {0, 7}}});
    TMemoryClipboard clip;
    clip.Items = {{std::string(CF_TEXT), "before"}};
    TClipboardManager manager(clip);
    std::string rendered;
    // With a format and a string given, the copy goes into the string. The manager was never
    // opened, and afterwards both the clipboard's single item and LastCopySourceFormat must be as
    // they were.
    ASSERT_TRUE(manager.CopySelection(*doc, CF_UNICODETEXT, &rendered));
    EXPECT_EQ(rendered, "dragged");
    ASSERT_TRUE(manager.CopySelection(*doc, CF_RTF, &rendered));
    EXPECT_EQ(RtfText(rendered), "dragged");
    EXPECT_EQ(clip.Items.size(), 1u);
    EXPECT_EQ(manager.LastCopySourceFormat, -1);
}

} // namespace
} // namespace vel::test

namespace vel::test {
namespace {

// A row takes four paragraphs, its three cells and its row end, so "b1" is paragraph 2 and "b2" is
// paragraph 6. Each range is three long: two letters and the cell's end mark.
TEST_F(ClipDocumentsTest, WholeColumnsOfATableKeepOnlyThoseColumns) {
    auto doc = std::make_unique<TDoc>(true);
    DocBuilder b(*doc);
    b.Para("Before.");
    b.Cells(b.Row({1800, 3600, 5400}), {"a1", "b1", "c1"}); // paragraphs 1 to 4
    b.Cells(b.Row({1800, 3600, 5400}), {"a2", "b2", "c2"}); // paragraphs 5 to 8
    b.Para("After.");
    b.Finish();
    // The middle column: one cell of each row.
    Select(*doc, {{{2, 0}, {2, 3}}, {{6, 0}, {6, 3}}});
    // Select only writes the ranges, so the selection's format is brought up to date before the
    // kind of table selection is read.
    doc->UpdateSelectionFormat();
    ASSERT_EQ(doc->GetTableSelectionKind(), 1);
    const auto items = Copy(*doc);
    EXPECT_EQ(Formats(items), With(TextCopy, {CF_NON_WHOLE_WORDS, CF_TABLE_SELECTION_TYPE}));
    // The item is a single byte whose value is the selection kind, 1.
    EXPECT_EQ(Data(items, CF_TABLE_SELECTION_TYPE), std::string(1, '\1'));
    auto back = Read(Data(items, CF_RTF));
    int32_t rowEnds = 0, cells = 0;
    for (TPar* p : back->Paragraphs) {
        // A paragraph's last companion byte tells whether it ends a cell or a row. An empty
        // paragraph counts as 0, since its last index would be -1. Two rows with one cell each are
        // expected, against six cells in the source table.
        const uint8_t last = p->CharCount() ? p->Companion.Bytes()[p->CharCount() - 1] : 0;
        rowEnds += last == scRowEnd;
        cells += last == scCellEnd;
    }
    EXPECT_EQ(rowEnds, 2);
    EXPECT_EQ(cells, 2);
    const std::string text = Data(items, CF_TEXT);
    EXPECT_NE(text.find("b1"), std::string::npos) << text;
    EXPECT_NE(text.find("b2"), std::string::npos) << text;
    EXPECT_EQ(text.find("a1"), std::string::npos) << text;
    EXPECT_EQ(text.find("c2"), std::string::npos) << text;
}

} // namespace
} // namespace vel::test
