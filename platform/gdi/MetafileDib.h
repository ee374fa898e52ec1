#pragma once
// Device-independent bitmaps as metafiles carry them: an info header (core, 40-byte or one of
// its longer successors), bit masks, a colour table and the rows. Internal to the metafile
// player and recorder.

#include "platform/gdi/Canvas.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vel::gdi::metafile {

// More pixels than this in one bitmap is taken for damage, not a picture.
inline constexpr int64_t kMaxDibPixels = int64_t(1) << 25;

// Little-endian reads that answer 0 outside the data, so that a short record reads as
// zeros instead of past its end; callers check sizes where a zero would mislead.
inline uint16_t U16(std::span<const uint8_t> d, size_t off) {
    return off <= d.size() && d.size() - off >= 2 ? uint16_t(d[off] | (d[off + 1] << 8)) : 0;
}
inline int16_t I16(std::span<const uint8_t> d, size_t off) {
    return static_cast<int16_t>(U16(d, off));
}
inline uint32_t U32(std::span<const uint8_t> d, size_t off) {
    return off <= d.size() && d.size() - off >= 4
               ? uint32_t(d[off]) | (uint32_t(d[off + 1]) << 8) | (uint32_t(d[off + 2]) << 16) |
                     (uint32_t(d[off + 3]) << 24)
               : 0;
}
inline int32_t I32(std::span<const uint8_t> d, size_t off) {
    return static_cast<int32_t>(U32(d, off));
}
float F32(std::span<const uint8_t> d, size_t off);
// The part of d from off of length len, or empty when it does not lie inside d.
inline std::span<const uint8_t> Slice(std::span<const uint8_t> d, size_t off, size_t len) {
    if (off > d.size() || d.size() - off < len) return {};
    return d.subspan(off, len);
}

// Decoded rows: 32-bit BGRA, top row first, Width * 4 bytes a row. The fourth byte is the
// stored alpha of 32-bit bitmaps and 255 elsewhere.
struct TDib {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint8_t> Pixels;
    bool Monochrome = false; // one bit a pixel: brushes and blits colour it themselves

    TPixelBuffer Buffer(bool useAlpha = false) const {
        return {Pixels.data(), Width, Height, Width * 4, 32, useAlpha};
    }
    void MirrorX();
    void MirrorY();
};

// Decodes the header and colour table at info and the rows at bits. Palette indexes
// (the DIB_PAL_COLORS usage) read as grey levels, as no logical palette is kept. Rows
// missing at the end of bits stay white; nullopt when the header is unusable.
std::optional<TDib> DecodeDib(std::span<const uint8_t> info, std::span<const uint8_t> bits,
                              bool paletteIndexes = false);
// A packed DIB: header, colour table and rows one after the other.
std::optional<TDib> DecodePackedDib(std::span<const uint8_t> packed, bool paletteIndexes = false);

// A 24-bit bottom-up DIB of a picture: the 40-byte header and, separately, the rows.
struct TEncodedDib {
    std::vector<uint8_t> Header;
    std::vector<uint8_t> Bits;
};
TEncodedDib EncodeDib(const TPixelBuffer& source);

} // namespace vel::gdi::metafile
