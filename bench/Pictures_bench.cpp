// Decoding PNG and JPEG and resampling, in megapixels per second.
#include "ui/Bitmap.h"
#include "ui/Jpeg.h"
#include "ui/Png.h"

#include <benchmark/benchmark.h>

namespace {

vel::TBitmap Photo(int w, int h) {
    vel::TBitmap b;
    b.SetSize(w, h);
    uint32_t seed = 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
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
        T image;
        image.LoadFromStream(
            std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        benchmark::DoNotOptimize(image.ScanLine(0));
    }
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
    const int w = static_cast<int>(state.range(0)), h = w * 3 / 4;
    for (auto _ : state) {
        auto resized = source.CreateResized(w, h, state.range(1) != 0);
        benchmark::DoNotOptimize(resized->ScanLine(0));
    }
    // Counted in destination megapixels.
    state.counters["MP/s"] =
        benchmark::Counter(double(w) * h / 1e6 * state.iterations(), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_PngDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resample)
    ->Args({400, 0})
    ->Args({2400, 0})
    ->Args({200, 1})
    ->Unit(benchmark::kMillisecond);
