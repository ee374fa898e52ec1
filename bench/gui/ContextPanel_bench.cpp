// The status bar's context panel on a 300-page document (Qt's offscreen platform): a word is
// selected at 300 places one after another, as a caret moved onto it and a double click do.
// After each move the panel is refreshed as the interface update does: once at once (the
// count has just started: the panel goes) and once when the idle work has counted the word's
// instances to the end (the panel shows the new count, laid out to fit). Printed: the median
// and p99 of one refresh, beside the goal of at most 2 ms p99, and the same for the refreshes
// that lay out a new count.

#include "bench/gui/BoardBench.h"
#include "bench/gui/GuiBenchMain.h"
#include "core/Settings.h"
#include "dialogs/find/FindMatcher.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "shell/gui/ContextPanel.h"
#include "shell/gui/StatusBarWidget.h"

#include <QApplication>

#include <time.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vel;

QApplication* application = nullptr;

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

constexpr int32_t kParagraphs = 3100; // a little over 300 Letter pages of 12-point text
constexpr int32_t kMoves = 300;

std::string GeneratedRtf() {
    static constexpr const char* words[] = {"the",    "instances", "status", "panel", "of",
                                            "count",  "and",       "word",   "caret", "a",
                                            "select", "to",        "bar",    "with",  "link"};
    std::minstd_rand random(2026);
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
                      "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\n";
    for (int32_t p = 0; p < kParagraphs; ++p) {
        rtf += "\\pard\\sa120\\f0\\fs24 ";
        bench::AppendRandomWords(rtf, random, words);
        rtf += "\\par\n";
    }
    rtf += "}";
    return rtf;
}

// Selects the whole word that starts after the first space at or after `from` in the
// paragraph, as a double click does; false when there is none.
bool SelectWordAt(TDoc& doc, int32_t paragraph, int32_t from) {
    const std::string_view text = doc.GetParagraph(paragraph)->Companion.View();
    const size_t space = text.find(' ', static_cast<size_t>(from));
    if (space == std::string_view::npos) return false;
    const size_t start = space + 1;
    const size_t end = text.find_first_of(" .", start);
    if (end == std::string_view::npos || end == start) return false;
    doc.SetSelection(paragraph, static_cast<int32_t>(start), paragraph, static_cast<int32_t>(end),
                     0);
    doc.StartInstanceHighlighting();
    return doc.InstanceState >= 0;
}

void BM_ContextPanelRefreshAfterCaretMove(benchmark::State& state) {
    std::unique_ptr<TDoc> doc = bench::PaginatedRtfDocument(GeneratedRtf(), "ctxpanel");
    Options().Edit.EditFlags &= ~efNoInstanceHighlighting;
    QWidget window;
    window.resize(1000, 60);
    auto* bar = new TStatusBarWidget(&window);
    bar->setGeometry(0, 30, 1000, bar->sizeHint().height());
    window.show();
    application->processEvents();
    bar->UpdateFromDocument(doc.get(), ALL_STATUS_SECTIONS);

    std::minstd_rand random(7);
    const auto paragraphs = static_cast<int32_t>(doc->Paragraphs.size());
    std::vector<double> all, allCpu, shown;
    int32_t panels = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < kMoves; ++i) {
            if (!SelectWordAt(*doc, static_cast<int32_t>(random() % paragraphs),
                              static_cast<int32_t>(random() % 200)))
                continue;
            const auto timed = [&](std::vector<double>* also) {
                const double cpu = ThreadCpuMs();
                const std::chrono::steady_clock::time_point started =
                    std::chrono::steady_clock::now();
                bar->RefreshContextPanel(doc.get());
                all.push_back(bench::MillisecondsSince(started));
                allCpu.push_back(ThreadCpuMs() - cpu);
                if (also) also->push_back(all.back());
            };
            timed(nullptr);
            // The idle work's count, to its end.
            while (doc->InstanceState >= 0)
                SearchInstancesStep(*doc, false);
            timed(&shown);
            if (bar->ContextPanel() && bar->ContextPanel()->isVisible()) ++panels;
        }
    }
    state.counters["pages"] = static_cast<double>(doc->Pages.size());
    state.counters["panels_shown"] = panels;
    bench::CountRefreshTimes(state, all);
    state.counters["new_count_median_ms"] = bench::Percentile(shown, 0.5);
    state.counters["new_count_p99_ms"] = bench::Percentile(shown, 0.99);
    // The same refreshes in the thread's processor time: on a busy machine the wall clock also
    // counts the time other programs held the processor.
    state.counters["cpu_median_ms"] = bench::Percentile(allCpu, 0.5);
    state.counters["cpu_p99_ms"] = bench::Percentile(allCpu, 0.99);
}
BENCHMARK(BM_ContextPanelRefreshAfterCaretMove)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return vel::bench::RunGuiBenchmarks(argc, argv, application);
}
