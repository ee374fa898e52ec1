// The OpenDocument reader on a generated 300-page document (text, headings, lists, a table
// every ten pages). Goals: loaded in at most 40 ms; loaded, paginated and first page painted
// (a view of 1,000 x 800 pixels at 100 %) in at most 150 ms; at most 40 MB above an empty
// document. Beside them, once, LibreOffice's time to convert the same file to PDF (when it is
// installed): the aim is 25 times faster or more.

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
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace vel;

namespace {

// Builds an OpenDocument text file in memory as XML strings, zips it to a temporary path and gives
// that path to the shared loading benchmark. The path lives in a static string behind
// GeneratedFile: main has to set it before calling GeneratedOdt, which reads it as the place to
// write, and uses it again for measuring and removal. The body refers to styles by name, some
// defined beside it in content.xml and some in styles.xml, so a renamed style has to change
// everywhere it is used.
std::string& GeneratedFile() {
    static std::string path;
    return path;
}

// The text goes in as markup, unescaped, which lets callers nest a text:span in it; plain text
// holding & or < would have to be escaped first.
std::string Paragraph(const std::string& text, const std::string& style = "P1") {
    return "<text:p text:style-name=\"" + style + "\">" + text + "</text:p>";
}

std::string GeneratedOdt() {
    static const char* const words[] = {
        "the",  "document", "opens",  "into",   "its",  "model", "and",    "every", "page",  "is",
        "laid", "out",      "before", "people", "read", "lists", "tables", "of",    "words", "a"};
    // A fixed seed makes every run of the program write the same text, so times can be compared
    // between runs.
    uint32_t seed = 2024;
    auto sentence = [&](int32_t count) {
        std::string text;
        for (int32_t w = 0; w < count; ++w) {
            // A linear congruential step that relies on unsigned wraparound modulo 2^32. The word
            // is picked from the upper 16 bits because the low bits of such a generator repeat
            // after short periods.
            seed = seed * 1103515245u + 12345u;
            text += (w ? " " : "") + std::string(words[(seed >> 16) % std::size(words)]);
        }
        return text + ".";
    };
    const std::string ns =
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
        "office:version=\"1.2\"";
    std::string body;
    // A page here is an amount of text, with no page break written: ten paragraphs of 48 to 66
    // words, 570 in all, and two list items of 12 words make 594 words. Where pages really end is
    // left to the layout.
    for (int32_t page = 0; page < 300; ++page) {
        // Headings come at 0, 5, 10 and so on up to 295, 60 of them: page 10 gives 10 / 5 + 1,
        // Chapter 3.
        if (page % 5 == 0)
            body += "<text:h text:style-name=\"Heading_20_1\" text:outline-level=\"1\">Chapter " +
                    std::to_string(page / 5 + 1) + "</text:h>";
        for (int32_t p = 0; p < 10; ++p)
            body += Paragraph(sentence(45 + p * 2) + " <text:span text:style-name=\"T1\">" +
                              sentence(3) + "</text:span>");
        body += "<text:list text:style-name=\"L1\">";
        for (int32_t item = 0; item < 2; ++item)
            body += "<text:list-item>" + Paragraph(sentence(12)) + "</text:list-item>";
        body += "</text:list>";
        // True for 9, 19 and so on up to 299, which makes 30 tables. The repeated column count of
        // 3 has to match the cells written per row.
        if (page % 10 == 9) {
            body += "<table:table table:name=\"T" + std::to_string(page) +
                    "\"><table:table-column table:number-columns-repeated=\"3\"/>";
            for (int32_t row = 0; row < 5; ++row) {
                body += "<table:table-row>";
                for (int32_t cell = 0; cell < 3; ++cell)
                    body += "<table:table-cell>" + Paragraph(sentence(4)) + "</table:table-cell>";
                body += "</table:table-row>";
            }
            body += "</table:table>";
        }
    }
    // P1 inherits from Standard, which is in styles.xml. In L1 the left margin of 0.5 in and the
    // indent of -0.25 in put the number at 0.25 in and wrapped lines at 0.5 in.
    const std::string automatic =
        "<office:automatic-styles><style:style style:name=\"P1\" style:family=\"paragraph\" "
        "style:parent-style-name=\"Standard\"><style:paragraph-properties "
        "fo:margin-bottom=\"0.0835in\"/></style:style><style:style style:name=\"T1\" "
        "style:family=\"text\"><style:text-properties fo:font-weight=\"bold\"/></style:style>"
        "<text:list-style style:name=\"L1\"><text:list-level-style-number text:level=\"1\" "
        "style:num-suffix=\".\" style:num-format=\"1\"><style:list-level-properties "
        "text:list-level-position-and-space-mode=\"label-alignment\"><style:list-level-label-"
        "alignment text:label-followed-by=\"listtab\" fo:text-indent=\"-0.25in\" "
        "fo:margin-left=\"0.5in\"/></style:list-level-properties></text:list-level-style-number>"
        "</text:list-style></office:automatic-styles>";
    const std::string content =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content " + ns + ">" +
        automatic + "<office:body><office:text>" + body +
        "</office:text></office:body></office:document-content>";
    // Heading_20_1 is the encoded form of Heading 1, with _20_ for the space; the body uses the
    // encoded name. Letter paper with 1 in margins leaves 6.5 by 9 in for text.
    const std::string styles =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-styles " + ns +
        "><office:styles><style:default-style style:family=\"paragraph\"><style:text-properties "
        "style:font-name=\"Liberation Serif\" fo:font-size=\"12pt\"/></style:default-style>"
        "<style:style style:name=\"Standard\" style:family=\"paragraph\"/>"
        "<style:style style:name=\"Heading_20_1\" style:display-name=\"Heading 1\" "
        "style:family=\"paragraph\" style:parent-style-name=\"Standard\" "
        "style:default-outline-level=\"1\"><style:paragraph-properties fo:margin-top=\"0.17in\" "
        "fo:margin-bottom=\"0.08in\" fo:keep-with-next=\"always\"/><style:text-properties "
        "fo:font-size=\"16pt\" fo:font-weight=\"bold\"/></style:style></office:styles>"
        "<office:automatic-styles><style:page-layout style:name=\"pm1\"><style:page-layout-"
        "properties fo:page-width=\"8.5in\" fo:page-height=\"11in\" fo:margin-top=\"1in\" "
        "fo:margin-bottom=\"1in\" fo:margin-left=\"1in\" fo:margin-right=\"1in\"/>"
        "</style:page-layout></office:automatic-styles><office:master-styles><style:master-page "
        "style:name=\"Standard\" style:page-layout-name=\"pm1\"/></office:master-styles>"
        "</office:document-styles>";
    const std::string path = GeneratedFile();
    TZipFile zip;
    zip.Open(path);
    // The package format wants mimetype as the first entry, so that the type can be told from the
    // start of the file; keep this call ahead of the others.
    zip.AddBytes("application/vnd.oasis.opendocument.text", "mimetype");
    zip.AddBytes(content, "content.xml");
    zip.AddBytes(styles, "styles.xml");
    zip.AddBytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest "
                 "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
                 "manifest:version=\"1.2\"><manifest:file-entry manifest:full-path=\"/\" "
                 "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
                 "<manifest:file-entry manifest:full-path=\"content.xml\" "
                 "manifest:media-type=\"text/xml\"/><manifest:file-entry "
                 "manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
                 "</manifest:manifest>",
                 "META-INF/manifest.xml");
    // An empty string reports that the archive could not be finished; main then ends with exit
    // code 1 before measuring.
    return zip.Close() ? path : std::string();
}

} // namespace

int main(int argc, char** argv) {
    PrepareLargeHeap(); // as the program does first
    EngineUnitInit(0x0409);
    BuildCharacterTables();
    CreateSharedManagers();
    // The process id keeps two runs at the same time from writing to one file.
    GeneratedFile() = (std::filesystem::temp_directory_path() /
                       ("velmoran-odt-300-" + std::to_string(getpid()) + ".odt"))
                          .string();
    if (GeneratedOdt().empty()) return 1;
    loadbench::MeasureLoading(argc, argv, GeneratedFile(), "ODT", "Odt");
    std::remove(GeneratedFile().c_str());
    FreeSharedManagers();
    return 0;
}
