// The toolbar drop-downs (Qt's offscreen platform):
//
// - the quick-tables drop-down over 12 RTF tables in the clip library's "Tables" folder,
//   opened first (every preview read and painted) goal at most 150 ms, and opened again
//   with the previews kept goal at most 5 ms; the floor beside it is the 12 files read by
//   the previewer without painting;
// - the font box dropped down with its preview window painted, goal at most 30 ms.

#include "bench/EngineSetup.h"
#include "bench/gui/GuiBenchMain.h"
#include "core/Settings.h"
#include "docwindow/gui/DocPreview.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/Load.h"
#include "engine/readers/rtf/RtfReader.h"
#include "platform/system/Files.h"
#include "shell/ToolbarManager.h"
#include "shell/ToolbarSettings.h"
#include "shell/gui/CommandBar.h"
#include "shell/gui/ToolbarDropDownMenus.h"
#include "ui/ColorManager.h"
#include "ui/SharedManagers.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace vel;

// Times the building of toolbar menus and of the font box's popup against a temporary clip
// library, and reports the medians as counters beside their goals. Setup readies the managers once
// for the process and writes the table files afresh for each benchmark, which deletes them when it
// is done. The samples are taken in loops inside a single library iteration. Both benchmarks reach
// the application through this pointer, so it has to be set before either of them runs.
QApplication* application = nullptr;

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Takes its samples by value, so the sort leaves the caller's order alone. An even count gives the
// upper of the two middle values: of 10 samples, the sixth smallest. No samples give 0.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// A table of `rows` rows of four cells, a heading paragraph above it.
std::string TableRtf(int32_t index, int32_t rows) {
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Table " +
                      std::to_string(index) + "\\par ";
    for (int32_t r = 0; r < rows; ++r) {
        rtf += "\\trowd\\trgaph108";
        // RTF wants the row's cell definitions before its contents, hence two passes over the
        // columns. \cellx is a cell's right edge in twips, so the four edges fall at 2200, 4400,
        // 6600 and 8800.
        for (int32_t c = 1; c <= 4; ++c)
            rtf += "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx" +
                   std::to_string(c * 2200);
        // Row 0 holds the bold heads. Later cells are numbered through the whole table: row 1 has
        // Cell 5 to Cell 8, as r * 4 + c gives for r = 1.
        for (int32_t c = 1; c <= 4; ++c)
            rtf += "\\pard\\intbl " +
                   (r == 0 ? std::string("\\b Head ") + std::to_string(c) + "\\b0"
                           : "Cell " + std::to_string(r * 4 + c)) +
                   "\\cell ";
        rtf += "\\row ";
    }
    return rtf + "\\pard\\par}";
}

void Setup(std::string& folder) {
    // The static's initializer runs on the first call only, so a second benchmark in the same
    // process doesn't install the managers again. The folder below is made on each call, because
    // the benchmark before has removed it.
    static const bool once = [] {
        EnsureLayoutReady();
        InstallStyleManager();
        InstallRtfReader();
        ColorManager()->ApplyScheme(TColorScheme{});
        ColorManager()->UseSchemePalette();
        InstallToolbarManager();
        return true;
    }();
    (void)once;
    // The process id keeps two runs at the same time out of each other's files. The closing slash
    // matters, as the paths below are made by plain joining.
    folder = std::filesystem::temp_directory_path().string() + "/dropdowns-bench-" +
             std::to_string(getpid()) + "/";
    std::filesystem::create_directories(folder + "Tables");
    // Names run from Table 10 to Table 21, all two digits, so sorting by name is also sorting by
    // number. The tables have 4 to 8 rows in turn: i = 4 gives 8, and i = 5 starts again at 4.
    for (int32_t i = 0; i < 12; ++i)
        WriteFileAtomic(folder + "Tables/Table " + std::to_string(i + 10) + ".rtf",
                        TableRtf(i, 4 + i % 5));
    Options().ClipLib.ClipLibraryFolder = folder;
}

void BM_QuickTables(benchmark::State& state) {
    std::string folder;
    Setup(folder);
    std::vector<double> first, again, floor;
    for (auto _ : state) {
        for (int32_t k = 0; k < 10; ++k) {
            // Dropping the kept previews makes the next fill a first one in every round. Without
            // this only round 0 would measure the reading and painting of the tables.
            QuickTablePreviews() = TQuickTablePreviews();
            QMenu menu;
            auto start = std::chrono::steady_clock::now();
            // The menu is filled but never popped up, so the figure is the cost of making its
            // contents, without showing the menu.
            FillToolbarDropDown(menu, 15900);
            first.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
            // Nothing clears the previews between these fills, so they measure the kept ones: 10
            // in each of 10 rounds, 100 samples against 10 for the first opening.
            for (int32_t j = 0; j < 10; ++j) {
                start = std::chrono::steady_clock::now();
                FillToolbarDropDown(menu, 15900);
                again.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
            }
            start = std::chrono::steady_clock::now();
            for (int32_t i = 0; i < 12; ++i) {
                // A new previewer for each file, so that its construction counts in the floor as
                // well.
                TDocPreviewer previewer;
                previewer.LoadFile(folder + "Tables/Table " + std::to_string(i + 10) + ".rtf",
                                   dfDetect);
            }
            floor.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
            application->processEvents();
        }
    }
    // Counts the pictures the last round left behind. Fewer than 12 means that some table gave no
    // picture, and the times above then stand for less work.
    int32_t previews = 0;
    for (const QPixmap& image : QuickTablePreviews().Images)
        previews += !image.isNull();
    state.counters["tables"] = 12;
    state.counters["previews_made"] = previews;
    state.counters["first_open_median_ms"] = Median(first);
    state.counters["first_open_goal_ms"] = 150;
    state.counters["cached_open_median_ms"] = Median(again);
    state.counters["cached_open_goal_ms"] = 5;
    state.counters["floor_reading_only_ms"] = Median(floor);
    std::filesystem::remove_all(folder);
}

void BM_FontBoxPreview(benchmark::State& state) {
    std::string folder;
    Setup(folder);
    QWidget window;
    window.resize(800, 200);
    // The window is the parent and deletes the box when it goes out of scope.
    auto* box = new TCommandBarComboBox(&window, FONT_COMBO);
    box->setGeometry(10, 10, 180, 24);
    box->AddPreview();
    window.show();
    application->processEvents();
    std::vector<double> drops;
    for (auto _ : state) {
        for (int32_t k = 0; k < 30; ++k) {
            const auto start = std::chrono::steady_clock::now();
            box->showPopup();
            if (box->Preview) {
                // The preview is painted into an image of its own size, within the timed span. If
                // the box has no preview window, the sample holds the drop-down alone.
                QImage image(box->Preview->width(), box->Preview->height(), QImage::Format_RGB32);
                QPainter painter(&image);
                // Each drop previews the next entry and wraps at the end: with 8 fonts, k = 9
                // paints entry 1. The max keeps an empty box from a division by zero.
                box->PaintPreview(painter, image.rect(), k % std::max(1, box->count()));
            }
            application->processEvents();
            drops.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
            // Closing comes after the sample is stored, and its events are carried out here so
            // that they don't fall into the next drop's time.
            box->hidePopup();
            application->processEvents();
        }
    }
    state.counters["fonts"] = box->count();
    state.counters["drop_with_preview_median_ms"] = Median(drops);
    state.counters["drop_with_preview_goal_ms"] = 30;
    std::filesystem::remove_all(folder);
}

} // namespace

// One iteration is enough because the function repeats its work itself. The library's own time
// column therefore covers the whole set of rounds, and the counters hold the figures to compare
// with the goals.
BENCHMARK(BM_QuickTables)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FontBoxPreview)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return vel::bench::RunGuiBenchmarks(argc, argv, application);
}
