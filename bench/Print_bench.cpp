// Printing to a PDF file.
//
// Goals: a 300-page document printed to a PDF file at 1 and at 4 pages per sheet in at most
// 1 s each; the longest single step of the job (one page, as the window runs it between its
// events) at most 50 ms. Beside it, LibreOffice's PDF export of the same text as RTF, when
// LibreOffice is installed (one run: it starts a process).

#include "bench/EngineSetup.h"
#include "engine/model/Document.h"
#include "engine/writers/Save.h"
#include "output/PrintJob.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace vel;

const std::string_view kWords[] = {"the",    "quiet", "river", "runs",   "under",  "old",
                                   "stone",  "where", "boats", "gather", "every",  "morning",
                                   "people", "talk",  "about", "bread",  "prices", "gulls"};

// About 300 Letter pages of 12-point text.
TDoc& Document() {
    static std::unique_ptr<TDoc> doc = [] {
        auto d = BuildWordDocument(2100, kWords, 11);
        d->PaginateAll();
        return d;
    }();
    return *doc;
}

std::string Target(const char* name) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("velmoran-print-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

void PrintToPdf(benchmark::State& state) {
    TDoc& doc = Document();
    TPrintChoices choices;
    choices.PagesPerSheetIndex = static_cast<int32_t>(state.range(0));
    TPrintHost host;
    const std::string file = Target("bench.pdf");
    double longest = 0;
    int32_t sheets = 0;
    for (auto _ : state) {
        TPrintJob job(doc, choices, {"", file, "bench"}, host);
        job.Prepare();
        while (true) {
            const auto start = std::chrono::steady_clock::now();
            const bool more = job.PrintNext();
            const std::chrono::duration<double, std::milli> step =
                std::chrono::steady_clock::now() - start;
            longest = std::max(longest, step.count());
            if (!more) break;
        }
        sheets = job.Outcome().Sheets;
    }
    state.counters["pages"] = static_cast<double>(doc.Pages.size());
    state.counters["sheets"] = sheets;
    state.counters["longest_step_ms"] = longest;
    state.counters["goal_s"] = 1.0;
    state.counters["goal_step_ms"] = 50.0;
    std::filesystem::remove_all(std::filesystem::path(file).parent_path());
}
BENCHMARK(PrintToPdf)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(2);

void LibreOfficePdfExport(benchmark::State& state) {
    if (std::system("command -v soffice >/dev/null 2>&1") != 0) {
        state.SkipWithError("LibreOffice is not installed");
        return;
    }
    const std::string rtf = Target("bench.rtf");
    TDoc& doc = Document();
    doc.FileName = rtf;
    TDocSavingOptions options;
    options.Range = doc.GetMainTextRange();
    doc.Save(options);
    const std::string folder = std::filesystem::path(rtf).parent_path().string();
    for (auto _ : state) {
        const std::string command = "soffice --headless --convert-to pdf '" + rtf + "' --outdir '" +
                                    folder + "' >/dev/null 2>&1";
        benchmark::DoNotOptimize(std::system(command.c_str()));
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(LibreOfficePdfExport)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
