// The Control Board's bookmarks and index entries pages on a document with 2,000 bookmarks
// and 2,000 index entries (Qt's offscreen platform): the refresh of each page after each of
// 1,000 caret moves, goal at most 2 ms p99. The figure is printed beside its goal.

#include "bench/gui/BoardBench.h"
#include "bench/gui/GuiBenchMain.h"
#include "engine/model/Document.h"
#include "engine/model/FieldIndex.h"
#include "panels/gui/BookmarkPanel.h"
#include "panels/gui/IndexPanel.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vel;

// Measures how long a list page takes to refresh after a caret move, for two page types over the
// same generated text. MarkedRtf writes that text from a fixed seed, and TimeRefreshes loads it,
// gives it to a page through the services and collects the times. The two benchmarks supply just
// the page type, its factory and the name of the row counter.
QApplication* application = nullptr;

constexpr int32_t kMarks = 2000;
constexpr int32_t kMoves = 1000;

// Paragraphs of words, each holding one bookmark and one index entry.
std::string MarkedRtf() {
    static constexpr const char* words[] = {"mark", "entry", "index", "page", "of",
                                            "the",  "list",  "word",  "a",    "name"};
    std::minstd_rand random(2026);
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\n";
    for (int32_t p = 0; p < kMarks; ++p) {
        const std::string n = std::to_string(p);
        rtf += "\\pard {\\*\\bkmkstart mark" + n + "}" + words[random() % std::size(words)] +
               "{\\*\\bkmkend mark" + n + "} ";
        // The number is drawn from 0 to 4999, so entry texts can repeat, while the bookmark names
        // mark0 to mark1999 are unique.
        rtf += "{\\field{\\*\\fldinst XE \"entry " + std::to_string(random() % 5000) +
               "\"}{\\fldrslt }}";
        // Each word adds at least two characters with its space, so the random caret offsets of 0
        // to 39 fall inside the paragraph.
        for (int w = 0; w < 30; ++w) {
            rtf += ' ';
            rtf += words[random() % std::size(words)];
        }
        rtf += ".\\par\n";
    }
    rtf += "}";
    return rtf;
}

template <class Page, class Make>
void TimeRefreshes(benchmark::State& state, Make make, const char* rowsName) {
    std::unique_ptr<TDoc> doc = bench::PaginatedRtfDocument(MarkedRtf(), "boardlists");
    TBoardListServices services;
    TDoc* shown = doc.get();
    // Captures the pointer by value, since the services are moved into the page; doc is declared
    // before the page and so outlives it.
    services.ActiveDocument = [shown] { return shown; };
    std::unique_ptr<Page> page(make(std::move(services)));
    page->resize(260, 600);
    // Fills the page once untimed, so the first sample is a refresh after a caret move like the
    // others.
    page->Refresh();
    const std::vector<double> times = bench::TimeRefreshesAtRandomCarets(
        state, *doc, kMoves, [] {}, [&page] { page->Refresh(); });
    state.counters[rowsName] = static_cast<double>(page->count());
    bench::CountRefreshTimes(state, times);
}

void BM_BookmarksPageRefresh(benchmark::State& state) {
    TimeRefreshes<TBookmarkPanel>(
        state, [](TBoardListServices s) { return CreateBookmarksPage(nullptr, std::move(s)); },
        "bookmarks");
}
// The time the library prints covers the whole pass of 1,000 moves; the median and p99 counters
// are per refresh.
BENCHMARK(BM_BookmarksPageRefresh)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_IndexEntriesPageRefresh(benchmark::State& state) {
    TimeRefreshes<TIndexPanel>(
        state, [](TBoardListServices s) { return CreateIndexEntriesPage(nullptr, std::move(s)); },
        "entries");
}
BENCHMARK(BM_IndexEntriesPageRefresh)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return vel::bench::RunGuiBenchmarks(argc, argv, application);
}
