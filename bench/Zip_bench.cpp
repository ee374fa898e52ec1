// Unpacking a 20 MB archive with our reader (listing, inflating, CRC checks) beside
// zlib's own raw inflate of the same entries into one reused buffer, timed alternately in
// the same run. The ratio (zlib's time over ours) is to be at least 0.9.

#include "core/Zip.h"

#include "platform/system/Files.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int EntryCount = 20;
constexpr size_t EntrySize = 1 << 20;
constexpr double GoalRatio = 0.9;

// Document-like text: words from a small vocabulary in a varying order.
std::string MakeEntry(int seed) {
    static const char* const words[] = {"the ", "paragraph ",   "style ",   "w:r ",   "<w:t>",
                                        "12 ",  "caf\xC3\xA9 ", "section ", "table ", "\n"};
    std::string text;
    uint32_t state = static_cast<uint32_t>(seed) * 2654435761u + 1;
    while (text.size() < EntrySize) {
        state = state * 1103515245u + 12345u;
        text += words[(state >> 16) % 10];
    }
    text.resize(EntrySize);
    return text;
}

const std::string& Archive() {
    static const std::string image = [] {
        const fs::path folder =
            fs::temp_directory_path() / ("zip-bench-" + std::to_string(getpid()));
        fs::create_directories(folder / "src");
        for (int i = 0; i < EntryCount; ++i)
            vel::WriteFileAtomic((folder / "src" / ("part" + std::to_string(i) + ".xml")).string(),
                                 MakeEntry(i));
        const std::string archive = (folder / "bench.zip").string();
        vel::ZipFolder((folder / "src").string(), archive);
        std::string bytes = vel::ReadWholeFile(archive);
        fs::remove_all(folder);
        return bytes;
    }();
    return image;
}

// Ours: list the archive and read every entry, checked, into a reused string.
int64_t UnpackOurs(const std::string& image, std::string& bytes) {
    vel::TUnpackedZip zip(image, "");
    int64_t unpacked = 0;
    for (int32_t i = 0; i < zip.Count(); ++i) {
        if (!zip.ReadEntry(i, bytes).Ok()) return -1;
        unpacked += static_cast<int64_t>(bytes.size());
        benchmark::DoNotOptimize(bytes.data());
    }
    return unpacked;
}

// zlib alone: the same packed bytes inflated into one buffer, nothing checked.
int64_t InflateZlib(const std::string& image, const vel::TUnpackedZip& zip, std::string& out) {
    int64_t unpacked = 0;
    for (int32_t i = 0; i < zip.Count(); ++i) {
        const vel::TPackedFile& file = zip.Entry(i);
        z_stream stream{};
        inflateInit2(&stream, -MAX_WBITS);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(image.data() + file.Data));
        stream.avail_in = static_cast<uInt>(file.PackedSize);
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        inflate(&stream, Z_FINISH);
        unpacked += static_cast<int64_t>(stream.total_out);
        inflateEnd(&stream);
        benchmark::DoNotOptimize(out.data());
    }
    return unpacked;
}

void BM_UnpackArchive20MB(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const std::string& image = Archive();
    const vel::TUnpackedZip listing(image, "");
    std::string ours;
    std::string zlib(EntrySize, '\0');
    double oursSeconds = 0;
    double zlibSeconds = 0;
    int64_t unpacked = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        // Alternating the order keeps either side from always meeting a warmer cache.
        for (int side = 0; side < 2; ++side) {
            const auto start = Clock::now();
            if ((side == 0) == oursFirst) {
                unpacked += UnpackOurs(image, ours);
                oursSeconds += std::chrono::duration<double>(Clock::now() - start).count();
            } else {
                InflateZlib(image, listing, zlib);
                zlibSeconds += std::chrono::duration<double>(Clock::now() - start).count();
            }
        }
        oursFirst = !oursFirst;
    }
    if (unpacked < 0 || oursSeconds <= 0) {
        state.SkipWithError("the archive did not unpack");
        return;
    }
    const double megabytes = static_cast<double>(unpacked) / 1e6;
    state.counters["ours MB/s"] = megabytes / oursSeconds;
    state.counters["zlib MB/s"] = megabytes / zlibSeconds;
    state.counters["ratio"] = zlibSeconds / oursSeconds;
    state.counters["goal ratio"] = GoalRatio;
}
BENCHMARK(BM_UnpackArchive20MB)->Unit(benchmark::kMillisecond);

} // namespace
