/*
 * Stores and converts the pixels of a bitmap and keeps the table that maps file extensions to
 * picture classes. Size changes go through CheckPictureSize before memory is taken, and the pixel
 * accessors rely on ScanLine and the row pitch being in step with the buffer. They check no
 * coordinates, so callers must stay inside the size. Loading and saving by file name handle the
 * bytes and leave the format to the virtual stream methods of the codecs. The extension table
 * starts empty, so RegisterPictureFormats has to run before the codecs can be looked up.
 */
#include "ui/Bitmap.h"

#include "platform/system/Files.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sys/mman.h>

namespace vel {

namespace {

// 64 megapixels: a scanned A3 page at 600 dots per inch still fits, a forged header of
// 100000 x 100000 does not.
int64_t g_maxPicturePixels = int64_t(1) << 26;

// One bit gives black and white, four bits the 16 VGA colours, anything else 216 cube colours and
// 40 greys, 256 in all.
std::vector<TPaletteEntry> DefaultPalette(int bits) {
    std::vector<TPaletteEntry> palette;
    if (bits == 1) return TBitmap::GreyPalette(2);
    if (bits == 4) {
        static const uint8_t vga[16][3] = {
            {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
            {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
            {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
            {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
        for (const auto& c : vga)
            palette.push_back({c[0], c[1], c[2], 0});
        return palette;
    }
    // A 6 x 6 x 6 colour cube followed by a grey ramp of 40 steps.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                palette.push_back({static_cast<uint8_t>(r * 51), static_cast<uint8_t>(g * 51),
                                   static_cast<uint8_t>(b * 51), 0});
    // The greys run from 1 x 255 / 41 = 6 to 40 x 255 / 41 = 248; black and white are left out
    // because the cube has them.
    for (int i = 0; i < 40; ++i) {
        auto v = static_cast<uint8_t>((i + 1) * 255 / 41);
        palette.push_back({v, v, v, 0});
    }
    return palette;
}

// Distance is the sum of the three channel differences. On a tie the lower index wins, and an
// empty palette gives 0.
uint32_t NearestIndex(const std::vector<TPaletteEntry>& palette, TRGB color) {
    int r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
    uint32_t best = 0;
    int bestDistance = 1 << 30;
    for (size_t i = 0; i < palette.size(); ++i) {
        int d = std::abs(palette[i].Red - r) + std::abs(palette[i].Green - g) +
                std::abs(palette[i].Blue - b);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<uint32_t>(i);
        }
    }
    return best;
}

struct TFormatEntry {
    std::string Description;
    TPictureFactory Factory = nullptr;
};

// Built on first use, so it exists even when a format is registered during static initialisation.
std::map<std::string, TFormatEntry>& Formats() {
    static std::map<std::string, TFormatEntry> formats;
    return formats;
}

// Also strips one leading dot, so ".PNG" and "png" share a key. The cast matters: tolower is
// undefined for negative char values.
std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!text.empty() && text[0] == '.') text.erase(0, 1);
    return text;
}

} // namespace

int64_t MaxPicturePixels() {
    return g_maxPicturePixels;
}
void SetMaxPicturePixels(int64_t pixels) {
    g_maxPicturePixels = pixels;
}

void CheckPictureSize(int64_t width, int64_t height) {
    if (width <= 0 || height <= 0) throw EPictureError("picture has no pixels");
    // Each side is compared first, so the product is formed only from sides within the limit; at
    // the default that is at most 2^52, which 64 bits hold.
    if (width > g_maxPicturePixels || height > g_maxPicturePixels ||
        width * height > g_maxPicturePixels)
        throw EPictureError("picture is too large");
}

std::vector<TPaletteEntry> TBitmap::GreyPalette(int entries) {
    std::vector<TPaletteEntry> palette(entries);
    for (int k = 0; k < entries; ++k) {
        // Two entries give 0 and 255; a single entry is black, which avoids dividing by zero.
        auto v = static_cast<uint8_t>(entries > 1 ? k * 255 / (entries - 1) : 0);
        palette[k] = {v, v, v, 0};
    }
    return palette;
}

void AdvisePixelMemory(void* block, size_t bytes) {
    constexpr uintptr_t kHugePage = 2 << 20;
    // Blocks under 8 MB are left alone.
    if (bytes < 4 * kHugePage) return;
    const auto start = reinterpret_cast<uintptr_t>(block);
    // Rounds inwards to whole 2 MB pages so that neighbouring memory is not touched: a 9 MB block
    // at 5 MB is advised from 6 MB to 14 MB.
    const uintptr_t from = (start + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t to = (start + bytes) & ~(kHugePage - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE); // a hint
}

namespace {

// Rounds up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, so 4 words or 16 bytes. The
// 64-bit product keeps wide rows from overflowing.
int32_t RowPitchOf(int32_t width, int bits) {
    return static_cast<int32_t>(((int64_t(width) * bits + 31) / 32) * 4);
}

} // namespace

void TBitmap::SetSize(int32_t width, int32_t height) {
    if (width == width_ && height == height_) return;
    if (width <= 0 || height <= 0) {
        width_ = height_ = pitch_ = 0;
        pixels_.clear();
        return;
    }
    // Everything that can throw comes before the members change, so a failed resize leaves the old
    // picture whole.
    CheckPictureSize(width, height);
    const int32_t pitch = RowPitchOf(width, bits_);
    // The explicit 0 matters: without a fill value the pixel allocator would leave the new memory
    // unset.
    std::vector<uint8_t, TPixelAllocator<uint8_t>> pixels(static_cast<size_t>(pitch) * height, 0);
    int32_t rows = std::min(height, height_);
    int32_t keepBits = std::min(width, width_) * bits_;
    for (int32_t y = 0; y < rows; ++y) {
        uint8_t* to = pixels.data() + static_cast<size_t>(y) * pitch;
        const uint8_t* from = ScanLine(y);
        std::memcpy(to, from, keepBits / 8);
        if (keepBits % 8) {
            // Keeps only the leading bits of the last shared byte. With 13 one-bit pixels, one
            // byte is copied whole and the mask for the other 5 is 0xF8, so the new pixels beside
            // them stay 0.
            auto mask = static_cast<uint8_t>(0xFF00 >> (keepBits % 8));
            to[keepBits / 8] = from[keepBits / 8] & mask;
        }
    }
    // Only now may the pitch change, since ScanLine above still reads the old rows with the old
    // one.
    width_ = width;
    height_ = height;
    pitch_ = pitch;
    pixels_ = std::move(pixels);
}

void TBitmap::SetSizeForOverwrite(int32_t width, int32_t height) {
    // Emptying first means the resize has no old pixels to move, and a size that is refused leaves
    // an empty bitmap.
    SetSize(0, 0);
    if (width <= 0 || height <= 0) return;
    CheckPictureSize(width, height);
    pitch_ = RowPitchOf(width, bits_);
    pixels_.resize(static_cast<size_t>(pitch_) * height);
    width_ = width;
    height_ = height;
}

void TBitmap::SetPixelFormat(int bitsPerPixel) {
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 24 &&
        bitsPerPixel != 32)
        throw std::invalid_argument("unsupported pixel format");
    if (bitsPerPixel == bits_) {
        if (IsIndexed() && Palette.empty()) Palette = DefaultPalette(bits_);
        return;
    }
    // The old pixels are read back from this copy while the new buffer is filled.
    TBitmap old = *this;
    bits_ = bitsPerPixel;
    int32_t w = width_, h = height_;
    // With the size at zero, SetSize below neither returns early for an unchanged size nor copies
    // rows in the old layout.
    width_ = height_ = pitch_ = 0;
    pixels_.clear();
    if (IsIndexed()) {
        // Between indexed formats an existing palette is kept, cut to what the new depth can
        // address.
        if (!old.IsIndexed() || Palette.empty()) Palette = DefaultPalette(bits_);
        if (Palette.size() > (size_t(1) << bits_)) Palette.resize(size_t(1) << bits_);
    } else {
        Palette.clear();
    }
    SetSize(w, h);
    // The shift is capped because 1u << 32 is undefined; the limit itself is used only for indexed
    // targets.
    uint32_t limit = 1u << std::min(bits_, 24);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            if (IsIndexed()) {
                // A direct-colour source starts at the limit and so always takes the colour
                // search. Going from 8 to 4 bits, index 9 is kept while index 200 is matched by
                // colour.
                uint32_t index = old.IsIndexed() ? old.GetIndex(x, y) : limit;
                if (index >= limit) index = NearestIndex(Palette, old.GetPixel(x, y));
                SetIndex(x, y, index);
            } else {
                SetPixel(x, y, old.GetPixel(x, y));
            }
        }
}

// The leftmost pixel sits in the highest bits. At 1 bit, x = 10 is byte 1 shifted by 5; at 4 bits,
// x = 3 is the low half of byte 1. Direct-colour formats give 0.
uint32_t TBitmap::GetIndex(int32_t x, int32_t y) const {
    const uint8_t* row = ScanLine(y);
    switch (bits_) {
    case 1:
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
        return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
    case 8:
        return row[x];
    default:
        return 0;
    }
}

// Rewrites just the pixel's own bits, so others in the same byte survive. An index too big for the
// format loses its high bits, and direct-colour bitmaps are left unchanged.
void TBitmap::SetIndex(int32_t x, int32_t y, uint32_t index) {
    uint8_t* row = ScanLine(y);
    switch (bits_) {
    case 1: {
        auto mask = static_cast<uint8_t>(0x80 >> (x & 7));
        row[x >> 3] = static_cast<uint8_t>((row[x >> 3] & ~mask) | ((index & 1) ? mask : 0));
        break;
    }
    case 4: {
        int shift = (x & 1) ? 0 : 4;
        row[x >> 1] =
            static_cast<uint8_t>((row[x >> 1] & ~(0xF << shift)) | ((index & 0xF) << shift));
        break;
    }
    case 8:
        row[x] = static_cast<uint8_t>(index);
        break;
    default:
        break;
    }
}

TRGB TBitmap::PaletteColor(uint32_t index) const {
    if (index >= Palette.size()) return 0;
    const TPaletteEntry& e = Palette[index];
    return MakeRGB(e.Red, e.Green, e.Blue);
}

TRGB TBitmap::GetPixel(int32_t x, int32_t y) const {
    if (IsIndexed()) return PaletteColor(GetIndex(x, y));
    const uint8_t* p = ScanLine(y) + static_cast<size_t>(x) * (bits_ / 8);
    return MakeRGB(p[2], p[1], p[0]);
}

// Does nothing on an indexed bitmap, where SetIndex is the way to write. The fourth byte of a
// 32-bit pixel is not touched.
void TBitmap::SetPixel(int32_t x, int32_t y, TRGB color) {
    if (IsIndexed()) return;
    uint8_t* p = ScanLine(y) + static_cast<size_t>(x) * (bits_ / 8);
    p[0] = static_cast<uint8_t>(color);
    p[1] = static_cast<uint8_t>(color >> 8);
    p[2] = static_cast<uint8_t>(color >> 16);
}

void TBitmap::CopyRowBGR(int32_t y, uint8_t* out) const {
    if (bits_ == 24) {
        // Copies width x 3 bytes and not the pitch, so the row padding never reaches the caller's
        // buffer.
        std::memcpy(out, ScanLine(y), static_cast<size_t>(width_) * 3);
        return;
    }
    for (int32_t x = 0; x < width_; ++x) {
        TRGB c = GetPixel(x, y);
        out[3 * x] = static_cast<uint8_t>(c);
        out[3 * x + 1] = static_cast<uint8_t>(c >> 8);
        out[3 * x + 2] = static_cast<uint8_t>(c >> 16);
    }
}

void TBitmap::CopyRowBGRA(int32_t y, uint8_t* out) const {
    for (int32_t x = 0; x < width_; ++x) {
        TRGB c = GetPixel(x, y);
        out[4 * x] = static_cast<uint8_t>(c);
        out[4 * x + 1] = static_cast<uint8_t>(c >> 8);
        out[4 * x + 2] = static_cast<uint8_t>(c >> 16);
        // Always opaque: the fourth byte of a 32-bit source is not carried over.
        out[4 * x + 3] = 255;
    }
}

// Rows follow each other without padding, since four bytes a pixel are aligned already.
std::vector<uint8_t> TBitmap::ToBGRA() const {
    std::vector<uint8_t> out(static_cast<size_t>(width_) * height_ * 4);
    for (int32_t y = 0; y < height_; ++y)
        CopyRowBGRA(y, out.data() + static_cast<size_t>(y) * width_ * 4);
    return out;
}

void TBitmap::LoadFromStream(std::span<const uint8_t>) {
    throw EPictureError("the plain bitmap reads no file format");
}

void TBitmap::SaveToStream(std::string&) {
    throw std::logic_error("the plain bitmap writes no file format");
}

void TBitmap::LoadFromFile(const std::string& fileName) {
    std::string bytes = ReadWholeFile(fileName);
    // The span only views the local string, so a codec must not hold on to it after the call.
    LoadFromStream(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

void TBitmap::SaveToFile(const std::string& fileName) {
    std::string bytes;
    // The picture is encoded in memory first; if the codec throws, the file on disk has not been
    // touched.
    SaveToStream(bytes);
    WriteFileAtomic(fileName, bytes);
}

void RegisterPictureFormat(const std::string& extension, const std::string& description,
                           TPictureFactory factory) {
    // Registering an extension again replaces its entry, which is why repeated start-up calls do
    // no harm.
    Formats()[Lower(extension)] = {description, factory};
}

std::unique_ptr<TBitmap> CreatePictureForExtension(const std::string& extension) {
    auto it = Formats().find(Lower(extension));
    return it == Formats().end() ? nullptr : it->second.Factory();
}

std::string PictureFormatDescription(const std::string& extension) {
    auto it = Formats().find(Lower(extension));
    return it == Formats().end() ? std::string() : it->second.Description;
}

} // namespace vel

#include "ui/Gif.h"
#include "ui/Jpeg.h"
#include "ui/Pcx.h"
#include "ui/PhotoCd.h"
#include "ui/Png.h"
#include "ui/Targa.h"
#include "ui/Tiff.h"

namespace vel {

void RegisterPictureFormats() {
    // The null pointer only carries the type and is never read. The inner lambda captures nothing,
    // so it converts to the plain function pointer the table stores.
    auto make = []<typename T>(T*) -> TPictureFactory {
        return []() -> std::unique_ptr<TBitmap> { return std::make_unique<T>(); };
    };
    RegisterPictureFormat("png", "Portable Network Graphics", make((TPNGImage*)nullptr));
    RegisterPictureFormat("jpg", "JPEG Image File", make((TJPEGImage*)nullptr));
    RegisterPictureFormat("jpeg", "JPEG Image File", make((TJPEGImage*)nullptr));
    RegisterPictureFormat("tif", "TIFF Image", make((TTiffImage*)nullptr));
    RegisterPictureFormat("tiff", "TIFF Image", make((TTiffImage*)nullptr));
    RegisterPictureFormat("pcd", "Kodak Photo CD", make((TPCDImage*)nullptr));
    RegisterPictureFormat("pcx", "PCX Image", make((TPCXImage*)nullptr));
    RegisterPictureFormat("tga", "Targa Image", make((TTargaImage*)nullptr));
    RegisterPictureFormat("gif", "CompuServe GIF Image", make((TGIFImage*)nullptr));
}

} // namespace vel
