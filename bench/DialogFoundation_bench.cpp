// The shared pieces the dialogs stand on: making the language manager (every language name
// the locale data has, and the recent languages) the first time a picker asks for it, and
// counting format records the way the writers find the prevailing format.

#include "core/FrequencyMemList.h"
#include "core/SettingsStorage.h"
#include "ui/LangManager.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>

namespace {

constexpr double kFirstManagerGoalMs = 20;
constexpr double kAddCountGoalMs = 10;

// 100,000 records of 92 bytes, 1,000 of them different, in a scattered order.
const std::vector<std::array<uint8_t, 92>>& Records() {
    static const auto records = [] {
        std::vector<std::array<uint8_t, 92>> out(100000);
        uint32_t state = 12345;
        for (auto& record : out) {
            state = state * 1103515245u + 12345u;
            const uint32_t which = (state >> 8) % 1000;
            record.fill(0);
            for (int i = 0; i < 4; ++i)
                record[static_cast<size_t>(20 + i)] = static_cast<uint8_t>(which >> (8 * i));
        }
        return out;
    }();
    return records;
}

void BM_AddCount(benchmark::State& state) {
    const auto& records = Records();
    for (auto _ : state) {
        vel::TFrequencyMemList list(92);
        for (const auto& record : records)
            list.AddCount(record, 1);
        benchmark::DoNotOptimize(list.MostFrequentIndex());
    }
    state.counters["goal_ms"] = kAddCountGoalMs;
}
BENCHMARK(BM_AddCount)->Unit(benchmark::kMillisecond);

// Loading a manager again, once the locale data is warm (what every later start of the
// program pays less of than the first).
void BM_LangManagerLoad(benchmark::State& state) {
    for (auto _ : state) {
        vel::TLangManager manager;
        vel::TSettingsStorage empty;
        manager.Load(empty);
        benchmark::DoNotOptimize(manager.Names().size());
    }
    state.counters["goal_ms"] = kFirstManagerGoalMs;
}
BENCHMARK(BM_LangManagerLoad)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The first manager of the process, cold: measured once, before anything warmed the
    // locale data.
    const auto start = std::chrono::steady_clock::now();
    vel::TLangManager first;
    vel::TSettingsStorage empty;
    first.Load(empty);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("first language manager: %.1f ms (goal %.0f ms), %zu names\n", ms,
                kFirstManagerGoalMs, first.Names().size());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
