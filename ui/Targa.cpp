/*
 * Decodes a Targa stream into a local bitmap and hands it over at the end, so an exception on the
 * way leaves the current picture as it was. The header is checked first, then the colour map is
 * read, and the remaining bytes are weighed against the declared size before the bitmap is sized.
 * Rows are unpacked one at a time into a buffer, mirrored if the descriptor asks for it, and
 * written to the scan line their stored order calls for.
 */
#include "ui/Targa.h"

#include <algorithm>
#include <cstring>

namespace vel {

void TTargaImage::LoadFromStream(std::span<const uint8_t> s) {
    if (s.size() < 18) throw EPictureError("Targa: no header");
    auto u16 = [&](size_t at) { return static_cast<int32_t>(s[at] | s[at + 1] << 8); };
    int idLength = s[0], mapType = s[1], type = s[2], mapFirst = u16(3), mapLength = u16(5);
    int mapEntry = s[7], depth = s[16], descriptor = s[17];
    int32_t width = u16(12), height = u16(14);
    if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11)
        throw EPictureError("Targa: image type");
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
        throw EPictureError("Targa: pixel depth");
    CheckPictureSize(width, height);

    size_t pos = 18 + static_cast<size_t>(idLength);
    std::vector<TPaletteEntry> map;
    if (mapType != 0) {
        // 6-bit levels as the program keeps them: 5-bit values x 2, 8-bit values div 4.
        map.assign(256, TPaletteEntry{});
        // Entry sizes are in bits and round up to whole bytes: 15 bits take 2.
        size_t entryBytes = (static_cast<size_t>(mapEntry) + 7) / 8;
        for (int i = 0; i < mapLength; ++i, pos += entryBytes) {
            if (pos + entryBytes > s.size()) break;
            int index = mapFirst + i;
            // Entries past 255 are not kept, but pos still moves over them, since the pixel data
            // starts after the whole map.
            if (index >= 256) continue;
            const uint8_t* p = s.data() + pos;
            if (entryBytes == 2) {
                int v = p[0] | p[1] << 8;
                map[index] = {uint8_t(((v >> 10) & 31) * 8), uint8_t(((v >> 5) & 31) * 8),
                              uint8_t((v & 31) * 8), 0};
            } else if (entryBytes >= 3) {
                // The file stores blue, green, red. Dropping the two low bits turns 255 into 252.
                map[index] = {uint8_t(p[2] / 4 * 4), uint8_t(p[1] / 4 * 4), uint8_t(p[0] / 4 * 4),
                              0};
            }
        }
    }

    // The data must be able to hold the declared picture before anything is allocated. A
    // run packet is a header byte and one value and gives at most 128 values, within a row.
    const bool rle = type >= 9;
    const int64_t valueBytes = depth <= 8 ? 1 : depth / 8;
    const int64_t rowValues = depth == 1   ? (int64_t(width) + 7) / 8
                              : depth == 4 ? (int64_t(width) + 1) / 2
                                           : width;
    // Example: a run-length row of 1000 pixels at 24 bits needs at least 8 packets of 4 bytes, so
    // 32 bytes.
    const int64_t needed = rle ? int64_t(height) * ((rowValues + 127) / 128) * (1 + valueBytes)
                               : int64_t(height) * rowValues * valueBytes;
    // pos can lie past the end after a long ID field; the min keeps the unsigned subtraction from
    // wrapping.
    if (needed > static_cast<int64_t>(s.size() - std::min(pos, s.size())))
        throw EPictureError("Targa: data too short");

    TBitmap result;
    if (depth == 1) {
        result.SetPixelFormat(1);
        result.Palette = TBitmap::GreyPalette(2);
    } else if (depth == 8) {
        result.SetPixelFormat(8);
        if (!map.empty()) {
            result.Palette = map;
        } else {
            result.Palette.clear();
            for (int i = 0; i < 256; ++i) {
                // Grey levels get the same 6-bit steps as the colour map: 128 becomes 124 and 255
                // becomes 252.
                auto v = static_cast<uint8_t>(i * 63 / 255 * 4);
                result.Palette.push_back({v, v, v, 0});
            }
        }
    } else {
        result.SetPixelFormat(24);
    }
    result.SetSize(width, height);
    if (depth == 4) { // shown blank
        Assign(result);
        return;
    }

    // At depth 1 the unit that packets count is a byte of eight pixels, not a pixel.
    size_t pixelBytes = depth == 1 ? 1 : static_cast<size_t>(depth) / 8;
    size_t rowBytes = depth == 1 ? (static_cast<size_t>(width) + 7) / 8 : width * pixelBytes;
    size_t unitsPerRow = depth == 1 ? rowBytes : static_cast<size_t>(width);
    std::vector<uint8_t> row(rowBytes);
    for (int32_t r = 0; r < height && pos < s.size(); ++r) {
        // Clearing the row first means pixels the data does not reach come out as zero, not as
        // leftovers of the previous row.
        std::fill(row.begin(), row.end(), 0);
        if (!rle) {
            size_t n = std::min(rowBytes, s.size() - pos);
            std::memcpy(row.data(), s.data() + pos, n);
            pos += n;
        } else {
            // Packets end with the row: a count beyond it is cut.
            size_t done = 0;
            while (done < unitsPerRow && pos < s.size()) {
                uint8_t h = s[pos++];
                // The low seven bits hold the count less one: 0x85 is a run of 6.
                size_t count = std::min<size_t>((h & 0x7F) + 1, unitsPerRow - done);
                if (h >= 128) {
                    if (pos + pixelBytes > s.size()) break;
                    for (size_t k = 0; k < count; ++k)
                        std::memcpy(&row[(done + k) * pixelBytes], s.data() + pos, pixelBytes);
                    pos += pixelBytes;
                } else {
                    size_t n = std::min(count * pixelBytes, s.size() - pos);
                    std::memcpy(&row[done * pixelBytes], s.data() + pos, n);
                    // This may step past the end of the data; both loops test pos before they read
                    // again.
                    pos += count * pixelBytes;
                }
                done += count;
            }
        }
        // Bit 0x10 marks rows stored right to left. Depth 1 is left out because swapping bytes
        // would not reverse the bits inside them.
        if ((descriptor & 0x10) && depth != 1)
            for (size_t a = 0, b = unitsPerRow - 1; a < b; ++a, --b)
                std::swap_ranges(&row[a * pixelBytes], &row[a * pixelBytes] + pixelBytes,
                                 &row[b * pixelBytes]);
        // Without bit 0x20 the first stored row is the bottom one.
        int32_t y = (descriptor & 0x20) ? r : height - 1 - r;
        uint8_t* out = result.ScanLine(y);
        if (depth == 1 || depth == 8) {
            std::memcpy(out, row.data(), rowBytes);
            continue;
        }
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = &row[x * pixelBytes];
            if (depth == 16) {
                int v = p[0] | p[1] << 8;
                out[3 * x] = static_cast<uint8_t>((v & 31) * 8);
                out[3 * x + 1] = static_cast<uint8_t>(((v >> 5) & 31) * 8);
                out[3 * x + 2] = static_cast<uint8_t>(((v >> 10) & 31) * 8);
            } else {
                // A fourth byte, at depth 32, is dropped.
                std::memcpy(out + 3 * x, p, 3);
            }
        }
    }
    Assign(result);
}

} // namespace vel
