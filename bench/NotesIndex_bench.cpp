// Notes and the index on a long document: about 300 Letter pages of body text.
//
// Footnote: 500 footnotes stand in the text; a footnote is inserted on page 1 (one undoable
// operation, re-layout and a repaint of the 1,000 × 800 view), then undone; 30 times.
// Goal: at most 5 ms for the insertion (median).
// Index: 2,000 entries (one per paragraph of the first 2,000, 40 main entries with sub-entries); the index is
// generated at the end of the document, with the whole pagination and the repeated passes
// that the pages moving under it ask for, then undone; 5 times.
// Goal: at most 100 ms (median).

#include "bench/EngineSetup.h"
#include "bench/LibreOfficeScripted.h"
#include "core/Settings.h"
#include "engine/layout/DocView.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/NoteCommands.h"
#include "engine/ops/Operation.h"
#include "engine/ops/Perform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vel;

constexpr int32_t kParagraphs = 2600; // about 300 pages
constexpr int32_t kEntries = 2000;
constexpr int32_t kNotes = 500;

constexpr std::string_view kWords[] = {"index", "note", "page",  "entry", "text",  "apple",
                                       "pear",  "plum", "river", "stone", "cloud", "garden"};

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

template <class F> double Timed(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return Milliseconds(std::chrono::steady_clock::now() - start);
}

std::unique_ptr<TDoc> LongDocument() {
    Options().Edit.EditFlags = 0x95BF;
    std::unique_ptr<TDoc> doc = BuildWordDocument(kParagraphs, kWords, 11);
    doc->SetFlag(flHidden, false);
    return doc;
}

void BM_InsertFootnoteAmongMany(benchmark::State& state) {
    std::unique_ptr<TDoc> doc = LongDocument();
    TInsertNote_Options options;
    options.Kind = 1;
    for (int32_t i = kNotes; i-- > 0;) {
        doc->SetCaret(i * (kParagraphs / kNotes) + 1, 3);
        doc->Perform(otInsertNote, {&options});
    }
    doc->ClearUndoHistory();
    TRecordingDocView view(1000, 800);
    doc->View = &view;
    doc->PaginateAll();
    state.counters["pages"] = static_cast<double>(doc->Pages.size());
    std::vector<double> inserts;
    for (auto _ : state) {
        for (int32_t k = 0; k < 30; ++k) {
            doc->ClearSelection(0);
            doc->SetCaret(0, 5);
            doc->ScrollToCaret(0);
            inserts.push_back(Timed([&] {
                doc->Perform(otInsertNote, {&options});
                doc->PaintView(nullptr, nullptr);
            }));
            doc->Undo(true);
        }
    }
    state.counters["insert_median_ms"] = Median(inserts);
    state.counters["goal_ms"] = 5;
    doc->View = nullptr;
}

void BM_GenerateIndexOf2000Entries(benchmark::State& state) {
    std::unique_ptr<TDoc> doc = LongDocument();
    for (int32_t i = 0; i < kEntries; ++i) {
        std::u16string instruction =
            u"XE \"" + std::u16string(kWords[i % 12].begin(), kWords[i % 12].end()) +
            std::u16string(1, static_cast<char16_t>(u'A' + i % 40 / 12)) +
            (i % 3 ? u":sub" + std::u16string(1, u'a' + i % 26) : u"") + u"\"";
        doc->ClearSelection(0);
        doc->SetCaret(i, 0);
        doc->Perform(otMarkIndexEntry, {&instruction});
    }
    doc->ClearUndoHistory();
    const int32_t last = doc->ParagraphCount() - 1;
    std::vector<double> runs;
    for (auto _ : state) {
        for (int32_t k = 0; k < 5; ++k) {
            doc->ClearSelection(0);
            doc->SetCaret(last, 0);
            std::u16string instruction = u"INDEX \\c \"2\"";
            runs.push_back(Timed([&] { doc->Perform(otIndexGenerate, {&instruction}); }));
            doc->Undo(true);
        }
    }
    state.counters["pages"] = static_cast<double>(doc->Pages.size());
    state.counters["generate_median_ms"] = Median(runs);
    state.counters["goal_ms"] = 100;
}

void BM_LibreOfficeNotesAndIndex(benchmark::State& state) {
    for (auto _ : state)
        RunLibreOfficeScripted({"notesindex", std::to_string(kParagraphs), std::to_string(kNotes),
                                std::to_string(kEntries), "5"});
}

} // namespace

BENCHMARK(BM_InsertFootnoteAmongMany)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateIndexOf2000Entries)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibreOfficeNotesAndIndex)->Iterations(1)->Unit(benchmark::kSecond);
