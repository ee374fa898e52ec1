#include "tests/engine/RtfTestSupport.h"

#include "core/Languages.h"
#include "core/StepProgress.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/ShapeProperties.h"
#include "engine/model/TableRow.h"
#include "engine/readers/LoadInput.h"

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace vel;
using namespace vel::test;

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// Each fixture shows one group of what RTF carries; its dump beside it is what the model
// must hold after reading. A changed dump is written to the test output folder for review.
TEST_F(RtfReaderTest, FixturesReadIntoTheirDumps) {
    const std::filesystem::path folder = VELMORAN_TEST_DATA "/rtf";
    const std::filesystem::path output = VELMORAN_TEST_OUTPUT "/rtf";
    std::filesystem::create_directories(output);
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".rtf") continue;
        TLoadError error;
        TRtfReadNotes notes;
        auto doc = Read(ReadFile(entry.path()), &error, &notes);
        EXPECT_TRUE(error.Ok()) << entry.path();
        EXPECT_FALSE(notes.Truncated) << entry.path();
        EXPECT_EQ(CheckRunBuffers(*doc), "") << entry.path();
        const std::string dump = DumpDocument(*doc);
        std::filesystem::path expected = entry.path();
        expected.replace_extension(".dump");
        std::ofstream(output / expected.filename(), std::ios::binary) << dump;
        EXPECT_EQ(dump, ReadFile(expected)) << entry.path();
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

// A file read through small blocks gives the same document as the whole file in memory:
// tokens, hex runs, \bin data and pictures cross block edges at every place.
TEST_F(RtfReaderTest, BlockEdgesChangeNothing) {
    const std::filesystem::path folder = VELMORAN_TEST_DATA "/rtf";
    for (const char* name :
         {"formatting.rtf", "pictures.rtf", "unicode.rtf", "fields.rtf", "codepages.rtf"}) {
        const std::string text = ReadFile(folder / name);
        const std::string whole = DumpDocument(*Read(text));
        for (int32_t block : {1, 3, 31, 33, 4096}) {
            std::FILE* file = std::fopen((folder / name).c_str(), "rb");
            ASSERT_NE(file, nullptr);
            TFileLoadInput input(file, static_cast<int64_t>(text.size()), block);
            TDoc doc(true);
            EXPECT_TRUE(LoadRtf(doc, input).Ok());
            std::fclose(file);
            EXPECT_EQ(DumpDocument(doc), whole) << name << " in blocks of " << block;
        }
    }
}

// A long document read from memory (a book's working copy) is part of a step: it reports how
// far it is and stops when asked, long before its end, whether its paragraphs stand in groups
// or not (as a plain text's copy writes them).
TEST_F(RtfReaderTest, ALongReadFromMemoryReportsProgressAndStopsWhenAsked) {
    for (const char* line :
         {"{\\b A line of text.}\\par\n", "\\pard\\plain A line of text.\\par\n"}) {
        std::string rtf = "{\\rtf1\\ansi ";
        while (rtf.size() < (size_t{3} << 20))
            rtf += line;
        rtf += "}";
        int64_t at = -1, of = -1;
        TStepProgressScope stop([&](int64_t position, int64_t maximum) {
            at = position;
            of = maximum;
            return false;
        });
        TDoc doc(true);
        EXPECT_THROW(LoadRtfFromMemory(doc, rtf), TStepStopped) << line;
        EXPECT_EQ(of, static_cast<int64_t>(rtf.size())) << line;
        EXPECT_LT(at, of / 2) << line;
    }
}

TEST_F(RtfReaderTest, GroupEndsRestoreFormattingWithRecords) {
    EXPECT_EQ(Runs("{\\rtf1 a{\\b b}c}"), "\"a\" <b=1> \"b\" <b=0> \"c\"\n");
    // each paragraph's run starts with the formatting in force
    EXPECT_EQ(Runs("{\\rtf1\\i a\\par b}"), "<i=1> \"a\" [par]\n<i=1> \"b\"\n");
}

TEST_F(RtfReaderTest, TextCharactersAndParagraphEnds) {
    struct Case {
        const char* Rtf;
        const char* Runs;
    };
    const Case cases[] = {
        // a backslash before a line break ends the paragraph like \par
        {"{\\rtf1 a\\\nb}", "\"a\" [par]\n\"b\"\n"},
        {"{\\rtf1 a\\\r\nb}", "\"a\" [par]\n\"b\"\n"},
        // \u8212 with its hex fallback is one em dash
        {"{\\rtf1\\u8212\\'97}", "[emdash]\n"},
        // \uc0: nothing to skip; the euro sign is byte 0x80 of code page 1252
        {"{\\rtf1\\uc0\\u8364 x}", "\"\\x80x\"\n"},
        // a character of no code page is a UTF-16 record
        {"{\\rtf1\\u26085?}", "[u+65E5]\n"},
        // \sl0 and \sl1000 are single spacing (checked below through the format)
        {"{\\rtf1 \\'e9\\'E8x}", "\"\\xE9\\xE8x\"\n"},
        {"{\\rtf1 a\\deleted b\\deleted0 c}", "\"ac\"\n"},
        {"{\\rtf1 a{\\deleted b}c}", "\"ac\"\n"},
        {"{\\rtf1 tab\t\\tab}", "\"tab\" [tab] [tab]\n"},
        {"{\\rtf1 \\fs1 a\\fs4001 b\\charscalex700 c}", "\"abc\"\n"},
        // text and paragraph marks between the lists of a list table are not the text's
        {"{\\rtf1{\\*\\listtable\\par x{\\list\\listid1}}a}", "\"a\"\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Runs(c.Rtf), c.Runs) << c.Rtf;
    for (const char* rtf : {"{\\rtf1\\sl0 a\\par}", "{\\rtf1\\sl1000 a\\par}"})
        EXPECT_EQ(Read(rtf)->GetParagraph(0)->Format[paLineSpacing], 240) << rtf;
}

// The page colour is the fill colour of the background shape, as Word writes it (shape
// words, spaces, other properties around it) or without its "\\*"; the shape's text and
// properties never reach the document's text.
TEST_F(RtfReaderTest, BackgroundShapeGivesThePageColour) {
    struct Case {
        const char* Rtf;
        int32_t Color;
    };
    const Case cases[] = {
        {"{\\rtf1{\\*\\background {\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright0"
         "\\shpbottom0\\shpfblwtxt1\\shpz0\\shplid1025{\\sp{\\sn shapeType}{\\sv 1}}"
         "{\\sp{\\sn fillColor}{\\sv 13434879}}{\\sp{\\sn fFilled}{\\sv 1}}}}}a}",
         13434879},
        {"{\\rtf1{\\background{\\shp{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv 255}}}}}a}", 255},
        // a value that is no number leaves the page automatic
        {"{\\rtf1{\\*\\background{\\shp{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv red}}}}}a}",
         AUTOMATIC_COLOR},
    };
    for (const Case& c : cases) {
        auto doc = Read(c.Rtf);
        EXPECT_EQ(doc->Settings.PageColor, c.Color) << c.Rtf;
        EXPECT_EQ(Runs(c.Rtf), "\"a\"\n") << c.Rtf;
    }
}

// Damaged input ends reading with the reason and the place, or reads what can be read; it
// never crashes, hangs or reads past the input.
TEST_F(RtfReaderTest, DeepNestingIsBoundedAndReadingGoesOn) {
    std::string rtf = "{\\rtf1 start";
    rtf.append(100000, '{');
    rtf += "deep";
    rtf.append(100000, '}');
    rtf += " end\\par}";
    TRtfReadNotes notes;
    TLoadError error;
    auto doc = Read(rtf, &error, &notes);
    EXPECT_TRUE(error.Ok());
    EXPECT_TRUE(notes.DepthLimited);
    EXPECT_FALSE(notes.Truncated);
    // text nested beyond the bound is kept, its groups read as the one around them
    EXPECT_EQ(DumpText(*doc), "startdeep end\n\n");

    // the same through destinations, which the reader reads by recursion
    std::string fields = "{\\rtf1 ";
    for (int i = 0; i < 20000; ++i)
        fields += "{\\field{\\*\\fldinst PAGE}{\\fldrslt ";
    fields += "x";
    Read(fields, &error, &notes);
    EXPECT_TRUE(error.Ok());
    EXPECT_TRUE(notes.DepthLimited);
    EXPECT_TRUE(notes.Truncated);
}

TEST_F(RtfReaderTest, BinaryDataIsSkippedByItsLength) {
    // braces and backslashes inside \bin data do not nest
    std::string rtf = "{\\rtf1 a{\\*\\unknown\\bin4 }{\\}}b{\\bin3 {{{}c}";
    EXPECT_EQ(Runs(rtf), "\"abc\"\n");
    // a length beyond the input takes what is there
    TRtfReadNotes notes;
    TLoadError error;
    Read("{\\rtf1 a\\bin2147483647 xyz", &error, &notes);
    EXPECT_TRUE(error.Ok());
    EXPECT_TRUE(notes.Truncated);
}

TEST_F(RtfReaderTest, ParametersSaturate) {
    auto doc = Read("{\\rtf1\\li99999999999999999999999\\ri-99999999999999999999 a\\par}");
    const TParFormat& f = doc->GetParagraph(0)->Format;
    EXPECT_EQ(f[paLeftIndent], INT32_MAX);
    EXPECT_EQ(f[paRightIndent], -INT32_MAX); // never the "not set" value
}

TEST_F(RtfReaderTest, TruncatedAndEmptyInputReadsWhatIsThere) {
    for (const char* rtf : {"", "{", "{\\", "{\\rtf1 {\\b abc", "{\\rtf1\\'4", "{\\rtf1\\u",
                            "{\\rtf1{\\fonttbl{\\f0 Ari", "{\\rtf1{\\pict\\pngblip 8950", "}}}}",
                            "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link"}) {
        TLoadError error;
        auto doc = Read(rtf, &error);
        EXPECT_TRUE(error.Ok()) << rtf;
        EXPECT_GE(doc->ParagraphCount(), 1) << rtf;
    }
    // a field left open at the end is closed
    auto doc = Read("{\\rtf1{\\field{\\*\\fldinst PAGE}{\\fldrslt 1");
    EXPECT_EQ(Runs(*doc), "[start #0] \"1\" [end #0]\n");
}

// \chpgn, the page number symbol of headers and footers, is a PAGE field; inside a PAGE
// field's own result it is that field's number, and a field instruction ignores it.
TEST_F(RtfReaderTest, PageNumberSymbolIsAPageField) {
    auto doc = Read("{\\rtf1{\\footer Page \\chpgn\\par}x\\par}");
    std::string text;
    for (int32_t i = doc->GetStoryFirstParagraph(3); i <= doc->GetStoryLastParagraph(3); ++i)
        text += DumpRunBuffer(*doc, *doc->GetParagraph(i)) + "\n";
    // The footer's own field is made once its story is read, after the PAGE field.
    EXPECT_EQ(text, "[start #1] \"Page \" [start #0] \"1\" [end #0] [par] [end #1]\n");
    ASSERT_EQ(doc->Fields.size(), 2u);
    const TField& page = *doc->Fields[0];
    EXPECT_EQ(page.Kind, fkField);
    EXPECT_EQ(page.Type, ftPage);
    EXPECT_EQ(WideToUtf8(page.Instruction), "PAGE");
    EXPECT_EQ(CheckRunBuffers(*doc), "");

    struct Case {
        const char* Rtf;
        const char* Runs;
    };
    const Case cases[] = {
        {"{\\rtf1 a\\chpgn b}", "\"a\" [start #0] \"1\" [end #0] \"b\"\n"},
        {"{\\rtf1{\\field{\\*\\fldinst PAGE}{\\fldrslt \\chpgn}}}", "[start #0] \"1\" [end #0]\n"},
        {"{\\rtf1{\\field{\\*\\fldinst PAGE \\chpgn}{\\fldrslt 2}}}",
         "[start #0] \"2\" [end #0]\n"},
        {"{\\rtf1{\\*\\unknown \\chpgn}a}", "\"a\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Rtf);
        auto one = Read(c.Rtf);
        EXPECT_EQ(Runs(*one), c.Runs);
        EXPECT_EQ(CheckRunBuffers(*one), "");
    }
}

TEST_F(RtfReaderTest, AnInputTooLargeToHoldIsRefused) {
    // A memory block beyond what a window indexes is refused before anything is read.
    const std::string_view huge(nullptr, static_cast<size_t>(INT32_MAX) + 1);
    TDoc doc(true);
    const TLoadError error = LoadRtfFromMemory(doc, huge);
    EXPECT_EQ(error.Status, TLoadStatus::ReadFailed);
}

TEST_F(RtfReaderTest, CaretAndSafeCopyWordsGoToTheLoadState) {
    const std::string rtf = "{\\rtf1\\dskparnr7\\dskcharnr9{\\*\\autosavedorigfmt ODT} x}";
    TMemoryLoadInput input(rtf);
    TDoc doc(true);
    TDocLoadState state(doc, input);
    EXPECT_TRUE(ReadRtf(state).Ok());
    EXPECT_TRUE(state.ReadOk);
    EXPECT_EQ(state.CaretPar, 7);
    EXPECT_EQ(state.CaretOffset, 9);
    EXPECT_EQ(state.SafeCopyFormat, 3);
}

TEST_F(RtfReaderTest, BookmarksOfThePasteTargetAreDropped) {
    const std::string rtf = "{\\rtf1{\\*\\bkmkstart taken}a{\\*\\bkmkend taken}"
                            "{\\*\\bkmkstart free}b{\\*\\bkmkend free}}";
    TMemoryLoadInput input(rtf);
    TDoc doc(true);
    TDocLoadState state(doc, input);
    state.ExtraBookmarkNames = {u"taken"};
    EXPECT_TRUE(ReadRtf(state).Ok());
    ASSERT_EQ(doc.Fields.size(), 1u);
    EXPECT_EQ(doc.Fields[0]->Instruction, u"free");
    EXPECT_NE(doc.FindBookmark(u"FREE"), nullptr); // names match ignoring case
    EXPECT_EQ(doc.FindBookmark(u"taken"), nullptr);
}

TEST_F(RtfReaderTest, InvalidDatesGiveTheTimeOfReading) {
    auto doc = Read("{\\rtf1{\\info{\\creatim\\yr2023\\mo2\\dy30}}}");
    EXPECT_EQ(doc->Props.Created, doc->CreationTime);
}

TEST_F(RtfReaderTest, PicturePropertiesReachTheModelThroughTheInstalledReader) {
    InstallRtfReader();
    TDocObjFormatParams params;
    params.ParsePicProps("{\\sp{\\sn fHorizRule}{\\sv 1}}{\\sp{\\sn fillColor}{\\sv 255}}");
    SetLoadRtfFromMemory(nullptr);
    EXPECT_EQ(params.GetProperty(spFillColor), 255);
    EXPECT_EQ(params.GetProperty(spDxHeightHR), 30); // the horizontal-rule defaults
}

TEST_F(RtfReaderTest, ModelMemoryStaysWithinTheBudget) {
    // A table row takes kilobytes of model from a few bytes of input.
    std::string rtf = "{\\rtf1\\trowd\\cellx1000";
    for (int i = 0; i < 2000; ++i)
        rtf += "\\cell\\row";
    rtf += "}";
    TMemoryLoadInput input(rtf);
    TDoc doc(true);
    TDocLoadState state(doc, input);
    state.MemoryBudget = 1 << 20;
    const TLoadError error = ReadRtf(state);
    EXPECT_EQ(error.Status, TLoadStatus::TooLarge);
    EXPECT_GT(error.Offset, 0);
    EXPECT_LT(error.Offset, static_cast<int64_t>(rtf.size()));
    EXPECT_FALSE(state.ReadOk);
    EXPECT_EQ(Read(rtf)->Rows.size(), 2000u); // the usual budget holds it
}

// The file's first font becomes the running font: a symbol face as it is, another face in
// character set 0.
TEST_F(RtfReaderTest, TheFirstFontOfTheTableIsTheRunningFont) {
    EXPECT_EQ(Runs("{\\rtf1{\\fonttbl{\\f0\\ftech\\fcharset2 Symbol;}{\\f1 Arial;}}x}"),
              "<f=Symbol/2> \"x\"\n");
    // "Arial Cyr" is Arial in character set 204; its variant in set 0 is Arial itself. An
    // unknown font number takes the table's first font.
    EXPECT_EQ(Runs("{\\rtf1{\\fonttbl{\\f3\\fcharset204 Arial Cyr;}}x\\f9 y}"),
              "<f=Arial/0> \"x\" <f=Arial Cyr/204> \"y\"\n");
}

// Border words apply to the border the last target word named in the row being defined;
// once that row is ended (or set aside for shape text) they have nothing to change.
TEST_F(RtfReaderTest, BorderWordsStayWithTheRowBeingDefined) {
    auto doc = Read(
        "{\\rtf1\\trowd\\cellx100\\trbrdrt x\\cell\\row\\brdrs\\brdrw10 "
        "\\trowd\\trbrdrl{\\shp{\\*\\shpinst{\\shptxt \\trowd}}}\\brdrdb\\cellx200 y\\cell\\row}");
    ASSERT_EQ(doc->Rows.size(), 2u);
    EXPECT_EQ(doc->Rows[0]->Format.TableBorders[bsTop].Style, 0);
    EXPECT_EQ(doc->Rows[0]->Format.TableBorders[bsTop].Width, 0);
    EXPECT_EQ(doc->Rows[1]->Format.TableBorders[bsLeft].Style, 0);
}

TEST_F(RtfReaderTest, HeadersEndWithOneParagraphMark) {
    struct Case {
        const char* Header;
        const char* Text; // the header story, one paragraph a line
    };
    const Case cases[] = {
        {"{\\header a\\par}", "[start #0] \"a\" [par] [end #0]\n"},
        {"{\\header a}", "[start #0] \"a\" [par] [end #0]\n"},
        // a row whose paragraphs lack \intbl: the paragraph after its end takes the mark
        {"{\\header a\\cell\\row}", "[start #0] \"a\" [cell]\n[row #0]\n[par] [end #0]\n"},
        // a header has no page or column to break
        {"{\\header a\\page b\\column c\\par}",
         "[start #0] \"a\" [line] \"b\" [line] \"c\" [par] [end #0]\n"},
    };
    for (const Case& c : cases) {
        auto doc = Read(std::string("{\\rtf1 ") + c.Header + "x\\par}");
        EXPECT_EQ(CheckRunBuffers(*doc), "") << c.Header;
        std::string text;
        for (int32_t i = doc->GetStoryFirstParagraph(3); i <= doc->GetStoryLastParagraph(3); ++i)
            text += DumpRunBuffer(*doc, *doc->GetParagraph(i)) + "\n";
        EXPECT_EQ(text, c.Text) << c.Header;
    }
}

// A row end closes a row of at least one cell, in a table paragraph of its own, whatever came
// between its cells and it; paragraphs outside the table that came between follow it. Text
// between the last cell and the row end is a cell of its own, and cells that the text or a
// note ends before their row end get it after the last of them.
TEST_F(RtfReaderTest, ARowEndClosesARowOfCells) {
    struct Case {
        const char* Body;
        const char* Runs;
    };
    const Case cases[] = {
        {"\\pard\\intbl a\\row b\\par", "\"a\" [cell]\n[row #0]\n\"b\" [par]\n\n"},
        {"\\trowd\\cellx1000\\pard\\intbl a\\cell\\pard x\\par\\trowd\\row c\\par",
         "\"a\" [cell]\n[row #0]\n\"x\" [par]\n\"c\" [par]\n\n"},
        {"\\trowd\\cellx1000\\intbl a\\cell b\\row", "\"a\" [cell]\n\"b\" [cell]\n[row #0]\n\n"},
        {"A\\cell", "\"A\" [cell]\n[row #0]\n\n"},
        {"\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\par c",
         "\"a\" [cell]\n[row #0]\n\"b\" [par]\n\"c\" [par]\n\n"},
        {"x{\\footnote\\trowd\\cellx1000\\intbl a\\cell}y\\par",
         "[start #0] \"x\" [end #0] \"y\" [par]\n\n[start #1] \"a\" [cell]\n[row #0]\n"
         "[par] [end #1]\n"},
    };
    for (const Case& c : cases) {
        auto doc = Read(std::string("{\\rtf1 ") + c.Body + "}");
        EXPECT_EQ(Runs(*doc), c.Runs) << c.Body;
        for (int32_t i = 0; i < doc->ParagraphCount(); ++i) {
            const TPar& p = *doc->GetParagraph(i);
            if (p.CharCount() > 0 && p.Companion.Bytes()[p.CharCount() - 1] == scRowEnd)
                EXPECT_EQ(p.Format[paInTable], 1) << c.Body;
        }
    }
}

// Values that no other format holds are brought into range as they are read: a switch is on
// or off, a language a 16-bit number, a character set a byte, one tab stop stands at a place
// (the later), and a cell's right edge lies past its left edge.
TEST_F(RtfReaderTest, ValuesOtherFormatsCannotHoldAreBroughtIntoRange) {
    struct Case {
        const char* Body;
        const char* ReadAs; // a body that gives the same document
    };
    const Case cases[] = {
        {"\\b18030 a\\par", "\\b a\\par"},
        {"\\lang118030 a\\par", "\\lang0 a\\par"},
        {"\\lang-5 a\\par", "\\lang0 a\\par"},
        {"{\\fonttbl{\\f0\\fcharset256 Odd;}}\\f0 a\\par", "{\\fonttbl{\\f0 Odd;}}\\f0 a\\par"},
        {"\\pard\\tx5000\\tqr\\tx5000 a\\par", "\\pard\\tqr\\tx5000 a\\par"},
        {"\\pard\\tqc\\tx5000{\\tx5000 a}\\par", "\\pard\\tx5000 a\\par"},
        {"\\trowd\\cellx2000\\cellx1000\\intbl a\\cell b\\cell\\row",
         "\\trowd\\cellx2000\\cellx2180\\intbl a\\cell b\\cell\\row"},
        {"\\trowd\\cellx2000\\cellx\\intbl a\\cell b\\cell\\row",
         "\\trowd\\cellx2000\\cellx2180\\intbl a\\cell b\\cell\\row"},
    };
    auto dump = [&](const char* body) {
        return DumpDocument(*Read(std::string("{\\rtf1 ") + body + "}"), dpParagraphs | dpRows);
    };
    for (const Case& c : cases)
        EXPECT_EQ(dump(c.Body), dump(c.ReadAs)) << c.Body;
}

// The tab stops of the last paragraph of a note or header, which the story's end ends, are
// that paragraph's, not the next main-text paragraph's.
TEST_F(RtfReaderTest, TabStopsOfAStorysLastParagraphStayInTheStory) {
    for (const char* story : {"A\\chftn{\\footnote\\pard\\plain\\chftn B\\par\\pard\\tx1440 C}",
                              "{\\header\\pard\\tx1440 C}"}) {
        auto doc = Read(std::string("{\\rtf1 ") + story + "D\\par}");
        const std::string dump = DumpDocument(*doc, dpParagraphs);
        // each paragraph's heading line, then its runs
        const size_t c = dump.find("\"C\""), d = dump.find("\"D\"");
        ASSERT_NE(c, std::string::npos) << dump;
        ASSERT_NE(d, std::string::npos) << dump;
        const auto heading = [&](size_t at) {
            const size_t end = dump.rfind('\n', at);
            return dump.substr(dump.rfind("paragraph ", end), end - dump.rfind("paragraph ", end));
        };
        EXPECT_NE(heading(c).find("tabs=[1440l]"), std::string::npos) << story << "\n" << dump;
        EXPECT_EQ(heading(d).find("tabs="), std::string::npos) << story << "\n" << dump;
    }
}
