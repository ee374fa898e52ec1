// Page counts against LibreOffice: long documents are built here (plain text, columns,
// continuous sections of columns with column breaks, a long table, and text at single, 1.15
// and 1.5 line spacing in four families at two sizes), and the same content is written as
// RTF, and also saved by our DOCX writer, converted to PDF by LibreOffice (one soffice call
// for all of them) and its pages counted with pdfinfo. Ours must be within one page of
// LibreOffice's for both files. Both measure with the same fonts: the pinned font set
// reaches soffice through the environment.
//
// Documents of about 100, 500 and 1,500 pages made as Word makes a new document (the
// defaults of 1.15 lines, 10 points after each paragraph and the theme's Calibri, widow
// control not said) are read here as DOCX and as the Word 97-2003, RTF and OpenDocument
// copies LibreOffice makes of them, and each must lie on LibreOffice's pages within one.

#include "core/CharTables.h"
#include "core/ConstTables.h"
#include "core/Zip.h"
#include "engine/layout/Box.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "engine/model/TableRow.h"
#include "engine/readers/Load.h"
#include "engine/writers/Save.h"
#include "tests/platform/PinnedFonts.h"
#include "ui/FontManager.h"
#include "ui/SharedManagers.h"

#include "tests/ui/PictureTestTools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace vel;

namespace {

namespace fs = std::filesystem;

const char* const kWords[] = {"the",   "pages",   "of",     "a",         "document", "flow",
                              "into",  "columns", "and",    "tables",    "while",    "lines",
                              "break", "at",      "spaces", "between",   "words",    "that",
                              "fill",  "each",    "line",   "measure",   "with",     "care",
                              "so",    "counts",  "agree",  "paragraph", "text",     "is"};

// Deterministic text: paragraph k of a document.
std::vector<std::string> Words(int32_t paragraph, int32_t count) {
    std::vector<std::string> words;
    uint32_t state = 7919u * static_cast<uint32_t>(paragraph + 1);
    for (int32_t i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        words.emplace_back(kWords[(state >> 16) % std::size(kWords)]);
    }
    return words;
}

std::string Join(const std::vector<std::string>& words) {
    std::string text;
    for (const auto& w : words)
        text += (text.empty() ? "" : " ") + w;
    return text;
}

// One test document: its RTF for LibreOffice and the same content in our model.
struct TSample {
    std::string Name;
    std::string Rtf;
    std::unique_ptr<TDoc> Doc;
    std::vector<std::unique_ptr<TTableRow>> Rows;
};

// Text in one font at one size; line spacing in 240ths of a line (multiple), 0 for none.
struct TTextFormat {
    std::string Font = "Liberation Serif";
    int32_t HalfPoints = 24;
    int32_t Spacing = 0;
};

class TBuilder {
public:
    explicit TBuilder(TSample& sample, TTextFormat format = {})
        : s_(sample), format_(std::move(format)) {
        s_.Doc = std::make_unique<TDoc>();
        s_.Doc->DeleteParagraph(0);
        font_ = FontManager()->FindOrAddFont(format_.Font, 0, false);
        TPageSetup& page = s_.Doc->Sections.front()->PageSetup;
        page[psWidth] = 12240;
        page[psHeight] = 15840;
        page[psLeft] = page[psRight] = page[psTop] = page[psBottom] = 1440;
        s_.Rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman " + format_.Font +
                 ";}}\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\n";
        char run[64];
        std::snprintf(run, sizeof run, "\\f0\\fs%d", format_.HalfPoints);
        run_ = run;
        if (format_.Spacing > 0) {
            std::snprintf(run, sizeof run, "\\sl%d\\slmult1", format_.Spacing);
            spacing_ = run;
        }
    }
    void Columns(int32_t count, int32_t gap) {
        TSection& section = *s_.Doc->Sections.front();
        section.Format[sfColumnCount] = count;
        section.Format[sfColumnGap] = gap;
        s_.Rtf += "\\sectd\\cols" + std::to_string(count) + "\\colsx" + std::to_string(gap) + "\n";
    }
    // A paragraph; one that starts with a column break begins the next column.
    void Paragraph(const std::string& text, bool columnBreakBefore = false) {
        s_.Rtf += "\\pard\\plain\\nowidctlpar\\sb0\\sa0" + spacing_ + run_ +
                  (columnBreakBefore ? "\\column " : " ") + text + "\\par\n";
        Add(text, false, scParagraphMark, columnBreakBefore);
    }
    // Ends the section with a continuous break; the next one has the given columns.
    void ContinuousSection(int32_t columns, int32_t gap) {
        TSection* ended = s_.Doc->Sections.back().get();
        ended->Format[sfBreakType] = 0;
        s_.Rtf += "\\pard\\plain\\nowidctlpar\\sb0\\sa0" + run_ + "\\sect\\sectd\\sbknone\\cols" +
                  std::to_string(columns) + "\\colsx" + std::to_string(gap) + "\n";
        TPar* p = s_.Doc->InsertParagraph(-1);
        AppendControlRecord(p->RunBuffer, cfFont, font_);
        AppendControlRecord(p->RunBuffer, cfSize, format_.HalfPoints);
        AppendControlRecord(p->RunBuffer, ccSectionBreak, static_cast<int32_t>(ended->Handle()));
        p->Format = DefaultParFormat;
        p->RebuildCompanion();
        TSection* next = s_.Doc->AddSection();
        next->PageSetup = ended->PageSetup;
        next->Format[sfColumnCount] = columns;
        next->Format[sfColumnGap] = gap;
    }
    // One row of cells of the given texts, each 3120 twips wide with 108 twips padding.
    void Row(const std::vector<std::string>& cells) {
        s_.Rows.push_back(std::make_unique<TTableRow>(s_.Doc.get()));
        TTableRow& row = *s_.Rows.back();
        row.Format.CellCount = static_cast<int32_t>(cells.size());
        row.Format.CellPadding = {108, 0, 108, 0};
        s_.Rtf += "\\trowd\\trgaph108\\trleft0";
        for (size_t c = 0; c < cells.size(); ++c) {
            row.Format.Cells[c].RightEdge = 3120 * static_cast<int32_t>(c + 1);
            s_.Rtf += "\\cellx" + std::to_string(3120 * (c + 1));
        }
        s_.Rtf += "\n";
        for (const auto& text : cells) {
            s_.Rtf += "\\pard\\plain\\intbl\\nowidctlpar\\sb0\\sa0" + spacing_ + run_ + " " + text +
                      "\\cell\n";
            Add(text, true, 0);
        }
        s_.Rtf += "\\row\n";
        TPar* end = s_.Doc->InsertParagraph(-1);
        AppendControlRecord(end->RunBuffer, ccRowEnd, static_cast<int32_t>(row.Handle()));
        end->Format = DefaultCellParFormat;
        end->RebuildCompanion();
    }
    void Finish() {
        s_.Rtf += "}\n";
        s_.Doc->UpdatePixelMetrics();
    }

private:
    void Add(const std::string& text, bool inTable, uint8_t mark, bool columnBreakBefore = false) {
        TPar* p = s_.Doc->InsertParagraph(-1);
        AppendControlRecord(p->RunBuffer, cfFont, font_);
        AppendControlRecord(p->RunBuffer, cfSize, format_.HalfPoints);
        if (columnBreakBefore) AppendControlRecord(p->RunBuffer, ccSpecialChar, scColumnBreak);
        p->RunBuffer.AppendString(text);
        if (inTable)
            AppendControlRecord(p->RunBuffer, ccCellEnd, 0);
        else
            AppendControlRecord(p->RunBuffer, ccSpecialChar, mark);
        p->Format = inTable ? DefaultCellParFormat : DefaultParFormat;
        if (format_.Spacing > 0) {
            p->Format[paLineSpacing] = format_.Spacing;
            p->Format[paLineSpacingMultiple] = 1;
        }
        p->RebuildCompanion();
    }

    TSample& s_;
    TTextFormat format_;
    std::string run_, spacing_;
    int32_t font_ = 0;
};

// The DOCX our writer makes of a sample; its PDF is counted under the sample's name + kDocx.
const std::string kDocx = " (docx)";

bool SaveAsDocx(TSample& s, const fs::path& file) {
    s.Doc->FileName = file.string();
    TDocSavingOptions options;
    options.Range = s.Doc->GetMainTextRange();
    options.Format = dfDOCX;
    return s.Doc->Save(options) == 0;
}

// A package as Word writes a new document of about `pages` Letter pages: the document's
// defaults give its paragraphs 1.15 lines and 200 twips after, and its text the theme's minor
// font (Calibri) at 11 points; nothing says whether widows are controlled.
void WriteGeneratedDocx(const fs::path& file, int32_t pages) {
    const std::string ns =
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    std::string body;
    for (int32_t i = 0; i < 8 * pages; ++i) {
        std::string text = Join(Words(i, 20 + i * 37 % 100));
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
        body += "<w:p><w:r><w:t>" + text + ".</w:t></w:r></w:p>";
    }
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const std::string officeRelation =
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const std::string type = "application/vnd.openxmlformats-officedocument.";
    const std::pair<std::string, std::string> parts[] = {
        {"[Content_Types].xml",
         declaration +
             "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"rels\" ContentType=\"application/"
             "vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
             "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
             "ContentType=\"" +
             type +
             "wordprocessingml.document.main+xml\"/><Override "
             "PartName=\"/word/styles.xml\" ContentType=\"" +
             type +
             "wordprocessingml.styles+xml\"/><Override PartName=\"/word/theme/theme1.xml\" "
             "ContentType=\"" +
             type + "theme+xml\"/></Types>"},
        {"_rels/.rels", declaration +
                            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                            "relationships\"><Relationship Id=\"rId1\" Type=\"" +
                            officeRelation +
                            "officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
        {"word/_rels/document.xml.rels",
         declaration +
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
             "relationships\"><Relationship Id=\"rId1\" Type=\"" +
             officeRelation + "styles\" Target=\"styles.xml\"/><Relationship Id=\"rId2\" Type=\"" +
             officeRelation + "theme\" Target=\"theme/theme1.xml\"/></Relationships>"},
        {"word/document.xml",
         declaration + "<w:document " + ns + "><w:body>" + body +
             "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" "
             "w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" "
             "w:footer=\"720\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>"},
        {"word/styles.xml",
         declaration + "<w:styles " + ns +
             "><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\" "
             "w:hAnsiTheme=\"minorHAnsi\"/><w:sz w:val=\"22\"/><w:lang w:val=\"en-US\"/>"
             "</w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after=\"200\" "
             "w:line=\"276\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault></w:docDefaults>"
             "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
             "w:val=\"Normal\"/></w:style></w:styles>"},
        {"word/theme/theme1.xml",
         declaration +
             "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
             "name=\"Office Theme\"><a:themeElements><a:fontScheme name=\"Office\">"
             "<a:majorFont><a:latin typeface=\"Cambria\"/></a:majorFont><a:minorFont>"
             "<a:latin typeface=\"Calibri\"/></a:minorFont></a:fontScheme></a:themeElements>"
             "</a:theme>"},
    };
    TZipFile zip;
    ASSERT_TRUE(zip.Open(file.string()));
    for (const auto& [name, bytes] : parts)
        ASSERT_TRUE(zip.AddBytes(bytes, name)) << name;
    ASSERT_TRUE(zip.Close());
}

// The generated documents: their sizes in pages, and whether the copies LibreOffice makes of
// them are read too (the largest, whose copies would take LibreOffice minutes to make and
// print, is read as itself).
struct TGenerated {
    int32_t Pages;
    bool Copies;
};
constexpr TGenerated kGenerated[] = {{100, true}, {500, true}, {1500, false}};
const char* const kCopies[] = {"doc", "rtf", "odt"};

// Each file read: the pages of its document and its extension.
std::vector<std::pair<int32_t, std::string>> GeneratedFiles() {
    std::vector<std::pair<int32_t, std::string>> files;
    for (const TGenerated& g : kGenerated) {
        files.emplace_back(g.Pages, "docx");
        if (g.Copies)
            for (const char* extension : kCopies)
                files.emplace_back(g.Pages, extension);
    }
    return files;
}

std::string GeneratedName(int32_t pages, const std::string& extension) {
    return "generated " + std::to_string(pages) + " (" + extension + ")";
}

// Page counts of LibreOffice's PDFs, by sample name (and GeneratedName for the generated
// documents); empty when soffice did not run.
std::map<std::string, int32_t> ConvertWithLibreOffice(std::vector<TSample>& samples) {
    std::map<std::string, int32_t> counts;
    const fs::path dir = fs::path(VELMORAN_TEST_OUTPUT) / "page-counts";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Every soffice run takes all its files at once, with a profile of its own.
    const std::string soffice = test::FindTool({"soffice"});
    const std::string pdfinfo = test::FindTool({"pdfinfo"});
    if (soffice.empty() || pdfinfo.empty()) return counts;
    auto convert = [&](const std::string& target, const std::vector<std::string>& files) {
        std::vector<std::string> argv{
            soffice,        "--headless",
            "--norestore",  "-env:UserInstallation=file://" + (dir / "profile").string(),
            "--convert-to", target,
            "--outdir",     dir.string()};
        argv.insert(argv.end(), files.begin(), files.end());
        const test::TToolResult converted = test::RunTool(argv);
        std::ofstream(dir / "soffice.log", std::ios::app) << converted.Output;
        return converted.ExitCode == 0;
    };
    // The generated documents, and LibreOffice's copies of them under names of their own.
    std::vector<std::string> copied, argv, names;
    for (const TGenerated& g : kGenerated) {
        const fs::path docx = dir / ("generated " + std::to_string(g.Pages) + ".docx");
        WriteGeneratedDocx(docx, g.Pages);
        if (g.Copies) copied.push_back(docx.string());
    }
    for (const char* extension : kCopies)
        if (!convert(extension, copied)) return counts;
    for (const auto& [pages, extension] : GeneratedFiles()) {
        const std::string name = GeneratedName(pages, extension);
        const fs::path file = dir / (name + "." + extension);
        std::error_code missing;
        fs::rename(dir / ("generated " + std::to_string(pages) + "." + extension), file, missing);
        argv.push_back(file.string());
        names.push_back(name);
    }
    for (TSample& s : samples) {
        std::ofstream(dir / (s.Name + ".rtf"), std::ios::binary) << s.Rtf;
        argv.push_back((dir / (s.Name + ".rtf")).string());
        names.push_back(s.Name);
        if (!SaveAsDocx(s, dir / (s.Name + kDocx + ".docx"))) continue;
        argv.push_back((dir / (s.Name + kDocx + ".docx")).string());
        names.push_back(s.Name + kDocx);
    }
    if (!convert("pdf", argv)) return counts;
    for (const std::string& name : names) {
        const test::TToolResult info = test::RunTool({pdfinfo, (dir / (name + ".pdf")).string()});
        const size_t at = info.Output.find("Pages:");
        if (info.ExitCode == 0 && at != std::string::npos)
            counts[name] = std::stoi(info.Output.substr(at + 6));
    }
    return counts;
}

// A file read here and laid out: its pages, or -1 when it does not open.
int32_t OurPages(const fs::path& file) {
    auto doc = std::make_unique<TDoc>(true);
    doc->PushFlagOn(flNoQuestions);
    TDocOpeningOptions opening;
    opening.FileName = file.string();
    if (!doc->Load(opening)) return -1;
    if (doc->Flag(flRenumberLists)) doc->RenumberLists();
    doc->PaginateAll();
    return doc->Pagination.Complete ? static_cast<int32_t>(doc->Pages.size()) : -1;
}

// Long enough that a line height a few percent off shows as more than a page.
constexpr int32_t kSpacingParagraphs = 600;

} // namespace

TEST(PageCounts, AgreeWithLibreOfficeWithinOnePage) {
    EngineUnitInit(0x0409);
    BuildCharacterTables();
    CreateSharedManagers();
    std::vector<TSample> samples(3);
    samples.reserve(28);

    samples[0].Name = "plain paragraphs";
    TBuilder plain(samples[0]);
    for (int32_t i = 0; i < 70; ++i)
        plain.Paragraph(Join(Words(i, 60 + i % 50)));
    plain.Finish();

    samples[1].Name = "two columns";
    TBuilder columns(samples[1]);
    columns.Columns(2, 720);
    for (int32_t i = 0; i < 60; ++i)
        columns.Paragraph(Join(Words(i, 40 + i % 40)));
    columns.Finish();

    samples[2].Name = "long table";
    TBuilder table(samples[2]);
    table.Paragraph("A long table.");
    for (int32_t r = 0; r < 160; ++r)
        table.Row({Join(Words(3 * r, 2 + r % 9)), Join(Words(3 * r + 1, 4 + r % 13)),
                   Join(Words(3 * r + 2, 1 + r % 5))});
    table.Paragraph("After the table.");
    table.Finish();

    // Continuous breaks into two columns and back, a column break in each pair of columns:
    // the columns go on below the text before them and the break moves on to the next column.
    TSample& continuous = samples.emplace_back();
    continuous.Name = "continuous sections of two columns";
    TBuilder sections(continuous);
    for (int32_t i = 0; i < 20; ++i) {
        sections.Paragraph(Join(Words(3 * i, 50 + i % 30)));
        sections.ContinuousSection(2, 720);
        sections.Paragraph(Join(Words(3 * i + 1, 40 + i % 20)));
        sections.Paragraph(Join(Words(3 * i + 2, 20 + i % 10)), true);
        sections.ContinuousSection(1, 720);
    }
    sections.Paragraph("After the columns.");
    sections.Finish();

    // Single, 1.15 and 1.5 lines in four families of different line gaps, at two sizes:
    // one-line paragraphs and longer ones, so that the line height, not the breaks, decides.
    for (const char* font : {"Liberation Serif", "Liberation Sans", "Carlito", "DejaVu Sans"})
        for (const int32_t size : {22, 24})
            for (const int32_t spacing : {240, 276, 360}) {
                TSample& sample = samples.emplace_back();
                sample.Name = std::string(font) + " " + std::to_string(size) + " at " +
                              std::to_string(spacing);
                TBuilder text(sample, {font, size, spacing});
                for (int32_t i = 0; i < kSpacingParagraphs; ++i)
                    text.Paragraph(Join(Words(i, i % 3 == 0 ? 30 : 2 + i % 5)));
                text.Finish();
            }

    const std::map<std::string, int32_t> theirs = ConvertWithLibreOffice(samples);
    const auto generated = GeneratedFiles();
    ASSERT_EQ(theirs.size(), 2 * samples.size() + generated.size())
        << "soffice or pdfinfo failed, or a DOCX was not saved; see the log in "
        << VELMORAN_TEST_OUTPUT "/page-counts";
    const fs::path dir = fs::path(VELMORAN_TEST_OUTPUT) / "page-counts";
    for (const auto& [pages, extension] : generated) {
        const std::string name = GeneratedName(pages, extension);
        const int32_t ours = OurPages(dir / (name + "." + extension));
        const int32_t count = theirs.at(name);
        EXPECT_GE(count, pages * 9 / 10) << name << ": the document is meant to be long";
        EXPECT_NEAR(ours, count, 1) << name;
        std::printf("%s: %d pages here, %d in LibreOffice\n", name.c_str(), ours, count);
    }
    for (TSample& s : samples) {
        s.Doc->PaginateAll();
        ASSERT_TRUE(s.Doc->Pagination.Complete) << s.Name;
        const int32_t ours = static_cast<int32_t>(s.Doc->Pages.size());
        const int32_t count = theirs.at(s.Name);
        EXPECT_GE(count, 5) << s.Name << ": the sample is meant to be long";
        EXPECT_NEAR(ours, count, 1) << s.Name;
        const int32_t fromDocx = theirs.at(s.Name + kDocx);
        EXPECT_NEAR(ours, fromDocx, 1) << s.Name << kDocx;
        std::printf("%s: %d pages here, %d in LibreOffice, %d from our DOCX\n", s.Name.c_str(),
                    ours, count, fromDocx);
    }
    samples.clear();
    FreeSharedManagers();
}
