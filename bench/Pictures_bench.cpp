// Decoding PNG and JPEG and resampling, in megapixels per second; and a picture file taken
// into a document as the readers take each picture of a file they open (what a document with
// many pictures costs to load per picture, before any of them is painted).
#include "bench/EngineSetup.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "ui/Bitmap.h"
#include "ui/Jpeg.h"
#include "ui/Png.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Builds synthetic 1600 x 1200 pictures and times three kinds of work on them. The decoding
// benchmarks encode a generated picture once into a string and then decode that string in each
// iteration. The resampling benchmark scales the unencoded bitmap. The document benchmarks write
// the encoded bytes to a temporary file and load it through the document. Setup stays outside the
// timed loops, and the generator starts from a fixed seed, so runs work on the same pixels.
vel::TBitmap Photo(int w, int h) {
    vel::TBitmap b;
    b.SetSize(w, h);
    uint32_t seed = 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The unsigned product wraps modulo 2^32. The noise comes from bits 16 to 19, giving 0
            // to 15, because the lowest bits of such a generator repeat after very few steps.
            seed = seed * 1103515245 + 12345;
            auto noise = static_cast<uint8_t>((seed >> 16) & 15);
            b.SetPixel(x, y,
                       vel::MakeRGB(uint8_t(x * 255 / w + noise), uint8_t(y * 255 / h),
                                    uint8_t((x + y) / 4 + noise)));
        }
    return b;
}

template <typename T> std::string Encoded(int w, int h) {
    T image;
    image.Assign(Photo(w, h));
    std::string bytes;
    image.SaveToStream(bytes);
    return bytes;
}

template <typename T> void Decode(benchmark::State& state) {
    const int w = 1600, h = 1200;
    std::string bytes = Encoded<T>(w, h);
    for (auto _ : state) {
        // A new image in each iteration puts its construction and destruction in the measured time
        // along with the decoding.
        T image;
        image.LoadFromStream(
            std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        benchmark::DoNotOptimize(image.ScanLine(0));
    }
    // One iteration counts 1600 * 1200 / 1e6 = 1.92 megapixels, and kIsRate divides the total by
    // the elapsed time.
    state.counters["MP/s"] =
        benchmark::Counter(double(w) * h / 1e6 * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_PngDecode(benchmark::State& state) {
    Decode<vel::TPNGImage>(state);
}
void BM_JpegDecode(benchmark::State& state) {
    Decode<vel::TJPEGImage>(state);
}

void BM_Resample(benchmark::State& state) {
    vel::TBitmap source = Photo(1600, 1200);
    // Keeps the 4:3 shape of the source: a width of 400 gives 300 rows, 2400 gives 1800.
    const int w = static_cast<int>(state.range(0)), h = w * 3 / 4;
    for (auto _ : state) {
        auto resized = source.CreateResized(w, h, state.range(1) != 0);
        benchmark::DoNotOptimize(resized->ScanLine(0));
    }
    // Counted in destination megapixels.
    state.counters["MP/s"] =
        benchmark::Counter(double(w) * h / 1e6 * state.iterations(), benchmark::Counter::kIsRate);
}

// The picture of a document a reader opens: 1600 x 1200 pixels, laid out at its size.
template <typename T> void IntoDocument(benchmark::State& state, const char* extension) {
    vel::EnsureLayoutReady();
    const std::string bytes = Encoded<T>(1600, 1200);
    // The process id keeps benchmark processes running at the same time from overwriting each
    // other's file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("velmoran-picture-" + std::to_string(getpid()) + extension))
                                 .string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the first load.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    vel::TDoc doc;
    for (auto _ : state) {
        // Each loaded picture is removed again, so the document does not gain one per iteration;
        // the removal is timed too.
        vel::TDocPicture* picture = doc.LoadPictureFile(path, 10, 1);
        if (!picture)
            state.SkipWithError("the picture did not load");
        else
            doc.RemoveObject(picture);
    }
    std::remove(path.c_str());
}

void BM_PngIntoDocument(benchmark::State& state) {
    IntoDocument<vel::TPNGImage>(state, ".png");
}
void BM_JpegIntoDocument(benchmark::State& state) {
    IntoDocument<vel::TJPEGImage>(state, ".jpg");
}

} // namespace

BENCHMARK(BM_PngIntoDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegIntoDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resample)
    ->Args({400, 0})
    ->Args({2400, 0})
    ->Args({200, 1})
    ->Unit(benchmark::kMillisecond);
