// The overused-words tool on a generated 300-page English document (sentences of 8 to 25
// words): counting the words and phrases twice (the count keeps nothing of the text between
// two counts), and building the frequency list from the count with the forms of a word
// grouped. No goal is set for these; they are printed so that a change that slows the
// Frequencies page shows.

#include "bench/EngineSetup.h"
#include "engine/model/Paragraph.h"
#include "core/CharTables.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/WordTable.h"
#include "language/WordRepetition.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include <sys/resource.h>

namespace {

using namespace vel;

double Ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// What no count of the document's words and phrases can go below, in milliseconds: reading
// every byte of its paragraphs once; that and hashing each word once; and one update, asked
// for ahead as the count does, of a table of the count's size (32 MB) for each word and each
// phrase of up to 33 words within a sentence.
struct TFloors {
    double Characters = 0, Words = 0, Lookups = 0;
};

TFloors MeasureFloors(const TDoc& doc) {
    TFloors floors;
    uint64_t sum = 0;
    auto begin = std::chrono::steady_clock::now();
    for (const TPar* p : doc.Paragraphs) {
        const uint8_t* bytes = p->RunBuffer.Bytes();
        for (int32_t i = 0; i < p->RunBuffer.Size; ++i)
            sum += bytes[i];
    }
    floors.Characters = Ms(std::chrono::steady_clock::now() - begin);

    size_t items = 0;
    begin = std::chrono::steady_clock::now();
    for (const TPar* p : doc.Paragraphs) {
        const uint8_t* bytes = p->RunBuffer.Bytes();
        uint64_t hash = 0;
        size_t sentenceWords = 0;
        for (int32_t i = 0; i < p->RunBuffer.Size; ++i) {
            const uint8_t c = bytes[i];
            if (!WordDelimiters[c]) {
                hash = hash * 1099511628211ull + (c | 32u) + 1u;
                continue;
            }
            if (hash != 0) {
                sum += hash;
                hash = 0;
                ++sentenceWords;
            }
            if (c == '.') {
                for (size_t w = 0; w < sentenceWords; ++w)
                    items += 1 + std::min<size_t>(32, sentenceWords - 1 - w);
                sentenceWords = 0;
            }
        }
    }
    floors.Words = Ms(std::chrono::steady_clock::now() - begin);

    std::vector<uint64_t> table(size_t(32) << 17, 0); // 32 MB
    for (uint64_t& word : table)
        word = 1; // written once before the clock starts, as the count's own table is not
    const auto at = [&](size_t n) {
        uint64_t h = (n + 1) * 0x9E3779B97F4A7C15ull;
        return size_t(h ^ (h >> 29)) & (table.size() - 1);
    };
    begin = std::chrono::steady_clock::now();
    for (size_t n = 0; n < items; ++n) {
        __builtin_prefetch(&table[at(n + 64)]);
        ++table[at(n)];
    }
    floors.Lookups = Ms(std::chrono::steady_clock::now() - begin);
    for (uint64_t word : table)
        sum += word;
    benchmark::DoNotOptimize(sum);
    return floors;
}

// A digest of every entry and occurrence record: an equal digest tells that a change to the
// count kept its results.
uint64_t Checksum(const TWordStatistics& statistics) {
    uint64_t h = 14695981039346656037ull;
    auto mix = [&](const void* data, size_t size) {
        for (size_t i = 0; i < size; ++i)
            h = (h ^ static_cast<const uint8_t*>(data)[i]) * 1099511628211ull;
    };
    for (const auto& [text, offset] : statistics.Entries) {
        mix(text.data(), text.size());
        mix(&offset, sizeof offset);
    }
    for (const TWordOccurrenceRecord& r : statistics.Occurrences) {
        const int32_t fields[] = {r.Paragraph, r.Start, r.End, r.Numeric, r.Phrase, r.Unwanted,
                                  r.Count};
        mix(fields, sizeof fields);
    }
    return h & ((uint64_t{1} << 48) - 1);
}

// The count of a document of one million words, with its peak memory (the process's, which
// before the count holds the document, printed as document_mb). It runs first, so that the
// peak is this count's. Goals: 2 s and 200 MB. The floors are measured after the peak is
// taken.
void BM_CountMillionWords(benchmark::State& state) {
    std::unique_ptr<TDoc> doc = BuildSentenceDocument(16000, 11);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    double ms = 0;
    size_t words = 0;
    uint64_t checksum = 0;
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
        checksum = Checksum(*statistics);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["words"] = static_cast<double>(words);
    char digest[24];
    std::snprintf(digest, sizeof digest, "digest %012llx", static_cast<unsigned long long>(checksum));
    state.SetLabel(digest);
    state.counters["count_ms"] = ms;
    state.counters["goal_ms"] = 2000;
    state.counters["document_mb"] = static_cast<double>(before.ru_maxrss) / 1024.0;
    state.counters["peak_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["goal_peak_mb"] = 200;
    const TFloors floors = MeasureFloors(*doc);
    state.counters["floor_chars_ms"] = floors.Characters;
    state.counters["floor_words_ms"] = floors.Words;
    state.counters["floor_lookups_ms"] = floors.Lookups;

    // The part of the count that reads the paragraphs' words and sentences into the table.
    TWordTable table;
    const auto begin = std::chrono::steady_clock::now();
    for (int32_t p = 0; p < doc->ParagraphCount(); ++p)
        AppendParagraphWords(*doc->GetParagraph(p), p, table);
    state.counters["table_ms"] = Ms(std::chrono::steady_clock::now() - begin);
    benchmark::DoNotOptimize(table.Words.data());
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
