/*
 * Exercises the drawing helpers on plain values and on small in-memory canvases whose pixels are
 * read back. A new canvas is white, so a pixel of another colour counts as ink. Within a test
 * several steps draw on the same canvas, so a check for blankness has to run before ink reaches
 * that area or look at a place the earlier steps left alone. InkNear allows for a stroke landing
 * one pixel off, while dots and frames are checked at exact pixels.
 */
#include "ui/DrawingHelpers.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

TEST(DrawingHelpers, AdjustColorKeepsTextVisible) {
    const struct {
        gdi::TColorRef Color, Background, Expected;
    } cases[] = {
        {gdi::MakeRgb(12, 200, 99), 0xFFFFFF, gdi::MakeRgb(12, 200, 99)}, // white: unchanged
        {0, 0, 0xFFFFFF},                                                 // black on black
        {gdi::MakeRgb(128, 128, 128), 0, 0xFFFFFF},
        {gdi::MakeRgb(200, 200, 200), 0, gdi::MakeRgb(138, 138, 138)},
        {0, gdi::MakeRgb(200, 200, 200), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdjustColorForBackground(c.Color, c.Background), c.Expected)
            << std::hex << c.Color << " on " << c.Background;
}

TEST(DrawingHelpers, RectanglesAndBuffers) {
    gdi::TRect rect{0, 0, 10, 10};
    EXPECT_FALSE(IntersectRectInPlace(rect, {20, 0, 30, 10}));
    // The call works in place, so the rectangle is set again before the next case.
    rect = {0, 0, 10, 10};
    EXPECT_TRUE(IntersectRectInPlace(rect, {5, 2, 30, 8}));
    EXPECT_EQ(rect, (gdi::TRect{5, 2, 10, 8}));

    gdi::TRegion region;
    AddRectToRegion({0, 0, 10, 10}, region);
    ExcludeRectFromRegion({0, 0, 5, 10}, region);
    EXPECT_FALSE(region.Contains(2, 2));
    EXPECT_TRUE(region.Contains(7, 2));

    const uint8_t bytes[] = {'a', 'b', 9, 'c'};
    EXPECT_EQ(IndexOfByte(bytes, 'c', 4), 3);
    EXPECT_EQ(IndexOfByte(bytes, 'c', 0), -1);
    EXPECT_EQ(IndexOfControlChar(bytes, 4), 2);
    // With no control character in range the result is the length, 2 here, whereas IndexOfByte and
    // IndexOfWideChar report a miss as -1.
    EXPECT_EQ(IndexOfControlChar(bytes, 2), 2);
    const char16_t wide[] = u"x\u20ACy";
    EXPECT_EQ(IndexOfWideChar(wide, u'\u20AC', 3), 1);
    EXPECT_EQ(IndexOfWideChar(wide, u'z', 3), -1);
}

bool InkNear(gdi::TCanvas& canvas, int32_t x, int32_t y) {
    for (int32_t dx = -1; dx <= 1; ++dx)
        for (int32_t dy = -1; dy <= 1; ++dy)
            if (canvas.GetPixel(x + dx, y + dy) != 0xFFFFFF) return true;
    return false;
}

TEST(DrawingHelpers, WavyLineIsAlignedToThePeriod) {
    auto canvas = gdi::TCanvas::CreateImage(60, 30);
    DrawWavyLine(*canvas, 7, 40, 15, 0, 6, 2, 1, 0);
    // Starts at 6 below the base line, then alternates every 3 pixels.
    EXPECT_TRUE(InkNear(*canvas, 6, 17));
    EXPECT_TRUE(InkNear(*canvas, 9, 13));
    EXPECT_TRUE(InkNear(*canvas, 12, 17));
    EXPECT_FALSE(InkNear(*canvas, 3, 15)); // clipped at X1
    EXPECT_FALSE(canvas->ClipRegion().has_value());
    // A degenerate period draws nothing rather than looping.
    DrawWavyLine(*canvas, 0, 60, 5, 0, 1, 1, 1, 0);
    EXPECT_FALSE(InkNear(*canvas, 30, 5));

    // The band is selected in place of the caller's clip, which comes back afterwards.
    auto clipped = gdi::TCanvas::CreateImage(60, 30);
    // Covers rows 0 to 14 only, so ink around row 17 can appear only if this clip is set aside
    // while the line is drawn.
    const gdi::TRegion above({0, 0, 60, 15});
    clipped->SetClipRegion(&above);
    DrawWavyLine(*clipped, 7, 40, 15, 0, 6, 2, 1, 0);
    EXPECT_TRUE(InkNear(*clipped, 6, 17));
    ASSERT_TRUE(clipped->ClipRegion().has_value());
    EXPECT_EQ(*clipped->ClipRegion(), above);
}

TEST(DrawingHelpers, UnderlineSamplesAndFrames) {
    auto canvas = gdi::TCanvas::CreateImage(40, 20);
    canvas->SetBrush({false, 0});
    // Has to come first, while the area is still blank; the dots drawn next would spoil the check.
    DrawUnderlineSample(*canvas, {0, 0, 40, 10}, 5, false); // no sample for kind 5
    for (int32_t x = 0; x < 40; ++x)
        for (int32_t y = 0; y < 10; ++y)
            ASSERT_EQ(canvas->GetPixel(x, y), 0xFFFFFFu);
    DrawUnderlineSample(*canvas, {0, 0, 40, 10}, 4, false); // dots: 2 of every 4, row 4
    EXPECT_EQ(canvas->GetPixel(0, 4), 0u);
    EXPECT_EQ(canvas->GetPixel(1, 4), 0u);
    EXPECT_EQ(canvas->GetPixel(2, 4), 0xFFFFFFu);
    EXPECT_EQ(canvas->GetPixel(4, 4), 0u);
    EXPECT_EQ(canvas->GetPixel(0, 5), 0xFFFFFFu);

    // Right and bottom are exclusive, so this frame has its last column and its last row at 19.
    DrawTwoColorFrame(*canvas, {10, 12, 20, 20}, gdi::MakeRgb(255, 0, 0), gdi::MakeRgb(0, 0, 255));
    EXPECT_EQ(canvas->GetPixel(10, 15), gdi::MakeRgb(255, 0, 0)); // left edge
    EXPECT_EQ(canvas->GetPixel(15, 12), gdi::MakeRgb(255, 0, 0)); // top edge
    EXPECT_EQ(canvas->GetPixel(19, 15), gdi::MakeRgb(0, 0, 255)); // right edge
    EXPECT_EQ(canvas->GetPixel(15, 19), gdi::MakeRgb(0, 0, 255)); // bottom edge

    // Row 11 is still free: the sample area ends at row 9 and the frame starts at row 12. The dots
    // checked are five columns apart, and the one at 10 shows that the end column is included.
    DrawDottedPixelRow(*canvas, 0, 10, 11, 0);
    EXPECT_EQ(canvas->GetPixel(5, 11), 0u);
    EXPECT_EQ(canvas->GetPixel(10, 11), 0u);
    EXPECT_EQ(canvas->GetPixel(6, 11), 0xFFFFFFu);
}

} // namespace
} // namespace vel
