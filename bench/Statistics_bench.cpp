// The statistics command on a generated 300-page English document (paragraphs of four
// sentences of 8 to 25 words, Letter pages with one-inch margins), laid out once before the
// timing as the open document of a window is: the full count (words, sentences, lines,
// pages) and the words-only count that find and replace and the writing target use.
//
// Goals: the full count in 150 ms, the words-only count in 20 ms.

#include "bench/EngineSetup.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/DocumentStatistics.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>

namespace {

using namespace vel;

std::unique_ptr<TDoc> BuildStatisticsDocument(int32_t paragraphs) {
    std::unique_ptr<TDoc> doc = BuildSentenceDocument(paragraphs, 31, true);
    TPageSetup& setup = doc->Sections.front()->PageSetup;
    setup[psWidth] = 12240;
    setup[psHeight] = 15840;
    setup[psLeft] = setup[psRight] = setup[psTop] = setup[psBottom] = 1440;
    doc->UpdatePixelMetrics();
    return doc;
}

TDoc& Document() {
    // About 10 such paragraphs fill a page.
    static std::unique_ptr<TDoc> doc = [] {
        auto made = BuildStatisticsDocument(3060);
        made->PaginateAll();
        return made;
    }();
    return *doc;
}

void Count(benchmark::State& state, bool wordsOnly, double goalMs) {
    TDoc& doc = Document();
    TDocStatistics statistics;
    if (wordsOnly) doc.PushFlagOn(flWordsOnlyStatistics);
    doc.ComputeStatistics(statistics); // warm
    double worst = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        doc.ComputeStatistics(statistics);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
                .count();
        worst = std::max(worst, ms);
    }
    if (wordsOnly) doc.PopFlag();
    state.counters["pages"] = static_cast<double>(doc.Pages.size());
    state.counters["words"] = statistics.Words;
    state.counters["sentences"] = statistics.Sentences;
    state.counters["worst_ms"] = worst;
    state.counters["goal_ms"] = goalMs;
}

void BM_Statistics300(benchmark::State& state) {
    Count(state, false, 150);
}
void BM_StatisticsWordsOnly300(benchmark::State& state) {
    Count(state, true, 20);
}
BENCHMARK(BM_Statistics300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatisticsWordsOnly300)->Unit(benchmark::kMillisecond);

} // namespace
