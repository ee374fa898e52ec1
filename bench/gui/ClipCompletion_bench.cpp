// Clip-name completion in a real document window (Qt's offscreen platform) over a clip folder
// of 10,000 clips: "***" and one letter typed, and the popup shown with the folder's clips of
// that letter, as every keystroke after the asterisks shows it. Timed from the call to the
// filled popup.
//
// Goal: at most 10 ms a key.

#include "bench/EngineSetup.h"
#include "bench/gui/BoardBench.h"
#include "bench/gui/GuiBenchMain.h"
#include "docwindow/gui/ClipNamePopup.h"
#include "docwindow/gui/DocForm.h"
#include "engine/model/Document.h"
#include "engine/ops/Operation.h"
#include "panels/ClipLibrary.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

using namespace vel;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

QApplication* application = nullptr;

constexpr int kClips = 10000;

void BM_ClipCompletionOverTenThousandClips(benchmark::State& state) {
    const fs::path root =
        fs::temp_directory_path() / ("velmoran-clipcompletion-" + std::to_string(getpid()));
    fs::remove_all(root);
    const fs::path folder = root / "Letters";
    fs::create_directories(folder);
    static constexpr std::string_view words[] = {"letter", "memo",  "greeting", "table", "note",
                                                 "agenda", "quote", "address",  "logo",  "list"};
    for (int i = 0; i < kClips; ++i)
        std::ofstream(folder / (std::string(words[i % 10]) + " " + std::to_string(i) + ".rtf"))
            << "x";
    TClipLibrary library(root.string());
    library.Rescan();
    TClipCompletionEnvironment& environment = ClipCompletionEnvironment();
    environment.Library = [&library] { return &library; };
    const std::string current = folder.string();
    environment.CurrentFolder = [&current] { return current; };

    static constexpr std::string_view text[] = {"the"};
    std::unique_ptr<TDoc> doc = BuildWordDocument(1, text, 1);
    auto form = std::make_unique<TDocForm>(*doc);
    form->resize(1000, 800);
    form->show();
    application->processEvents();
    doc->SetCaret(0, 0, 0, TDoc::cpClearSelection);
    TMemory typed;
    typed.AppendString("***l");
    doc->Perform(otTypeText, {&typed});

    // The popup window is made once a run, at the first completion.
    ShowClipNameCompletion(*form, nullptr);
    HideClipNameCompletion();
    std::vector<double> keys;
    size_t shown = 0;
    for (auto _ : state)
        for (int k = 0; k < 40; ++k) {
            const Clock::time_point started = Clock::now();
            ShowClipNameCompletion(*form, nullptr);
            keys.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - started).count());
            shown = ClipNamePopup() ? ClipNamePopup()->Entries.size() : 0;
            HideClipNameCompletion();
        }
    HideClipNameCompletion();
    environment = TClipCompletionEnvironment{};
    form.reset();
    fs::remove_all(root);
    state.counters["clips_shown"] = static_cast<double>(shown);
    state.counters["median_ms"] = bench::Percentile(keys, 0.5);
    state.counters["worst_ms"] = bench::Percentile(keys, 1.0);
    state.counters["goal_ms"] = 10;
}
BENCHMARK(BM_ClipCompletionOverTenThousandClips)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return vel::bench::RunGuiBenchmarks(argc, argv, application);
}
