// The Word 97-2003 reader through the loading door: a small file LibreOffice wrote, files
// made here in both layouts, and damaged ones.

#include "engine/readers/word/WordReader.h"
#include "engine/layout/Box.h"
#include "engine/layout/Line.h"
#include "engine/model/AutoList.h"
#include "engine/model/Field.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "engine/model/TableRow.h"
#include "engine/readers/word/WordTables.h"
#include "platform/storage/CompoundFile.h"
#include "tests/engine/DocumentDump.h"
#include "tests/engine/LoadTestSupport.h"
#include "tests/engine/WordFileBuilder.h"
#include "ui/FontManager.h"
#include "ui/SharedManagers.h"
#include "ui/Tabs.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

namespace vel::test {
namespace {

std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(VELMORAN_TEST_DATA) + "/word/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class WordReader : public LoadTest {
protected:
    std::unique_ptr<TDoc> Open(const std::string& bytes, bool* ok,
                               const std::string& name = "a.doc") {
        return LoadFile(Write(name, bytes), dfDetect, ok);
    }
};

TEST_F(WordReader, ALibreOfficeFileOpensWithItsTextFormatsTableAndSections) {
    bool ok = false;
    TDocOpeningOptions options;
    auto doc = LoadFile(Write("sample.doc", Fixture("sample.doc")), dfDetect, &ok, &options);
    ASSERT_TRUE(ok) << Asked();
    EXPECT_EQ(options.Format, dfDOC);
    EXPECT_EQ(doc->FormatCode, dfDOC);
    EXPECT_EQ(CheckRunBuffers(*doc), "");
    const std::string text = DumpText(*doc);
    EXPECT_NE(text.find("Title here\n"), std::string::npos) << text;
    EXPECT_NE(text.find("First paragraph with bold and italic text and caf\xE9."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("After table[tab]tabbed"), std::string::npos) << text;
    EXPECT_NE(text.find("Second section"), std::string::npos) << text;
    // The euro sign is the code page's byte; the heading keeps its style and size.
    EXPECT_NE(text.find("Centered \x80 euro"), std::string::npos) << text;
    const TPar& title = *doc->GetParagraph(0);
    const TStyle* style = doc->Styles->Get(title.Format[paStyle]);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->Name, "Heading 1");
    TCharFormat f;
    doc->GetParagraphCharFormat(title, 0, f);
    EXPECT_EQ(f[cfSize], 32);
    EXPECT_EQ(f[cfBold], 1);
    // Two rows of two cells, and two sections.
    EXPECT_EQ(doc->Rows.size(), 2u);
    EXPECT_EQ(doc->Rows[0]->Format.CellCount, 2);
    EXPECT_NEAR(doc->Rows[0]->Format.Cells[1].RightEdge - doc->Rows[0]->Format.LeftEdge, 4000, 2);
    EXPECT_EQ(doc->Sections.size(), 2u);
    EXPECT_EQ(doc->Sections[0]->Format[sfBreakType], 1);
    // The bookmark around "bold" keeps its name and place.
    ASSERT_EQ(doc->Fields.size(), 1u);
    const TField& mark = *doc->Fields[0];
    EXPECT_EQ(mark.Kind, fkBookmark);
    EXPECT_EQ(mark.Instruction, u"marked");
    const std::string run = DumpRunBuffer(*doc, *doc->GetParagraph(1));
    EXPECT_NE(run.find("[start #0] <b=1> \"bold\" [end #0]"), std::string::npos) << run;
}

} // namespace
} // namespace vel::test

namespace vel::test {
namespace {

// A paragraph's character format at an offset.
TCharFormat FormatAt(const TDoc& doc, int32_t par, int32_t offset) {
    TCharFormat f;
    doc.GetParagraphCharFormat(*doc.GetParagraph(par), offset, f);
    return f;
}

TEST_F(WordReader, BothLayoutsWithAndWithoutPiecesReadTheirTextAndProperties) {
    struct Case {
        const char* what;
        TWordBuild build;
    };
    // Older layout: one-byte sprms (5 centres, 85 bolds); Word 97: two-byte ones.
    TWordBuild oldPlain{.Word97 = false,
                        .PieceTable = false,
                        .Text = u"Old one\rTwo\r",
                        .Chpx = {85, 1},
                        .Papx = {5, 1}};
    TWordBuild oldPieces = oldPlain;
    oldPieces.PieceTable = true;
    TWordBuild compressed{.Compressed = true,
                          .Text = u"Old one\rTwo\r",
                          .Chpx = {0x35, 0x08, 1},
                          .Papx = {0x61, 0x24, 1}};
    TWordBuild pieceGrpprl{
        .Text = u"Old one\rTwo\r", .Papx = {0x61, 0x24, 1}, .PieceGrpprl = {0x35, 0x08, 1}};
    // A one-sprm piece property: index 0x55 (bold) with the value 1.
    TWordBuild prm0{.Text = u"Old one\rTwo\r",
                    .Papx = {0x61, 0x24, 1},
                    .Prm = static_cast<uint16_t>(0x55 << 1 | 1 << 8)};
    // The paragraph's properties come from a HugePapx in the data stream, which names
    // itself again: followed once.
    TWordBuild huge{.Text = u"Old one\rTwo\r",
                    .Chpx = {0x35, 0x08, 1},
                    .Papx = {0x46, 0x66, 0, 0, 0, 0},
                    .Data = {9, 0, 0x46, 0x66, 0, 0, 0, 0, 0x61, 0x24, 1}};
    const Case cases[] = {{"older layout, no piece table", oldPlain},
                          {"older layout with pieces", oldPieces},
                          {"8-bit piece", compressed},
                          {"piece grpprl", pieceGrpprl},
                          {"piece one-sprm property", prm0},
                          {"HugePapx naming itself", huge}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool ok = false;
        auto doc = Open(BuildWordFile(c.build), &ok);
        ASSERT_TRUE(ok) << Asked();
        EXPECT_EQ(doc->FormatCode, dfDOC);
        EXPECT_EQ(DumpText(*doc), "Old one\nTwo\n");
        EXPECT_EQ(doc->GetParagraph(1)->Format[paAlignment], 1);
        EXPECT_EQ(FormatAt(*doc, 1, 1)[cfBold], 1);
        EXPECT_EQ(CheckRunBuffers(*doc), "");
    }
}

// Text boxes whose anchors the file does not give (the older layout has none the reader
// knows; here neither layout has any) keep their text at the end of the main text: boxes of
// the text first, then those of headers; a box holding only its mark is dropped.
TEST_F(WordReader, TextBoxesWithoutAnchorsKeepTheirTextAtTheEnd) {
    // The text-box tables: n + 1 CPs of the story, then n 22-byte entries, the last one no
    // box. Main boxes "First box\r" (two paragraphs: "Box two\r" too) and an empty one;
    // one header box "Head box\r".
    auto plc = [](std::vector<uint32_t> cps) {
        std::vector<uint8_t> b;
        for (uint32_t cp : cps)
            Put32(b, b.size(), cp);
        b.resize(b.size() + 22 * (cps.size() - 1), 0);
        return b;
    };
    const std::u16string boxes = u"First box\rBox two\r\r\r", headerBoxes = u"Head box\r\r";
    // a main text whose last paragraph has no mark of its own ends before the boxes
    for (const auto& [word97, main] : {std::pair{false, u"Main text\r"},
                                       {true, u"Main text\r"},
                                       {true, u"Main text"},
                                       {false, u"Main text"}}) {
        SCOPED_TRACE(word97);
        TWordBuild build{.Word97 = word97, .Text = main + boxes + headerBoxes + u"\r"};
        build.StoryLengths = {static_cast<uint32_t>(std::u16string_view(main).size()),
                              0,
                              0,
                              0,
                              0,
                              static_cast<uint32_t>(boxes.size()),
                              static_cast<uint32_t>(headerBoxes.size())};
        build.Tables = {{word97 ? 0x25A : 0x222, plc({0, 18, 19, 20})},
                        {word97 ? 0x26A : 0x232, plc({0, 9, 10})}};
        bool ok = false;
        auto doc = Open(BuildWordFile(build), &ok);
        ASSERT_TRUE(ok) << Asked();
        EXPECT_EQ(DumpText(*doc), "Main text\nFirst box\nBox two\nHead box\n");
        EXPECT_EQ(CheckRunBuffers(*doc), "");
    }
}

// Files of other programs: a Word 6/95 edition's identifier, 8-bit text in a Cyrillic font
// and a phonetic guide stored without its result.
TEST_F(WordReader, OtherProgramsFilesReadAsTheyMeanThem) {
    auto font = [](const std::u16string& name, uint8_t charset) {
        std::vector<uint8_t> f = {static_cast<uint8_t>(2 * name.size() + 41), 0, 0, 0, charset};
        f.resize(f.size() + 35, 0);
        for (const char16_t c : name)
            f.insert(f.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8)});
        f.insert(f.end(), {0, 0});
        return f;
    };
    std::vector<uint8_t> fonts = {2, 0, 0, 0};
    for (const auto& f : {font(u"Times New Roman", 0), font(u"Arial Cyr", 204)})
        fonts.insert(fonts.end(), f.begin(), f.end());
    std::vector<uint8_t> table;
    std::vector<uint8_t> older = BuildWordStreams({.Word97 = false, .Text = u"Old text\r"}, table);
    older[1] = 0xA6;
    older[0] = 0x99;
    TCompoundFileWriter cfb;
    cfb.AddStream(u"WordDocument", older);
    const std::vector<uint8_t> olderFile = cfb.Finish();
    const struct {
        const char* Name;
        std::string Bytes;
        std::string Text;
    } cases[] = {
        {"Word 95 edition", {olderFile.begin(), olderFile.end()}, "<fs=20> \"Old text\" [par]"},
        // "\xD7\xE5\xF2" is the start of "Chetyre" in the Cyrillic code page
        {"Cyrillic",
         BuildWordFile({.Compressed = true,
                        .Text = u"\xD7\xE5\xF2\r",
                        .Chpx = {0x4F, 0x4A, 1, 0},
                        .Tables = {{0x112, fonts}}}),
         "<f=Arial/204> <fs=20> \"\\xD7\\xE5\\xF2\" [par]"},
        {"phonetic guide",
         BuildWordFile({.Text = u"A\x13 EQ \\* jc2 \\* hps10 \\o\\ad(\\s\\up 9(ka),KA)\x15"
                                u"B\r"}),
         "<fs=20> \"A\" [start #0] \"KA\" [end #0] \"B\" [par]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        bool ok = false;
        TDocOpeningOptions options;
        auto doc = LoadFile(Write("other.doc", c.Bytes), dfDetect, &ok, &options);
        ASSERT_TRUE(ok) << Asked();
        EXPECT_EQ(options.Format, dfDOC);
        // "Arial Cyr" is Arial's Cyrillic set, registered under the name it was first met by:
        // "Arial Cyr" here, or "Arial" when an earlier document used that set of Arial
        std::string runs = DumpRunBuffer(*doc, *doc->GetParagraph(0));
        if (const size_t at = runs.find("<f=Arial Cyr/"); at != std::string::npos)
            runs.erase(at + 8, 4);
        EXPECT_EQ(runs, c.Text);
    }
}

// A style sheet of paragraph styles, each bold, with its base, name and paragraph sprms.
struct TTestStyle {
    uint16_t Base;
    std::u16string Name;
    std::vector<uint8_t> ParSprms;
    bool Character = false; // a character style: only CharSprms
    std::vector<uint8_t> CharSprms = {0x35, 0x08, 1};
    uint16_t Sti = 0; // the built-in style it is (85 Hyperlink), 0x0FFE a user's style
};
// With a standard font, the STSHI goes on to its rgftcStandardChpStsh, the font number of
// styles that name none.
std::vector<uint8_t> StyleSheet(const std::vector<TTestStyle>& styles,
                                std::optional<uint16_t> standardFont = std::nullopt) {
    std::vector<uint8_t> s;
    Put16(s, 0, standardFont ? 18 : 4); // cbStshi
    Put16(s, 2, static_cast<uint32_t>(styles.size()));
    Put16(s, 4, 10); // base size of a style
    if (standardFont) {
        Put16(s, 14, *standardFont);
        s.resize(2 + 18);
    }
    for (const TTestStyle& st : styles) {
        std::vector<uint8_t> d(10, 0);
        Put16(d, 0, st.Sti);
        Put16(d, 2, static_cast<uint32_t>((st.Character ? 2 : 1) | st.Base << 4));
        Put16(d, 10, static_cast<uint32_t>(st.Name.size()));
        for (char16_t c : st.Name)
            d.push_back(static_cast<uint8_t>(c)), d.push_back(0);
        d.push_back(0), d.push_back(0);
        // PAPX (style number, sprms) and CHPX (bold)
        if (d.size() % 2) d.push_back(0);
        std::vector<uint8_t> papx = {0, 0};
        papx.insert(papx.end(), st.ParSprms.begin(), st.ParSprms.end());
        std::vector<std::vector<uint8_t>> upxs = {papx, st.CharSprms};
        if (st.Character) upxs.erase(upxs.begin());
        for (const std::vector<uint8_t>& upx : upxs) {
            const size_t at = d.size();
            Put16(d, at, static_cast<uint32_t>(upx.size()));
            d.insert(d.end(), upx.begin(), upx.end());
            if (d.size() % 2) d.push_back(0);
        }
        const size_t at = s.size();
        Put16(s, at, static_cast<uint32_t>(d.size()));
        s.insert(s.end(), d.begin(), d.end());
    }
    return s;
}

TEST_F(WordReader, OlderParagraphNumberingMakesAListOfItsOwn) {
    // sprmPNLvlAnm 10 (a single-level list), then sprmPAnld: arabic numbers from 3, the text
    // after the number one NUL (a full stop), bold set; twice, as a second paragraph would.
    std::vector<uint8_t> anld(52, 0);
    anld[2] = 1;    // one character after the number
    anld[3] = 0x10; // bold is set ...
    anld[4] = 0x08; // ... on
    anld[10] = 3;   // start
    std::vector<uint8_t> papx = {13, 10, 12, 52};
    papx.insert(papx.end(), anld.begin(), anld.end());
    bool ok = false;
    auto doc = LoadMemory(
        BuildWordFile({.Word97 = false, .PieceTable = false, .Text = u"One\rTwo\r", .Papx = papx}),
        dfDOC, nullptr, &ok);
    ASSERT_TRUE(ok) << Asked();
    ASSERT_EQ(doc->Lists.size(), 1u);
    const TAutoList& list = *doc->Lists.front();
    EXPECT_TRUE(list.IsSingleLevel());
    EXPECT_EQ(list.Levels[0].StartNumber, 3);
    EXPECT_EQ(list.Levels[0].TextAfter, u".");
    EXPECT_EQ(list.Levels[0].CharFormat[cfBold], 1);
    for (int32_t p : {0, 1})
        EXPECT_EQ(doc->GetParagraph(p)->Format[paList], static_cast<int32_t>(list.Handle()));
}

// Labels as Word shows them: overrides that restart a list or continue it, and levels that
// restart after every level above them, only after some, or never.
TEST_F(WordReader, ListOverridesNumberAsTheFileGivesThem) {
    using TMake = std::function<void(TWordBuild&)>;
    const std::vector<uint8_t> outline = {0, 1, 2, 2, 1, 2, 0, 1, 2};
    struct TCase {
        const char* Name;
        TMake Make;
        const char* Labels;
    } cases[] = {
        {"a restart after the list",
         [](TWordBuild& b) {
             AddListOverrides(b, {-1, 1}, {1, 1, 1, 2, 2, 0});
         },
         "1.|2.|3.|1.|2.|-"},
        // the override that restarts comes first in the table, its paragraphs last
        {"a restart given first",
         [](TWordBuild& b) {
             AddListOverrides(b, {1, -1, -1}, {2, 2, 3, 1, 1, 0});
         },
         "1.|2.|3.|1.|2.|-"},
        {"a restart at 5 and an unknown override",
         [](TWordBuild& b) {
             AddListOverrides(b, {5, -1}, {2, 2, 1, 1, 7, 0});
         },
         "1.|2.|5.|6.|-|-"},
        // the data of each override starts with a position Word need not leave all ones
        {"a restart at 5 after a position",
         [](TWordBuild& b) {
             AddListOverrides(b, {-1, 5}, {1, 1, 2, 2, 0, 0}, 0);
         },
         "1.|2.|5.|6.|-|-"},
        {"levels restarting after every level above",
         [&](TWordBuild& b) { AddOutlineList(b, std::nullopt, outline); },
         "1.|1.a.|1.a.I|1.a.II|1.b.|1.b.I|2.|2.a.|2.a.I"},
        {"a level restarting only after the first",
         [&](TWordBuild& b) { AddOutlineList(b, 1, outline); },
         "1.|1.a.|1.a.I|1.a.II|1.b.|1.b.III|2.|2.a.|2.a.I"},
        {"a level never restarting", [&](TWordBuild& b) { AddOutlineList(b, 0, outline); },
         "1.|1.a.|1.a.I|1.a.II|1.b.|1.b.III|2.|2.a.|2.a.IV"},
        // levels 4 and 5 bulleted: a text with a placeholder for every level down to its
        // own (level 6) shows their numbers in digits; one with fewer (level 8) keeps what it
        // has, their numbers showing nothing
        {"bulleted levels in the labels of levels below them",
         [](TWordBuild& b) {
             const std::u16string outline = {0, '.', 1, '.', 2, '.', 3, '.', 4, '.', 5, '.'};
             AddListOfLevels(b,
                             {{0, {0, '.'}},
                              {0, {0, '.', 1}},
                              {0, {0, '.', 1, '.', 2}},
                              {0, {0, '.', 1, '.', 2, '.', 3}},
                              {23, u"o"},
                              {23, u"o"},
                              {0, outline + char16_t{6}},
                              {0, {7, ')'}},
                              {0, outline + char16_t{8}}},
                             {0, 6, 8});
         },
         "1.|1.1.1.1.1.1.1|1.1.1.1...1"},
        // paragraphs of a style whose list is override 1: those that name no override are
        // numbered by it, those that name none outright (sprmPIlfo 0) are out of it
        {"a listed style's paragraphs and those taken out of its list",
         [](TWordBuild& b) {
             AddListOverrides(b, {-1}, {});
             b.Stsh = StyleSheet({{0xFFF, u"Normal", {}}, {0, u"Listed", {0x0B, 0x46, 1, 0}}});
             b.ParStyles = {1, 1, 1, 1, 1, 0};
             b.ParPapx = {{}, {0x0B, 0x46, 0, 0}, {}, {0x0B, 0x46, 0, 0}, {}, {}};
         },
         "1.|-|2.|-|3.|-"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // a paragraph "a", "b" ... for each label
        TWordBuild build;
        build.Text.clear();
        const std::string_view labels = c.Labels;
        for (size_t i = 0; i <= static_cast<size_t>(std::count(labels.begin(), labels.end(), '|'));
             ++i)
            build.Text += {static_cast<char16_t>(u'a' + i), u'\r'};
        c.Make(build);
        bool ok = false;
        auto doc = LoadMemory(BuildWordFile(build), dfDOC, nullptr, &ok);
        ASSERT_TRUE(ok) << Asked();
        EXPECT_EQ(ListLabels(*doc), c.Labels);
    }
}

// Word writes a list table whose length counts the list levels after it, and other
// programs do not: the levels follow the definitions either way.
TEST_F(WordReader, ListLevelsFollowTheirDefinitionsWhateverTheTablesLength) {
    for (const bool counted : {false, true}) {
        SCOPED_TRACE(counted ? "levels counted" : "levels outside the length");
        TWordBuild build{.Text = u"a\rb\r"};
        AddListOverrides(build, {-1}, {1, 1});
        if (counted) {
            auto& lst = build.Tables.front().second;
            lst.insert(lst.end(), build.ListLevels.begin(), build.ListLevels.end());
            build.ListLevels.clear();
        }
        bool ok = false;
        auto doc = LoadMemory(BuildWordFile(build), dfDOC, nullptr, &ok);
        ASSERT_TRUE(ok) << Asked();
        EXPECT_EQ(ListLabels(*doc), "1.|2.");
    }
}

// Word 6 and 95 with extended characters (FIB flag 0x1000) keep two bytes per character:
// below 256 a character of the code page, else two bytes of it, of which only printable
// ones are text (0x1092 is a closing quote, 0x92, and a control byte).
TEST_F(WordReader, OlderFilesWithTwoBytesPerCharacterReadTheirText) {
    for (const bool pieces : {false, true}) {
        SCOPED_TRACE(pieces ? "with pieces" : "without pieces");
        bool ok = false;
        auto doc = Open(BuildWordFile({.Word97 = false,
                                       .PieceTable = pieces,
                                       .Text = u"Caf\u00E9 it\u1092s\rTwo\r",
                                       .Flags = 0x1000}),
                        &ok);
        ASSERT_TRUE(ok) << Asked();
        EXPECT_EQ(WideToUtf8(DumpWideText(*doc)), "Caf\u00E9 it\u2019s\nTwo\n");
        EXPECT_EQ(CheckRunBuffers(*doc), "");
    }
}

// A file whose paragraphs do not say they stand in a table still keeps its cells apart.
TEST_F(WordReader, CellMarksOutsideATableEndTheirParagraphs) {
    bool ok = false;
    auto doc = Open(BuildWordFile({.Text = u"One\x07Two\x07\x07Three\r"}), &ok);
    ASSERT_TRUE(ok) << Asked();
    EXPECT_EQ(DumpText(*doc), "One\nTwo\n\nThree\n");
    EXPECT_TRUE(doc->Rows.empty());
}

// A Word 6 table: each row's end mark carries the row (sprms 184-190), here a heading row, a
// minimum and an exact height and a row that may not split (or, with defineOnce, only the
// first row defines its cells). The tall first cell of row 1 is paragraph 3.
std::string Word6Table(bool defineOnce) {
    auto words = [](int count) {
        std::u16string text;
        for (int i = 0; i < count; ++i)
            text += i ? u" word" : u"word";
        return text;
    };
    TWordBuild build{.Word97 = false, .PieceTable = false, .Text = u""};
    const struct {
        int Words;
        std::vector<uint8_t> Row;
    } rows[] = {{8, {186, 1, 189, 0x90, 0x01}}, // heading, at least 400
                {3000, {185, 1}},               // may not split
                {8, {189, 0xD4, 0xFE}}};        // exactly 300
    for (const auto& row : rows) {
        for (int cell = 0; cell < 2; ++cell) {
            build.Text += (cell == 0 ? words(row.Words) : u"short") + u"\a";
            build.ParPapx.push_back({24, 1});
        }
        build.Text += u"\a";
        std::vector<uint8_t> end = {24, 1, 25, 1, 184, 108, 0};
        end.insert(end.end(), row.Row.begin(), row.Row.end());
        if (!defineOnce || build.ParPapx.size() == 2) {
            // sprmTDefTable: the length, two cells (edges 0, 4320, 8640), each cell's 10 bytes
            end.insert(end.end(), {190, 28, 0, 2, 0, 0, 0xE0, 0x10, 0xC0, 0x21});
            end.resize(end.size() + 20, 0);
        }
        build.ParPapx.push_back(end);
    }
    build.Text += u"After\r";
    build.ParPapx.push_back({});
    return BuildWordFile(build);
}

// The pages, in order, that hold lines of the paragraph.
std::vector<size_t> PagesOf(const TDoc& doc, int32_t paragraph) {
    std::vector<size_t> pages;
    for (size_t p = 0; p < doc.Pages.size(); ++p)
        for (const TLine* line : doc.Pages[p]->CollectLines(1 << akMain))
            if (line->Paragraph->Index == paragraph) {
                pages.push_back(p);
                break;
            }
    return pages;
}

// The row that may not split is taller than a page: it moves to the next page and still goes
// on over the pages after it.
TEST_F(WordReader, AWord6TableKeepsItsRowsAndItsTallRowGoesOverPages) {
    bool ok = false;
    auto doc = Open(Word6Table(false), &ok);
    ASSERT_TRUE(ok) << Asked();
    ASSERT_EQ(doc->Rows.size(), 3u);
    const TRowFormat& heading = doc->Rows[0]->Format;
    EXPECT_TRUE(heading.HeadingRow);
    EXPECT_EQ(heading.RowHeight, 400);
    EXPECT_EQ(heading.CellCount, 2);
    EXPECT_EQ(heading.Cells[1].RightEdge, 8640);
    EXPECT_FALSE(heading.CantSplit);
    EXPECT_TRUE(doc->Rows[1]->Format.CantSplit);
    EXPECT_FALSE(doc->Rows[1]->Format.HeadingRow);
    EXPECT_EQ(doc->Rows[1]->Format.RowHeight, 0);
    EXPECT_EQ(doc->Rows[2]->Format.RowHeight, -300);

    doc->PaginateAll();
    const std::vector<size_t> pages = PagesOf(*doc, 3);
    ASSERT_GE(pages.size(), 3u);
    EXPECT_EQ(pages.front(), 1u);
    EXPECT_EQ(pages.back() - pages.front() + 1, pages.size());
}

// Rows whose end marks define no cells take the cells of the row above, with their own
// heights and flags, and every paragraph of the table is shown.
TEST_F(WordReader, Word6RowsWithoutCellsOfTheirOwnTakeThoseOfTheRowAbove) {
    bool ok = false;
    auto doc = Open(Word6Table(true), &ok);
    ASSERT_TRUE(ok) << Asked();
    ASSERT_EQ(doc->Rows.size(), 3u);
    for (const auto& row : doc->Rows) {
        EXPECT_EQ(row->Format.CellCount, 2);
        EXPECT_EQ(row->Format.Cells[1].RightEdge, 8640);
    }
    EXPECT_TRUE(doc->Rows[0]->Format.HeadingRow);
    EXPECT_FALSE(doc->Rows[1]->Format.HeadingRow);
    EXPECT_TRUE(doc->Rows[1]->Format.CantSplit);
    EXPECT_EQ(doc->Rows[1]->Format.RowHeight, 0);
    EXPECT_EQ(doc->Rows[2]->Format.RowHeight, -300);
    doc->PaginateAll();
    for (int32_t paragraph = 0; paragraph < 10; ++paragraph)
        EXPECT_FALSE(PagesOf(*doc, paragraph).empty()) << paragraph;
    EXPECT_GE(PagesOf(*doc, 3).size(), 3u);
}

// A table whose rows have four cells 1440 twips wide, with the TC flags given (1 first of
// cells merged side by side, 2 merged with the cell before) and the cells' texts; with
// defineOnce only the first row defines its cells. Tables (by FIB offset) are added as given.
std::string MergedCellsTable(bool word97, const std::vector<uint16_t>& flags,
                             const std::vector<std::u16string>& texts, int rows, bool defineOnce,
                             std::vector<std::pair<size_t, std::vector<uint8_t>>> tables = {}) {
    TWordBuild build{.Word97 = word97, .PieceTable = word97, .Text = u"", .Tables = tables};
    const std::vector<uint8_t> inTable =
        word97 ? std::vector<uint8_t>{0x16, 0x24, 1} : std::vector<uint8_t>{24, 1};
    const size_t n = flags.size(), tc = word97 ? 20 : 10;
    for (int row = 0; row < rows; ++row) {
        for (const std::u16string& text : texts) {
            build.Text += text + u"\a";
            build.ParPapx.push_back(inTable);
        }
        build.Text += u"\a";
        std::vector<uint8_t> end = inTable;
        end.insert(end.end(), word97 ? std::initializer_list<uint8_t>{0x17, 0x24, 1}
                                     : std::initializer_list<uint8_t>{25, 1});
        if (row == 0 || !defineOnce) {
            std::vector<uint8_t> definition;
            Put16(definition, 0, static_cast<uint32_t>(2 + 2 * (n + 1) + tc * n));
            definition.push_back(static_cast<uint8_t>(n));
            for (size_t c = 0; c <= n; ++c)
                Put16(definition, definition.size(), static_cast<uint32_t>(1440 * c));
            for (uint16_t f : flags) {
                std::vector<uint8_t> cell(tc, 0);
                Put16(cell, 0, f);
                definition.insert(definition.end(), cell.begin(), cell.end());
            }
            end.insert(end.end(), word97 ? std::initializer_list<uint8_t>{0x08, 0xD6}
                                         : std::initializer_list<uint8_t>{190});
            end.insert(end.end(), definition.begin(), definition.end());
        }
        build.ParPapx.push_back(end);
    }
    build.Text += u"After\r";
    build.ParPapx.push_back({});
    return BuildWordFile(build);
}

// Cells merged side by side (the TC's fFirstMerged and fMerged) are one cell as wide as all of
// them, showing the first one's text, as Word and LibreOffice show them; a merged cell that
// holds text keeps its cells.
TEST_F(WordReader, CellsMergedSideBySideAreOneCell) {
    const struct {
        const char* Name;
        bool Word97;
        std::vector<uint16_t> Flags;
        std::vector<std::u16string> Texts;
        int Rows;
        bool DefineOnce;
        std::vector<int32_t> Edges; // the right edges of each row's cells
        const char* Text;           // [4] a cell's end, [5] a row's
    } cases[] = {
        {"three merged",
         true,
         {1, 2, 2, 0},
         {u"A", u"", u"", u"D"},
         1,
         false,
         {4320, 5760},
         "A[4]\nD[4]\n[5]\nAfter\n"},
        {"two pairs",
         true,
         {1, 2, 1, 2},
         {u"A", u"", u"C", u""},
         1,
         false,
         {2880, 5760},
         "A[4]\nC[4]\n[5]\nAfter\n"},
        {"Word 6",
         false,
         {0, 1, 2, 2},
         {u"A", u"B", u"", u""},
         1,
         false,
         {1440, 5760},
         "A[4]\nB[4]\n[5]\nAfter\n"},
        {"rows taking the cells of the row above",
         false,
         {1, 2, 0, 0},
         {u"A", u"", u"C", u"D"},
         2,
         true,
         {2880, 4320, 5760},
         "A[4]\nC[4]\nD[4]\n[5]\nA[4]\nC[4]\n"
         "D[4]\n[5]\nAfter\n"},
        {"a merged cell with text",
         true,
         {1, 2, 0, 0},
         {u"A", u"B", u"C", u"D"},
         1,
         false,
         {1440, 2880, 4320, 5760},
         "A[4]\nB[4]\nC[4]\nD[4]\n[5]\nAfter\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        bool ok = false;
        auto doc = Open(MergedCellsTable(c.Word97, c.Flags, c.Texts, c.Rows, c.DefineOnce), &ok);
        ASSERT_TRUE(ok) << Asked();
        EXPECT_EQ(CheckRunBuffers(*doc), "");
        EXPECT_EQ(DumpText(*doc), c.Text);
        ASSERT_EQ(doc->Rows.size(), static_cast<size_t>(c.Rows));
        for (const auto& row : doc->Rows) {
            std::vector<int32_t> edges;
            for (int32_t k = 0; k < row->Format.CellCount; ++k)
                edges.push_back(row->Format.Cells[static_cast<size_t>(k)].RightEdge);
            EXPECT_EQ(edges, c.Edges);
        }
    }
}

// Cells after merged ones may hold marks: a bookmark in one keeps its text when the cells
// before it join, and a bookmark still open at the row's end ends where the file ends it.
TEST_F(WordReader, MarksAfterMergedCellsStayWithTheirText) {
    // "A" [cell] [cell] "C" [cell] "D" [cell] [row] "After": the bookmarks "m" around "D"
    // (CPs 5 to 6) and "n" from "D" into "After" (CPs 5 to 10).
    std::vector<uint8_t> names = {0xFF, 0xFF, 2, 0, 0, 0, 1, 0, 'm', 0, 1, 0, 'n', 0};
    std::vector<uint8_t> starts, ends;
    for (const uint32_t cp : {5u, 5u, 14u})
        Put32(starts, starts.size(), cp);
    for (const uint32_t ibkl : {0u, 1u})
        Put32(starts, starts.size(), ibkl); // BKF
    for (const uint32_t cp : {6u, 10u, 14u})
        Put32(ends, ends.size(), cp);
    bool ok = false;
    auto doc = Open(MergedCellsTable(true, {1, 2, 0, 0}, {u"A", u"", u"C", u"D"}, 1, false,
                                     {{0x142, names}, {0x14A, starts}, {0x152, ends}}),
                    &ok);
    ASSERT_TRUE(ok) << Asked();
    EXPECT_EQ(CheckRunBuffers(*doc), "");
    EXPECT_EQ(DumpText(*doc), "A[4]\nC[4]\nD[4]\n[5]\nAfter\n");
    ASSERT_EQ(doc->Rows.size(), 1u);
    EXPECT_EQ(doc->Rows[0]->Format.CellCount, 3);
    ASSERT_EQ(doc->Fields.size(), 2u);
    for (const auto& field : doc->Fields) {
        SCOPED_TRACE(WideToUtf8(field->Instruction));
        EXPECT_EQ(field->Start.Par, 2);
    }
    const std::string after = DumpRunBuffer(*doc, *doc->GetParagraph(4));
    EXPECT_NE(after.find("\"Af\" [end #1] \"ter\" [par]"), std::string::npos) << after;
}

// Real files lie on as many pages as LibreOffice lays them on with the same fonts: a Word 95
// price list whose tables' headings span merged cells, and a Word 97 manual whose styles name
// no font (its text is in the style sheet's standard font).
TEST_F(WordReader, RealFilesLieOnThePagesLibreOfficeGivesThem) {
    VELMORAN_NEEDS_SHARED_SAMPLES();
    const struct {
        const char* File;
        size_t Pages;
    } cases[] = {{"poi-word95err.doc", 2}, {"poi-parentinvguid.doc", 61}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        auto doc = OpenSample(c.File, dfDOC);
        ASSERT_TRUE(doc);
        doc->PaginateAll();
        EXPECT_NEAR(doc->Pages.size(), c.Pages, 1);
    }
}

// Files of public test suites that Word wrote: they open with their text.
TEST_F(WordReader, RealFilesOfWordOpenWithTheirText) {
    VELMORAN_NEEDS_SHARED_SAMPLES();
    const struct {
        const char* File;
        std::vector<const char*> Lines; // texts that paragraphs begin with ("\n": are)
    } cases[] = {
        // Word 97: list levels counted in the list table's length, cells of a table whose
        // paragraphs do not say so
        {"poi-Bug48075.doc",
         {"\u041F\u0430\u0440\u0430\u043C\u0435\u0442\u0440\u044B\n", // "Parameters"
          "\u0412\u0438\u0434 \u0441\u0442\u0440\u0430\u0445\u043E\u0432\u0430\u043D"
          "\u0438\u044F\n"}},
        // Word 97: header places past the header story
        {"poi-HeaderFooterProblematic.doc",
         {"AN ADMINISTRATIVE RECEIVER'S RESPONSIBILITY", "INTRODUCTION"}},
        // Word 6 (fast-saved, many pieces) with two bytes per character
        {"poi-Bug51944.doc",
         {"Many thanks for xxxxxx\u2019x block2xxxx to xxxxxxx a xxxxxxx with you in your office "
          "this morning.\n",
          "For and on xxxxxx xx"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        auto doc = OpenSample(c.File, dfDOC);
        ASSERT_TRUE(doc);
        const std::string text = "\n" + WideToUtf8(DumpWideText(*doc));
        for (const char* line : c.Lines)
            EXPECT_NE(text.find("\n" + std::string(line)), std::string::npos) << line;
    }
}

// List labels of real files as Word shows them ("bullet" for a bullet): a paragraph of a
// listed style that its own properties take out of the list (sprmPIlfo 0) has none, and takes
// no number from the list.
TEST_F(WordReader, RealFilesNumberTheirListsAsWordDoes) {
    VELMORAN_NEEDS_SHARED_SAMPLES();
    const struct {
        const char* File;
        const char* Text; // of a paragraph: the whole text, or failing that its start
        int32_t Offset;   // from that paragraph to the one whose label is given
        const char* Label;
    } cases[] = {
        {"poi-parentinvguid.doc", "CORRECTIVE ACTION", -1, "-"}, // an empty paragraph
        {"poi-parentinvguid.doc", "Appendix B:  Key Title I, Part A Parental Notice Requirements",
         -3, "-"}, // a space before a page break
        {"poi-parentinvguid.doc", "PART II.", -1, "-"},
        {"poi-parentinvguid.doc", "PART II.", -2, "bullet"}, // the style's list, as it is
        {"poi-parentinvguid.doc", "that parents play an integral role", 0, "bullet"},
        {"poi-parentinvguid.doc", "The ___name of school district", 0, "1."},
    };
    auto split = [](const std::string& text, char at) {
        std::vector<std::string> parts;
        for (size_t from = 0; from <= text.size();) {
            const size_t end = std::min(text.find(at, from), text.size());
            parts.push_back(text.substr(from, end - from));
            from = end + 1;
        }
        return parts;
    };
    std::string opened;
    std::vector<std::string> lines, labels;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.File) + ": " + c.Text);
        if (opened != c.File) {
            auto doc = OpenSample(c.File, dfDOC);
            ASSERT_TRUE(doc);
            opened = c.File;
            lines = split(DumpText(*doc), '\n');
            labels = split(ListLabels(*doc), '|');
            for (size_t i = 0; i < labels.size(); ++i) {
                const TPar& p = *doc->GetParagraph(static_cast<int32_t>(i));
                const TAutoList* list =
                    p.Format[paList] ? TAutoList::FromHandle(static_cast<THandle>(p.Format[paList]))
                                     : nullptr;
                if (list && list->IsBulletLevel(p.Format[paListLevel])) labels[i] = "bullet";
            }
            ASSERT_GE(lines.size(), labels.size());
        }
        auto at = std::find(lines.begin(), lines.end(), c.Text);
        if (at == lines.end())
            at = std::find_if(lines.begin(), lines.end(),
                              [&](const std::string& line) { return line.starts_with(c.Text); });
        ASSERT_NE(at, lines.end());
        const auto index = (at - lines.begin()) + c.Offset;
        ASSERT_GE(index, 0);
        ASSERT_LT(static_cast<size_t>(index), labels.size());
        EXPECT_EQ(labels[static_cast<size_t>(index)], c.Label);
    }
}

// A Word 97 font table (SttbfFfn) of the fonts named, with the character sets given.
std::vector<uint8_t> FontTable(const std::vector<std::pair<std::u16string, uint8_t>>& fonts) {
    std::vector<uint8_t> b;
    Put16(b, 0, static_cast<uint32_t>(fonts.size()));
    Put16(b, 2, 0);
    for (const auto& [name, charset] : fonts) {
        std::vector<uint8_t> ffn(39, 0);
        ffn[3] = charset;
        for (char16_t c : name)
            Put16(ffn, ffn.size(), c);
        Put16(ffn, ffn.size(), 0);
        b.push_back(static_cast<uint8_t>(ffn.size()));
        b.insert(b.end(), ffn.begin(), ffn.end());
    }
    return b;
}

// Text of styles that name no font is in the style sheet's standard font, as Word shows it; a
// number beyond the font table leaves the program's default.
TEST_F(WordReader, StylesThatNameNoFontTakeTheStyleSheetsStandardFont) {
    const struct {
        std::optional<uint16_t> Standard;
        const char* Face;
    } cases[] = {{1, "Times New Roman"}, {0, "Arial"}, {5, "Arial"}, {std::nullopt, "Arial"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Standard ? *c.Standard : -1);
        bool ok = false;
        auto doc =
            Open(BuildWordFile(
                     {.Stsh = StyleSheet({{0xFFF, u"Normal", {}, false, {}}}, c.Standard),
                      .Tables = {{0x112, FontTable({{u"Arial", 0}, {u"Times New Roman", 0}})}}}),
                 &ok);
        ASSERT_TRUE(ok) << Asked();
        TCharFormat format;
        doc->GetParagraphCharFormat(0, 0, format);
        EXPECT_EQ(FontManager()->GetRegFont(format[cfFont])->Name, c.Face);
    }
}

// A symbol inserted as such (sprmCFSpec and sprmCSymbol on a placeholder character) stands in
// its font, so that it reads as the character of that face: Wingdings' arrow, Symbol's "3".
TEST_F(WordReader, InsertedSymbolsStandInTheirFonts) {
    auto symbol = [](uint8_t font, char16_t code) {
        return std::vector<uint8_t>{0x55,
                                    0x08,
                                    1,
                                    0x09,
                                    0x6A,
                                    font,
                                    0,
                                    static_cast<uint8_t>(code),
                                    static_cast<uint8_t>(code >> 8)};
    };
    bool ok = false;
    auto doc =
        Open(BuildWordFile(
                 {.Text = u"A((B\r",
                  .CharRunList = {{1, {}}, {2, symbol(1, 0xF0EA)}, {3, symbol(2, 0xF033)}, {5, {}}},
                  .Tables = {{0x112,
                              FontTable(
                                  {{u"Times New Roman", 0}, {u"Wingdings", 2}, {u"Symbol", 2}})}}}),
             &ok);
    ASSERT_TRUE(ok) << Asked();
    EXPECT_EQ(CheckRunBuffers(*doc), "");
    EXPECT_EQ(DumpRunBuffer(*doc, *doc->GetParagraph(0)),
              "<fs=20> \"A\" [start #0] <f=Wingdings/2> [u+F0EA] [end #0] [start #1] "
              "<f=Symbol/2> [u+F033] [end #1] <f=Arial/0> \"B\" [par]");
    ASSERT_EQ(doc->Fields.size(), 2u);
    EXPECT_EQ(doc->Fields[1]->Type, ftSymbol);
}

TEST_F(WordReader, CharactersOutsideTheCodePageStayCharacters) {
    bool ok = false;
    auto doc = Open(BuildWordFile({.Text = u"\u0416a\u00A0b\u2014\r"}), &ok);
    ASSERT_TRUE(ok) << Asked();
    EXPECT_EQ(DumpText(*doc), "[18]a[nbsp]b[emdash]\n") << DumpText(*doc);
}

TEST_F(WordReader, FieldsKeepTheirInstructionAndShowTheirResult) {
    // A page number, and a link whose instruction holds a field of its own: two fields, the
    // nested one part of the instruction.
    bool ok = false;
    auto doc = Open(BuildWordFile({.Text = u"A\x13 PAGE \x14\x31\x15 B \x13 HYPERLINK \x13 X "
                                           u"\x14y\x15\\l top\x14link\x15.\r"}),
                    &ok);
    ASSERT_TRUE(ok) << Asked();
    EXPECT_EQ(DumpText(*doc), "A1 B link.\n");
    ASSERT_EQ(doc->Fields.size(), 2u);
    EXPECT_EQ(doc->Fields[0]->Type, ftPage);
    EXPECT_EQ(doc->Fields[1]->Type, ftHyperlink);
    EXPECT_EQ(CheckRunBuffers(*doc), "");
}

TEST_F(WordReader, FieldEndsStayWithTheirResults) {
    bool ok = false;
    // a result that ends with its paragraph mark; an empty result
    auto doc =
        Open(BuildWordFile({.Text = u"\x13 TOC \x14"
                                    u"Entry\r\x15"
                                    u"After\x13 REF x \x14\x15\r"
                                    u"Hidden\x13 SEQ Figure \\h \x14\x15\x13 seq T \\H\x15.\r"}),
             &ok);
    ASSERT_TRUE(ok) << Asked();
    EXPECT_EQ(CheckRunBuffers(*doc), "");
    // a sequence number its switch hides shows nothing, with or without a separator
    EXPECT_EQ(DumpText(*doc), "Entry\nAfter \nHidden.\n");
    const std::string first = DumpRunBuffer(*doc, *doc->GetParagraph(0));
    const std::string second = DumpRunBuffer(*doc, *doc->GetParagraph(1));
    EXPECT_NE(first.find("[end #0]"), std::string::npos) << first;
    EXPECT_EQ(second.find("[end #0]"), std::string::npos) << second;
    EXPECT_NE(second.find("[start #1] \" \" [end #1]"), std::string::npos) << second;
}

TEST_F(WordReader, EncryptedFilesAreRefusedWithTheirMessage) {
    TCompoundFileWriter docx;
    const std::vector<uint8_t> some(100, 1);
    docx.AddStream(u"EncryptionInfo", some);
    docx.AddStream(u"EncryptedPackage", some);
    const std::vector<uint8_t> package = docx.Finish();
    const struct {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"fEncrypted", BuildWordFile({.Flags = 0x0100}), "does not support MS Word encrypted"},
        {"fEncrypted and fObfuscated", BuildWordFile({.Flags = 0x8100}),
         "does not support MS Word encrypted"},
        {"older layout", BuildWordFile({.Word97 = false, .Flags = 0x0100}),
         "does not support MS Word encrypted"},
        {"password-protected DOCX", std::string(package.begin(), package.end()),
         "password-protected MS Word DOCX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        box_.Asked.clear();
        bool ok = true;
        auto doc = Open(c.bytes, &ok, "secret.doc");
        EXPECT_FALSE(ok);
        ASSERT_EQ(box_.Asked.size(), 1u) << Asked();
        EXPECT_NE(box_.Asked[0].Text.find(c.message), std::string::npos) << Asked();
        EXPECT_NE(box_.Asked[0].Text.find("secret.doc"), std::string::npos) << Asked();
    }
}

// Three paragraph styles: 1 and 2 are each other's base.
std::vector<uint8_t> LoopingStyles() {
    return StyleSheet({{0xFFF, u"Normal", {}}, {2, u"Loop A", {}}, {1, u"Loop B", {}}});
}

TEST_F(WordReader, DamagedFilesEndWithAMessageNeverAHang) {
    auto bytes = [](const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); };
    std::vector<uint8_t> table;
    TWordBuild plain;
    const std::vector<uint8_t> mainStream = BuildWordStreams(plain, table);
    // The compound file's faults, made on a good file.
    auto container = [&](auto damage) {
        TCompoundFileWriter w;
        w.AddStream(u"WordDocument", mainStream);
        w.AddStream(u"0Table", table);
        std::vector<uint8_t> f = w.Finish();
        damage(f);
        return bytes(f);
    };
    // A footnote story after the main text, and the tables of its notes.
    auto plc = [](std::vector<uint32_t> cps, size_t dataSize) {
        std::vector<uint8_t> b;
        for (size_t i = 0; i < cps.size(); ++i)
            Put32(b, 4 * i, cps[i]);
        b.resize(b.size() + dataSize * (cps.size() - 1), 1);
        return b;
    };
    auto withNote = [&](std::vector<std::pair<size_t, std::vector<uint8_t>>> tables) {
        return BuildWordFile(
            {.Text = u"Hello\rNote\r\r", .Tables = std::move(tables), .StoryLengths = {6, 6}});
    };
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"a note text without its reference", withNote({{0xB2, plc({0, 5, 6}, 0)}})},
        {"note references going backwards",
         withNote({{0xAA, plc({4, 2, 5}, 2)}, {0xB2, plc({0, 5, 6}, 0)}})},
        {"a note's field table going backwards",
         withNote({{0xAA, plc({4, 5}, 2)}, {0xB2, plc({0, 5, 6}, 0)}, {0x12A, plc({3, 1, 6}, 2)}})},
        {"a piece of 2^31 characters", BuildWordFile({.SecondCp = 0x80000000u})},
        {"crun 255", BuildWordFile({.CharRuns = 255})},
        {"sector shift 30", container([](auto& f) { f[30] = 30; })},
        {"FAT loop", container([](auto& f) {
             // every FAT entry of the first sector names sector 0
             const uint32_t fat = f[76] | f[77] << 8;
             for (size_t i = 0; i < 128; ++i)
                 Put32(f, 512 * (fat + 1) + 4 * i, 0);
         })},
        {"directory cycle", container([](auto& f) {
             const uint32_t dir = f[48] | f[49] << 8;
             Put32(f, 512 * (dir + 1) + 128 + 72, 1);
         })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        box_.Asked.clear();
        bool ok = true;
        auto doc = LoadMemory(c.file, dfDOC, nullptr, &ok);
        EXPECT_FALSE(ok);
        EXPECT_NE(Asked().find("Error opening document"), std::string::npos) << Asked();
    }
    // With its reference the same note opens.
    bool ok = false;
    auto noted = LoadMemory(withNote({{0xAA, plc({2, 3}, 2)}, {0xB2, plc({0, 5, 6}, 0)}}), dfDOC,
                            nullptr, &ok);
    ASSERT_TRUE(ok) << Asked();
    EXPECT_EQ(noted->StoryCounts[1], 1);
    // A loop of style bases is cut: the document opens, its styles resolved.
    ok = false;
    auto doc = LoadMemory(BuildWordFile({.Stsh = LoopingStyles()}), dfDOC, nullptr, &ok);
    ASSERT_TRUE(ok) << Asked();
    EXPECT_EQ(DumpText(*doc), "Hello\n");
    EXPECT_GE(doc->Styles->IndexOfName("Loop A"), 0);
}

TEST_F(WordReader, StylesKeepTheirTabStops) {
    // "Tabbed" adds a right tab at 1440 twips.
    const std::vector<uint8_t> tabs = {0x0D, 0xC6, 5, 0, 1, 0xA0, 0x05, 2};
    bool ok = false;
    auto doc = LoadMemory(
        BuildWordFile({.Stsh = StyleSheet({{0xFFF, u"Normal", {}}, {0, u"Tabbed", tabs}})}), dfDOC,
        nullptr, &ok);
    ASSERT_TRUE(ok) << Asked();
    const int32_t style = doc->Styles->IndexOfName("Tabbed");
    ASSERT_GE(style, 0);
    const TTabTable* table = TabManager()->Table(doc->Styles->Get(style)->ParFormat[paTabs]);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Stops(), std::vector<int32_t>{1440 | 2 << 24});
}

TEST_F(WordReader, ParagraphTabChangesOfBothLayouts) {
    // a right tab added at 1440 twips, by each layout's opcode
    const struct {
        bool word97;
        std::vector<uint8_t> papx;
    } cases[] = {{true, {0x0D, 0xC6, 5, 0, 1, 0xA0, 0x05, 2}},
                 {false, {15, 5, 0, 1, 0xA0, 0x05, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word97);
        bool ok = false;
        auto doc =
            LoadMemory(BuildWordFile({.Word97 = c.word97, .Text = u"A\tB\r", .Papx = c.papx}),
                       dfDOC, nullptr, &ok);
        ASSERT_TRUE(ok) << Asked();
        const TTabTable* table = TabManager()->Table(doc->GetParagraph(0)->Format[paTabs]);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->Stops(), std::vector<int32_t>{1440 | 2 << 24});
    }
}

TEST_F(WordReader, CharacterStylesTakeTheirBasesFormats) {
    const std::vector<uint8_t> italic = {0x36, 0x08, 1}, bold = {0x35, 0x08, 1};
    const struct {
        const char* what;
        std::vector<TTestStyle> styles;
        std::string expected;
    } cases[] = {
        {"a chain",
         {{0xFFF, u"Normal", {}, false, {}},
          {0xFFF, u"Slanted", {}, true, italic},
          {1, u"Strong slanted", {}, true, bold}},
         "<b=1> <i=1>"},
        // each the other's base: read once each, no hang
        {"a loop",
         {{0xFFF, u"Normal", {}, false, {}},
          {2, u"Loop A", {}, true, italic},
          {1, u"Loop B", {}, true, bold}},
         "<b=1> <i=1>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool ok = false;
        // the run takes style 2
        auto doc =
            LoadMemory(BuildWordFile({.Chpx = {0x30, 0x4A, 2, 0}, .Stsh = StyleSheet(c.styles)}),
                       dfDOC, nullptr, &ok);
        ASSERT_TRUE(ok) << Asked();
        const std::string runs = DumpRunBuffer(*doc, *doc->GetParagraph(0));
        EXPECT_NE(runs.find(c.expected), std::string::npos) << runs;
    }
}

// The entries of a table of contents are links in the Hyperlink character style: inside the
// table they show as their paragraphs' styles say, not blue and underlined; outside it, and
// in another character style, the style's look stays.
TEST_F(WordReader, LinksInATableOfContentsKeepTheirParagraphsLook) {
    const std::vector<uint8_t> blueUnderline = {0x3E, 0x2A, 1, 0x42, 0x2A, 2};
    const struct {
        const char* what;
        uint16_t sti;
        const char* entry; // what the entry's runs carry, or nothing ("")
        const char* after;
    } cases[] = {
        {"the Hyperlink style", 85, "", "<ul=1> <cf=0000FF>"},
        {"a style of the user's", 0x0FFE, "<ul=1> <cf=0000FF>", "<ul=1> <cf=0000FF>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool ok = false;
        auto doc = LoadMemory(
            BuildWordFile({.Text = u"\x13 TOC \\o \x14\x13 HYPERLINK \\l top \x14"
                                   u"Entry\x15\r\x15"
                                   u"After\r",
                           .Chpx = {0x30, 0x4A, 1, 0},
                           .Stsh = StyleSheet({{0xFFF, u"Normal", {}, false, {}},
                                               {0xFFF, u"Link", {}, true, blueUnderline, c.sti}})}),
            dfDOC, nullptr, &ok);
        ASSERT_TRUE(ok) << Asked();
        ASSERT_EQ(DumpText(*doc), "Entry\nAfter\n");
        ASSERT_EQ(doc->Fields.size(), 2u);
        EXPECT_EQ(doc->Fields[0]->Type, ftTOC);
        const std::string entry = DumpRunBuffer(*doc, *doc->GetParagraph(0));
        const std::string after = DumpRunBuffer(*doc, *doc->GetParagraph(1));
        if (*c.entry) {
            EXPECT_NE(entry.find(c.entry), std::string::npos) << entry;
        } else {
            EXPECT_EQ(entry.find("<ul="), std::string::npos) << entry;
            EXPECT_EQ(entry.find("<cf="), std::string::npos) << entry;
        }
        EXPECT_NE(after.find(c.after), std::string::npos) << after;
    }
}

// LibreOffice's table of contents: each entry in its Contents style, not in the link's look.
TEST_F(WordReader, ALibreOfficeTableOfContentsShowsItsEntriesInTheirStyles) {
    bool ok = false;
    auto doc = LoadFile(Write("contents.doc", Fixture("contents.doc")), dfDetect, &ok);
    ASSERT_TRUE(ok) << Asked();
    EXPECT_EQ(CheckRunBuffers(*doc), "");
    const char* const entries[] = {"Contents 1", "Contents 2", "Contents 1"};
    for (int32_t i = 1; i <= 3; ++i) {
        const TPar& p = *doc->GetParagraph(i);
        EXPECT_EQ(doc->Styles->Get(p.Format[paStyle])->Name, entries[i - 1]);
        std::string linkLook; // the characters underlined or coloured
        for (int32_t at = 0; at + 1 < p.CharCount(); ++at) {
            TCharFormat f;
            doc->GetParagraphCharFormat(p, at, f);
            if (f[cfUnderline] != 0 || f[cfColor] != AUTOMATIC_COLOR)
                linkLook += std::to_string(at) + " ";
        }
        EXPECT_EQ(linkLook, "") << "entry " << i;
    }
}

TEST(WordTables, DatesAndPageNumberFormats) {
    // 2024-02-29 13:45: year 124, month 2, day 29, hour 13, minute 45.
    const uint32_t dttm = 124u << 20 | 2u << 16 | 29u << 11 | 13u << 6 | 45u;
    const double value = DttmToDateTime(dttm);
    EXPECT_NEAR(value, 45351.0 + (13 * 60 + 45) / 1440.0, 1e-9);
    EXPECT_EQ(DateTimeToDttm(value), dttm);
    EXPECT_EQ(DttmToDateTime(0), 0);
    EXPECT_EQ(DateTimeToDttm(0), 0u);
    // Month 13 is no date: the current date and time instead.
    EXPECT_GT(DttmToDateTime(124u << 20 | 13u << 16 | 1u << 11), 45000.0);
    for (uint8_t f = 0; f < 6; ++f)
        EXPECT_EQ(MapPageNumberFormat(MapPageNumberFormat(f)), f < 5 ? f : 0);
    EXPECT_EQ(MapPageNumberFormat(1), 4);
}

} // namespace
} // namespace vel::test

namespace vel::test {
namespace {

// The streams of a compound file, each at the top, with an edit of the main and table streams.
std::string
Reshaped(const std::string& file,
         const std::function<void(std::vector<uint8_t>&, std::vector<uint8_t>&)>& edit) {
    TMemoryCfbSource source(std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size()));
    TCompoundFile cfb;
    EXPECT_TRUE(cfb.Open(source).Ok());
    std::vector<std::pair<std::u16string, std::vector<uint8_t>>> streams;
    for (size_t i = 0; i < cfb.Entries().size(); ++i) {
        TCfbStream stream;
        if (cfb.Entries()[i].Type != cetStream ||
            !cfb.OpenStream(static_cast<int32_t>(i), stream).Ok())
            continue;
        streams.emplace_back(cfb.Entries()[i].Name, stream.ReadAll());
    }
    auto stream = [&](std::u16string_view name) -> std::vector<uint8_t>& {
        for (auto& [n, bytes] : streams)
            if (n == name) return bytes;
        ADD_FAILURE() << "no stream";
        return streams.front().second;
    };
    std::vector<uint8_t>& main = stream(u"WordDocument");
    edit(main, stream((main[0x0B] & 0x02) ? u"1Table" : u"0Table"));
    TCompoundFileWriter out;
    for (const auto& [name, bytes] : streams)
        out.AddStream(name, bytes);
    const std::vector<uint8_t> f = out.Finish();
    return {f.begin(), f.end()};
}

// A file in the shape Word 97 gives it: the FIB of that version (nFib 193, its 93 table
// places and no words after them), the headers and footers of two sections with a title page
// and facing pages, six slots each; and that file with a header table of fewer places than its
// sections have, or none, as files of other programs have them.
TEST_F(WordReader, Word97FilesOpenWithTheirHeadersAndFooters) {
    const std::string word97 = Fixture("headers-word97.doc");
    auto places = [](size_t count) {
        return [count](std::vector<uint8_t>& main, std::vector<uint8_t>&) {
            Put32(main, 0xF6, static_cast<uint32_t>(4 * count)); // lcbPlcfHdd
        };
    };
    const struct {
        const char* Name;
        std::string Bytes;
        int32_t Headers; // the header and footer stories read
    } cases[] = {
        {"as Word 97 writes it", word97, 12},
        {"no header places", Reshaped(word97, places(0)), 0},
        {"one place", Reshaped(word97, places(1)), 0},
        {"the note separators only", Reshaped(word97, places(7)), 0},
        {"part of the first section", Reshaped(word97, places(10)), 3},
        {"a size of no whole place",
         Reshaped(word97, [](auto& main, auto&) { Put32(main, 0xF6, 4 * 20 + 2); }), 12},
        // Word leaves places of slots it no longer uses standing, all ones or past the story:
        // the second section's slots, here, which come out empty.
        {"places past the story",
         Reshaped(word97,
                  [](auto& main, auto& table) {
                      const uint32_t fc = main[0xF2] | main[0xF3] << 8 | main[0xF4] << 16;
                      for (size_t k = 13; k < 19; ++k)
                          Put32(table, fc + 4 * k, k % 2 ? 0xFFFFFFFFu : 100000u);
                  }),
         7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        box_.Asked.clear();
        bool ok = false;
        TDocOpeningOptions options;
        auto doc = LoadFile(Write("word97.doc", c.Bytes), dfDetect, &ok, &options);
        ASSERT_TRUE(ok) << Asked();
        EXPECT_EQ(options.Format, dfDOC);
        EXPECT_EQ(CheckRunBuffers(*doc), "");
        EXPECT_EQ(DumpText(*doc).substr(0, 34), "First section.[3]\nSecond section.\n");
        int32_t headers = 0;
        for (const auto& section : doc->Sections)
            for (const TField* f : section->HeaderFooter)
                headers += f ? 1 : 0;
        EXPECT_EQ(headers, c.Headers);
    }
}

} // namespace
} // namespace vel::test
