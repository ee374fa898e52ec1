// Loading a user's hyphenation pattern file of 200,000 patterns: the file's lines made
// patterns, then the list sorted by key in the language's order, as the Load button does.
//
// Goal: 200,000 patterns loaded in 1 s.

#include "language/Hyphenation.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

namespace {

using namespace vel;

std::string PatternFile(int32_t count) {
    std::mt19937 random(7);
    std::string text;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t syllables = 2 + static_cast<int32_t>(random() % 4);
        for (int32_t s = 0; s < syllables; ++s) {
            if (s > 0) text += '-';
            for (int32_t k = 0; k < 3; ++k)
                text += static_cast<char>('a' + random() % 26);
        }
        text += '\n';
    }
    return text;
}

void BM_LoadPatternFile(benchmark::State& state) {
    const auto count = static_cast<int32_t>(state.range(0));
    const std::string file = PatternFile(count);
    double worst = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        const TPatternFileLines read = ReadPatternFileText(file, 1252);
        THyphPatternList list(9);
        list.Assign(read.Patterns);
        benchmark::DoNotOptimize(list.Keys.data());
        worst = std::max(worst, std::chrono::duration<double, std::milli>(
                                    std::chrono::steady_clock::now() - begin)
                                    .count());
    }
    state.counters["patterns"] = count;
    state.counters["worst_ms"] = worst;
    if (count == 200000) state.counters["goal_ms"] = 1000;
}
BENCHMARK(BM_LoadPatternFile)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace
