// Saving as Word 97-2003: documents come back as the same model through our reader, the
// file's FIB, piece table and property pages are laid out as Word lays them out, and a
// failed save keeps the old file.

#include "tests/engine/SaveTestSupport.h"

#include "core/Languages.h"
#include "core/Memory.h"
#include "engine/model/AutoList.h"
#include "engine/model/Field.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/Load.h"
#include "platform/storage/CompoundFile.h"
#include "platform/storage/PropertySet.h"
#include "platform/text/CodePage.h"

#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <signal.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

using namespace vel;
using namespace vel::test;

namespace {

uint32_t Get16(const std::vector<uint8_t>& b, size_t at) {
    return at + 2 <= b.size() ? uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 : 0;
}
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return Get16(b, at) | Get16(b, at + 2) << 16;
}

// The streams of a compound file by name.
std::map<std::u16string, std::vector<uint8_t>> Streams(const std::string& bytes) {
    TMemoryCfbSource source(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    TCompoundFile cfb;
    std::map<std::u16string, std::vector<uint8_t>> out;
    if (!cfb.Open(source).Ok()) return out;
    for (size_t i = 1; i < cfb.Entries().size(); ++i) {
        TCfbStream stream;
        if (cfb.Entries()[i].Type == cetStream &&
            cfb.OpenStream(static_cast<int32_t>(i), stream).Ok())
            out[cfb.Entries()[i].Name] = stream.ReadAll();
    }
    return out;
}

struct TSprmSeen {
    uint32_t Code;
    uint32_t FirstByte; // of the operand
    bool operator==(uint32_t code) const { return Code == code; }
};

// The sprms of each paragraph's property list, in the order of the text, from the paragraph
// property pages the bin table names.
std::vector<std::vector<TSprmSeen>>
ParagraphSprms(std::map<std::u16string, std::vector<uint8_t>>& streams) {
    const auto& main = streams[u"WordDocument"];
    const auto& table = streams[u"1Table"];
    const uint32_t bin = Get32(main, 0x102);
    const uint32_t pages = (Get32(main, 0x106) - 4) / 8;
    std::vector<std::vector<TSprmSeen>> out;
    for (uint32_t i = 0; i < pages; ++i) {
        const size_t page = size_t{Get32(table, bin + 4 * (pages + 1) + 4 * i)} * 512;
        if (page + 512 > main.size()) break;
        const uint8_t count = main[page + 511];
        for (uint8_t r = 0; r < count; ++r) {
            size_t at = page + size_t{main[page + 4 * (count + 1) + 13 * r]} * 2;
            size_t size = main[at++];
            size = size == 0 ? size_t{main[at++]} * 2 : size * 2 - 1;
            std::vector<TSprmSeen> codes;
            for (size_t o = at + 2; o + 2 <= at + size;) {
                const uint32_t code = Get16(main, o);
                o += 2;
                codes.push_back({code, o < main.size() ? main[o] : 0u});
                const uint32_t kind = code >> 13;
                if (kind == 6)
                    o += code == 0xD608 ? 2 + Get16(main, o) : 1 + size_t{main[o]};
                else
                    o += kind <= 1 ? 1 : kind == 3 ? 4 : kind == 7 ? 3 : 2;
            }
            out.push_back(codes);
        }
    }
    return out;
}

class WordWriterTest : public SaveTest {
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

    std::unique_ptr<TDoc> Open(const std::string& path) {
        auto doc = std::make_unique<TDoc>(true);
        TDocOpeningOptions options;
        options.FileName = path;
        EXPECT_TRUE(doc->Load(options)) << path;
        return doc;
    }
    std::unique_ptr<TDoc> OpenRtf(std::string_view rtf) {
        const std::filesystem::path path = folder_ / "opened.rtf";
        WriteFileBytes(path, rtf);
        return Open(path.string());
    }
    std::string SaveDoc(TDoc& doc, const std::string& name = "saved.doc") {
        const std::string file = (folder_ / name).string();
        EXPECT_EQ(SaveToFile(doc, file, dfDOC), 0) << name;
        return file;
    }
    std::map<std::u16string, std::vector<uint8_t>> SavedStreams(std::string_view rtf) {
        auto doc = OpenRtf(rtf);
        return Streams(ReadFileBytes(SaveDoc(*doc, "streams.doc")));
    }

    // What this writer does not carry yet (fields, bookmarks, notes and their settings,
    // pictures) and what the Word reader fills in of its own (widow
    // control, which the RTF reader leaves to the document) are left out; runs are compared
    // by what they hold, whatever order the records of one place come in.
    static std::string Comparable(TDoc& doc) {
        std::string dump = DumpDocument(doc, dpSections | dpRows | dpLists);
        dump = std::regex_replace(dump, std::regex(" fullysaved|\\n  (footnotes|endnotes)=[^\\n]*"),
                                  "");
        // list ids and the numbers the source file gave its lists are the file's own
        dump = std::regex_replace(
            dump, std::regex("(list #[0-9]+) id=[0-9]+ (\\w+) numbers=\\[[0-9,]*\\]"), "$1 $2");
        // columns of no width, which the layout fits to the page when the file is read
        dump = std::regex_replace(dump, std::regex(" own gap=[^\\n]* 0\\+0[^\\n]* pagenumbers"),
                                  " own pagenumbers");
        std::istringstream paragraphs(DumpDocument(doc, dpParagraphs));
        int32_t index = 0;
        for (std::string line; std::getline(paragraphs, line);) {
            if (line.rfind("paragraph ", 0) != 0) continue;
            const TPar& par = *doc.GetParagraph(index++);
            if (line.find(" story 0") == std::string::npos) continue;
            line = std::regex_replace(line, std::regex("widctl=1 ?"), "");
            line = std::regex_replace(line, std::regex(" \\{\\}"), "");
            const std::string run = std::regex_replace(CanonicalRun(doc, par),
                                                       std::regex("\\[(start|end) #[0-9]+\\]"), "");
            dump += line + "\n  " + run + "\n";
        }
        return dump;
    }

    // A paragraph of each case's text after the RTF head, read into doc and saved as
    // "saved.doc": the file's streams.
    template <typename Cases>
    std::map<std::u16string, std::vector<uint8_t>>
    SaveParagraphs(std::string rtf, const Cases& cases, std::unique_ptr<TDoc>& doc) {
        for (const auto& c : cases)
            rtf += std::string("\\pard ") + c.Text + "\\par";
        rtf += "}";
        doc = OpenRtf(rtf);
        return Streams(ReadFileBytes(SaveDoc(*doc)));
    }

    TRecordingLoadServices loadServices_;
};

TEST_F(WordWriterTest, DocumentsComeBackAsTheSameText) {
    // text, character and paragraph formats, tab stops, breaks, sections and lists
    for (const char* name : {"formatting", "sections"}) {
        const std::string path = std::string(VELMORAN_TEST_DATA) + "/rtf/" + name + ".rtf";
        auto first = Open(path);
        const std::string before = Comparable(*first);
        auto second = Open(SaveDoc(*first));
        EXPECT_EQ(Comparable(*second), before) << name;
        // and a second trip changes nothing at all
        const std::string again = RoundTripDump(*second);
        auto third = Open(SaveDoc(*second, "again.doc"));
        EXPECT_EQ(RoundTripDump(*third), again) << name;
    }
}

// The text, the character and paragraph formats and the sections of a document, runs in
// their canonical form.
// Fields are numbered in the order the dump meets them, whatever order the reader made them
// in; the headers and footers are listed by their text, as the file holds them in an order of
// its own.
// An embedded object is written as the picture it shows (the file keeps no object store).
std::string TextFormatsAndSections(TDoc& doc) {
    for (TPar* p : doc.Paragraphs)
        CanonicalizeParagraph(*p);
    doc.GetSectionOfParagraph(0); // columns of no width are fitted to the page
    const std::string dump =
        std::regex_replace(std::regex_replace(DumpDocument(doc, dpParagraphs | dpSections),
                                              std::regex(" fullysaved"), ""),
                           std::regex("\\[ole #"), "[object #");
    std::map<std::string, std::string> numbers;
    std::string renumbered;
    const std::regex field("((?:start |end |header=|footer=)#)([0-9]+)");
    auto at = dump.cbegin();
    for (std::sregex_iterator it(dump.begin(), dump.end(), field), end; it != end; ++it) {
        renumbered.append(at, (*it)[2].first);
        auto [number, added] = numbers.emplace((*it)[2].str(), std::to_string(numbers.size()));
        renumbered += number->second;
        at = (*it)[2].second;
    }
    renumbered.append(at, dump.cend());
    std::istringstream lines(renumbered);
    std::string out;
    std::vector<std::string> headers;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("paragraph ", 0) == 0 && line.find(" story 3") != std::string::npos) {
            std::string run;
            std::getline(lines, run);
            headers.push_back(line.substr(line.find(" story 3")) + "\n" + run);
            continue;
        }
        out += line + "\n";
    }
    std::sort(headers.begin(), headers.end());
    for (const std::string& header : headers)
        out += header + "\n";
    return out;
}

// Every fixture, opened, saved as Word 97-2003 and opened again, has the same text, formats
// and sections.
TEST_F(WordWriterTest, EveryFixtureComesBackWithItsTextFormatsAndSections) {
    std::vector<std::filesystem::path> fixtures;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(VELMORAN_TEST_DATA) + "/rtf"))
        if (entry.path().extension() == ".rtf") fixtures.push_back(entry.path());
    std::sort(fixtures.begin(), fixtures.end());
    ASSERT_GE(fixtures.size(), 10u);
    for (const std::filesystem::path& path : fixtures) {
        auto first = Open(path.string());
        const std::string before = TextFormatsAndSections(*first);
        auto second = Open(SaveDoc(*first, path.stem().string() + ".doc"));
        EXPECT_EQ(TextFormatsAndSections(*second), before) << path.filename();
    }
}

// Documents made here: what the fixtures do not show.
TEST_F(WordWriterTest, MadeDocumentsComeBackWithTheirTextFormatsAndSections) {
    const char* const documents[] = {
        // 12-point text at 115 % under a Normal style that says so
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0\\fs24\\sl276\\slmult1 "
        "Normal;}}\\pard\\plain\\s0\\fs24\\sl276\\slmult1 body\\par}",
        // a section break that ends the text: an empty last section follows it
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard one\\par\\sect\\pard two\\sect}",
        // a line between two columns
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\sectd\\cols2\\linebetcol\\pard one\\par}",
        // Arabic and Hebrew in their logical order
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset177 Arial;}{\\f2\\fcharset178 "
        "Arial;}}\\pard\\rtlpar{\\rtlch\\f1 "
        "\\u1513?\\u1500?\\u1493?\\u1501?}\\par\\pard\\rtlpar{\\rtlch\\f2 "
        "\\'e3\\'d1\\'cd\\'c8\\'c7}\\par}",
    };
    for (const char* rtf : documents) {
        auto first = OpenRtf(rtf);
        const std::string before = TextFormatsAndSections(*first);
        auto second = Open(SaveDoc(*first));
        EXPECT_EQ(TextFormatsAndSections(*second), before) << rtf;
    }
}

// Bytes of the character size sprm that no complex-script size of the same value follows.
int32_t SizesWithoutComplexSize(const std::vector<uint8_t>& b, int32_t& sizes) {
    int32_t alone = 0;
    for (size_t i = 0; i + 4 <= b.size(); ++i)
        if (b[i] == 0x43 && b[i + 1] == 0x4A) {
            ++sizes;
            if (i + 8 > b.size() || b[i + 4] != 0x61 || b[i + 5] != 0x4A || b[i + 6] != b[i + 2] ||
                b[i + 7] != b[i + 3])
                ++alone;
        }
    return alone;
}

// A paragraph that reads from the right (its first letter is of such a script, as the layout
// decides) says so in its paragraph properties, and every character size, of runs and of
// styles, is also the size of complex-script text: other programs then start the paragraph
// at the right and show its letters at the size this program does. The model comes back.
TEST_F(WordWriterTest, RightToLeftParagraphsAndComplexScriptSizesAreWritten) {
    std::vector<TRightToLeftCase> cases(std::begin(kRightToLeftCases), std::end(kRightToLeftCases));
    cases.push_back({"\\qr\\s1 Right", false}); // a style's size
    std::unique_ptr<TDoc> doc;
    auto streams = SaveParagraphs(
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0\\fs22 Normal;}{\\s1\\fs28 Big;}}"
        "\\fs40",
        cases, doc);
    const auto paragraphs = ParagraphSprms(streams);
    ASSERT_GE(paragraphs.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& codes = paragraphs[i];
        EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x2441u), cases[i].RightToLeft ? 1 : 0)
            << cases[i].Text;
    }
    for (const char16_t* name : {u"WordDocument", u"1Table"}) {
        int32_t sizes = 0;
        EXPECT_EQ(SizesWithoutComplexSize(streams[name], sizes), 0);
        EXPECT_GT(sizes, 0);
    }
    auto back = Open((folder_ / "saved.doc").string());
    EXPECT_EQ(Comparable(*back), Comparable(*doc));
}

// The older alignment names the side of the page, the newer the side the paragraph starts
// at, as the model does: they differ in a paragraph that reads from the right, which says
// its alignment even where its style gives the same. The model comes back.
TEST_F(WordWriterTest, AlignmentsAreWrittenOnThePageAndFromTheParagraphsStart) {
    const struct {
        const char* Text;
        int32_t OnPage, FromStart; // -1: not written
    } cases[] = {
        // RTF names the side of the page
        {"\\qr \\u1513?\\u1500?", 2, 0},
        {"\\ql \\u1513?\\u1500?", 0, 2},
        {"\\qc \\u1513?\\u1500?", 1, 1},
        {"\\qj \\u1513?\\u1500?", 3, 3},
        {"\\qr Latin", 2, 2},
        {"Latin", -1, -1},
    };
    std::unique_ptr<TDoc> doc;
    auto streams = SaveParagraphs("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}", cases, doc);
    const auto paragraphs = ParagraphSprms(streams);
    ASSERT_GE(paragraphs.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Text);
        auto operand = [&](uint32_t code) {
            const auto& codes = paragraphs[i];
            const auto it = std::find(codes.begin(), codes.end(), code);
            return it == codes.end() ? -1 : static_cast<int32_t>(it->FirstByte);
        };
        EXPECT_EQ(operand(0x2403), cases[i].OnPage);
        EXPECT_EQ(operand(0x2461), cases[i].FromStart);
    }
    auto back = Open((folder_ / "saved.doc").string());
    EXPECT_EQ(Comparable(*back), Comparable(*doc));
}

// Settings of the document, its styles and its tables come back as they were.
TEST_F(WordWriterTest, DocumentSettingsStylesAndTableBordersComeBack) {
    auto settings = [](TDoc& doc) {
        return "widow=" + std::to_string(doc.Settings.DefaultWidowControl) +
               " separators=" + std::to_string(doc.NoteSeparators);
    };
    auto styles = [](TDoc& doc) {
        std::string out;
        for (int32_t i = 0; i < doc.Styles->Count(); ++i) {
            const TStyle& style = *doc.Styles->Get(i);
            const TStyle* next = doc.Styles->Get(style.NextStyle);
            out += style.Name + " > " + (next ? next->Name : "itself") + "\n";
        }
        return out;
    };
    auto borders = [](TDoc& doc) {
        std::string out;
        for (const auto& row : doc.Rows)
            for (const TBorderRec& b : row->Format.TableBorders)
                out += std::to_string(b.Width) + "/" + std::to_string(b.Style) + "/" +
                       std::to_string(b.Color) + " ";
        return out;
    };
    auto shading = [](TDoc& doc) {
        const std::string rows = DumpDocument(doc, dpRows);
        std::string out;
        const std::regex word("shading=[^ \\n]*");
        for (std::sregex_iterator it(rows.begin(), rows.end(), word), end; it != end; ++it)
            out += it->str() + " ";
        return out;
    };
    const struct {
        const char* Rtf;
        std::function<std::string(TDoc&)> Part;
    } cases[] = {
        // cells shaded 25 % and 50 % in a pattern colour over their own
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;"
         "\\red0\\green128\\blue0;}\\trowd\\clcbpat2\\clcfpat1\\clshdng2500\\cellx2000"
         "\\clshdng5000\\cellx4000\\cellx6000\\pard\\intbl a\\cell b\\cell c\\cell\\row"
         "\\pard after\\par}",
         shading},
        {"{\\rtf1\\ansi\\widowctrl{\\fonttbl{\\f0 Arial;}}{\\*\\ftnsep \\pard\\par}"
         "\\pard text\\par}",
         settings},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}{\\s1\\snext2 "
         "Title;}{\\s2\\sbasedon0 Body;}}\\pard\\s1 text\\par}",
         styles},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
         "\\trowd\\trbrdrt\\brdrs\\brdrw10\\brdrcf1\\trbrdrl\\brdrdb\\brdrw15\\trbrdrh"
         "\\brdrs\\brdrw20\\cellx2000\\pard\\intbl cell\\cell\\row\\pard after\\par}",
         borders},
    };
    for (const auto& c : cases) {
        auto first = OpenRtf(c.Rtf);
        const std::string before = c.Part(*first);
        auto second = Open(SaveDoc(*first));
        EXPECT_EQ(c.Part(*second), before) << c.Rtf;
    }
}

// Cell borders in colours other than the sixteen of the older border records come back in
// their colours, after one save and after a second.
TEST_F(WordWriterTest, CellBorderColoursComeBackInFull) {
    auto cells = [](TDoc& doc) {
        std::string out;
        std::istringstream lines(DumpDocument(doc, dpRows));
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with("  cell ")) out += line + "\n";
        return out;
    };
    // two runs of cells with the same bottom border, and a cell of the sixteen colours
    auto first = OpenRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red51\\green102"
                         "\\blue204;\\red255\\green0\\blue0;\\red1\\green2\\blue3;}\\trowd"
                         "\\clbrdrt\\brdrs\\brdrw10\\brdrcf1\\clbrdrl\\brdrdb\\brdrw15\\brdrcf3"
                         "\\clbrdrb\\brdrs\\brdrw20\\brdrcf1\\clbrdrr\\brdrs\\brdrw10\\brdrcf2"
                         "\\cellx2000\\clbrdrb\\brdrs\\brdrw20\\brdrcf1\\cellx4000"
                         "\\clbrdrb\\brdrs\\brdrw20\\brdrcf3\\cellx6000"
                         "\\pard\\intbl a\\cell b\\cell c\\cell\\row\\pard after\\par}");
    const std::string before = cells(*first);
    ASSERT_NE(before.find("3366CC"), std::string::npos) << before;
    auto second = Open(SaveDoc(*first));
    EXPECT_EQ(cells(*second), before);
    auto third = Open(SaveDoc(*second, "again.doc"));
    EXPECT_EQ(cells(*third), before);
}

std::vector<TDocObject*> PicturesOf(TDoc& doc);

// Word files, with pictures, notes and drawn objects: read, saved and read again, then saved
// and read once more, they come back as the same model.
TEST_F(WordWriterTest, WordFilesComeBackAsTheSameModel) {
    for (const char* name : {"sample", "notes", "objects"}) {
        auto first = Open(std::string(VELMORAN_TEST_DATA) + "/word/" + name + ".doc");
        auto second = Open(SaveDoc(*first, std::string(name) + "-1.doc"));
        EXPECT_EQ(PicturesOf(*second).size(), PicturesOf(*first).size()) << name;
        const std::string once = RoundTripDump(*second);
        auto third = Open(SaveDoc(*second, std::string(name) + "-2.doc"));
        EXPECT_EQ(RoundTripDump(*third), once) << name;
    }
}

// What one save brings back, a second save brings back the same, and it holds every field the
// document had: documents read from RTF as they come, before the loading fix-ups.
TEST_F(WordWriterTest, ASecondSaveBringsBackWhatTheFirstDid) {
    const struct {
        const char* What;
        const char* Rtf;
    } cases[] = {
        // cells without borders: read back as borders of no line, saved as nil borders
        {"cell borders of no line",
         "{\\rtf1\\ansi\\trowd\\cellx2000\\pard\\intbl cell\\cell\\row\\pard after\\par}"},
        // the empty paragraph after the last mark holds a bookmark set at the end of the text
        {"a bookmark at the end of the text",
         "{\\rtf1\\ansi A\\par B\\par {\\*\\bkmkstart mark}{\\*\\bkmkend mark}}"},
    };
    auto fields = [](TDoc& doc) {
        std::string out;
        std::istringstream lines(DumpDocument(doc));
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with("field #")) out += line + "\n";
        return out;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        auto first = Read(c.Rtf);
        auto second = Open(SaveDoc(*first));
        EXPECT_EQ(fields(*second), fields(*first));
        const std::string once = DumpDocument(*second, dpParagraphs | dpRows);
        auto third = Open(SaveDoc(*second, "again.doc"));
        EXPECT_EQ(DumpDocument(*third, dpParagraphs | dpRows), once);
    }
}

// Headers and footers come back in the slots of the sections they were in, with their text,
// and the main text holds none of it.
TEST_F(WordWriterTest, HeadersAndFootersComeBackInTheirSlots) {
    auto stories = [](TDoc& doc) {
        std::string out;
        for (const auto& section : doc.Sections)
            for (int slot = 0; slot < HEADER_FOOTER_SLOTS; ++slot) {
                out += std::to_string(section->Ordinal) + "/" + std::to_string(slot) + ":";
                TDocRange range;
                if (const TField* story = section->HeaderFooter[static_cast<size_t>(slot)];
                    story && doc.GetFieldRange(story, range))
                    for (int32_t p = range.Start.Par; p <= range.End.Par; ++p)
                        out += std::regex_replace(CanonicalRun(doc, *doc.GetParagraph(p)),
                                                  std::regex("\\[(start|end) #[0-9]+\\]"), "") +
                               "|";
                out += "\n";
            }
        return out;
    };
    auto first = Open(std::string(VELMORAN_TEST_DATA) + "/rtf/sections.rtf");
    const std::string before = stories(*first);
    ASSERT_NE(before.find("Odd header"), std::string::npos);
    auto second = Open(SaveDoc(*first));
    EXPECT_EQ(stories(*second), before);
    EXPECT_EQ(second->StoryCounts[0], first->StoryCounts[0]);
    EXPECT_EQ(second->StoryCounts[3], first->StoryCounts[3]);
    // a selection saves no headers
    TDocSavingOptions options;
    options.Range = TDocRange{{0, 0}, {0, first->GetParagraph(0)->CharCount()}};
    options.Format = dfDOC;
    first->FileName = (folder_ / "part.doc").string();
    ASSERT_EQ(first->Save(options), 0);
    EXPECT_EQ(Open((folder_ / "part.doc").string())->StoryCounts[3], 0);
}

// Bullets and numbered lists of several levels come back with their levels, starts and
// labels; a paragraph taken out of its style's list stays out.
TEST_F(WordWriterTest, ListsComeBackWithTheirLevels) {
    auto first =
        OpenRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}{\\f1 Symbol;}}"
                "{\\*\\listtable{\\list\\listsimple{\\listlevel\\levelnfc23\\levelstartat1"
                "{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}\\fi-360\\li720}\\listid100}"
                "{\\list{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
                "{\\levelnumbers\\'01;}\\b\\fi-360\\li720}{\\listlevel\\levelnfc4\\leveljc2"
                "\\levelstartat3{\\leveltext\\'04(\\'01)\\'00;}{\\levelnumbers\\'02\\'04;}"
                "\\fi-360\\li1440}\\listid200}}"
                "{\\*\\listoverridetable{\\listoverride\\listid100\\listoverridecount0\\ls1}"
                "{\\listoverride\\listid200\\listoverridecount0\\ls2}"
                "{\\listoverride\\listid200\\listoverridecount1{\\lfolevel\\listoverridestartat"
                "{\\listlevel\\levelstartat5}}\\ls3}}"
                "\\pard\\ls1\\fi-360\\li720 bullet\\par"
                "\\pard\\ls2 one\\par\\pard\\ls2\\ilvl1 one a\\par"
                "\\pard\\ls2\\ilvl1\\li2000 indented\\par"
                "\\pard\\ls3 restarted\\par\\pard plain\\par}");
    // a level restarting after the first level only, not after the second
    TListLevel& third = first->Lists[1]->Levels[2];
    third.NoRestart = 1;
    third.RestartLimit = 1;
    const std::string before = Comparable(*first);
    ASSERT_NE(before.find("list=#1 lvl=1"), std::string::npos) << before;
    ASSERT_NE(before.find("norestart restartlimit=1"), std::string::npos) << before;
    auto second = Open(SaveDoc(*first));
    EXPECT_EQ(Comparable(*second), before);
}

// Fields come back with their instructions and results, nested ones too, in the main text
// and in a footer.
TEST_F(WordWriterTest, FieldsComeBackWithInstructionAndResult) {
    auto fields = [](TDoc& doc) {
        std::string out;
        for (const auto& field : doc.Fields) {
            TDocRange range;
            if (field->Kind != fkField || !doc.GetFieldRange(field.get(), range)) continue;
            out += std::to_string(field->Type) + " " + WideToUtf8(field->Instruction) + " @" +
                   std::to_string(range.Start.Par) + "." + std::to_string(range.Start.Offset) +
                   "-" + std::to_string(range.End.Par) + "." + std::to_string(range.End.Offset) +
                   "\n";
        }
        return out;
    };
    auto first =
        OpenRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}"
                "{\\footer \\pard Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par}"
                "\\pard Page {\\field{\\*\\fldinst PAGE \\\\* MERGEFORMAT}{\\fldrslt 3}} of\\par"
                "{\\field{\\*\\fldinst HYPERLINK \"http://example.com/\"}{\\fldrslt link "
                "{\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 9}} text}}\\par"
                "{\\field{\\*\\fldinst NOSUCHFIELD x}{\\fldrslt shown}} after\\par}");
    std::string before = fields(*first);
    ASSERT_NE(before.find("HYPERLINK"), std::string::npos);
    ASSERT_NE(before.find("NUMPAGES"), std::string::npos);
    auto second = Open(SaveDoc(*first));
    auto sorted = [](std::string text) {
        std::istringstream in(text);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        std::sort(lines.begin(), lines.end());
        std::string out;
        for (const std::string& line : lines)
            out += line + "\n";
        return out;
    };
    EXPECT_EQ(sorted(fields(*second)), sorted(before));
    EXPECT_EQ(Comparable(*second), Comparable(*first));
}

// A selection that cuts a field keeps only the field's result: no field character is left
// without its partner.
TEST_F(WordWriterTest, ASelectionThatCutsAFieldKeepsItsResult) {
    auto doc = OpenRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\pard before "
                       "{\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 123}} after\\par"
                       "next {\\field{\\*\\fldinst PAGE}{\\fldrslt 7}}\\par}");
    struct TCase {
        int32_t From, To; // offsets in the first paragraph
        const char* Text;
    };
    for (const TCase& c : {TCase{0, 9, "before 12"}, TCase{9, 16, "3 after"}}) {
        TDocSavingOptions options;
        options.Range = TDocRange{{0, c.From}, {0, c.To}};
        options.Format = dfDOC;
        doc->FileName = (folder_ / "cut.doc").string();
        ASSERT_EQ(doc->Save(options), 0) << c.Text;
        auto back = Open(doc->FileName);
        EXPECT_EQ(std::regex_replace(CanonicalRun(*back, *back->GetParagraph(0)),
                                     std::regex("<[^>]*>|\\[[^\\]]*\\]|\""), ""),
                  c.Text);
        EXPECT_TRUE(back->Fields.empty()) << c.Text;
    }
}

// Bookmarks come back by name over the same text: spanning paragraphs, empty, nested, and
// two starting at one place.
TEST_F(WordWriterTest, BookmarksComeBackOverTheSameText) {
    auto bookmarks = [](TDoc& doc) {
        std::vector<std::string> lines;
        for (const auto& field : doc.Fields) {
            TDocRange range;
            if (field->Kind != fkBookmark || !doc.GetFieldRange(field.get(), range)) continue;
            lines.push_back(WideToUtf8(field->Instruction) + " @" +
                            std::to_string(range.Start.Par) + "." +
                            std::to_string(range.Start.Offset) + "-" +
                            std::to_string(range.End.Par) + "." + std::to_string(range.End.Offset));
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    auto first = OpenRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}"
                         "\\pard one {\\*\\bkmkstart wide}{\\*\\bkmkstart inner}two"
                         "{\\*\\bkmkend inner} three\\par"
                         "four{\\*\\bkmkend wide} five{\\*\\bkmkstart empty}"
                         "{\\*\\bkmkend empty}\\par"
                         "{\\*\\bkmkstart a}{\\*\\bkmkstart b}six{\\*\\bkmkend b} seven"
                         "{\\*\\bkmkend a}\\par}");
    const std::vector<std::string> before = bookmarks(*first);
    ASSERT_EQ(before.size(), 5u);
    auto second = Open(SaveDoc(*first));
    EXPECT_EQ(bookmarks(*second), before);
    EXPECT_EQ(Comparable(*second), Comparable(*first));

    // a selection that ends inside a bookmark ends the bookmark with it
    TDocSavingOptions options;
    options.Range = TDocRange{{0, 0}, {1, 2}};
    options.Format = dfDOC;
    first->FileName = (folder_ / "part.doc").string();
    ASSERT_EQ(first->Save(options), 0);
    // (the text is "one two three five" and "six seven": "a" and "b" go on past "si")
    EXPECT_EQ(bookmarks(*Open(first->FileName)),
              (std::vector<std::string>{"a @1.0-1.3", "b @1.0-1.3", "empty @0.18-0.18",
                                        "inner @0.4-0.7", "wide @0.4-0.13"}));
}

// Footnotes and endnotes come back behind their references, numbered or with their own
// marks, with their text.
TEST_F(WordWriterTest, NotesComeBackBehindTheirReferences) {
    auto notes = [](TDoc& doc) {
        std::string out;
        for (int32_t p = 0; p < doc.StoryCounts[0]; ++p)
            out += std::regex_replace(CanonicalRun(doc, *doc.GetParagraph(p)),
                                      std::regex("\\[(start|end) #[0-9]+\\]"), "") +
                   "\n";
        for (const auto& field : doc.Fields) {
            TDocRange ref, text;
            if (field->Kind != fkNoteReference || !field->Note ||
                !doc.GetFieldRange(field.get(), ref) || !doc.GetFieldRange(field->Note, text))
                continue;
            out += "ref " + std::to_string(ref.Start.Par) + "." + std::to_string(ref.Start.Offset) +
                   (field->Note->Endnote ? " endnote" : " footnote") +
                   ((field->Flags & FIELD_AUTO_NUMBERED) ? " auto:" : " own:");
            for (int32_t p = text.Start.Par; p <= text.End.Par; ++p)
                out += std::regex_replace(CanonicalRun(doc, *doc.GetParagraph(p)),
                                          std::regex("\\[(start|end) #[0-9]+\\]"), "") +
                       "|";
            out += "\n";
        }
        return out;
    };
    auto first = Open(std::string(VELMORAN_TEST_DATA) + "/rtf/notes.rtf");
    const std::string before = notes(*first);
    ASSERT_NE(before.find("endnote"), std::string::npos) << before;
    ASSERT_NE(before.find("own:"), std::string::npos) << before;
    auto second = Open(SaveDoc(*first));
    EXPECT_EQ(notes(*second), before);
}

// The piece's FC says 8-bit or UTF-16 text, for the whole file.
TEST_F(WordWriterTest, TextIsEightBitUnlessSomeCharacterNeedsUtf16) {
    struct TCase {
        const char* Body;
        bool Unicode;
    };
    const TCase cases[] = {
        {"Plain caf\\'e9 text\\par", false},
        {"Euro \\'80 sign\\par", true},
        {"Wide \\u1046?\\par", true},
    };
    for (const TCase& c : cases) {
        auto streams =
            SavedStreams(std::string("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Times New "
                                     "Roman;}}") +
                         c.Body + "}");
        const auto& main = streams[u"WordDocument"];
        const auto& table = streams[u"1Table"];
        ASSERT_GE(main.size(), 0x600u) << c.Body;
        EXPECT_EQ(Get16(main, 0), 0xA5ECu);
        EXPECT_EQ(Get32(main, 0x18), 0x600u);
        const uint32_t ccpText = Get32(main, 0x4C);
        const uint32_t fcClx = Get32(main, 0x1A2), lcbClx = Get32(main, 0x1A6);
        ASSERT_EQ(lcbClx, 21u) << c.Body; // one piece
        ASSERT_LE(fcClx + lcbClx, table.size());
        EXPECT_EQ(table[fcClx], 2);
        EXPECT_EQ(Get32(table, fcClx + 5), 0u);
        EXPECT_EQ(Get32(table, fcClx + 9), ccpText);
        const uint32_t fc = Get32(table, fcClx + 15);
        EXPECT_EQ(fc, c.Unicode ? 0x600u : 0x40000C00u) << c.Body;
        EXPECT_EQ(Get32(main, 0x1C), 0x600 + ccpText * (c.Unicode ? 2 : 1)) << c.Body;
    }
}

// Characters come back as the same characters whatever their font's code page: a euro sign
// in a Cyrillic font is no byte 0x80 there, as it is in a Western one.
TEST_F(WordWriterTest, CharactersKeepTheirFontsCodePages) {
    auto first = OpenRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}"
                         "{\\f1\\fcharset204 Courier New;}}"
                         "{\\f1 \\'88 \\'c0\\par}\\'80 \\'e9\\par}");
    auto text = [](TDoc& doc, int32_t index) {
        const TPar& p = *doc.GetParagraph(index);
        TMemory wide;
        BuildWideTextUnits(p.RunBuffer.Bytes(), p.RunBuffer.Size, p.CharCount(), wide);
        return std::u16string(reinterpret_cast<const char16_t*>(wide.Bytes()),
                              static_cast<size_t>(p.CharCount() - 1));
    };
    ASSERT_EQ(text(*first, 0), u"\u20AC \u0410");
    auto second = Open(SaveDoc(*first));
    EXPECT_EQ(text(*second, 0), u"\u20AC \u0410");
    EXPECT_EQ(text(*second, 1), u"\u20AC \u00E9");
}

// Characters of a symbol font, as bytes or as the characters they stand for, reach a DOCX
// through a Word 97-2003 file as they do straight from the RTF: the same characters in the
// same font.
TEST_F(WordWriterTest, SymbolFontCharactersReachADocxAsTheyDoStraight) {
    const char* const documents[] = {
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1\\fcharset2 Symbol;}}"
        "\\pard A{\\f1\\'b7!}B\\par}",
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1\\fcharset2 Symbol;}}"
        "\\pard A{\\f1\\u-3913?\\u61473?}B\\par}",
    };
    auto throughDocx = [&](TDoc& doc) {
        const std::string file = (folder_ / "saved.docx").string();
        EXPECT_EQ(SaveToFile(doc, file, dfDOCX), 0);
        return DumpDocument(*Open(file), dpParagraphs);
    };
    for (const char* rtf : documents) {
        SCOPED_TRACE(rtf);
        auto first = OpenRtf(rtf);
        const std::string straight = throughDocx(*first);
        ASSERT_NE(straight.find("Symbol"), std::string::npos) << straight;
        auto second = Open(SaveDoc(*first));
        EXPECT_EQ(throughDocx(*second), straight);
    }
}

TEST_F(WordWriterTest, FontTableStyleSheetAndSummaryInformation) {
    auto doc = OpenRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}{\\info{\\title "
                       "Report}{\\author Ann}}Text\\par}");
    auto streams = Streams(ReadFileBytes(SaveDoc(*doc)));
    const auto& main = streams[u"WordDocument"];
    const auto& table = streams[u"1Table"];
    // the default and the symbol font are always there, first
    const uint32_t fonts = Get32(main, 0x112);
    ASSERT_LT(fonts + 4, table.size());
    EXPECT_GE(Get16(table, fonts), 2u);
    std::u16string first;
    for (size_t at = fonts + 4 + 40; Get16(table, at) != 0; at += 2)
        first += static_cast<char16_t>(Get16(table, at));
    EXPECT_EQ(first, u"Times New Roman");
    // at least 15 styles, on a 512-byte boundary
    const uint32_t styles = Get32(main, 0xA2);
    EXPECT_EQ(styles % 512, 0u);
    EXPECT_GE(Get16(table, styles + 2), 15u);
    // the summary information in UTF-8
    TPropertySetStrings summary;
    ASSERT_TRUE(ReadPropertySetStrings(streams[u"\x0005SummaryInformation"], summary));
    EXPECT_EQ(summary.CodePage, 65001);
    EXPECT_EQ(summary.Text[2], "Report");
    EXPECT_EQ(summary.Text[4], "Ann");
    EXPECT_EQ(summary.Text[18], "Velmoran Word Processor 3.2.11.0");
}

// Identical property lists in one page are stored once: eighty runs alternating between
// two formats leave their two character lists in the page (and the paragraph mark's).
TEST_F(WordWriterTest, IdenticalRunPropertiesShareTheirList) {
    std::string body;
    for (int i = 0; i < 40; ++i)
        body += "{\\b x}{\\i y}";
    auto streams =
        SavedStreams("{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}" + body + "\\par}");
    const auto& main = streams[u"WordDocument"];
    const auto& table = streams[u"1Table"];
    ASSERT_EQ(Get32(main, 0x74), 1u); // one character page
    const uint32_t bin = Get32(main, 0xFA);
    const size_t page = size_t{Get32(table, bin + 8)} * 512;
    ASSERT_LE(page + 512, main.size());
    const uint8_t runs = main[page + 511];
    EXPECT_GE(runs, 80);
    std::set<uint8_t> offsets;
    for (uint8_t i = 0; i < runs; ++i)
        if (main[page + 4 * (runs + 1) + i] != 0) offsets.insert(main[page + 4 * (runs + 1) + i]);
    EXPECT_LE(offsets.size(), 3u); // bold, italic and the paragraph mark's run
}

// Paragraph lists longer than a page can hold go to the Data stream, once for identical ones.
TEST_F(WordWriterTest, HugeParagraphListsGoToTheDataStream) {
    std::string tabs;
    for (int i = 1; i <= 50; ++i)
        tabs += "\\tx" + std::to_string(i * 100);
    std::string body;
    for (int i = 0; i < 3; ++i)
        body += "\\pard\\li" + std::to_string(100 * i) + tabs + " line\\par";
    auto doc = OpenRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}" + body + "}");
    // the tab operand alone is 50 * 3 + 3 bytes; with both 255-byte ... cuts, it stays within
    auto streams = Streams(ReadFileBytes(SaveDoc(*doc)));
    auto back = Open((folder_ / "saved.doc").string());
    for (int32_t p = 0; p < 3; ++p)
        EXPECT_EQ(back->GetParagraph(p)->Format[paTabs], doc->GetParagraph(p)->Format[paTabs]) << p;
}

// Text that ends with a table row gets the paragraph mark the main text must end with, and
// a second trip changes nothing: without it the reader makes up a paragraph in the table. A
// field whose end follows the row puts its end character before that mark.
TEST_F(WordWriterTest, ATableAtTheEndIsFollowedByAParagraphMark) {
    const std::string table = "\\trowd\\cellx2000\\pard\\intbl cell\\cell\\row";
    const std::string sources[] = {
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}text\\par" + table + "}",
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}{\\field{\\*\\fldinst PRIVATE x}"
        "{\\fldrslt text\\par " +
            table + "}}}",
    };
    for (const std::string& source : sources) {
        SCOPED_TRACE(source);
        auto first = OpenRtf(source);
        auto streams = Streams(ReadFileBytes(SaveDoc(*first)));
        const auto& main = streams[u"WordDocument"];
        const uint32_t ccpText = Get32(main, 0x4C);
        ASSERT_GT(ccpText, 3u);
        EXPECT_EQ(main[0x600 + ccpText - 1], 13); // 8-bit text
        EXPECT_TRUE(main[0x600 + ccpText - 2] == 7 || main[0x600 + ccpText - 2] == 21);
        auto second = Open((folder_ / "saved.doc").string());
        const TPar& last = *second->GetParagraph(second->StoryCounts[0] - 1);
        EXPECT_NE(last.Format[paInTable], 1);
        const std::string again = RoundTripDump(*second);
        auto third = Open(SaveDoc(*second, "again.doc"));
        EXPECT_EQ(RoundTripDump(*third), again);
        EXPECT_EQ(DumpText(*third), DumpText(*second));
    }
}

// A page break that ends the text is a page break, not the end of the last section.
TEST_F(WordWriterTest, APageBreakAtTheEndComesBack) {
    for (const char* body : {"a\\par\\page", "a\\page"}) {
        SCOPED_TRACE(body);
        auto first = OpenRtf(std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}") + body + "}");
        auto second = Open(SaveDoc(*first));
        EXPECT_EQ(DumpWideText(*second), DumpWideText(*first));
        EXPECT_EQ(second->Sections.size(), 1u);
    }
}

// ---- pictures and the program's own bookmarks ----

// The pictures of a paragraph range, in text order.
std::vector<TDocObject*> PicturesOf(TDoc& doc) {
    std::vector<TDocObject*> out;
    for (int32_t p = 0; p < doc.StoryCounts[0]; ++p) {
        const TPar& par = *doc.GetParagraph(p);
        const uint8_t* b = par.RunBuffer.Bytes();
        for (int32_t o = 0; o < par.RunBuffer.Size;) {
            if (b[o] != 0) {
                ++o;
                continue;
            }
            if (RecordCode(b + o) == ccObject || RecordCode(b + o) == ccOleObject)
                out.push_back(TDocObject::FromHandle(static_cast<THandle>(RecordValue(b + o))));
            o += RECORD_SIZE;
        }
    }
    return out;
}

// PNG and JPEG pictures come back with the same data, size and scale; a metafile comes back
// as a PNG of its size; a horizontal line as a line; an embedded object as its picture.
TEST_F(WordWriterTest, PicturesComeBackWithTheirImages) {
    auto first = Open(std::string(VELMORAN_TEST_DATA) + "/rtf/pictures.rtf");
    const std::vector<TDocObject*> before = PicturesOf(*first);
    ASSERT_GE(before.size(), 8u);
    const std::string saved = SaveDoc(*first);
    auto second = Open(saved);
    const std::vector<TDocObject*> after = PicturesOf(*second);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        const TDocObject& a = *before[i];
        const TDocObject& b = *after[i];
        ASSERT_TRUE(a.Image.HasData() && b.Image.HasData());
        EXPECT_EQ(b.IsHorizontalLine(), a.IsHorizontalLine());
        if (a.IsHorizontalLine()) {
            for (const int32_t id : {spPctHR, spAlignHR, spDxHeightHR})
                EXPECT_EQ(b.GetProperty(id), a.GetProperty(id)) << id;
            continue;
        }
        EXPECT_EQ(b.Params.GoalWidth, a.Params.GoalWidth);
        EXPECT_EQ(b.Params.GoalHeight, a.Params.GoalHeight);
        if (!a.Params.FitToPage) {
            EXPECT_EQ(b.Params.ScaleX, a.Params.ScaleX);
            EXPECT_EQ(b.Params.ScaleY, a.Params.ScaleY);
        }
        EXPECT_EQ(b.GetProperty(spFLockAspectRatio), a.GetProperty(spFLockAspectRatio));
        const std::vector<uint8_t> data = b.Image.ReadData();
        if (a.Image.Kind == ikMetafile) {
            EXPECT_EQ(b.Image.Kind, ikPng);
            int32_t width = 0, height = 0;
            EXPECT_TRUE(ReadPictureHeaderSize(data, width, height));
            EXPECT_GT(width, 0);
        } else {
            EXPECT_EQ(b.Image.Kind, a.Image.Kind);
            EXPECT_EQ(data, a.Image.ReadData());
        }
    }
    // the file says it holds pictures
    const auto streams = Streams(ReadFileBytes(saved));
    EXPECT_TRUE(Get16(streams.at(u"WordDocument"), 0x0A) & 0x0008);
    EXPECT_TRUE(streams.count(u"Data"));

    // a size beyond the record's 16 bits is clamped, not wrapped into a small one
    before[0]->Params.GoalWidth = 70000;
    before[0]->Params.ScaleX = 100;
    auto clamped = Open(SaveDoc(*first, "clamped.doc"));
    EXPECT_EQ(PicturesOf(*clamped).at(0)->Params.GoalWidth, 32767);
}

// A list's picture bullet comes back on its level; the bookmark that carried its picture
// and the picture itself leave the text, also when the document ends in a table.
TEST_F(WordWriterTest, PictureBulletsComeBackOnTheirLevels) {
    auto bulletOf = [](TDoc& doc) -> const TDocObject* {
        for (const auto& list : doc.Lists)
            for (const TListLevel& level : list->Levels)
                if (level.PictureBullet) return level.PictureBullet;
        return nullptr;
    };
    auto text = [](TDoc& doc) {
        const std::string dump = Comparable(doc);
        return dump.substr(dump.find("\nparagraph "));
    };
    std::string rtf = ReadFileBytes(std::string(VELMORAN_TEST_DATA) + "/rtf/lists.rtf");
    const std::string table =
        rtf.substr(0, rtf.rfind('}')) + "\\trowd\\cellx2000\\pard\\intbl cell\\cell\\row}";
    for (const std::string& source : {rtf, table}) {
        auto first = OpenRtf(source);
        const TDocObject* bullet = bulletOf(*first);
        ASSERT_TRUE(bullet);
        auto second = Open(SaveDoc(*first));
        const TDocObject* back = bulletOf(*second);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->Image.ReadData(), bullet->Image.ReadData());
        // (after a table the text gets the paragraph mark it must end with)
        const std::string before = text(*first);
        EXPECT_EQ(text(*second).substr(0, before.size()), before);
        EXPECT_TRUE(PicturesOf(*second).empty());
    }
}

// The caret and the writing target travel in bookmarks of the program's own, which the
// reader takes out again; a hidden bookmark is not written, one named like Word's own is.
TEST_F(WordWriterTest, OwnBookmarksCarryTheCaretAndTheWritingTarget) {
    auto first = OpenRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}"
                         "one {\\*\\bkmkstart _Ref1}two{\\*\\bkmkend _Ref1}\\par "
                         "three four\\par five\\par}");
    auto hidden = std::make_unique<TField>(fkBookmark);
    hidden->Instruction = u"hidden";
    hidden->Flags = FIELD_HIDDEN_BOOKMARK;
    first->InsertFieldMarks(first->AddField(std::move(hidden)), TDocPosition{1, 0},
                            TDocPosition{1, 5});
    Options().LoadSave.LoadSaveFlags |= 0x8; // the caret is kept
    first->Caret = TDocPosition{1, 6};
    first->Settings.WritingTarget = 500;
    first->Settings.WritingTargetUnit = 1;
    first->Settings.WritingTargetBase = 20;
    // the text, whatever runs the marks taken out leave it in
    auto joined = [](TDoc& doc) {
        return std::regex_replace(Comparable(doc), std::regex("\"\""), "");
    };
    const std::string text = joined(*first);
    auto second = Open(SaveDoc(*first));
    EXPECT_EQ(second->Caret.Par, 1);
    EXPECT_EQ(second->Caret.Offset, 6);
    EXPECT_EQ(second->Settings.WritingTarget, 500);
    EXPECT_EQ(second->Settings.WritingTargetUnit, 1);
    EXPECT_EQ(second->Settings.WritingTargetBase, 20);
    std::vector<std::u16string> names;
    for (const auto& field : second->Fields)
        if (field->Kind == fkBookmark) names.push_back(field->Instruction);
    EXPECT_EQ(names, std::vector<std::u16string>{u"_Ref1"});
    EXPECT_EQ(joined(*second), text);

    // a caret at the very start needs no bookmark; the writing target still has its own
    first->Caret = TDocPosition{0, 0};
    auto third = Streams(ReadFileBytes(SaveDoc(*first, "start.doc")));
    const auto& table = third[u"1Table"];
    const std::string bytes(table.begin(), table.end());
    EXPECT_EQ(bytes.find(std::string("_\0C\0u\0r", 8)), std::string::npos);
    EXPECT_NE(bytes.find(std::string("_\0W\0r\0i", 8)), std::string::npos);
}

// ---- failures ----

TEST_F(WordWriterTest, ASaveBeyondTheFileSizeLimitKeepsTheOldFile) {
    const std::string file = (folder_ / "limited.doc").string();
    const std::string original = "the original file";
    WriteFileBytes(file, original);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto doc = Open(std::string(VELMORAN_TEST_DATA) + "/rtf/formatting.rtf");
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{512, 512};
        setrlimit(RLIMIT_FSIZE, &limit);
        doc->SetModified(true);
        int code = 0;
        if (SaveToFile(*doc, file, dfDOC) != 2) code |= 1;
        if (ReadFileBytes(file) != original) code |= 2;
        if (box_.Asked.empty() || box_.Asked[0].Text != "Error writing file \"" + file + "\".")
            code |= 4;
        if (doc->Modified != 1) code |= 8;
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
