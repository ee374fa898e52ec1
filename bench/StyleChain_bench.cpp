// Resolving the styles of a style sheet whose 20,000 styles are each based on the one before,
// as a generated or damaged file holds them: every style's formats at once (what opening a
// document does), beside resolving each style alone through its whole chain, the floor a
// per-style walk cannot go below. Goal: at most 2 s for the whole sheet.

#include "engine/model/StyleResolve.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace vel;

constexpr double kGoalSeconds = 2.0;

std::unique_ptr<TStyleList> DeepChain(int32_t depth) {
    EngineUnitInit(0x0409);
    auto list = std::make_unique<TStyleList>();
    for (int32_t i = 0; i < depth; ++i) {
        TStyle* s = list->Add(std::make_unique<TStyle>(list.get()));
        s->Name = s->DisplayName = "Level " + std::to_string(i);
        s->BaseStyle = i - 1;
        s->CharFormat[cfSize] = 20 + i % 7;
    }
    return list;
}

void BM_ResolveEveryStyleOfADeepChain(benchmark::State& state) {
    const auto list = DeepChain(static_cast<int32_t>(state.range(0)));
    std::vector<TCharFormat> chars;
    std::vector<TParFormat> pars;
    for (auto _ : state) {
        ResolveAllStyles(*list, rfKeepLanguage, chars, pars);
        benchmark::DoNotOptimize(chars.data());
    }
    state.counters["goal_s"] = kGoalSeconds;
}
BENCHMARK(BM_ResolveEveryStyleOfADeepChain)->Arg(4000)->Arg(20000)->Unit(benchmark::kMillisecond);

// One style at the foot of the chain resolved alone: a whole walk of the chain.
void BM_ResolveTheDeepestStyleAlone(benchmark::State& state) {
    const auto list = DeepChain(static_cast<int32_t>(state.range(0)));
    TCharFormat c;
    TParFormat p;
    for (auto _ : state) {
        list->Get(list->Count() - 1)->ResolveFormat(&c, &p, rfKeepLanguage);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_ResolveTheDeepestStyleAlone)->Arg(4000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
