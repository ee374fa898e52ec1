#include "ui/Png.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

namespace vel {

namespace {

constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

constexpr uint32_t ChunkType(const char (&name)[5]) {
    return (uint32_t(uint8_t(name[0])) << 24) | (uint32_t(uint8_t(name[1])) << 16) |
           (uint32_t(uint8_t(name[2])) << 8) | uint32_t(uint8_t(name[3]));
}

constexpr uint32_t kIEND = ChunkType("IEND");
constexpr uint32_t kIHDR = ChunkType("IHDR");
constexpr uint32_t kGAMA = ChunkType("gAMA");
constexpr uint32_t kIDAT = ChunkType("IDAT");
constexpr uint32_t kPLTE = ChunkType("PLTE");
constexpr uint32_t kTRNS = ChunkType("tRNS");

uint32_t ReadBE32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void AppendBE32(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v >> 24));
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

// Over white: channel = (alpha x channel + 255 x (255 - alpha)) div 255.
uint8_t OverWhite(uint32_t channel, uint32_t alpha) {
    return static_cast<uint8_t>((alpha * channel + 255 * (255 - alpha)) / 255);
}

// The chunks that matter, in the order the file gave them. Only the first of each kind
// counts, except IDAT, whose pieces are joined into one zlib stream.
struct TChunkList {
    std::vector<uint8_t> Header;
    std::optional<std::vector<uint8_t>> Gamma;
    bool GammaBeforeData = false;
    std::optional<std::vector<uint8_t>> Palette;
    std::optional<std::vector<uint8_t>> Transparency;
    std::vector<uint8_t> Data;
    bool HasData = false;
};

TChunkList ReadChunks(std::span<const uint8_t> s) {
    if (s.size() < 8 || std::memcmp(s.data(), kSignature, 8) != 0)
        throw EPictureError("PNG: bad signature");
    TChunkList list;
    bool first = true;
    size_t pos = 8;
    while (pos + 8 <= s.size()) {
        uint32_t length = ReadBE32(&s[pos]);
        uint32_t type = ReadBE32(&s[pos + 4]);
        size_t start = pos + 8;
        // A chunk cut short by the end of the file keeps what is there.
        size_t avail = std::min<size_t>(length, s.size() - start);
        pos = start + static_cast<size_t>(length) + 4;
        if (type != kIEND && type != kIHDR && type != kGAMA && type != kIDAT && type != kPLTE &&
            type != kTRNS)
            continue;
        if (first && type != kIHDR) throw EPictureError("PNG: first chunk is not IHDR");
        std::span<const uint8_t> data = s.subspan(start, avail);
        if (type == kIEND) break;
        if (type == kIHDR && first) list.Header.assign(data.begin(), data.end());
        if (type == kGAMA && !list.Gamma) {
            list.Gamma.emplace(data.begin(), data.end());
            list.GammaBeforeData = !list.HasData;
        }
        if (type == kPLTE && !list.Palette) list.Palette.emplace(data.begin(), data.end());
        if (type == kTRNS && !list.Transparency)
            list.Transparency.emplace(data.begin(), data.end());
        if (type == kIDAT) {
            list.Data.insert(list.Data.end(), data.begin(), data.end());
            list.HasData = true;
        }
        first = false;
    }
    if (list.Header.empty() && first) throw EPictureError("PNG: no chunks");
    if (!list.HasData) throw EPictureError("PNG: no IDAT chunk");
    if (list.Header.size() < 13) throw EPictureError("PNG: IHDR too short");
    return list;
}

// Rows of the zlib stream, read one at a time so that a forged stream cannot make us
// inflate more than the picture needs.
class TInflater {
public:
    explicit TInflater(const std::vector<uint8_t>& data) {
        z_.next_in = const_cast<Bytef*>(data.data());
        z_.avail_in = static_cast<uInt>(data.size());
        if (inflateInit(&z_) != Z_OK) throw EPictureError("PNG: zlib cannot start");
    }
    ~TInflater() { inflateEnd(&z_); }
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;

    void Read(uint8_t* out, size_t n) {
        z_.next_out = out;
        z_.avail_out = static_cast<uInt>(n);
        while (z_.avail_out > 0) {
            int rc = inflate(&z_, Z_NO_FLUSH);
            if (rc == Z_STREAM_END && z_.avail_out > 0)
                throw EPictureError("PNG: image data ends early");
            if (rc == Z_BUF_ERROR) throw EPictureError("PNG: image data ends early");
            if (rc != Z_OK && rc != Z_STREAM_END)
                throw EPictureError(std::string("PNG: zlib: ") + (z_.msg ? z_.msg : "error"));
        }
    }

private:
    z_stream z_{};
};

uint8_t Paeth(int a, int b, int c) {
    int p = a + b - c;
    int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    if (pb <= pc) return static_cast<uint8_t>(b);
    return static_cast<uint8_t>(c);
}

void Unfilter(int type, uint8_t* row, const uint8_t* prior, size_t n, size_t bpp) {
    switch (type) {
    case 0:
        break;
    case 1:
        for (size_t i = bpp; i < n; ++i)
            row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
        break;
    case 2:
        for (size_t i = 0; i < n; ++i)
            row[i] = static_cast<uint8_t>(row[i] + prior[i]);
        break;
    case 3:
        for (size_t i = 0; i < n; ++i) {
            int a = i >= bpp ? row[i - bpp] : 0;
            row[i] = static_cast<uint8_t>(row[i] + ((a + prior[i]) >> 1));
        }
        break;
    case 4:
        for (size_t i = 0; i < n; ++i) {
            int a = i >= bpp ? row[i - bpp] : 0;
            int c = i >= bpp ? prior[i - bpp] : 0;
            row[i] = static_cast<uint8_t>(row[i] + Paeth(a, prior[i], c));
        }
        break;
    default:
        throw EPictureError("PNG: unknown filter type");
    }
}

struct TDecoder {
    TBitmap& Bitmap;
    uint32_t Width = 0, Height = 0;
    int Depth = 0, ColorType = 0;
    const std::array<uint8_t, 256>* Gamma = nullptr;

    uint8_t G(uint8_t v) const { return Gamma ? (*Gamma)[v] : v; }

    uint32_t Sample(const uint8_t* row, uint32_t j) const {
        if (Depth >= 8) return row[j * (Depth / 8)]; // high byte of a 16-bit sample
        size_t bit = size_t(j) * Depth;
        return (row[bit >> 3] >> (8 - Depth - (bit & 7))) & ((1u << Depth) - 1);
    }

    // Puts pixel j of a decoded row at (x, y).
    void Put(const uint8_t* row, uint32_t j, int32_t x, int32_t y) const {
        size_t step = Depth / 8;
        switch (ColorType) {
        case 0:
        case 3: {
            uint32_t v = Sample(row, j);
            Bitmap.SetIndex(x, y, Depth == 2 ? v * 5 : v);
            break;
        }
        case 4:
            Bitmap.SetIndex(x, y, row[j * 2 * step]);
            break;
        case 2: {
            const uint8_t* p = row + j * 3 * step;
            Bitmap.SetPixel(x, y, MakeRGB(G(p[0]), G(p[step]), G(p[2 * step])));
            break;
        }
        case 6: {
            const uint8_t* p = row + j * 4 * step;
            uint32_t a = p[3 * step];
            Bitmap.SetPixel(x, y,
                            MakeRGB(OverWhite(G(p[0]), a), OverWhite(G(p[step]), a),
                                    OverWhite(G(p[2 * step]), a)));
            break;
        }
        }
    }
};

int Channels(int colorType) {
    switch (colorType) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1;
    }
}

bool ValidDepth(int colorType, int depth) {
    switch (colorType) {
    case 0:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
        return depth == 8 || depth == 16;
    default:
        return false;
    }
}

} // namespace

uint32_t PngCrc32(uint32_t crc, std::span<const uint8_t> bytes) {
    // zlib answers a null buffer with the initial value instead of crc.
    if (bytes.empty()) return crc;
    return static_cast<uint32_t>(crc32(crc, bytes.data(), static_cast<uInt>(bytes.size())));
}

void TPNGImage::LoadFromStream(std::span<const uint8_t> stream) {
    TChunkList list = ReadChunks(stream);
    const uint8_t* h = list.Header.data();
    uint32_t width = ReadBE32(h), height = ReadBE32(h + 4);
    int depth = h[8], colorType = h[9], interlace = h[12];
    if (colorType != 0 && colorType != 2 && colorType != 3 && colorType != 4 && colorType != 6)
        throw EPictureError("PNG: unknown colour type");
    if (interlace > 1) throw EPictureError("PNG: unknown interlace method");
    if (!ValidDepth(colorType, depth)) throw EPictureError("PNG: bit depth not allowed");
    CheckPictureSize(width, height);

    std::array<uint8_t, 256> gamma{};
    bool useGamma = list.Gamma && list.GammaBeforeData;
    if (useGamma) {
        if (list.Gamma->size() < 4) throw EPictureError("PNG: gAMA too short");
        uint32_t g = ReadBE32(list.Gamma->data());
        if (g == 0) throw EPictureError("PNG: gAMA of 0");
        double exponent = 1.0 / (g * 0.00001 * 2.2);
        for (int i = 0; i < 256; ++i)
            gamma[i] = static_cast<uint8_t>(
                std::clamp(std::nearbyint(std::pow(i / 255.0, exponent) * 255.0), 0.0, 255.0));
    }
    auto G = [&](uint8_t v) { return useGamma ? gamma[v] : v; };

    std::vector<TPaletteEntry> palette;
    int bits = 24;
    if (colorType == 0 || colorType == 4) {
        int ramp = depth >= 8 ? 256 : 1 << depth;
        bits = depth == 1 ? 1 : depth <= 4 ? 4 : 8;
        for (auto& e : TBitmap::GreyPalette(ramp))
            palette.push_back({G(e.Red), G(e.Green), G(e.Blue), 0});
    } else if (colorType == 3) {
        if (!list.Palette) throw EPictureError("PNG: palette picture without PLTE");
        if (list.Palette->size() % 3 != 0) throw EPictureError("PNG: PLTE length");
        size_t count = std::min<size_t>(list.Palette->size() / 3, 256);
        const std::vector<uint8_t> noAlpha;
        const std::vector<uint8_t>& alpha = list.Transparency ? *list.Transparency : noAlpha;
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* p = list.Palette->data() + 3 * i;
            TPaletteEntry e{G(p[0]), G(p[1]), G(p[2]), 0};
            if (i < alpha.size())
                e = {OverWhite(e.Red, alpha[i]), OverWhite(e.Green, alpha[i]),
                     OverWhite(e.Blue, alpha[i]), 0};
            palette.push_back(e);
        }
        bits = depth == 2 ? 4 : depth;
    }
    if (depth == 2) {
        // A 2-bit sample v becomes the 4-bit pixel 5v, so the four colours repeat to 16.
        palette.resize(std::max<size_t>(palette.size(), 4));
        std::vector<TPaletteEntry> spread(16);
        for (int i = 0; i < 16; ++i)
            spread[i] = palette[i % 4];
        palette = spread;
    }

    TBitmap result;
    result.SetPixelFormat(bits);
    result.Palette = palette;
    result.SetSize(static_cast<int32_t>(width), static_cast<int32_t>(height));

    TDecoder decoder{result, width, height, depth, colorType, useGamma ? &gamma : nullptr};
    int channels = Channels(colorType);
    size_t bpp = std::max(1, depth * channels / 8);
    auto rowBytesOf = [&](uint64_t pixels) {
        return static_cast<size_t>((pixels * depth * channels + 7) / 8);
    };

    TInflater inflater(list.Data);
    std::vector<uint8_t> row(rowBytesOf(width) + 1), prior(rowBytesOf(width) + 1);
    static const int startCol[7] = {0, 4, 0, 2, 0, 1, 0}, colStep[7] = {8, 8, 4, 4, 2, 2, 1};
    static const int startRow[7] = {0, 0, 4, 0, 2, 0, 1}, rowStep[7] = {8, 8, 8, 4, 4, 2, 2};
    int passes = interlace ? 7 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        uint32_t c0 = interlace ? startCol[pass] : 0, dc = interlace ? colStep[pass] : 1;
        uint32_t r0 = interlace ? startRow[pass] : 0, dr = interlace ? rowStep[pass] : 1;
        if (c0 >= width || r0 >= height) continue;
        uint32_t pixels = (width - c0 + dc - 1) / dc;
        size_t n = rowBytesOf(pixels);
        std::fill(prior.begin(), prior.end(), 0);
        bool copyRows =
            !interlace && (colorType == 0 || colorType == 3) && depth != 2 && depth != 16;
        for (uint32_t y = r0; y < height; y += dr) {
            inflater.Read(row.data(), n + 1);
            Unfilter(row[0], row.data() + 1, prior.data() + 1, n, bpp);
            if (copyRows) {
                std::memcpy(result.ScanLine(static_cast<int32_t>(y)), row.data() + 1, n);
            } else if (!interlace && depth == 8 && (colorType == 2 || colorType == 6)) {
                // The common case, without a call per pixel.
                const uint8_t* in = row.data() + 1;
                uint8_t* out = result.ScanLine(static_cast<int32_t>(y));
                for (uint32_t j = 0; j < width; ++j, in += channels, out += 3) {
                    uint8_t r = G(in[0]), g = G(in[1]), b = G(in[2]);
                    if (colorType == 6) {
                        r = OverWhite(r, in[3]);
                        g = OverWhite(g, in[3]);
                        b = OverWhite(b, in[3]);
                    }
                    out[0] = b;
                    out[1] = g;
                    out[2] = r;
                }
            } else {
                for (uint32_t j = 0; j < pixels; ++j)
                    decoder.Put(row.data() + 1, j, static_cast<int32_t>(c0 + j * dc),
                                static_cast<int32_t>(y));
            }
            std::swap(row, prior);
        }
    }
    Assign(result);
}

void TPNGImage::SaveToStream(std::string& stream) {
    if (!IsIndexed()) SetPixelFormat(24);
    if (IsIndexed() && Palette.empty()) SetPixelFormat(BitsPerPixel());
    int bits = BitsPerPixel();
    auto chunk = [&stream](uint32_t type, std::span<const uint8_t> data) {
        AppendBE32(stream, static_cast<uint32_t>(data.size()));
        uint8_t typeBytes[4] = {uint8_t(type >> 24), uint8_t(type >> 16), uint8_t(type >> 8),
                                uint8_t(type)};
        stream.append(reinterpret_cast<const char*>(typeBytes), 4);
        stream.append(reinterpret_cast<const char*>(data.data()), data.size());
        AppendBE32(stream, PngCrc32(PngCrc32(0, typeBytes), data));
    };
    stream.append(reinterpret_cast<const char*>(kSignature), 8);

    std::vector<uint8_t> header(13, 0);
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<uint8_t>(Width() >> (24 - 8 * i));
        header[4 + i] = static_cast<uint8_t>(Height() >> (24 - 8 * i));
    }
    header[8] = static_cast<uint8_t>(IsIndexed() ? bits : 8);
    header[9] = IsIndexed() ? 3 : 2;
    chunk(kIHDR, header);

    if (IsIndexed()) {
        // A PLTE chunk holds no more entries than the bit depth can address.
        size_t count = std::min(Palette.size(), size_t(1) << bits);
        std::vector<uint8_t> plte;
        for (size_t i = 0; i < count; ++i) {
            plte.push_back(Palette[i].Red);
            plte.push_back(Palette[i].Green);
            plte.push_back(Palette[i].Blue);
        }
        chunk(kPLTE, plte);
    }

    size_t n = (static_cast<size_t>(Width()) * bits + 7) / 8;
    size_t bpp = std::max(1, bits / 8);
    std::vector<uint8_t> raw(n), prior(n, 0), best(n + 1), candidate(n + 1);
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("PNG: zlib cannot start");
    std::vector<uint8_t> compressed;
    std::vector<uint8_t> buffer(64 * 1024);
    auto feed = [&](const uint8_t* data, size_t size, int flush) {
        z.next_in = const_cast<Bytef*>(data);
        z.avail_in = static_cast<uInt>(size);
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            deflate(&z, flush);
            compressed.insert(compressed.end(), buffer.data(),
                              buffer.data() + (buffer.size() - z.avail_out));
        } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in > 0));
    };
    // Scores a filtered row by its runs: positions k (4 <= k < n) where bytes k-4..k agree.
    auto score = [n](const uint8_t* f) {
        int s = 0, run = 1;
        for (size_t k = 1; k < n; ++k) {
            run = f[k] == f[k - 1] ? run + 1 : 1;
            if (k >= 4 && run >= 5) ++s;
        }
        return s;
    };
    for (int32_t y = 0; y < Height(); ++y) {
        const uint8_t* line = ScanLine(y);
        if (bits == 24) {
            for (size_t i = 0; i + 2 < n; i += 3) {
                raw[i] = line[i + 2];
                raw[i + 1] = line[i + 1];
                raw[i + 2] = line[i];
            }
        } else {
            std::memcpy(raw.data(), line, n);
        }
        int bestScore = -1;
        for (int type : {0, 1, 3, 4}) {
            candidate[0] = static_cast<uint8_t>(type);
            for (size_t i = 0; i < n; ++i) {
                int a = i >= bpp ? raw[i - bpp] : 0, b = prior[i];
                int c = i >= bpp ? prior[i - bpp] : 0;
                int predictor = type == 0   ? 0
                                : type == 1 ? a
                                : type == 3 ? (a + b) >> 1
                                            : Paeth(a, b, c);
                candidate[i + 1] = static_cast<uint8_t>(raw[i] - predictor);
            }
            int s = score(candidate.data() + 1);
            if (s > bestScore) {
                bestScore = s;
                best = candidate;
            }
        }
        feed(best.data(), n + 1, Z_NO_FLUSH);
        std::swap(raw, prior);
    }
    feed(nullptr, 0, Z_FINISH);
    deflateEnd(&z);
    chunk(kIDAT, compressed);
    chunk(kIEND, {});
}

} // namespace vel
