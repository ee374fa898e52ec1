// The language chooser as the user waits for it after Tools > Language: from the request to
// the dialog on the screen with its list filled, a real dialog on Qt's offscreen platform.
//
// Goal: the chooser shown at most 50 ms after it is asked for.

#include "ui/LangManager.h"
#include "ui/gui/ChooseLang.h"

#include <QApplication>
#include <QListWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

constexpr double kChooserGoalMs = 50;

void BM_ChooserShown(benchmark::State& state) {
    vel::GetLangManager(); // made once at start-up, timed in DialogFoundation_bench
    double worst = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        vel::TChooseLangForm form(0x040C, 16000, vel::kOfferNoLanguage);
        form.show();
        QApplication::processEvents();
        worst = std::max(worst, std::chrono::duration<double, std::milli>(
                                    std::chrono::steady_clock::now() - start)
                                    .count());
        benchmark::DoNotOptimize(form.LangLstBx->count());
        form.hide();
    }
    state.counters["worst_ms"] = worst;
    state.counters["goal_ms"] = kChooserGoalMs;
}
BENCHMARK(BM_ChooserShown)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
