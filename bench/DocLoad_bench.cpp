// The Word 97-2003 reader on a generated 300-page document (text, headings, bold runs, a
// footnote on every page, a table every ten pages) that LibreOffice saves as .doc at the
// start of the run. Goals: loaded in at most 40 ms; loaded, paginated and first page painted
// (a view of 1,000 x 800 pixels at 100 %) in at most 150 ms; at most 40 MB above an empty
// document. Beside them, once, LibreOffice's time to convert the same file to PDF: the aim
// is 25 times faster or more. Without LibreOffice there is no .doc to read: nothing runs.

#include "core/CharTables.h"
#include "engine/layout/DocView.h"
#include "engine/model/Document.h"
#include "engine/readers/Load.h"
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

extern char** environ;

using namespace vel;

namespace {

constexpr double kLoadGoalMs = 40, kOpenGoalMs = 150, kMemoryGoalMb = 40;

double Ms(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from)
        .count();
}

std::string& GeneratedFile() {
    static std::string path;
    return path;
}

// The document as RTF, which LibreOffice turns into the .doc that is measured.
std::string GeneratedRtf() {
    static const char* const words[] = {
        "the",  "document", "opens",  "into",   "its",  "model", "and",    "every", "page",  "is",
        "laid", "out",      "before", "people", "read", "lists", "tables", "of",    "words", "a"};
    uint32_t seed = 2024;
    auto sentence = [&](int32_t count) {
        std::string text;
        for (int32_t w = 0; w < count; ++w) {
            seed = seed * 1103515245u + 12345u;
            text += (w ? " " : "") + std::string(words[(seed >> 16) % std::size(words)]);
        }
        return text + ".";
    };
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}}"
                      "{\\stylesheet{\\s0 Normal;}{\\s1\\keepn\\sb240\\sa120\\f1\\fs32\\b "
                      "heading 1;}}\\paperw12240\\paperh15840\\margl1440\\margr1440"
                      "\\margt1440\\margb1440\n";
    for (int32_t page = 0; page < 300; ++page) {
        if (page % 5 == 0)
            rtf += "{\\pard\\s1\\keepn\\sb240\\sa120\\f1\\fs32\\b Chapter " +
                   std::to_string(page / 5 + 1) + "\\par}\n";
        for (int32_t p = 0; p < 10; ++p) {
            rtf += "{\\pard\\sa120 " + sentence(45 + p * 2) + " {\\b " + sentence(3) + "}";
            if (p == 4)
                rtf += "{\\super\\chftn{\\footnote\\pard\\super\\chftn\\nosupersub " + sentence(8) +
                       "}}";
            rtf += "\\par}\n";
        }
        if (page % 10 == 9)
            for (int32_t row = 0; row < 5; ++row) {
                rtf += "\\trowd\\cellx3000\\cellx6000\\cellx9000";
                for (int32_t cell = 0; cell < 3; ++cell)
                    rtf += "\\pard\\intbl " + sentence(4) + "\\cell";
                rtf += "\\row\n";
            }
    }
    return rtf + "\\pard\\par}";
}

double PeakMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::unique_ptr<TDoc> Load() {
    auto doc = std::make_unique<TDoc>(true);
    doc->PushFlagOn(flNoQuestions);
    TDocOpeningOptions options;
    options.FileName = GeneratedFile();
    if (!doc->Load(options)) std::fprintf(stderr, "the generated .doc did not open\n");
    return doc;
}

int32_t OpenAndPaint() {
    auto doc = Load();
    if (doc->Flag(flRenumberLists)) doc->RenumberLists();
    doc->PaginateAll();
    TRecordingDocView view{1000, 800};
    doc->View = &view;
    doc->ScrollTo(0, 0);
    doc->PaintView(nullptr, nullptr);
    doc->View = nullptr;
    return static_cast<int32_t>(doc->Pages.size());
}

void LoadDoc(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Load());
    state.counters["goal_ms"] = kLoadGoalMs;
}

void OpenDoc(benchmark::State& state) {
    int32_t pages = 0;
    for (auto _ : state)
        pages = OpenAndPaint();
    state.counters["pages"] = pages;
    state.counters["goal_ms"] = kOpenGoalMs;
}

std::string FindInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    for (size_t start = 0; start <= folders.size();) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// Runs the program (no shell) and waits for it; its exit code, or -1.
int RunAndWait(const std::string& program, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// LibreOffice converting the same file to PDF, once.
void ReportLibreOffice(double ourOpenMs) {
    const std::string soffice = FindInPath("soffice");
    if (soffice.empty()) {
        std::printf("LibreOffice is not installed: no comparison\n");
        return;
    }
    const auto folder =
        std::filesystem::temp_directory_path() / ("velmoran-doc-bench-" + std::to_string(getpid()));
    const auto start = std::chrono::steady_clock::now();
    const int code =
        RunAndWait(soffice, {"--headless", "--norestore",
                             "-env:UserInstallation=file://" + (folder / "profile").string(),
                             "--convert-to", "pdf", "--outdir", folder.string(), GeneratedFile()});
    const double ms = Ms(start);
    std::printf("LibreOffice to PDF: %.0f ms (exit %d); ours %.1f ms: %.0f times faster "
                "(aim: 25)\n",
                ms, code, ourOpenMs, ourOpenMs > 0 ? ms / ourOpenMs : 0.0);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

} // namespace

BENCHMARK(LoadDoc)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenDoc)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    EngineUnitInit(0x0409);
    BuildCharacterTables();
    CreateSharedManagers();
    // LibreOffice saves the generated RTF as .doc into a folder of this run.
    const std::string soffice = FindInPath("soffice");
    if (soffice.empty()) {
        std::printf("LibreOffice is not installed: no .doc to measure\n");
        FreeSharedManagers();
        return 0;
    }
    const auto folder =
        std::filesystem::temp_directory_path() / ("velmoran-doc-300-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto rtf = folder / "generated.rtf";
    std::FILE* out = std::fopen(rtf.c_str(), "wb");
    if (!out) return 1;
    const std::string text = GeneratedRtf();
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    if (RunAndWait(soffice,
                   {"--headless", "--norestore",
                    "-env:UserInstallation=file://" + (folder / "profile").string(), "--convert-to",
                    "doc:MS Word 97", "--outdir", folder.string(), rtf.string()}) != 0)
        return 1;
    GeneratedFile() = (folder / "generated.doc").string();
    const double emptyMb = PeakMb();
    auto start = std::chrono::steady_clock::now();
    auto doc = Load();
    const double loadMs = Ms(start);
    doc.reset();
    start = std::chrono::steady_clock::now();
    const int32_t pages = OpenAndPaint();
    const double openMs = Ms(start);
    std::printf("generated 300-page .doc: load %.1f ms (goal %.0f), load + pagination + first "
                "page %.1f ms (goal %.0f), %d pages, %.1f MB above an empty document "
                "(goal %.0f)\n",
                loadMs, kLoadGoalMs, openMs, kOpenGoalMs, pages, PeakMb() - emptyMb, kMemoryGoalMb);
    ReportLibreOffice(openMs);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    FreeSharedManagers();
    return 0;
}
