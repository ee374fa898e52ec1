#pragma once
// The small value types of the drawing layer: rectangles, points, colours, font requests and
// text metrics, shaped after what the painters and the font manager expect of a GDI.

#include <cstdint>
#include <string>

namespace vel::gdi {

// Right and bottom are exclusive.
struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(int32_t x, int32_t y) const {
        return x >= Left && x < Right && y >= Top && y < Bottom;
    }
    bool operator==(const TRect&) const = default;
};

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const TPoint&) const = default;
};

// 0x00BBGGRR, as documents and settings store colours.
using TColorRef = uint32_t;
constexpr TColorRef MakeRgb(uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}
constexpr uint8_t RedOf(TColorRef c) {
    return uint8_t(c & 0xFF);
}
constexpr uint8_t GreenOf(TColorRef c) {
    return uint8_t((c >> 8) & 0xFF);
}
constexpr uint8_t BlueOf(TColorRef c) {
    return uint8_t((c >> 16) & 0xFF);
}
// The pixel word of a 32-bit top-down surface: red in bits 16-23, blue in bits 0-7.
constexpr uint32_t ColorToPixel(TColorRef c) {
    return (uint32_t(RedOf(c)) << 16) | (uint32_t(GreenOf(c)) << 8) | BlueOf(c);
}

// Character sets of font requests; the numbers are those stored in documents.
inline constexpr int32_t kAnsiCharset = 0;
inline constexpr int32_t kDefaultCharset = 1;
inline constexpr int32_t kSymbolCharset = 2;
inline constexpr int32_t kOemCharset = 255;

// Bits of TTextMetric::PitchAndFamily. The fixed-pitch bit is set for variable-pitch fonts,
// the inverted sense GDI gives it.
inline constexpr uint8_t kTmpfFixedPitch = 0x01;
inline constexpr uint8_t kTmpfVector = 0x02;
inline constexpr uint8_t kTmpfTrueType = 0x04;
inline constexpr uint8_t kFamilyRoman = 0x10;
inline constexpr uint8_t kFamilySwiss = 0x20;
inline constexpr uint8_t kFamilyModern = 0x30;
inline constexpr uint8_t kFamilyScript = 0x40;
inline constexpr uint8_t kFamilyDecorative = 0x50;

// A font request. Height < 0: the em size in pixels; > 0: the cell height (ascent plus
// descent); 0: the default size. Width 0 keeps the font's proportions, otherwise the
// average character width wanted.
struct TLogFont {
    int32_t Height = 0;
    int32_t Width = 0;
    int32_t Weight = 400;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    int32_t CharSet = kDefaultCharset;
    std::string FaceName; // UTF-8; at most 31 characters are looked at
    // The face the document named when FaceName stands in for it (not installed): what its
    // symbol characters mean depends on it.
    std::string DocumentFace;
};

struct TTextMetric {
    int32_t Height = 0;
    int32_t Ascent = 0;
    int32_t Descent = 0;
    int32_t InternalLeading = 0;
    int32_t ExternalLeading = 0;
    int32_t AveCharWidth = 0;
    int32_t MaxCharWidth = 0;
    int32_t Weight = 400;
    int32_t Overhang = 0;
    bool Italic = false;
    uint16_t FirstChar = 0;
    uint16_t LastChar = 0;
    uint8_t PitchAndFamily = 0;
    int32_t CharSet = kAnsiCharset;
};

// The heights a line of a face takes at some em size, each rounded apart in the unit of the
// em: ascent and descent of the horizontal header and its line gap, as layout engines that
// work in twips or points space lines.
struct TLineHeights {
    int32_t Ascent = 0;
    int32_t Descent = 0;
    int32_t LineGap = 0;
};

// One kerning pair in pixels of the font's size; characters are code-page bytes for
// ANSI requests and Unicode for wide ones.
struct TKerningPair {
    uint16_t First = 0;
    uint16_t Second = 0;
    int32_t Amount = 0;
    bool operator==(const TKerningPair&) const = default;
};

} // namespace vel::gdi
