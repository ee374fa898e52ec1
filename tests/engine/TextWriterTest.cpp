#include "core/ConstTables.h"
#include "core/Languages.h"
#include "tests/engine/SampleDocuments.h"
#include "tests/engine/SaveTestSupport.h"

using namespace vel;
using namespace vel::test;

namespace {

std::string SaveText(TDoc& doc, const std::string& file, int8_t encoding = -1) {
    doc.FileName = file;
    TDocSavingOptions options;
    options.Range = doc.GetMainTextRange();
    options.Format = dfTXT;
    options.TextEncoding = encoding;
    EXPECT_EQ(doc.Save(options), 0);
    return ReadFileBytes(file);
}

// A numbered list item as layout leaves it: the label "1." and a tab as a paragraph of its own.
TPar* LabelledItem(DocBuilder& b, TAutoList* list, std::string_view text) {
    TParFormat f = DefaultParFormat;
    f[paList] = static_cast<int32_t>(list->Handle());
    TPar* item = b.Para(text, &f);
    item->Label = TPar::Allocate(&b.Doc());
    RunBuilder label;
    label.Text("1.").Special(scTab);
    item->Label->RunBuffer.SetData(label.Memory().Data, label.Memory().Size);
    item->Label->RebuildCompanion();
    return item;
}

} // namespace

// Files end without a line break; cells are separated by tabs and a row ends with one line
// break; a list item in a file starts with its label, on the clipboard it does not.
TEST_F(SaveTest, PlainTextParagraphsRowsAndLabels) {
    TDoc doc(true);
    DocBuilder b(doc);
    b.Para("first");
    b.Para("second");
    TTableRow* row = b.Row({1000, 2000, 3000});
    b.Cells(row, {"a", "b", "c"});
    TPar* item = LabelledItem(b, b.NumberedList(), "Bread");
    b.Finish();
    EXPECT_EQ(SaveText(doc, (folder_ / "a.txt").string()),
              "first\r\nsecond\r\na\tb\tc\r\n1. Bread");
    EXPECT_EQ(SaveToMemory(doc, dfTXT), "first\r\nsecond\r\na\tb\tc\r\nBread\r\n");
    TPar::Recycle(item->Label);
    item->Label = nullptr;
}

// Special characters by their stand-ins; one line for the calculator; a character of no code
// page is "?" in ANSI text and itself in UTF-16 and UTF-8.
TEST_F(SaveTest, PlainTextCharactersByEncoding) {
    TDoc doc(true);
    DocBuilder b(doc);
    b.Add(RunBuilder()
              .Text("a")
              .Special(scEmDash)
              .Text("b")
              .Special(scEnDash)
              .Text("c")
              .Special(scNonBreakingSpace)
              .Text("d")
              .Special(scOptionalHyphen)
              .Text("e")
              .Special(scPageBreak)
              .Rec(ccWideChar, 0x0416)
              .ParMark());
    b.Para("two");
    b.Finish();
    EXPECT_EQ(SaveToMemory(doc, dfTXT), "a\x97"
                                        "b\x96"
                                        "c d"
                                        "e\f?\r\ntwo\r\n");
    EXPECT_EQ(SaveToMemory(doc, dfTXT, sfSingleLine), "a-b-c d-e ? two ");
    const std::string utf16 = SaveToMemory(doc, dfTXT, sfUnicodeText);
    const std::u16string units(reinterpret_cast<const char16_t*>(utf16.data()), utf16.size() / 2);
    EXPECT_EQ(units, u"a\u2014b\u2013c\u00A0de\f\u0416\r\ntwo\r\n");
    TDocSavingOptions utf8;
    utf8.ToMemory = true;
    TMemory memory;
    utf8.Memory = &memory;
    utf8.Range = doc.GetMainTextRange();
    utf8.Format = dfTXT;
    utf8.TextEncoding = teUtf8;
    ASSERT_EQ(doc.Save(utf8), 0);
    EXPECT_EQ(memory.View(), "a\xE2\x80\x94"
                             "b\xE2\x80\x93"
                             "c\xC2\xA0"
                             "de\f\xD0\x96\r\ntwo\r\n");
}

// A text file keeps the encoding it was read in, byte-order mark and all; Save As can still
// choose ANSI.
TEST_F(SaveTest, PlainTextFilesKeepTheirEncoding) {
    TDoc doc(true);
    DocBuilder b(doc);
    b.Add(RunBuilder().Text("x").Rec(ccWideChar, 0x65E5).ParMark());
    b.Finish();
    const std::string file = (folder_ / "kept.txt").string();
    doc.File.TextEncoding = teUtf8;
    doc.File.TextByteOrderMark = true;
    EXPECT_EQ(SaveText(doc, file), "\xEF\xBB\xBFx\xE6\x97\xA5");
    doc.File.TextEncoding = teUtf16LE;
    EXPECT_EQ(SaveText(doc, file), std::string("\xFF\xFEx\0\xE5\x65", 6));
    std::string losses;
    EXPECT_FALSE(doc.CollectFormatLosses(nullptr, dfTXT, losses)); // UTF-16 loses nothing
    // saved as ANSI, the document is an ANSI text from then on
    EXPECT_EQ(SaveText(doc, file, teAnsi), "x?");
    EXPECT_EQ(doc.File.TextEncoding, teAnsi);
    EXPECT_TRUE(doc.CollectFormatLosses(nullptr, dfTXT, losses));
}

// UTF-8 has no bytes for half a surrogate pair: it is written as the replacement character,
// a whole pair as its one character.
TEST_F(SaveTest, PlainTextUtf8WritesALoneSurrogateAsTheReplacementCharacter) {
    TDoc doc(true);
    DocBuilder b(doc);
    b.Add(RunBuilder()
              .Text("a")
              .Rec(ccWideChar, 0xD83D)
              .Text("b")
              .Rec(ccWideChar, 0xD83D)
              .Rec(ccWideChar, 0xDE00)
              .Rec(ccWideChar, 0xDE00)
              .ParMark());
    b.Finish();
    doc.File.TextEncoding = teUtf8;
    EXPECT_EQ(SaveText(doc, (folder_ / "lone.txt").string()), "a\xEF\xBF\xBD"
                                                              "b\xF0\x9F\x98\x80\xEF\xBF\xBD");
}

// Every script comes out as the document shows it: text of fonts of other code pages is
// read in its own page, not written as the bytes it is stored in, and a new text file is
// UTF-8, which holds them all.
TEST_F(SaveTest, PlainTextKeepsTextOfEveryScript) {
    TDoc doc(true);
    DocBuilder b(doc);
    const int32_t arabic = FontManager()->FindOrAddFont("Arial", ARABIC_CHARSET, false);
    const int32_t hebrew = FontManager()->FindOrAddFont("Arial", HEBREW_CHARSET, false);
    b.Add(RunBuilder().Rec(ccWideChar, 0x65E5).Rec(ccWideChar, 0x672C).ParMark());
    b.Add(RunBuilder().Attr(cfFont, arabic).Text("\xD3\xE1\xC7\xE3").ParMark()); // cp1256
    b.Add(RunBuilder().Attr(cfFont, hebrew).Text("\xF9\xEC\xE5\xED").ParMark()); // cp1255
    b.Finish();
    const std::string file = (folder_ / "scripts.txt").string();
    EXPECT_EQ(SaveText(doc, file), "\xE6\x97\xA5\xE6\x9C\xAC\r\n"         // 日本
                                   "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85\r\n" // سلام
                                   "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");   // שלום
    EXPECT_EQ(doc.File.TextEncoding, teUtf8);
    // text of a code page asked for by name is of that page alone
    EXPECT_EQ(SaveText(doc, file, teAnsi), "??\r\n????\r\n????");
}

// A text file of a code page that cannot hold what was typed into it: the question names
// the characters, and Yes saves the file in UTF-8, which keeps them.
TEST_F(SaveTest, CharactersTheCodePageCannotHoldAreNamedAndOfferUtf8) {
    TDoc doc(true);
    DocBuilder b(doc);
    b.Add(RunBuilder().Text("caf").Rec(ccWideChar, 0x00E9).Rec(ccWideChar, 0x65E5).ParMark());
    b.Add(RunBuilder()
              .Rec(ccWideChar, 0x65E5)
              .Rec(ccWideChar, 0xD83D)
              .Rec(ccWideChar, 0xDE00)
              .ParMark());
    b.Finish();
    doc.FileName = (folder_ / "letter.txt").string();
    doc.File.TextEncoding = teAnsi;
    doc.File.TextCodePage = 1252;
    std::string losses;
    EXPECT_TRUE(doc.CollectFormatLosses(nullptr, dfTXT, losses));
    EXPECT_EQ(losses, "\r\n* UNICODE characters that cannot be converted to ANSI (code page 1252): "
                      "\xE6\x97\xA5 "
                      "\xF0\x9F\x98\x80.")
        << "each once; the e with an accent fits";

    box_.Answers = {mrNo};
    EXPECT_TRUE(doc.CheckFormatLoss(nullptr, dfTXT)) << "No chooses another format";
    EXPECT_EQ(doc.File.TextEncoding, teAnsi);
    doc.File.FormatLossWarned = false;
    box_.Answers = {mrYes};
    EXPECT_FALSE(doc.CheckFormatLoss(nullptr, dfTXT));
    ASSERT_EQ(box_.Asked.size(), 2u);
    EXPECT_NE(box_.Asked[1].Text.find("(code page 1252): \xE6\x97\xA5"), std::string::npos);
    EXPECT_NE(box_.Asked[1].Text.find("\"Plain Text\" in UTF-8, which keeps these characters"),
              std::string::npos)
        << box_.Asked[1].Text;
    EXPECT_EQ(SaveText(doc, doc.FileName), "caf\xC3\xA9\xE6\x97\xA5\r\n"
                                           "\xE6\x97\xA5\xF0\x9F\x98\x80");
    EXPECT_FALSE(doc.CollectFormatLosses(nullptr, dfTXT, losses)) << losses;
}

// Labels and reference marks read as the document shows them: a bullet of a symbol face is
// the character it stands for, a note reference its number.
TEST_F(SaveTest, PlainTextKeepsLabelsAndNoteMarksAsShown) {
    struct Case {
        const char* Face; // nullptr: the paragraph's own font
        char16_t Bullet;
        const char* Text; // UTF-8
    } cases[] = {
        {nullptr, u'\u2022', "\xE2\x80\xA2 Point"},
        {"Symbol", u'\uF0B7', "\xE2\x80\xA2 Point"},
        {"Wingdings", u'\uF0A7', "\xE2\x96\xAA Point"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Face ? c.Face : "own font");
        TDoc doc(true);
        DocBuilder b(doc);
        TAutoList* list = b.BulletList();
        list->Levels[0].LevelText.assign(1, c.Bullet);
        if (c.Face)
            list->Levels[0].CharFormat[cfFont] =
                FontManager()->FindOrAddFont(c.Face, SYMBOL_CHARSET, false);
        TParFormat f = DefaultParFormat;
        f[paList] = static_cast<int32_t>(list->Handle());
        b.Para("Point", &f);
        b.Finish();
        doc.RenumberLists();
        EXPECT_EQ(SaveText(doc, (folder_ / "bullet.txt").string()), c.Text);
    }
    TDoc doc(true);
    BuildSample(doc, "notes");
    doc.PaginateAll(); // numbers the notes
    EXPECT_EQ(SaveText(doc, (folder_ / "notes.txt").string()),
              "A sentence with a note1 and more text.\r\nA second paragraph.");
    EXPECT_EQ(SaveToMemory(doc, dfTXT), "A sentence with a note1 and more text.\r\n"
                                        "A second paragraph.\r\n");
}
