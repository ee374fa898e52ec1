// "Table Properties" on a 2,000-row, 6-column table in a 1,000 × 800 view (Qt's offscreen
// platform, the real dialog), each 20 times:
//
// - the dialog built and shown on the table, goal at most 50 ms;
// - the border preview brought up to date for the whole table (the scope switched): the
//   edges found over all cells and the sample table laid out and painted again, goal at most
//   5 ms;
// - "Set all borders" on the whole table, then OK: the rows' records replaced as one step,
//   with re-layout and a repaint of the visible page, goal at most 30 ms.
// Medians and 99th percentiles. Then LibreOffice, through its scripting interface, sets every
// border of a table of the same size in one step until its pages are counted again.

#include "bench/EngineSetup.h"
#include "bench/LibreOfficeScripted.h"
#include "bench/gui/GuiBenchMain.h"
#include "core/Settings.h"
#include "dialogs/gui/TablePropsDlg.h"
#include "engine/layout/DocView.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/ops/Operation.h"
#include "engine/ops/TableFormat.h"
#include "ui/gui/ToolbarStrip.h"

#include <QApplication>
#include <QComboBox>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vel;

constexpr int32_t kRows = 2000;
constexpr int32_t kColumns = 6;
constexpr int32_t kRuns = 20;

QApplication* application = nullptr;

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Percentile(std::vector<double> values, int32_t percent) {
    std::sort(values.begin(), values.end());
    return values[values.size() * static_cast<size_t>(percent) / 100];
}

template <class F> double Timed(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return Milliseconds(std::chrono::steady_clock::now() - start);
}

void BM_TableProperties(benchmark::State& state) {
    EnsureLayoutReady();
    // The main window's toolbars have decoded the glyph strip long before any dialog opens.
    ToolbarImageStrip();
    Options().Edit.EditFlags = 0x95BF;
    static constexpr std::string_view words[] = {"table", "cell", "row"};
    std::unique_ptr<TDoc> doc = BuildWordDocument(1, words, 7);
    doc->SetFlag(flHidden, false);
    doc->SetCaret(0, 0);
    int32_t rows = kRows, columns = kColumns;
    doc->Perform(otInsertTable, {&rows, &columns});
    doc->ClearUndoHistory();
    TRecordingDocView view(1000, 800);
    doc->View = &view;
    doc->PaginateAll();
    doc->SetCaret(0, 0);
    doc->ScrollToCaret(0);
    doc->PaintView(nullptr, nullptr);

    std::vector<double> shown, preview, setAll;
    for (auto _ : state) {
        for (int32_t k = 0; k < kRuns; ++k) {
            std::unique_ptr<TTablePropsForm> form;
            shown.push_back(Timed([&] {
                TTableCopies table;
                CollectTableCopies(*doc, table);
                form = std::make_unique<TTablePropsForm>(*doc, std::move(table));
                form->Pages->setCurrentIndex(tpBorders);
                form->show();
                application->processEvents();
            }));
            preview.push_back(Timed([&] {
                form->BordersScopeCmbBx->setCurrentIndex(form->BordersScopeCmbBx->findData(1));
            }));
            setAll.push_back(Timed([&] {
                form->BorderBtns[3]->click();
                TRowFormatRequest request;
                request.Rows = form->Table.Rows;
                request.Formats = std::move(form->Table.Copies);
                request.TableParagraph = form->Table.FirstParagraph;
                form->hide();
                doc->PushFlagOn(flNormalizeAfterFormatRows);
                doc->Perform(otFormatRows, {&request});
                doc->PopFlag();
                doc->PaintView(nullptr, nullptr);
            }));
            form.reset();
            doc->Undo(true);
            doc->ClearRedoHistory();
            doc->PaintView(nullptr, nullptr);
        }
    }
    state.counters["shown_median_ms"] = Percentile(shown, 50);
    state.counters["shown_p99_ms"] = Percentile(shown, 99);
    state.counters["shown_goal_ms"] = 50;
    state.counters["preview_median_ms"] = Percentile(preview, 50);
    state.counters["preview_p99_ms"] = Percentile(preview, 99);
    state.counters["preview_goal_ms"] = 5;
    state.counters["set_all_ok_median_ms"] = Percentile(setAll, 50);
    state.counters["set_all_ok_p99_ms"] = Percentile(setAll, 99);
    state.counters["set_all_ok_goal_ms"] = 30;
    doc->View = nullptr;
}

void BM_LibreOfficeSetAllBorders(benchmark::State& state) {
    for (auto _ : state)
        RunLibreOfficeScripted(
            {"borders", std::to_string(kRows), std::to_string(kColumns), std::to_string(kRuns)});
}

} // namespace

BENCHMARK(BM_TableProperties)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibreOfficeSetAllBorders)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return vel::bench::RunGuiBenchmarks(argc, argv, application);
}
