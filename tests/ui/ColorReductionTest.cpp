/*
 * Checks colour reduction on small pictures built in memory: packing a bitmap into a palette
 * without loss, cutting it down to a set number of colours, and the lookup and dithering
 * underneath. Picture makes input with a known number of colours and ColorsOf counts what a bitmap
 * really holds, so expected results can be worked out by hand. The number n passed to
 * ReduceBitmapColors and QuantizeBitmap stands for 2^(n+1) colours: 0 gives 2, 3 gives 16 and 7
 * gives at most 256. ForceEightBitPalette and ColorReductionProgress are globals, and a test that
 * sets one puts it back before it ends.
 */
#include "ui/ColorReduction.h"

#include "tests/ui/PictureTestTools.h"

#include <set>

namespace vel {
namespace {

// A 24-bit picture of `colors` distinct colours, each used (index + 1) times or more.
TBitmap Picture(int colors, int w = 40, int h = 20) {
    TBitmap b;
    b.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // k runs through a triangular number of positions, and the loop below gives colour c
            // the next c + 1 of them. With 3 colours the period is 6: k = 0 gives colour 0, 1 and
            // 2 give colour 1, and 3, 4 and 5 give colour 2. All colours appear only if w * h is
            // large enough: 257 colours have a period of 33153, which the 300 x 120 picture used
            // below covers.
            int k = (x + y * w) % (colors * (colors + 1) / 2);
            int c = 0;
            while (k > c)
                k -= ++c;
            // One colour a 5-bit cell, so that the quantiser's lookup can keep them apart.
            b.SetPixel(x, y, MakeRGB(uint8_t(c % 32 * 8), uint8_t(c / 32 * 8 + 3), 77));
        }
    return b;
}

std::set<TRGB> ColorsOf(const TBitmap& b) {
    std::set<TRGB> colors;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            colors.insert(b.GetPixel(x, y));
    return colors;
}

TEST(ColorReduction, CompactChoosesSmallestLosslessFormat) {
    struct Case {
        int colors;
        bool forceEight;
        int bits;
    } cases[] = {{1, false, 1}, {2, false, 1},  {3, false, 4},   {16, false, 4},
                 {16, true, 8}, {17, false, 8}, {256, false, 8}, {257, false, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colors);
        TBitmap b = Picture(c.colors, 300, 120);
        ASSERT_EQ(ColorsOf(b).size(), size_t(c.colors));
        TBitmap original = b;
        // The switch is global and is cleared straight after the call, so the next case starts
        // from the default.
        ForceEightBitPalette = c.forceEight;
        CompactBitmapToPalette(b);
        ForceEightBitPalette = false;
        EXPECT_EQ(b.BitsPerPixel(), c.bits);
        EXPECT_TRUE(test::SamePixels(original, b));
        if (b.IsIndexed()) {
            // The palette has the full size for its depth, so 3 colours still get 16 entries. The
            // order check below therefore stays within the colours in use.
            EXPECT_EQ(b.Palette.size(), size_t(1) << c.bits);
            for (int i = 1; i < std::min(c.colors, 16); ++i)
                EXPECT_LT(b.PaletteColor(i - 1), b.PaletteColor(i)); // sorted by value
        }
    }
}

TEST(ColorReduction, CompactPutsWhiteInPlaceOfTransparentColour) {
    TBitmap b;
    b.SetSize(4, 1);
    // Pixels 2 and 3 are not written and read as black, which adds black to the colours counted.
    b.SetPixel(0, 0, 0xFF00FF);
    b.SetPixel(1, 0, 0x123456);
    b.Transparent = true;
    b.TransparentColor = 0xFF00FF;
    CompactBitmapToPalette(b);
    EXPECT_EQ(b.BitsPerPixel(), 4); // black, magenta, the colour, white
    EXPECT_EQ(b.GetPixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(b.GetPixel(1, 0), 0x123456u);
    EXPECT_EQ(b.GetPixel(2, 0), 0u);
}

TEST(ColorReduction, TwoColoursGoToTheNearerOfBlackAndWhite) {
    TBitmap b;
    b.SetSize(3, 1);
    b.SetPixel(0, 0, MakeRGB(127, 127, 128)); // 382 from black, 383 from white
    b.SetPixel(1, 0, MakeRGB(128, 127, 128));
    // Distance is the sum of the channel differences: 250 from black against 5 + 255 + 255 = 515
    // from white, so even a strong red goes to black.
    b.SetPixel(2, 0, MakeRGB(250, 0, 0));
    auto r = ReduceBitmapColors(b, 0);
    ASSERT_EQ(r->Palette.size(), 2u);
    EXPECT_EQ(r->PaletteColor(0), 0u);
    EXPECT_EQ(r->PaletteColor(1), 0xFFFFFFu);
    EXPECT_EQ(r->GetIndex(0, 0), 0u);
    EXPECT_EQ(r->GetIndex(1, 0), 1u);
    EXPECT_EQ(r->GetIndex(2, 0), 0u);
}

TEST(ColorReduction, FrequencyPathOrdersPaletteByCount) {
    TBitmap b = Picture(3);
    std::vector<int32_t> progress;
    // The lambda refers to the local vector, so the global callback has to be cleared before this
    // test returns.
    ColorReductionProgress = [&](int32_t position, int32_t) { progress.push_back(position); };
    auto r = ReduceBitmapColors(b, 3);
    ColorReductionProgress = nullptr;
    ASSERT_EQ(r->Palette.size(), 16u);
    // Colour 2 is the most frequent, then 1, then 0.
    EXPECT_EQ(r->PaletteColor(0), MakeRGB(16, 3, 77));
    EXPECT_EQ(r->PaletteColor(1), MakeRGB(8, 3, 77));
    EXPECT_EQ(r->PaletteColor(2), MakeRGB(0, 3, 77));
    for (int i = 3; i < 16; ++i)
        EXPECT_EQ(r->PaletteColor(i), 0u);
    EXPECT_TRUE(test::SamePixels(b, *r));
    // Two reports for every row: 40 calls for the 20 rows, the last one at position 40.
    EXPECT_EQ(progress.size(), size_t(2 * b.Height()));
    EXPECT_EQ(progress.back(), 2 * b.Height());
}

TEST(ColorReduction, OctreeKeepsFewColoursExactlyAndMergesMany) {
    TBitmap few = Picture(20);
    auto exact = ReduceBitmapColors(few, 4); // 32 entries
    EXPECT_TRUE(test::SamePixels(few, *exact));

    TBitmap many = test::TestPicture(64, 64);
    TColorQuantizer quantizer(16);
    quantizer.AddBitmap(many);
    EXPECT_LE(quantizer.LeafCount(), 16);
    std::vector<TPaletteEntry> table;
    quantizer.GetColorTable(table);
    EXPECT_EQ(table.size(), 16u);
    auto reduced = QuantizeBitmap(many, 7);
    EXPECT_LE(ColorsOf(*reduced).size(), 256u);
    double error = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            error += ColorDistance(many.GetPixel(x, y), reduced->GetPixel(x, y));
    // ColorDistance adds up three channels, so dividing by 3 as well gives the mean error of one
    // channel of one pixel.
    EXPECT_LT(error / (64 * 64 * 3), 8.0);
}

TEST(ColorReduction, DiffusionOnlyFromSixtyFourColours) {
    TBitmap b = test::TestPicture(48, 32);
    for (int n : {4, 5}) {
        SCOPED_TRACE(n);
        auto r = QuantizeBitmap(b, n);
        TColorLookup lookup(r->Palette);
        int differing = 0;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) {
                // Without diffusion each index equals a plain lookup of the source pixel; error
                // carried over from other pixels makes some of them differ.
                TRGB c = b.GetPixel(x, y);
                differing += lookup.Lookup((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF) !=
                             int32_t(r->GetIndex(x, y));
            }
        if (n == 4)
            EXPECT_EQ(differing, 0);
        else
            EXPECT_GT(differing, 0);
    }
}

TEST(ColorReduction, DithererMixesGreyFromBlackAndWhite) {
    TColorLookup lookup({{0, 0, 0, 0}, {255, 255, 255, 0}});
    for (bool noDither : {true, false}) {
        TDitherer ditherer(16, noDither, lookup);
        // Dither returns a palette index, 0 or 1 here, so the sum counts white pixels. Grey 128 is
        // nearer to white, 127 a channel against 128, so without diffusion all 256 pixels turn
        // white; with it about 128 / 255 of them do.
        int white = 0;
        for (int row = 0; row < 16; ++row) {
            for (int x = 0; x < 16; ++x)
                white += ditherer.Dither(128, 128, 128);
            ditherer.NextLine();
        }
        if (noDither)
            EXPECT_EQ(white, 256);
        else
            EXPECT_NEAR(white, 128, 12);
    }
}

TEST(ColorReduction, LookupCellBelongsToTheEntryThatClaimedIt) {
    TColorLookup lookup({{0, 0, 0, 0}, {7, 7, 7, 0}, {200, 10, 10, 0}});
    // Starts at a value that is not the expected one, so the check for 0 shows that Lookup has
    // written to it.
    TRGB chosen = 1;
    EXPECT_EQ(lookup.Lookup(7, 7, 7, &chosen), 0); // same 5-bit cell as black
    EXPECT_EQ(chosen, 0u);
    // No entry lies in this cell (red 190 / 8 = 23, while entry 2 has 25), so the nearest one is
    // expected, 10 + 10 + 2 = 22 away.
    EXPECT_EQ(lookup.Lookup(190, 20, 12), 2);
    EXPECT_EQ(ColorDistance(MakeRGB(1, 2, 3), MakeRGB(4, 0, 3)), 5);
}

} // namespace
} // namespace vel
