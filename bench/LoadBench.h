#pragma once
// What the load benchmarks share: opening a generated document, paginating it and painting
// its first page, the process's peak memory, and LibreOffice converting the same file to PDF
// as the comparison.

#include "core/CharTables.h"
#include "core/Memory.h"
#include "engine/layout/DocView.h"
#include "engine/model/Document.h"
#include "engine/readers/Load.h"
#include "engine/writers/Save.h"
#include "platform/system/Heap.h"
#include "ui/SharedManagers.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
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

// The time to write the whole document in the format (dfDOCX ...) into the memory block.
inline double SaveToMemory(TDoc& doc, int32_t format, TMemory& memory) {
    TDocSavingOptions options;
    options.ToMemory = true;
    options.Memory = &memory;
    options.Range = doc.GetMainTextRange();
    options.Format = format;
    const auto start = std::chrono::steady_clock::now();
    doc.Save(options);
    const double ms = Ms(start);
    if (memory.Size == 0) std::fprintf(stderr, "the document was not written\n");
    return ms;
}

// Lays the whole document out from scratch: without the lines laid out again and the
// pagination marked incomplete, PaginateAll finds nothing to do.
inline void PaginateAgain(TDoc& doc) {
    doc.InvalidateAllLines();
    doc.ClearPages();
    doc.Pagination.Complete = false;
    doc.PaginateAll();
}

// The Google Benchmark case that paginates the opened file from scratch again and again.
inline void RegisterPagination(const std::string& name, const std::string& path, const char* kind,
                               double goalMs) {
    benchmark::RegisterBenchmark(name.c_str(), [path, kind, goalMs](benchmark::State& state) {
        auto doc = LoadFile(path, kind);
        for (auto _ : state)
            PaginateAgain(*doc);
        state.counters["goal_ms"] = goalMs;
    })->Unit(benchmark::kMillisecond);
}

// Opens, paginates and paints the first page; the document, still open.
inline std::unique_ptr<TDoc> OpenAndPaintDocument(const std::string& path, const char* kind) {
    auto doc = LoadFile(path, kind);
    if (doc->Flag(flRenumberLists)) doc->RenumberLists();
    doc->PaginateAll();
    TRecordingDocView view{1000, 800};
    doc->View = &view;
    doc->ScrollTo(0, 0);
    doc->PaintView(nullptr, nullptr);
    doc->View = nullptr;
    return doc;
}

// Opens, paginates and paints the first page; the number of pages.
inline int32_t OpenAndPaint(const std::string& path, const char* kind) {
    return static_cast<int32_t>(OpenAndPaintDocument(path, kind)->Pages.size());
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

// What one load costs: elapsed and processor time, the memory it touched for the first time
// (the growth of the process's resident anonymous pages while the document is still held)
// and how much of its files (the code that ran, the data it read) it faulted in.
struct TLoadCost {
    double WallMs = 0, ProcessorMs = 0, FreshMb = 0, FileMb = 0;
};

inline double ProcessorMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The process's resident memory of one kind ("RssAnon:", "RssFile:", "VmHWM:"), in MB.
inline double ResidentMb(const char* kind) {
    double kb = 0;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const size_t length = std::strlen(kind);
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, kind, length) == 0) kb = std::atof(line + length);
        std::fclose(status);
    }
    return kb / 1024.0;
}

// The process's peak resident memory ("VmHWM:") starts again from what it holds now, so that
// what comes next reports its own; false where the system cannot (the peak is then the
// process's so far).
inline bool RestartPeak() {
    std::FILE* peak = std::fopen("/proc/self/clear_refs", "w");
    if (!peak) return false;
    const bool restarted = std::fputs("5", peak) >= 0;
    return std::fclose(peak) == 0 && restarted;
}

// What a document costs the process per page, in a process that has opened nothing else: the
// growth of its data in memory at the peak of the open and while the document is held
// (paginated, its first page painted), over the number of pages. The code and files the open
// faults in do not grow with the document and are left out: the peak is the process's, less
// what it holds of files at the end.
struct TPageMemory {
    int32_t Pages = 0;
    double PeakKb = 0, HeldKb = 0;
};

inline TPageMemory MeasurePageMemory(const std::string& path, const char* kind) {
    const double anonymous = ResidentMb("RssAnon:");
    RestartPeak();
    const auto doc = OpenAndPaintDocument(path, kind);
    TPageMemory memory;
    memory.Pages = std::max<int32_t>(1, static_cast<int32_t>(doc->Pages.size()));
    const double held = ResidentMb("RssAnon:") - anonymous;
    const double peak =
        ResidentMb("VmHWM:") - ResidentMb("RssFile:") - ResidentMb("RssShmem:") - anonymous;
    memory.HeldKb = held * 1024.0 / memory.Pages;
    memory.PeakKb = std::max(peak, held) * 1024.0 / memory.Pages;
    return memory;
}

inline TLoadCost MeasureOneLoad(const std::string& path, const char* kind) {
    const double anonymous = ResidentMb("RssAnon:"), file = ResidentMb("RssFile:");
    const double processor = ProcessorMs();
    const auto start = std::chrono::steady_clock::now();
    auto doc = LoadFile(path, kind);
    const double wall = Ms(start), processed = ProcessorMs() - processor;
    return {wall, processed, ResidentMb("RssAnon:") - anonymous, ResidentMb("RssFile:") - file};
}

// The kernel's part of a first load: that much memory the process never had, mapped and
// touched page by page as the heap's own growth is (backed by huge pages where the system
// gives them). A first load cannot go below the next load plus this.
inline double FreshMemoryMs(double megabytes) {
    constexpr size_t kHugePage = 2 << 20;
    const auto bytes = static_cast<size_t>(megabytes * 1048576.0);
    if (bytes == 0) return 0;
    void* mapping = mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return 0;
    auto* from = reinterpret_cast<volatile char*>(
        (reinterpret_cast<uintptr_t>(mapping) + kHugePage - 1) & ~(kHugePage - 1));
    madvise(const_cast<char*>(from), bytes, MADV_HUGEPAGE); // a hint, as the heap gives it
    const auto start = std::chrono::steady_clock::now();
    for (size_t at = 0; at < bytes; at += 4096)
        from[at] = 1;
    const double ms = Ms(start);
    munmap(mapping, bytes + kHugePage);
    return ms;
}

// The other kernel part of a first load: the code that runs for the first time, and the
// files' data it reads, come into the process by page faults on its files. Timed as that
// much of the program's own file, already in the page cache, mapped afresh and touched.
inline double FileFaultsMs(double megabytes) {
    const int file = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (file < 0) return 0;
    struct stat info {};
    fstat(file, &info);
    const size_t size = std::min(static_cast<size_t>(std::max(megabytes, 0.0) * 1048576.0),
                                 static_cast<size_t>(info.st_size));
    std::vector<char> scratch(size);
    const bool cached =
        size > 0 && pread(file, scratch.data(), size, 0) == static_cast<ssize_t>(size);
    void* mapping = cached ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file, 0) : MAP_FAILED;
    close(file);
    if (mapping == MAP_FAILED) return 0;
    const auto* bytes = static_cast<const volatile char*>(mapping);
    const auto start = std::chrono::steady_clock::now();
    char sum = 0;
    for (size_t at = 0; at < size; at += 4096)
        sum = static_cast<char>(sum + bytes[at]);
    const double ms = Ms(start);
    munmap(mapping, size);
    benchmark::DoNotOptimize(sum);
    return ms;
}

// The goals every load benchmark is held to.
struct TLoadGoals {
    double LoadMs = 40, OpenMs = 150, MemoryMb = 40;
};

// The measure every load benchmark makes of its generated file: the first load in the process
// (what a user meets: nothing the reader sets up on first use is ready yet) beside its floor,
// the next load plus the kernel's first touch of the fresh memory the first one took, then
// one load with pagination and the first page painted, with the memory above an empty document,
// printed beside the goals and LibreOffice's PDF conversion of the same file; then the
// Google Benchmark cases Load<Name> and Open<Name> of the same two steps, in steady state.
inline void MeasureLoading(int argc, char** argv, const std::string& path, const char* kind,
                           const std::string& name, TLoadGoals goals = {}) {
    const double emptyMb = PeakMb();
    const TLoadCost first = MeasureOneLoad(path, kind);
    const TLoadCost next = MeasureOneLoad(path, kind);
    const double freshMs = FreshMemoryMs(first.FreshMb);
    const double filesMs = FileFaultsMs(first.FileMb);
    auto start = std::chrono::steady_clock::now();
    const int32_t pages = OpenAndPaint(path, kind);
    const double openMs = Ms(start);
    std::printf("generated 300-page %s: first load in the process %.1f ms (goal %.0f; %.1f ms "
                "processor), load + pagination + first page %.1f ms (goal %.0f), %d pages, "
                "%.1f MB above an empty document (goal %.0f)\n",
                kind, first.WallMs, goals.LoadMs, first.ProcessorMs, openMs, goals.OpenMs, pages,
                PeakMb() - emptyMb, goals.MemoryMb);
    std::printf("  floor of the first load: the next load %.1f ms (%.1f ms processor) + %.1f ms "
                "touching its %.1f MB of fresh memory alone + %.1f ms faulting in its %.1f MB "
                "of files alone = %.1f ms\n",
                next.WallMs, next.ProcessorMs, freshMs, first.FreshMb, filesMs, first.FileMb,
                next.WallMs + freshMs + filesMs);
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
