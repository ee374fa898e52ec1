#include "ui/Png.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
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

using TBytes = std::span<const uint8_t>;

// The chunks that matter, as views into the file, in the order the file gave them. Only the
// first of each kind counts, except IDAT, whose pieces are read as one zlib stream.
struct TChunkList {
    TBytes Header;
    std::optional<TBytes> Gamma;
    bool GammaBeforeData = false;
    std::optional<TBytes> Palette;
    std::optional<TBytes> Transparency;
    std::vector<TBytes> Data;
};

TChunkList ReadChunks(TBytes s) {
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
        TBytes data = s.subspan(start, avail);
        if (type == kIEND) break;
        if (type == kIHDR && first) list.Header = data;
        if (type == kGAMA && !list.Gamma) {
            list.Gamma = data;
            list.GammaBeforeData = list.Data.empty();
        }
        if (type == kPLTE && !list.Palette) list.Palette = data;
        if (type == kTRNS && !list.Transparency) list.Transparency = data;
        if (type == kIDAT) list.Data.push_back(data);
        first = false;
    }
    if (first) throw EPictureError("PNG: no chunks");
    if (list.Data.empty()) throw EPictureError("PNG: no IDAT chunk");
    if (list.Header.size() < 13) throw EPictureError("PNG: IHDR too short");
    return list;
}

// The image data: one zlib stream over the IDAT pieces. Read hands out exactly the bytes
// asked for, so a forged stream cannot make us inflate more than the picture needs.
class TInflater {
public:
    explicit TInflater(const std::vector<TBytes>& pieces) : pieces_(pieces) {
        if (inflateInit(&z_) != Z_OK) throw EPictureError("PNG: zlib cannot start");
    }
    ~TInflater() { inflateEnd(&z_); }
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;

    void Read(uint8_t* out, size_t n) {
        while (n > 0) {
            const auto part = static_cast<uInt>(std::min<size_t>(n, size_t(1) << 30));
            z_.next_out = out;
            z_.avail_out = part;
            while (z_.avail_out > 0) {
                while (z_.avail_in == 0 && next_ < pieces_.size()) {
                    z_.next_in = const_cast<Bytef*>(pieces_[next_].data());
                    z_.avail_in = static_cast<uInt>(pieces_[next_].size());
                    ++next_;
                }
                int rc = inflate(&z_, Z_NO_FLUSH);
                if (rc == Z_OK || (rc == Z_STREAM_END && z_.avail_out == 0)) continue;
                if (rc == Z_STREAM_END || rc == Z_BUF_ERROR)
                    throw EPictureError("PNG: image data ends early");
                throw EPictureError(std::string("PNG: zlib: ") + (z_.msg ? z_.msg : "error"));
            }
            out += part;
            n -= part;
        }
    }

private:
    z_stream z_{};
    const std::vector<TBytes>& pieces_;
    size_t next_ = 0;
};

// The nearest of a, b, c to a + b - c, ties in that order; written without branches, since
// the filters call it for every byte.
inline uint8_t Paeth(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    const int bOrC = pb <= pc ? b : c;
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : bOrC);
}

// Undoes a row's filter in place. B is the distance to the byte of the same channel in the
// pixel to the left; the first pixel has none (a and c read as 0).
template <size_t B> void UnfilterRow(int type, uint8_t* x, const uint8_t* prior, size_t n) {
    const size_t head = std::min(B, n);
    switch (type) {
    case 0:
        break;
    case 1:
        for (size_t i = B; i < n; ++i)
            x[i] = static_cast<uint8_t>(x[i] + x[i - B]);
        break;
    case 2:
        for (size_t i = 0; i < n; ++i)
            x[i] = static_cast<uint8_t>(x[i] + prior[i]);
        break;
    case 3:
        for (size_t i = 0; i < head; ++i)
            x[i] = static_cast<uint8_t>(x[i] + (prior[i] >> 1));
        for (size_t i = B; i < n; ++i)
            x[i] = static_cast<uint8_t>(x[i] + ((x[i - B] + prior[i]) >> 1));
        break;
    case 4:
        for (size_t i = 0; i < head; ++i)
            x[i] = static_cast<uint8_t>(x[i] + prior[i]);
        for (size_t i = B; i < n; ++i)
            x[i] = static_cast<uint8_t>(x[i] + Paeth(x[i - B], prior[i], prior[i - B]));
        break;
    default:
        throw EPictureError("PNG: unknown filter type");
    }
}

// bpp is the filters' bytes per complete pixel: 1, 2, 3, 4, 6 or 8 for the allowed formats.
void Unfilter(int type, uint8_t* row, const uint8_t* prior, size_t n, size_t bpp) {
    switch (bpp) {
    case 1:
        return UnfilterRow<1>(type, row, prior, n);
    case 2:
        return UnfilterRow<2>(type, row, prior, n);
    case 3:
        return UnfilterRow<3>(type, row, prior, n);
    case 4:
        return UnfilterRow<4>(type, row, prior, n);
    case 6:
        return UnfilterRow<6>(type, row, prior, n);
    default:
        return UnfilterRow<8>(type, row, prior, n);
    }
}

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

struct THeader {
    uint32_t Width = 0, Height = 0;
    int Depth = 0, ColorType = 0, Interlace = 0;
    int Channels = 1;
    size_t FilterBpp = 1; // bytes per complete pixel, at least 1
    int OutputBits = 24;  // bits a pixel of the bitmap

    size_t RowBytes(uint64_t pixels) const {
        return static_cast<size_t>((pixels * Depth * Channels + 7) / 8);
    }
};

THeader ReadHeader(TBytes h) {
    THeader header;
    header.Width = ReadBE32(h.data());
    header.Height = ReadBE32(h.data() + 4);
    header.Depth = h[8];
    header.ColorType = h[9];
    header.Interlace = h[12];
    const int type = header.ColorType, depth = header.Depth;
    if (type != 0 && type != 2 && type != 3 && type != 4 && type != 6)
        throw EPictureError("PNG: unknown colour type");
    if (header.Interlace > 1) throw EPictureError("PNG: unknown interlace method");
    if (!ValidDepth(type, depth)) throw EPictureError("PNG: bit depth not allowed");
    CheckPictureSize(header.Width, header.Height);
    header.Channels = Channels(type);
    header.FilterBpp = static_cast<size_t>(std::max(1, depth * header.Channels / 8));
    if (type == 2 || type == 6)
        header.OutputBits = 24;
    else if (depth == 1)
        header.OutputBits = 1;
    else if (depth <= 4)
        header.OutputBits = 4; // 2-bit samples become 4-bit pixels
    else
        header.OutputBits = 8;
    return header;
}

// Direct colour rows: red, green, blue (and alpha) samples of Step bytes, the high byte
// first, to blue, green, red; alpha is composited over white.
template <size_t Step, size_t Channels, bool UseGamma>
void ToBgr(const uint8_t* in, uint32_t pixels, uint8_t* out, const uint8_t* gamma) {
    for (uint32_t j = 0; j < pixels; ++j, in += Step * Channels, out += 3) {
        uint8_t r = in[0], g = in[Step], b = in[2 * Step];
        if constexpr (UseGamma) {
            r = gamma[r];
            g = gamma[g];
            b = gamma[b];
        }
        if constexpr (Channels == 4) {
            const uint32_t a = in[3 * Step];
            r = OverWhite(r, a);
            g = OverWhite(g, a);
            b = OverWhite(b, a);
        }
        out[0] = b;
        out[1] = g;
        out[2] = r;
    }
}

template <size_t Step, size_t Channels>
void ToBgr(const uint8_t* in, uint32_t pixels, uint8_t* out, const uint8_t* gamma) {
    if (gamma)
        ToBgr<Step, Channels, true>(in, pixels, out, gamma);
    else
        ToBgr<Step, Channels, false>(in, pixels, out, nullptr);
}

// Every stride-th byte: the grey (high) byte of grey + alpha and 16-bit samples.
void EveryNth(const uint8_t* in, uint32_t pixels, uint8_t* out, size_t stride) {
    for (uint32_t j = 0; j < pixels; ++j)
        out[j] = in[j * stride];
}

// Turns pixels unfiltered samples into bitmap pixels packed from the start of out.
void ConvertRow(const THeader& h, const uint8_t* in, uint32_t pixels, uint8_t* out,
                const uint8_t* gamma) {
    const bool wide = h.Depth == 16;
    switch (h.ColorType) {
    case 2:
        return wide ? ToBgr<2, 3>(in, pixels, out, gamma) : ToBgr<1, 3>(in, pixels, out, gamma);
    case 6:
        return wide ? ToBgr<2, 4>(in, pixels, out, gamma) : ToBgr<1, 4>(in, pixels, out, gamma);
    case 4:
        return EveryNth(in, pixels, out, wide ? 4 : 2);
    default:
        break;
    }
    if (wide) return EveryNth(in, pixels, out, 2);
    if (h.Depth != 2) {
        std::memcpy(out, in, h.RowBytes(pixels));
        return;
    }
    // A 2-bit sample v becomes the 4-bit pixel 5v, two pixels a byte.
    auto sample = [in](uint32_t j) { return (in[j >> 2] >> (6 - 2 * (j & 3))) & 3; };
    for (uint32_t j = 0; j < pixels; j += 2) {
        const uint32_t second = j + 1 < pixels ? 5 * sample(j + 1) : 0;
        out[j >> 1] = static_cast<uint8_t>((5 * sample(j) << 4) | second);
    }
}

// Puts the pixels of an interlaced pass (packed as ConvertRow leaves them) at x0, x0 + dx...
void Spread(const uint8_t* packed, uint32_t pixels, uint8_t* row, uint32_t x0, uint32_t dx,
            int bits) {
    for (uint32_t j = 0, x = x0; j < pixels; ++j, x += dx) {
        switch (bits) {
        case 24:
            std::memcpy(row + size_t(x) * 3, packed + size_t(j) * 3, 3);
            break;
        case 8:
            row[x] = packed[j];
            break;
        case 4: {
            const uint32_t v = (packed[j >> 1] >> (j & 1 ? 0 : 4)) & 15;
            const int shift = x & 1 ? 0 : 4;
            row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & ~(15 << shift)) | (v << shift));
            break;
        }
        default: {
            const uint32_t v = (packed[j >> 3] >> (7 - (j & 7))) & 1;
            const int shift = 7 - static_cast<int>(x & 7);
            row[x >> 3] = static_cast<uint8_t>((row[x >> 3] & ~(1 << shift)) | (v << shift));
            break;
        }
        }
    }
}

// The rows of an image (one pass) or of one of the seven passes of an interlaced image.
struct TPass {
    uint32_t X0 = 0, DX = 1, Y0 = 0, DY = 1;
    uint32_t Pixels = 0, Rows = 0; // a row's pixels; rows in the pass
};

// The passes that hold data: a pass with no pixels in a row or no rows has none.
std::vector<TPass> Passes(const THeader& h) {
    if (h.Interlace == 0) return {{0, 1, 0, 1, h.Width, h.Height}};
    static const uint32_t startCol[7] = {0, 4, 0, 2, 0, 1, 0}, colStep[7] = {8, 8, 4, 4, 2, 2, 1};
    static const uint32_t startRow[7] = {0, 0, 4, 0, 2, 0, 1}, rowStep[7] = {8, 8, 8, 4, 4, 2, 2};
    std::vector<TPass> passes;
    for (int k = 0; k < 7; ++k) {
        TPass p{startCol[k], colStep[k], startRow[k], rowStep[k]};
        if (p.X0 >= h.Width || p.Y0 >= h.Height) continue;
        p.Pixels = (h.Width - p.X0 + p.DX - 1) / p.DX;
        p.Rows = (h.Height - p.Y0 + p.DY - 1) / p.DY;
        passes.push_back(p);
    }
    return passes;
}

// Deflate cannot pack more than 258 bytes into 2 bits: image data that would unpack past that
// ratio cannot hold the picture, and is refused before the bitmap is allocated.
void CheckDataCanHoldPicture(const THeader& h, const TChunkList& list) {
    uint64_t packed = 0, needed = 0;
    for (TBytes piece : list.Data)
        packed += piece.size();
    for (const TPass& p : Passes(h))
        needed += uint64_t(p.Rows) * (h.RowBytes(p.Pixels) + 1);
    if (needed / 1032 > packed + 16) throw EPictureError("PNG: image data ends early");
}

// Inflates, unfilters and converts every row into the bitmap, which has the picture's size
// and pixel format.
void DecodePixels(TBitmap& bitmap, const THeader& h, const TChunkList& list, const uint8_t* gamma) {
    const bool interlaced = h.Interlace == 1;
    TInflater inflater(list.Data);
    // Rows are inflated some 128 KB at a time into one buffer, each batch behind a copy of the
    // row above its first row: the filters read the row above where it lies.
    const size_t stride = h.RowBytes(h.Width) + 1;
    const size_t batchRows = std::max<size_t>(1, (size_t(128) << 10) / stride);
    std::vector<uint8_t> buffer((batchRows + 1) * stride);
    // A pass's pixels in the bitmap's format, before they go to their columns.
    const size_t rowBytes = (size_t(h.Width) * h.OutputBits + 7) / 8;
    const auto pitch = static_cast<size_t>(bitmap.RowPitch());
    std::vector<uint8_t> packed(interlaced ? rowBytes : 0);
    for (const TPass& pass : Passes(h)) {
        const size_t n = h.RowBytes(pass.Pixels), length = n + 1;
        std::fill_n(buffer.begin(), length, 0); // above the first row: zeros
        uint32_t y = pass.Y0, rows = pass.Rows;
        while (rows > 0) {
            const uint32_t batch = static_cast<uint32_t>(std::min<size_t>(rows, batchRows));
            inflater.Read(buffer.data() + length, batch * length);
            for (uint32_t k = 0; k < batch; ++k, y += pass.DY) {
                uint8_t* row = buffer.data() + (k + 1) * length;
                Unfilter(row[0], row + 1, row - length + 1, n, h.FilterBpp);
                uint8_t* line = bitmap.ScanLine(static_cast<int32_t>(y));
                if (!interlaced) {
                    // The bitmap came unset: its row padding is cleared here.
                    ConvertRow(h, row + 1, pass.Pixels, line, gamma);
                    std::memset(line + rowBytes, 0, pitch - rowBytes);
                } else {
                    ConvertRow(h, row + 1, pass.Pixels, packed.data(), gamma);
                    Spread(packed.data(), pass.Pixels, line, pass.X0, pass.DX, h.OutputBits);
                }
            }
            std::memcpy(buffer.data(), buffer.data() + batch * length, length);
            rows -= batch;
        }
    }
}

} // namespace

uint32_t PngCrc32(uint32_t crc, std::span<const uint8_t> bytes) {
    // zlib answers a null buffer with the initial value instead of crc.
    if (bytes.empty()) return crc;
    return static_cast<uint32_t>(crc32(crc, bytes.data(), static_cast<uInt>(bytes.size())));
}

void TPNGImage::LoadFromStream(std::span<const uint8_t> stream) {
    const TChunkList list = ReadChunks(stream);
    const THeader header = ReadHeader(list.Header);
    const int colorType = header.ColorType, depth = header.Depth;

    std::array<uint8_t, 256> gamma{};
    const bool useGamma = list.Gamma && list.GammaBeforeData;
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
    if (colorType == 0 || colorType == 4) {
        int ramp = depth >= 8 ? 256 : 1 << depth;
        for (auto& e : TBitmap::GreyPalette(ramp))
            palette.push_back({G(e.Red), G(e.Green), G(e.Blue), 0});
    } else if (colorType == 3) {
        if (!list.Palette) throw EPictureError("PNG: palette picture without PLTE");
        if (list.Palette->size() % 3 != 0) throw EPictureError("PNG: PLTE length");
        size_t count = std::min<size_t>(list.Palette->size() / 3, 256);
        const TBytes alpha = list.Transparency.value_or(TBytes());
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* p = list.Palette->data() + 3 * i;
            TPaletteEntry e{G(p[0]), G(p[1]), G(p[2]), 0};
            if (i < alpha.size())
                e = {OverWhite(e.Red, alpha[i]), OverWhite(e.Green, alpha[i]),
                     OverWhite(e.Blue, alpha[i]), 0};
            palette.push_back(e);
        }
    }
    if (depth == 2) {
        // A 2-bit sample v becomes the 4-bit pixel 5v, so the four colours repeat to 16.
        palette.resize(std::max<size_t>(palette.size(), 4));
        std::vector<TPaletteEntry> spread(16);
        for (int i = 0; i < 16; ++i)
            spread[i] = palette[i % 4];
        palette = spread;
    }

    CheckDataCanHoldPicture(header, list);

    // Decoded straight into this bitmap; damaged image data puts the old picture back.
    const TBitmap previous = *this;
    try {
        SetSize(0, 0);
        SetPixelFormat(header.OutputBits);
        Palette = std::move(palette);
        Transparent = false;
        TransparentColor = 0;
        // Every row of a plain image is written whole; the passes of an interlaced one
        // put pixels in among the bits of others, so its rows start cleared.
        const auto width = static_cast<int32_t>(header.Width);
        const auto height = static_cast<int32_t>(header.Height);
        if (header.Interlace == 0)
            SetSizeForOverwrite(width, height);
        else
            SetSize(width, height);
        DecodePixels(*this, header, list, useGamma ? gamma.data() : nullptr);
    } catch (...) {
        TBitmap::operator=(previous);
        throw;
    }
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
