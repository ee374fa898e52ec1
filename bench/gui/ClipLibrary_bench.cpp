// The clip library with 5,000 clips in 200 folders, 500 of them pictures in "Images" (Qt's
// offscreen platform): an unchanged rescan on its worker thread (goal at most 100 ms) and the
// part of it that runs on the user-interface thread, taking the new tree (at most 1 ms);
// opening "Images" on the Clip Library page (the event loop held at most 20 ms); and the
// completion work of one keystroke after "*name" (at most 2 ms p99). Each figure is printed
// beside its goal.

#include "bench/gui/BoardBench.h"
#include "bench/gui/GuiBenchMain.h"
#include "panels/ClipLibrary.h"
#include "panels/ClipNameCompletion.h"
#include "core/Settings.h"
#include "panels/gui/ClipLibPanel.h"
#include "panels/gui/ClipThumbnails.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace vel;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

QApplication* application = nullptr;

constexpr int kFolders = 200;
constexpr int kClips = 5000;
constexpr int kPictures = 500;
constexpr int kKeystrokes = 1000;

double Since(Clock::time_point started) {
    return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
}

// The library, made once per process under the temporary folder.
const std::string& LibraryFolder() {
    static const std::string folder = [] {
        const fs::path root =
            fs::temp_directory_path() / ("velmoran-cliplib-bench-" + std::to_string(getpid())) /
            "Clip Library";
        fs::remove_all(root.parent_path());
        static constexpr const char* words[] = {"letter", "memo",  "greeting", "table", "note",
                                                "agenda", "quote", "address",  "logo",  "list"};
        std::minstd_rand random(2026);
        fs::create_directories(root / "Images");
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        for (int i = 0; i < kPictures; ++i)
            std::ofstream(root / "Images" / ("picture " + std::to_string(i) + ".png"),
                          std::ios::binary)
                << png.toStdString();
        const int perFolder = (kClips - kPictures) / (kFolders - 1);
        int made = kPictures;
        for (int f = 1; f < kFolders; ++f) {
            const fs::path folder = root / ("Folder " + std::to_string(f));
            fs::create_directories(folder);
            const int count = f + 1 == kFolders ? kClips - made : perFolder;
            for (int c = 0; c < count; ++c, ++made)
                std::ofstream(folder / (std::string(words[random() % std::size(words)]) + " " +
                                        std::to_string(c) + ".rtf"))
                    << "{\\rtf1 x}";
        }
        return root.string();
    }();
    return folder;
}

void BM_UnchangedRescan(benchmark::State& state) {
    TClipLibrary library(LibraryFolder());
    library.Rescan();
    std::vector<double> worker, interface;
    for (auto _ : state)
        for (int run = 0; run < 10; ++run) {
            // What the worker thread does: the scan of the whole tree.
            Clock::time_point started = Clock::now();
            auto fresh = std::make_unique<TClipLibFolder>();
            fresh->Scan(LibraryFolder());
            worker.push_back(Since(started));
            // What the user-interface thread does with it: compare and keep the old tree.
            started = Clock::now();
            const uint8_t result = library.Apply(std::move(fresh));
            interface.push_back(Since(started));
            if (result != crUnchanged) state.SkipWithError("the unchanged library changed");
        }
    state.counters["clips"] = kClips;
    state.counters["scan_median_ms"] = bench::Percentile(worker, 0.5);
    state.counters["scan_max_ms"] = bench::Percentile(worker, 1.0);
    state.counters["goal_scan_ms"] = 100;
    state.counters["ui_max_ms"] = bench::Percentile(interface, 1.0);
    state.counters["goal_ui_ms"] = 1;
}
BENCHMARK(BM_UnchangedRescan)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OpenImages(benchmark::State& state) {
    Options().ClipLib.ClipLibFlags = 3; // thumbnails
    TClipLibrary library(LibraryFolder());
    library.Rescan();
    TClipLibPanel page(library, TClipPageServices{});
    page.resize(260, 700);
    page.show();
    page.RebuildFolderTree();
    QApplication::processEvents();
    // Every turn of the event loop is timed from opening the folder until all thumbnails are
    // made: none may hold it longer than the goal.
    std::vector<double> turns;
    double allMade = 0;
    for (auto _ : state)
        for (int run = 0; run < 5; ++run) {
            InlinePreviewCache().Clear();
            page.SelectFolder(LibraryFolder() + "/Folder 1");
            QApplication::processEvents();
            const Clock::time_point opened = Clock::now();
            Clock::time_point started = opened;
            page.SelectFolder(LibraryFolder() + "/Images");
            page.ClipList->repaint();
            turns.push_back(Since(started));
            while (InlinePreviewCache().HasPending()) {
                started = Clock::now();
                QApplication::processEvents();
                turns.push_back(Since(started));
            }
            allMade = std::max(allMade, Since(opened));
        }
    state.counters["pictures"] = kPictures;
    state.counters["turn_max_ms"] = bench::Percentile(turns, 1.0);
    state.counters["goal_turn_ms"] = 20;
    state.counters["all_thumbnails_ms"] = allMade;
}
BENCHMARK(BM_OpenImages)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CompletionKeystroke(benchmark::State& state) {
    TClipLibrary library(LibraryFolder());
    library.Rescan();
    static constexpr const char16_t* typed[] = {u"Dear *", u"Dear *l", u"Dear *le", u"Dear *let",
                                                u"Dear *lett", u"Dear *lette", u"Dear *letter"};
    std::vector<double> times;
    size_t found = 0;
    for (auto _ : state)
        for (int i = 0; i < kKeystrokes; ++i) {
            const Clock::time_point started = Clock::now();
            const TClipNameTrigger trigger = ReadClipNameTrigger(typed[i % std::size(typed)]);
            found = CollectClipNameMatches(library, trigger, "").size();
            times.push_back(Since(started));
        }
    state.counters["matches"] = static_cast<double>(found);
    state.counters["median_ms"] = bench::Percentile(times, 0.5);
    state.counters["p99_ms"] = bench::Percentile(times, 0.99);
    state.counters["goal_p99_ms"] = 2;
}
BENCHMARK(BM_CompletionKeystroke)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const int result = vel::bench::RunGuiBenchmarks(argc, argv, application);
    std::error_code ignored;
    fs::remove_all(fs::path(LibraryFolder()).parent_path(), ignored);
    return result;
}
