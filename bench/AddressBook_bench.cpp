// Normalising an address book whose entries share one title, as a company's people do: every
// entry after the first takes the next free "Acme (n)". This runs on every read, New, Modify
// and import of a book.
//
// Goal: 16,000 entries under one title normalised in 100 ms.

#include "output/AddressBook.h"
#include "platform/text/Locale.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace vel;

void BM_NormaliseOneTitle(benchmark::State& state) {
    SetUserDefaultLangId(0x0409);
    const auto entries = static_cast<int32_t>(state.range(0));
    TEnvAddressList source;
    for (int32_t i = 0; i < entries; ++i)
        source.push_back({"Acme", std::to_string(i) + " Industrial Road\r\nSpringfield"});
    double worst = 0;
    size_t kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TEnvAddressList list = source;
        state.ResumeTiming();
        const auto begin = std::chrono::steady_clock::now();
        NormalizeAddressList(list);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
                .count();
        worst = std::max(worst, ms);
        kept = list.size();
    }
    state.counters["entries"] = static_cast<double>(kept);
    state.counters["worst_ms"] = worst;
    if (entries == 16000) state.counters["goal_ms"] = 100;
}
BENCHMARK(BM_NormaliseOneTitle)->Arg(2000)->Arg(16000)->Unit(benchmark::kMillisecond);

} // namespace
