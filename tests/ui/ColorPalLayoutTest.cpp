/*
 * Checks the geometry of a colour picker as plain rectangles, with no window. NineColors builds
 * the input, LayoutColorPal places the special button, colour cells, optional custom row and
 * bottom buttons from top to bottom, and the tests recompute their edges from the cell size. The
 * last test covers the palette list kept in Options().
 */
#include "ui/ColorPalLayout.h"
#include "core/Settings.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

constexpr int32_t D = 21;

TColorPalLayoutInput NineColors(uint32_t selected) {
    TColorPalLayoutInput in;
    in.D = D;
    // Greys from 0x000000 to 0x808080, so 0x808080 is inside the palette and 0x123456 is not.
    for (uint32_t i = 0; i < 9; ++i)
        in.Colors.push_back(0x101010 * i);
    in.SelectedColor = selected;
    in.SpecialValues[0] = 0xFF000000; // "Auto"
    in.CustomLabelWidth = 70;
    in.CustomLabelHeight = 13;
    return in;
}

TEST(ColorPalLayout, NineColorsMakeTwoRowsBelowTheSpecialButton) {
    const TColorPalLayout l = LayoutColorPal(NineColors(0x101010));
    EXPECT_FALSE(l.ShowCustom) << "the selection is in the palette";
    EXPECT_EQ(l.Rows, 2);
    EXPECT_EQ(l.Width, 8 * D + 14);
    // 25 for the special button, three cell heights of 21 and 18 more make 106.
    EXPECT_EQ(l.Height, (D + 4) + D * (2 + 1) + 18);
    ASSERT_EQ(l.Specials.size(), 1u);
    EXPECT_EQ(l.Specials[0], (gdi::TRect{7, 7, 7 + 8 * D, 7 + D + 4}));
    ASSERT_EQ(l.Cells.size(), 9u);
    EXPECT_EQ(l.Cells[7], (gdi::TRect{7 + 7 * D, 7 + D + 4, 7 + 8 * D, 7 + 2 * D + 4}));
    EXPECT_EQ(l.Cells[8].Left, 7) << "the ninth colour starts the second row";
    EXPECT_EQ(l.Cells[8].Top, 7 + (D + 4) + D);
    // the two buttons share the bottom, 7 pixels from the edges and from each other
    EXPECT_EQ(l.More.Left, 7);
    EXPECT_EQ(l.Customize.Left, l.More.Right + 7);
    // Of the width 182, three gaps of 7 leave 161, which two equal buttons cannot share evenly.
    EXPECT_NEAR(l.Customize.Right, l.Width - 7, 1) << "an odd width leaves a pixel over";
    EXPECT_EQ(l.More.Bottom, l.Height - 7);
}

TEST(ColorPalLayout, ACustomRowOnlyForAColourOutsideThePaletteAndTheSpecials) {
    // No selection, a palette colour, a special value, and a colour found in neither.
    struct Case {
        uint32_t selected;
        bool custom;
    } cases[] = {
        {kNoSelectedColor, false}, {0x808080, false}, {0xFF000000, false}, {0x123456, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        const TColorPalLayout l = LayoutColorPal(NineColors(c.selected));
        EXPECT_EQ(l.ShowCustom, c.custom);
        EXPECT_EQ(l.Cells.size(), c.custom ? 10u : 9u);
    }
    const TColorPalLayout l = LayoutColorPal(NineColors(0x123456));
    EXPECT_EQ(l.Colors.back(), 0x123456u);
    // The custom row adds a gap of 14 and a cell of 21, so 106 becomes 141.
    EXPECT_EQ(l.Height, (D + 4) + D * 2 / 3 + D * (2 + 1 + 1) + 18);
    const gdi::TRect custom = l.Cells.back();
    // right of the label: ceil((70 + 14) / 21) = 4 cells in
    EXPECT_EQ(custom.Left, 7 + 4 * D);
    EXPECT_EQ(custom.Top, 7 + (D + 4) + 2 * D + D / 2);
    EXPECT_EQ(l.Add.Left, custom.Right);
    // The custom cell starts at 7 + 25 + 42 + 10 = 84, which puts the line at 84 - 5 - 1 = 78.
    EXPECT_EQ(l.Separator.Top, custom.Top - D / 4 - 1);
    EXPECT_LT(custom.Bottom, l.More.Top) << "the row stays above the buttons";
}

TEST(ColorPalLayout, PaletteKeepsItsReservedEntry) {
    const std::vector<uint32_t> saved = Options().CustomPalette;
    Options().CustomPalette.clear();
    EXPECT_EQ(PaletteColors().size(), 72u) << "no options loaded: the built-in palette";
    SetPaletteColors({});
    // An empty stored list stands for the built-in palette, so a palette emptied on purpose is
    // stored with this one entry. PaletteColors leaves it out again when reading.
    EXPECT_EQ(Options().CustomPalette, std::vector<uint32_t>{0xFF000000});
    EXPECT_TRUE(PaletteColors().empty()) << "an emptied palette stays empty";
    SetPaletteColors({0xFF, 0xFF00});
    EXPECT_EQ(PaletteColors(), (std::vector<uint32_t>{0xFF, 0xFF00}));
    Options().CustomPalette = saved;
}

} // namespace
} // namespace vel
