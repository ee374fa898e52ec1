// Saving as DOCX: documents opened from RTF come back as the same model after a trip through
// DOCX, the package holds the parts a document needs and no more, every element lists its
// children in the schema's order, and a failed save keeps the old file.

#include "tests/engine/SampleDocuments.h"
#include "tests/engine/SaveTestSupport.h"

#include "core/Languages.h"
#include "core/Xml.h"
#include "core/Zip.h"
#include "engine/model/ShapeProperties.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/Load.h"
#include "platform/text/CodePage.h"

#include <algorithm>
#include <map>
#include <regex>
#include <signal.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

using namespace vel;
using namespace vel::test;

namespace {

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

size_t Occurrences(std::string_view text, std::string_view part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The package's members by path.
std::map<std::string, std::string> Members(const std::string& bytes) {
    TUnpackedZip zip(bytes, "");
    std::map<std::string, std::string> members;
    for (int32_t i = 0; i < zip.Count(); ++i)
        members[zip.Path(i)] = zip.ReadEntry(i);
    return members;
}

// What a DOCX file cannot say, or says otherwise, left out of a model dump: the settings that
// only RTF carries (its default language, widow control for the document, the consecutive
// hyphen limit), the character sets of fonts (text is Unicode in the file), the pattern
// words of shading, a style that names no next style (the file names the style itself), a
// picture's goal size apart from its scale (the file gives the shown size), and a creation
// date the opening fills in when the file has none.
std::string WithoutRtfOnlyDetails(const std::string& dump) {
    std::string out = std::regex_replace(dump, std::regex(" rtflang=-?[0-9]+"), "");
    out = std::regex_replace(out, std::regex(" created=[^ \n]*"), "");
    std::string result;
    std::istringstream lines(out);
    const std::regex style("^style ([0-9]+) (.*) next=-1(.*)$");
    const std::regex picture("goal=([0-9]+)x([0-9]+) scale=([0-9]+)x([0-9]+)");
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        // a character of the ANSI code page that the DOCX reader keeps as a wide character
        line = std::regex_replace(line, std::regex("\" \\[u\\+2022\\]"), "\\x95\"");
        if (std::regex_match(line, m, style))
            line = "style " + m[1].str() + " " + m[2].str() + " next=" + m[1].str() + m[3].str();
        if (std::regex_search(line, m, picture)) {
            // the shown size, in whole points
            auto shown = [&](int goal, int scale) {
                return std::to_string(
                    (std::stoi(m[goal].str()) * std::stoi(m[scale].str()) + 1000) / 2000);
            };
            line = m.prefix().str() + "shown=" + shown(1, 3) + "x" + shown(2, 4) + m.suffix().str();
        }
        result += line + "\n";
    }
    return result;
}

class DocxWriteTest : public SaveTest {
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
    std::string SaveDocx(TDoc& doc, const std::string& name = "saved.docx") {
        const std::string file = (folder_ / name).string();
        EXPECT_EQ(SaveToFile(doc, file, dfDOCX), 0) << name;
        return file;
    }
    // The package of a document written as the Save command writes it.
    std::map<std::string, std::string> Package(TDoc& doc) {
        return Members(ReadFileBytes(SaveDocx(doc, "package.docx")));
    }
    std::map<std::string, std::string> PackageOfRtf(std::string_view body) {
        auto doc =
            OpenRtf(std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}") + std::string(body) + "}");
        return Package(*doc);
    }

    // Saved as DOCX and opened again: the same model (but for what the file cannot say, and
    // what `known` matches), and a second trip changes nothing at all.
    void ExpectSameModelAfterSaving(TDoc& first, const std::string& what,
                                    const std::string& known = {}) {
        const std::string saved = SaveDocx(first);
        const std::string before = RoundTripDump(first);
        auto second = Open(saved);
        const std::string after = RoundTripDump(*second);
        const std::string again = SaveDocx(*second, "again.docx");
        const std::string saidAgain = RoundTripDump(*second);
        auto normal = [&](const std::string& dump) {
            const std::string out = WithoutRtfOnlyDetails(dump);
            return known.empty() ? out : std::regex_replace(out, std::regex(known), "");
        };
        EXPECT_EQ(normal(after), normal(before)) << what;
        auto third = Open(again);
        EXPECT_EQ(RoundTripDump(*third), saidAgain) << what << " (second trip)";
    }

    TRecordingLoadServices loadServices_;
};

// ---- round trips ----

TEST_F(DocxWriteTest, EveryRtfFixtureOpensAgainAsTheSameModel) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(VELMORAN_TEST_DATA))
        if (entry.path().extension() == ".rtf") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 20u);
    // What the DOCX reader makes otherwise of these files' content.
    const std::map<std::string, std::string> known = {
        // fonts of other character sets: the file holds Unicode text, which the reader puts
        // into runs of its own
        {"codepages.rtf", "\n  [^\n]*"},
        {"unicode.rtf", "\n  [^\n]*"},
        // metafiles are written as PNG (objects 4 and 5), embedded objects as their pictures
        // (8), cropping is left out (1)
        {"pictures.rtf", "\nobject #[1458] [^\n]*|\n  [^\n]*(object|ole) #[^\n]*"},
        // a picture of four bytes that no reader decodes
        {"program.rtf", "\nobject #[^\n]*|\n  [^\n]*after plain[^\n]*"},
        // own columns of which only some have a width: the columns of no width are left out
        {"sections.rtf", "\n  columns=[^\n]*"},
        // a list level's tab stop: the DOCX reader gives it to the level's paragraphs too
        {"lists.rtf", " tabs=\\[720l\\](?= list=#0)"},
        // the reader makes the header and footer texts first: the fields take other numbers
        {"menu-walk.rtf", "\nfield #[^\n]*|#[0-9]+"},
    };
    for (const std::filesystem::path& path : files) {
        auto first = Open(path.string());
        const auto exception = known.find(path.filename().string());
        ExpectSameModelAfterSaving(*first, path.string(),
                                   exception == known.end() ? std::string() : exception->second);
    }
}

TEST_F(DocxWriteTest, DocumentsBuiltInTheModelOpenAgainAsTheSameModel) {
    for (const char* name : SampleNames) {
        TDoc doc(true);
        BuildSample(doc, name);
        // built without a style sheet, they get the reader's Normal style; their open last
        // paragraph comes back with its mark, their tables with the reader's borders of none
        ExpectSameModelAfterSaving(doc, name,
                                   "\nstyle 0 [^\n]*|\n  (\\[par\\])?(?=\n)| borders( "
                                   "[a-z]=255/0/auto)*");
    }
}

// Small documents whose details the fixtures do not hold.
TEST_F(DocxWriteTest, DocumentSettingsOpenAgainAsTheyWere) {
    const char* const documents[] = {
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\widowctrl\\hyphauto1\\hyphconsec3 A\\par}",
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\hyphconsec0 A\\par}",
        // shading patterns of cells and rows
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;"
        "\\red0\\green0\\blue255;}\\trowd\\trcbpat1\\trcfpat2\\trshdng5000"
        "\\clcbpat1\\clcfpat2\\clshdng2500\\cellx2000\\clshdng1250\\cellx4000"
        "\\intbl A\\cell B\\cell\\row\\pard C\\par}",
        // faces of other character sets
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Times New Roman Cyr;}"
        "{\\f2\\fcharset161 Tahoma;}}{\\f1 A\\'c0}{\\f2 B\\'e1}\\par}",
    };
    for (const char* rtf : documents) {
        auto doc = OpenRtf(rtf);
        ExpectSameModelAfterSaving(*doc, rtf);
    }
}

// ---- the package ----

TEST_F(DocxWriteTest, APlainDocumentHasOnlyThePartsItNeeds) {
    auto parts = PackageOfRtf("Hello\\par");
    std::vector<std::string> names;
    for (const auto& [name, bytes] : parts)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels",
                                               "docProps/app.xml", "docProps/core.xml",
                                               "word/_rels/document.xml.rels", "word/document.xml",
                                               "word/settings.xml", "word/styles.xml"}));
    // the package's own relationships keep their ids whatever the document's are numbered
    const std::string& rels = parts["_rels/.rels"];
    for (const char* id : {"rId1", "rId2", "rId3"})
        EXPECT_TRUE(Contains(rels, std::string("Id=\"") + id + "\"")) << id;
    EXPECT_TRUE(Contains(parts["word/_rels/document.xml.rels"], "Id=\"rId0\""));
    EXPECT_TRUE(Contains(parts["docProps/app.xml"], "<!-- vlm:appVersion=3.2.11.0 -->"));
    EXPECT_EQ(parts["word/document.xml"].rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" "
                                               "standalone=\"yes\"?>\r<w:document",
                                               0),
              0u);
}

TEST_F(DocxWriteTest, NotesPartsExistForNotesOrAHiddenSeparator) {
    struct TCase {
        const char* Name;
        const char* Body;
        bool Footnotes, Endnotes;
    };
    const TCase cases[] = {
        {"no notes, separators shown", "A\\par", false, false},
        {"a footnote", "A\\chftn{\\footnote\\pard\\plain\\chftn B}\\par", true, false},
        {"an endnote", "A\\chftn{\\footnote\\ftnalt\\pard\\plain\\chftn B}\\par", false, true},
    };
    for (const TCase& c : cases) {
        auto parts = PackageOfRtf(c.Body);
        EXPECT_EQ(parts.count("word/footnotes.xml"), c.Footnotes ? 1u : 0u) << c.Name;
        EXPECT_EQ(parts.count("word/endnotes.xml"), c.Endnotes ? 1u : 0u) << c.Name;
        EXPECT_EQ(Contains(parts["word/settings.xml"], "<w:footnotePr>"), c.Footnotes) << c.Name;
    }
    // a separator switched off needs both parts, with the separator notes alone
    auto doc = OpenRtf("{\\rtf1\\ansi A\\par}");
    doc->NoteSeparators = 2;
    auto parts = Package(*doc);
    ASSERT_EQ(parts.count("word/footnotes.xml"), 1u);
    ASSERT_EQ(parts.count("word/endnotes.xml"), 1u);
    EXPECT_FALSE(Contains(parts["word/footnotes.xml"], "<w:separator/>"));
    EXPECT_TRUE(Contains(parts["word/endnotes.xml"], "<w:separator/>"));
}

// What the runs and marks turn into, one case a row.
TEST_F(DocxWriteTest, RunsAndMarksAreWrittenAsWordProcessingMl) {
    struct TCase {
        const char* Name;
        const char* Body;
        const char* Expected;
        const char* Absent = nullptr;
    };
    const TCase cases[] = {
        {"a highlight of its own colour is shading",
         "{\\colortbl;\\red18\\green52\\blue86;}{\\chcbpat1 A}\\par",
         "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"123456\"/>", "w:highlight"},
        {"a highlight colour by name",
         "{\\colortbl;\\red255\\green255\\blue0;}{\\highlight1 A}\\par",
         "<w:highlight w:val=\"yellow\"/>"},
        {"an index entry has no separator", "A{\\xe Entry}\\par",
         "<w:instrText xml:space=\"preserve\"> XE \"Entry\" </w:instrText>", "separate"},
        {"a note with its own mark", "A{\\super *}{\\footnote\\pard\\plain * B}\\par",
         "w:customMarkFollows=\"1\""},
        {"a field ends in the paragraph after its mark",
         "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1\\par}}B\\par",
         "</w:p><w:p><w:pPr><w:rPr><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/></w:rPr></w:pPr>"
         "<w:r><w:rPr><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/></w:rPr><w:fldChar "
         "w:fldCharType=\"end\"/>"},
        {"a character that XML cannot hold is a symbol of its code, the rest escaped",
         "a\\u-2?b<&>\\par",
         "<w:t>a</w:t><w:sym w:font=\"Arial\" w:char=\"FFFE\"/><w:t>b&lt;&amp;&gt;</w:t>"},
        {"outer spaces are kept", " A \\par", "<w:t xml:space=\"preserve\"> A </w:t>"},
        {"a note's number mark outside a note is kept", "A{\\super\\chftn}B\\par",
         "<w:footnoteRef/>"},
        {"a symbol field has no result that readers would show besides the symbol",
         "{\\field{\\*\\fldinst SYMBOL 183 \\\\f \"Symbol\"}{\\fldrslt }}\\par",
         "<w:instrText xml:space=\"preserve\"> SYMBOL 183 \\f \"Symbol\" </w:instrText></w:r><w:r>"
         "<w:rPr><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/></w:rPr><w:fldChar "
         "w:fldCharType=\"end\"/>",
         "separate"},
        {"a symbol field whose result is more than its symbol keeps the result",
         "{\\field{\\*\\fldinst SYMBOL 183 \\\\f \"Symbol\"}{\\fldrslt one\\par two}}\\par",
         "<w:t>two</w:t>"},
    };
    for (const TCase& c : cases) {
        auto parts = PackageOfRtf(c.Body);
        const std::string& document = parts["word/document.xml"];
        EXPECT_TRUE(Contains(document + parts["word/footnotes.xml"], c.Expected)) << c.Name << "\n"
                                                                                  << document;
        if (c.Absent) {
            EXPECT_FALSE(Contains(document, c.Absent)) << c.Name << "\n" << document;
        }
    }
}

// Readers given a column count but no widths make one column; equal columns say so.
TEST_F(DocxWriteTest, ColumnsKeepTheirCountAndWidths) {
    const struct {
        const char* Section;
        const char* Cols;
        const char* Opened;
    } cases[] = {
        {"\\cols3\\colsx360", "<w:cols w:equalWidth=\"1\" w:space=\"360\" w:num=\"3\"/>",
         "columns=3 equal gap=360"},
        // own widths, none of them given: the columns share the width equally
        {"\\cols3\\colsx360\\colsr200", "<w:cols w:equalWidth=\"1\" w:space=\"360\" w:num=\"3\"/>",
         "columns=3 equal gap=360"},
        {"\\cols2\\colno1\\colw2000\\colsr500\\colno2\\colw6140",
         "<w:cols w:equalWidth=\"0\" w:space=\"720\" w:num=\"2\"><w:col w:w=\"2000\" "
         "w:space=\"500\"/><w:col w:w=\"6140\" w:space=\"0\"/></w:cols>",
         "columns=2 own gap=720 2000+500 6140+0"},
        {"", "<w:cols w:space=\"720\"/>", "columns=1 equal gap=720"},
    };
    for (const auto& c : cases) {
        auto doc = OpenRtf(std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\sectd") + c.Section +
                           " A\\par}");
        const std::string document = Package(*doc)["word/document.xml"];
        EXPECT_TRUE(Contains(document, c.Cols)) << c.Section << "\n" << document;
        auto opened = Open(SaveDocx(*doc));
        const std::string sections = DumpDocument(*opened, dpSections);
        EXPECT_TRUE(Contains(sections, c.Opened)) << c.Section << "\n" << sections;
    }
}

// Cells that no row end closes still make a row, and text after the last cell stays after it.
TEST_F(DocxWriteTest, CellsWithoutARowEndKeepTheirCells) {
    const struct {
        const char* Body;
        const char* Opened;
    } cases[] = {
        {"\\trowd\\cellx2000\\intbl A\\cell", "paragraph 0 story 0 {intbl=1}\n  \"A\" "
                                              "[cell]\nparagraph 1 story 0 {intbl=1}\n  [row #0]"},
        {"\\trowd\\cellx2000\\cellx4000\\intbl A\\cell B\\par",
         "\"A\" [cell]\nparagraph 1 story 0 {intbl=1}\n  [row #0]\nparagraph 2 story 0\n  "
         "\"B\" [par]"},
        {"\\trowd\\cellx2000\\cellx4000\\intbl A\\cell B\\cell\\row C\\cell D\\cell\\pard E\\par",
         "\"C\" [cell]\nparagraph 4 story 0 {intbl=1}\n  \"D\" [cell]\nparagraph 5 story 0 "
         "{intbl=1}\n  [row #1]\nparagraph 6 story 0\n  \"E\" [par]"},
        // a row end with no cell before it: its paragraph is the row's one cell
        {"\\pard\\intbl A\\row B\\par", "paragraph 0 story 0 {intbl=1}\n  \"A\" [cell]\n"
                                        "paragraph 1 story 0 {intbl=1}\n  [row #0]\n"
                                        "paragraph 2 story 0\n  \"B\" [par]"},
    };
    for (const auto& c : cases) {
        auto doc = OpenRtf(std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}") + c.Body + "}");
        auto opened = Open(SaveDocx(*doc));
        const std::string paragraphs = DumpDocument(*opened, dpParagraphs);
        EXPECT_TRUE(Contains(paragraphs, c.Opened)) << c.Body << "\n" << paragraphs;
    }
}

// Paragraphs outside the table between a row's cells and its end, which the RTF reader puts
// after the row's end: a DOCX file, which ends a row where its cells end, gives them back in
// their place.
TEST_F(DocxWriteTest, ParagraphsBetweenCellsAndTheirRowEndKeepTheirPlace) {
    const char* const bodies[] = {
        "\\trowd\\cellx1000\\pard\\intbl a\\cell\\pard x\\par\\trowd\\row\\trowd\\cellx1000"
        "\\pard\\intbl four\\cell\\row\\pard after\\par",
        "\\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell\\pard x\\par y\\par\\row "
        "c\\par",
        "\\trowd\\cellx1000\\pard\\intbl a\\cell\\pard {\\*\\bkmkstart m}x\\par\\row{\\*\\bkmkend "
        "m}c\\par",
        "\\trowd\\cellx1000\\pard\\intbl a\\cell\\pard x\\sect\\sectd y\\par\\row c\\par",
    };
    for (const char* body : bodies) {
        auto doc = OpenRtf(std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}") + body + "}");
        ExpectSameModelAfterSaving(*doc, body);
    }
}

// A row's end has no paragraph of its own in the file: marks that end or start there are
// written at the next paragraph, never dropped.
TEST_F(DocxWriteTest, MarksAtARowEndAreKept) {
    const char* const bodies[] = {
        "A{\\*\\bkmkstart r}\\par\\trowd\\cellx2000\\intbl B\\cell\\row{\\*\\bkmkend r}C\\par",
        "\\trowd\\cellx2000\\intbl {\\*\\bkmkstart r}B\\cell{\\*\\bkmkend r}\\row C\\par",
        "\\trowd\\cellx2000\\intbl B\\cell{\\*\\bkmkstart r}\\row{\\*\\bkmkend r}C\\par",
    };
    for (const char* body : bodies) {
        auto doc = OpenRtf(std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}") + body + "}");
        TField* before = doc->FindBookmark(u"r");
        ASSERT_NE(before, nullptr) << body;
        auto saved = Open(SaveDocx(*doc));
        TField* after = saved->FindBookmark(u"r");
        ASSERT_NE(after, nullptr) << body;
        TDocRange range{};
        EXPECT_TRUE(saved->GetFieldRange(after, range)) << body;
        // it ends at the table, not with the document
        const int32_t last = saved->GetMainTextRange().End.Par;
        EXPECT_TRUE(range.End.Par < last || range.End.Offset == 0) << body;
        const std::string document = Package(*doc)["word/document.xml"];
        size_t starts = 0, ends = 0;
        for (size_t at = 0; (at = document.find("<w:bookmarkStart", at)) != std::string::npos; ++at)
            ++starts;
        for (size_t at = 0; (at = document.find("<w:bookmarkEnd", at)) != std::string::npos; ++at)
            ++ends;
        EXPECT_EQ(starts, 1u) << body << "\n" << document;
        EXPECT_EQ(ends, 1u) << body << "\n" << document;
    }
}

// Language 1024 is "do not check", which the file says as no proofing, not as a language.
TEST_F(DocxWriteTest, NoProofingIsNoLanguage) {
    TDoc doc(true);
    DocBuilder b(doc);
    b.Add(RunBuilder()
              .Attr(cfLanguage, 1033)
              .Text("A")
              .Attr(cfLanguage, 1024)
              .Text("B")
              .Attr(cfLanguage, 1033)
              .ParMark());
    b.Finish();
    const std::string document = Package(doc)["word/document.xml"];
    EXPECT_TRUE(Contains(document, "<w:noProof w:val=\"1\"/><w:sz w:val=\"24\"/><w:szCs "
                                   "w:val=\"24\"/></w:rPr><w:t>B"))
        << document;
    EXPECT_FALSE(Contains(document, "<w:lang")) << document;
}

TEST_F(DocxWriteTest, StyleIdsAreLettersAndDigitsAndUnique) {
    auto parts =
        PackageOfRtf("{\\stylesheet{Normal;}{\\s1 My Style;}{\\s2 my-style;}"
                     "{\\s3 \\'e9\\'e8;}}\\pard\\s1 A\\par\\pard\\s2 B\\par\\pard\\s3 C\\par");
    const std::string& styles = parts["word/styles.xml"];
    // the one met first from the end keeps its letters; the others are numbered
    EXPECT_TRUE(Contains(styles, "w:styleId=\"mystyle\"")) << styles;
    EXPECT_TRUE(Contains(styles, "w:styleId=\"Style0\"")) << styles;
    EXPECT_TRUE(Contains(styles, "w:styleId=\"Style1\"")) << styles;
}

// A chain thousands of styles deep, each based on the one before, with tab stops set at the
// root and halfway: it opens again as the same model, the foot bold from the root.
TEST_F(DocxWriteTest, DeepStyleChainsOpenAgainAsTheSameModel) {
    constexpr int32_t kDepth = 3000;
    std::string sheet = "{\\stylesheet{\\s0 Normal;}";
    for (int32_t i = 1; i <= kDepth; ++i) {
        sheet += "{\\s" + std::to_string(i) + "\\sbasedon" + std::to_string(i - 1);
        if (i == 1) sheet += "\\b\\tx720";
        if (i == kDepth / 2) sheet += "\\b\\tx720\\tx1440\\i";
        sheet += " S" + std::to_string(i) + ";}";
    }
    auto doc = OpenRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}" + sheet + "}\\pard\\s" +
                       std::to_string(kDepth) + "\\b\\tx720\\tx1440\\i foot\\par}");
    ASSERT_EQ(doc->Styles->Count(), kDepth + 1);
    ExpectSameModelAfterSaving(*doc, "deep chain");
    // Written by each writer and read again, the foot still takes the root's and the
    // middle's formats.
    for (const auto& [format, name] : {std::pair{dfDOCX, "deep.docx"}, std::pair{dfRTF, "deep.rtf"},
                                       std::pair{dfDOC, "deep.doc"}}) {
        const std::string file = (folder_ / name).string();
        ASSERT_EQ(SaveToFile(*doc, file, format), 0) << name;
        auto reread = Open(file);
        ASSERT_EQ(reread->Styles->Count(), kDepth + 1) << name;
        TCharFormat foot;
        reread->Styles->Get(kDepth)->ResolveFormat(&foot, nullptr, 0);
        EXPECT_EQ(foot[cfBold], 1) << name;
        EXPECT_EQ(foot[cfItalic], 1) << name;
    }
}

TEST_F(DocxWriteTest, PicturesHaveTheirOwnIdsAndAnAutomaticLineNoFill) {
    TDoc doc(true);
    BuildSample(doc, "pictures");
    auto parts = Package(doc);
    EXPECT_EQ(parts.count("word/media/image1.png"), 1u);
    const std::string& document = parts["word/document.xml"];
    EXPECT_TRUE(Contains(document, "<wp:docPr id=\"1\""));
    EXPECT_TRUE(Contains(parts["[Content_Types].xml"], "Extension=\"png\""));

    // a horizontal line whose fill is automatic names no colour
    auto rule = OpenRtf("{\\rtf1\\ansi A{\\pict{\\*\\picprop{\\sp{\\sn fHorizRule}{\\sv 1}}}"
                        "\\picw1\\pich1\\picwgoal100\\pichgoal30\\wmetafile8 0100}B\\par}");
    ASSERT_FALSE(rule->Objects.empty());
    ASSERT_TRUE(rule->Objects[0]->IsHorizontalLine());
    const std::string white = Package(*rule)["word/document.xml"];
    EXPECT_TRUE(Contains(white, "fillcolor=\"#FFFFFF\"")) << white;
    rule->Objects[0]->SetProperty(spFillColor, AUTOMATIC_COLOR);
    const std::string automatic = Package(*rule)["word/document.xml"];
    EXPECT_TRUE(Contains(automatic, "o:hr=\"t\"")) << automatic;
    EXPECT_FALSE(Contains(automatic, "fillcolor")) << automatic;
    EXPECT_EQ(Occurrences(document, "<wp:docPr "), 1u);
}

// ---- valid output ----

// The child orders the WordprocessingML schema fixes for the elements whose order programs
// check; a child not listed may stand anywhere.
TEST_F(DocxWriteTest, ChildrenStandInTheSchemasOrder) {
    const std::map<std::string, std::vector<std::string>> sequences = {
        {"w:pPr",
         {"w:pStyle",
          "w:keepNext",
          "w:keepLines",
          "w:pageBreakBefore",
          "w:framePr",
          "w:widowControl",
          "w:numPr",
          "w:suppressLineNumbers",
          "w:pBdr",
          "w:shd",
          "w:tabs",
          "w:suppressAutoHyphens",
          "w:kinsoku",
          "w:wordWrap",
          "w:overflowPunct",
          "w:topLinePunct",
          "w:autoSpaceDE",
          "w:autoSpaceDN",
          "w:bidi",
          "w:adjustRightInd",
          "w:snapToGrid",
          "w:spacing",
          "w:ind",
          "w:contextualSpacing",
          "w:mirrorIndents",
          "w:suppressOverlap",
          "w:jc",
          "w:textDirection",
          "w:textAlignment",
          "w:textboxTightWrap",
          "w:outlineLvl",
          "w:divId",
          "w:cnfStyle",
          "w:rPr",
          "w:sectPr",
          "w:pPrChange"}},
        {"w:rPr",
         {"w:rStyle",  "w:rFonts",    "w:b",       "w:bCs",        "w:i",        "w:iCs",
          "w:caps",    "w:smallCaps", "w:strike",  "w:dstrike",    "w:outline",  "w:shadow",
          "w:emboss",  "w:imprint",   "w:noProof", "w:snapToGrid", "w:vanish",   "w:webHidden",
          "w:color",   "w:spacing",   "w:w",       "w:kern",       "w:position", "w:sz",
          "w:szCs",    "w:highlight", "w:u",       "w:effect",     "w:bdr",      "w:shd",
          "w:fitText", "w:vertAlign", "w:rtl",     "w:cs",         "w:em",       "w:lang"}},
        {"w:sectPr",
         {"w:headerReference|w:footerReference", "w:footnotePr", "w:endnotePr", "w:type", "w:pgSz",
          "w:pgMar", "w:paperSrc", "w:pgBorders", "w:lnNumType", "w:pgNumType", "w:cols",
          "w:formProt", "w:vAlign", "w:noEndnote", "w:titlePg", "w:textDirection", "w:bidi",
          "w:rtlGutter", "w:docGrid"}},
        {"w:tblPr",
         {"w:tblStyle", "w:tblpPr", "w:tblOverlap", "w:bidiVisual", "w:tblStyleRowBandSize",
          "w:tblStyleColBandSize", "w:tblW", "w:jc", "w:tblCellSpacing", "w:tblInd", "w:tblBorders",
          "w:shd", "w:tblLayout", "w:tblCellMar", "w:tblLook"}},
        {"w:tblPrEx",
         {"w:tblW", "w:jc", "w:tblCellSpacing", "w:tblInd", "w:tblBorders", "w:shd", "w:tblLayout",
          "w:tblCellMar", "w:tblLook"}},
        {"w:tcPr",
         {"w:cnfStyle", "w:tcW", "w:gridSpan", "w:hMerge", "w:vMerge", "w:tcBorders", "w:shd",
          "w:noWrap", "w:tcMar", "w:textDirection", "w:tcFitText", "w:vAlign", "w:hideMark"}},
        {"w:tcBorders", {"w:top", "w:left", "w:bottom", "w:right"}},
        {"w:tcMar", {"w:top", "w:left", "w:bottom", "w:right"}},
        {"w:tblCellMar", {"w:top", "w:left", "w:bottom", "w:right"}},
        {"w:lvl",
         {"w:start", "w:numFmt", "w:lvlRestart", "w:pStyle", "w:isLgl", "w:suff", "w:lvlText",
          "w:lvlPicBulletId", "w:legacy", "w:lvlJc", "w:pPr", "w:rPr"}},
        {"w:style",
         {"w:name", "w:aliases", "w:basedOn", "w:next", "w:link", "w:autoRedefine", "w:hidden",
          "w:uiPriority", "w:semiHidden", "w:unhideWhenUsed", "w:qFormat", "w:locked", "w:rsid",
          "w:pPr", "w:rPr", "w:tblPr", "w:trPr", "w:tcPr"}},
        {"w:settings",
         {"w:writeProtection", "w:view", "w:zoom", "w:mirrorMargins", "w:defaultTabStop",
          "w:autoHyphenation", "w:consecutiveHyphenLimit", "w:hyphenationZone",
          "w:doNotHyphenateCaps", "w:evenAndOddHeaders", "w:footnotePr", "w:endnotePr",
          "w:compat"}},
        {"w:footnotePr", {"w:pos", "w:numFmt", "w:numStart", "w:numRestart", "w:footnote"}},
        {"w:endnotePr", {"w:pos", "w:numFmt", "w:numStart", "w:numRestart", "w:endnote"}},
        {"w:numbering", {"w:numPicBullet", "w:abstractNum", "w:num"}},
        {"w:abstractNum", {"w:nsid", "w:multiLevelType", "w:tmpl", "w:name", "w:lvl"}},
        {"w:tr", {"w:tblPrEx", "w:trPr", "w:tc"}},
        {"w:tbl", {"w:tblPr", "w:tblGrid", "w:tr"}},
        {"w:docDefaults", {"w:rPrDefault", "w:pPrDefault"}},
    };
    auto rank = [](const std::vector<std::string>& order, std::string_view tag) {
        for (size_t i = 0; i < order.size(); ++i) {
            const std::string& names = order[i];
            for (size_t start = 0; start <= names.size();) {
                const size_t bar = std::min(names.find('|', start), names.size());
                if (names.compare(start, bar - start, tag) == 0) return static_cast<int>(i);
                start = bar + 1;
            }
        }
        return -1;
    };
    std::map<std::string, int> checked;
    std::function<void(const TXML*, const std::string&)> check = [&](const TXML* node,
                                                                     const std::string& where) {
        const auto order = sequences.find(std::string(node->Tag.View()));
        int previous = -1;
        for (const TXML* child : node->Children()) {
            if (child->Comment) continue;
            if (order != sequences.end()) {
                const int at = rank(order->second, child->Tag.View());
                EXPECT_GE(at, 0) << child->Tag.View() << " in " << node->Tag.View() << " of "
                                 << where;
                EXPECT_GE(at, previous) << child->Tag.View() << " after another child of "
                                        << node->Tag.View() << " in " << where;
                previous = std::max(previous, at);
                ++checked[order->first];
            }
            check(child, where);
        }
    };
    // documents that use every element above
    std::vector<std::unique_ptr<TDoc>> documents;
    for (const char* name : {"formatting.rtf", "lists.rtf", "tables.rtf", "sections.rtf",
                             "notes.rtf", "styles.rtf", "fields.rtf", "pictures.rtf"})
        documents.push_back(Open((std::filesystem::path(VELMORAN_TEST_DATA) / "rtf" / name)));
    for (size_t d = 0; d < documents.size(); ++d) {
        for (const auto& [name, bytes] : Package(*documents[d])) {
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".xml") != 0) continue;
            TXmlParseResult result;
            TXmlTree tree(ParseXmlDocument(bytes, &result));
            EXPECT_TRUE(result.Ok()) << name;
            check(tree.get(), name);
        }
    }
    for (const char* tag :
         {"w:pPr", "w:rPr", "w:sectPr", "w:tblPr", "w:tcPr", "w:lvl", "w:style", "w:settings"})
        EXPECT_GT(checked[tag], 0) << tag << " was never written";
}

// ---- failures ----

// A save that cannot finish leaves the old file whole, says so, and the document stays
// modified: the file-size limit of a full disk here.
TEST_F(DocxWriteTest, ASaveBeyondTheFileSizeLimitKeepsTheOldFile) {
    const std::string file = (folder_ / "limited.docx").string();
    const std::string original = "the original file";
    WriteFileBytes(file, original);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TDoc doc(true);
        for (int i = 0; i < 3; ++i)
            BuildSample(doc, "pictures");
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{512, 512};
        setrlimit(RLIMIT_FSIZE, &limit);
        doc.SetModified(true);
        int code = 0;
        if (SaveToFile(doc, file, dfDOCX) != 2) code |= 1;
        if (ReadFileBytes(file) != original) code |= 2;
        if (box_.Asked.empty() || box_.Asked[0].Text != "Error writing file \"" + file + "\".")
            code |= 4;
        if (doc.Modified != 1) code |= 8;
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(DocxWriteTest, AKilledSaveLeavesTheOldFileOrTheNewOne) {
    const std::string file = (folder_ / "killed.docx").string();
    const std::string original = "the original file";
    for (int attempt = 0; attempt < 3; ++attempt) {
        WriteFileBytes(file, original);
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            struct Tell : TRecordingSaveServices {
                int Fd = -1;
                void SetProgress(int32_t) override {
                    const char c = 'p';
                    (void)!write(Fd, &c, 1);
                }
            } tell;
            tell.Fd = pipeFds[1];
            SetSaveServices(&tell);
            TDoc doc(true);
            BuildSample(doc, "formatting");
            _exit(SaveToFile(doc, file, dfDOCX));
        }
        close(pipeFds[1]);
        char c;
        for (int seen = 0; seen < attempt && read(pipeFds[0], &c, 1) == 1; ++seen) {
        }
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(pipeFds[0]);
        const std::string now = ReadFileBytes(file);
        EXPECT_TRUE(now == original || Members(now).count("word/document.xml") == 1)
            << "attempt " << attempt;
    }
}

} // namespace

// A paragraph that reads from the right (its first letter is of such a script, as the layout
// decides) says so in the file, and each size is also the size of complex-script text: other
// programs then start the paragraph at the right and show its letters at the size this
// program does. The model comes back as it was.
TEST_F(DocxWriteTest, RightToLeftParagraphsAndComplexScriptSizesAreWritten) {
    const auto& cases = kRightToLeftCases;
    std::string body = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\fs40";
    for (const auto& c : cases)
        body += std::string("\\pard ") + c.Text + "\\par";
    body += "}";
    // Every match, the size's value only.
    auto sizes = [](const std::string& text, const std::regex& size) {
        std::string out;
        for (std::sregex_iterator it(text.begin(), text.end(), size), end; it != end; ++it)
            out += (*it)[1].str() + " ";
        return out;
    };
    for (const int32_t format : {dfDOCX, dfRTF}) {
        SCOPED_TRACE(format == dfDOCX ? "DOCX" : "RTF");
        auto doc = OpenRtf(body);
        const std::string file = (folder_ / (format == dfDOCX ? "rtl.docx" : "rtl.rtf")).string();
        ASSERT_EQ(SaveToFile(*doc, file, format), 0);
        const bool docx = format == dfDOCX;
        const std::string text =
            docx ? Members(ReadFileBytes(file))["word/document.xml"] : ReadFileBytes(file);
        // the paragraphs as the file gives them, each with what comes before its text
        std::vector<std::string> paragraphs;
        const std::regex paragraph(docx ? "<w:p[ >][\\s\\S]*?</w:p>"
                                        : "[\\s\\S]*?\\\\par(?![a-z])");
        for (std::sregex_iterator it(text.begin(), text.end(), paragraph), end; it != end; ++it)
            paragraphs.push_back(it->str());
        ASSERT_GE(paragraphs.size(), std::size(cases)) << text;
        for (size_t i = 0; i < std::size(cases); ++i)
            EXPECT_EQ(paragraphs[i].find(docx ? "<w:bidi/>" : "\\rtlpar") != std::string::npos,
                      cases[i].RightToLeft)
                << cases[i].Text << "\n"
                << paragraphs[i];
        const std::string latin =
            sizes(text, std::regex(docx ? "<w:sz w:val=\"([0-9]+)\"/>" : "\\\\fs([0-9]+)"));
        EXPECT_NE(latin.find("30 "), std::string::npos) << latin;
        EXPECT_EQ(sizes(text, std::regex(docx ? "<w:sz w:val=\"([0-9]+)\"/><w:szCs w:val=\"\\1\"/>"
                                              : "\\\\fs([0-9]+)\\\\rtlch\\\\afs\\1\\\\ltrch")),
                  latin);
        auto opened = Open(file);
        EXPECT_EQ(WithoutRtfOnlyDetails(RoundTripDump(*opened)),
                  WithoutRtfOnlyDetails(RoundTripDump(*doc)));
    }
}
