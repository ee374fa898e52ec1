/*
 * Checks that a kerning manager reads the pairs of the font selected in a canvas and keeps one
 * table per font and size. The font has to be selected in the canvas before its pairs are first
 * asked for.
 */
#include "ui/Kerning.h"

#include "tests/platform/PinnedFonts.h"
#include "ui/FontManager.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

TEST(Kerning, PairsOfTheSelectedFontAreLookedUpAndCached) {
    TFontManager fonts;
    SetFontManager(&fonts);
    TKerningManager manager;
    auto canvas = gdi::TCanvas::CreateImage(10, 10);
    TFormatWords format{};
    format[0] = fonts.FindOrAddFont("Calibri", 0, false); // kerned through GPOS only
    format[18] = 100;
    fonts.SelectSharedFont(format, -128, canvas.get(), true, false);
    const TKerningPairs* pairs = manager.SelectPairs(format, -128, canvas.get());
    ASSERT_NE(pairs, nullptr);
    EXPECT_GT(pairs->PairCount(), 0);
    EXPECT_LT(pairs->GetPairAmount('A', 'V'), 0);
    EXPECT_LT(pairs->GetPairAmount('T', 'o'), 0);
    EXPECT_EQ(pairs->GetPairAmount('o', 'o'), 0);
    // Codes outside a byte, below or above, give 0.
    EXPECT_EQ(pairs->GetPairAmount(-1, 'A'), 0);
    EXPECT_EQ(pairs->GetPairAmount(300, 'A'), 0);

    TFormatWords coloured = format;
    coloured[7] = 0x0000FF;
    // Word 7 does not take part in the cache key, so the same table comes back.
    EXPECT_EQ(manager.SelectPairs(coloured, -128, canvas.get()), pairs);
    fonts.SelectSharedFont(format, -16, canvas.get(), true, false);
    const TKerningPairs* small = manager.SelectPairs(format, -16, canvas.get());
    EXPECT_NE(small, pairs);
    // The canvas still holds the -16 font, so this table can only come from the cache.
    EXPECT_EQ(manager.SelectPairs(format, -128, canvas.get()), pairs);
    EXPECT_EQ(manager.TableCount(), 2u);

    // A canvas without a font gives a table without pairs.
    TFormatWords other = format;
    // A changed word 2 misses the cache; otherwise the filled -16 table would be returned.
    other[2] = 1;
    EXPECT_EQ(manager.SelectPairs(other, -16, nullptr)->PairCount(), 0);
    manager.Clear();
    EXPECT_EQ(manager.Current(), nullptr);
    SetFontManager(nullptr);
}

} // namespace
} // namespace vel
