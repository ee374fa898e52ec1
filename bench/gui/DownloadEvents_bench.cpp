// The window while a 50 MB file downloads over https from a local server (the test server,
// with a certificate made for the run) on a worker, as the program's downloads do: the
// longest gap between two events of the window's 1 ms timer, each of which also asks for a
// paint, as progress would. The goal is 20 ms or less.

#include "bench/gui/GuiBenchMain.h"
#include "platform/net/Download.h"
#include "bench/LocalDownloadFile.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
constexpr double kGoalGapMilliseconds = 20;
constexpr int64_t kFileBytes = int64_t{50} << 20;
QApplication* application = nullptr;

void BM_WindowEventGapDuring50MBDownload(benchmark::State& state) {
    const vel::bench::TLocalDownloadFile file =
        vel::bench::MakeLocalDownloadFile("veldlgap", kFileBytes);
    const std::string& root = file.Root;
    const std::string& hash = file.Sha256;
    const vel::test::TTestCertificate& certificate = file.Certificate;
    double longest = 0;
    {
        vel::test::TTestWebServer server(root + "served", certificate);
        QWidget window;
        window.resize(400, 300);
        window.show();
        QApplication::processEvents();
        for (auto _ : state) {
            vel::TDownloadRequest request;
            request.Url = server.Url("big.bin");
            request.LocalFile = root + "target.bin";
            request.MaxBytes = kFileBytes;
            request.Sha256 = hash;
            vel::TDownloadWorker worker(request);
            QTimer tick;
            tick.setTimerType(Qt::PreciseTimer);
            tick.setInterval(1);
            auto last = std::chrono::steady_clock::now();
            QObject::connect(&tick, &QTimer::timeout, &window, [&] {
                const auto now = std::chrono::steady_clock::now();
                longest = std::max(longest,
                                   std::chrono::duration<double, std::milli>(now - last).count());
                last = now;
                window.update();
                if (worker.Finished()) QApplication::exit(0);
            });
            worker.Start();
            tick.start();
            last = std::chrono::steady_clock::now();
            QApplication::exec();
            tick.stop();
            const vel::TDownloadResult result = worker.Wait();
            if (!result.Ok()) {
                state.SkipWithError(("download failed: " + result.Detail).c_str());
                break;
            }
        }
    }
    vel::SetDownloadCertificateAuthority({});
    fs::remove_all(root);
    state.counters["longest_gap_ms"] = longest;
    state.counters["goal_at_most_ms"] = kGoalGapMilliseconds;
    char figure[160];
    std::snprintf(figure, sizeof figure,
                  "longest gap between window events while a 50 MB file downloads: %.1f ms, "
                  "goal 20 ms or less",
                  longest);
    state.SetLabel(figure);
}
BENCHMARK(BM_WindowEventGapDuring50MBDownload)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return vel::bench::RunGuiBenchmarks(argc, argv, application);
}
