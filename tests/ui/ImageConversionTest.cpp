#include "ui/ImageConversion.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

class WashOut : public ::testing::Test {
protected:
    void TearDown() override { WashOutFactor = 7; }
};

TEST_F(WashOut, LightenChannelMovesTowardsWhiteByTenths) {
    struct Case {
        int32_t Factor;
        uint8_t In, Out;
    };
    for (Case c : {Case{7, 0, 178}, Case{7, 255, 255}, Case{7, 100, 208}, Case{4, 0, 102},
                   Case{4, 200, 222}, Case{0, 37, 37}, Case{10, 0, 255}, Case{10, 99, 255}}) {
        WashOutFactor = c.Factor;
        EXPECT_EQ(LightenChannel(c.In), c.Out) << c.Factor << " " << int(c.In);
    }
    WashOutFactor = 7;
    // 0x00BBGGRR: red 0 -> 178, green 100 -> 208, blue 255 stays.
    EXPECT_EQ(LightenColor(0x00FF6400), 0x00FFD0B2u);
    EXPECT_EQ(LightenColor(0xFF000000) >> 24, 0u);
}

TEST_F(WashOut, LightenBitmapMakesItTrueColourAndRestoresTheFactor) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(8);
    bitmap.Palette = {{0, 0, 0, 0}, {100, 200, 255, 0}};
    bitmap.SetSize(3, 2); // odd width: padding bytes are not pixels
    bitmap.SetIndex(1, 1, 1);
    LightenBitmap(bitmap, 4);
    EXPECT_EQ(WashOutFactor, 7);
    EXPECT_EQ(bitmap.BitsPerPixel(), 24);
    EXPECT_EQ(bitmap.GetPixel(0, 0), MakeRGB(102, 102, 102));
    EXPECT_EQ(bitmap.GetPixel(1, 1), MakeRGB(162, 222, 255));
    EXPECT_EQ(bitmap.GetPixel(2, 1), MakeRGB(102, 102, 102));
}

TEST(Rotate, CounterclockwiseMovesEveryPixelInEachFormat) {
    for (int bits : {1, 4, 8, 24, 32}) {
        const int32_t width = 5, height = 3;
        TBitmap bitmap;
        bitmap.SetPixelFormat(bits);
        if (bits <= 8) bitmap.Palette = TBitmap::GreyPalette(1 << bits);
        bitmap.SetSize(width, height);
        bitmap.Transparent = true;
        bitmap.TransparentColor = MakeRGB(1, 2, 3);
        auto value = [&](int32_t x, int32_t y) -> uint32_t {
            return bits <= 8 ? uint32_t(x * 3 + y * 7) % (1u << bits) : MakeRGB(x, y, x * 16 + y);
        };
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                bits <= 8 ? bitmap.SetIndex(x, y, value(x, y)) : bitmap.SetPixel(x, y, value(x, y));
        const auto palette = bitmap.Palette;

        RotateBitmapCounterclockwise(bitmap);
        ASSERT_EQ(bitmap.BitsPerPixel(), bits);
        ASSERT_EQ(bitmap.Width(), height);
        ASSERT_EQ(bitmap.Height(), width);
        EXPECT_EQ(bitmap.Palette, palette);
        EXPECT_TRUE(bitmap.Transparent);
        EXPECT_EQ(bitmap.TransparentColor, MakeRGB(1, 2, 3));
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                uint32_t got = bits <= 8 ? bitmap.GetIndex(y, width - 1 - x)
                                         : bitmap.GetPixel(y, width - 1 - x);
                EXPECT_EQ(got, value(x, y)) << bits << " bits, " << x << "," << y;
            }
    }
}

TEST(Rotate, EmptyBitmapStaysEmpty) {
    TBitmap bitmap;
    RotateBitmapCounterclockwise(bitmap);
    EXPECT_TRUE(bitmap.Empty());
}

} // namespace
} // namespace vel
