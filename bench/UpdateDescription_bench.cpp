// Reading an update description whose release details are one megabyte of "|" (what a
// hostile server may send; each pair becomes a line break), on the user-interface thread:
// the goal is 50 ms or less.

#include "shell/UpdateCheck.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr double GoalMilliseconds = 50;

void BM_ReadDescriptionWithAMegabyteOfBars(benchmark::State& state) {
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("velupdbench-" + std::to_string(getpid()) + ".txt"))
                                 .string();
    std::ofstream(file, std::ios::binary)
        << "[General]\r\nUpdate_Count=1\r\n[Update_1]\r\nVersion=99.0\r\nDetails="
        << std::string(size_t{1} << 20, '|') << "\r\n";
    double seconds = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const vel::TUpdateDescription description = vel::ReadUpdateDescription(file, "0.1");
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
        benchmark::DoNotOptimize(description.Newer.data());
    }
    std::filesystem::remove(file);
    const double milliseconds = runs > 0 ? seconds * 1000 / runs : 0;
    state.counters["ms"] = milliseconds;
    state.counters["goal_at_most_ms"] = GoalMilliseconds;
    state.SetLabel("1 MB of \"|\": " + std::to_string(milliseconds) + " ms, goal 50 ms or less");
}
BENCHMARK(BM_ReadDescriptionWithAMegabyteOfBars)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
