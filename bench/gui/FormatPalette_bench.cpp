// The Format Palette page, the Format Brush drop-down and the symbols window (Qt's
// offscreen platform), each figure printed beside its goal:
//
// - the palette page's first paint of the 22 built-in items, goal at most 20 ms, and a
//   repaint with the pictures kept, goal at most 5 ms;
// - the Format Brush drop-down filled with the 22 items, goal at most 30 ms;
// - the character map on DejaVu Sans: RecreateFonts (the font's characters listed and the
//   subsets built), goal at most 50 ms, and a Page Down, goal at most 5 ms at the 99th
//   percentile;
// - the symbols window's first show (made, filled and painted), goal at most 150 ms.

#include "bench/EngineSetup.h"
#include "bench/gui/GuiBenchMain.h"
#include "core/Settings.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/rtf/RtfReader.h"
#include "panels/FormatPalette.h"
#include "panels/gui/CharMap.h"
#include "panels/gui/FormatPalManager.h"
#include "panels/gui/InsertSymbol.h"
#include "shell/ToolbarManager.h"
#include "shell/gui/ToolbarDropDownMenus.h"
#include "ui/ColorManager.h"

#include <QApplication>
#include <QListWidget>
#include <QMenu>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using namespace vel;

QApplication* application = nullptr;

double PaletteMs(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    if (values.empty()) return 0;
    const auto at = static_cast<size_t>(p * static_cast<double>(values.size() - 1));
    return values[at];
}

void PaletteSetup() {
    static const bool once = [] {
        EnsureLayoutReady();
        InstallStyleManager();
        InstallRtfReader();
        ColorManager()->ApplyScheme(TColorScheme{});
        ColorManager()->UseSchemePalette();
        InstallToolbarManager();
        Options().FormatPalette.clear();
        return true;
    }();
    (void)once;
}

void BM_PalettePage(benchmark::State& state) {
    PaletteSetup();
    std::vector<double> first, again;
    int32_t drawn = 0;
    for (auto _ : state) {
        for (int32_t k = 0; k < 10; ++k) {
            FreeFormatPalette();
            FormatPalette(); // the palette itself is made before the page
            TFormatPalManager page({});
            page.resize(240, 22 * 30 + 60);
            const auto start = std::chrono::steady_clock::now();
            page.show();
            application->processEvents();
            page.List->viewport()->grab();
            first.push_back(PaletteMs(std::chrono::steady_clock::now() - start));
            drawn = page.PictureDrawCount();
            for (int32_t j = 0; j < 10; ++j) {
                const auto again0 = std::chrono::steady_clock::now();
                page.List->viewport()->grab();
                again.push_back(PaletteMs(std::chrono::steady_clock::now() - again0));
            }
            application->processEvents();
        }
    }
    state.counters["items"] = FormatPalette().Count();
    state.counters["pictures_drawn_first_paint"] = drawn;
    state.counters["first_paint_median_ms"] = Percentile(first, 0.5);
    state.counters["first_paint_goal_ms"] = 20;
    state.counters["repaint_median_ms"] = Percentile(again, 0.5);
    state.counters["repaint_goal_ms"] = 5;
}

void BM_FormatBrushDropDown(benchmark::State& state) {
    PaletteSetup();
    FormatPalette();
    std::vector<double> fills;
    for (auto _ : state) {
        for (int32_t k = 0; k < 20; ++k) {
            QMenu menu;
            const auto start = std::chrono::steady_clock::now();
            FillToolbarDropDown(menu, 702);
            fills.push_back(PaletteMs(std::chrono::steady_clock::now() - start));
        }
    }
    state.counters["drop_down_median_ms"] = Percentile(fills, 0.5);
    state.counters["drop_down_goal_ms"] = 30;
}

void BM_CharMap(benchmark::State& state) {
    PaletteSetup();
    TCharMap grid(false, {});
    grid.FontName = "DejaVu Sans";
    grid.show();
    std::vector<double> recreate, pageDown;
    for (auto _ : state) {
        for (int32_t k = 0; k < 10; ++k) {
            const auto start = std::chrono::steady_clock::now();
            grid.RecreateFonts();
            recreate.push_back(PaletteMs(std::chrono::steady_clock::now() - start));
        }
        grid.MoveByKey(Qt::Key_Home);
        for (int32_t k = 0; k < 200; ++k) {
            const auto start = std::chrono::steady_clock::now();
            grid.MoveByKey(Qt::Key_PageDown);
            grid.repaint();
            pageDown.push_back(PaletteMs(std::chrono::steady_clock::now() - start));
        }
    }
    state.counters["codes"] = static_cast<double>(grid.Codes.size());
    state.counters["recreate_fonts_median_ms"] = Percentile(recreate, 0.5);
    state.counters["recreate_fonts_goal_ms"] = 50;
    state.counters["page_down_p99_ms"] = Percentile(pageDown, 0.99);
    state.counters["page_down_goal_ms"] = 5;
}

void BM_SymbolsWindow(benchmark::State& state) {
    PaletteSetup();
    Options().Internal.InsSymbol_Font = "DejaVu Sans";
    std::vector<double> shows;
    for (auto _ : state) {
        for (int32_t k = 0; k < 5; ++k) {
            FreeInsertSymbolForm();
            const auto start = std::chrono::steady_clock::now();
            ShowInsertSymbolForm();
            InsertSymbolForm().grab();
            shows.push_back(PaletteMs(std::chrono::steady_clock::now() - start));
            InsertSymbolForm().hide();
            application->processEvents();
        }
    }
    FreeInsertSymbolForm();
    state.counters["first_show_median_ms"] = Percentile(shows, 0.5);
    state.counters["first_show_goal_ms"] = 150;
}

} // namespace

BENCHMARK(BM_PalettePage)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatBrushDropDown)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CharMap)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SymbolsWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return vel::bench::RunGuiBenchmarks(argc, argv, application);
}
