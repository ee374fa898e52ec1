/*
 * Scales 24-bit bitmaps by weighted sums of source pixels, one axis at a time. CreateResized makes
 * the target and hands it to ResampleTo, which takes weight lists from Contributors, filters each
 * source row into an intermediate bitmap and then combines that bitmap's rows into the
 * destination. Both passes round to bytes through ToByte, and Sharpen may finally rework the
 * destination in place.
 */
#include "ui/Resample.h"

#include "ui/Bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vel {

// The curve goes below zero between 1 and 2. At 0 it gives 8/9 and at 1 it gives 1/18, so even a
// centre exactly on a source pixel blends in its neighbours.
float MitchellFilter(double x) {
    long double t = std::fabs(static_cast<long double>(x));
    long double v = 0;
    if (t < 1)
        v = (7 * t * t * t - 12 * t * t + 16.0L / 3) / 6;
    else if (t < 2)
        v = (-(7.0L / 3) * t * t * t + 12 * t * t - 20 * t + 32.0L / 3) / 6;
    return static_cast<float>(v);
}

namespace {

struct TContributor {
    int32_t Source;
    float Weight;
};
using TContributors = std::vector<std::vector<TContributor>>;

// For each destination index, the source indices and weights that make it up.
TContributors Contributors(int32_t sourceSize, int32_t destinationSize) {
    // The first and last pixels of both axes line up: 5 to 3 pixels gives a scale of 2/4 = 0.5 and
    // centres 0, 2 and 4. A single source pixel is handled apart, since sourceSize - 1 would then
    // be a zero divisor.
    double scale;
    if (sourceSize == 1)
        scale = double(destinationSize) / sourceSize;
    else
        scale = double(destinationSize - 1) / (sourceSize - 1);
    TContributors list(static_cast<size_t>(destinationSize));
    // A destination of one pixel from a larger source has a scale of 0: it takes the first
    // source pixel.
    if (scale <= 0) {
        for (auto& c : list)
            c.push_back({0, 1.0f});
        return list;
    }
    for (int32_t i = 0; i < destinationSize; ++i) {
        auto centre = static_cast<float>(i / scale);
        auto& c = list[static_cast<size_t>(i)];
        // An index of -1 mirrors to 1, while indices past the end stay at the last pixel. A source
        // may thus be listed twice, and its weights simply add up.
        auto add = [&](long long j, float w) {
            if (w == 0) return;
            auto index = static_cast<int32_t>(std::min<long long>(sourceSize - 1, std::llabs(j)));
            c.push_back({index, w});
        };
        if (scale >= 1) {
            c.reserve(5);
            for (long long j = static_cast<long long>(std::floor(centre - 2));
                 j <= static_cast<long long>(std::ceil(centre + 2)); ++j)
                add(j, MitchellFilter(centre - static_cast<double>(j)));
        } else {
            // Shrinking stretches the cubic by f so that no source pixel is skipped, and divides
            // the weights by f to keep their sum near 1. At scale 0.5, f is 2 and support 4, so
            // centre 2 looks at -2 to 6.
            double support = 2 / scale, f = 1 / scale;
            c.reserve(static_cast<size_t>(2 * support + 1));
            for (long long j = static_cast<long long>(std::floor(centre - support));
                 j <= static_cast<long long>(std::ceil(centre + support)); ++j)
                add(j,
                    static_cast<float>(MitchellFilter((centre - static_cast<double>(j)) / f) / f));
        }
    }
    return list;
}

// Negative filter weights can carry a sum outside 0 to 255, so it is clamped before the cast.
uint8_t ToByte(float v) {
    if (v > 255) return 255;
    if (v < 0) return 0;
    return static_cast<uint8_t>(std::nearbyint(v)); // halves to even
}

void Sharpen(TBitmap& bitmap) {
    int32_t w = bitmap.Width(), h = bitmap.Height();
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* p = bitmap.ScanLine(y);
        for (int32_t x = 0; x < w; ++x, p += 3)
            if (p[0] > 250 && p[1] > 250 && p[2] > 250) p[0] = p[1] = p[2] = 255;
    }
    // Rows are overwritten below, so the kernel has to read its neighbours from this copy.
    std::vector<uint8_t> copy(static_cast<size_t>(w) * h * 3);
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(&copy[static_cast<size_t>(y) * w * 3], bitmap.ScanLine(y),
                    static_cast<size_t>(w) * 3);
    // The weights add up to 16, so dividing by 16 leaves flat areas unchanged. A centre of 100
    // among eight neighbours of 80 gives (2800 - 960) / 16 = 115.
    static const int kernel[3][3] = {{-1, -2, -1}, {-2, 28, -2}, {-1, -2, -1}};
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* out = bitmap.ScanLine(y);
        for (int32_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                int centre = copy[(static_cast<size_t>(y) * w + x) * 3 + c];
                int sum = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int32_t ny = y + dy, nx = x + dx;
                        // Row 0 and column 0 never serve as neighbours.
                        bool counts = ny >= 1 && ny <= h - 1 && nx >= 1 && nx <= w - 1;
                        int v = counts ? copy[(static_cast<size_t>(ny) * w + nx) * 3 + c] : centre;
                        if (dx == 0 && dy == 0) v = centre;
                        sum += kernel[dy + 1][dx + 1] * v;
                    }
                out[3 * x + c] = static_cast<uint8_t>(std::clamp(sum / 16, 0, 255));
            }
    }
}

} // namespace

// At equal size only Assign runs: sharpen has no effect and the 24-bit check in ResampleTo is not
// reached.
std::unique_ptr<TBitmap> TBitmap::CreateResized(int32_t width, int32_t height, bool sharpen) const {
    auto result = std::make_unique<TBitmap>();
    if (width == Width() && height == Height()) {
        result->Assign(*this);
        return result;
    }
    result->SetPixelFormat(24);
    result->SetSize(width, height);
    ResampleTo(*result, sharpen);
    return result;
}

// The caller sizes the destination beforehand; its format is forced to 24 bits. A source of
// another depth throws before the destination is touched, and a zero side on either bitmap returns
// without drawing.
void TBitmap::ResampleTo(TBitmap& destination, bool sharpen) const {
    if (bits_ != 24) throw std::logic_error("resampling needs a 24-bit source");
    destination.SetPixelFormat(24);
    int32_t sw = Width(), sh = Height(), dw = destination.Width(), dh = destination.Height();
    if (sw == 0 || sh == 0 || dw == 0 || dh == 0) return;

    // Destination width by source height: scaling 100 x 50 to 40 x 20 makes this 40 x 50.
    TBitmap work;
    work.SetSize(dw, sh);
    {
        TContributors columns = Contributors(sw, dw);
        for (int32_t y = 0; y < sh; ++y) {
            const uint8_t* in = ScanLine(y);
            uint8_t* out = work.ScanLine(y);
            for (int32_t x = 0; x < dw; ++x) {
                float b = 0, g = 0, r = 0;
                for (const TContributor& c : columns[static_cast<size_t>(x)]) {
                    const uint8_t* p = in + 3 * static_cast<size_t>(c.Source);
                    b += c.Weight * p[0];
                    g += c.Weight * p[1];
                    r += c.Weight * p[2];
                }
                out[3 * x] = ToByte(b);
                out[3 * x + 1] = ToByte(g);
                out[3 * x + 2] = ToByte(r);
            }
        }
    }
    TContributors rows = Contributors(sh, dh);
    std::vector<const uint8_t*> workRows(static_cast<size_t>(sh));
    for (int32_t y = 0; y < sh; ++y)
        workRows[static_cast<size_t>(y)] = work.ScanLine(y);
    for (int32_t y = 0; y < dh; ++y) {
        uint8_t* out = destination.ScanLine(y);
        const auto& list = rows[static_cast<size_t>(y)];
        for (int32_t x = 0; x < dw; ++x) {
            float b = 0, g = 0, r = 0;
            for (const TContributor& c : list) {
                const uint8_t* p =
                    workRows[static_cast<size_t>(c.Source)] + 3 * static_cast<size_t>(x);
                b += c.Weight * p[0];
                g += c.Weight * p[1];
                r += c.Weight * p[2];
            }
            out[3 * x] = ToByte(b);
            out[3 * x + 1] = ToByte(g);
            out[3 * x + 2] = ToByte(r);
        }
    }
    if (sharpen) Sharpen(destination);
}

} // namespace vel
