#pragma once
// A font made from a TLogFont request, measuring the way GDI measures: metrics from the
// OS/2 table's Windows ascent and descent, unhinted advances scaled and rounded, so that
// widths are the same on every machine.

#include "platform/gdi/GdiTypes.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vel::gdi {

struct TFaceData;

// One glyph of shaped text. Cluster is the index of the first UTF-16 unit of the characters
// the glyph shows; the advance is rounded to whole pixels as widths are, the offsets (from
// the pen, y downwards) are not.
struct TShapedGlyph {
    uint32_t Glyph = 0;
    uint32_t Cluster = 0;
    int32_t Advance = 0;
    double OffsetX = 0;
    double OffsetY = 0;
};

class TGdiFont {
public:
    // Never fails: a face that does not exist falls back to what fontconfig offers.
    static std::shared_ptr<TGdiFont> Create(const TLogFont& request);
    ~TGdiFont();
    TGdiFont(const TGdiFont&) = delete;
    TGdiFont& operator=(const TGdiFont&) = delete;

    const TLogFont& Request() const { return request_; }
    const TTextMetric& Metrics() const { return metrics_; }
    // The face name GetTextFace would report: the requested name when the matched face is
    // that family or its metric twin, else the family actually used.
    const std::string& FaceName() const { return faceName_; }
    // The family of the font file in use ("Liberation Sans" for a request of "Arial").
    const std::string& FileFamily() const;
    const std::string& FileName() const;
    int32_t FileIndex() const;
    bool IsSymbolFont() const;
    // The em size in pixels and the horizontal scale applied to it.
    double EmPixels() const { return emPixels_; }
    double XScale() const { return xScale_; }
    // The face's line heights at an em of em units (any unit: twips for page layout); all 0
    // without a face.
    TLineHeights LineHeightsAtEm(int32_t em) const;
    bool SimulatedBold() const { return simulatedBold_; }
    bool SimulatedItalic() const { return simulatedItalic_; }

    // Advance width in pixels of one UTF-16 character; 0 when the font has no glyph and
    // no default glyph either.
    int32_t CharWidthW(char16_t ch) const;
    // The font that shows a character this font has no glyph for, as the system's font
    // fallback picks it: the face fontconfig offers for the character, at this font's em
    // size, weight, slant and width. This font itself when it has the glyph, for control
    // characters and surrogates, and when no installed face has the character. A private-use
    // character of a symbol face that no installed face has is drawn as the character it
    // stands for (a bullet where nothing better is known), by whichever font has that one.
    const TGdiFont& FontFor(char32_t ch) const;
    // Widths of the 256 byte codes read in a code page (ignored by symbol fonts, whose
    // bytes are their characters). Code 0 is given the width of the default glyph.
    void CharWidthsAnsi(uint32_t codePage, std::span<int32_t, 256> widths) const;
    // The same advances as the face designs them, unrounded, in pixels of an em of emPixels
    // (the em this font was made for rounded it): the horizontal scale applied, the extra
    // pixel of a simulated bold not added.
    double CharAdvance(char16_t ch, double emPixels) const;
    void CharAdvancesAnsi(uint32_t codePage, double emPixels,
                          std::span<double, 256> advances) const;
    uint32_t GlyphOf(char32_t ch) const;
    bool HasGlyph(char32_t ch) const { return GlyphOf(ch) != 0; }
    // The characters of a byte string in this font's reading (code page or symbol area).
    std::u16string DecodeAnsi(uint32_t codePage, std::string_view bytes) const;
    // Shapes units start .. start + length of the text with this font's face alone (the
    // text around them is their context): joined and reordered as their script asks, the
    // glyphs in visual order, left to right.
    std::vector<TShapedGlyph> Shape(std::u16string_view text, size_t start, size_t length,
                                    bool rightToLeft) const;

    // Kerning pairs of the byte codes of a code page, in pixels: from the font's kern
    // table or, where it has none, from the pair adjustments of its GPOS kern feature.
    std::vector<TKerningPair> KerningPairs(uint32_t codePage) const;

    // A table of the font file ("cmap", "name", ...), as GetFontData gives it; empty when
    // the font has no such table.
    std::vector<uint8_t> FontData(std::string_view tag) const;

    // For the canvas: the Cairo font face of the file (owned by the font layer).
    void* CairoFontFace() const;

private:
    TGdiFont() = default;
    int32_t ScaleX(int32_t units) const;
    // Metrics and scales of the request with the face in use.
    void Measure(TFaceData* data);
    // The font of another face at this one's size, made once.
    const TGdiFont& FallbackFont(TFaceData* other) const;
    // The glyph of a character or of its stand-in (see FontFor).
    uint32_t ShownGlyph(char32_t ch) const;

    TLogFont request_;
    TTextMetric metrics_;
    std::string faceName_;
    TFaceData* face_ = nullptr;
    // The face the document asked for (kept by fallback fonts): stand-ins depend on it.
    std::string askedFace_;
    double emPixels_ = 16;
    double yScale_ = 1; // pixels per font unit
    double xScale_ = 1; // horizontal stretch from a requested width
    bool simulatedBold_ = false;
    bool simulatedItalic_ = false;
    // Fonts of other faces made for characters this one lacks, by face.
    mutable std::map<const TFaceData*, std::shared_ptr<TGdiFont>> fallbacks_;
};

using TFontPtr = std::shared_ptr<TGdiFont>;

inline TFontPtr CreateFontIndirect(const TLogFont& request) {
    return TGdiFont::Create(request);
}

} // namespace vel::gdi
