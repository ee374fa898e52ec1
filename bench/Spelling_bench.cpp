// Background spelling of a 300-page English document, 1 % of its words misspelt, as the
// main window's 10 ms timer drives it: each step checks slices of 32 characters for about
// 8 ms; starting the dictionary takes a step of its own. Between two steps the event loop
// answers the user, so the longest step is the longest an event waits.
//
// Goals: the whole document checked in at most 300 ms of steps (check_ms), no step above
// 10 ms (longest_step_ms); CheckWord of a cached word at most 2 µs. Printed beside: the time
// of Hunspell's own calls within the check (hunspell_ms, the floor) and what our steps take
// beyond it. LibreOffice's checker then checks the document's words through its scripting
// interface, printed beside.

#include "bench/EngineSetup.h"
#include "bench/HunspellClock.h"
#include "bench/LibreOfficeScripted.h"
#include "core/Settings.h"
#include "language/SpellcheckManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

namespace {

using namespace vel;

// 99 correct words and one misspelt one: about 1 % of the words drawn are misspelt.
std::vector<std::string_view> Words() {
    static const std::string_view correct[] = {
        "the",    "of",   "and",   "paragraph", "layout", "a",          "to",       "document",
        "is",     "that", "with",  "line",      "pages",  "for",        "as",       "measure",
        "format", "view", "table", "between",   "column", "considered", "spelling", "word"};
    std::vector<std::string_view> words;
    for (int32_t i = 0; i < 99; ++i)
        words.push_back(correct[i % std::size(correct)]);
    words.push_back("wrnog");
    return words;
}

double Ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

std::unique_ptr<TSpellcheckManager> MakeManager() {
    const std::string folder =
        std::filesystem::temp_directory_path().string() + "/velmoran-spell-bench/";
    std::filesystem::create_directories(folder);
    auto manager = std::make_unique<TSpellcheckManager>(folder);
    manager->ScanSpellcheckers();
    RegisterSpellingLookup(manager.get());
    Options().SpellcheckFlags2 = 0x01F0;
    return manager;
}

void BM_BackgroundSpelling300(benchmark::State& state) {
    const std::vector<std::string_view> words = Words();
    std::unique_ptr<TDoc> doc = BuildWordDocument(300 * 9, words, 7);
    std::unique_ptr<TSpellcheckManager> manager = MakeManager();
    double total = 0, longest = 0, start = 0, hunspell = 0;
    int64_t hunspellCalls = 0;
    int64_t steps = 0, marks = 0;
    for (auto _ : state) {
        manager->InvalidateResults();
        manager->Checkers().front()->Stop();
        doc->Paint.BackgroundSpelling = bsNotStarted;
        total = longest = start = hunspell = 0;
        hunspellCalls = 0;
        steps = 0;
        do {
            hunspellclock::Reset();
            const auto begin = std::chrono::steady_clock::now();
            const bool starting = manager->Checkers().front()->Started() == false;
            manager->BackgroundStep(*doc);
            const double ms = Ms(std::chrono::steady_clock::now() - begin);
            // Starting the dictionary is a step of its own, outside the slices.
            if (starting && manager->Checkers().front()->Started()) {
                start = ms;
            } else {
                longest = std::max(longest, ms);
                total += ms;
                hunspell += hunspellclock::Milliseconds();
                hunspellCalls += hunspellclock::calls;
            }
            ++steps;
        } while (doc->Paint.BackgroundSpelling == bsInProgress);
    }
    marks = 0;
    for (int32_t p = 0; p < doc->ParagraphCount(); ++p)
        marks += static_cast<int64_t>(doc->GetParagraph(p)->Marks.size());
    state.counters["check_ms"] = total;
    state.counters["goal_check_ms"] = 300;
    state.counters["hunspell_ms"] = hunspell;
    state.counters["hunspell_calls"] = static_cast<double>(hunspellCalls);
    state.counters["beyond_hunspell_ms"] = total - hunspell;
    state.counters["longest_step_ms"] = longest;
    state.counters["goal_step_ms"] = 10;
    state.counters["dictionary_start_ms"] = start;
    state.counters["steps"] = static_cast<double>(steps);
    state.counters["marks"] = static_cast<double>(marks);
    RegisterSpellingLookup(nullptr);
}
BENCHMARK(BM_BackgroundSpelling300)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CheckWordCached(benchmark::State& state) {
    EnsureLayoutReady();
    std::unique_ptr<TSpellcheckManager> manager = MakeManager();
    TSpellchecker* checker = manager->GetSpellchecker(0x0409, true);
    if (!checker) {
        state.SkipWithError("no English dictionary installed");
        return;
    }
    checker->CheckWord("paragraph", true, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(checker->CheckWord("paragraph", true, nullptr));
    state.counters["goal_ns"] = 2000;
    RegisterSpellingLookup(nullptr);
}
BENCHMARK(BM_CheckWordCached)->Unit(benchmark::kNanosecond);

// The words of the benchmark's document in their order, drawn as BuildWordDocument draws them.
std::vector<std::string_view>
DocumentWords(int32_t paragraphs, const std::vector<std::string_view>& words, uint32_t seed) {
    std::minstd_rand random(seed);
    std::vector<std::string_view> out;
    for (int32_t i = 0; i < paragraphs; ++i) {
        const uint32_t count = 40 + random() % 60;
        for (uint32_t w = 0; w < count; ++w)
            out.push_back(words[random() % words.size()]);
    }
    return out;
}

// Our checker word by word over the first 50,000 words of the document, then LibreOffice's on
// the same words.
void BM_CheckDocumentWordsBesideLibreOffice(benchmark::State& state) {
    constexpr size_t count = 50000;
    EnsureLayoutReady();
    const std::vector<std::string_view> all = DocumentWords(300 * 9, Words(), 7);
    const std::vector<std::string_view> words(all.begin(),
                                              all.begin() + std::min(count, all.size()));
    std::unique_ptr<TSpellcheckManager> manager = MakeManager();
    TSpellchecker* checker = manager->GetSpellchecker(0x0409, true);
    if (!checker) {
        state.SkipWithError("no English dictionary installed");
        return;
    }
    int64_t misspelt = 0;
    double ms = 0;
    for (auto _ : state) {
        manager->InvalidateResults();
        misspelt = 0;
        hunspellclock::Reset();
        const auto begin = std::chrono::steady_clock::now();
        for (std::string_view word : words)
            misspelt += checker->CheckWord(std::string(word), true, nullptr) != srCorrect;
        ms = Ms(std::chrono::steady_clock::now() - begin);
    }
    state.counters["hunspell_ms"] = hunspellclock::Milliseconds();
    state.counters["ours_ms"] = ms;
    state.counters["words"] = static_cast<double>(words.size());
    state.counters["misspelt"] = static_cast<double>(misspelt);
    state.counters["per_word_ns"] = ms * 1e6 / static_cast<double>(words.size());
    RegisterSpellingLookup(nullptr);

    const std::string file =
        std::filesystem::temp_directory_path().string() + "/velmoran-spell-words.txt";
    {
        std::ofstream out(file);
        for (std::string_view word : words)
            out << word << '\n';
    }
    RunLibreOfficeScripted({"spell", file, "en_US", std::to_string(words.size())});
    std::filesystem::remove(file);
}
BENCHMARK(BM_CheckDocumentWordsBesideLibreOffice)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
