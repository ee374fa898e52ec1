// The field and table-of-contents dialogs on Qt's offscreen platform:
//
// - the Field dialog shown (made, filled and painted) on a 300-page document with 500
//   footnotes, goal at most 100 ms;
// - the table-of-contents and index previews built again after a change, goal at most 30 ms;
// - the table-of-contents dialog shown with 30 templates whose checks are remembered, goal
//   at most 50 ms.

#include "bench/EngineSetup.h"
#include "bench/gui/GuiBenchMain.h"
#include "core/Settings.h"
#include "dialogs/gui/FieldDlg.h"
#include "dialogs/gui/IndexDlg.h"
#include "dialogs/gui/TocDlg.h"
#include "engine/model/Document.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/Load.h"
#include "engine/readers/rtf/RtfReader.h"

#include <QApplication>
#include <QCheckBox>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vel;

// Measures how long the field, table-of-contents and index dialogs take to appear or to rebuild
// their previews, with input generated in memory. Each benchmark calls Ready first, since loading
// RTF and copying the built-in styles depend on what it installs. Every timed loop reports its own
// span in seconds through SetIterationTime, which leaves the dialogs' destruction and the set-up
// out of the result. A benchmark whose document or preview fails to come about stops with an error
// before its loop.
QApplication* application = nullptr;

// Nine paragraphs a page; 500 of them carry a footnote.
std::string BuildRtf(int32_t pages, int32_t notes) {
    static const char* const words[] = {"field", "note",  "page", "the",  "of",
                                        "table", "entry", "mark", "text", "word"};
    std::string rtf = R"({\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}}\fs24 )";
    // A fixed seed gives the same text on every run, so results can be compared.
    uint32_t seed = 11;
    const int32_t paragraphs = pages * 9;
    // The spacing of the notes, rounded down and at least 1, so that asking for more notes than
    // paragraphs still works. notes itself must not be 0. For 460 pages and 500 notes there are
    // 4140 paragraphs, and every is 8.
    const int32_t every = std::max(1, paragraphs / notes);
    for (int32_t k = 0; k < paragraphs; ++k) {
        rtf += "\\pard ";
        for (int32_t w = 0; w < 50; ++w) {
            // The unsigned product wraps, which is well defined. The word is picked from the upper
            // bits, because the low bits of such a generator repeat after a short cycle.
            seed = seed * 1103515245u + 12345u;
            rtf += words[(seed >> 16) % 10];
            rtf += ' ';
        }
        // The second test caps the count. With a note at every eighth of 4140 paragraphs there
        // would be 518; the cap stops after paragraph 3992, the 500th.
        if (k % every == 0 && k / every < notes)
            rtf += "{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} A note about the "
                   "field dialog and its labels.}";
        rtf += "\\par\n";
    }
    return rtf + "}";
}

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void Ready() {
    // Runs once for the process, however many benchmarks call it.
    static const bool ready = [] {
        // the style manager is made with the shared managers
        InstallStyleManager();
        EnsureLayoutReady();
        InstallRtfReader();
        return true;
    }();
    (void)ready;
}

void BM_FieldDialogShown(benchmark::State& state) {
    Ready();
    // The 460 is only BuildRtf's estimate at nine paragraphs a page. The pages the layout really
    // makes are reported in the pages counter.
    const std::string rtf = BuildRtf(460, 500);
    auto doc = std::make_unique<TDoc>(false);
    TDocOpeningOptions options;
    options.Source = 1;
    options.Format = dfRTF;
    // A view of the string's bytes, not a copy, so rtf has to stay alive and unchanged while the
    // document loads.
    options.Data = std::span(reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size());
    if (!doc->Load(options)) {
        state.SkipWithError("the document did not load");
        return;
    }
    // Pagination is done before the clock starts, so that laying out the whole document isn't
    // charged to the first dialog.
    doc->PaginateAll();
    int32_t notes = 0;
    double worst = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        TFieldForm form(*doc, 255, {u""});
        form.show();
        application->processEvents();
        const double ms = Milliseconds(std::chrono::steady_clock::now() - start);
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000);
        // Read from the dialog's list rather than from the number asked for, so the counter shows
        // whether the list was really filled.
        notes = form.FootnoteLstBx->count();
    }
    state.counters["pages"] = static_cast<double>(doc->Pages.size());
    state.counters["footnotes"] = notes;
    state.counters["worst_ms"] = worst;
    state.counters["goal_ms"] = 100;
}

TTocTemplates BenchTemplates(int32_t count) {
    TTocTemplates templates;
    // count is captured by value, because the function object is called after BenchTemplates has
    // returned.
    templates.List = [count] {
        std::vector<std::string> names;
        for (int32_t i = 0; i < count; ++i)
            names.push_back("bench/Template " + std::to_string(i) + ".rtf");
        return names;
    };
    // a template opened once is held, as the remembered checks let the dialog skip opening
    templates.Open = [](const std::string&, std::unique_ptr<TDoc>& owned) -> TDoc* {
        // Whatever the name, the caller gets this one document, made at the first call and kept
        // until the process ends. Its styles come from the style manager, so Ready must have run
        // before.
        static TDoc* shared = [] {
            auto* doc = new TDoc();
            doc->Styles->Assign(StyleManager()->BuiltIn);
            return doc;
        }();
        // Left empty to tell the caller that it doesn't own the document. If owned held it, the
        // caller would delete it and the next call would return a dangling pointer.
        owned.reset();
        return shared;
    };
    return templates;
}

void BM_TocPreviewRebuilt(benchmark::State& state) {
    Ready();
    TGenerateTOC_Options options;
    TTOCForm form(options, {});
    form.show();
    application->processEvents();
    // Without a preview there would be nothing to rebuild, and the toggles would give times that
    // look good but mean nothing.
    if (form.PreviewText.empty()) {
        state.SkipWithError("the preview made no table");
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Each toggle changes the setting, so no iteration asks for the state already shown.
        // Events aren't processed here: only work done within the toggle itself is timed, not
        // later painting.
        form.PageNumChkBx->toggle();
        state.SetIterationTime(Milliseconds(std::chrono::steady_clock::now() - start) / 1000);
    }
    // To be read beside the 50 iterations: a count below that would mean that some toggles built
    // no preview.
    state.counters["previews"] = form.PreviewBuilds;
    state.counters["goal_ms"] = 30;
}

void BM_IndexPreviewRebuilt(benchmark::State& state) {
    Ready();
    // Declared before the form that is given it, so it is destroyed after the form.
    TDoc doc;
    doc.InitAsNewDocument();
    doc.Styles->Assign(StyleManager()->BuiltIn);
    TIndexForm form(doc, u"INDEX \\h \"A\" \\z \"1033\"", true);
    form.show();
    application->processEvents();
    if (form.PreviewText.empty()) {
        state.SkipWithError("the preview made no index");
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        form.HChkBx->toggle();
        state.SetIterationTime(Milliseconds(std::chrono::steady_clock::now() - start) / 1000);
    }
    state.counters["previews"] = form.PreviewBuilds;
    state.counters["goal_ms"] = 30;
}

void BM_TocDialogShown(benchmark::State& state) {
    Ready();
    TGenerateTOC_Options options;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The templates are made within the timed span, but that only wraps two functions; the 30
        // names are built when List is called. The shared document is made at most once, so at
        // most one iteration bears its cost.
        TTOCForm form(options, BenchTemplates(30));
        form.show();
        application->processEvents();
        state.SetIterationTime(Milliseconds(std::chrono::steady_clock::now() - start) / 1000);
    }
    state.counters["templates"] = 30;
    state.counters["goal_ms"] = 50;
}

} // namespace

// UseManualTime makes the library use the times passed to SetIterationTime; without it, the whole
// loop body would count, closing the dialog included.
BENCHMARK(BM_FieldDialogShown)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TocPreviewRebuilt)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexPreviewRebuilt)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TocDialogShown)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return vel::bench::RunGuiBenchmarks(argc, argv, application);
}
