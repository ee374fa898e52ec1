// The Control Board's Styles page on a 300-page document with 150 paragraph styles (Qt's
// offscreen platform): the refresh after each of 1,000 caret moves (goal at most 2 ms p99),
// the first paint of a page of samples (at most 30 ms) and a repaint after scrolling by a
// page (at most 8 ms), and the enabling rule of "Select paragraphs associated with
// highlighted style", which counts the style's paragraphs (at most 0.1 ms). Each figure is
// printed beside its goal.

#include "bench/gui/BoardBench.h"
#include "bench/gui/GuiBenchMain.h"
#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/StyleSheet.h"
#include "panels/gui/StylePanel.h"

#include <QApplication>
#include <QRadioButton>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vel;
using Clock = std::chrono::steady_clock;

QApplication* application = nullptr;

constexpr int32_t kParagraphs = 3700; // about 300 Letter pages in these styles
constexpr int32_t kStyles = 150;
constexpr int32_t kMoves = 1000;

// 150 styles in chains of ten, each with its own size, weight and indent; every paragraph
// takes one of them.
std::string StyledRtf() {
    static constexpr const char* words[] = {"the", "style", "page", "sample", "of",  "tree",
                                            "and", "base",  "list", "a",      "hint"};
    std::minstd_rand random(2026);
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}}\n"
                      "{\\stylesheet{\\s0 Normal;}";
    for (int32_t s = 1; s <= kStyles; ++s) {
        rtf += "{\\s" + std::to_string(s) + "\\sbasedon" + std::to_string(s % 10 == 1 ? 0 : s - 1);
        rtf += "\\li" + std::to_string((s % 7) * 360) + "\\f" + std::to_string(s % 2);
        rtf += "\\fs" + std::to_string(12 + (s % 20) * 2) + (s % 3 == 0 ? "\\b" : "");
        rtf += " Style sample " + std::to_string(s) + ";}";
    }
    rtf += "}\n\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\n";
    for (int32_t p = 0; p < kParagraphs; ++p) {
        rtf += "\\pard\\s" + std::to_string(1 + random() % kStyles) + " ";
        bench::AppendRandomWords(rtf, random, words);
        rtf += "\\par\n";
    }
    rtf += "}";
    return rtf;
}

std::unique_ptr<TDoc> StyledDocument() {
    return bench::PaginatedRtfDocument(StyledRtf(), "styles");
}

using bench::Percentile;

double Since(Clock::time_point started) {
    return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
}

std::unique_ptr<TStylePanel> Page(TDoc& doc, bool listView) {
    int32_t& flags = Options().Internal.InternalFlags;
    flags = listView ? flags | 0x10000 : flags & ~0x10000;
    TStylePageServices services;
    services.ActiveDocument = [&doc] { return &doc; };
    std::unique_ptr<TStylePanel> page(CreateStylesPage(nullptr, std::move(services)));
    page->resize(260, 600);
    page->Refresh();
    return page;
}

void BM_StylesPageRefresh(benchmark::State& state) {
    std::unique_ptr<TDoc> doc = StyledDocument();
    std::unique_ptr<TStylePanel> page = Page(*doc, false);
    const std::vector<double> times = bench::TimeRefreshesAtRandomCarets(
        state, *doc, kMoves, [] {}, [&page] { page->Refresh(); });
    state.counters["styles"] = doc->Styles->Count();
    state.counters["pages"] = static_cast<double>(doc->Pages.size());
    bench::CountRefreshTimes(state, times);
}
BENCHMARK(BM_StylesPageRefresh)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StylesPageSamples(benchmark::State& state) {
    std::unique_ptr<TDoc> doc = StyledDocument();
    std::vector<double> first, scrolled;
    int32_t drawn = 0;
    for (auto _ : state)
        for (int run = 0; run < 20; ++run) {
            // Shown as a tree first, so that no sample is drawn before the list shows.
            std::unique_ptr<TStylePanel> page = Page(*doc, false);
            page->show();
            QApplication::processEvents();
            if (page->SampleDrawCount() != 0) state.SkipWithError("samples drawn too early");
            QWidget& view = *page->StyleList->viewport();
            Clock::time_point started = Clock::now();
            page->ListRadio->click();
            view.repaint();
            first.push_back(Since(started));
            QScrollBar& bar = *page->StyleList->verticalScrollBar();
            bar.setValue(bar.value() + std::max(1, bar.pageStep()));
            started = Clock::now();
            view.repaint();
            scrolled.push_back(Since(started));
            drawn = page->SampleDrawCount();
        }
    state.counters["samples_drawn"] = drawn;
    state.counters["first_paint_ms"] = Percentile(first, 0.5);
    state.counters["goal_first_paint_ms"] = 30;
    state.counters["scrolled_repaint_ms"] = Percentile(scrolled, 0.5);
    state.counters["goal_scrolled_repaint_ms"] = 8;
}
BENCHMARK(BM_StylesPageSamples)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SelectStyleParagraphsRule(benchmark::State& state) {
    std::unique_ptr<TDoc> doc = StyledDocument();
    std::unique_ptr<TStylePanel> page = Page(*doc, true);
    page->StyleList->setCurrentRow(page->StyleList->count() / 2);
    std::minstd_rand random(11);
    const auto paragraphs = static_cast<int32_t>(doc->Paragraphs.size());
    std::vector<double> times;
    double firstCount = 0;
    for (auto _ : state) {
        Clock::time_point started = Clock::now();
        benchmark::DoNotOptimize(page->SelectStyleParagraphs(true));
        firstCount = Since(started);
        // Every interface update asks again; the caret moves, the document does not change.
        for (int32_t i = 0; i < kMoves; ++i) {
            doc->SetCaret(static_cast<int32_t>(random() % paragraphs), 0);
            started = Clock::now();
            benchmark::DoNotOptimize(page->SelectStyleParagraphs(true));
            times.push_back(Since(started));
        }
    }
    state.counters["first_count_ms"] = firstCount;
    state.counters["p99_ms"] = Percentile(times, 0.99);
    state.counters["goal_p99_ms"] = 0.1;
}
BENCHMARK(BM_SelectStyleParagraphsRule)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return vel::bench::RunGuiBenchmarks(argc, argv, application);
}
