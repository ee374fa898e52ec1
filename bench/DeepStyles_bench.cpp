// Opening and saving documents whose 20,000 styles are each based on the one before, as a
// generated or hostile file holds them: a DOCX (its paragraph styles chained by basedOn) and
// an ODT (its paragraph styles chained by parent style), each opened and saved as DOCX, RTF
// and Word 97-2003. Goals: opened in at most 2 s; saved in at most 2 s (a walk of every
// style's chain once took two minutes).

#include "bench/LoadBench.h"
#include "core/ConstTables.h"
#include "core/Zip.h"
#include "engine/model/Document.h"
#include "engine/writers/Save.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace vel;

namespace {

// Both generators also divide this by 100 to get the step between used styles: 20000 / 100 = 200,
// so each document has 100 paragraphs. A count below 100 would make the step 0 and those loops
// endless.
constexpr int32_t kStyles = 20000;
constexpr double kGoalMs = 2000;

// Members go into the archive in the order of the vector, which the ODT package depends on. The
// first member that fails ends the work with false.
bool Zip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& parts) {
    TZipFile zip;
    if (!zip.Open(path)) return false;
    for (const auto& [member, bytes] : parts)
        if (!zip.AddBytes(bytes, member)) return false;
    // The result of closing counts as well, so true means that every member was added and the
    // archive was finished.
    return zip.Close();
}

// Styles S0..S19999, each based on the one before; the first is bold and 14 pt, every one
// has a space after; a paragraph in each of a few styles along the chain.
bool GenerateDocx(const std::string& path) {
    // Each part is parsed as an XML document of its own, so the styles root and the document root
    // both have to declare the w prefix.
    const std::string ns =
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    std::string styles = "<w:styles " + ns + ">";
    for (int32_t i = 0; i < kStyles; ++i) {
        styles += "<w:style w:type=\"paragraph\" w:styleId=\"S" + std::to_string(i) +
                  "\"><w:name w:val=\"Style " + std::to_string(i) + "\"/>";
        // S0 names no parent and ends the chain. Each parent is written before its child, and
        // S19999 has 19,999 ancestors.
        if (i > 0) styles += "<w:basedOn w:val=\"S" + std::to_string(i - 1) + "\"/>";
        // The value is in twentieths of a point and runs from 0 to 199, then starts again, so a
        // style always differs from its parent: S199 has 199 and S200 has 0.
        styles += "<w:pPr><w:spacing w:after=\"" + std::to_string(i % 200) + "\"/></w:pPr>";
        // Only the root sets these, so a paragraph in S19800 is bold only if the reader carries
        // the property through 19,800 links. The size is in half-points: 28 is 14 pt.
        if (i == 0) styles += "<w:rPr><w:b/><w:sz w:val=\"28\"/></w:rPr>";
        styles += "</w:style>";
    }
    styles += "</w:styles>";
    std::string body;
    for (int32_t i = 0; i < kStyles; i += kStyles / 100)
        body += "<w:p><w:pPr><w:pStyle w:val=\"S" + std::to_string(i) +
                "\"/></w:pPr><w:r><w:t>Paragraph in style " + std::to_string(i) +
                "</w:t></w:r></w:p>";
    const std::string prefix = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
    // A reader gets from one part to the next by relationships: the package's lead to
    // word/document.xml, and that part's own lead to styles.xml, relative to the word folder.
    return Zip(
        path,
        {{"[Content_Types].xml",
          "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" ContentType=\"application/"
          "vnd.openxmlformats-package.relationships+xml\"/><Override "
          "PartName=\"/word/document.xml\" ContentType=\"" +
              prefix +
              "document.main+xml\"/><Override PartName=\"/word/styles.xml\" "
              "ContentType=\"" +
              prefix + "styles+xml\"/></Types>"},
         {"_rels/.rels", "<Relationships "
                         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
                         "officeDocument/2006/relationships/officeDocument\" "
                         "Target=\"word/document.xml\"/></Relationships>"},
         {"word/_rels/document.xml.rels",
          "<Relationships "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"s\" Type=\"http://schemas.openxmlformats.org/"
          "officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
          "</Relationships>"},
         {"word/document.xml", "<w:document " + ns + "><w:body>" + body + "</w:body></w:document>"},
         {"word/styles.xml", styles}});
}

// The same chain as ODT parent styles.
bool GenerateOdt(const std::string& path) {
    const std::string ns =
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\"";
    std::string common;
    for (int32_t i = 0; i < kStyles; ++i) {
        common +=
            "<style:style style:name=\"S" + std::to_string(i) + "\" style:family=\"paragraph\"";
        if (i > 0) common += " style:parent-style-name=\"S" + std::to_string(i - 1) + "\"";
        // The same numbers as in the DOCX but in whole points, so the largest space is 199 pt here
        // against 9.95 pt there.
        common +=
            "><style:paragraph-properties fo:margin-bottom=\"" + std::to_string(i % 200) + "pt\"/>";
        if (i == 0)
            common += "<style:text-properties fo:font-weight=\"bold\" fo:font-size=\"14pt\"/>";
        common += "</style:style>";
    }
    std::string body;
    for (int32_t i = 0; i < kStyles; i += kStyles / 100)
        body += "<text:p text:style-name=\"S" + std::to_string(i) + "\">Paragraph in style " +
                std::to_string(i) + "</text:p>";
    // OpenDocument wants mimetype as the first member of the package, so it has to stay at the
    // head of this list.
    return Zip(
        path,
        {{"mimetype", "application/vnd.oasis.opendocument.text"},
         {"styles.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-styles " + ns +
                            "><office:styles>" + common +
                            "</office:styles></office:document-styles>"},
         {"content.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content " +
                             ns + "><office:body><office:text>" + body +
                             "</office:text></office:body></office:document-content>"}});
}

// The saved bytes go away with the local buffer; only the time is returned, in milliseconds.
double SaveAs(TDoc& doc, int32_t format) {
    TMemory memory;
    return loadbench::SaveToMemory(doc, format, memory);
}

// Opens and saves the file once, printing both figures beside the goals, then registers the
// steady-state cases.
void Measure(const std::string& path, const char* kind, const std::string& name) {
    auto start = std::chrono::steady_clock::now();
    auto doc = loadbench::LoadFile(path, kind);
    const double openMs = loadbench::Ms(start);
    // The three saves run in this order on the one opened document, so only the DOCX figure comes
    // from a document not saved before.
    const double docxMs = SaveAs(*doc, dfDOCX), rtfMs = SaveAs(*doc, dfRTF),
                 wordMs = SaveAs(*doc, dfDOC);
    std::printf("%d chained styles, %s: opened in %.0f ms, saved as DOCX in %.0f ms, as RTF in "
                "%.0f ms, as Word 97-2003 in %.0f ms (goal %.0f each)\n",
                kStyles, kind, openMs, docxMs, rtfMs, wordMs, kGoalMs);
    loadbench::RegisterLoading("Open" + name, path, kind, kGoalMs);
    // The body runs later, from RunRegistered, after Measure has returned. The path is therefore
    // captured as a copy, while kind is captured as a bare pointer and must be a string literal or
    // live as long.
    benchmark::RegisterBenchmark(("SaveAsDocx" + name).c_str(), [path,
                                                                 kind](benchmark::State& state) {
        // Opened once outside the timed loop, so the iterations measure saving alone, over and
        // over on the same document.
        auto opened = loadbench::LoadFile(path, kind);
        for (auto _ : state)
            SaveAs(*opened, dfDOCX);
        state.counters["goal_ms"] = kGoalMs;
    })->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    loadbench::PrepareEngine();
    const std::string docx = loadbench::TempPath("deep-styles", ".docx"),
                      odt = loadbench::TempPath("deep-styles", ".odt");
    // If either file can't be generated, the program ends with 1 before anything is measured.
    if (!GenerateDocx(docx) || !GenerateOdt(odt)) return 1;
    Measure(docx, "DOCX", "DeepDocx");
    Measure(odt, "ODT", "DeepOdt");
    // The registered cases open both files again by path, so the files may be removed only after
    // this call.
    loadbench::RunRegistered(argc, argv);
    std::remove(docx.c_str());
    std::remove(odt.c_str());
    // Comes after the runs, when the documents held by Measure and by the save cases are already
    // destroyed.
    FreeSharedManagers();
    return 0;
}
