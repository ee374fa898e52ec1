// The document map on a long document: about 300 pages, 2,000 body paragraphs of 40 to 100
// words, each after a short heading (2,000 headings on three levels).
//
// Goals: the map's items built from the document and arranged in at most 20 ms; a heading
// with a body of 49 paragraphs (a 50-paragraph block) moved by the map's drag, one undoable
// operation, in at most 30 ms. Each is run 20 times; the medians print beside the goals.

#include "bench/EngineSetup.h"
#include "core/Settings.h"
#include "docwindow/DocMap.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/Operation.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vel;

constexpr int32_t kParagraphs = 4000;
constexpr int32_t kHeadingEvery = 2;
constexpr int32_t kRuns = 20;

double MedianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <class F> double MillisecondsOf(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

std::unique_ptr<TDoc> HeadingDocument() {
    static constexpr std::string_view words[] = {"outline", "heading", "chapter", "text", "map"};
    std::unique_ptr<TDoc> doc = BuildWordDocument(kParagraphs, words, 11);
    doc->SetFlag(flHidden, false);
    for (int32_t i = 0; i < kParagraphs; i += kHeadingEvery) {
        TPar* p = doc->GetParagraph(i);
        TMemory run;
        AppendControlRecord(run, cfFont, FontManager()->TimesNewRomanIndex());
        AppendControlRecord(run, cfSize, 28);
        run.AppendString("Heading number " + std::to_string(i / kHeadingEvery + 1));
        AppendControlRecord(run, ccSpecialChar, scParagraphMark);
        p->RunBuffer = std::move(run);
        p->RebuildCompanion();
        p->Format[paOutlineLevel] = (i / kHeadingEvery) % 3;
    }
    doc->SetCaret(0, 0);
    return doc;
}

void BM_DocMapItems(benchmark::State& state) {
    std::unique_ptr<TDoc> doc = HeadingDocument();
    std::vector<double> times;
    size_t headings = 0;
    for (auto _ : state) {
        for (int32_t run = 0; run < kRuns; ++run) {
            times.push_back(MillisecondsOf([&] {
                TDocMapList list;
                BuildDocMapItems(*doc, list);
                ArrangeItems(list, FindHeadingAt(list, kParagraphs / 2, 8), 8, 40, true);
                headings = list.Items.size();
                benchmark::DoNotOptimize(list);
            }));
        }
    }
    state.counters["headings"] = static_cast<double>(headings);
    state.counters["items_median_ms"] = MedianOf(times);
    state.counters["goal_ms"] = 20;
}
BENCHMARK(BM_DocMapItems)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DocMapMoveBlock(benchmark::State& state) {
    Options().Edit.EditFlags = 0x95BF;
    std::unique_ptr<TDoc> doc = HeadingDocument();
    // A level-0 heading at paragraph 2,000 whose body is 49 paragraphs: the headings within
    // it become body text.
    constexpr int32_t first = 2000, count = 50;
    doc->GetParagraph(first)->Format[paOutlineLevel] = 0;
    for (int32_t i = first + 1; i < first + count; ++i)
        doc->GetParagraph(i)->Format[paOutlineLevel] = 9;
    ++doc->ChangeCounter;
    TDocMapList list;
    BuildDocMapItems(*doc, list);
    const int32_t item = FindHeadingAt(list, first, 8);
    SetSelected(list.Items[item], true);
    const std::vector<TParBlock> blocks = DragBlocks(*doc, list, {item}, 8);
    std::vector<double> times;
    int32_t moved = 0;
    for (auto _ : state) {
        for (int32_t run = 0; run < kRuns; ++run) {
            // To the top, then back by undo (not timed).
            times.push_back(MillisecondsOf([&] { MoveBlocks(*doc, blocks, 0); }));
            moved = blocks.empty() ? 0 : blocks.front().Count;
            doc->Undo(false);
        }
    }
    state.counters["block_paragraphs"] = moved;
    state.counters["move_median_ms"] = MedianOf(times);
    state.counters["goal_ms"] = 30;
}
BENCHMARK(BM_DocMapMoveBlock)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
