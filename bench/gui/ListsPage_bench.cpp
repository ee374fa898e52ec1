// The Control Board's Lists page on a 300-page document with 40 lists (Qt's offscreen
// platform): the refresh after each of 1,000 caret moves (goal at most 2 ms p99), a screen of
// tiles painted (at most 16 ms), a hover move over the tiles (at most 1 ms p99) and one outline
// preview drawn (at most 1 ms). Each figure is printed beside its goal.

#include "bench/gui/BoardBench.h"
#include "bench/gui/GuiBenchMain.h"
#include "engine/model/AutoList.h"
#include "engine/model/Document.h"
#include "panels/ListPreview.h"
#include "panels/gui/ListManager.h"
#include "platform/gdi/Canvas.h"

#include <QApplication>
#include <QGuiApplication>
#include <QListWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vel;
using Clock = std::chrono::steady_clock;

// Measures the Lists page on a generated RTF document. ListsRtf writes the text, ListsDocument
// turns it into a paginated document, and Page builds a laid-out, refreshed page over it. Three
// benchmarks then time the refresh at random carets, the painting and hovering of tiles, and the
// drawing of one outline preview. The page reaches the document through a reference, so the
// document has to outlive it.
QApplication* application = nullptr;

constexpr int32_t kParagraphs = 3700; // about 300 Letter pages
constexpr int32_t kLists = 40;
constexpr int32_t kMoves = 1000;

// Forty lists: every third an outline of nine levels, the others simple numbered or bulleted;
// every fourth paragraph is in one of them.
std::string ListsRtf() {
    static constexpr const char* words[] = {"the", "list",  "page", "item", "of",  "tile",
                                            "and", "level", "mark", "a",    "hint"};
    // A fixed seed gives the same lists and text on each run, so figures from different runs can
    // be compared.
    std::minstd_rand random(2026);
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1 Symbol;}}\n"
                      "{\\*\\listtable";
    for (int32_t l = 1; l <= kLists; ++l) {
        // Of the 40 lists, 13 are outlines (3, 6, up to 39), 14 are bulleted (1, 4, up to 40) and
        // 13 are simple numbered ones (2, 5, up to 38).
        const bool outline = l % 3 == 0;
        rtf += outline ? "{\\list" : "{\\list\\listsimple";
        for (int32_t level = 0; level < (outline ? 9 : 1); ++level) {
            if (!outline && l % 3 == 1)
                rtf += "{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}\\f1";
            else
                rtf += "{\\listlevel\\levelnfc" + std::to_string(level % 5) +
                       "\\levelstartat1{\\leveltext\\'02\\'0" + std::to_string(level) + ".;}";
            // Each level sits 360 twips deeper than the one above, from 360 at level 0 to 3240 at
            // level 8, with the first line hanging back by 360.
            rtf += "\\fi-360\\li" + std::to_string(360 * (level + 1)) + "}";
        }
        rtf += "\\listid" + std::to_string(l) + "}";
    }
    rtf += "}{\\*\\listoverridetable";
    // Override N points to list N, so the \ls number written in a paragraph below is also the
    // list's own number.
    for (int32_t l = 1; l <= kLists; ++l)
        rtf += "{\\listoverride\\listid" + std::to_string(l) + "\\listoverridecount0\\ls" +
               std::to_string(l) + "}";
    rtf += "}\n\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\n";
    for (int32_t p = 0; p < kParagraphs; ++p) {
        // Resets the paragraph's properties. Without it, the list chosen for one paragraph would
        // carry on into the three after it, and more than the intended 925 of 3700 would be list
        // items.
        rtf += "\\pard";
        if (p % 4 == 0)
            rtf += "\\ls" + std::to_string(1 + random() % kLists) + "\\ilvl" +
                   std::to_string(random() % 3);
        rtf += " ";
        bench::AppendRandomWords(rtf, random, words);
        rtf += "\\par\n";
    }
    rtf += "}";
    return rtf;
}

std::unique_ptr<TDoc> ListsDocument() {
    return bench::PaginatedRtfDocument(ListsRtf(), "lists");
}

using bench::Percentile;

// The clock is read before the caller stores the result, so growing a vector of times is not
// counted.
double Since(Clock::time_point started) {
    return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
}

// The filter is set before the page is created and filled. The services keep a reference to doc,
// so callers must destroy the page first.
std::unique_ptr<TListManager> Page(TDoc& doc) {
    TListManager::Filter() = 3;
    TListPageServices services;
    services.ActiveDocument = [&doc] { return &doc; };
    services.HoverPreviews = [] { return true; };
    std::unique_ptr<TListManager> page(CreateListsPage(nullptr, std::move(services)));
    page->resize(300, 600);
    // Qt holds back the resize event of a widget not yet shown, so the layout is run by hand with
    // the same size.
    page->LayoutControls(300, 600);
    page->Refresh();
    return page;
}

void BM_ListsPageRefresh(benchmark::State& state) {
    std::unique_ptr<TDoc> doc = ListsDocument();
    std::unique_ptr<TListManager> page = Page(*doc);
    // The document's selection format and the page's refresh are handed over as separate
    // callbacks, because the page does not update the format itself here.
    const std::vector<double> times = bench::TimeRefreshesAtRandomCarets(
        state, *doc, kMoves, [&doc] { doc->UpdateSelectionFormat(); },
        [&page] { page->Refresh(); });
    state.counters["lists"] = page->TileCount();
    state.counters["pages"] = static_cast<double>(doc->Pages.size());
    bench::CountRefreshTimes(state, times);
}
// One iteration is enough, since the kMoves samples are taken inside it.
BENCHMARK(BM_ListsPageRefresh)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ListsPagePaintAndHover(benchmark::State& state) {
    std::unique_ptr<TDoc> doc = ListsDocument();
    std::vector<double> paints, hovers;
    int32_t highlights = 0;
    for (auto _ : state)
        for (int run = 0; run < 10; ++run) {
            // Each of the ten runs gets a new page over the same document, giving 10 paint times
            // and 1000 hover times in all.
            std::unique_ptr<TListManager> page = Page(*doc);
            page->show();
            page->activateWindow();
            QApplication::setActiveWindow(page.get());
            QApplication::processEvents();
            if (QGuiApplication::applicationState() != Qt::ApplicationActive)
                state.SkipWithError("the page is not active: hovering would do nothing");
            // A fresh layout drops the kept tile pictures: the screen is drawn anew.
            page->LayoutControls(300, 600);
            QWidget& view = *page->Tiles->viewport();
            const Clock::time_point started = Clock::now();
            // repaint() paints before it returns, whereas update() would only queue the painting
            // and leave it out of the time.
            view.repaint();
            paints.push_back(Since(started));
            for (int32_t i = 0; i < 100; ++i) {
                // Successive moves go to different tiles among the first four, up to 6 pixels
                // right of the centre. Move 9, for example, lands on tile 1, shifted by 2. The
                // position is worked out before the clock starts.
                const QRect tile = page->Tiles->visualItemRect(page->Tiles->item(i % 4));
                const Clock::time_point moved = Clock::now();
                page->HoverAt(tile.center() + QPoint(i % 7, 0));
                hovers.push_back(Since(moved));
                // Counts the moves after which the document holds a highlight, which shows whether
                // hovering had an effect.
                highlights += doc->TempHighlight.State != 0 ? 1 : 0;
            }
            page->EndHover();
        }
    state.counters["screen_paint_ms"] = Percentile(paints, 0.5);
    state.counters["goal_screen_paint_ms"] = 16;
    state.counters["hover_p99_ms"] = Percentile(hovers, 0.99);
    state.counters["highlights"] = highlights;
    state.counters["goal_hover_p99_ms"] = 1;
}
BENCHMARK(BM_ListsPagePaintAndHover)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OutlinePreview(benchmark::State& state) {
    std::unique_ptr<TDoc> doc = ListsDocument();
    const TAutoList* outline = nullptr;
    // The loop does not stop at a match, so the last multi-level list is used. The document owns
    // it.
    for (const auto& list : doc->Lists)
        if (!list->IsSingleLevel()) outline = list.get();
    if (!outline) {
        state.SkipWithError("no outline list");
        return;
    }
    // One image, the size of the drawing rectangle, serves all 200 drawings, so creating it is not
    // timed.
    auto canvas = gdi::TCanvas::CreateImage(120, 200);
    TGenerateListPreviewOptions options;
    options.List = outline->Handle();
    std::vector<double> times;
    for (auto _ : state)
        for (int32_t i = 0; i < 200; ++i) {
            const Clock::time_point started = Clock::now();
            // i % 9 steps through 0 to 8, the level numbers of a generated outline, so the median
            // does not rest on a single level.
            GenerateListPreview({outline, false}, i % 9, doc.get(), 0xFFFFFF, nullptr, &options, 0,
                                kFittingLevels, {0, 0, 120, 200}, *canvas);
            times.push_back(Since(started));
        }
    state.counters["median_ms"] = Percentile(times, 0.5);
    state.counters["goal_ms"] = 1;
}
BENCHMARK(BM_OutlinePreview)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return vel::bench::RunGuiBenchmarks(argc, argv, application);
}
