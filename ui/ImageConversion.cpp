/*
 * Converts pictures between bitmap, metafile and JPEG form and changes bitmaps in place. The
 * metafile functions all go through RenderMetafileToBitmap, which plays the records on a canvas,
 * copies the canvas pixels into a 24-bit bitmap and then hands that to CompactBitmapToPalette;
 * ConvertBitmapToMetafile goes the other way. The lightening functions share the global
 * WashOutFactor, which LightenBitmap replaces for the length of its call.
 */
#include "ui/ImageConversion.h"

#include "core/Units.h"
#include "platform/gdi/Canvas.h"
#include "platform/gdi/Metafile.h"
#include "ui/ColorReduction.h"
#include "ui/Jpeg.h"
#include "ui/Resources.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace vel {

int32_t WashOutFactor = 7;

// Factors 0 to 10 keep the result between value and 255. With 7, a value of 100 gives 100 + 155 x
// 7 / 10 = 100 + 108 = 208, and 255 stays 255.
uint8_t LightenChannel(uint8_t value) {
    return static_cast<uint8_t>((value + (255 - value) * WashOutFactor / 10) & 0xFF);
}

uint32_t LightenColor(uint32_t color) {
    return LightenChannel(color & 0xFF) | uint32_t{LightenChannel((color >> 8) & 0xFF)} << 8 |
           uint32_t{LightenChannel((color >> 16) & 0xFF)} << 16;
}

void LightenBitmap(TBitmap& bitmap, int32_t factor) {
    struct TRestore {
        // Taken before the factor is overwritten; the destructor puts it back even when a later
        // step throws.
        int32_t Saved = WashOutFactor;
        ~TRestore() { WashOutFactor = Saved; }
    } restore;
    WashOutFactor = factor;
    bitmap.SetPixelFormat(24);
    // A channel value has one result for the whole call, so 256 evaluations serve the whole
    // picture. The same table applies to all three channels, so their byte order does not matter.
    uint8_t table[256];
    for (int v = 0; v < 256; ++v)
        table[v] = LightenChannel(static_cast<uint8_t>(v));
    const size_t rowBytes = 3 * static_cast<size_t>(bitmap.Width());
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (size_t i = 0; i < rowBytes; ++i)
            row[i] = table[row[i]];
    }
}

// In a picture 3 wide and 2 high the top right pixel (2, 0) goes to column 0 of row 3 - 1 - 2 = 0,
// the top left. The result is built in a second bitmap because the sides swap and the source
// pixels are still needed while it is filled.
void RotateBitmapCounterclockwise(TBitmap& bitmap) {
    const int32_t width = bitmap.Width(), height = bitmap.Height();
    const int bits = bitmap.BitsPerPixel();
    TBitmap rotated;
    rotated.SetPixelFormat(bits);
    rotated.Palette = bitmap.Palette;
    rotated.Transparent = bitmap.Transparent;
    rotated.TransparentColor = bitmap.TransparentColor;
    rotated.SetSize(height, width);
    if (bits >= 8) {
        const size_t bytes = static_cast<size_t>(bits / 8);
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* in = bitmap.ScanLine(y);
            for (int32_t x = 0; x < width; ++x)
                std::memcpy(rotated.ScanLine(width - 1 - x) + bytes * static_cast<size_t>(y),
                            in + bytes * static_cast<size_t>(x), bytes);
        }
    } else {
        // Below 8 bits several pixels share a byte, so they move by index and not by memcpy.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                rotated.SetIndex(y, width - 1 - x, bitmap.GetIndex(x, y));
    }
    bitmap.Assign(rotated);
}

namespace {

// The frame counts hundredths of a millimetre, hence the factor 100: a frame 2540 wide on a device
// of 1000 pixels over 254 mm gives 2540 x 1000 / 25400 = 100 pixels.
gdi::TPictureSize HeaderSize(const gdi::TMetafileInfo& info) {
    if (info.Kind != gdi::TMetafileKind::Emf)
        return gdi::MetafilePixelSize(info, ScreenPixelsPerInch > 0 ? ScreenPixelsPerInch : 96);
    return {std::max(1, MulDiv(info.Frame.Right - info.Frame.Left, info.DevicePixelsX,
                               info.DeviceMillimetersX * 100)),
            std::max(1, MulDiv(info.Frame.Bottom - info.Frame.Top, info.DevicePixelsY,
                               info.DeviceMillimetersY * 100))};
}

} // namespace

void RenderMetafileToBitmap(std::span<const uint8_t> metafile, TBitmap& bitmap, int32_t width,
                            int32_t height) {
    std::optional<gdi::TMetafileInfo> info = gdi::ReadMetafileInfo(metafile);
    if (!info) throw EPictureError("not a metafile");
    // Only the width is tested: when it is 0, a height the caller passed is replaced too.
    if (width == 0) {
        gdi::TPictureSize size = HeaderSize(*info);
        width = size.Width;
        height = size.Height;
    }
    // Runs before the canvas is created, for a size from the header as well as one from the
    // caller, so a size past the limit is refused before memory is taken for it.
    CheckPictureSize(width, height);
    std::unique_ptr<gdi::TCanvas> canvas = gdi::TCanvas::CreateImage(width, height);
    canvas->FillRect({0, 0, width, height}, 0xFFFFFF);
    gdi::PlayMetafile(*canvas, metafile, {0, 0, width, height});

    bitmap.SetPixelFormat(24);
    bitmap.SetSize(width, height);
    // The caller's bitmap may still carry the transparency of an earlier picture.
    bitmap.Transparent = false;
    canvas->BeginDirectAccess();
    const uint32_t* words = canvas->Bits();
    const size_t stride = static_cast<size_t>(canvas->StrideWords());
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* in = words + stride * static_cast<size_t>(y);
        uint8_t* out = bitmap.ScanLine(y);
        for (int32_t x = 0; x < width; ++x, out += 3) {
            // The three low bytes are stored lowest first; the top byte of the word has no place
            // in 24 bits.
            out[0] = in[x] & 0xFF;
            out[1] = (in[x] >> 8) & 0xFF;
            out[2] = (in[x] >> 16) & 0xFF;
        }
    }
    canvas->EndDirectAccess();
    CompactBitmapToPalette(bitmap);
}

std::unique_ptr<TBitmap> RenderMetafileToBitmapHandle(std::span<const uint8_t> metafile,
                                                      int32_t width, int32_t height) {
    try {
        // The unique_ptr frees a half-made bitmap when rendering throws, so the caller gets a
        // finished one or nullptr.
        auto bitmap = std::make_unique<TBitmap>();
        RenderMetafileToBitmap(metafile, *bitmap, width, height);
        return bitmap;
    } catch (const std::exception&) {
        return nullptr;
    }
}

void RenderMetafileToJPEG(std::span<const uint8_t> metafile, TJPEGImage& jpeg, int32_t width,
                          int32_t height) {
    TBitmap bitmap;
    RenderMetafileToBitmap(metafile, bitmap, width, height);
    jpeg.Assign(bitmap);
}

std::vector<uint8_t> ConvertBitmapToMetafile(const TBitmap& bitmap) {
    std::vector<uint8_t> pixels = bitmap.ToBGRA();
    if (bitmap.Transparent) {
        const uint8_t key[3] = {static_cast<uint8_t>(bitmap.TransparentColor & 0xFF),
                                static_cast<uint8_t>((bitmap.TransparentColor >> 8) & 0xFF),
                                static_cast<uint8_t>((bitmap.TransparentColor >> 16) & 0xFF)};
        // Only an exact match of the three colour bytes turns white; the fourth byte is neither
        // compared nor changed.
        for (size_t i = 0; i + 4 <= pixels.size(); i += 4)
            if (pixels[i] == key[0] && pixels[i + 1] == key[1] && pixels[i + 2] == key[2])
                pixels[i] = pixels[i + 1] = pixels[i + 2] = 0xFF;
    }
    gdi::TPixelBuffer buffer;
    // The buffer only points at pixels, so that vector must live until RecordBitmapEmf returns.
    buffer.Data = pixels.data();
    buffer.Width = bitmap.Width();
    buffer.Height = bitmap.Height();
    buffer.Stride = 4 * bitmap.Width();
    buffer.BitsPerPixel = 32;
    return gdi::RecordBitmapEmf(buffer, ScreenPixelsPerInch > 0 ? ScreenPixelsPerInch : 96);
}

} // namespace vel
