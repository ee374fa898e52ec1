// The Control Board's pages on a 300-page document in 20 sections (Qt's offscreen platform):
// the caret is put into 1,000 places one after another, and after each move the page shown
// is brought up to date as the board does on every interface update. Printed per page (Reveal
// formatting on the caret's text, Sections, Selection): the median and p99 of one refresh,
// beside the goal of at most 2 ms p99.
//
// Typing with the Reveal formatting page on the whole document: 1,000 keys into a real
// document window, each timed from the key to the painted caret with the page refreshed as the
// board does, beside the typing goal of at most 2 ms p99; then how long after the last key the
// page's report is current again (the typing pause it waits for and the build of the report),
// beside the goal of 300 ms.

#include "bench/gui/BoardBench.h"
#include "bench/gui/GuiBenchMain.h"
#include "core/Settings.h"
#include "docwindow/gui/DocForm.h"
#include "engine/model/Document.h"
#include "panels/RevealBuild.h"
#include "panels/gui/RevealPanel.h"
#include "panels/gui/SectionPanel.h"
#include "panels/gui/SelPanel.h"

#include <QApplication>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vel;
using Clock = std::chrono::steady_clock;

QApplication* application = nullptr;

constexpr int32_t kParagraphs = 2850; // about 300 Letter pages of 12-point text
constexpr int32_t kSections = 20;
constexpr int32_t kMoves = 1000;

// Paragraphs of 40 to 100 words, some of them bold or italic, with a section break (of
// changing kinds, some in two columns) after every twentieth of the text.
std::string GeneratedRtf() {
    static constexpr const char* words[] = {"the",   "section", "page",    "board", "of",
                                            "reveal", "and",    "formats", "caret", "a",
                                            "header", "to",     "column",  "with"};
    std::minstd_rand random(2026);
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}}"
                      "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\n";
    const int32_t perSection = kParagraphs / kSections;
    for (int32_t p = 0; p < kParagraphs; ++p) {
        rtf += "\\pard\\sa120\\f0\\fs24 ";
        const uint32_t count = 40 + random() % 60;
        for (uint32_t w = 0; w < count; ++w) {
            const char* word = words[random() % std::size(words)];
            switch (random() % 23) {
            case 0: rtf += std::string("{\\b ") + word + "}"; break;
            case 1: rtf += std::string("{\\i\\f1 ") + word + "}"; break;
            default: rtf += word;
            }
            rtf += w + 1 < count ? " " : ".";
        }
        rtf += "\\par\n";
        const int32_t section = (p + 1) / perSection;
        if ((p + 1) % perSection == 0 && section < kSections) {
            rtf += "\\sect\\sectd";
            rtf += section % 3 == 0 ? "\\sbknone" : section % 3 == 1 ? "\\sbkpage" : "\\sbkodd";
            if (section % 4 == 0) rtf += "\\cols2\\colsx720";
            rtf += "\n";
        }
    }
    rtf += "}";
    return rtf;
}

std::unique_ptr<TDoc> BoardDocument() {
    return bench::PaginatedRtfDocument(GeneratedRtf(), "board");
}

using bench::Percentile;

// Puts the caret into kMoves places spread over the document (the same places every run)
// and times the refresh after each move.
void TimeRefreshes(benchmark::State& state, TDoc& doc, const std::function<void()>& refresh) {
    std::minstd_rand random(7);
    const auto paragraphs = static_cast<int32_t>(doc.Paragraphs.size());
    std::vector<double> times;
    times.reserve(kMoves);
    for (auto _ : state) {
        for (int32_t i = 0; i < kMoves; ++i) {
            const auto paragraph = static_cast<int32_t>(random() % paragraphs);
            doc.SetCaret(paragraph, static_cast<int32_t>(random() % 40));
            const Clock::time_point started = Clock::now();
            refresh();
            times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
        }
    }
    state.counters["sections"] = static_cast<double>(doc.Sections.size());
    state.counters["pages"] = static_cast<double>(doc.Pages.size());
    state.counters["median_ms"] = Percentile(times, 0.5);
    state.counters["p99_ms"] = Percentile(times, 0.99);
    state.counters["goal_p99_ms"] = 2;
}

void BM_SelectionPageRefresh(benchmark::State& state) {
    std::unique_ptr<TDoc> doc = BoardDocument();
    TSelPageServices services;
    services.ActiveDocument = [&] { return doc.get(); };
    services.HoverPreviews = [] { return false; };
    std::unique_ptr<TSelPanel> page(CreateSelectionPage(nullptr, std::move(services)));
    page->resize(260, 600);
    page->show();
    application->processEvents();
    TimeRefreshes(state, *doc, [&] { RefreshSelectionPage(*page); });
}
BENCHMARK(BM_SelectionPageRefresh)->Iterations(1)->Unit(benchmark::kMillisecond);

void SetRevealOnWholeDocument(bool whole) {
    int32_t& flags = Options().Internal.InternalFlags;
    flags = whole ? flags | reveal::REVEAL_FOR_DOC : flags & ~reveal::REVEAL_FOR_DOC;
}

std::unique_ptr<TRevealPanel> MakeRevealPage(TDoc& doc) {
    TRevealPanelServices services;
    services.ActiveDocument = [&doc] { return &doc; };
    services.HoverPreviews = [] { return false; };
    std::unique_ptr<TRevealPanel> page(CreateRevealPage(nullptr, std::move(services)));
    page->resize(260, 700);
    return page;
}

void BM_RevealCaretRefresh(benchmark::State& state) {
    std::unique_ptr<TDoc> doc = BoardDocument();
    SetRevealOnWholeDocument(false);
    std::unique_ptr<TRevealPanel> page = MakeRevealPage(*doc);
    page->show();
    application->processEvents();
    TimeRefreshes(state, *doc, [&] { page->Refresh(); });
}
BENCHMARK(BM_RevealCaretRefresh)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SectionsPageRefresh(benchmark::State& state) {
    std::unique_ptr<TDoc> doc = BoardDocument();
    TSectionPageServices services;
    services.ActiveDocument = [&] { return doc.get(); };
    services.HoverPreviews = [] { return false; };
    std::unique_ptr<TSectionPanel> page(CreateSectionsPage(nullptr, std::move(services)));
    page->resize(260, 700);
    page->show();
    application->processEvents();
    TimeRefreshes(state, *doc, [&] { RefreshSectionsPage(*page); });
    // The page keeps the section the user picked while the caret moves; beside the moves, the
    // refresh after a click on another section of the list, which builds its description.
    std::vector<double> picked;
    for (int32_t i = 0; i < 200; ++i) {
        page->List->setCurrentRow(i % kSections);
        const Clock::time_point started = Clock::now();
        RefreshSectionsPage(*page);
        picked.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    }
    state.counters["picked_section_p99_ms"] = Percentile(picked, 0.99);
}
BENCHMARK(BM_SectionsPageRefresh)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TypingWithRevealOnWholeDocument(benchmark::State& state) {
    QApplication& app = *application;
    Options().Edit.EditFlags = 0x95BF; // the editing options' defaults
    std::unique_ptr<TDoc> doc = BoardDocument();
    auto form = std::make_unique<TDocForm>(*doc);
    form->resize(1000, 800);
    form->show();
    app.processEvents();
    form->UpdateLayout();
    form->View()->setFocus();
    // Argument 0 types without the page: the same keys' own time, the floor beside it.
    const bool withPage = state.range(0) != 0;
    SetRevealOnWholeDocument(true);
    std::unique_ptr<TRevealPanel> page = MakeRevealPage(*doc);
    page->show();
    page->Refresh();
    app.processEvents();

    const std::string_view typed = "the report waits while the user types ";
    std::vector<double> keys, builds;
    for (auto _ : state) {
        doc->SetCaret(static_cast<int32_t>(doc->Paragraphs.size() / 2), 0);
        app.processEvents();
        for (int32_t i = 0; i < kMoves; ++i) {
            const QString text(QChar(typed[static_cast<size_t>(i) % typed.size()]));
            const Clock::time_point started = Clock::now();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, text);
            QApplication::sendEvent(form->View(), &press);
            if (withPage) page->Refresh(); // the board's interface update after the key
            app.processEvents();
            keys.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, text);
            QApplication::sendEvent(form->View(), &release);
        }
        // The pause ends: the stale report is built again.
        const Clock::time_point started = Clock::now();
        if (withPage) page->TypingPaused();
        builds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    }
    SetRevealOnWholeDocument(false);
    state.counters["key_median_ms"] = Percentile(keys, 0.5);
    state.counters["key_p99_ms"] = Percentile(keys, 0.99);
    state.counters["key_goal_p99_ms"] = 2;
    state.counters["pause_ms"] = kRevealTypingPause;
    state.counters["report_build_ms"] = Percentile(builds, 0.5);
    state.counters["report_current_after_last_key_ms"] = kRevealTypingPause + Percentile(builds, 0.5);
    state.counters["report_goal_ms"] = 300;
}
BENCHMARK(BM_TypingWithRevealOnWholeDocument)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return vel::bench::RunGuiBenchmarks(argc, argv, application);
}
