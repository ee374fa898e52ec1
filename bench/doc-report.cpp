// doc-report [--rtf OUT] [--text OUT] [--html OUT] [--docx OUT] [--doc OUT] FILE...: for each file,
// opens the document through the loading door, paginates it and paints its first page into an
// image, and prints one line: the format, the load, pagination and paint times in milliseconds, the
// page count and the peak memory. With --rtf, --text, --html, --docx or --doc the document is also
// saved through the RTF, the plain-text, the HTML, the DOCX or the Word 97-2003 writer (into
// memory, timed, then written to OUT; with several files the last one's save is what OUT holds).
//
// Without files it reports a generated 300-page RTF (text, headings, lists, a table every
// ten pages) and then runs the benchmarks of that document. Goals: loaded in at most 30 ms;
// loaded, paginated and first page painted (a view of 1,000 x 800 pixels at 100 % zoom, into
// its image) in at most 100 ms; exported as a web page, pagination included, in at most
// 150 ms (with --html the page goes to OUT, and LibreOffice's export of the same document is
// timed beside it); saved as DOCX in at most 60 ms (into memory; with --docx the flush to OUT
// is timed apart, and LibreOffice's conversion of the same document to DOCX beside it);
// saved as Word 97-2003 in at most 60 ms likewise (--doc OUT).
// Floor: reading the file's bytes into memory.

#include "core/CharTables.h"
#include "core/Memory.h"
#include "core/Settings.h"
#include "engine/layout/DocView.h"
#include "engine/model/Document.h"
#include "engine/readers/Load.h"
#include "engine/writers/Save.h"
#include "engine/writers/html/WebExport.h"
#include "platform/system/Process.h"
#include "ui/MessageBox.h"
#include "ui/SharedManagers.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

using namespace vel;

namespace {

constexpr double kLoadGoalMs = 30, kOpenGoalMs = 100, kHtmlGoalMs = 150, kDocxGoalMs = 60,
                 kDocGoalMs = 60;
constexpr int32_t kHtmlRequest = -1; // a save request for the HTML writer

double Ms(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from)
        .count();
}

// The generated document: about 300 Letter pages at 12 points.
std::string GeneratedRtf() {
    static const char* const words[] = {
        "the",  "document", "opens",  "into",   "its",  "model", "and",    "every", "page",  "is",
        "laid", "out",      "before", "people", "read", "lists", "tables", "of",    "words", "a"};
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}"
                      "{\\f1\\fswiss Arial;}}"
                      "{\\stylesheet{\\s0\\f0\\fs24 Normal;}{\\s1\\sb240\\sa120\\keepn\\b\\f1"
                      "\\fs32\\sbasedon0\\snext0 heading 1;}}"
                      "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0"
                      "\\levelstartat1\\levelfollow0{\\leveltext\\'02\\'00.;}{\\levelnumbers"
                      "\\'01;}\\fi-360\\li720}\\listid1}}"
                      "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
                      "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\n";
    uint32_t seed = 2024;
    auto sentence = [&](int32_t count) {
        std::string text;
        for (int32_t w = 0; w < count; ++w) {
            seed = seed * 1103515245u + 12345u;
            text += (w ? " " : "") + std::string(words[(seed >> 16) % std::size(words)]);
        }
        return text + ".";
    };
    for (int32_t page = 0; page < 300; ++page) {
        if (page % 5 == 0)
            rtf += "\\pard\\plain\\s1\\sb240\\sa120\\keepn\\b\\f1\\fs32 Chapter " +
                   std::to_string(page / 5 + 1) + "\\par\n";
        for (int32_t p = 0; p < 10; ++p)
            rtf += "\\pard\\plain\\f0\\fs24\\sa120 " + sentence(45 + p * 2) + " {\\b " +
                   sentence(3) + "} {\\i " + sentence(4) + "}\\par\n";
        for (int32_t item = 0; item < 2; ++item)
            rtf += "\\pard\\plain\\ls1\\fi-360\\li720\\f0\\fs24 " + sentence(12) + "\\par\n";
        if (page % 10 == 9) {
            for (int32_t row = 0; row < 5; ++row) {
                rtf += "\\trowd\\trgaph108\\cellx3000\\cellx6000\\cellx9000\\pard\\plain\\intbl"
                       "\\f0\\fs24 ";
                for (int32_t cell = 0; cell < 3; ++cell)
                    rtf += sentence(2 + (row + cell) % 4) + "\\cell ";
                rtf += "\\row\n";
            }
            rtf += "\\pard\\plain\\f0\\fs24\\par\n";
        }
    }
    return rtf + "}";
}

struct TReport {
    bool Opened = false;
    int32_t Format = -1;
    double LoadMs = 0, PaginateMs = 0, PaintMs = 0;
    int32_t Pages = 0;
};

// Where the documents are saved, and in which writer's format (0 RTF, 6 plain text).
struct TSaveRequest {
    std::string Path;
    int32_t Format = 0;
};
std::vector<TSaveRequest>& SaveRequests() {
    static std::vector<TSaveRequest> requests;
    return requests;
}

// Saves through the writer into memory (the timed part), then writes the bytes to the file.
void SaveCopies(TDoc& doc) {
    for (const TSaveRequest& request : SaveRequests()) {
        TMemory memory;
        TDocSavingOptions options;
        options.ToMemory = true;
        options.Memory = &memory;
        options.Range = doc.GetMainTextRange();
        options.Format = request.Format == kHtmlRequest ? 6 : request.Format;
        if (request.Format == kHtmlRequest) options.Flags = sfHtml;
        auto start = std::chrono::steady_clock::now();
        const bool saved = doc.Save(options) == 0;
        const double ms = Ms(start);
        std::ofstream out(request.Path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(memory.Data), memory.Size);
        out.close();
        if (!saved || !out)
            std::printf("  %s: not saved\n", request.Path.c_str());
        else
            std::printf("  %s: %s save %.1f ms, %lld bytes\n", request.Path.c_str(),
                        request.Format == 0   ? "RTF"
                        : request.Format == 2 ? "DOCX"
                        : request.Format == 1 ? "DOC"
                        : request.Format == 6 ? "text"
                                              : "HTML",
                        ms, static_cast<long long>(memory.Size));
    }
}

TReport Open(const std::string& path, bool save = false) {
    TReport report;
    auto start = std::chrono::steady_clock::now();
    auto doc = std::make_unique<TDoc>(true);
    doc->PushFlagOn(flNoQuestions);
    TDocOpeningOptions options;
    options.FileName = path;
    report.Opened = doc->Load(options);
    report.LoadMs = Ms(start);
    report.Format = options.Format;
    if (!report.Opened) return report;
    start = std::chrono::steady_clock::now();
    if (doc->Flag(flRenumberLists)) doc->RenumberLists();
    doc->PaginateAll();
    report.PaginateMs = Ms(start);
    report.Pages = static_cast<int32_t>(doc->Pages.size());
    // The first page painted into the image of a window-sized view.
    TRecordingDocView view{1000, 800};
    doc->View = &view;
    doc->ScrollTo(0, 0);
    start = std::chrono::steady_clock::now();
    doc->PaintView(nullptr, nullptr);
    report.PaintMs = Ms(start);
    doc->View = nullptr;
    if (save) SaveCopies(*doc);
    return report;
}

void PrintReport(const std::string& path, const TReport& r) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    static const char* const names[] = {"RTF", "DOC", "DOCX", "ODT", "COD", "WRI", "TXT"};
    const char* format = r.Format >= 0 && r.Format < 7 ? names[r.Format] : "-";
    if (!r.Opened) {
        std::printf("%s: not opened (format %s)\n", path.c_str(), format);
        return;
    }
    std::printf("%s: %s load %.1f ms, pagination %.1f ms, paint %.1f ms, %d pages, "
                "peak %.1f MB\n",
                path.c_str(), format, r.LoadMs, r.PaginateMs, r.PaintMs, r.Pages,
                static_cast<double>(usage.ru_maxrss) / 1024.0);
}

std::string& GeneratedFile() {
    static std::string path;
    return path;
}

void LoadGenerated(benchmark::State& state) {
    for (auto _ : state) {
        auto doc = std::make_unique<TDoc>(true);
        TDocOpeningOptions options;
        options.FileName = GeneratedFile();
        benchmark::DoNotOptimize(doc->Load(options));
    }
    state.counters["goal_ms"] = kLoadGoalMs;
}

// Load, pagination and the first page's paint.
void OpenGenerated(benchmark::State& state) {
    int32_t pages = 0;
    for (auto _ : state)
        pages = Open(GeneratedFile()).Pages;
    state.counters["pages"] = pages;
    state.counters["goal_ms"] = kOpenGoalMs;
}

std::unique_ptr<TDoc> LoadDocument(const std::string& path) {
    auto doc = std::make_unique<TDoc>(true);
    doc->PushFlagOn(flNoQuestions);
    TDocOpeningOptions options;
    options.FileName = path;
    doc->Load(options);
    return doc;
}

// The HTML export of a loaded document into memory; the writer paginates it first.
bool ExportHtml(TDoc& doc, TMemory& memory) {
    TDocSavingOptions options;
    options.ToMemory = true;
    options.Memory = &memory;
    options.Range = doc.GetMainTextRange();
    options.Format = 6;
    options.Flags = sfHtml;
    return doc.Save(options) == 0;
}

void HtmlExportGenerated(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = LoadDocument(GeneratedFile());
        TMemory memory;
        state.ResumeTiming();
        benchmark::DoNotOptimize(ExportHtml(*doc, memory));
    }
    state.counters["goal_ms"] = kHtmlGoalMs;
}

// The generated document exported by us (pagination included) into the file, and by
// LibreOffice from the same RTF, process start included.
void ReportHtmlExport(const std::string& out) {
    auto doc = LoadDocument(GeneratedFile());
    TMemory memory;
    auto start = std::chrono::steady_clock::now();
    const bool saved = ExportHtml(*doc, memory);
    const double ours = Ms(start);
    std::ofstream(out, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(memory.Data), memory.Size);
    std::printf("generated 300-page RTF: HTML export %s in %.1f ms (pagination included, goal "
                "%.0f ms), %lld bytes\n",
                saved ? "done" : "FAILED", ours, kHtmlGoalMs, static_cast<long long>(memory.Size));
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "velmoran-doc-report-lo";
    std::filesystem::create_directories(folder);
    int pid = 0;
    start = std::chrono::steady_clock::now();
    if (!StartProgram("soffice",
                      {"-env:UserInstallation=file://" + (folder / "profile").string(),
                       "--headless", "--convert-to", "html", "--outdir", folder.string(),
                       GeneratedFile()},
                      {}, &pid)) {
        std::printf("LibreOffice: not installed\n");
        return;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::printf("LibreOffice's HTML export of the same document: %.0f ms (process start "
                "included)%s\n",
                Ms(start), WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : ", FAILED");
    std::filesystem::remove_all(folder);
}

bool SaveDocx(TDoc& doc, TMemory& memory, int32_t format = 2) {
    TDocSavingOptions options;
    options.ToMemory = true;
    options.Memory = &memory;
    options.Range = doc.GetMainTextRange();
    options.Format = format;
    return doc.Save(options) == 0;
}

void DocSaveGenerated(benchmark::State& state) {
    auto doc = LoadDocument(GeneratedFile());
    for (auto _ : state) {
        TMemory memory;
        benchmark::DoNotOptimize(SaveDocx(*doc, memory, 1));
    }
    state.counters["goal_ms"] = kDocGoalMs;
}

void DocxSaveGenerated(benchmark::State& state) {
    auto doc = LoadDocument(GeneratedFile());
    for (auto _ : state) {
        TMemory memory;
        benchmark::DoNotOptimize(SaveDocx(*doc, memory));
    }
    state.counters["goal_ms"] = kDocxGoalMs;
}

// LibreOffice converting a file to a format, process start included; its time in ms, or -1.
double LibreOfficeConversion(const std::string& file, const std::string& format) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "velmoran-doc-report-lo";
    std::filesystem::create_directories(folder);
    int pid = 0;
    const auto start = std::chrono::steady_clock::now();
    if (!StartProgram("soffice",
                      {"-env:UserInstallation=file://" + (folder / "profile").string(),
                       "--headless", "--convert-to", format, "--outdir", folder.string(), file},
                      {}, &pid))
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms = Ms(start);
    std::filesystem::remove_all(folder);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

// The generated document saved by us into memory and then flushed to the file, and converted
// to DOCX (format 2) or Word 97-2003 (format 1) by LibreOffice from the same RTF.
void ReportDocxSave(const std::string& out, int32_t format = 2) {
    const char* name = format == 1 ? "DOC" : "DOCX";
    const double goal = format == 1 ? kDocGoalMs : kDocxGoalMs;
    auto doc = LoadDocument(GeneratedFile());
    TMemory memory;
    auto start = std::chrono::steady_clock::now();
    const bool saved = SaveDocx(*doc, memory, format);
    const double ours = Ms(start);
    start = std::chrono::steady_clock::now();
    {
        std::ofstream file(out, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(memory.Data), memory.Size);
    }
    const double flush = Ms(start);
    std::printf("generated 300-page RTF: %s save %s in %.1f ms (goal %.0f ms), %lld bytes; "
                "written to the file in %.1f ms more\n",
                name, saved ? "done" : "FAILED", ours, goal, static_cast<long long>(memory.Size),
                flush);
    const double theirs = LibreOfficeConversion(GeneratedFile(), format == 1 ? "doc" : "docx");
    if (theirs < 0)
        std::printf("LibreOffice's %s conversion: not run (not installed or failed)\n", name);
    else
        std::printf("LibreOffice's %s conversion of the same document: %.0f ms (process start "
                    "included)\n",
                    name, theirs);
}

void FloorReadFile(benchmark::State& state) {
    for (auto _ : state) {
        std::ifstream in(GeneratedFile(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        benchmark::DoNotOptimize(bytes.str().data());
    }
}

} // namespace

BENCHMARK(LoadGenerated)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenGenerated)->Unit(benchmark::kMillisecond);
BENCHMARK(HtmlExportGenerated)->Unit(benchmark::kMillisecond);
BENCHMARK(DocxSaveGenerated)->Unit(benchmark::kMillisecond);
BENCHMARK(DocSaveGenerated)->Unit(benchmark::kMillisecond);
BENCHMARK(FloorReadFile)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    EngineUnitInit(0x0409);
    Options().SaveAsWeb.BkClr = NO_WEB_COLOR; // the page has no colour, as the settings say
    BuildCharacterTables();
    CreateSharedManagers();
    std::vector<std::string> files;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--rtf" || arg == "--text") && i + 1 < argc)
            SaveRequests().push_back({argv[++i], arg == "--rtf" ? 0 : 6});
        else if (arg == "--html" && i + 1 < argc)
            SaveRequests().push_back({argv[++i], kHtmlRequest});
        else if (arg == "--docx" && i + 1 < argc)
            SaveRequests().push_back({argv[++i], 2});
        else if (arg == "--doc" && i + 1 < argc)
            SaveRequests().push_back({argv[++i], 1});
        else if (argv[i][0] == '-')
            rest.push_back(argv[i]);
        else
            files.emplace_back(argv[i]);
    }
    if (!files.empty()) {
        for (const std::string& file : files) {
            const TReport report = Open(file, true);
            PrintReport(file, report);
        }
        FreeSharedManagers();
        return 0;
    }
    GeneratedFile() =
        (std::filesystem::temp_directory_path() / "velmoran-doc-report-300.rtf").string();
    std::ofstream(GeneratedFile(), std::ios::binary) << GeneratedRtf();
    PrintReport("generated 300-page RTF", Open(GeneratedFile()));
    for (const TSaveRequest& request : SaveRequests())
        if (request.Format == kHtmlRequest)
            ReportHtmlExport(request.Path);
        else if (request.Format == 2 || request.Format == 1)
            ReportDocxSave(request.Path, request.Format);
    std::printf("goals: load %.0f ms; load, pagination and first-page paint %.0f ms; HTML export "
                "%.0f ms; DOCX save %.0f ms; DOC save %.0f ms\n",
                kLoadGoalMs, kOpenGoalMs, kHtmlGoalMs, kDocxGoalMs, kDocGoalMs);
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(GeneratedFile().c_str());
    FreeSharedManagers();
    return 0;
}
