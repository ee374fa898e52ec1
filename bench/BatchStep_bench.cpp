// One step of a batch conversion on a 50 MB text file to RTF: the longest time between two
// of its progress reports is how long Esc may wait for an answer. The goal is 100 ms or less
// (reports are asked for at most every 30 ms).

#include "bench/EngineSetup.h"
#include "core/StepProgress.h"
#include "output/BatchConvert.h"
#include "ui/MessageBox.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
constexpr double GoalMilliseconds = 100;

void BM_BatchStepOf50MBText(benchmark::State& state) {
    vel::EnsureLayoutReady();
    const fs::path root = fs::temp_directory_path() / ("velbatchbench-" + std::to_string(getpid()));
    fs::create_directories(root / "src");
    {
        std::ofstream text(root / "src" / "long.txt", std::ios::binary);
        std::string line;
        for (int64_t written = 0, i = 0; written < (int64_t{50} << 20); ++i) {
            line = "Line " + std::to_string(i) + " of a long plain text file, as logs are.\r\n";
            text << line;
            written += static_cast<int64_t>(line.size());
        }
    }
    double longest = 0, seconds = 0;
    for (auto _ : state) {
        fs::remove_all(root / "out");
        vel::TBatchConversion batch;
        batch.SourceFolder = (root / "src").string();
        batch.TargetFolder = (root / "out").string();
        batch.Files = {(root / "src" / "long.txt").string()};
        batch.FormatIndex = vel::BatchFormatIndex("RTF");
        auto last = std::chrono::steady_clock::now();
        const auto start = last;
        vel::TStepProgressScope progress([&](int64_t, int64_t) {
            const auto now = std::chrono::steady_clock::now();
            const double gap = std::chrono::duration<double>(now - last).count();
            longest = std::max(longest, gap);
            last = now;
            return true;
        });
        batch.Step();
        const auto end = std::chrono::steady_clock::now();
        longest = std::max(longest, std::chrono::duration<double>(end - last).count());
        seconds += std::chrono::duration<double>(end - start).count();
        if (batch.Converted.size() != 1) state.SkipWithError(batch.Summary().c_str());
    }
    fs::remove_all(root);
    state.counters["longest_gap_ms"] = longest * 1000;
    state.counters["goal_at_most_ms"] = GoalMilliseconds;
    state.SetLabel("50 MB of text to RTF in " + std::to_string(seconds / state.iterations()) +
                   " s; longest wait for Esc " + std::to_string(longest * 1000) +
                   " ms, goal 100 ms or less");
}
BENCHMARK(BM_BatchStepOf50MBText)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
