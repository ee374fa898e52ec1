/*
 * Decodes the base image of a Photo CD pack into a 24-bit bitmap. The loader checks the length
 * once for the whole image, then walks the data in pairs of rows that share their colour samples,
 * converts each pixel through Channel and places it upright or turned. The result is built in a
 * local bitmap and assigned at the end.
 */
#include "ui/PhotoCd.h"

#include <algorithm>
#include <cmath>

namespace vel {

namespace {
// Byte offset of the base image from the start of the stream.
constexpr size_t kBaseImage = 0x30000;
// Two full rows of 768 brightness bytes, then two colour rows of 384 bytes each: 2304 bytes for
// two picture rows.
constexpr size_t kRowPair = 768 * 2 + 384 * 2;

// Clamps before the cast, because converting a double outside the range of uint8_t is undefined;
// 256.2 gives 255 and -3.0 gives 0.
uint8_t Channel(double v) {
    return static_cast<uint8_t>(std::clamp(std::nearbyint(v), 0.0, 255.0)); // halves to even
}
} // namespace

// The length check asks for 196608 + 256 x 2304 = 786432 bytes, which covers each offset used
// below, the header byte at 72 included, so the loops need no checks of their own. Longer streams
// are accepted and the rest is ignored.
void TPCDImage::LoadFromStream(std::span<const uint8_t> stream) {
    // The whole base image must be there: a short file is not read past its end.
    if (stream.size() < kBaseImage + 256 * kRowPair) throw EPictureError("PCD: file too short");
    // Only the low six bits count; a value other than 8 there is treated as portrait.
    bool landscape = (stream[72] & 0x3F) == 8;
    TBitmap result;
    result.SetPixelFormat(24);
    result.SetSize(landscape ? 768 : 512, landscape ? 512 : 768);
    // The samples are stored as 768-wide rows in both orientations, so the loops are the same and
    // only the target position differs.
    for (int k = 0; k < 256; ++k) {
        const uint8_t* pair = stream.data() + kBaseImage + k * kRowPair;
        const uint8_t* c1s = pair + 1536;
        const uint8_t* c2s = c1s + 384;
        for (int x = 0; x < 768; ++x) {
            // One colour sample serves a block of 2 x 2 pixels: x / 2 shares it between
            // neighbours, and the loop over half shares it between the two rows. The subtracted
            // values are the neutral points, where a sample adds no colour.
            double c1 = c1s[x / 2] - 156.0, c2 = c2s[x / 2] - 137.0;
            for (int half = 0; half < 2; ++half) {
                // With neutral colour samples (156 and 137) a brightness byte of 100 gives
                // 140.7488, so all three channels become 141; from 182 upwards the result passes
                // 255 and is clamped.
                double y = 1.407488 * pair[half * 768 + x];
                TRGB color =
                    MakeRGB(Channel(y + 1.3230336 * c2), Channel(y - 0.3954176 * c1 - 0.67392 * c2),
                            Channel(y + 2.0360448 * c1));
                // In portrait a stored row becomes a column read from the bottom up, a quarter
                // turn anticlockwise: sample 0 of row 0 lands at (0, 767) and sample 767 at (0,
                // 0).
                if (landscape)
                    result.SetPixel(x, 2 * k + half, color);
                else
                    result.SetPixel(2 * k + half, 767 - x, color);
            }
        }
    }
    // Handing the bitmap over last means an exception thrown earlier leaves the current picture as
    // it was.
    Assign(result);
}

} // namespace vel
