// A 50 MB file downloaded over https from a local server (the test server, with a
// certificate made for the run): the goal is 100 MB/s or more, checked with SHA-256 and
// renamed into place as every download is.

#include "platform/net/Download.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/LocalDownloadFile.h"

namespace {

namespace fs = std::filesystem;
constexpr double kGoalMegabytesPerSecond = 100;
// 50 * 1,048,576 = 52,428,800 bytes. The same value is the size of the served file and the
// download limit.
constexpr int64_t kFileBytes = int64_t{50} << 20;

void BM_Download50MB(benchmark::State& state) {
    const vel::bench::TLocalDownloadFile file =
        vel::bench::MakeLocalDownloadFile("veldlbench", kFileBytes);
    const std::string& root = file.Root;
    const std::string& hash = file.Sha256;
    const vel::test::TTestCertificate& certificate = file.Certificate;
    double seconds = 0;
    int runs = 0;
    {
        // The inner block ends the server before the folder it serves from is deleted. File names
        // are appended to root directly, so root must end with a separator.
        vel::test::TTestWebServer server(root + "served", certificate);
        vel::TDownloadRequest request;
        request.Url = server.Url("big.bin");
        request.LocalFile = root + "target.bin";
        request.MaxBytes = kFileBytes;
        request.Sha256 = hash;
        for (auto _ : state) {
            // Only the HttpDownload call is timed here; the sum feeds the rate below, apart from
            // the library's own timing.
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
    // Megabytes here are 1,048,576 bytes: three runs in 1.2 seconds give 50 * 3 / 1.2 = 125 MB/s.
    // The test avoids a division by zero when nothing ran.
    const double rate = runs > 0 && seconds > 0 ? (kFileBytes / 1048576.0) * runs / seconds : 0;
    state.counters["MB_per_s"] = rate;
    state.counters["goal_at_least"] = kGoalMegabytesPerSecond;
    state.SetLabel("50 MB over https, " + std::to_string(static_cast<int>(rate)) +
                   " MB/s, goal 100 MB/s or more");
}
// A fixed count of three, so the library does not choose the number of downloads itself.
BENCHMARK(BM_Download50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
