/*
 * Opens font files through FreeType and boils their tables down to the numbers, flags and
 * character sets of a TFaceData. AcquireFace looks in a process-wide cache keyed by file name and
 * face index; on a miss it reads the tables, classifies the face and tests its coverage against
 * sample characters. The cache owns the faces and drops none before exit, so callers borrow raw
 * pointers. A change of the font set only moves a counter and leaves the cache as it is.
 */
#include "platform/gdi/FontEngine.h"

#include <algorithm>
#include <cairo-ft.h>
#include <cstring>
#include <hb-ot.h>
#include <hb.h>
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fcfreetype.h>

namespace vel::gdi {

namespace {

// Characters whose presence stands for a GDI character set, in the order GDI lists the
// sets of a family.
struct TCharSetSample {
    int32_t CharSet;
    std::vector<FcChar32> Chars;
};

const std::vector<TCharSetSample>& CharSetSamples() {
    static const std::vector<TCharSetSample> samples = {
        {0, {0x41, 0x61, 0xE9, 0xFC}},   // ANSI (Western)
        {238, {0x10C, 0x150, 0x171}},    // Central European
        {204, {0x416, 0x436}},           // Cyrillic
        {161, {0x3A9, 0x3B1}},           // Greek
        {162, {0x11E, 0x130, 0x15E}},    // Turkish
        {177, {0x5D0, 0x5EA}},           // Hebrew
        {178, {0x627, 0x644}},           // Arabic
        {186, {0x100, 0x116, 0x12E}},    // Baltic
        {163, {0x1A0, 0x1AF, 0x1EA0}},   // Vietnamese
        {222, {0xE01, 0xE40}},           // Thai
        {128, {0x3042, 0x30A2, 0x65E5}}, // Shift-JIS
        {129, {0xAC00, 0xD55C}},         // Korean
        {134, {0x4E2D, 0x7B80}},         // simplified Chinese
        {136, {0x7E41, 0x9AD4}},         // traditional Chinese
    };
    return samples;
}

struct TFaceCache {
    std::map<std::pair<std::string, int32_t>, std::unique_ptr<TFaceData>> Faces;
};

TFaceCache& Faces() {
    static TFaceCache cache;
    return cache;
}

FcConfig* g_config = nullptr;
// Starts at 1 while a new TFaceData has FallbackGeneration 0, so a face whose fallbacks were never
// looked up does not match the current set.
uint32_t g_fontSetGeneration = 1;

// The first test that fits wins: symbol cmap and fixed pitch outrank the PANOSE bytes, which
// outrank the class number in the high byte of sFamilyClass (0x0805 shifts to 8, Swiss). A face
// that fits no test, or has no OS/2 table, ends as Roman.
uint8_t FamilyClass(const TFaceData& face, const TT_OS2* os2) {
    if (face.SymbolCmap) return kFamilyDecorative;
    if (face.FixedPitch) return kFamilyModern;
    if (os2) {
        const uint8_t kind = os2->panose[0];
        const uint8_t serif = os2->panose[1];
        if (kind == 3) return kFamilyScript;
        if (kind == 4 || kind == 5) return kFamilyDecorative;
        if (kind == 2 && os2->panose[3] == 9) return kFamilyModern; // monospaced proportion
        if (kind == 2 && serif >= 11 && serif <= 13) return kFamilySwiss;
        const int familyClass = (os2->sFamilyClass >> 8) & 0xFF;
        if (familyClass == 8) return kFamilySwiss;
        if (familyClass == 10) return kFamilyScript;
        if (familyClass == 12) return kFamilyDecorative;
    }
    return kFamilyRoman;
}

} // namespace

// The FT_Face is closed last because the Cairo and HarfBuzz objects may still refer to it. Those
// never created are null and skipped.
TFaceData::~TFaceData() {
    if (CairoFace) cairo_font_face_destroy(CairoFace);
    if (HbFont) hb_font_destroy(HbFont);
    if (HbFace) hb_face_destroy(HbFace);
    if (Face) FT_Done_Face(Face);
}

uint32_t TFaceData::GlyphOf(uint32_t ch) const {
    uint32_t glyph = FT_Get_Char_Index(Face, ch);
    // Tried only after the plain lookup fails: 0x41 becomes 0xF041.
    if (glyph == 0 && SymbolCmap && ch < 0x100) glyph = FT_Get_Char_Index(Face, 0xF000 | ch);
    return glyph;
}

int32_t TFaceData::AdvanceUnits(uint32_t glyph) const {
    FT_Fixed advance = 0;
    // FT_LOAD_NO_SCALE yields whole font units rather than 16.16 pixels, so the cast loses no
    // fraction. A failed call counts as width 0.
    if (FT_Get_Advance(Face, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
    return static_cast<int32_t>(advance);
}

FT_Library FreeTypeLibrary() {
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        FT_Init_FreeType(&lib);
        return lib;
    }();
    return library;
}

FcConfig* FontConfig() {
    if (!g_config) {
        FcInit();
        g_config = FcConfigGetCurrent();
    }
    return g_config;
}

uint32_t FontSetGeneration() {
    return g_fontSetGeneration;
}

void FontSetChanged() {
    ++g_fontSetGeneration;
}

TFaceData* AcquireFace(const std::string& fileName, int32_t index) {
    auto key = std::make_pair(fileName, index);
    auto& faces = Faces().Faces;
    auto it = faces.find(key);
    if (it != faces.end()) return it->second.get();

    FT_Face face = nullptr;
    if (FT_New_Face(FreeTypeLibrary(), fileName.c_str(), index, &face) != 0) {
        // Failures are cached as null entries, so later calls for this file and index return
        // nullptr without opening it again.
        faces.emplace(key, nullptr);
        return nullptr;
    }
    auto data = std::make_unique<TFaceData>();
    data->Face = face;
    data->FileName = fileName;
    data->Index = index;
    data->Family = face->family_name ? face->family_name : "";
    data->UnitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    data->Bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    data->Italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    data->FixedPitch = FT_IS_FIXED_WIDTH(face);
    data->MaxAdvance = face->max_advance_width;
    for (int i = 0; i < face->num_charmaps; ++i) {
        const FT_CharMap map = face->charmaps[i];
        if (map->platform_id == 3 && map->encoding_id == 0) data->SymbolCmap = true;
    }
    // FreeType selects a Unicode cmap by default when it finds one. The symbol cmap is chosen
    // instead because GlyphOf searches whichever cmap is selected.
    if (data->SymbolCmap) {
        for (int i = 0; i < face->num_charmaps; ++i) {
            if (face->charmaps[i]->platform_id == 3 && face->charmaps[i]->encoding_id == 0)
                FT_Set_Charmap(face, face->charmaps[i]);
        }
    }
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    if (hhea) {
        data->HheaAscender = hhea->Ascender;
        data->HheaDescender = hhea->Descender;
        data->HheaLineGap = hhea->Line_Gap;
    } else {
        data->HheaAscender = face->ascender;
        data->HheaDescender = face->descender;
    }
    // FreeType marks a missing OS/2 table with version 0xFFFF. A table whose Windows ascent and
    // descent are both 0 is passed over too, and the hhea values step in.
    if (os2 && os2->version != 0xFFFF && (os2->usWinAscent || os2->usWinDescent)) {
        data->WinAscent = os2->usWinAscent;
        data->WinDescent = os2->usWinDescent;
        data->AvgCharWidth = os2->xAvgCharWidth;
        data->WeightClass = os2->usWeightClass;
        data->FirstChar = os2->usFirstCharIndex;
        data->LastChar = os2->usLastCharIndex;
    } else {
        data->WinAscent = data->HheaAscender;
        // The stored descender is negative and WinDescent counts downwards as positive, so -434
        // becomes 434.
        data->WinDescent = -data->HheaDescender;
        data->WeightClass = data->Bold ? 700 : 400;
        data->LastChar = 0xFFFF;
    }
    if (data->WinAscent + data->WinDescent <= 0) data->WinAscent = data->UnitsPerEm;
    // Has to follow the choice of cmap, which GlyphOf depends on.
    if (data->AvgCharWidth <= 0) data->AvgCharWidth = data->AdvanceUnits(data->GlyphOf('x'));
    // GDI's fixed pitch bit works in reverse: set means variable pitch, so a fixed face leaves it
    // out. FamilyClass reads SymbolCmap and FixedPitch, which must be filled in by now.
    data->PitchAndFamily =
        static_cast<uint8_t>(FamilyClass(*data, os2) | kTmpfVector | kTmpfTrueType |
                             (data->FixedPitch ? 0 : kTmpfFixedPitch));

    FcCharSet* coverage = FcFreeTypeCharSet(face, nullptr);
    data->CharSets = CharSetsFromCoverage(coverage, data->SymbolCmap);
    if (coverage) FcCharSetDestroy(coverage);

    TFaceData* result = data.get();
    faces.emplace(key, std::move(data));
    return result;
}

bool CoversCharSet(const FcCharSet* coverage, int32_t charSet) {
    if (!coverage) return false;
    for (const auto& sample : CharSetSamples()) {
        if (sample.CharSet != charSet) continue;
        // One missing sample fails the set: a face with U+010C and U+0171 but not U+0150 is not
        // Central European.
        return std::all_of(sample.Chars.begin(), sample.Chars.end(),
                           [&](FcChar32 c) { return FcCharSetHasChar(coverage, c); });
    }
    return false;
}

// Adds the very samples CoversCharSet tests, so the filled set passes that test. A character set
// not in the table adds nothing.
void AddCharSetSample(FcCharSet* coverage, int32_t charSet) {
    for (const auto& sample : CharSetSamples()) {
        if (sample.CharSet != charSet) continue;
        for (FcChar32 c : sample.Chars)
            FcCharSetAddChar(coverage, c);
    }
}

std::vector<int32_t> CharSetsFromCoverage(const FcCharSet* coverage, bool symbol) {
    std::vector<int32_t> sets;
    // A symbol font answers only for its own set, whatever its cmap also maps.
    if (symbol) return {kSymbolCharset};
    for (const auto& sample : CharSetSamples()) {
        if (CoversCharSet(coverage, sample.CharSet)) sets.push_back(sample.CharSet);
    }
    // Keeps the result from ever being empty: a face that covers no set completely, or has no
    // coverage data, is listed as ANSI.
    if (sets.empty()) sets.push_back(kAnsiCharset);
    return sets;
}

} // namespace vel::gdi
