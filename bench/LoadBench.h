#pragma once
// What the load benchmarks share: opening a generated document, paginating it and painting
// its first page, the process's peak memory, and LibreOffice converting the same file to PDF
// as the comparison.

#include "core/CharTables.h"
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

extern char** environ;

namespace vel::loadbench {

inline double Ms(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from)
        .count();
}

inline double PeakMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// kind names the file in the message when it does not open (".doc", "DOCX").
inline std::unique_ptr<TDoc> LoadFile(const std::string& path, const char* kind) {
    auto doc = std::make_unique<TDoc>(true);
    doc->PushFlagOn(flNoQuestions);
    TDocOpeningOptions options;
    options.FileName = path;
    if (!doc->Load(options)) std::fprintf(stderr, "the generated %s did not open\n", kind);
    return doc;
}

// Opens, paginates and paints the first page; the number of pages.
inline int32_t OpenAndPaint(const std::string& path, const char* kind) {
    auto doc = LoadFile(path, kind);
    if (doc->Flag(flRenumberLists)) doc->RenumberLists();
    doc->PaginateAll();
    TRecordingDocView view{1000, 800};
    doc->View = &view;
    doc->ScrollTo(0, 0);
    doc->PaintView(nullptr, nullptr);
    doc->View = nullptr;
    return static_cast<int32_t>(doc->Pages.size());
}

inline std::string FindInPath(const std::string& name) {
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
inline int RunAndWait(const std::string& program, std::vector<std::string> arguments) {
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

// LibreOffice converting the same file to PDF, timed once its profile has settled: the first
// start with a fresh profile runs a graphics self-test that about doubles its time, which a
// user meets once, not at every open.
inline void ReportLibreOffice(const std::string& path, double ourOpenMs) {
    const std::string soffice = FindInPath("soffice");
    if (soffice.empty()) {
        std::printf("LibreOffice is not installed: no comparison\n");
        return;
    }
    const auto folder = std::filesystem::temp_directory_path() /
                        ("velmoran-load-bench-" + std::to_string(getpid()));
    auto convert = [&] {
        return RunAndWait(soffice, {"--headless", "--norestore",
                                    "-env:UserInstallation=file://" + (folder / "profile").string(),
                                    "--convert-to", "pdf", "--outdir", folder.string(), path});
    };
    const auto settling = std::chrono::steady_clock::now();
    convert();
    const double firstMs = Ms(settling);
    const auto start = std::chrono::steady_clock::now();
    const int code = convert();
    const double ms = Ms(start);
    std::printf("LibreOffice to PDF with a settled profile: %.0f ms (exit %d; %.0f ms with a "
                "fresh one); ours %.1f ms: %.0f times faster (aim: 25)\n",
                ms, code, firstMs, ourOpenMs, ourOpenMs > 0 ? ms / ourOpenMs : 0.0);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// A file of the temporary folder named for the benchmark and this process.
inline std::string TempPath(const std::string& tag, const std::string& extension) {
    return (std::filesystem::temp_directory_path() /
            ("velmoran-" + tag + "-" + std::to_string(getpid()) + extension))
        .string();
}

// The Google Benchmark case that loads the file again and again.
inline void RegisterLoading(const std::string& name, const std::string& path, const char* kind,
                            double goalMs) {
    benchmark::RegisterBenchmark(name.c_str(), [path, kind, goalMs](benchmark::State& state) {
        for (auto _ : state)
            benchmark::DoNotOptimize(LoadFile(path, kind));
        state.counters["goal_ms"] = goalMs;
    })->Unit(benchmark::kMillisecond);
}

// What the program sets up before it opens a document.
inline void PrepareEngine() {
    PrepareLargeHeap(); // as the program does first
    EngineUnitInit(0x0409);
    BuildCharacterTables();
    CreateSharedManagers();
}

inline void RunRegistered(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

// The goals every load benchmark is held to.
struct TLoadGoals {
    double LoadMs = 40, OpenMs = 150, MemoryMb = 40;
};

// The measure every load benchmark makes of its generated file: the first load in the process
// (what a user meets: nothing the reader sets up on first use is ready yet), then one load
// with pagination and the first page painted, with the memory above an empty document,
// printed beside the goals and LibreOffice's PDF conversion of the same file; then the
// Google Benchmark cases Load<Name> and Open<Name> of the same two steps, in steady state.
inline void MeasureLoading(int argc, char** argv, const std::string& path, const char* kind,
                           const std::string& name, TLoadGoals goals = {}) {
    const double emptyMb = PeakMb();
    auto start = std::chrono::steady_clock::now();
    auto doc = LoadFile(path, kind);
    const double loadMs = Ms(start);
    doc.reset();
    start = std::chrono::steady_clock::now();
    const int32_t pages = OpenAndPaint(path, kind);
    const double openMs = Ms(start);
    std::printf("generated 300-page %s: first load in the process %.1f ms (goal %.0f), load "
                "+ pagination + first page %.1f ms (goal %.0f), %d pages, %.1f MB above an "
                "empty document (goal %.0f)\n",
                kind, loadMs, goals.LoadMs, openMs, goals.OpenMs, pages, PeakMb() - emptyMb,
                goals.MemoryMb);
    ReportLibreOffice(path, openMs);
    benchmark::RegisterBenchmark(("Load" + name).c_str(), [path, kind,
                                                           goals](benchmark::State& state) {
        for (auto _ : state)
            benchmark::DoNotOptimize(LoadFile(path, kind));
        state.counters["goal_ms"] = goals.LoadMs;
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Open" + name).c_str(), [path, kind,
                                                           goals](benchmark::State& state) {
        int32_t opened = 0;
        for (auto _ : state)
            opened = OpenAndPaint(path, kind);
        state.counters["pages"] = opened;
        state.counters["goal_ms"] = goals.OpenMs;
    })->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

} // namespace vel::loadbench
