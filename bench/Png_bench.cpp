// Decoding PNG pictures with our codec and with libpng, side by side on the same files, in
// megapixels per second. The files are written by libpng with its default filter choice, as
// most PNG files in the world are. Each iteration decodes the picture once with each
// decoder, so both see the same machine load; the goal is ours taking at most 1.5 times
// libpng's time.

#include "ui/Png.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Generates a noisy photo and a flat screenshot, encodes them with libpng into memory, and times
// two decoders on the same bytes. The picture struct carries pixels, colour type and palette from
// the generators to the encoder, which derives the row length from the pixel count. The libpng
// side reads and writes through callbacks that work on strings, so no disk access enters the
// times. The side-by-side loop keeps one clock total per decoder and turns them into rates and a
// ratio, which is compared with this limit.
constexpr double kGoalRatio = 1.5;
constexpr int kWidth = 1600, kHeight = 1200;

// The pixel buffer must hold exactly kWidth * kHeight pixels, with three bytes each for RGB or one
// for a palette index. Colors stays empty for RGB, and the encoder writes a palette only when it
// is not.
struct TPicture {
    int ColorType = PNG_COLOR_TYPE_RGB;
    std::vector<uint8_t> Pixels;   // rows of red, green, blue, or of palette indices
    std::vector<png_color> Colors; // the palette
};

// Smooth shapes with sensor noise: compresses about as badly as a photo does.
TPicture Photo() {
    TPicture p;
    p.Pixels.resize(size_t(kWidth) * kHeight * 3);
    uint32_t seed = 7;
    uint8_t* out = p.Pixels.data();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            seed = seed * 1103515245 + 12345;
            // Three bits give 0 to 7, shifted to -4 to 3. One value serves all three channels of a
            // pixel, so the noise changes brightness more than hue.
            const int noise = int((seed >> 16) & 7) - 4;
            // Both waves are scaled to 0 to 1, so the first channel runs from 40 to 190 before
            // noise and from 36 to 193 after it.
            const double sky = 0.5 + 0.5 * std::sin(x / 170.0 + y / 230.0);
            const double hill = 0.5 + 0.5 * std::sin(x * y / 90000.0);
            auto channel = [&](double v) {
                return static_cast<uint8_t>(std::clamp(int(v) + noise, 0, 255));
            };
            *out++ = channel(40 + 150 * sky);
            *out++ = channel(60 + 120 * hill);
            *out++ = channel(90 + 100 * sky * hill);
        }
    return p;
}

// A desktop: flat windows with title bars, lines of text-like marks and small icons, in a
// palette of a few dozen colours. Stored as indices, or expanded to RGB.
TPicture Screenshot(bool palette) {
    TPicture p;
    // The order matters, since the drawing below uses positions as colours: 0 is the background, 1
    // the window body, 2 to 5 the text marks, 6 and 7 the title bar and 8 to 11 the icons.
    p.Colors = {{236, 236, 236}, {255, 255, 255}, {30, 30, 30},   {90, 90, 90},
                {150, 150, 150}, {200, 200, 200}, {40, 90, 170},  {60, 120, 210},
                {220, 60, 50},   {60, 170, 80},   {240, 190, 40}, {120, 60, 160}};
    std::vector<uint8_t> index(size_t(kWidth) * kHeight, 0);
    // Fills a half-open rectangle clipped to the picture: x1 and y1 are not painted, and a width
    // that clips to nothing becomes 0 instead of a huge size_t. For example, fill(40, 30, 900, 58,
    // 6) sets 28 rows of 860 bytes.
    auto fill = [&](int x0, int y0, int x1, int y1, uint8_t c) {
        for (int y = std::max(0, y0); y < std::min(kHeight, y1); ++y)
            std::memset(&index[size_t(y) * kWidth + std::max(0, x0)], c,
                        size_t(std::max(0, std::min(kWidth, x1) - std::max(0, x0))));
    };
    uint32_t seed = 11;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245 + 12345;
        return (seed >> 16) % n;
    };
    // Left, top, right, bottom. The windows must lie inside the picture because the text marks
    // write to the index directly, without the clipping in fill. Later windows paint over earlier
    // ones.
    const int windows[][4] = {{40, 30, 900, 700}, {500, 350, 1550, 1150}, {60, 760, 460, 1180}};
    for (const auto& w : windows) {
        // Painted one pixel larger on each side, then covered by the body, which leaves a
        // one-pixel frame.
        fill(w[0] - 1, w[1] - 1, w[2] + 1, w[3] + 1, 3);
        fill(w[0], w[1], w[2], w[3], 1);
        fill(w[0], w[1], w[2], w[1] + 28, 6);
        fill(w[2] - 80, w[1] + 6, w[2] - 8, w[1] + 22, 7);
        // Marks are 12 rows high at a pitch of 18, leaving 6 blank rows between lines. The first
        // window starts its lines at 30 + 44 = 74.
        for (int line = w[1] + 44; line + 14 < w[3]; line += 18) {
            int x = w[0] + 12;
            while (x < w[2] - 60) {
                // Words are 10 to 69 pixels wide. One starting near the right edge is cut 12
                // pixels before it by the loop limit below.
                const int word = 10 + int(next(60));
                for (int gx = x; gx < std::min(x + word, w[2] - 12); ++gx)
                    for (int gy = line; gy < line + 12; ++gy)
                        if (next(5) == 0) index[size_t(gy) * kWidth + gx] = uint8_t(2 + next(4));
                x += word + 6;
            }
        }
        for (int icon = 0; icon < 6; ++icon)
            fill(w[0] + 12 + icon * 24, w[1] + 6, w[0] + 28 + icon * 24, w[1] + 22,
                 uint8_t(8 + icon % 4));
    }
    p.ColorType = palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB;
    // The palette form hands over one byte per pixel, 1,920,000 in all. The RGB form looks up each
    // index and stores three bytes, 5,760,000 in all.
    if (palette) {
        p.Pixels = std::move(index);
        return p;
    }
    p.Pixels.reserve(index.size() * 3);
    for (uint8_t i : index) {
        p.Pixels.push_back(p.Colors[i].red);
        p.Pixels.push_back(p.Colors[i].green);
        p.Pixels.push_back(p.Colors[i].blue);
    }
    // Emptied so that the encoder writes no palette chunk for the RGB form.
    p.Colors.clear();
    return p;
}

// libpng calls this repeatedly with successive pieces of the file, so each one is appended to the
// string registered as its I/O pointer.
void AppendToString(png_structp png, png_bytep data, size_t size) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), size);
}

std::string EncodeWithLibpng(const TPicture& picture) {
    std::string file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng cannot write the picture");
    }
    png_set_write_fn(png, &file, AppendToString, nullptr);
    png_set_IHDR(png, info, kWidth, kHeight, 8, picture.ColorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!picture.Colors.empty())
        png_set_PLTE(png, info, picture.Colors.data(), static_cast<int>(picture.Colors.size()));
    // 4800 bytes for RGB and 1600 for palette indices, which the 8-bit depth stores one per byte.
    const size_t rowBytes = picture.Pixels.size() / kHeight;
    std::vector<png_bytep> rows(kHeight);
    for (int y = 0; y < kHeight; ++y)
        rows[y] = const_cast<png_bytep>(picture.Pixels.data() + y * rowBytes);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return file;
}

// A read position in a string it does not own; the string must outlive the decoding. At never
// exceeds the file size, which keeps the subtraction in the callback from wrapping.
struct TMemoryReader {
    const std::string* File;
    size_t At = 0;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t size) {
    auto* reader = static_cast<TMemoryReader*>(png_get_io_ptr(png));
    // Compares with what is left: at position 96 of a 100-byte file, a request for 8 bytes fails
    // because only 4 remain. png_error does not return, so the copy is not reached.
    if (size > reader->File->size() - reader->At) png_error(png, "file ends early");
    std::memcpy(out, reader->File->data() + reader->At, size);
    reader->At += size;
}

// libpng's part of the work ours does: the same pixel formats (blue, green, red for RGB,
// indices for palettes) into one freshly allocated bitmap.
void DecodeWithLibpng(const std::string& file, std::vector<uint8_t>& pixels) {
    TMemoryReader reader{&file};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw std::runtime_error("libpng cannot read the picture");
    }
    png_set_read_fn(png, &reader, ReadFromMemory);
    png_read_info(png, info);
    png_set_bgr(png);
    // Must follow the transformation request and precede png_get_rowbytes, so that the row size
    // describes the converted output.
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    const uint32_t height = png_get_image_height(png, info);
    pixels.assign(rowBytes * height, 0);
    std::vector<png_bytep> rows(height);
    for (uint32_t y = 0; y < height; ++y)
        rows[y] = pixels.data() + y * rowBytes;
    png_read_image(png, rows.data());
    // Reads the chunks after the pixels up to the end of the file; the null info discards their
    // contents.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
}

// The library's own time covers both decoders together, so only the counters set below separate
// them.
void DecodeSideBySide(benchmark::State& state, const std::string& file) {
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    using TClock = std::chrono::steady_clock;
    TClock::duration ours{}, theirs{};
    std::vector<uint8_t> libpngPixels;
    for (auto _ : state) {
        const auto start = TClock::now();
        vel::TPNGImage image;
        image.LoadFromStream(bytes);
        benchmark::DoNotOptimize(image.ScanLine(0));
        const auto middle = TClock::now();
        DecodeWithLibpng(file, libpngPixels);
        benchmark::DoNotOptimize(libpngPixels.data());
        // The image is destroyed at the end of the iteration, after this reading, so its release
        // counts for neither decoder.
        theirs += TClock::now() - middle;
        ours += middle - start;
    }
    const double megapixels = double(kWidth) * kHeight / 1e6 * double(state.iterations());
    const double oursSeconds = std::chrono::duration<double>(ours).count();
    const double theirSeconds = std::chrono::duration<double>(theirs).count();
    // Below 1 means our decoder is faster. Three seconds against two gives 1.5, which still meets
    // the goal.
    const double ratio = oursSeconds / theirSeconds;
    state.counters["ours_MP/s"] = megapixels / oursSeconds;
    state.counters["libpng_MP/s"] = megapixels / theirSeconds;
    state.counters["time_vs_libpng"] = ratio;
    state.counters["goal_at_most"] = kGoalRatio;
    state.SetLabel(std::to_string(file.size() / 1024) + " KB file, goal " +
                   (ratio <= kGoalRatio ? "met" : "MISSED"));
}

void BM_PngPhotoRgb(benchmark::State& state) {
    // Static, because the library may call this function several times while it settles the
    // iteration count; the picture is then generated and encoded only once.
    static const std::string file = EncodeWithLibpng(Photo());
    DecodeSideBySide(state, file);
}
void BM_PngScreenshotRgb(benchmark::State& state) {
    static const std::string file = EncodeWithLibpng(Screenshot(false));
    DecodeSideBySide(state, file);
}
void BM_PngScreenshotPalette(benchmark::State& state) {
    static const std::string file = EncodeWithLibpng(Screenshot(true));
    DecodeSideBySide(state, file);
}

} // namespace

BENCHMARK(BM_PngPhotoRgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngScreenshotRgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngScreenshotPalette)->Unit(benchmark::kMillisecond);
