/*
 * Turns stored device-independent bitmaps into 32-bit top-down pixels, and a pixel buffer back
 * into a 24-bit bitmap. DecodePackedDib finds where the pixel data begins and passes the two
 * halves to DecodeDib, which checks the header, builds a palette and expands the rows, going
 * through DecodeRle for run-length data. A header it can't use gives nullopt, while a short colour
 * table or short pixel data still gives a full-sized picture with defaults in the gaps. EncodeDib
 * goes the other way and shares no state with the decoders.
 */
#include "platform/gdi/MetafileDib.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vel::gdi::metafile {

namespace {

constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6;

// Where a channel sits in a bit mask, to widen it to eight bits.
struct TChannel {
    uint32_t Mask = 0;
    int Shift = 0;
    int Bits = 0;
    explicit TChannel(uint32_t mask) : Mask(mask) {
        // An absent channel keeps Shift at 0; countr_zero(0) is 32, and shifting a 32-bit value by
        // that is undefined.
        if (!mask) return;
        Shift = std::countr_zero(mask);
        Bits = std::min(8, std::popcount(mask >> Shift));
    }
    // Scales by the mask's own maximum and rounds to nearest, so full scale always becomes 255.
    // With mask 0x7C00 the maximum is 31, and a stored 16 gives (16 * 255 + 15) / 31 = 132. The
    // product is 64-bit because a wide mask would overflow 32 bits.
    uint8_t Of(uint32_t value) const {
        if (!Mask) return 0;
        const uint32_t v = (value & Mask) >> Shift;
        const uint32_t max = (Mask >> Shift);
        return max ? uint8_t((uint64_t(v) * 255 + max / 2) / max) : 0;
    }
};

// Runs of an RLE8 or RLE4 bitmap into palette indexes, bottom row first as stored. Codes
// that would write outside the bitmap end the decoding.
void DecodeRle(std::span<const uint8_t> bits, bool four, int32_t width, int32_t height,
               std::vector<uint8_t>& indexes) {
    int64_t x = 0, y = 0;
    size_t i = 0;
    // A pixel beyond the right edge is dropped but still advances x, so nothing wraps onto the
    // next row; only an end-of-line code resets x.
    auto put = [&](uint8_t index) {
        if (x >= 0 && x < width && y >= 0 && y < height)
            indexes[static_cast<size_t>(y) * width + x] = index;
        ++x;
    };
    while (i + 1 < bits.size() && y < height) {
        const uint8_t count = bits[i], code = bits[i + 1];
        i += 2;
        if (count > 0) {
            // In RLE4 the code byte holds two alternating indexes, high nibble first: count 5 with
            // code 0x3A writes 3, A, 3, A, 3.
            for (int k = 0; k < count; ++k)
                put(four ? ((k & 1) ? code & 0x0F : code >> 4) : code);
        } else if (code == 0) {
            x = 0;
            ++y;
        } else if (code == 1) {
            return;
        } else if (code == 2) {
            // A delta moves the position without writing, so the skipped pixels keep the index the
            // caller filled in. Moving y to height or beyond ends the loop.
            if (i + 1 >= bits.size()) return;
            x += bits[i];
            y += bits[i + 1];
            i += 2;
        } else {
            // An absolute run, padded to a whole 16-bit word.
            const size_t bytes = four ? (code + 1) / 2 : code;
            // A run cut short by the end of the data is dropped whole, which keeps the reads below
            // inside bits.
            if (bits.size() - i < bytes) return;
            for (int k = 0; k < code; ++k) {
                const uint8_t b = bits[i + (four ? k / 2 : k)];
                put(four ? ((k & 1) ? b & 0x0F : b >> 4) : b);
            }
            // Skips the padding as well: an RLE4 run of 5 pixels takes 3 bytes and advances i by
            // 4.
            i += (bytes + 1) & ~size_t(1);
        }
    }
}

} // namespace

float F32(std::span<const uint8_t> d, size_t off) {
    const uint32_t bits = U32(d, off);
    float f = 0;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void TDib::MirrorX() {
    // Reversing whole 32-bit words keeps the channel order within each pixel.
    auto* words = reinterpret_cast<uint32_t*>(Pixels.data());
    for (int32_t y = 0; y < Height; ++y)
        std::reverse(words + static_cast<size_t>(y) * Width,
                     words + static_cast<size_t>(y + 1) * Width);
}

void TDib::MirrorY() {
    const size_t stride = static_cast<size_t>(Width) * 4;
    // Stops at half the height, or the rows would be swapped back. With 5 rows, 0 and 4 then 1 and
    // 3 trade places and row 2 stays.
    for (int32_t y = 0; y < Height / 2; ++y)
        std::swap_ranges(Pixels.begin() + y * stride, Pixels.begin() + (y + 1) * stride,
                         Pixels.begin() + (Height - 1 - y) * stride);
}

std::optional<TDib> DecodeDib(std::span<const uint8_t> info, std::span<const uint8_t> bits,
                              bool paletteIndexes) {
    const uint32_t headerSize = U32(info, 0);
    if (headerSize < 12 || headerSize > info.size()) return std::nullopt;
    int64_t width = 0, height = 0;
    uint32_t bitCount = 0, compression = kBiRgb, colorsUsed = 0;
    size_t entrySize = 4;
    uint32_t masks[4] = {0, 0, 0, 0};
    size_t tableOffset = headerSize;
    if (headerSize == 12) {
        width = U16(info, 4);
        height = U16(info, 6);
        bitCount = U16(info, 10);
        entrySize = 3;
    } else if (headerSize >= 40) {
        width = I32(info, 4);
        height = I32(info, 8);
        bitCount = U16(info, 14);
        compression = U32(info, 16);
        colorsUsed = U32(info, 32);
        // With three masks the alpha mask stays 0 and the pixels come out opaque.
        if (compression == kBiBitfields || compression == kBiAlphaBitfields) {
            const int count = compression == kBiAlphaBitfields ? 4 : 3;
            // The masks sit inside the longer headers and follow the 40-byte one.
            const size_t at = headerSize >= 52 ? 40 : headerSize;
            if (info.size() < at + 4 * count) return std::nullopt;
            for (int k = 0; k < count; ++k)
                masks[k] = U32(info, at + 4 * k);
            // Masks that follow a short header push the colour table back by their own size.
            if (headerSize < 52) tableOffset += 4 * count;
        }
    } else {
        return std::nullopt;
    }
    const bool topDown = height < 0;
    // The sign only tells the row order. Height is 64-bit here, so negating even the lowest 32-bit
    // value can't overflow.
    height = topDown ? -height : height;
    if (width <= 0 || height <= 0 || width * height > kMaxDibPixels) return std::nullopt;
    // The row loop relies on this check: its default case takes whatever remains to be 16 or 32
    // bits.
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
        bitCount != 32)
        return std::nullopt;
    if (compression == kBiRle8 && bitCount != 8) return std::nullopt;
    if (compression == kBiRle4 && bitCount != 4) return std::nullopt;
    if (compression != kBiRgb && compression != kBiRle8 && compression != kBiRle4 &&
        compression != kBiBitfields && compression != kBiAlphaBitfields)
        return std::nullopt;

    // The colour table: as many entries as bitCount allows unless fewer are said to be used.
    uint32_t palette[256];
    const uint32_t maxEntries = bitCount <= 8 ? 1u << bitCount : 0;
    uint32_t entries = maxEntries;
    // A count of zero, or one larger than the depth allows, means the full table.
    if (colorsUsed && colorsUsed < maxEntries) entries = colorsUsed;
    if (paletteIndexes) entrySize = 2;
    // All 256 entries start opaque black, so an index past a short or cut-off table still reads a
    // defined colour.
    for (uint32_t k = 0; k < 256; ++k)
        palette[k] = 0xFF000000u;
    for (uint32_t k = 0; k < entries; ++k) {
        const size_t at = tableOffset + k * entrySize;
        if (info.size() < at + entrySize) break;
        if (paletteIndexes) {
            // The table holds 16-bit palette indexes instead of colours here, and they are spread
            // over a grey ramp: with 16 entries, index 5 becomes 5 * 255 / 15 = 85.
            const uint32_t level = maxEntries > 1 ? U16(info, at) * 255 / (maxEntries - 1) : 0;
            const uint32_t g = std::min<uint32_t>(255, level);
            palette[k] = 0xFF000000u | (g << 16) | (g << 8) | g;
        } else {
            palette[k] = 0xFF000000u | info[at] | (info[at + 1] << 8) | (info[at + 2] << 16);
        }
    }

    TDib dib;
    dib.Width = static_cast<int32_t>(width);
    dib.Height = static_cast<int32_t>(height);
    dib.Monochrome = bitCount == 1;
    // Rows that the pixel data doesn't reach stay opaque white.
    dib.Pixels.assign(static_cast<size_t>(width * height) * 4, 0xFF);
    auto* out = reinterpret_cast<uint32_t*>(dib.Pixels.data());
    auto rowOut = [&](int64_t storedRow) {
        const int64_t y = topDown ? storedRow : height - 1 - storedRow;
        return out + static_cast<size_t>(y * width);
    };

    if (compression == kBiRle8 || compression == kBiRle4) {
        // Pixels the runs never write keep index 0 and so take the first palette colour.
        std::vector<uint8_t> indexes(static_cast<size_t>(width * height), 0);
        DecodeRle(bits, compression == kBiRle4, dib.Width, dib.Height, indexes);
        for (int64_t r = 0; r < height; ++r) {
            uint32_t* row = rowOut(r);
            for (int64_t x = 0; x < width; ++x)
                row[x] = palette[indexes[static_cast<size_t>(r * width + x)]];
        }
        return dib;
    }

    // Rows are padded to 4 bytes: 5 pixels of 24 bits need 15 bytes and take 16.
    const size_t stride = static_cast<size_t>(((width * bitCount + 31) / 32) * 4);
    // Only rows wholly present are decoded, so the loop needs no further bounds checks on its
    // input.
    const int64_t rows = std::min<int64_t>(height, stride ? bits.size() / stride : 0);
    if (compression == kBiRgb) {
        // Uncompressed 16-bit pixels have five bits a channel, with the top bit ignored.
        if (bitCount == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
        if (bitCount == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    }
    const TChannel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
    const bool plain32 = bitCount == 32 && compression == kBiRgb;
    for (int64_t r = 0; r < rows; ++r) {
        const uint8_t* in = bits.data() + static_cast<size_t>(r) * stride;
        uint32_t* row = rowOut(r);
        for (int64_t x = 0; x < width; ++x) {
            switch (bitCount) {
            case 1:
                // The leftmost pixel is the highest bit: x = 10 reads bit 5 of byte 1.
                row[x] = palette[(in[x / 8] >> (7 - x % 8)) & 1];
                break;
            case 4:
                row[x] = palette[(in[x / 2] >> ((x & 1) ? 0 : 4)) & 0x0F];
                break;
            case 8:
                row[x] = palette[in[x]];
                break;
            case 24: {
                const uint8_t* p = in + x * 3;
                row[x] = 0xFF000000u | p[0] | (p[1] << 8) | (p[2] << 16);
                break;
            }
            default: {
                const uint8_t* p = in + x * (bitCount / 8);
                const uint32_t v =
                    bitCount == 16
                        ? uint32_t(p[0] | (p[1] << 8))
                        : uint32_t(p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24));
                // Plain 32-bit pixels keep their top byte as alpha exactly as stored, even if it
                // is zero.
                const uint32_t a = plain32 ? (v >> 24) : alpha.Mask ? alpha.Of(v) : 255;
                row[x] = (a << 24) | (uint32_t(red.Of(v)) << 16) | (uint32_t(green.Of(v)) << 8) |
                         blue.Of(v);
                break;
            }
            }
        }
    }
    return dib;
}

// Computes the size of the masks and colour table from the header alone, since the pixels follow
// directly. A 40-byte header with 4 bits a pixel and no used count has 16 entries of 4 bytes, so
// pixels start at 104.
std::optional<TDib> DecodePackedDib(std::span<const uint8_t> packed, bool paletteIndexes) {
    const uint32_t headerSize = U32(packed, 0);
    if (headerSize < 12 || headerSize > packed.size()) return std::nullopt;
    size_t table = 0;
    if (headerSize == 12) {
        const uint32_t bitCount = U16(packed, 10);
        table = bitCount <= 8 ? (size_t(1) << bitCount) * (paletteIndexes ? 2 : 3) : 0;
    } else {
        const uint32_t bitCount = U16(packed, 14);
        const uint32_t compression = U32(packed, 16);
        const uint32_t used = U32(packed, 32);
        size_t entries = bitCount <= 8 ? (size_t(1) << bitCount) : 0;
        // Depths above 8 bits may carry a table too; DecodeDib doesn't read it, but it must be
        // stepped over.
        if (used) entries = std::min<size_t>(used, bitCount <= 8 ? entries : 256);
        table = entries * (paletteIndexes ? 2 : 4);
        if (headerSize < 52 && compression == kBiBitfields) table += 12;
        if (headerSize < 52 && compression == kBiAlphaBitfields) table += 16;
    }
    const size_t bitsAt = headerSize + table;
    if (bitsAt > packed.size()) return std::nullopt;
    // The first part ends exactly at the pixels, so a table read can't run into them.
    return DecodeDib(packed.first(bitsAt), packed.subspan(bitsAt), paletteIndexes);
}

TEncodedDib EncodeDib(const TPixelBuffer& source) {
    TEncodedDib dib;
    const int32_t width = std::max(0, source.Width), height = std::max(0, source.Height);
    const uint32_t stride = ((uint32_t(width) * 24 + 31) / 32) * 4;
    auto put32 = [&](uint32_t v) {
        for (int k = 0; k < 4; ++k)
            dib.Header.push_back(uint8_t(v >> (8 * k)));
    };
    auto put16 = [&](uint16_t v) {
        dib.Header.push_back(uint8_t(v));
        dib.Header.push_back(uint8_t(v >> 8));
    };
    // The fields are appended in the order of the 40-byte header, so these calls can't be
    // rearranged. The positive height declares bottom-up rows, which the copy loop must match.
    put32(40);
    put32(uint32_t(width));
    put32(uint32_t(height));
    put16(1);
    put16(24);
    put32(kBiRgb);
    put32(stride * uint32_t(height));
    put32(3780); // 96 pixels an inch, in pixels a metre
    put32(3780);
    put32(0);
    put32(0);
    dib.Bits.assign(static_cast<size_t>(stride) * height, 0);
    // A missing buffer or another depth gives a black bitmap of the requested size.
    if (!source.Data || (source.BitsPerPixel != 24 && source.BitsPerPixel != 32)) return dib;
    const int bytes = source.BitsPerPixel / 8;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = source.Data + static_cast<ptrdiff_t>(y) * source.Stride;
        uint8_t* out = dib.Bits.data() + static_cast<size_t>(height - 1 - y) * stride;
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = in + x * bytes;
            // Copies the three colour bytes in their existing order and leaves out the fourth of a
            // 32-bit source; row padding stays zero.
            std::memcpy(out + x * 3, p, 3);
        }
    }
    return dib;
}

} // namespace vel::gdi::metafile
