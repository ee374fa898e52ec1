/*
 * Checks drawing on an off-screen bitmap by reading its pixel words back, and checks when a caret
 * bitmap is replaced. A fixture gives each bitmap test a fresh white 100 x 50 surface. The tests
 * then set the clip rectangle or pattern origins as plain fields, draw, and look at pixels just
 * inside and just outside the expected edge.
 */
#include "ui/ServiceBitmap.h"

#include <gtest/gtest.h>
#include <vector>

namespace vel {
namespace {

constexpr gdi::TColorRef kRed = gdi::MakeRgb(255, 0, 0);

class ServiceBitmapTest : public ::testing::Test {
protected:
    void SetUp() override {
        bitmap.AllocateDIB();
        bitmap.FillRect({0, 0, bitmap.Width, bitmap.Height}, 0xFFFFFF);
    }
    // Rows start StrideWords() words apart, so y is scaled by the stride and not by Width. The
    // mask drops the top byte, leaving 0xRRGGBB to compare.
    uint32_t Pixel(int32_t x, int32_t y) {
        return bitmap.Bits()[static_cast<size_t>(y) * bitmap.DC()->StrideWords() + x] & 0xFFFFFF;
    }
    std::vector<int32_t> DotsInRow(int32_t y, int32_t until) {
        std::vector<int32_t> xs;
        for (int32_t x = 0; x < until; ++x)
            if (Pixel(x, y) == 0xFF0000) xs.push_back(x);
        return xs;
    }
    TServiceBitmap bitmap{68, 18}; // a 100 x 50 surface
};

TEST_F(ServiceBitmapTest, SizeIsTheScreenPlus32AndColoursBecomePixelWords) {
    EXPECT_EQ(bitmap.Width, 100);
    EXPECT_EQ(bitmap.Height, 50);
    EXPECT_EQ(bitmap.ClipRect, (gdi::TRect{0, 0, 100, 50}));
    // Right and bottom edges are exclusive: this fills x = 1 and 2 of row 1, so (3, 1) stays
    // white.
    bitmap.FillRect({1, 1, 3, 2}, 0x00123456); // 0x00BBGGRR
    EXPECT_EQ(Pixel(1, 1), 0x563412u);
    EXPECT_EQ(Pixel(3, 1), 0xFFFFFFu);
}

TEST_F(ServiceBitmapTest, FillsAreClippedAndEmptyRectanglesWriteNothing) {
    bitmap.ClipRect = {10, 10, 20, 20};
    bitmap.FillRect({30, 30, 40, 40}, kRed); // wholly outside
    bitmap.FillRect({12, 12, 12, 18}, kRed); // zero width
    bitmap.FillRect({-5, -5, 200, 200}, 0);  // clipped to the rectangle
    EXPECT_EQ(Pixel(9, 9), 0xFFFFFFu);
    EXPECT_EQ(Pixel(10, 10), 0u);
    EXPECT_EQ(Pixel(19, 19), 0u);
    EXPECT_EQ(Pixel(20, 20), 0xFFFFFFu);
    EXPECT_EQ(Pixel(35, 35), 0xFFFFFFu);
    // A clip rectangle wider than the surface never writes outside it.
    bitmap.ClipRect = {-50, -50, 500, 500};
    bitmap.FillRect({-50, -50, 500, 500}, kRed);
    EXPECT_EQ(Pixel(99, 49), 0xFF0000u);
}

TEST_F(ServiceBitmapTest, FrameIsOnePixelInsideTheRectangle) {
    bitmap.FrameRect({2, 2, 6, 6}, 0);
    for (int32_t i = 2; i < 6; ++i) {
        EXPECT_EQ(Pixel(i, 2), 0u);
        EXPECT_EQ(Pixel(i, 5), 0u);
        EXPECT_EQ(Pixel(2, i), 0u);
        EXPECT_EQ(Pixel(5, i), 0u);
    }
    EXPECT_EQ(Pixel(3, 3), 0xFFFFFFu);
    EXPECT_EQ(Pixel(6, 6), 0xFFFFFFu);
}

TEST_F(ServiceBitmapTest, SetPixelIgnoresTheClipButNotTheSurface) {
    // The clip is set wider than the surface here, so the surface bounds alone must reject x = -1
    // and x = 100.
    bitmap.ClipRect = {-10, -10, 200, 200};
    bitmap.SetPixel(-1, 0, kRed);
    bitmap.SetPixel(100, 0, kRed);
    bitmap.ClipRect = {50, 50, 60, 60};
    bitmap.SetPixel(0, 0, kRed);
    EXPECT_EQ(Pixel(0, 0), 0xFF0000u);
    EXPECT_EQ(Pixel(99, 0), 0xFFFFFFu);
}

TEST_F(ServiceBitmapTest, DottedLinesFollowThePatternOrigin) {
    // A dot falls where x plus the origin hits the pattern's period, and the end at 19 is
    // inclusive. Pattern 1 repeats every 3 pixels: with origin 1 the first dot from x = 4 is 5, as
    // 5 + 1 = 6. Pattern 3 puts dots at 0 and 3 of every 8.
    const struct {
        int32_t Pattern, Origin, X1;
        std::vector<int32_t> Dots;
    } cases[] = {
        {1, 0, 4, {6, 9, 12, 15, 18}},    {1, 1, 4, {5, 8, 11, 14, 17}},
        {3, 0, 0, {0, 3, 8, 11, 16, 19}}, {0, 0, 1, {2, 4, 6, 8, 10, 12, 14, 16, 18}},
        {2, 3, 0, {2, 7, 12, 17}},
    };
    int32_t y = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(y);
        bitmap.PatternOriginX = c.Origin;
        bitmap.DrawDottedHorzLine(c.X1, 19, y, kRed, c.Pattern);
        EXPECT_EQ(DotsInRow(y, 30), c.Dots);
        ++y;
    }
    // Vertical lines align with the Y origin; the clip cuts the far end.
    bitmap.PatternOriginY = 0;
    bitmap.ClipRect = {0, 0, 100, 10};
    // Multiples of 3 from 4 on are 6, 9, 12 and so forth; the clip bottom of 10 leaves 6 and 9.
    bitmap.DrawDottedVertLine(40, 4, 30, kRed, 1);
    std::vector<int32_t> ys;
    for (int32_t yy = 0; yy < 50; ++yy)
        if (Pixel(40, yy) == 0xFF0000) ys.push_back(yy);
    EXPECT_EQ(ys, (std::vector<int32_t>{6, 9}));
    // A row outside the clip draws nothing.
    bitmap.DrawDottedHorzLine(0, 99, 20, kRed, 0);
    EXPECT_TRUE(DotsInRow(20, 100).empty());
}

TEST(CaretBitmap, MadeAnewOnlyWhenTheSizeChanges) {
    TCaretBitmap caret;
    caret.SetSize(0, 0);
    EXPECT_EQ(caret.Bitmap(), nullptr);
    caret.SetSize(2, 20);
    gdi::TCanvas* first = caret.Bitmap();
    ASSERT_NE(first, nullptr);
    caret.SetSize(2, 20);
    EXPECT_EQ(caret.Bitmap(), first);
    caret.SetSize(3, 20);
    EXPECT_EQ(caret.Bitmap()->Width(), 3);
}

} // namespace
} // namespace vel
