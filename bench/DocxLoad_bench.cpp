// The DOCX reader on a generated 300-page document (text, headings, lists, a table every
// ten pages). Goals: loaded in at most 40 ms; loaded, paginated and first page painted (a
// view of 1,000 x 800 pixels at 100 %) in at most 150 ms; at most 40 MB above an empty
// document. Beside them, once, LibreOffice's time to convert the same file to PDF (when it is
// installed): the aim is 25 times faster or more. Last, the memory a page of DOCX costs, for
// 300 and 3,000 pages each opened in a process of its own, beside LibreOffice's 57 KB.

#include "bench/LoadBench.h"
#include "core/CharTables.h"
#include "core/Zip.h"
#include "engine/layout/DocView.h"
#include "engine/model/Document.h"
#include "engine/readers/Load.h"
#include "platform/system/Heap.h"
#include "ui/SharedManagers.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace vel;

namespace {

// Used only in printed text: the heading of the memory report and the line each child prints. No
// result is compared with it.
constexpr double kLibreOfficeKbPerPage = 57;

// Holds the path of the 300-page file. It returns a reference so that main can assign the path
// before the file is generated, measured and removed.
std::string& GeneratedFile() {
    static std::string path;
    return path;
}

// Joins the text and both property strings into the markup unescaped, so a caller must pass text
// without & or < and properties that are already well-formed XML. The paragraph properties come
// before the run, as WordprocessingML requires.
std::string Paragraph(const std::string& text, const std::string& pPr = "",
                      const std::string& rPr = "") {
    return "<w:p><w:pPr>" + pPr + "</w:pPr><w:r><w:rPr>" + rPr + "</w:rPr><w:t>" + text +
           "</w:t></w:r></w:p>";
}

// Builds the whole body as one string in memory, then writes it with its companion parts into a
// zip package. False means that closing the package failed; main then exits with 1, and
// ReportPageMemory skips the memory measurement.
bool GenerateDocx(const std::string& path, int32_t pages) {
    static const char* const words[] = {
        "the",  "document", "opens",  "into",   "its",  "model", "and",    "every", "page",  "is",
        "laid", "out",      "before", "people", "read", "lists", "tables", "of",    "words", "a"};
    // The fixed seed gives the same text on each run. One seed runs through all sentences, so they
    // differ from each other, and the body of the 300-page file is also the start of the
    // 3,000-page one.
    uint32_t seed = 2024;
    auto sentence = [&](int32_t count) {
        std::string text;
        for (int32_t w = 0; w < count; ++w) {
            // A linear congruential step; unsigned overflow wraps by definition. The word is
            // picked from the upper 16 bits because the low bits of such a generator repeat after
            // short periods.
            seed = seed * 1103515245u + 12345u;
            text += (w ? " " : "") + std::string(words[(seed >> 16) % std::size(words)]);
        }
        return text + ".";
    };
    const std::string ns =
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    std::string body;
    // The counter only sets the amount of text. No page break is written, so the number of pages
    // laid out depends on the layout and can differ from the number asked for; the memory report
    // prints both.
    for (int32_t page = 0; page < pages; ++page) {
        // A heading on pages 0, 5, 10 and so on: 300 pages give 60 chapters, the last at page 295,
        // where 295 / 5 + 1 = 60.
        if (page % 5 == 0)
            body += Paragraph("Chapter " + std::to_string(page / 5 + 1),
                              "<w:pStyle w:val=\"Heading1\"/>");
        // The first runs grow from 45 to 63 words, 540 in ten paragraphs; with three bold words in
        // each that makes 570 words. The space that closes the first run keeps the bold text apart
        // from it.
        for (int32_t p = 0; p < 10; ++p)
            body += "<w:p><w:pPr><w:spacing w:after=\"120\"/></w:pPr><w:r><w:t>" +
                    sentence(45 + p * 2) + " </w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>" +
                    sentence(3) + "</w:t></w:r></w:p>";
        // Every item names numId 1, which must exist in the numbering part below. As they share
        // it, the items form one list through the document, 600 of them for 300 pages.
        for (int32_t item = 0; item < 2; ++item)
            body += Paragraph(sentence(12), "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/>"
                                            "</w:numPr>");
        // The tenth page of each ten, so 300 pages hold 30 tables. The three columns of 3,000
        // twips take 9,000 of the 9,360 left between the margins.
        if (page % 10 == 9) {
            body += "<w:tbl><w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/>"
                    "<w:gridCol w:w=\"3000\"/></w:tblGrid>";
            for (int32_t row = 0; row < 5; ++row) {
                body += "<w:tr>";
                for (int32_t cell = 0; cell < 3; ++cell)
                    body += "<w:tc>" + Paragraph(sentence(4)) + "</w:tc>";
                body += "</w:tr>";
            }
            body += "</w:tbl>";
        }
    }
    // The section properties stand last in the body and so apply to all of it. Sizes are in
    // twentieths of a point: 12240 by 15840 is 8.5 by 11 inches, and 1440 is a one-inch margin.
    body += "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" "
            "w:bottom=\"1440\" w:left=\"1440\" w:right=\"1440\"/></w:sectPr>";
    // The styleId Heading1 must match the pStyle value of the chapter paragraphs. Font sizes are
    // in half-points, so 24 is 12 points and 32 is 16.
    const std::string styles =
        "<w:styles " + ns +
        "><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Times New Roman\"/>"
        "<w:sz w:val=\"24\"/></w:rPr></w:rPrDefault></w:docDefaults>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
        "<w:basedOn w:val=\"Normal\"/><w:pPr><w:keepNext/><w:spacing w:before=\"240\" "
        "w:after=\"120\"/></w:pPr><w:rPr><w:rFonts w:ascii=\"Arial\"/><w:b/><w:sz w:val=\"32\"/>"
        "</w:rPr></w:style></w:styles>";
    // An item finds its format in two steps: numId 1 leads to abstractNum 0, whose level 0 prints
    // a decimal number and a full stop.
    const std::string numbering =
        "<w:numbering " + ns +
        "><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
        "<w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/><w:pPr><w:ind w:left=\"720\" "
        "w:hanging=\"360\"/></w:pPr></w:lvl></w:abstractNum><w:num w:numId=\"1\">"
        "<w:abstractNumId w:val=\"0\"/></w:num></w:numbering>";
    const std::string prefix = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
    // Each Override gives a part's content type by its name with a leading slash. The names must
    // agree with the zip entries below, which are written without the slash.
    const std::string types =
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/"
        "vnd.openxmlformats-package.relationships+xml\"/>"
        "<Override PartName=\"/word/document.xml\" ContentType=\"" +
        prefix + "document.main+xml\"/><Override PartName=\"/word/styles.xml\" ContentType=\"" +
        prefix + "styles+xml\"/><Override PartName=\"/word/numbering.xml\" ContentType=\"" +
        prefix + "numbering+xml\"/></Types>";
    const std::string rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>";
    // These targets are relative to the folder of document.xml, so styles.xml means
    // word/styles.xml.
    const std::string documentRels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"s\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/styles\" Target=\"styles.xml\"/><Relationship Id=\"n\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering\" "
        "Target=\"numbering.xml\"/></Relationships>";
    TZipFile zip;
    zip.Open(path);
    zip.AddBytes(types, "[Content_Types].xml");
    zip.AddBytes(rels, "_rels/.rels");
    zip.AddBytes("<w:document " + ns + "><w:body>" + body + "</w:body></w:document>",
                 "word/document.xml");
    zip.AddBytes(documentRels, "word/_rels/document.xml.rels");
    zip.AddBytes(styles, "word/styles.xml");
    zip.AddBytes(numbering, "word/numbering.xml");
    return zip.Close();
}

// Each size opened by this program again, so that nothing another document left in the
// process counts for or against it.
void ReportPageMemory() {
    std::printf(
        "DOCX memory a page, each opened alone in a fresh process (LibreOffice: %.0f KB):\n",
        kLibreOfficeKbPerPage);
    // Empties this process's buffer before a child writes to the same output. With stdout sent to
    // a file or pipe, the heading could otherwise appear after the children's lines.
    std::fflush(stdout);
    for (int32_t pages : {300, 3000}) {
        const std::string path = loadbench::TempPath("docx-" + std::to_string(pages), ".docx");
        if (GenerateDocx(path, pages))
            loadbench::RunAndWait("/proc/self/exe", {"--page-memory", std::to_string(pages), path});
        if (pages == 3000) loadbench::RunAndWait("/proc/self/exe", {"--first-page", path});
        // Removed only after both children have ended, since the 3,000-page file is opened by each
        // of them.
        std::remove(path.c_str());
    }
}

} // namespace

int main(int argc, char** argv) {
    // The child modes are handled first and return. A child that went on to the code below would
    // call ReportPageMemory and start children of its own.
    if (argc == 4 && std::string_view(argv[1]) == "--page-memory") {
        loadbench::PrepareEngine();
        const loadbench::TPageMemory memory = loadbench::MeasurePageMemory(argv[3], "DOCX");
        std::printf("  %s pages (%d laid out): peak %.0f KB a page, held %.0f KB a page "
                    "(LibreOffice %.0f)\n",
                    argv[2], memory.Pages, memory.PeakKb, memory.HeldKb, kLibreOfficeKbPerPage);
        FreeSharedManagers();
        return 0;
    }
    if (argc == 3 && std::string_view(argv[1]) == "--first-page") {
        // What a user waits for: the window shows the first page while the rest is paginated
        // in the background. Timed on the first open in a fresh process, beside its floor: the
        // same open again plus the kernel's first touch of the memory and file pages the first
        // one took.
        loadbench::PrepareEngine();
        // The clock covers loading, any renumbering, pagination and painting. The document goes
        // back to the caller, so freeing it is not timed.
        auto showFirstPage = [&] {
            const auto start = std::chrono::steady_clock::now();
            auto doc = loadbench::LoadFile(argv[2], "DOCX");
            if (doc->Flag(flRenumberLists)) doc->RenumberLists();
            doc->Paginate(0, 1);
            TRecordingDocView view{1000, 800};
            doc->View = &view;
            doc->ScrollTo(0, 0);
            doc->PaintView(nullptr, nullptr);
            // The view is local to this lambda while the document outlives it, so the pointer must
            // be cleared before the return.
            doc->View = nullptr;
            return std::pair{loadbench::Ms(start), std::move(doc)};
        };
        // Read after the engine is prepared, so that the differences taken below leave out what
        // the preparation itself made resident.
        const double anonymous = loadbench::ResidentMb("RssAnon:");
        const double files = loadbench::ResidentMb("RssFile:");
        auto [firstMs, doc] = showFirstPage();
        // Read while the first document is still alive, so its memory counts.
        const double freshMb = loadbench::ResidentMb("RssAnon:") - anonymous;
        const double fileMb = loadbench::ResidentMb("RssFile:") - files;
        // Frees the first document before the second open, so that the second can reuse its memory
        // instead of touching fresh pages.
        doc.reset();
        // The second document is a temporary that ends with this statement, so no document is left
        // when the shared managers are freed.
        const double nextMs = showFirstPage().first;
        std::printf(
            "  3000 pages: first page shown %.0f ms after the open began (goal 300); floor: "
            "the next open %.0f ms + %.0f ms touching its %.0f MB of fresh memory + %.0f "
            "ms faulting in %.0f MB of files\n",
            firstMs, nextMs, loadbench::FreshMemoryMs(freshMb), freshMb,
            loadbench::FileFaultsMs(fileMb), fileMb);
        FreeSharedManagers();
        return 0;
    }
    loadbench::PrepareEngine();
    // The process id keeps the files of runs at the same time apart.
    GeneratedFile() = (std::filesystem::temp_directory_path() /
                       ("velmoran-docx-300-" + std::to_string(getpid()) + ".docx"))
                          .string();
    if (!GenerateDocx(GeneratedFile(), 300)) return 1;
    loadbench::MeasureLoading(argc, argv, GeneratedFile(), "DOCX", "Docx");
    std::remove(GeneratedFile().c_str());
    ReportPageMemory();
    FreeSharedManagers();
    return 0;
}
