// Background pagination of a 300-page document as the main window's timer drives it: the
// first page is laid out at once (what the window shows), then each timer tick paginates
// chunks of five pages until its 50 ms budget is spent. Between two ticks the event loop
// answers the user, so the longest tick is the longest an event waits.
//
// Goal: no tick longer than 50 ms (longest_wait_ms beside goal_ms). The floor is one chunk
// of five pages (chunk_ms): a tick can never be shorter than the chunk it must finish.

#include "bench/EngineSetup.h"
#include "engine/model/Document.h"
#include "shell/Timers.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

using namespace vel;

constexpr std::string_view kWords[] = {"the",   "of",       "and",    "paragraph", "layout", "a",
                                       "to",    "document", "is",     "that",      "with",   "line",
                                       "pages", "for",      "as",     "measure",   "format", "view",
                                       "table", "between",  "column", "considered"};

double Ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// About nine paragraphs a page.
std::unique_ptr<TDoc> BuildDocument(int32_t pages) {
    return BuildWordDocument(pages * 9, kWords, 7);
}

void BM_BackgroundPagination300(benchmark::State& state) {
    std::unique_ptr<TDoc> doc = BuildDocument(300);
    TTimerEnvironment env;
    env.IdleTime = [] { return int64_t{1'000'000}; }; // the user rests: pagination may run
    TMainTimers timers(env);
    double longest = 0, firstPage = 0, chunk = 0;
    int64_t ticks = 0;
    for (auto _ : state) {
        doc->InvalidateAllLines();
        doc->ClearPages();
        doc->Pagination = {};
        auto start = std::chrono::steady_clock::now();
        doc->Paginate(0, 1); // the window shows the first page
        firstPage = std::max(firstPage, Ms(std::chrono::steady_clock::now() - start));
        while (!doc->Pagination.Complete) {
            start = std::chrono::steady_clock::now();
            timers.PaginationStep(*doc);
            longest = std::max(longest, Ms(std::chrono::steady_clock::now() - start));
            ++ticks;
        }
    }
    state.counters["pages"] = static_cast<double>(doc->Pages.size());
    // The floor: one chunk of five pages in the middle of the document.
    doc->InvalidateAllLines();
    doc->ClearPages();
    doc->Pagination = {};
    doc->Paginate(0, 150);
    const auto start = std::chrono::steady_clock::now();
    doc->Paginate(150, 155);
    chunk = Ms(std::chrono::steady_clock::now() - start);

    state.counters["first_page_ms"] = firstPage;
    state.counters["longest_wait_ms"] = longest;
    state.counters["goal_ms"] = static_cast<double>(PAGINATION_BUDGET_MS);
    state.counters["chunk_ms"] = chunk;
    state.counters["ticks"] =
        static_cast<double>(ticks) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_BackgroundPagination300)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
