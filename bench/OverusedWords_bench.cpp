// The overused-words tool on a generated 300-page English document (sentences of 8 to 25
// words): counting the words and phrases twice (the count keeps nothing of the text between
// two counts), and building the frequency list from the count with the forms of a word
// grouped. No goal is set for these; they are printed so that a change that slows the
// Frequencies page shows.

#include "bench/EngineSetup.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "language/WordRepetition.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

#include <sys/resource.h>

namespace {

using namespace vel;

double Ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The count of a document of one million words, with its peak memory (the process's, which
// before the count holds the document, printed as document_mb). It runs first, so that the
// peak is this count's. Goals: 2 s and 200 MB.
void BM_CountMillionWords(benchmark::State& state) {
    std::unique_ptr<TDoc> doc = BuildSentenceDocument(16000, 11);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    double ms = 0;
    size_t words = 0;
    for (auto _ : state) {
        for (TPar* p : doc->Paragraphs)
            p->Flags &= static_cast<uint16_t>(~pfWordListValid);
        doc->ForgetWordStatistics();
        const auto begin = std::chrono::steady_clock::now();
        const TWordStatistics* statistics = doc->BuildWordFrequencies({});
        ms = Ms(std::chrono::steady_clock::now() - begin);
        words = 0;
        for (const auto& [text, offset] : statistics->Entries)
            if (!statistics->First(offset).Phrase) words += size_t(statistics->First(offset).Count);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["words"] = static_cast<double>(words);
    state.counters["count_ms"] = ms;
    state.counters["goal_ms"] = 2000;
    state.counters["document_mb"] = static_cast<double>(before.ru_maxrss) / 1024.0;
    state.counters["peak_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["goal_peak_mb"] = 200;
}
BENCHMARK(BM_CountMillionWords)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CountWordsAndPhrases300(benchmark::State& state) {
    std::unique_ptr<TDoc> doc = BuildSentenceDocument(300 * 9, 11);
    double first = 0, again = 0, list = 0;
    size_t entries = 0, listed = 0;
    TOverusedWordsStore store("", "");
    TOverusedWords_LangData& english = store.Get(0x0409);
    for (auto _ : state) {
        for (TPar* p : doc->Paragraphs)
            p->Flags &= static_cast<uint16_t>(~pfWordListValid);
        doc->ForgetWordStatistics();
        auto begin = std::chrono::steady_clock::now();
        const TWordStatistics* statistics = doc->BuildWordFrequencies({});
        first = Ms(std::chrono::steady_clock::now() - begin);
        doc->ForgetWordStatistics();
        begin = std::chrono::steady_clock::now();
        statistics = doc->BuildWordFrequencies({});
        again = Ms(std::chrono::steady_clock::now() - begin);
        begin = std::chrono::steady_clock::now();
        const auto frequencies =
            BuildFrequencyList(*statistics, english, {false, true, false, true, true});
        list = Ms(std::chrono::steady_clock::now() - begin);
        entries = statistics->Entries.size();
        listed = frequencies.size();
    }
    state.counters["first_count_ms"] = first;
    state.counters["count_again_ms"] = again;
    state.counters["frequency_list_ms"] = list;
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["listed"] = static_cast<double>(listed);
}
BENCHMARK(BM_CountWordsAndPhrases300)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
