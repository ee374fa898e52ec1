// Saving a generated 300-page document (3,000 characters a page: 300 paragraphs of text with
// bold and italic spans, list items, a table and a footnote every ten pages) as RTF and as
// plain text, into memory and to a file. Goal: the RTF in at most 20 ms into memory or the
// page cache; the flush to disk is measured apart. Floor: the same bytes copied in memory and
// written to a file with one write.

#include "bench/WriterBenchDocument.h"
#include "engine/model/Document.h"
#include "engine/writers/Save.h"
#include "tests/engine/SampleDocuments.h"
#include "ui/FontManager.h"
#include "ui/Tabs.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

using namespace vel;
using namespace vel::test;

namespace {

constexpr int32_t kPages = 300;

TDoc& Document() {
    static TDoc* doc = [] {
        EngineUnitInit(0x0409);
        static TFontManager fonts;
        static TTabManager tabs;
        SetFontManager(&fonts);
        SetTabManager(&tabs);
        auto* d = new TDoc(true);
        BuildWriterBenchDocument(*d, kPages);
        return d;
    }();
    return *doc;
}

int64_t SaveToMemory(int32_t format, TMemory& memory) {
    TDoc& doc = Document();
    memory.Clear();
    TDocSavingOptions options;
    options.ToMemory = true;
    options.Memory = &memory;
    options.Range = doc.GetMainTextRange();
    options.Format = format;
    doc.Save(options);
    return memory.Size;
}

std::string BenchFile(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

void RtfIntoMemory(benchmark::State& state) {
    TMemory memory;
    int64_t bytes = 0;
    for (auto _ : state)
        bytes = SaveToMemory(0, memory);
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["goal_ms"] = 20;
    state.SetBytesProcessed(state.iterations() * bytes);
}

void PlainTextIntoMemory(benchmark::State& state) {
    TMemory memory;
    int64_t bytes = 0;
    for (auto _ : state)
        bytes = SaveToMemory(6, memory);
    state.SetBytesProcessed(state.iterations() * bytes);
}

// A file save: written to a temporary file beside the target and renamed over it. The flush
// to disk (fsync) is part of the save and is measured with it; FloorFileWrite gives the same
// bytes written with and without it.
void RtfToFile(benchmark::State& state) {
    TDoc& doc = Document();
    doc.FileName = BenchFile("velmoran-bench.rtf");
    TDocSavingOptions options;
    options.Range = doc.GetMainTextRange();
    for (auto _ : state)
        doc.Save(options);
    std::remove(doc.FileName.c_str());
}

void FloorMemoryCopy(benchmark::State& state) {
    TMemory rtf, copy;
    SaveToMemory(0, rtf);
    for (auto _ : state) {
        copy.SetData(rtf.Data, rtf.Size);
        benchmark::DoNotOptimize(copy.Data);
    }
    state.SetBytesProcessed(state.iterations() * rtf.Size);
}

// arg 0: into the page cache; arg 1: and flushed to disk.
void FloorFileWrite(benchmark::State& state) {
    TMemory rtf;
    SaveToMemory(0, rtf);
    const std::string name = BenchFile("velmoran-floor.rtf");
    for (auto _ : state) {
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        (void)!write(fd, rtf.Data, static_cast<size_t>(rtf.Size));
        if (state.range(0)) fsync(fd);
        close(fd);
    }
    std::remove(name.c_str());
    state.SetBytesProcessed(state.iterations() * rtf.Size);
}

} // namespace

BENCHMARK(RtfIntoMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainTextIntoMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(RtfToFile)->Unit(benchmark::kMillisecond);
BENCHMARK(FloorMemoryCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(FloorFileWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
