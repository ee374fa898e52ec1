// Typing through the operation engine: 1,000 characters typed one by one, each as its own
// Perform call (an undoable operation with incremental re-layout and pagination up to five
// pages past the view), at the start of page 1 of a 1,500-page document shown in a
// 1,000 × 800 view at 100 %; then every keystroke is undone.
//
// Goal: at most 1 ms per keystroke at the 99th percentile. Printed beside it: the median,
// the time to undo all the keystrokes, and the memory that one typed character costs in the
// undo list (the list has no length limit, so this is what a long session accumulates).

#include "bench/EngineSetup.h"
#include "core/CharTables.h"
#include "core/Settings.h"
#include "engine/layout/DocView.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/Operation.h"
#include "engine/ops/Perform.h"
#include "ui/FontManager.h"
#include "ui/SharedManagers.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <malloc.h>
#include <memory>
#include <random>
#include <string_view>
#include <vector>

namespace {

using namespace vel;

constexpr int32_t kPages = 1500;
constexpr int32_t kKeystrokes = 1000;

// Body paragraphs of 40 to 100 words in 12-point Times New Roman; the same every run.
std::unique_ptr<TDoc> LongDocument() {
    static constexpr std::string_view words[] = {"the",  "of",       "editing", "and",  "paragraph",
                                                 "undo", "a",        "typing",  "line", "is",
                                                 "to",   "document", "page",    "with"};
    return BuildWordDocument(kPages * 19 / 2, words, 2024); // about 9.5 a page
}

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_TypeThousandCharacters(benchmark::State& state) {
    Options().Edit.EditFlags = 0x95BF; // the editing options' defaults
    std::unique_ptr<TDoc> doc = LongDocument();
    TRecordingDocView view(1000, 800);
    doc->View = &view;
    doc->SetFlag(flHidden, false); // a window's document: undo is recorded
    doc->PaginateAll();
    const double pages = static_cast<double>(doc->Pages.size());
    doc->ScrollTo(0, 0);

    const std::string_view typed = "Velmoran types this sentence one key at a time. ";
    std::vector<double> keystrokes;
    double undoAll = 0, bytesPerCharacter = 0, operations = 0;
    for (auto _ : state) {
        keystrokes.clear();
        doc->SetCaret(0, 0);
        for (int32_t k = 0; k < kKeystrokes; ++k) {
            TMemory text;
            text.AppendString(typed.substr(static_cast<size_t>(k) % typed.size(), 1));
            const auto start = std::chrono::steady_clock::now();
            doc->Perform(otTypeText, {&text});
            keystrokes.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
        }
        // What the undo list holds is what its clearing gives back; the typed text itself
        // stays. Then the keystrokes are typed again, to be undone.
        state.PauseTiming();
        const size_t heapTyped = mallinfo2().uordblks;
        operations = static_cast<double>(doc->UndoList.size());
        doc->ClearUndoHistory();
        const size_t heapCleared = mallinfo2().uordblks;
        bytesPerCharacter =
            static_cast<double>(heapTyped - std::min(heapTyped, heapCleared)) / kKeystrokes;
        const TDocPosition from{0, 0, 0, 0}, to{0, kKeystrokes, 0, 0};
        uint16_t flags = 0;
        doc->SetFlag(flHidden, true);
        doc->Perform(otDeleteText, {nullptr, &from, &to, &flags});
        doc->SetFlag(flHidden, false);
        doc->SetCaret(0, 0);
        for (int32_t k = 0; k < kKeystrokes; ++k) {
            TMemory text;
            text.AppendString(typed.substr(static_cast<size_t>(k) % typed.size(), 1));
            doc->Perform(otTypeText, {&text});
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        doc->UndoAll();
        undoAll = Milliseconds(std::chrono::steady_clock::now() - start);
        state.PauseTiming();
        doc->ClearRedoHistory();
        state.ResumeTiming();
    }
    std::vector<double> sorted = keystrokes;
    std::sort(sorted.begin(), sorted.end());
    state.counters["pages"] = pages;
    state.counters["key_p99_ms"] = sorted[sorted.size() * 99 / 100];
    state.counters["key_median_ms"] = sorted[sorted.size() / 2];
    state.counters["goal_p99_ms"] = 1;
    state.counters["operations"] = operations;
    state.counters["undo_all_ms"] = undoAll;
    state.counters["undo_bytes_per_char"] = bytesPerCharacter;
    doc->View = nullptr;
}

} // namespace

BENCHMARK(BM_TypeThousandCharacters)->Iterations(1)->Unit(benchmark::kMillisecond);
