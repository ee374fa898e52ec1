// The overused-words tool on a generated 300-page English document (sentences of 8 to 25
// words): counting the words and phrases the first time (every paragraph's word list made),
// counting again after the word lists are made, and building the frequency list from the
// count with the forms of a word grouped. No goal is set for these; they are printed so that
// a change that slows the Frequencies page shows.

#include "bench/EngineSetup.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "language/WordRepetition.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

namespace {

using namespace vel;

std::unique_ptr<TDoc> BuildSentenceDocument(int32_t paragraphs, uint32_t seed) {
    static const std::string_view words[] = {
        "the",     "of",     "and",   "paragraph", "layout",  "a",     "to",      "document",
        "is",      "that",   "with",  "line",      "pages",   "for",   "as",      "measure",
        "formats", "viewed", "table", "between",   "columns", "going", "went",    "goes",
        "house",   "houses", "their", "there",     "in",      "end",   "writing", "wrote"};
    EnsureLayoutReady();
    std::minstd_rand random(seed);
    auto doc = std::make_unique<TDoc>();
    doc->DeleteParagraph(0);
    for (int32_t i = 0; i < paragraphs; ++i) {
        TMemory run;
        AppendControlRecord(run, cfFont, FontManager()->TimesNewRomanIndex());
        AppendControlRecord(run, cfSize, 24);
        AppendControlRecord(run, cfLanguage, 0x0409);
        for (int32_t sentence = 0; sentence < 4; ++sentence) {
            const uint32_t count = 8 + random() % 18;
            for (uint32_t w = 0; w < count; ++w) {
                run.AppendString(words[random() % std::size(words)]);
                run.AppendString(w + 1 < count ? " " : sentence < 3 ? ". " : ".");
            }
        }
        AppendControlRecord(run, ccSpecialChar, scParagraphMark);
        TPar* p = doc->InsertParagraph(-1);
        p->RunBuffer = std::move(run);
        p->RebuildCompanion();
    }
    return doc;
}

double Ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_CountWordsAndPhrases300(benchmark::State& state) {
    std::unique_ptr<TDoc> doc = BuildSentenceDocument(300 * 9, 11);
    double first = 0, again = 0, list = 0;
    size_t entries = 0, listed = 0;
    TOverusedWordsStore store("", "");
    TOverusedWords_LangData& english = store.Get(0x0409);
    for (auto _ : state) {
        for (TPar* p : doc->Paragraphs) p->Flags &= static_cast<uint16_t>(~pfWordListValid);
        doc->ForgetWordStatistics();
        auto begin = std::chrono::steady_clock::now();
        const TWordStatistics* statistics = doc->BuildWordFrequencies({});
        first = Ms(std::chrono::steady_clock::now() - begin);
        doc->ForgetWordStatistics();
        begin = std::chrono::steady_clock::now();
        statistics = doc->BuildWordFrequencies({});
        again = Ms(std::chrono::steady_clock::now() - begin);
        begin = std::chrono::steady_clock::now();
        const auto frequencies = BuildFrequencyList(*statistics, english, {false, true, false, true, true});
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
