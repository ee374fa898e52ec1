#include "ui/Pcx.h"

#include <algorithm>

namespace vel {

void TPCXImage::LoadFromStream(std::span<const uint8_t> s) {
    if (s.size() < 128) throw EPictureError("PCX: no header");
    auto u16 = [&](size_t at) { return static_cast<int32_t>(s[at] | s[at + 1] << 8); };
    int version = s[1], bits = s[3], planes = s[65];
    if (s[0] != 10 || (version != 0 && version != 2 && version != 5))
        throw EPictureError("PCX: not a PCX file");
    if (planes != 1 && planes != 3 && planes != 4) throw EPictureError("PCX: planes");
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8) throw EPictureError("PCX: bits");
    int32_t width = u16(8) - u16(4) + 1, height = u16(10) - u16(6) + 1, lineBytes = u16(66);
    CheckPictureSize(width, height);
    // Every plane's line must hold the row's samples, or pixels would be read from the next.
    if (int64_t(lineBytes) * 8 < int64_t(width) * bits) throw EPictureError("PCX: line size");

    // A forged line size must not make the decoder allocate far more than the picture holds.
    const int64_t total64 = int64_t(planes) * lineBytes * height;
    if (total64 > MaxPicturePixels() * 4) throw EPictureError("PCX: line size");
    // Nor may a forged size outgrow the data: two bytes expand to 63 at most, so a file
    // too short for the declared lines is refused before anything is allocated.
    const int64_t coded = static_cast<int64_t>(s.size()) - 128;
    if (total64 > coded / 2 * 63 + coded % 2) throw EPictureError("PCX: data too short");
    size_t total = static_cast<size_t>(total64);
    std::vector<uint8_t> data;
    data.reserve(total);
    for (size_t pos = 128; pos < s.size() && data.size() < total;) {
        uint8_t b = s[pos++];
        if (b >= 192) {
            if (pos >= s.size()) break;
            data.insert(data.end(), std::min<size_t>(b & 63, total - data.size()), s[pos++]);
        } else {
            data.push_back(b);
        }
    }
    // Lines the data did not reach stay blank, as the new bitmap is.
    const size_t lineSize = size_t(planes) * size_t(lineBytes);
    const auto decodedRows = static_cast<int32_t>((data.size() + lineSize - 1) / lineSize);
    data.resize(total, 0);

    int depth = planes * bits;
    TBitmap result;
    if (depth == 1 || depth == 2 || depth == 4) {
        result.SetPixelFormat(4);
        result.Palette.clear();
        for (int i = 0; i < 16; ++i)
            result.Palette.push_back({s[16 + 3 * i], s[17 + 3 * i], s[18 + 3 * i], 0});
    } else if (depth == 8) {
        result.SetPixelFormat(8);
        if (s.size() >= 128 + 769) {
            result.Palette.clear();
            const uint8_t* p = s.data() + s.size() - 768;
            for (int i = 0; i < 256; ++i)
                result.Palette.push_back({p[3 * i], p[3 * i + 1], p[3 * i + 2], 0});
        } else {
            result.Palette = TBitmap::GreyPalette(256);
        }
    } else {
        result.SetPixelFormat(24);
    }
    result.SetSize(width, height);
    for (int32_t y = 0; y < std::min(height, decodedRows); ++y) {
        const uint8_t* line = data.data() + size_t(y) * planes * lineBytes;
        for (int32_t x = 0; x < width; ++x) {
            uint32_t value = 0;
            uint8_t bytes[4] = {};
            for (int j = 0; j < planes; ++j) {
                const uint8_t* plane = line + size_t(j) * lineBytes;
                size_t bit = size_t(x) * bits;
                uint32_t sample = (plane[bit >> 3] >> (8 - bits - (bit & 7))) & ((1u << bits) - 1);
                value |= sample << (j * bits);
                bytes[j] = static_cast<uint8_t>(sample);
            }
            if (result.IsIndexed())
                result.SetIndex(x, y, value);
            else if (bits == 8)
                result.SetPixel(x, y, MakeRGB(bytes[0], bytes[1], bytes[2]));
        }
    }
    Assign(result);
}

} // namespace vel
