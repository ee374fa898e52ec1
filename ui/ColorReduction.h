#pragma once
// Colour counting and colour reduction: storing a picture of few colours as a small palette
// bitmap without loss, and reducing a picture to 2..256 colours (exact colour frequency up to
// 16 colours, an octree quantiser beyond, error diffusion from 64 colours on).

#include "ui/Bitmap.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace vel {

// When set, CompactBitmapToPalette never produces 4-bit bitmaps (the e-book export sets it
// around its calls).
extern bool ForceEightBitPalette;

// Progress of the long reductions (position, total), normally the status bar's progress.
// Nothing is reported while it is empty.
extern std::function<void(int32_t position, int32_t total)> ColorReductionProgress;

// |red difference| + |green difference| + |blue difference|.
int32_t ColorDistance(TRGB a, TRGB b);

// Adds every distinct colour of the 24-bit bitmap that the list does not hold yet, rows from
// the last up; stops after the row at which the list passes 256 colours. A transparent
// bitmap adds white as well.
void CollectBitmapColors(const TBitmap& bitmap, std::vector<TRGB>& list);

// Stores a bitmap of at most 256 colours as a 1-, 4- or 8-bit palette bitmap without loss
// (the transparent colour's pixels become white); one of more colours stays 24-bit.
void CompactBitmapToPalette(TBitmap& bitmap);

// An 8-bit copy with 2^(n + 1) palette entries (n = 0..7). The source is made 24-bit.
std::unique_ptr<TBitmap> ReduceBitmapColors(TBitmap& bitmap, int n);
// The octree and dithering path of ReduceBitmapColors.
std::unique_ptr<TBitmap> QuantizeBitmap(TBitmap& bitmap, int n);

// Nearest palette entry of a colour, cached per cell of 5 bits a channel.
class TColorLookup {
public:
    explicit TColorLookup(std::vector<TPaletteEntry> palette);
    int32_t Lookup(int r, int g, int b, TRGB* chosen = nullptr);
    const std::vector<TPaletteEntry>& Palette() const { return palette_; }

private:
    std::vector<TPaletteEntry> palette_;
    std::vector<int16_t> cache_; // 32768 cells; -1 = not yet known
};

// Serpentine Sierra error diffusion onto a TColorLookup's palette.
class TDitherer {
public:
    TDitherer(int32_t width, bool noDither, TColorLookup& lookup);
    int32_t Dither(int r, int g, int b, TRGB* chosen = nullptr);
    void NextLine();

private:
    int32_t width_;
    int direction_ = 1;
    int32_t column_ = 0;
    bool noDither_;
    TColorLookup& lookup_;
    // For red, green, blue: the current row, the next one and the one after, each of
    // width + 4 cells with two spare cells at each end.
    std::array<std::array<std::vector<int32_t>, 3>, 3> errors_;
};

class TColorQuantizer {
public:
    explicit TColorQuantizer(int32_t maxColors);
    ~TColorQuantizer();
    TColorQuantizer(const TColorQuantizer&) = delete;
    TColorQuantizer& operator=(const TColorQuantizer&) = delete;
    // Adds every pixel of a 24-bit bitmap, rows from the last up.
    void AddBitmap(const TBitmap& bitmap);
    void AddColor(int r, int g, int b);
    // maxColors entries: one per leaf in depth-first order, then black.
    void GetColorTable(std::vector<TPaletteEntry>& table) const;
    int32_t LeafCount() const { return leaves_; }

    struct TOctreeNode;

private:
    void Reduce();
    std::unique_ptr<TOctreeNode> root_;
    int32_t leaves_ = 0;
    int32_t maxColors_;
    std::array<TOctreeNode*, 8> reducible_{}; // per level, the latest created first
};

} // namespace vel
