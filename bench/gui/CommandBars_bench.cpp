// The toolbars over a 300-page document (Qt's offscreen platform, real bars of the
// tool-band style with all their buttons and boxes):
//
// - after a keystroke, the update of every shown bar (enabled and down states through the
//   command manager, the boxes refreshed), goal at most 0.2 ms (median and 99th percentile),
//   with the number of buttons repainted;
// - building all thirty bars, printed beside.

#include "bench/EngineSetup.h"
#include "bench/gui/GuiBenchMain.h"
#include "core/Settings.h"
#include "engine/layout/DocView.h"
#include "engine/model/Document.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/Operation.h"
#include "shell/Command.h"
#include "shell/EditCommands.h"
#include "shell/EnablingRules.h"
#include "shell/FontCommands.h"
#include "shell/ParagraphCommands.h"
#include "shell/ShellManagers.h"
#include "shell/ToolbarManager.h"
#include "shell/ViewCommands.h"
#include "shell/gui/CommandBarBand.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string_view>
#include <vector>

namespace {

using namespace vel;

// Times the rebuilding of the toolbars and their update after each typed character. The setup goes
// from the document and its view to the command manager with its rules and commands, then the
// active document, the toolbar manager and last the band in a shown window. One pass then rebuilds
// the bars 20 times and types 500 characters, timing just the band's calls. The counters are
// worked out from the sorted samples before the active document and the toolbar manager are
// released.
QApplication* application = nullptr;

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_CommandBars(benchmark::State& state) {
    EnsureLayoutReady();
    InstallStyleManager();
    static constexpr std::string_view words[] = {"the",  "of",  "bar",    "and", "button",
                                                 "text", "a",   "tool",   "is",  "to",
                                                 "page", "box", "command"};
    // 3,300 assumes 11 to a page; the real page count is read after pagination and printed.
    std::unique_ptr<TDoc> doc = BuildWordDocument(300 * 11, words, 2026);
    TRecordingDocView view(1000, 800);
    doc->View = &view;
    doc->SetFlag(flHidden, false);
    doc->PaginateAll();
    doc->ScrollTo(0, 0);
    const double pages = static_cast<double>(doc->Pages.size());
    InstallCommandManager();
    InstallEnablingRules(GetCommandManager());
    RegisterEditCommands(GetCommandManager());
    RegisterViewCommands(GetCommandManager());
    RegisterFontCommands(GetCommandManager());
    RegisterParagraphCommands(GetCommandManager());
    SetActiveDocument(doc.get());
    InstallToolbarManager();
    ShellManagers().ToolbarManager.Create();

    QWidget window;
    window.resize(1900, 200);
    auto* band = new TCommandBarBand(&window);
    band->setGeometry(0, 0, 1900, 120);
    // One bit stands for each bar: 0x7F covers bits 0 to 6 and 0x10000000 is bit 28, eight bars in
    // all.
    band->Shown = 0x1000007F | 1u << 28; // the bars 0 to 6 and Help
    window.show();
    application->processEvents();

    std::vector<double> updates, builds;
    double repainted = 0;
    int32_t counted = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < 20; ++i) {
            const auto start = std::chrono::steady_clock::now();
            band->RebuildBars();
            builds.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
        }
        // Brings the newly built bars up to date untimed, so the first keystroke's sample does not
        // include that work.
        band->UpdateAllBars();
        doc->SetCaret(0, 0);
        for (int32_t k = 0; k < 500; ++k) {
            TMemory text;
            // Six letters and then a space: k = 0 to 5 type "x", k = 6 types the space.
            text.AppendString(k % 7 == 6 ? " " : "x");
            doc->Perform(otTypeText, {&text});
            // The clock starts after the typing operation, so the edit's own cost stays out of the
            // sample.
            const auto start = std::chrono::steady_clock::now();
            band->UpdateAllBars();
            updates.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
            repainted += band->LastRepaints;
            ++counted;
            // Queued events, paints among them, are handled after the clock has stopped and are
            // not part of the update time.
            application->processEvents();
        }
    }
    std::sort(updates.begin(), updates.end());
    std::sort(builds.begin(), builds.end());
    int32_t buttons = 0;
    // Bars count as visible only while the window is shown, and findChildren also finds buttons
    // nested deeper in a bar.
    for (TCommandBar* bar : band->Bars)
        if (bar->isVisible())
            buttons += static_cast<int32_t>(bar->findChildren<TCommandBarButton*>().size());
    state.counters["buttons_shown"] = buttons;
    state.counters["pages"] = pages;
    state.counters["update_median_ms"] = updates[updates.size() / 2];
    // Multiplying before dividing keeps the integer index right: 500 * 99 / 100 = 495, the fifth
    // largest sample.
    state.counters["update_p99_ms"] = updates[updates.size() * 99 / 100];
    state.counters["update_goal_ms"] = 0.2;
    state.counters["buttons_repainted_per_update"] = repainted / std::max(1, counted);
    state.counters["build_all_bars_median_ms"] = builds[builds.size() / 2];
    // The document is destroyed when this function returns, so it must not stay registered as the
    // active one.
    SetActiveDocument(nullptr);
    ShellManagers().ToolbarManager.Free();
}

} // namespace

BENCHMARK(BM_CommandBars)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return vel::bench::RunGuiBenchmarks(argc, argv, application);
}
