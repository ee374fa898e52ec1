// A 50 MB file downloaded over https from a local server (the test server, with a
// certificate made for the run): the goal is 100 MB/s or more, checked with SHA-256 and
// renamed into place as every download is. The second figure is the longest gap between
// window events (a window's 1 ms timer, on Qt's offscreen platform) while the same file
// downloads on a worker, as the program's downloads do: the goal is 20 ms or less.

#include "platform/net/Download.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/platform/DownloadTestServer.h"

namespace {

namespace fs = std::filesystem;
constexpr double kGoalMegabytesPerSecond = 100;
constexpr int64_t kFileBytes = int64_t{50} << 20;

constexpr double kGoalGapMilliseconds = 20;

// A folder with the 50 MB file to serve and a certificate for the server.
struct TBenchFiles {
    std::string Root;
    vel::test::TTestCertificate Certificate;
    std::string Hash;
};

TBenchFiles MakeBenchFiles() {
    TBenchFiles files;
    std::string pattern = (fs::temp_directory_path() / "veldlbenchXXXXXX").string();
    files.Root = std::string(mkdtemp(pattern.data())) + "/";
    fs::create_directories(files.Root + "served");
    files.Certificate =
        vel::test::MakeTestCertificate(files.Root, "localhost", "DNS:localhost,IP:127.0.0.1");
    {
        std::ofstream out(files.Root + "served/big.bin", std::ios::binary);
        std::string block(1 << 20, '\0');
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 131 + i / 7);
        for (int64_t written = 0; written < kFileBytes; written += block.size())
            out << block;
    }
    files.Hash = vel::FileSha256(files.Root + "served/big.bin");
    return files;
}

void BM_Download50MB(benchmark::State& state) {
    const TBenchFiles files = MakeBenchFiles();
    const std::string& root = files.Root;
    const vel::test::TTestCertificate& certificate = files.Certificate;
    const std::string& hash = files.Hash;
    vel::SetDownloadCertificateAuthority(certificate.Cert);
    double seconds = 0;
    int runs = 0;
    {
        vel::test::TTestWebServer server(root + "served", certificate);
        vel::TDownloadRequest request;
        request.Url = server.Url("big.bin");
        request.LocalFile = root + "target.bin";
        request.MaxBytes = kFileBytes;
        request.Sha256 = hash;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            const vel::TDownloadResult result = vel::HttpDownload(request);
            seconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            ++runs;
            if (!result.Ok()) {
                state.SkipWithError(("download failed: " + result.Detail).c_str());
                break;
            }
        }
    }
    vel::SetDownloadCertificateAuthority({});
    fs::remove_all(root);
    const double rate = runs > 0 && seconds > 0 ? (kFileBytes / 1048576.0) * runs / seconds : 0;
    state.counters["MB_per_s"] = rate;
    state.counters["goal_at_least"] = kGoalMegabytesPerSecond;
    state.SetLabel("50 MB over https, " + std::to_string(static_cast<int>(rate)) +
                   " MB/s, goal 100 MB/s or more");
}
BENCHMARK(BM_Download50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// The window's event loop while the download runs on a worker: the longest time between two
// of its timer events.
void BM_WindowEventGapDuringDownload(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "Download_bench";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    if (!QApplication::instance()) app = std::make_unique<QApplication>(argc, argv);
    const TBenchFiles files = MakeBenchFiles();
    vel::SetDownloadCertificateAuthority(files.Certificate.Cert);
    double longest = 0;
    {
        vel::test::TTestWebServer server(files.Root + "served", files.Certificate);
        QWidget window;
        window.resize(400, 300);
        window.show();
        for (auto _ : state) {
            vel::TDownloadRequest request;
            request.Url = server.Url("big.bin");
            request.LocalFile = files.Root + "target.bin";
            request.MaxBytes = kFileBytes;
            request.Sha256 = files.Hash;
            vel::TDownloadWorker worker(request);
            QTimer tick;
            tick.setTimerType(Qt::PreciseTimer);
            tick.setInterval(1);
            auto last = std::chrono::steady_clock::now();
            QObject::connect(&tick, &QTimer::timeout, &window, [&] {
                const auto now = std::chrono::steady_clock::now();
                longest = std::max(
                    longest, std::chrono::duration<double, std::milli>(now - last).count());
                last = now;
                window.update(); // a paint event too, as progress would cause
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
    fs::remove_all(files.Root);
    state.counters["longest_gap_ms"] = longest;
    state.counters["goal_at_most_ms"] = kGoalGapMilliseconds;
    char figure[160];
    std::snprintf(figure, sizeof figure,
                  "longest gap between window events while a 50 MB file downloads: %.1f ms, "
                  "goal 20 ms or less",
                  longest);
    state.SetLabel(figure);
}
BENCHMARK(BM_WindowEventGapDuringDownload)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
