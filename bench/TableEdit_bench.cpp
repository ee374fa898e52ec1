// Editing a long table: a 1,000-row, 5-column table shown in a 1,000 × 800 view at 100 %,
// the caret in row 500. A row is inserted below it (one undoable operation, re-layout and
// a repaint of the view), then undone; each 50 times.
//
// Goal: at most 5 ms for the insertion and for its undo (median and 99th percentile; the
// "_median" line gives their medians over five runs of the benchmark). Printed
// beside them: the thread's processor time of each (its median), merging a 2 × 2 block of cells and
// deleting a column, each once, and LibreOffice inserting and undoing the same row through its
// scripting interface.

#include "bench/EngineSetup.h"
#include "bench/LibreOfficeScripted.h"
#include "core/Settings.h"
#include "engine/layout/DocView.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/Operation.h"
#include "engine/ops/Perform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string_view>
#include <time.h>
#include <vector>

namespace {

using namespace vel;

constexpr int32_t kRows = 1000;
constexpr int32_t kColumns = 5;
constexpr int32_t kRuns = 50;
constexpr int32_t kLibreOfficeRuns = 10; // each takes it about a second

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Percentile(std::vector<double> values, int32_t percent) {
    std::sort(values.begin(), values.end());
    return values[values.size() * static_cast<size_t>(percent) / 100];
}

std::unique_ptr<TDoc> TableDocument() {
    static constexpr std::string_view words[] = {"table", "cell", "row"};
    std::unique_ptr<TDoc> doc = BuildWordDocument(1, words, 7);
    doc->SetFlag(flHidden, false);
    doc->SetCaret(0, 0);
    int32_t rows = kRows, columns = kColumns;
    doc->Perform(otInsertTable, {&rows, &columns});
    doc->ClearUndoHistory();
    return doc;
}

// The first paragraph of row r (rows of kColumns cells and a row end).
int32_t RowStart(int32_t r) {
    return r * (kColumns + 1);
}

double ThreadCpuMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Wall time, and beside it the thread's processor time: on a busy machine the wall time
// carries the waits for a processor, the processor time only the work.
template <class F> double Timed(F&& f, std::vector<double>* cpu = nullptr) {
    const double cpuStart = ThreadCpuMilliseconds();
    const auto start = std::chrono::steady_clock::now();
    f();
    const double wall = Milliseconds(std::chrono::steady_clock::now() - start);
    if (cpu) cpu->push_back(ThreadCpuMilliseconds() - cpuStart);
    return wall;
}

void BM_InsertRowInLongTable(benchmark::State& state) {
    Options().Edit.EditFlags = 0x95BF;
    std::unique_ptr<TDoc> doc = TableDocument();
    TRecordingDocView view(1000, 800);
    doc->View = &view;
    doc->PaginateAll();
    doc->SetCaret(RowStart(500), 0);
    doc->ScrollToCaret(0);
    doc->PaintView(nullptr, nullptr);
    std::vector<double> inserts, undos, insertsCpu, undosCpu;
    double merge = 0, deleteColumn = 0;
    for (auto _ : state) {
        inserts.clear();
        undos.clear();
        insertsCpu.clear();
        undosCpu.clear();
        for (int32_t k = 0; k < kRuns; ++k) {
            doc->ClearSelection(0);
            doc->SetCaret(RowStart(500), 0);
            inserts.push_back(Timed(
                [&] {
                    doc->Perform(otInsertRowsBelow);
                    doc->PaintView(nullptr, nullptr);
                },
                &insertsCpu));
            undos.push_back(Timed(
                [&] {
                    doc->Undo(true);
                    doc->PaintView(nullptr, nullptr);
                },
                &undosCpu));
        }
        state.PauseTiming();
        doc->ClearRedoHistory();
        state.ResumeTiming();
        const int32_t a = RowStart(500), b = RowStart(501);
        doc->SetSelection(a, 0, a + 1, 1, 0);
        doc->SetSelection(b, 0, b + 1, 1, TDoc::ssAddToBase);
        merge = Timed([&] {
            doc->Perform(otMergeCells);
            doc->PaintView(nullptr, nullptr);
        });
        doc->Undo(true);
        doc->ClearSelection(0);
        doc->SetCaret(a + 2, 0);
        uint8_t columns = 1;
        TDocRange table;
        doc->GetTableRange(0, table);
        int32_t left = 0, right = 0;
        doc->GetCellEdges(RowStart(0) + 2, left, right);
        TPooledFragment column(doc->CollectColumnCells(table, INT32_MIN, left, right, 0));
        doc->Selection->Assign(*column);
        doc->UpdateSelectionFormat();
        deleteColumn = Timed([&] {
            doc->Perform(otDeleteTableCells, {&columns});
            doc->PaintView(nullptr, nullptr);
        });
        doc->Undo(true);
    }
    state.counters["insert_median_ms"] = Percentile(inserts, 50);
    state.counters["insert_p99_ms"] = Percentile(inserts, 99);
    state.counters["undo_median_ms"] = Percentile(undos, 50);
    state.counters["undo_p99_ms"] = Percentile(undos, 99);
    state.counters["insert_cpu_median_ms"] = Percentile(insertsCpu, 50);
    state.counters["undo_cpu_median_ms"] = Percentile(undosCpu, 50);
    state.counters["goal_ms"] = 5;
    state.counters["merge_2x2_ms"] = merge;
    state.counters["delete_cells_ms"] = deleteColumn;
    doc->View = nullptr;
}

void BM_LibreOfficeInsertRow(benchmark::State& state) {
    for (auto _ : state)
        RunLibreOfficeScripted({"table", std::to_string(kRows), std::to_string(kColumns), "500",
                                std::to_string(kLibreOfficeRuns)});
}

} // namespace

// A busy machine moves one run's medians by milliseconds: the run is repeated on a new
// document and the medians of the runs are reported.
BENCHMARK(BM_InsertRowInLongTable)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibreOfficeInsertRow)->Iterations(1)->Unit(benchmark::kSecond);
