/*
 * Finds data built into the program by name and type and turns it into pictures or files; it also
 * reads strings from packed tables handed in by the caller. The PNG and JPEG loaders share one
 * path that throws when the name is missing, whereas GetResourceData reports that with an empty
 * span. The glyph functions share one owned strip image, which must be set or loaded before
 * LoadSharedGlyph can draw more than background.
 */
#include "ui/Resources.h"

#include "platform/system/Files.h"
#include "ui/Bitmap.h"
#include "ui/Jpeg.h"
#include "ui/Png.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace vel {

// LoadSharedGlyph reads this at each call and takes 96 for zero or less.
int32_t ScreenPixelsPerInch = 96;

namespace {

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// Reads little-endian, and the caller makes sure that four bytes exist at offset. Bytes 01 02 00
// 00 give 0x201.
uint32_t ReadUInt32(std::span<const uint8_t> table, size_t offset) {
    uint32_t value = 0;
    for (int k = 3; k >= 0; --k)
        value = (value << 8) | table[offset + static_cast<size_t>(k)];
    return value;
}

// The number of entries the table can really hold: N, limited to what its bytes cover.
size_t EntryCount(std::span<const uint8_t> table) {
    // The table starts with a 4-byte count, then n ids, then n references of 4 bytes each. A table
    // of 28 bytes can hold (28 - 4) / 8 = 3 entries.
    if (table.size() < 4) return 0;
    auto n = static_cast<int32_t>(ReadUInt32(table, 0));
    if (n <= 0) return 0;
    return std::min<size_t>(static_cast<size_t>(n), (table.size() - 4) / 8);
}

int32_t EntryId(std::span<const uint8_t> table, size_t i) {
    return static_cast<int32_t>(ReadUInt32(table, 4 + 4 * i));
}

// n must be the EntryCount result, as it fixes where the references begin. A reference keeps the
// offset from the table's start in its upper 22 bits and the length in its lower 10: 0x5003 means
// 3 bytes at offset 20. A range that leaves the table gives an empty string.
std::string EntryText(std::span<const uint8_t> table, size_t n, size_t i) {
    uint32_t ref = ReadUInt32(table, 4 + 4 * n + 4 * i);
    size_t offset = ref >> 10, length = ref & 1023;
    if (offset > table.size() || length > table.size() - offset) return {};
    return {reinterpret_cast<const char*>(table.data() + offset), length};
}

std::unique_ptr<TPNGImage> g_sharedGlyphs;

} // namespace

// The span points straight at the built-in data without copying it, and the first match wins.
std::span<const uint8_t> GetResourceData(std::string_view name, std::string_view type) {
    for (const TBuiltInResource& resource : BuiltInResources())
        if (SameName(resource.Type, type) && SameName(resource.Name, name))
            return {reinterpret_cast<const uint8_t*>(resource.Data), resource.Size};
    return {};
}

bool SaveResourceToFile(std::string_view name, std::string_view type, const std::string& fileName) {
    std::span<const uint8_t> data = GetResourceData(name, type);
    try {
        WriteFileAtomic(fileName,
                        std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

namespace {

void LoadPictureFromResource(std::string_view name, std::string_view type, TBitmap& image) {
    std::span<const uint8_t> data = GetResourceData(name, type);
    if (data.data() == nullptr) throw EResNotFound("Resource " + std::string(name) + " not found");
    image.LoadFromStream(data);
}

} // namespace

void LoadPNGFromResource(std::string_view name, TPNGImage& image) {
    LoadPictureFromResource(name, "PNG", image);
}

void LoadJPEGFromResource(std::string_view name, TJPEGImage& image) {
    LoadPictureFromResource(name, "JPEG", image);
}

// This binary search needs the ids in ascending signed order. The bounds are signed because high
// becomes -1 for an empty table or an id below the first. An unknown id gives the same empty
// string as an empty entry.
std::string LookupPackedStringTable(std::span<const uint8_t> table, int32_t id) {
    const size_t n = EntryCount(table);
    ptrdiff_t low = 0, high = static_cast<ptrdiff_t>(n) - 1;
    while (low <= high) {
        ptrdiff_t middle = (low + high) / 2;
        int32_t key = EntryId(table, static_cast<size_t>(middle));
        if (id > key)
            low = middle + 1;
        else if (id < key)
            high = middle - 1;
        else
            return EntryText(table, n, static_cast<size_t>(middle));
    }
    return {};
}

void LoadPackedStringTable(std::span<const uint8_t> table, std::vector<TIdString>& strings) {
    strings.clear();
    const size_t n = EntryCount(table);
    strings.reserve(n);
    for (size_t i = 0; i < n; ++i)
        strings.push_back({EntryText(table, n, i), EntryId(table, i)});
}

TPNGImage* SharedGlyphs() {
    return g_sharedGlyphs.get();
}

// Takes ownership of glyphs and deletes the image held before, so pointers obtained from
// SharedGlyphs() earlier become invalid. Null just clears the strip.
void SetSharedGlyphs(TPNGImage* glyphs) {
    g_sharedGlyphs.reset(glyphs);
}

// Loading into a local first keeps the old strip in place if an exception is thrown.
void LoadSharedGlyphs() {
    auto glyphs = std::make_unique<TPNGImage>();
    LoadPNGFromResource("SHAREDGLYPHS", *glyphs);
    g_sharedGlyphs = std::move(glyphs);
}

void FreeSharedGlyphs() {
    g_sharedGlyphs.reset();
}

namespace {

// Olive, the strip's transparent colour, as a pixel (0x00RRGGBB).
constexpr TRGB kGlyphTransparent = MakeRGB(0x80, 0x80, 0x00);

// The glyph 1:1 into a 24-bit bitmap of the cell's size.
void CopyGlyph(int index, TBitmap& bitmap, TRGB background) {
    const int32_t width = SharedGlyphWidth(index), left = SharedGlyphLeft(index);
    bitmap.SetPixelFormat(24);
    bitmap.SetSize(width, kSharedGlyphHeight);
    const TBitmap* strip = SharedGlyphs();
    // Without a strip, or with a cell that lies outside it, each pixel counts as transparent and
    // the result is a plain background cell.
    const bool inside = strip && index >= 0 && index < kSharedGlyphCount &&
                        left + width <= strip->Width() && kSharedGlyphHeight <= strip->Height();
    for (int32_t y = 0; y < kSharedGlyphHeight; ++y)
        for (int32_t x = 0; x < width; ++x) {
            TRGB color = inside ? strip->GetPixel(left + x, y) : kGlyphTransparent;
            bitmap.SetPixel(x, y, color == kGlyphTransparent ? background : color);
        }
}

} // namespace

void LoadSharedGlyph(int index, TBitmap& bitmap, uint32_t background) {
    // background is 0x00BBGGRR; pixels are 0x00RRGGBB.
    const TRGB fill =
        MakeRGB(background & 0xFF, (background >> 8) & 0xFF, (background >> 16) & 0xFF);
    const int32_t ppi = ScreenPixelsPerInch > 0 ? ScreenPixelsPerInch : 96;
    if (ppi == 96) {
        CopyGlyph(index, bitmap, fill);
        return;
    }
    // The background goes in before scaling, so glyph edges blend into it and not into olive. At
    // 144 pixels per inch a cell 16 wide becomes 16 * 144 / 96 = 24; the minimum of 1 covers
    // integer division giving 0.
    TBitmap cell;
    CopyGlyph(index, cell, fill);
    bitmap.SetPixelFormat(24);
    bitmap.SetSize(std::max(1, cell.Width() * ppi / 96),
                   std::max(1, kSharedGlyphHeight * ppi / 96));
    cell.ResampleTo(bitmap, true);
}

} // namespace vel
