#pragma once
// Shared state of the font code inside platform/gdi: the FreeType library, the fontconfig
// configuration and the faces opened so far. Not for use outside this folder.

#include "platform/gdi/GdiTypes.h"

#include <cstdint>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include FT_FREETYPE_H

typedef struct _cairo_font_face cairo_font_face_t;
typedef struct hb_face_t hb_face_t;
typedef struct hb_font_t hb_font_t;

namespace vel::gdi {

// One font file face with the numbers of its tables the metrics need, in font units.
struct TFaceData {
    FT_Face Face = nullptr;
    std::string FileName;
    int32_t Index = 0;
    std::string Family;
    int32_t UnitsPerEm = 2048;
    int32_t WinAscent = 0;
    int32_t WinDescent = 0;
    int32_t HheaAscender = 0;
    int32_t HheaDescender = 0; // negative below the baseline, as stored
    int32_t HheaLineGap = 0;
    int32_t AvgCharWidth = 0;
    int32_t MaxAdvance = 0;
    int32_t WeightClass = 400;
    bool Bold = false;
    bool Italic = false;
    bool FixedPitch = false;
    bool SymbolCmap = false; // a (3,0) cmap: characters live at U+F000 + code
    uint16_t FirstChar = 0;
    uint16_t LastChar = 0;
    uint8_t PitchAndFamily = 0;
    std::vector<int32_t> CharSets;

    // Kerning pairs in font units between characters, per code page of the request
    // (0 = Unicode BMP pairs are not built; 1 = the byte codes of a symbol font).
    std::map<uint32_t, std::vector<TKerningPair>> KerningByCodePage;
    hb_face_t* HbFace = nullptr;
    hb_font_t* HbFont = nullptr;
    cairo_font_face_t* CairoFace = nullptr;
    // Per character this face has no glyph for: the face that shows it (nullptr: none has
    // it), found for the font set of FallbackGeneration.
    std::map<uint32_t, TFaceData*> Fallbacks;
    std::vector<TFaceData*> FallbackFaces; // the faces of Fallbacks, each once
    uint32_t FallbackGeneration = 0;

    ~TFaceData();
    // Glyph of a character, trying the symbol area for symbol fonts; 0 when none.
    uint32_t GlyphOf(uint32_t ch) const;
    // Unhinted advance in font units.
    int32_t AdvanceUnits(uint32_t glyph) const;
};

FT_Library FreeTypeLibrary();
// The configuration everything matches against (FONTCONFIG_FILE is honoured).
FcConfig* FontConfig();
// Opens (once) and describes a face; nullptr when the file is not a usable font.
TFaceData* AcquireFace(const std::string& fileName, int32_t index);
// Counts changes of the installed font set (fonts added or removed by the process), so that
// what was found missing before is looked for again.
uint32_t FontSetGeneration();
void FontSetChanged();

// The GDI character sets covered by a coverage set, ANSI first.
std::vector<int32_t> CharSetsFromCoverage(const FcCharSet* coverage, bool symbol);
// Whether a coverage set holds the characters that make up a GDI character set.
bool CoversCharSet(const FcCharSet* coverage, int32_t charSet);
// Adds the characters that stand for a character set to a coverage set.
void AddCharSetSample(FcCharSet* coverage, int32_t charSet);

} // namespace vel::gdi
