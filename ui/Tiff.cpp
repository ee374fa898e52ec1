/*
 * Reads TIFF pictures into a local bitmap and writes the current one as a single-strip, LZW-coded
 * RGB file. Loading follows the directory chain, gathers the tags of the last readable directory
 * into a TImageInfo, and checks that the strips or tiles could hold the picture before the bitmap
 * is sized. A row decoder then unpacks each strip or tile row by row, and TRowConverter turns the
 * rows into pixels, except for separate colour planes, which the loader merges itself. The picture
 * is replaced at the very end, so an exception while loading leaves the old one in place.
 */
#include "ui/Tiff.h"

#include "ui/TiffCodecs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

namespace vel {

namespace {

// The visited set already stops loops; this bounds a long chain without one.
constexpr int kMaxDirectories = 1000;

// Keeps the place of the value field, not its content, because the field holds either the values
// themselves or an offset to them, depending on type and count.
struct TEntry {
    uint16_t Type = 0;
    uint32_t Count = 0;
    size_t ValueField = 0; // position of the entry's 4-byte value field
};

// Reads numbers in the file's byte order. BigEndian has to be set before the first read, and U16
// and U32 do not check their range, so callers test it with Has first.
class TTiffFile {
public:
    explicit TTiffFile(std::span<const uint8_t> s) : s_(s) {}
    std::span<const uint8_t> Bytes() const { return s_; }
    bool BigEndian = false;

    bool Has(uint64_t offset, uint64_t length) const {
        // Written as a subtraction after the first test, so that a huge offset plus length cannot
        // overflow and pass.
        return offset <= s_.size() && length <= s_.size() - offset;
    }
    uint16_t U16(size_t at) const {
        return BigEndian ? uint16_t(s_[at] << 8 | s_[at + 1]) : uint16_t(s_[at + 1] << 8 | s_[at]);
    }
    uint32_t U32(size_t at) const {
        return BigEndian ? uint32_t(s_[at]) << 24 | uint32_t(s_[at + 1]) << 16 |
                               uint32_t(s_[at + 2]) << 8 | s_[at + 3]
                         : uint32_t(s_[at + 3]) << 24 | uint32_t(s_[at + 2]) << 16 |
                               uint32_t(s_[at + 1]) << 8 | s_[at];
    }

    // The integer values of an entry; values that would lie outside the file are left out.
    std::vector<uint32_t> Values(const TEntry& e) const {
        size_t size = 0;
        switch (e.Type) {
        case 1:
        case 2:
        case 6:
        case 7:
            size = 1;
            break;
        case 3:
        case 8:
            size = 2;
            break;
        case 4:
        case 9:
        case 13:
            size = 4;
            break;
        // Fractions and floating-point types give an empty list, which callers treat like a
        // missing tag.
        default:
            return {};
        }
        // Count comes from the file and can be near 2^32, so the product needs 64 bits.
        uint64_t total = uint64_t(e.Count) * size;
        // Up to four bytes sit in the entry itself: two SHORTs are inline, three are stored
        // elsewhere.
        size_t at = total <= 4 ? e.ValueField : U32(e.ValueField);
        uint64_t count = e.Count;
        // Cutting the count here also bounds the allocation below: 1000 LONGs with 100 bytes left
        // in the file become 25 values.
        if (!Has(at, total)) count = at < s_.size() ? (s_.size() - at) / size : 0;
        std::vector<uint32_t> values(static_cast<size_t>(count));
        for (size_t i = 0; i < values.size(); ++i) {
            size_t p = at + i * size;
            values[i] = size == 1 ? s_[p] : size == 2 ? U16(p) : U32(p);
        }
        return values;
    }

private:
    std::span<const uint8_t> s_;
};

// The defaults describe one uncompressed bit a pixel, but LoadFromStream sets the fields from the
// tags, with its own fallbacks.
struct TImageInfo {
    int32_t Width = 0, Height = 0;
    uint32_t Bits = 1, Samples = 1, Compression = 1, Photometric = 2, FillOrder = 1;
    uint32_t Planar = 1, T4Options = 0, Predictor = 1;
    uint64_t RowsPerStrip = 0;
    std::string Software;
    std::vector<uint32_t> ColorMap;
    bool BigEndian = false;

    bool Ccitt() const { return Compression >= 2 && Compression <= 4; }
};

// L*a*b* to RGB as the program has always shown it.
TRGB LabToRgb(uint8_t l8, uint8_t a8, uint8_t b8) {
    double L = l8 * 100.0 / 255.0;
    auto axis = [](uint8_t v) {
        // The byte is signed. 0x81 (-127) maps to -100, and 0x80 is taken as +128 and maps to
        // +100, the other end of the axis.
        int s = static_cast<int8_t>(v);
        if (s == -128) s = 128;
        return (s + 127) / 255.0 * 200.0 - 100.0;
    };
    double a = axis(a8), b = axis(b8);
    double fy = (L + 16) / 116, fx = fy + a / 500, fz = fy - b / 200, X, Y, Z;
    // Below this lightness the cubes give way to a linear formula for dark colours.
    if (L >= 7.9996) {
        X = fx * fx * fx;
        Y = fy * fy * fy;
        Z = fz * fz * fz;
    } else {
        Y = L / 903.3;
        X = Y + a / 3893.5;
        Z = Y - b / 1557.4;
    }
    auto channel = [](double v) -> uint8_t {
        if (v <= 0) return 0;
        if (v >= 1) return 255;
        // The square root serves as the gamma curve: 0.25 becomes 128. Values close to 1 would
        // reach 256 without rounding down, and the min keeps them in a byte if they do.
        return static_cast<uint8_t>(std::min(255.0, std::trunc(std::sqrt(v) * 256)));
    };
    return MakeRGB(channel(2.69 * X - 1.276 * Y - 0.414 * Z),
                   channel(-1.022 * X + 1.978 * Y + 0.044 * Z),
                   channel(0.061 * X - 0.224 * Y + 1.163 * Z));
}

// Turns decoded rows into pixels of the bitmap. It keeps references to both constructor arguments,
// so they must outlive it, and it reads the bitmap's depth anew at each Put.
class TRowConverter {
public:
    TRowConverter(const TImageInfo& info, TBitmap& bitmap) : info_(info), bitmap_(bitmap) {}

    // Bytes of one decoded row of `pixels` pixels (one plane when planar).
    size_t RowBytes(uint64_t pixels, bool onePlane = false) const {
        // Rounds up to whole bytes a row: 10 pixels of three 4-bit samples are 120 bits, so 15
        // bytes; one plane of them takes 5.
        return static_cast<size_t>((pixels * (onePlane ? 1 : info_.Samples) * info_.Bits + 7) / 8);
    }

    // Puts the first `count` of the row's pixels at (x, y).
    void Put(uint8_t* raw, int32_t pixels, int32_t count, int32_t x, int32_t y) {
        const TImageInfo& i = info_;
        // The predictor is undone in place, so a row may be passed to Put just once after it is
        // decoded. It must come first, because the branches below read absolute sample values.
        if (i.Predictor == 2 && i.Compression == kCompressionLzw) UndoPredictor(raw, pixels);
        if (bitmap_.BitsPerPixel() == 1) {
            // Photometric 0 means that zero is white, so plain rows are flipped to fit the grey
            // palette. Fax-coded rows are stored as the decoder delivers them.
            bool invert = i.Photometric == 0 && !i.Ccitt();
            for (int32_t k = 0; k < count; ++k) {
                uint32_t bit = (raw[k >> 3] >> (7 - (k & 7))) & 1;
                bitmap_.SetIndex(x + k, y, invert ? bit ^ 1 : bit);
            }
            return;
        }
        const uint8_t* samples = raw;
        // Fax-coded rows hold a bit a pixel too; when they are not drawn as bilevel (a
        // palette), they are widened like any other short sample, never read a byte a pixel.
        if (i.Bits < 8) {
            widened_.resize(static_cast<size_t>(pixels) * i.Samples);
            // Samples of 3, 5, 6 or 7 bits straddle byte boundaries: read them bit by bit.
            for (size_t k = 0; k < widened_.size(); ++k) {
                // Example: with 6-bit samples, sample 1 covers bits 6 to 11, the last two bits of
                // byte 0 and the first four of byte 1.
                const size_t first = k * i.Bits;
                uint32_t value = 0;
                for (size_t bit = first; bit < first + i.Bits; ++bit)
                    value = (value << 1) | ((raw[bit >> 3] >> (7 - (bit & 7))) & 1);
                widened_[k] = static_cast<uint8_t>(value);
            }
            samples = widened_.data();
        }
        int hi = i.BigEndian ? 0 : 1; // the high byte of a 16-bit sample
        for (int32_t k = 0; k < count; ++k) {
            TRGB c;
            // The outcome depends on the tags and not on k, so if the first pixel is refused the
            // rest of the row would be too.
            if (!Pixel(samples, k, hi, c)) return; // a combination shown blank
            bitmap_.SetPixel(x + k, y, c);
        }
    }

private:
    // Picks the colour formula from photometric, samples and bits, and returns false for a
    // combination it has no formula for. Samples under 8 bits arrive here widened to one byte
    // each, unscaled.
    bool Pixel(const uint8_t* s, int32_t k, int hi, TRGB& c) const {
        const TImageInfo& i = info_;
        size_t spp = i.Samples;
        if (i.Photometric == 2 && (spp == 3 || spp == 4) && i.Bits == 8) {
            // A fourth sample, such as alpha, is stepped over and not used.
            const uint8_t* p = s + k * spp;
            c = MakeRGB(p[0], p[1], p[2]);
        } else if (i.Photometric == 2 && (spp == 3 || spp == 4) && i.Bits == 16) {
            const uint8_t* p = s + k * spp * 2;
            // Just the high byte of each 16-bit sample is used.
            c = MakeRGB(p[hi], p[2 + hi], p[4 + hi]);
        } else if (i.Photometric == 2 && spp == 1 && i.Bits == 16) {
            // One 16-bit sample as RGB holds three 5-bit channels, red on top: 0x7C00 gives red
            // 248.
            uint32_t v = s[2 * k + hi] << 8 | s[2 * k + 1 - hi];
            c = MakeRGB(uint8_t(((v >> 10) & 31) * 8), uint8_t(((v >> 5) & 31) * 8),
                        uint8_t((v & 31) * 8));
        } else if (i.Photometric == 3 && spp == 1 && i.Bits <= 8) {
            // The map lists all reds, then all greens, then all blues. With 4 bits n is 16, so
            // index 3 reads entries 3, 19 and 35.
            size_t n = size_t(1) << i.Bits, index = s[k];
            // A map too short for all three channels is not indexed at all; the colour is 0.
            if (i.ColorMap.size() < 3 * n) {
                c = 0;
            } else {
                c = MakeRGB(uint8_t(i.ColorMap[index] >> 8), uint8_t(i.ColorMap[n + index] >> 8),
                            uint8_t(i.ColorMap[2 * n + index] >> 8));
            }
        } else if (i.Photometric <= 1 && spp == 1 && (i.Bits == 8 || i.Bits == 4)) {
            // Four-bit grey is scaled by 16, so white is 240 here, or 15 after the inversion for
            // photometric 0.
            uint8_t g = static_cast<uint8_t>(i.Bits == 4 ? s[k] * 16 : s[k]);
            if (i.Photometric == 0) g = static_cast<uint8_t>(255 - g);
            c = MakeRGB(g, g, g);
        } else if (i.Photometric == 5 && spp == 4 && i.Bits == 8) {
            const uint8_t* p = s + 4 * k;
            // Ink amounts are inverted and scaled by what black leaves: cyan 55 with black 155
            // gives red 200 * 100 / 255 = 78.
            int black = 255 - p[3];
            c = MakeRGB(uint8_t((255 - p[0]) * black / 255), uint8_t((255 - p[1]) * black / 255),
                        uint8_t((255 - p[2]) * black / 255));
        } else if (i.Photometric == 8 && spp == 3 && i.Bits == 8) {
            c = LabToRgb(s[3 * k], s[3 * k + 1], s[3 * k + 2]);
        } else if (i.Photometric <= 1 && spp == 1 && i.Bits == 16 && i.Compression == 1) {
            uint32_t v = s[2 * k + hi] << 8 | s[2 * k + 1 - hi];
            if (i.Photometric == 0) v = 65535 - v;
            // Files whose software tag starts with this text are shifted by 4, not 8, so 4095
            // already gives full white; the min caps larger values. The comparison also works on a
            // shorter or empty tag.
            bool molli = i.Software.compare(0, 15, "Look@Molli v1.1") == 0;
            uint8_t g = static_cast<uint8_t>(std::min<uint32_t>(255, v >> (molli ? 4 : 8)));
            c = MakeRGB(g, g, g);
        } else {
            return false;
        }
        return true;
    }

    void UndoPredictor(uint8_t* raw, int32_t pixels) const {
        size_t spp = info_.Samples;
        if (info_.Bits == 8 && (spp == 1 || spp == 3 || spp == 4)) {
            // Runs left to right because each sample adds the neighbour already restored: with one
            // sample a pixel, 10, 2, 255 becomes 10, 12, 11. The first pixel is stored as it is.
            for (size_t k = spp; k < static_cast<size_t>(pixels) * spp; ++k)
                raw[k] = static_cast<uint8_t>(raw[k] + raw[k - spp]);
        } else if (info_.Bits == 16 && spp == 3) {
            int hi = info_.BigEndian ? 0 : 1;
            for (size_t k = 3; k < static_cast<size_t>(pixels) * 3; ++k) {
                uint8_t* p = raw + 2 * k;
                const uint8_t* q = raw + 2 * (k - 3);
                // The sum is taken over the full 16 bits, so a carry from the low byte reaches the
                // high one; adding byte by byte would lose it.
                auto v = static_cast<uint16_t>((p[hi] << 8 | p[1 - hi]) + (q[hi] << 8 | q[1 - hi]));
                p[hi] = static_cast<uint8_t>(v >> 8);
                p[1 - hi] = static_cast<uint8_t>(v);
            }
        }
    }

    const TImageInfo& info_;
    TBitmap& bitmap_;
    // A member so that its memory is reused from row to row.
    std::vector<uint8_t> widened_;
};

// The bytes the strips (or tiles) hold, each as far as the file goes; a strip without a
// size runs to the file's end, as the decoders read it.
uint64_t StripBytes(std::span<const uint8_t> stream, const std::vector<uint32_t>& offsets,
                    const std::vector<uint32_t>& counts) {
    uint64_t total = 0;
    for (size_t i = 0; i < offsets.size(); ++i) {
        // An offset past the end adds nothing; without this test the subtraction below would wrap.
        if (offsets[i] >= stream.size()) continue;
        const uint64_t rest = stream.size() - offsets[i];
        total += i < counts.size() && counts[i] > 0 ? std::min<uint64_t>(counts[i], rest) : rest;
    }
    return total;
}

// Whether strip data of that many bytes can give the whole picture, cut in blocks of the
// given size (tiles; a strip layout is one block of the whole picture), at its compression's
// largest expansion: PackBits makes 128 bytes of 2; an LZW code of at most 12 bits stands for
// at most 4096 bytes; a CCITT row takes at least one bit. A compression this program does not
// decode gets LZW's bound.
bool DataCanHold(const TImageInfo& info, uint32_t blockWidth, uint32_t blockLength,
                 uint64_t dataBytes) {
    // Tiles are stored whole even where they overhang the picture, so both directions round up: a
    // width of 1000 with tiles of 256 counts 4 across.
    const uint64_t across = (uint64_t(info.Width) + blockWidth - 1) / blockWidth;
    const uint64_t rows = (uint64_t(info.Height) + blockLength - 1) / blockLength * blockLength;
    // Rounds to bytes for one block's row before multiplying, as each tile pads its own rows.
    const uint64_t rowBytes = across * ((uint64_t(blockWidth) * info.Samples * info.Bits + 7) / 8);
    const uint64_t needed = rowBytes * rows;
    switch (info.Compression) {
    case kCompressionNone:
        return dataBytes >= needed;
    case kCompressionPackBits:
        return dataBytes >= (needed + 63) / 64;
    case kCompressionCcittRle:
    case kCompressionCcittT4:
    case kCompressionCcittT6:
        return dataBytes >= (rows + 7) / 8;
    default:
        // Twelve bits for 4096 bytes, rounded up: a picture of 1,000,000 bytes needs at least 367
        // bytes of data.
        return dataBytes >= (needed * 12 + 8 * 4096 - 1) / (8 * 4096);
    }
}

// Writes byte by byte, so the output is little-endian whatever the machine's own order.
void AppendLE16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v));
    out.push_back(static_cast<char>(v >> 8));
}

void AppendLE32(std::string& out, uint32_t v) {
    AppendLE16(out, static_cast<uint16_t>(v));
    AppendLE16(out, static_cast<uint16_t>(v >> 16));
}

} // namespace

void TTiffImage::LoadFromStream(std::span<const uint8_t> stream) {
    TTiffFile file(stream);
    if (!file.Has(0, 8)) throw EPictureError("TIFF: no header");
    if (stream[0] == 'M' && stream[1] == 'M')
        file.BigEndian = true;
    else if (stream[0] != 'I' || stream[1] != 'I')
        throw EPictureError("TIFF: bad byte order");
    uint32_t offset = file.U32(4);
    // Returns without an error and without touching the current picture.
    if (offset == 0) return;

    // The directory chain; a loop or a pointer out of the file ends it.
    std::map<uint16_t, TEntry> tags;
    std::set<uint32_t> visited;
    bool any = false;
    while (offset != 0 && visited.insert(offset).second && visited.size() <= kMaxDirectories) {
        if (!file.Has(offset, 2)) break;
        uint32_t count = file.U16(offset);
        if (!file.Has(uint64_t(offset) + 2, uint64_t(count) * 12)) break;
        // Each readable directory replaces the one before, so the last in the chain is the one
        // shown. The range checks come before this line, so a damaged link keeps the previous
        // directory's tags.
        tags.clear();
        for (uint32_t k = 0; k < count; ++k) {
            size_t at = offset + 2 + k * 12;
            // If a tag occurs twice in one directory, the later entry wins.
            tags[file.U16(at)] = {file.U16(at + 2), file.U32(at + 4), at + 8};
        }
        any = true;
        size_t nextAt = offset + 2 + size_t(count) * 12;
        // A file that ends before the next-directory pointer is treated as if the chain ended
        // there.
        offset = file.Has(nextAt, 4) ? file.U32(nextAt) : 0;
    }
    if (!any) throw EPictureError("TIFF: directory outside the file");

    auto values = [&](uint16_t tag) {
        auto it = tags.find(tag);
        return it == tags.end() ? std::vector<uint32_t>() : file.Values(it->second);
    };
    // The fallback applies to a missing tag and also to one whose type or position yields no
    // values.
    auto value = [&](uint16_t tag, uint32_t fallback) {
        std::vector<uint32_t> v = values(tag);
        return v.empty() ? fallback : v[0];
    };

    TImageInfo info;
    info.BigEndian = file.BigEndian;
    uint32_t width = value(256, 0), height = value(257, 0);
    std::vector<uint32_t> bits = values(258);
    if (bits.empty()) bits.push_back(1);
    // One Bits value serves all samples from here on, so a mix such as 5, 6, 5 is refused.
    for (uint32_t b : bits)
        if (b != bits[0]) throw EPictureError("TIFF: samples of different sizes");
    info.Bits = bits[0];
    info.Compression = value(259, 1);
    info.Photometric = value(262, 2);
    info.FillOrder = value(266, 1);
    info.Samples = value(277, 1);
    info.RowsPerStrip = value(278, height);
    info.Planar = value(284, 1);
    info.T4Options = value(292, 0);
    info.Predictor = value(317, 1);
    info.ColorMap = values(320);
    if (auto it = tags.find(305); it != tags.end()) {
        for (uint32_t ch : file.Values(it->second)) {
            if (ch == 0) break;
            info.Software.push_back(static_cast<char>(ch));
        }
    }
    if (info.Bits == 0 || info.Bits > 16) throw EPictureError("TIFF: bits a sample");
    if (info.Samples == 0 || info.Samples > 16) throw EPictureError("TIFF: samples a pixel");
    // A one-bit picture tagged as RGB, or without the tag since the fallback is 2, is taken as
    // white-is-zero.
    if (info.Samples == 1 && info.Bits == 1 && info.Compression >= 1 && info.Compression <= 4 &&
        info.Photometric == 2)
        info.Photometric = 0;
    if (width == 0 || height == 0) throw EPictureError("TIFF: no size");
    CheckPictureSize(width, height);
    info.Width = static_cast<int32_t>(width);
    info.Height = static_cast<int32_t>(height);
    // Writers often store a huge number to mean a single strip; zero is read the same way.
    // Afterwards the value lies between 1 and height.
    if (info.RowsPerStrip == 0 || info.RowsPerStrip > height) info.RowsPerStrip = height;

    const uint32_t tileWidth = value(322, 0), tileLength = value(323, 0);
    const bool tiled = tileWidth > 0 || tileLength > 0;
    // Setting one tile tag without the other is an error. The upper bound keeps the row buffer and
    // the casts to int32_t within range.
    if (tiled &&
        (tileWidth == 0 || tileLength == 0 || tileWidth > (1u << 16) || tileLength > (1u << 16)))
        throw EPictureError("TIFF: tile size");
    // Missing offsets are let through here and reported by the tile or strip branch below.
    if (const std::vector<uint32_t> at = values(tiled ? 324 : 273); !at.empty()) {
        const uint64_t bytes = StripBytes(stream, at, values(tiled ? 325 : 279));
        if (!DataCanHold(info, tiled ? tileWidth : width, tiled ? tileLength : height, bytes))
            throw EPictureError("TIFF: data too short");
    }

    TBitmap result;
    // One-bit palette pictures are left out: their two colours need not be black and white, so
    // they go to the 24-bit bitmap through the colour map.
    bool bilevel = info.Samples == 1 && info.Bits == 1 && info.Photometric != 3;
    if (bilevel) {
        result.SetPixelFormat(1);
        result.Palette = TBitmap::GreyPalette(2);
    } else {
        result.SetPixelFormat(24);
    }
    result.SetSize(info.Width, info.Height);
    TRowConverter converter(info, result);

    // Finds the bytes of strip or tile i, cut at the end of the file. A missing or zero size means
    // all the bytes up to that end. It returns false when the start lies outside.
    auto stripData = [&](uint32_t at, const std::vector<uint32_t>& counts, size_t i,
                         std::span<const uint8_t>& data) {
        if (at >= stream.size()) return false;
        size_t size = i < counts.size() && counts[i] > 0 ? counts[i] : stream.size() - at;
        data = stream.subspan(at, std::min(size, stream.size() - at));
        return true;
    };
    auto options = [&](int32_t pixels, bool onePlane) {
        TRowDecoderOptions o;
        o.Compression = static_cast<int32_t>(info.Compression);
        // RowBytes is based on the width passed in, so tiles decode at full tile width even when
        // part of it is hidden.
        o.RowBytes = static_cast<int32_t>(converter.RowBytes(pixels, onePlane));
        o.Width = pixels;
        o.ReverseBits = info.FillOrder == 2;
        o.T4Options = info.T4Options;
        return o;
    };
    auto fail = []() { throw EPictureError("TIFF: damaged compressed data"); };

    if (tiled) {
        std::vector<uint32_t> offsets = values(324), counts = values(325);
        if (offsets.empty()) throw EPictureError("TIFF: no tile offsets");
        if (info.Planar == 2) throw EPictureError("TIFF: planar tiles");
        std::vector<uint8_t> raw(converter.RowBytes(tileWidth) + 8);
        int32_t x = 0, y = 0;
        for (size_t i = 0; i < offsets.size() && y < info.Height; ++i) {
            std::span<const uint8_t> data;
            // Stops quietly and keeps the tiles drawn so far, whereas a row that fails to decode
            // throws.
            if (!stripData(offsets[i], counts, i, data)) break;
            auto decoder =
                TRowDecoder::Create(data, options(static_cast<int32_t>(tileWidth), false));
            // Example: in a picture 1000 wide with tiles of 256, the fourth tile starts at 768 and
            // shows 232 pixels.
            int32_t visible = std::min<int32_t>(static_cast<int32_t>(tileWidth), info.Width - x);
            // Rows below the picture are not decoded; each tile has its own decoder, so skipping
            // them does not disturb the next tile.
            for (uint32_t r = 0; r < tileLength && y + int64_t(r) < info.Height; ++r) {
                std::fill(raw.begin(), raw.end(), 0);
                if (!decoder->DecodeRow(raw.data())) fail();
                converter.Put(raw.data(), static_cast<int32_t>(tileWidth), visible, x,
                              y + static_cast<int32_t>(r));
            }
            // Tiles run left to right, then down.
            x += static_cast<int32_t>(tileWidth);
            if (x >= info.Width) {
                x = 0;
                y += static_cast<int32_t>(tileLength);
            }
        }
        Assign(result);
        return;
    }

    std::vector<uint32_t> offsets = values(273), counts = values(279);
    if (offsets.empty()) throw EPictureError("TIFF: no strip offsets");
    std::vector<uint8_t> raw(converter.RowBytes(width) + 8);
    // 64 bits, because strip index times rows per strip can exceed 32.
    int64_t rps = static_cast<int64_t>(info.RowsPerStrip);
    if (info.Planar == 1) {
        for (size_t i = 0; i < offsets.size() && int64_t(i) * rps < info.Height; ++i) {
            std::span<const uint8_t> data;
            if (!stripData(offsets[i], counts, i, data)) break;
            auto decoder = TRowDecoder::Create(data, options(info.Width, false));
            int64_t first = int64_t(i) * rps;
            // The last strip is often shorter: with height 100 and 32 rows a strip, strip 3 covers
            // rows 96 to 99.
            for (int64_t r = first; r < std::min<int64_t>(first + rps, info.Height); ++r) {
                std::fill(raw.begin(), raw.end(), 0);
                if (!decoder->DecodeRow(raw.data())) fail();
                converter.Put(raw.data(), info.Width, info.Width, 0, static_cast<int32_t>(r));
            }
        }
    } else if (info.Planar == 2) {
        if (counts.empty()) throw EPictureError("TIFF: planar strips without sizes");
        // Offsets list all strips of the first plane, then the second, then the third. With 12
        // offsets n is 4, and strip 1 uses entries 1, 5 and 9.
        size_t n = offsets.size() / 3;
        // Other planar layouts draw nothing, and a blank picture is assigned.
        if (info.Photometric == 2 && info.Samples == 3 && info.Bits == 8) {
            std::vector<uint8_t> planes[3];
            for (auto& p : planes)
                p.resize(static_cast<size_t>(info.Width) + 8);
            for (size_t i = 0; i < n && int64_t(i) * rps < info.Height; ++i) {
                std::unique_ptr<TRowDecoder> decoders[3];
                bool ok = true;
                for (size_t c = 0; c < 3; ++c) {
                    std::span<const uint8_t> data;
                    // Once one plane's strip is missing the others are skipped too, since a row
                    // needs all three decoders.
                    ok = ok && stripData(offsets[c * n + i], counts, c * n + i, data);
                    if (ok) decoders[c] = TRowDecoder::Create(data, options(info.Width, true));
                }
                if (!ok) break;
                int64_t first = int64_t(i) * rps;
                for (int64_t r = first; r < std::min<int64_t>(first + rps, info.Height); ++r) {
                    // The three decoders advance in step, one row each, so that their samples
                    // belong to the same line.
                    for (size_t c = 0; c < 3; ++c) {
                        std::fill(planes[c].begin(), planes[c].end(), 0);
                        if (!decoders[c]->DecodeRow(planes[c].data())) fail();
                    }
                    // Each plane is a one-sample row for the predictor.
                    if (info.Predictor == 2 && info.Compression == kCompressionLzw)
                        for (auto& p : planes)
                            for (int32_t k = 1; k < info.Width; ++k)
                                p[k] = static_cast<uint8_t>(p[k] + p[k - 1]);
                    for (int32_t k = 0; k < info.Width; ++k)
                        result.SetPixel(k, static_cast<int32_t>(r),
                                        MakeRGB(planes[0][k], planes[1][k], planes[2][k]));
                }
            }
        }
    }
    Assign(result);
}

// Appends a little-endian file in the order header, bit depths, pixel data, resolutions,
// directory. The directory comes last because it needs the positions and size of all the others.
// An empty picture throws before anything is written.
void TTiffImage::SaveToStream(std::string& stream) {
    if (Empty()) throw std::logic_error("TIFF: nothing to write");
    // Converts this object itself, not a copy, so its pixel format is 24-bit after a save.
    SetPixelFormat(24);
    // File offsets count from here, so the stream may already hold other data.
    size_t base = stream.size();
    // Room for the header, which is filled in at the end once the directory's position is known.
    stream.append(8, '\0');
    auto position = [&]() { return static_cast<uint32_t>(stream.size() - base); };

    struct TOut {
        uint16_t Tag, Type;
        uint32_t Count, Value;
    };
    std::vector<TOut> entries;
    // Three SHORTs take 6 bytes, too many for the entry's own field, so they are stored apart at
    // offset 8.
    uint32_t bitsAt = position();
    AppendLE16(stream, 8);
    AppendLE16(stream, 8);
    AppendLE16(stream, 8);
    uint32_t dataAt = position();
    {
        TLzwEncoder encoder(stream);
        std::vector<uint8_t> row(static_cast<size_t>(Width()) * 3);
        for (int32_t y = 0; y < Height(); ++y) {
            const uint8_t* line = ScanLine(y);
            // Red, green, blue, each byte less the same sample of the pixel to its left.
            for (int32_t x = Width() - 1; x >= 0; --x)
                for (int c = 0; c < 3; ++c) {
                    uint8_t v = line[3 * x + 2 - c];
                    // The neighbour is read from the untouched scan line, not from row, which
                    // already holds differences.
                    uint8_t left = x > 0 ? line[3 * (x - 1) + 2 - c] : 0;
                    // Wraps modulo 256: 4 after 250 is stored as 10, and adding it back to 250
                    // gives 4 again.
                    row[3 * x + c] = static_cast<uint8_t>(v - left);
                }
            encoder.Add(row);
        }
        // Has to come before the size is measured, so that the encoder's last bytes are counted.
        encoder.Finish();
    }
    uint32_t dataSize = position() - dataAt;
    auto rational = [&](uint32_t numerator, uint32_t denominator) {
        uint32_t at = position();
        AppendLE32(stream, numerator);
        AppendLE32(stream, denominator);
        return at;
    };
    uint32_t xResolution = rational(96, 1), yResolution = rational(96, 1);
    uint32_t xPosition = rational(0, 10000), yPosition = rational(0, 10000);
    // TIFF wants a directory to start at an even offset, and the LZW data can have any length.
    if (position() & 1) stream.push_back('\0');
    uint32_t ifdAt = position();
    // Entries in ascending tag order, as TIFF readers require.
    entries = {{256, 4, 1, static_cast<uint32_t>(Width())},
               {257, 4, 1, static_cast<uint32_t>(Height())},
               {258, 3, 3, bitsAt},
               {259, 3, 1, kCompressionLzw},
               {262, 3, 1, 2},
               {273, 4, 1, dataAt},
               {277, 3, 1, 3},
               {278, 4, 1, static_cast<uint32_t>(Height())},
               {279, 4, 1, dataSize},
               {282, 5, 1, xResolution},
               {283, 5, 1, yResolution},
               {286, 5, 1, xPosition},
               {287, 5, 1, yPosition},
               {296, 3, 1, 2},
               {317, 3, 1, 2}};
    AppendLE16(stream, static_cast<uint16_t>(entries.size()));
    for (const TOut& e : entries) {
        AppendLE16(stream, e.Tag);
        AppendLE16(stream, e.Type);
        AppendLE32(stream, e.Count);
        AppendLE32(stream, e.Value); // a single SHORT sits in the low half, little-endian
    }
    // No further directory follows.
    AppendLE32(stream, 0);
    std::string header;
    header += "II";
    AppendLE16(header, 42);
    AppendLE32(header, ifdAt);
    // The header is exactly as long as the gap left for it, so no offset recorded earlier shifts.
    stream.replace(base, 8, header);
}

} // namespace vel
