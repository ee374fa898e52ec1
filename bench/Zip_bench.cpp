// Unpacking a 20 MB archive (MB/s of unpacked data), beside zlib's own raw inflate of the
// same entries: the difference is what listing, checking and CRC cost on top of inflate.

#include "core/Zip.h"

#include "platform/system/Files.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int EntryCount = 20;
constexpr size_t EntrySize = 1 << 20;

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

void BM_UnpackArchive20MB(benchmark::State& state) {
    const std::string& image = Archive();
    int64_t unpacked = 0;
    for (auto _ : state) {
        vel::TUnpackedZip zip(image, "");
        for (int32_t i = 0; i < zip.Count(); ++i) {
            const std::string bytes = zip.ReadEntry(i);
            unpacked += static_cast<int64_t>(bytes.size());
            benchmark::DoNotOptimize(bytes.data());
        }
    }
    state.SetBytesProcessed(unpacked);
}
BENCHMARK(BM_UnpackArchive20MB)->Unit(benchmark::kMillisecond);

void BM_ZlibInflateSameData(benchmark::State& state) {
    const std::string& image = Archive();
    const vel::TUnpackedZip zip(image, "");
    std::string out(EntrySize, '\0');
    int64_t unpacked = 0;
    for (auto _ : state) {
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
    }
    state.SetBytesProcessed(unpacked);
}
BENCHMARK(BM_ZlibInflateSameData)->Unit(benchmark::kMillisecond);

} // namespace
