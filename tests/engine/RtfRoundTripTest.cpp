// A document opened from RTF and saved as RTF opens again as the same model: every RTF file
// the tests keep, small files for what once changed on the way, and a large picture.

#include "tests/engine/EditFixture.h"
#include "tests/engine/SaveTestSupport.h"

#include "engine/layout/Line.h"
#include "engine/model/AutoList.h"
#include "engine/model/DocObjectImage.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/Load.h"
#include "ui/Tabs.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

using namespace vel;
using namespace vel::test;

namespace {

// A PNG of one colour, 1 bit a pixel: 8000 x 8000 pixels (192 MB decoded at 24 bits) in a
// few kilobytes.
std::string LargeBlankPng(uint32_t width, uint32_t height) {
    auto be32 = [](std::string& out, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out += static_cast<char>((v >> shift) & 0xFF);
    };
    auto chunk = [&](std::string& out, const char* type, const std::string& data) {
        be32(out, static_cast<uint32_t>(data.size()));
        const std::string typed = type + data;
        out += typed;
        be32(out, static_cast<uint32_t>(
                      crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())));
    };
    std::string header;
    be32(header, width);
    be32(header, height);
    header += std::string("\x01\x00\x00\x00\x00", 5); // 1 bit grey, no interlace
    const std::string row(1 + (width + 7) / 8, '\0'); // filter byte, then the bits
    std::string packed;
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    std::vector<unsigned char> buffer(1 << 16);
    for (uint32_t y = 0; y <= height; ++y) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
        z.avail_in = y < height ? static_cast<uInt>(row.size()) : 0;
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            deflate(&z, y < height ? Z_NO_FLUSH : Z_FINISH);
            packed.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    return png;
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::string Hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (char c : bytes) {
        out += digits[static_cast<uint8_t>(c) >> 4];
        out += digits[static_cast<uint8_t>(c) & 15];
    }
    return out;
}

class RtfRoundTripTest : public SaveTest {
protected:
    void SetUp() override {
        SaveTest::SetUp();
        loadServices_ = TRecordingLoadServices{};
        SetLoadServices(&loadServices_);
    }
    void TearDown() override {
        SetLoadServices(nullptr);
        SaveTest::TearDown();
    }

    // Opened as the Open command does: the reader and the fix-ups after it.
    std::unique_ptr<TDoc> Open(const std::string& path) {
        auto doc = std::make_unique<TDoc>(true);
        TDocOpeningOptions options;
        options.FileName = path;
        EXPECT_TRUE(doc->Load(options)) << path;
        return doc;
    }
    std::unique_ptr<TDoc> OpenText(std::string_view rtf) {
        const std::filesystem::path path = folder_ / "opened.rtf";
        WriteFileBytes(path, rtf);
        return Open(path.string());
    }
    // Saved to a file as the Save command does, in the default mode; the file's path.
    std::string SaveAsRtf(TDoc& doc, const std::string& name = "saved.rtf") {
        const std::string file = (folder_ / name).string();
        EXPECT_EQ(SaveToFile(doc, file), 0);
        return file;
    }

    // Open, save, open: the second model must be the first. The first is dumped after the
    // save, which stamps the time and who saved.
    void ExpectSameModelAfterSaving(TDoc& first, const std::string& what) {
        const std::string saved = SaveAsRtf(first);
        const std::string before = RoundTripDump(first);
        auto second = Open(saved);
        EXPECT_EQ(RoundTripDump(*second), before) << what << "\n" << ReadFileBytes(saved);
    }

    TRecordingLoadServices loadServices_;
};

TEST_F(RtfRoundTripTest, EveryRtfFixtureOpensAgainAsTheSameModel) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(VELMORAN_TEST_DATA))
        if (entry.path().extension() == ".rtf") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 20u);
    for (const std::filesystem::path& path : files) {
        auto first = Open(path.string());
        ExpectSameModelAfterSaving(*first, path.string());
    }
}

// What a document holds comes back after a save, however the file it came from wrote it.
TEST_F(RtfRoundTripTest, OddlyWrittenContentOpensAgainAsTheSameModel) {
    struct TCase {
        const char* Name;
        const char* Body;
    };
    const TCase cases[] = {
        {"a symbol field whose result is not its symbol",
         "A{\\field{\\*\\fldinst SYMBOL 65 \\\\f \"Symbol\"}{\\fldrslt B}}C\\par"},
        {"cell and row ends in paragraphs outside a table",
         "\\trowd\\cellx1000\\cellx2000 one\\cell two\\cell\\row after\\par"},
        {"a PNG picture that cannot be decoded",
         "{\\pict\\pngblip\\picwgoal600\\pichgoal300 89504e470d0a1a0a0000000d49484452}\\par"},
        {"text in a field before its instruction",
         "{\\field before{\\*\\fldinst PAGE}} after\\par"},
        {"a font named without a character set", "\\f1 odd face\\par"},
        {"a switch with a value other than on", "A{\\b2 B}C\\par"},
        {"a page break in a table paragraph",
         "\\trowd\\cellx3000\\intbl one{\\pard\\page}two\\cell\\row after\\par"},
        {"a page break in a last paragraph that ends in a table", "a\\page b\\pard\\intbl c"},
        {"a row end with no cell before it", "\\pard\\intbl a\\page b\\row after\\par"},
        {"a cell border of none that has a width",
         "\\trowd\\clbrdrt\\brdrnone\\brdrw10\\cellx1000 a\\cell\\row"},
        {"a bookmark left open after the last paragraph mark", "A{\\*\\bkmkstart x}B\\par"},
        {"a bookmark that starts where the text ends", "A\\par B{\\*\\bkmkstart x}"},
        {"a second style sheet after text in styles",
         "{\\stylesheet{Normal;}{\\s1 Heading;}}\\pard\\s1 A\\par{\\stylesheet{Normal;}}B\\par"},
        {"two notes after one mark",
         "A\\chftn{\\footnote\\pard\\plain\\chftn B}{\\footnote\\pard\\plain\\chftn C}D\\par"},
        {"a font name that a nested group ends", "{\\fonttbl{\\f2{Odd;Name}};}\\f2 A\\par"},
        {"an empty note in a superscript", "A{\\super\\chftn{\\footnote}}B\\par"},
        {"an index entry holding a null character", "A{\\xe x\\u0 y}\\par"},
        {"breaks and special characters in a title and a bookmark name",
         "{\\info{\\title A\\tab\\emdash\\par\\sect B}}C{\\*\\bkmkstart x\\tab y}D{\\*\\bkmkend "
         "x\\tab y}\\par"},
        // the header's row follows the main text's last paragraph, in a row never ended
        {"a table row in a header after text that ends inside a table",
         "{\\header\\trowd\\trgaph108\\trleft-108\\trbrdrt\\brdrs\\brdrw10\\cellx3000\\cellx6000"
         "\\pard\\intbl a\\cell b\\cell\\row\\pard\\par}"
         "\\trowd\\cellx100\\intbl t\\cell\\row Text\\par"},
        // the note's last mark is left out of the file: what stands before it stays
        {"a bookmark at the end of a note, its name holding a line break",
         "A\\chftn{\\footnote\\pard\\plain\\chftn N{\\*\\bkmkstart x\\'0ay}{\\*\\bkmkend "
         "x\\'0ay}}B\\par"},
        {"a bookmark in the empty last paragraph of a note",
         "A\\chftn{\\footnote\\pard\\plain\\chftn N\\par{\\*\\bkmkstart x}{\\*\\bkmkend x}}B\\par"},
        {"old-style numbering in a style",
         "{\\stylesheet{Normal;}{\\s1{\\*\\pn\\pnlvlbody\\pndec{\\pntxta .}}Numbered;}}"
         "\\pard\\s1 A\\par"},
        {"a table paragraph of the main text whose row stands in a header",
         "{\\header\\trowd\\cellx3000 h\\cell\\row}\\intbl a\\par b"},
        {"a header given twice", "{\\header one\\par}{\\header two{\\field{\\*\\fldinst "
                                 "PAGE}{\\fldrslt 1}}\\par}{\\header three\\par}Text\\par"},
    };
    for (const TCase& c : cases) {
        auto first =
            OpenText(std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Unknown Face;}}") +
                     c.Body + "}");
        const std::string text = DumpText(*first);
        ExpectSameModelAfterSaving(*first, c.Name);
        EXPECT_EQ(DumpText(*Open((folder_ / "saved.rtf").string())), text) << c.Name;
    }
}

// A picture shape's picture stands where the shape does, also in a SHAPE field's result;
// the shape's result, the same picture again, is then passed over.
TEST_F(RtfRoundTripTest, PictureShapesGiveTheirPictureOnce) {
    const std::string pict = "{\\pict\\pngblip " + Hex(LargeBlankPng(20, 10)) + "}";
    const std::string shape = "{\\shp{\\*\\shpinst\\shpleft0\\shpright600{\\sp{\\sn "
                              "shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv " +
                              pict + "}}}";
    const std::string cases[] = {
        "A{\\field{\\*\\fldinst SHAPE \\\\* MERGEFORMAT}{\\fldrslt" + shape + "}}}B\\par",
        "A" + shape + "{\\shprslt " + pict + "}}B\\par",
        "A{\\shp{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv 255}}}{\\shprslt " + pict + "}}B\\par",
    };
    for (const std::string& body : cases) {
        auto doc = OpenText("{\\rtf1\\ansi " + body + "}");
        EXPECT_EQ(doc->Objects.size(), 1u) << body;
        EXPECT_EQ(doc->GetParagraph(0)->CharCount(), 4) << DumpText(*doc); // A, picture, B, mark
        ExpectSameModelAfterSaving(*doc, body);
    }
}

// A shape's picture without a size of its own fills the shape, as LibreOffice writes its
// pictures; one with a size keeps it.
TEST_F(RtfRoundTripTest, AShapesPictureWithoutASizeFillsTheShape) {
    const std::string png = Hex(LargeBlankPng(400, 300));
    const struct {
        const char* Size;
        int32_t Width, Height; // twips
    } cases[] = {
        {"", 3402, 2551}, // 6.0 x 4.5 cm, not the 400 x 300 pixels
        {"\\picwgoal1440\\pichgoal720", 1440, 720},
    };
    for (const auto& c : cases) {
        auto doc =
            OpenText("{\\rtf1\\ansi A{\\shp{\\*\\shpinst\\shpwr2\\shptop0\\shpbottom2551"
                     "\\shpleft3118\\shpright6520{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}"
                     "{\\sv {\\pict\\picw400\\pich300" +
                     std::string(c.Size) + "\\pngblip " + png + "}}}}}B\\par}");
        ASSERT_EQ(doc->Objects.size(), 1u) << c.Size;
        const TDocObjFormatParams& params = doc->Objects.front()->Params;
        EXPECT_EQ(params.GoalWidth, c.Width) << c.Size;
        EXPECT_EQ(params.GoalHeight, c.Height) << c.Size;
        ExpectSameModelAfterSaving(*doc, c.Size);
    }
}

// RTF names the sides of the page, also for a paragraph that reads from the right, which
// stands at the right when it gives no alignment word; the model counts from where the text
// begins. Saved, the side is said again (\ql too), so LibreOffice shows it there.
TEST_F(RtfRoundTripTest, RightToLeftParagraphsStandOnTheSideTheFileNames) {
    const std::string hebrew = "\\u1513?\\u1500?\\u1493?\\u1501?";
    const struct {
        std::string Paragraph;
        int32_t OnPage; // 0 left, 1 centre, 2 right, 3 justified
    } cases[] = {
        {"\\rtlpar " + hebrew, 2},
        {"\\rtlpar\\ql " + hebrew, 0},
        {"\\qr\\rtlpar " + hebrew, 2},
        {"\\qr " + hebrew, 2},
        {hebrew, 0}, // no \rtlpar: left as other readers show it
        {"\\rtlpar Latin", 2},
        {"\\rtlpar\\qc " + hebrew, 1},
        {"\\rtlpar\\qj " + hebrew, 3},
        {"{\\rtlpar\\qr} " + hebrew, 0}, // the group took its words with it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Paragraph);
        auto doc = OpenText("{\\rtf1\\ansi\\pard " + c.Paragraph + "\\par\\pard Latin\\par}");
        TPar& p = *doc->Paragraphs[0];
        EXPECT_EQ(PageSideAlignment(p.Format[paAlignment], IsRightToLeftParagraph(p)), c.OnPage);
        EXPECT_EQ(doc->Paragraphs[1]->Format[paAlignment], 0); // the next starts anew
        const std::string saved = ReadFileBytes(SaveAsRtf(*doc));
        if (IsRightToLeftParagraph(p) && (c.OnPage == 0 || c.OnPage == 2))
            EXPECT_TRUE(Contains(saved, c.OnPage == 2 ? "\\qr" : "\\ql")) << saved;
        ExpectSameModelAfterSaving(*doc, c.Paragraph);
    }
}

// Old-style numbering in a style gives the style a list of the document, whether the file
// has a list table or not.
TEST_F(RtfRoundTripTest, OldStyleNumberingInAStyleGivesItsOwnList) {
    const std::string style =
        "{\\stylesheet{Normal;}{\\s1{\\*\\pn\\pnlvlbody\\pndec{\\pntxta .}}Numbered;}}";
    const std::string table = "{\\*\\listtable{\\list\\listid7{\\listlevel\\levelnfc0{\\leveltext"
                              "\\'02\\'00);}{\\levelnumbers\\'01;}}}}{\\*\\listoverridetable{"
                              "\\listoverride\\listid7\\ls1}}";
    for (const std::string& lists : {std::string(), table}) {
        auto doc = OpenText("{\\rtf1\\ansi" + lists + style + "\\pard\\s1 A\\par}");
        const TStyle* numbered = doc->Styles->Get(doc->Styles->IndexOfName("Numbered"));
        ASSERT_NE(numbered, nullptr) << lists;
        const int32_t handle = numbered->ParFormat[paList];
        const TAutoList* list = TAutoList::FromHandle(static_cast<THandle>(handle));
        ASSERT_NE(list, nullptr) << lists;
        EXPECT_TRUE(list->Levels[0].LevelText.ends_with(u".")) << lists;
        EXPECT_TRUE(std::any_of(doc->Lists.begin(), doc->Lists.end(), [&](const auto& own) {
            return own.get() == list;
        })) << lists;
    }
}

// A list level's tab stops come back after a save: the writer marks a level's stops as the
// list's own (\jclisttab), which the reader keeps in the level and never adds to a paragraph.
TEST_F(RtfRoundTripTest, AListLevelKeepsItsTabStops) {
    struct TCase {
        const char* Stops; // as the file gives them in the level
        std::vector<int32_t> Expected;
    } cases[] = {
        {"\\tx720", {PackTabStop(720, taLeft, tlNone)}},
        {"\\jclisttab\\tx1080", {PackTabStop(1080, taLeft, tlNone)}},
        {"\\tx360\\tqc\\tldot\\tx1440",
         {PackTabStop(360, taLeft, tlNone), PackTabStop(1440, taCenter, tlDots)}},
    };
    auto levelStops = [](const TDoc& doc) {
        std::vector<int32_t> stops;
        if (doc.Lists.empty()) return stops;
        if (const TTabTable* table = TabManager()->Table(doc.Lists[0]->Levels[0].ParFormat[paTabs]))
            stops = table->Stops();
        return stops;
    };
    auto parStops = [](const TDoc& doc) {
        const TTabTable* table = TabManager()->Table(doc.GetParagraph(0)->Format[paTabs]);
        return table ? table->Stops() : std::vector<int32_t>{};
    };
    for (const TCase& c : cases) {
        const std::string rtf =
            std::string("{\\rtf1\\ansi{\\*\\listtable{\\list\\listsimple{\\listlevel\\levelnfc0"
                        "\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360"
                        "\\li720") +
            c.Stops +
            "}\\listid5}}{\\*\\listoverridetable{\\listoverride\\listid5\\ls1}}"
            "\\pard\\ls1\\fi-360\\li720 A\\par}";
        auto first = OpenText(rtf);
        ASSERT_EQ(first->Lists.size(), 1u) << c.Stops;
        EXPECT_EQ(levelStops(*first), c.Expected) << c.Stops;
        const std::string saved = SaveAsRtf(*first);
        auto second = Open(saved);
        ASSERT_EQ(second->Lists.size(), 1u) << c.Stops;
        EXPECT_EQ(levelStops(*second), c.Expected) << c.Stops << "\n" << ReadFileBytes(saved);
        EXPECT_EQ(parStops(*second), parStops(*first)) << c.Stops;
    }
}

// Text in Mac Roman, by the document's page or by the font's set, is the same text when it
// is read again.
TEST_F(RtfRoundTripTest, MacRomanTextOpensAgainAsTheSameText) {
    for (const std::string rtf :
         {"{\\rtf1\\ansi\\ansicpg10000{\\fonttbl{\\f0 Arial;}}\\f0 caf\\'8e\\par}",
          "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset77 Arial;}}\\f0 caf\\'8e\\par}"}) {
        auto first = OpenText(rtf);
        ExpectSameModelAfterSaving(*first, rtf);
        EXPECT_EQ(DumpText(*Open((folder_ / "saved.rtf").string())), DumpText(*first)) << rtf;
    }
}

// What the reader alone builds from damaged input, before the fix-ups of opening mend it, is
// saved so that it reads again the same.
TEST_F(RtfRoundTripTest, DamagedContentReadsAgainAsTheSameModel) {
    struct TCase {
        const char* Name;
        const char* Body;
    };
    const TCase cases[] = {
        {"a row end with no cell outside a table",
         "A\\par\\trowd\\trleft-108\\trrh400\\row B\\par"},
        {"a row ended after its table was left",
         "\\trowd\\trrh400\\cellx1000\\intbl a\\cell\\row"
         "\\trowd\\trrh800\\cellx1000\\intbl b\\cell\\pard\\row c\\par"},
        {"a bookmark that starts in the empty last paragraph", "A\\par{\\*\\bkmkstart x}"},
        {"a field instruction outside a field group in a note",
         "A\\chftn{\\footnote\\pard\\plain\\chftn C{\\*\\fldinst NUMPAGES}{\\fldrslt 3}}D\\par"},
    };
    for (const TCase& c : cases) {
        auto first = Read(std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}") + c.Body + "}");
        const std::string rtf = SaveToMemory(*first);
        const std::string before = RoundTripDump(*first);
        EXPECT_EQ(RoundTripDump(*Read(rtf)), before) << c.Name << "\n" << rtf;
    }
}

// The file leaves out who saved it last when that is its author; opened by someone else, it
// still names the author as the one who saved it last.
TEST_F(RtfRoundTripTest, WhoSavedLastIsKeptWhenItIsTheAuthor) {
    Options().General.UsrName = "Ann";
    auto first = OpenText("{\\rtf1\\ansi{\\info{\\author Ann}}Text\\par}");
    const std::string saved = SaveAsRtf(*first);
    EXPECT_FALSE(Contains(ReadFileBytes(saved), "\\operator"));
    Options().General.UsrName = "Bob";
    auto second = Open(saved);
    EXPECT_EQ(second->Props.Author, u"Ann");
    EXPECT_EQ(second->Props.LastModifiedBy, u"Ann");
}

// A 64-megapixel picture is not decoded to learn its size, neither when the document is
// opened nor when it is saved, and it is saved as its own PNG: the file grows by twice the
// picture's bytes, not by the picture's pixels.
TEST_F(RtfRoundTripTest, ALargePictureIsNeitherDecodedNorDrawnIntoTheFile) {
    const std::string png = LargeBlankPng(8000, 8000);
    ASSERT_LT(png.size(), 100000u);
    const int64_t decoded = PictureMemory().DecodedTotal;
    auto doc = OpenText("{\\rtf1\\ansi Before{\\pict\\pngblip " + Hex(png) + "}after\\par}");
    ASSERT_EQ(doc->Objects.size(), 1u);
    TDocObject& picture = *doc->Objects[0];
    // the size from the picture's header: 8000 pixels at 96 dpi
    EXPECT_EQ(picture.Params.GoalWidth, 8000 * 15);
    EXPECT_EQ(picture.Params.GoalHeight, 8000 * 15);
    EXPECT_TRUE(picture.Image.IsUnloaded());
    EXPECT_EQ(PictureMemory().DecodedTotal, decoded);

    const std::string rtf = ReadFileBytes(SaveAsRtf(*doc));
    EXPECT_TRUE(picture.Image.IsUnloaded());
    EXPECT_EQ(PictureMemory().DecodedTotal, decoded);
    EXPECT_TRUE(Contains(rtf, "\\pngblip")) << rtf.substr(0, 2000);
    EXPECT_TRUE(Contains(rtf, " " + Hex(png) + "}"));
    EXPECT_LT(rtf.size(), 2 * png.size() + 4096);
    auto again = Open(SaveAsRtf(*doc, "again.rtf"));
    ASSERT_EQ(again->Objects.size(), 1u);
    EXPECT_EQ(again->Objects[0]->Image.ReadData(), std::vector<uint8_t>(png.begin(), png.end()));
}

} // namespace
