#pragma once
// What the Control Board pages' benchmarks share: a generated RTF document opened and
// paginated, the caret moved about it while the page's refresh is timed, and the
// percentiles they print.

#include "bench/EngineSetup.h"
#include "bench/LoadBench.h"
#include "engine/model/Document.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vel::bench {

// The RTF text opened as a file and paginated.
inline std::unique_ptr<TDoc> PaginatedRtfDocument(const std::string& rtf, const char* tag) {
    EnsureLayoutReady();
    const std::string path = loadbench::TempPath(tag, ".rtf");
    std::ofstream(path, std::ios::binary) << rtf;
    std::unique_ptr<TDoc> doc = loadbench::LoadFile(path, "RTF");
    std::remove(path.c_str());
    doc->PaginateAll();
    return doc;
}

// The value below which the share (0..1) of the figures lie.
inline double Percentile(std::vector<double> v, double share) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(share * static_cast<double>(v.size())))];
}

// A paragraph's text: 40 to 99 of the words, picked by `random`, with a space between two
// and a full stop after the last.
template <size_t N>
void AppendRandomWords(std::string& rtf, std::minstd_rand& random, const char* const (&words)[N]) {
    const uint32_t count = 40 + random() % 60;
    for (uint32_t w = 0; w < count; ++w) {
        rtf += words[random() % std::size(words)];
        rtf += w + 1 < count ? " " : ".";
    }
}

inline double MillisecondsSince(std::chrono::steady_clock::time_point started) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
        .count();
}

// Puts the caret `moves` times at a random place of the document (the same places on every
// run), runs `beforeRefresh` untimed and then times `refresh`; the times in milliseconds.
template <class BeforeRefresh, class Refresh>
std::vector<double> TimeRefreshesAtRandomCarets(benchmark::State& state, TDoc& doc, int32_t moves,
                                                BeforeRefresh beforeRefresh, Refresh refresh) {
    std::minstd_rand random(7);
    const auto paragraphs = static_cast<int32_t>(doc.Paragraphs.size());
    std::vector<double> times;
    for (auto _ : state)
        for (int32_t i = 0; i < moves; ++i) {
            doc.SetCaret(static_cast<int32_t>(random() % paragraphs),
                         static_cast<int32_t>(random() % 40));
            beforeRefresh();
            const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
            refresh();
            times.push_back(MillisecondsSince(started));
        }
    return times;
}

// The median and the 99th percentile of the refresh times, with the 2 ms goal of the latter.
inline void CountRefreshTimes(benchmark::State& state, const std::vector<double>& times) {
    state.counters["median_ms"] = Percentile(times, 0.5);
    state.counters["p99_ms"] = Percentile(times, 0.99);
    state.counters["goal_p99_ms"] = 2;
}

} // namespace vel::bench
