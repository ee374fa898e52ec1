// Documents with 20,000 footnotes, generated as RTF and as DOCX: each loaded, paginated, and
// saved as DOCX and read again, each step printed beside its goal (2 s). The RTF is also
// paginated beside one of 5,000 notes: four times the notes in at most 6 times as long, as
// work that grows with the notes takes (a search of every field for each note's range once
// made it 16 times).

#include "bench/LoadBench.h"
#include "core/ConstTables.h"
#include "core/Zip.h"
#include "engine/model/Document.h"
#include "engine/writers/Save.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace vel;

namespace {

// Writes its own RTF and DOCX inputs to temporary files, times each step on them once, then hands
// the same files to registered benchmarks. Measure takes a file through loading, pagination and
// SaveAndReread, prints the times and registers a benchmark for each step; MeasureGrowth compares
// the two RTF sizes. The files are shared by path, so they have to exist from generation until
// RunRegistered returns, and main removes them after that.
constexpr int32_t kNotes = 20000;
constexpr double kGoalMs = 2000;
constexpr int32_t kFewerNotes = 5000;
// The notes grow 20000 / 5000 = 4 times, so linear work gives a ratio near 4 and quadratic work
// one near 16; 6 leaves room for noise and still tells the two apart.
constexpr double kGrowthGoal = 6;

bool GenerateRtf(const std::string& path, int32_t notes = kNotes) {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 ";
    // Each \chftn is an automatic note number: one stands in the paragraph as the reference, the
    // other opens the note's own text. The footnote group follows its reference directly, inside
    // the paragraph that \par ends.
    for (int32_t i = 0; i < notes; ++i)
        rtf += "Paragraph " + std::to_string(i) +
               " says something worth a note{\\super\\chftn}{\\footnote\\pard\\plain\\fs20"
               "{\\super\\chftn} The note of paragraph " +
               std::to_string(i) + ".}\\par\n";
    // The stream is a temporary, closed at the end of this statement, so the whole text is written
    // out before file_size looks at it.
    std::ofstream(path, std::ios::binary) << rtf << "}";
    return std::filesystem::file_size(path) > 0;
}

bool GenerateDocx(const std::string& path) {
    const std::string ns =
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    std::string body, notes = "<w:footnotes " + ns +
                              "><w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r>"
                              "<w:separator/></w:r></w:p></w:footnote>";
    for (int32_t i = 0; i < kNotes; ++i) {
        // The same id goes into the reference in the body and the note in the footnotes part,
        // which is what pairs them. Ids start at 1 while the text counts from 0: paragraph 0
        // refers to note 1, paragraph 19999 to note 20000.
        const std::string id = std::to_string(i + 1);
        body += "<w:p><w:r><w:t>Paragraph " + std::to_string(i) +
                " says something worth a note</w:t></w:r><w:r><w:rPr><w:vertAlign "
                "w:val=\"superscript\"/></w:rPr><w:footnoteReference w:id=\"" +
                id + "\"/></w:r></w:p>";
        notes += "<w:footnote w:id=\"" + id +
                 "\"><w:p><w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr>"
                 "<w:footnoteRef/></w:r><w:r><w:t xml:space=\"preserve\"> The note of paragraph " +
                 std::to_string(i) + ".</w:t></w:r></w:p></w:footnote>";
    }
    notes += "</w:footnotes>";
    const std::string prefix = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
    const std::string relationships =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    TZipFile zip;
    if (!zip.Open(path)) return false;
    zip.AddBytes("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                 "<Default Extension=\"rels\" ContentType=\"application/"
                 "vnd.openxmlformats-package.relationships+xml\"/><Override "
                 "PartName=\"/word/document.xml\" ContentType=\"" +
                     prefix +
                     "document.main+xml\"/><Override PartName=\"/word/footnotes.xml\" "
                     "ContentType=\"" +
                     prefix + "footnotes+xml\"/></Types>",
                 "[Content_Types].xml");
    zip.AddBytes(relationships +
                     "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
                     "officeDocument/2006/relationships/officeDocument\" "
                     "Target=\"word/document.xml\"/></Relationships>",
                 "_rels/.rels");
    // The document part finds its notes through this relationship; the target is relative to the
    // word folder, so footnotes.xml means word/footnotes.xml.
    zip.AddBytes(relationships +
                     "<Relationship Id=\"f\" Type=\"http://schemas.openxmlformats.org/"
                     "officeDocument/2006/relationships/footnotes\" Target=\"footnotes.xml\"/>"
                     "</Relationships>",
                 "word/_rels/document.xml.rels");
    zip.AddBytes("<w:document " + ns + "><w:body>" + body + "</w:body></w:document>",
                 "word/document.xml");
    zip.AddBytes(notes, "word/footnotes.xml");
    return zip.Close();
}

// Saved as DOCX to a file and read again.
double SaveAndReread(TDoc& doc, const std::string& path) {
    // The clock covers the save, the read and the release of the document read, a temporary that
    // is gone at the end of its statement. The document passed in has its file name set to the
    // path, and a repeated call saves to the same place.
    const auto start = std::chrono::steady_clock::now();
    doc.FileName = path;
    TDocSavingOptions options;
    options.Range = doc.GetMainTextRange();
    options.Format = dfDOCX;
    doc.Save(options);
    loadbench::LoadFile(path, "DOCX saved");
    return loadbench::Ms(start);
}

void Measure(const std::string& path, const char* kind, const std::string& name) {
    // main rebuilds this path from the same strings to remove the file, so a changed name or
    // suffix has to change there as well.
    const std::string saved = loadbench::TempPath("many-notes", name + "-saved.docx");
    auto start = std::chrono::steady_clock::now();
    auto doc = loadbench::LoadFile(path, kind);
    const double loadMs = loadbench::Ms(start);
    start = std::chrono::steady_clock::now();
    doc->PaginateAll();
    const double paginateMs = loadbench::Ms(start);
    const double saveMs = SaveAndReread(*doc, saved);
    std::printf("%d footnotes, %s: loaded in %.0f ms, paginated in %.0f ms (%d pages), saved as "
                "DOCX and read again in %.0f ms (goal %.0f each)\n",
                kNotes, kind, loadMs, paginateMs, static_cast<int32_t>(doc->Pages.size()), saveMs,
                kGoalMs);
    loadbench::RegisterLoading("Load" + name, path, kind, kGoalMs);
    loadbench::RegisterPagination("Paginate" + name, path, kind, kGoalMs);
    // The lambda runs from RunRegistered, after Measure has returned, so it holds copies of the
    // paths. kind is copied as a pointer and must outlive the call, as the string literals passed
    // by main do.
    benchmark::RegisterBenchmark(("SaveAndReread" + name).c_str(), [path, kind, saved](
                                                                       benchmark::State& state) {
        // Opened outside the loop, so an iteration times saving and rereading but not this first
        // load.
        auto opened = loadbench::LoadFile(path, kind);
        for (auto _ : state)
            SaveAndReread(*opened, saved);
        state.counters["goal_ms"] = kGoalMs;
    })->Unit(benchmark::kMillisecond);
}

// The best of five paginations of the file from scratch, once it has been laid out.
double SteadyPaginationMs(const std::string& path) {
    auto doc = loadbench::LoadFile(path, "RTF");
    doc->PaginateAll();
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        loadbench::PaginateAgain(*doc);
        best = std::min(best, loadbench::Ms(start));
    }
    return best;
}

void MeasureGrowth(const std::string& fewer, const std::string& all) {
    const double fewerMs = SteadyPaginationMs(fewer), allMs = SteadyPaginationMs(all);
    // The floor of 0.001 ms keeps the division defined when the smaller time is measured as zero.
    // For example, 100 ms and 420 ms print 4.20, within the goal.
    std::printf("RTF paginated again: %d footnotes in %.0f ms, %d in %.0f ms: %.2f times as long "
                "(goal at most %.0f)\n",
                kFewerNotes, fewerMs, kNotes, allMs, allMs / std::max(fewerMs, 0.001), kGrowthGoal);
}

} // namespace

int main(int argc, char** argv) {
    loadbench::PrepareEngine();
    const std::string rtf = loadbench::TempPath("many-notes", ".rtf"),
                      docx = loadbench::TempPath("many-notes", ".docx");
    const std::string fewer = loadbench::TempPath("many-notes", "-fewer.rtf");
    if (!GenerateRtf(rtf) || !GenerateDocx(docx) || !GenerateRtf(fewer, kFewerNotes)) return 1;
    Measure(rtf, "RTF", "NotesRtf");
    Measure(docx, "DOCX", "NotesDocx");
    MeasureGrowth(fewer, rtf);
    loadbench::RunRegistered(argc, argv);
    for (const std::string& path :
         {rtf, docx, fewer, loadbench::TempPath("many-notes", "NotesRtf-saved.docx"),
          loadbench::TempPath("many-notes", "NotesDocx-saved.docx")})
        std::remove(path.c_str());
    FreeSharedManagers();
    return 0;
}
