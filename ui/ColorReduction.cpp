/*
 * Cuts pictures down to palettes of at most 256 colours. CompactBitmapToPalette works in place and
 * gives up when there are more colours than that; ReduceBitmapColors and QuantizeBitmap convert
 * the input to 24 bits and return a new 8-bit bitmap with 2 << n palette entries.
 * ReduceBitmapColors counts colours exactly for small n and otherwise hands over to
 * QuantizeBitmap. There TColorQuantizer builds the palette from the whole picture, then TDitherer
 * maps the pixels row by row through TColorLookup.
 */
#include "ui/ColorReduction.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

namespace vel {

bool ForceEightBitPalette = false;
// Receives the rows done and the total. ReduceBitmapColors makes two passes, so its total is twice
// the height; when it falls back to QuantizeBitmap midway, the count restarts with a total of one
// height.
std::function<void(int32_t, int32_t)> ColorReductionProgress;

namespace {

void Report(int32_t position, int32_t total) {
    if (ColorReductionProgress) ColorReductionProgress(position, total);
}

// Needs a 24-bit row, which stores blue, green, red; in the resulting TRGB red is the highest of
// the three bytes.
TRGB PixelAt(const uint8_t* row, int32_t x) {
    const uint8_t* p = row + 3 * static_cast<size_t>(x);
    return MakeRGB(p[2], p[1], p[0]);
}

TPaletteEntry Entry(TRGB c) {
    return {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c),
            0};
}

} // namespace

int32_t ColorDistance(TRGB a, TRGB b) {
    return std::abs(int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF)) +
           std::abs(int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF)) +
           std::abs(int(a & 0xFF) - int(b & 0xFF));
}

// Adds to what the list already holds, without duplicating it. The scan ends after the row that
// takes the list past 256, so a longer result means too many colours and is no exact count.
void CollectBitmapColors(const TBitmap& bitmap, std::vector<TRGB>& list) {
    std::unordered_set<TRGB> seen(list.begin(), list.end());
    for (int32_t y = bitmap.Height() - 1; y >= 0; --y) {
        const uint8_t* row = bitmap.ScanLine(y);
        for (int32_t x = 0; x < bitmap.Width(); ++x) {
            TRGB c = PixelAt(row, x);
            if (seen.insert(c).second) list.push_back(c);
        }
        if (list.size() > 256) break;
    }
    // CompactBitmapToPalette paints transparent pixels white, so white needs a palette entry even
    // if no pixel has it.
    if (bitmap.Transparent && seen.insert(0xFFFFFF).second) list.push_back(0xFFFFFF);
}

void CompactBitmapToPalette(TBitmap& bitmap) {
    bitmap.SetPixelFormat(24);
    std::vector<TRGB> colors;
    CollectBitmapColors(bitmap, colors);
    if (colors.size() > 256) return;
    if (ForceEightBitPalette && colors.size() >= 3 && colors.size() <= 16) {
        std::unordered_set<TRGB> present(colors.begin(), colors.end());
        // Fills up to 17 colours, one more than 4 bits can hold, with the smallest unused values.
        // present needs no update because v only grows.
        for (TRGB v = 0; colors.size() < 17; ++v)
            if (!present.count(v)) colors.push_back(v);
    }
    std::sort(colors.begin(), colors.end());
    int bits = colors.size() <= 2 ? 1 : colors.size() <= 16 ? 4 : 8;
    std::unordered_map<TRGB, uint32_t> index;
    for (size_t i = 0; i < colors.size(); ++i)
        index[colors[i]] = static_cast<uint32_t>(i);

    TBitmap result;
    result.SetPixelFormat(bits);
    result.Palette.assign(size_t(1) << bits, TPaletteEntry{});
    for (size_t i = 0; i < colors.size(); ++i)
        result.Palette[i] = Entry(colors[i]);
    result.SetSize(bitmap.Width(), bitmap.Height());
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* row = bitmap.ScanLine(y);
        for (int32_t x = 0; x < bitmap.Width(); ++x) {
            TRGB c = PixelAt(row, x);
            if (bitmap.Transparent && c == bitmap.TransparentColor) c = 0xFFFFFF;
            result.SetIndex(x, y, index[c]);
        }
    }
    result.Transparent = bitmap.Transparent;
    result.TransparentColor = bitmap.TransparentColor;
    bitmap.Assign(result);
}

// For n from 1 to 3 the palette holds the 4 to 16 most frequent colours and a pixel takes the
// nearest one; n = 0 uses black and white. Larger n goes straight to QuantizeBitmap.
std::unique_ptr<TBitmap> ReduceBitmapColors(TBitmap& bitmap, int n) {
    n = std::clamp(n, 0, 7);
    bitmap.SetPixelFormat(24);
    if (n >= 4) return QuantizeBitmap(bitmap, n);

    // Exact counts in 256 buckets keyed by the blue byte, each sorted by colour value.
    struct TBucket {
        std::vector<TRGB> Colors;
        std::vector<int32_t> Counts;
    };
    std::vector<TBucket> buckets(256);
    int32_t h = bitmap.Height(), w = bitmap.Width();
    for (int32_t y = h - 1; y >= 0; --y) {
        const uint8_t* row = bitmap.ScanLine(y);
        for (int32_t x = w - 1; x >= 0; --x) {
            TRGB c = PixelAt(row, x);
            TBucket& bucket = buckets[c & 0xFF];
            auto it = std::lower_bound(bucket.Colors.begin(), bucket.Colors.end(), c);
            size_t at = static_cast<size_t>(it - bucket.Colors.begin());
            if (it != bucket.Colors.end() && *it == c) {
                ++bucket.Counts[at];
                continue;
            }
            // A 257th colour with the same blue byte ends the exact count, and the quantizer
            // starts over from the bitmap.
            if (bucket.Colors.size() >= 256) return QuantizeBitmap(bitmap, n);
            bucket.Colors.insert(it, c);
            // A new colour starts at 0, so Counts holds occurrences minus one, which leaves the
            // ranking unchanged.
            bucket.Counts.insert(bucket.Counts.begin() + static_cast<ptrdiff_t>(at), 0);
        }
        Report(h - y, 2 * h);
    }
    std::vector<std::pair<int32_t, TRGB>> all;
    for (const TBucket& bucket : buckets)
        for (size_t i = 0; i < bucket.Colors.size(); ++i)
            all.emplace_back(bucket.Counts[i], bucket.Colors[i]);
    // Stable, so that equally frequent colours stay ordered by blue byte and then by value.
    std::stable_sort(all.begin(), all.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });

    size_t entries = size_t(2) << n;
    std::vector<TPaletteEntry> palette(entries);
    // Entry 0 stays black. 0x808080 is 384 from black and 381 from white, so it turns white.
    if (n == 0) {
        palette[1] = Entry(0xFFFFFF);
    } else {
        for (size_t i = 0; i < entries && i < all.size(); ++i)
            palette[i] = Entry(all[i].second);
    }
    auto result = std::make_unique<TBitmap>();
    result->SetPixelFormat(8);
    result->Palette = palette;
    result->SetSize(w, h);
    std::unordered_map<TRGB, uint8_t> nearest;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = bitmap.ScanLine(y);
        uint8_t* out = result->ScanLine(y);
        for (int32_t x = 0; x < w; ++x) {
            TRGB c = PixelAt(row, x);
            auto it = nearest.find(c);
            if (it == nearest.end()) {
                int32_t best = 1 << 30;
                uint8_t bestIndex = 0;
                for (size_t i = 0; i < entries; ++i) {
                    const TPaletteEntry& e = palette[i];
                    int32_t d = ColorDistance(c, MakeRGB(e.Red, e.Green, e.Blue));
                    if (d <= best) { // ties go to the highest index
                        best = d;
                        bestIndex = static_cast<uint8_t>(i);
                    }
                }
                it = nearest.emplace(c, bestIndex).first;
            }
            out[x] = it->second;
        }
        Report(h + y + 1, 2 * h);
    }
    return result;
}

std::unique_ptr<TBitmap> QuantizeBitmap(TBitmap& bitmap, int n) {
    n = std::clamp(n, 0, 7);
    bitmap.SetPixelFormat(24);
    int32_t colors = 2 << n;
    std::vector<TPaletteEntry> palette(static_cast<size_t>(colors));
    if (n == 0) {
        palette[1] = Entry(0xFFFFFF);
    } else {
        TColorQuantizer quantizer(colors);
        quantizer.AddBitmap(bitmap);
        quantizer.GetColorTable(palette);
    }
    TColorLookup lookup(palette);
    // Up to n = 4, which is 32 colours, pixels are mapped without error diffusion.
    TDitherer ditherer(bitmap.Width(), n <= 4, lookup);
    auto result = std::make_unique<TBitmap>();
    result->SetPixelFormat(8);
    result->Palette = palette;
    int32_t w = bitmap.Width(), h = bitmap.Height();
    result->SetSize(w, h);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = bitmap.ScanLine(y);
        uint8_t* out = result->ScanLine(y);
        // Rows alternate in direction; this has to agree with the ditherer, whose direction
        // NextLine flips.
        bool forward = (y % 2) == 0;
        for (int32_t k = 0; k < w; ++k) {
            int32_t x = forward ? k : w - 1 - k;
            const uint8_t* p = row + 3 * static_cast<size_t>(x);
            out[x] = static_cast<uint8_t>(ditherer.Dither(p[2], p[1], p[0]));
        }
        ditherer.NextLine();
        Report(y + 1, h);
    }
    return result;
}

// The cache has one cell per triple of 5-bit channels, 32 * 32 * 32 = 32768, with -1 for unknown.
// Palette entries are put in first; when two share a cell, the lower index keeps it.
TColorLookup::TColorLookup(std::vector<TPaletteEntry> palette)
    : palette_(std::move(palette)), cache_(32768, -1) {
    for (size_t i = 0; i < palette_.size() && i < 256; ++i) {
        const TPaletteEntry& e = palette_[i];
        int cell = (e.Blue >> 3) << 10 | (e.Green >> 3) << 5 | (e.Red >> 3);
        if (cache_[cell] < 0) cache_[cell] = static_cast<int16_t>(i);
    }
}

// Channels must lie in 0 to 255, or the cell index leaves the cache. The first colour looked up in
// an empty cell decides the answer for the whole cell, so with green and blue 0, reds 8 to 15
// share one entry. An empty palette yields index 0 and colour 0.
int32_t TColorLookup::Lookup(int r, int g, int b, TRGB* chosen) {
    int cell = (b >> 3) << 10 | (g >> 3) << 5 | (r >> 3);
    if (cache_[cell] < 0) {
        int32_t best = 1 << 30;
        for (size_t i = 0; i < palette_.size() && i < 256; ++i) {
            const TPaletteEntry& e = palette_[i];
            int32_t d = std::abs(e.Red - r) + std::abs(e.Green - g) + std::abs(e.Blue - b);
            // Strictly less, so ties go to the lowest index, unlike in ReduceBitmapColors.
            if (d < best) {
                best = d;
                cache_[cell] = static_cast<int16_t>(i);
            }
        }
        if (cache_[cell] < 0) cache_[cell] = 0;
    }
    int32_t index = cache_[cell];
    if (chosen) {
        *chosen = static_cast<size_t>(index) < palette_.size()
                      ? MakeRGB(palette_[index].Red, palette_[index].Green, palette_[index].Blue)
                      : 0;
    }
    return index;
}

// Two spare cells at each end let Dither spread errors two columns sideways without bounds checks.
TDitherer::TDitherer(int32_t width, bool noDither, TColorLookup& lookup)
    : width_(std::max(width, 1)), noDither_(noDither), lookup_(lookup) {
    for (auto& rows : errors_)
        for (auto& row : rows)
            row.assign(static_cast<size_t>(width_) + 4, 0);
}

// Maps the next pixel and moves one column on. Stored errors are in 32nds: an error of 8 puts 5 *
// 8 = 40 on the neighbour, which later adds (40 + 16) / 32 = 1 to its channel. The clamp keeps
// channels within what Lookup accepts.
int32_t TDitherer::Dither(int r, int g, int b, TRGB* chosen) {
    TRGB picked = 0;
    int32_t index;
    if (noDither_) {
        index = lookup_.Lookup(r, g, b, &picked);
    } else {
        int in[3] = {r, g, b};
        size_t cell = static_cast<size_t>(column_ + 2);
        for (int c = 0; c < 3; ++c)
            in[c] = std::clamp(in[c] + (errors_[c][0][cell] + 16) / 32, 0, 255);
        index = lookup_.Lookup(in[0], in[1], in[2], &picked);
        int out[3] = {int((picked >> 16) & 0xFF), int((picked >> 8) & 0xFF), int(picked & 0xFF)};
        int d = direction_;
        for (int c = 0; c < 3; ++c) {
            int e = in[c] - out[c];
            if (e == 0) continue;
            auto& now = errors_[c][0];
            auto& next = errors_[c][1];
            auto& after = errors_[c][2];
            // The weights add up to 32 (8 on this row, 17 on the next, 7 on the one after), so the
            // error is passed on whole. The factor d mirrors them on rows that run right to left.
            now[cell + d] += 5 * e;
            now[cell + 2 * d] += 3 * e;
            next[cell - 2 * d] += 2 * e;
            next[cell - d] += 4 * e;
            next[cell] += 5 * e;
            next[cell + d] += 4 * e;
            next[cell + 2 * d] += 2 * e;
            after[cell - d] += 2 * e;
            after[cell] += 3 * e;
            after[cell + d] += 2 * e;
        }
    }
    // Stay inside the spare cells even when called more often than the row is wide.
    column_ = std::clamp(column_ + direction_, 0, width_ - 1);
    if (chosen) *chosen = picked;
    return index;
}

// The finished row is cleared before the rotation moves it to the back, where it serves as the
// empty row two lines ahead; rotating first would clear errors still needed.
void TDitherer::NextLine() {
    direction_ = -direction_;
    column_ = direction_ > 0 ? 0 : width_ - 1;
    for (auto& rows : errors_) {
        std::fill(rows[0].begin(), rows[0].end(), 0);
        std::rotate(rows.begin(), rows.begin() + 1, rows.end());
    }
}

// Leaves hold a pixel count and channel sums, from which GetColorTable takes averages; inner nodes
// hold zeros until Reduce folds their children in.
struct TColorQuantizer::TOctreeNode {
    bool Leaf = false;
    int32_t Pixels = 0;
    // 64-bit: a large picture's sums overflow 32 bits.
    int64_t Red = 0, Green = 0, Blue = 0;
    // Links the inner nodes of one level for Reduce; ownership lies with Children.
    TOctreeNode* NextReducible = nullptr;
    std::array<std::unique_ptr<TOctreeNode>, 8> Children;
};

TColorQuantizer::TColorQuantizer(int32_t maxColors)
    : root_(std::make_unique<TOctreeNode>()), maxColors_(std::max(maxColors, 1)) {
    reducible_[0] = root_.get();
}

TColorQuantizer::~TColorQuantizer() = default;

void TColorQuantizer::AddBitmap(const TBitmap& bitmap) {
    for (int32_t y = bitmap.Height() - 1; y >= 0; --y) {
        const uint8_t* row = bitmap.ScanLine(y);
        for (int32_t x = 0; x < bitmap.Width(); ++x) {
            const uint8_t* p = row + 3 * static_cast<size_t>(x);
            AddColor(p[2], p[1], p[0]);
        }
    }
}

// Descends one bit per level from the highest, with red worth 4, green 2 and blue 1: for 200, 100,
// 50 the first two children are 4 and 6. The walk ends at depth 8 or at a leaf merged earlier,
// which absorbs the colour.
void TColorQuantizer::AddColor(int r, int g, int b) {
    TOctreeNode* node = root_.get();
    for (int level = 0; !node->Leaf; ++level) {
        int shift = 7 - level;
        int child = ((r >> shift) & 1) * 4 + ((g >> shift) & 1) * 2 + ((b >> shift) & 1);
        if (!node->Children[child]) {
            node->Children[child] = std::make_unique<TOctreeNode>();
            TOctreeNode* created = node->Children[child].get();
            if (level + 1 == 8) {
                created->Leaf = true;
                ++leaves_;
            } else {
                created->NextReducible = reducible_[level + 1];
                reducible_[level + 1] = created;
            }
        }
        node = node->Children[child].get();
    }
    ++node->Pixels;
    node->Red += r;
    node->Green += g;
    node->Blue += b;
    // A loop, because folding a node with one child frees no leaf.
    while (leaves_ > maxColors_)
        Reduce();
}

// Folds the newest inner node of the deepest non-empty level into a leaf. No deeper inner node
// exists then, so its children are leaves and deleting them loses no subtree. Five children turned
// into one leaf lower leaves_ by 4.
void TColorQuantizer::Reduce() {
    int level = 7;
    while (level > 0 && !reducible_[level])
        --level;
    TOctreeNode* node = reducible_[level];
    if (!node) return;
    reducible_[level] = node->NextReducible;
    int children = 0;
    for (auto& child : node->Children) {
        if (!child) continue;
        node->Pixels += child->Pixels;
        node->Red += child->Red;
        node->Green += child->Green;
        node->Blue += child->Blue;
        child.reset();
        ++children;
    }
    node->Leaf = true;
    if (children > 0) leaves_ -= children - 1;
}

// Writes the leaves' average colours, rounded down: a red sum of 301 over 3 pixels gives 100.
// Unused entries stay black, and so does the whole table when no pixel was added.
void TColorQuantizer::GetColorTable(std::vector<TPaletteEntry>& table) const {
    table.assign(static_cast<size_t>(maxColors_), TPaletteEntry{});
    size_t next = 0;
    std::vector<const TOctreeNode*> stack{root_.get()};
    while (!stack.empty()) {
        const TOctreeNode* node = stack.back();
        stack.pop_back();
        if (node->Leaf) {
            if (next < table.size() && node->Pixels > 0)
                table[next] = {static_cast<uint8_t>(node->Red / node->Pixels),
                               static_cast<uint8_t>(node->Green / node->Pixels),
                               static_cast<uint8_t>(node->Blue / node->Pixels), 0};
            ++next;
            continue;
        }
        // Pushed in reverse so that child 0 is popped first and the table follows child order.
        for (int i = 7; i >= 0; --i)
            if (node->Children[i]) stack.push_back(node->Children[i].get());
    }
}

} // namespace vel
