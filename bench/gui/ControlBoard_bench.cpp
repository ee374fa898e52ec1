// The Control Board's pages on a 300-page document in 20 sections (Qt's offscreen platform):
// the caret is put into 1,000 places one after another, and after each move the page shown
// is brought up to date as the board does on every interface update. Printed per page: the
// median and p99 of one refresh, beside the goal of at most 2 ms p99.

#include "bench/EngineSetup.h"
#include "bench/LoadBench.h"
#include "bench/gui/GuiBenchMain.h"
#include "engine/model/Document.h"
#include "panels/gui/SelPanel.h"

#include <QApplication>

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
    EnsureLayoutReady();
    const std::string path = loadbench::TempPath("board", ".rtf");
    std::ofstream(path, std::ios::binary) << GeneratedRtf();
    std::unique_ptr<TDoc> doc = loadbench::LoadFile(path, "RTF");
    std::remove(path.c_str());
    doc->PaginateAll();
    return doc;
}

double Percentile(std::vector<double> v, double share) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(share * static_cast<double>(v.size())))];
}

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
    TimeRefreshes(state, *doc, [&] { RefreshSelectionPage(*page); });
}
BENCHMARK(BM_SelectionPageRefresh)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return vel::bench::RunGuiBenchmarks(argc, argv, application);
}
