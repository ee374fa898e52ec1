#pragma once
// Data built into the program (resources): the files under resources/ are compiled into the
// executable, so the bytes stay in memory for the whole process and are never freed. Also
// the packed string table, the one format in which the program keeps id -> text tables
// ("COMMANDHINTS", "COMMANDEXTHINTS", "HELPINDEX", "EVENTNAMES"), and the strip of shared
// glyphs ("SHAREDGLYPHS").
//
// Packed string table, little-endian: int32 N; N int32 ids, strictly increasing; N uint32
// references (offset from the table's start x 1024 + byte length, so a text holds at most
// 1023 bytes); the ANSI texts without terminators, in id order.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class TBitmap;
class TPNGImage;
class TJPEGImage;

// The class library's error for a resource that is not in the program.
class EResNotFound : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One resource as the build compiled it; the table is generated from resources/.
struct TBuiltInResource {
    const char* Type;
    const char* Name;
    const unsigned char* Data;
    size_t Size;
};
std::span<const TBuiltInResource> BuiltInResources();

// The resource's bytes; empty (null data, size 0) when the program has no such resource.
// Names and types compare without regard to ASCII case.
std::span<const uint8_t> GetResourceData(std::string_view name, std::string_view type);
// Creates or overwrites the file with the resource's bytes (a missing resource gives an
// empty file); false when the file cannot be written.
bool SaveResourceToFile(std::string_view name, std::string_view type, const std::string& fileName);
// Throw EResNotFound when the resource is missing, EPictureError when it does not decode.
void LoadPNGFromResource(std::string_view name, TPNGImage& image);
void LoadJPEGFromResource(std::string_view name, TJPEGImage& image);

// The text of an id, or an empty string when the table has no such id. A table that is
// too short for what it declares gives empty strings rather than reading past its end.
std::string LookupPackedStringTable(std::span<const uint8_t> table, int32_t id);

struct TIdString {
    std::string Text;
    int32_t Id = 0;
    bool operator==(const TIdString&) const = default;
};
// Replaces the list by every entry of the table in table order.
void LoadPackedStringTable(std::span<const uint8_t> table, std::vector<TIdString>& strings);

// Shared glyph strip: glyphs 0..24 are 16 pixels wide at x = 16n, glyphs 25..35 are 21
// pixels wide at x = 21n - 125; all 16 pixels high; olive pixels are transparent.
inline constexpr int kSharedGlyphCount = 36;
inline constexpr int kSharedGlyphHeight = 16;
inline constexpr int32_t SharedGlyphLeft(int index) {
    return index < 25 ? 16 * index : 21 * index - 125;
}
inline constexpr int32_t SharedGlyphWidth(int index) {
    return index < 25 ? 16 : 21;
}

// The strip, loaded once by CreateSharedManagers; nullptr before and after.
TPNGImage* SharedGlyphs();
void SetSharedGlyphs(TPNGImage* glyphs);
// Loads the "PNG" resource "SHAREDGLYPHS" into SharedGlyphs (or frees it with false).
void LoadSharedGlyphs();
void FreeSharedGlyphs();

// The screen's pixels per inch; start-up sets it. Glyphs are designed for 96.
extern int32_t ScreenPixelsPerInch;

// Makes the bitmap 24 bits a pixel and draws glyph index into it with its olive pixels
// replaced by background (0x00BBGGRR): the cell's own size at 96 pixels per inch, else
// resampled (sharpened) to the cell's size x ScreenPixelsPerInch / 96. An index outside the
// strip, or no strip loaded, leaves the bitmap filled with the background.
void LoadSharedGlyph(int index, TBitmap& bitmap, uint32_t background);

} // namespace vel
