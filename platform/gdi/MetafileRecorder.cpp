// The two metafiles writers wrap bitmaps in. Both put the bitmap at (0, 0) in units of its
// own pixels; the EMF's reference device has the resolution asked for, so that its frame
// and its pixels agree exactly.

#include "platform/gdi/Metafile.h"
#include "platform/gdi/MetafileDib.h"

#include <algorithm>

namespace vel::gdi {

namespace {

struct TWriter {
    std::vector<uint8_t> Bytes;
    void U16(uint32_t v) {
        Bytes.push_back(uint8_t(v));
        Bytes.push_back(uint8_t(v >> 8));
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void Append(const std::vector<uint8_t>& more) {
        Bytes.insert(Bytes.end(), more.begin(), more.end());
    }
    void Patch32(size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            Bytes[at + k] = uint8_t(v >> (8 * k));
    }
};

constexpr uint32_t kSrcCopy = 0x00CC0020;

} // namespace

std::vector<uint8_t> RecordBitmapEmf(const TPixelBuffer& bitmap, int32_t pixelsPerInch) {
    const int32_t w = std::max(1, bitmap.Width), h = std::max(1, bitmap.Height);
    const int32_t ppi = std::clamp(pixelsPerInch, 1, 100000);
    const metafile::TEncodedDib dib = metafile::EncodeDib(bitmap);
    TWriter out;
    // Header: 108 bytes, the reference device 20 x 15 inches.
    out.U32(1);
    out.U32(108);
    for (int32_t v : {0, 0, w - 1, h - 1})
        out.U32(uint32_t(v));
    for (int64_t v : {int64_t(0), int64_t(0), (int64_t(w) * 2540 + ppi / 2) / ppi,
                      (int64_t(h) * 2540 + ppi / 2) / ppi})
        out.U32(uint32_t(v));
    out.U32(0x464D4520);
    out.U32(0x10000);
    const size_t bytesAt = out.Bytes.size();
    out.U32(0); // total bytes, patched below
    out.U32(3); // records
    out.U16(1); // handles: the reserved one
    out.U16(0);
    out.U32(0); // description
    out.U32(0);
    out.U32(0); // palette entries
    out.U32(uint32_t(20 * ppi));
    out.U32(uint32_t(15 * ppi));
    out.U32(508);
    out.U32(381);
    out.U32(0); // pixel format
    out.U32(0);
    out.U32(0); // OpenGL
    out.U32(508000);
    out.U32(381000);
    // StretchDIBits.
    const uint32_t recordSize = 80 + uint32_t(dib.Header.size() + dib.Bits.size());
    out.U32(81);
    out.U32(recordSize);
    for (int32_t v : {0, 0, w - 1, h - 1})
        out.U32(uint32_t(v));
    for (int32_t v : {0, 0, 0, 0, w, h})
        out.U32(uint32_t(v));
    out.U32(80);
    out.U32(uint32_t(dib.Header.size()));
    out.U32(80 + uint32_t(dib.Header.size()));
    out.U32(uint32_t(dib.Bits.size()));
    out.U32(0); // RGB colours
    out.U32(kSrcCopy);
    out.U32(uint32_t(w));
    out.U32(uint32_t(h));
    out.Append(dib.Header);
    out.Append(dib.Bits);
    // End of file, no palette.
    for (uint32_t v : {14u, 20u, 0u, 16u, 20u})
        out.U32(v);
    out.Patch32(bytesAt, uint32_t(out.Bytes.size()));
    return out.Bytes;
}

std::vector<uint8_t> RecordBitmapWmf(const TPixelBuffer& bitmap, bool placeable,
                                     int32_t pixelsPerInch) {
    const int32_t w = std::max(1, bitmap.Width), h = std::max(1, bitmap.Height);
    // Coordinates of a WMF are 16-bit.
    if (w > 32767 || h > 32767) return {};
    const metafile::TEncodedDib dib = metafile::EncodeDib(bitmap);
    TWriter out;
    if (placeable) {
        out.U32(0x9AC6CDD7);
        out.U16(0);
        for (int32_t v : {0, 0, w, h})
            out.U16(uint32_t(v));
        out.U16(uint32_t(std::clamp(pixelsPerInch, 1, 65535)));
        out.U32(0);
        uint16_t checksum = 0;
        for (size_t k = 0; k < 20; k += 2)
            checksum ^= uint16_t(out.Bytes[k] | (out.Bytes[k + 1] << 8));
        out.U16(checksum);
    }
    const size_t headerAt = out.Bytes.size();
    const uint32_t dibWords = uint32_t(dib.Header.size() + dib.Bits.size()) / 2;
    const uint32_t stretchWords = 14 + dibWords;
    out.U16(1);
    out.U16(9);
    out.U16(0x0300);
    out.U32(0); // size in words, patched below
    out.U16(0);
    out.U32(stretchWords);
    out.U16(0);
    // SetMapMode(MM_ANISOTROPIC), SetWindowOrg(0, 0), SetWindowExt(w, h).
    out.U32(4);
    out.U16(0x0103);
    out.U16(8);
    out.U32(5);
    out.U16(0x020B);
    out.U16(0);
    out.U16(0);
    out.U32(5);
    out.U16(0x020C);
    out.U16(uint32_t(h));
    out.U16(uint32_t(w));
    // StretchDIB(0, 0, w, h from 0, 0, w, h).
    out.U32(stretchWords);
    out.U16(0x0F43);
    out.U32(kSrcCopy);
    out.U16(0); // RGB colours
    for (int32_t v : {h, w, 0, 0, h, w, 0, 0})
        out.U16(uint32_t(v));
    out.Append(dib.Header);
    out.Append(dib.Bits);
    out.U32(3);
    out.U16(0);
    out.Patch32(headerAt + 6, uint32_t((out.Bytes.size() - headerAt) / 2));
    return out.Bytes;
}

} // namespace vel::gdi
