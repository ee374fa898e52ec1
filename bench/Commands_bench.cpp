// Character commands through the command manager on a 300-page document shown in a
// 1,000 × 800 view: Select All and Bold (the whole text formatted in one undoable
// operation, laid out again and the view painted), and Bold at a caret (only the typing
// format changes).
//
// Goals: Select All + Bold with re-layout and repaint at most 30 ms; Bold at a caret under
// 1 ms.

#include "bench/EngineSetup.h"
#include "core/Settings.h"
#include "engine/layout/DocView.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/Operation.h"
#include "shell/Command.h"
#include "shell/FontCommands.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string_view>

namespace {

using namespace vel;

constexpr int32_t kPages = 300;
constexpr int32_t kBold = 12120;

std::unique_ptr<TDoc> LongDocument() {
    static constexpr std::string_view words[] = {"the",  "of",   "format", "and", "bold",
                                                 "text", "a",    "letter", "is",  "to",
                                                 "page", "with", "command"};
    return BuildWordDocument(kPages * 19 / 2, words, 2024);
}

struct TCommandBench {
    TCommandBench() : doc(LongDocument()), view(1000, 800) {
        Options().Edit.EditFlags = 0x95BF;
        doc->View = &view;
        doc->SetFlag(flHidden, false);
        doc->ClientSize[0] = 1000;
        doc->ClientSize[1] = 800;
        doc->PaginateAll();
        doc->ScrollTo(0, 0);
        RegisterFontCommands(manager);
        PushCommandDocument(doc.get());
    }
    ~TCommandBench() { PopCommandDocument(); }
    // The whole view, as the window paints it after the command.
    void Paint() { doc->PaintView(nullptr, nullptr); }
    std::unique_ptr<TDoc> doc;
    TRecordingDocView view;
    TCommandManager manager;
};

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_SelectAllBold(benchmark::State& state) {
    TCommandBench bench;
    TDoc& doc = *bench.doc;
    const int32_t last = doc.StoryCounts[0] - 1;
    // After the command pagination goes on in the background from the view onwards.
    const double pages = static_cast<double>(doc.Pages.size());
    double worst = 0;
    for (auto _ : state) {
        doc.SetSelection(0, 0, last, doc.GetParagraph(last)->CharCount(), 0);
        const auto start = std::chrono::steady_clock::now();
        bench.manager.Execute(kBold);
        bench.Paint();
        worst = std::max(worst, Milliseconds(std::chrono::steady_clock::now() - start));
    }
    state.counters["pages"] = pages;
    state.counters["worst_ms"] = worst;
    state.counters["goal_ms"] = 30;
}
BENCHMARK(BM_SelectAllBold)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_BoldAtCaret(benchmark::State& state) {
    TCommandBench bench;
    TDoc& doc = *bench.doc;
    doc.SetCaret(doc.StoryCounts[0] / 2, 3);
    for (auto _ : state)
        bench.manager.Execute(kBold);
    state.counters["goal_ms"] = 1;
}
BENCHMARK(BM_BoldAtCaret)->Iterations(1000)->Unit(benchmark::kMicrosecond);

} // namespace
