// A 50 MB file downloaded over https from a local server (the test server, with a
// certificate made for the run): the goal is 100 MB/s or more, checked with SHA-256 and
// renamed into place as every download is.

#include "platform/net/Download.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/platform/DownloadTestServer.h"

namespace {

namespace fs = std::filesystem;
constexpr double kGoalMegabytesPerSecond = 100;
constexpr int64_t kFileBytes = int64_t{50} << 20;

void BM_Download50MB(benchmark::State& state) {
    std::string pattern = (fs::temp_directory_path() / "veldlbenchXXXXXX").string();
    const std::string root = std::string(mkdtemp(pattern.data())) + "/";
    fs::create_directories(root + "served");
    const vel::test::TTestCertificate certificate =
        vel::test::MakeTestCertificate(root, "localhost", "DNS:localhost,IP:127.0.0.1");
    {
        std::ofstream out(root + "served/big.bin", std::ios::binary);
        std::string block(1 << 20, '\0');
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 131 + i / 7);
        for (int64_t written = 0; written < kFileBytes; written += block.size())
            out << block;
    }
    const std::string hash = vel::FileSha256(root + "served/big.bin");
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

} // namespace
