#include "ui/Resample.h"

#include "tests/ui/PictureTestTools.h"

namespace vel {
namespace {

TBitmap Uniform(int w, int h, TRGB color) {
    TBitmap b;
    b.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, color);
    return b;
}

TEST(Resample, MitchellKernelValues) {
    EXPECT_FLOAT_EQ(MitchellFilter(0), 8.0f / 9);
    EXPECT_FLOAT_EQ(MitchellFilter(1), 1.0f / 18);
    EXPECT_FLOAT_EQ(MitchellFilter(-1), 1.0f / 18);
    EXPECT_FLOAT_EQ(MitchellFilter(2), 0);
    EXPECT_FLOAT_EQ(MitchellFilter(3.5), 0);
    // The weights around an integer centre sum to 1: a uniform picture stays uniform.
    for (auto [w, h] : {std::pair{7, 5}, {30, 17}, {3, 40}}) {
        auto r = Uniform(13, 11, 0x406080).CreateResized(w, h, false);
        EXPECT_TRUE(test::SamePixels(Uniform(w, h, 0x406080), *r, 1)) << w << "x" << h;
    }
}

TEST(Resample, SameSizeIsAnExactCopyAndEndsLandOnEnds) {
    TBitmap picture = test::TestPicture(20, 12);
    EXPECT_TRUE(test::SamePixels(picture, *picture.CreateResized(20, 12, true)));
    auto bigger = picture.CreateResized(39, 23, false);
    // First and last destination pixels sit exactly on the first and last source pixels;
    // their neighbours' weights 1/18 each side keep them close but not equal.
    for (auto [sx, sy, dx, dy] : {std::array{0, 0, 0, 0}, {19, 11, 38, 22}})
        EXPECT_TRUE(test::SamePixels(Uniform(1, 1, picture.GetPixel(sx, sy)),
                                     Uniform(1, 1, bigger->GetPixel(dx, dy)), 12));
    auto smaller = picture.CreateResized(7, 5, false);
    EXPECT_EQ(smaller->Width(), 7);
    EXPECT_EQ(smaller->BitsPerPixel(), 24);
}

TEST(Resample, OnePixelSourcesAndDestinations) {
    TBitmap column;
    column.SetSize(1, 4);
    for (int y = 0; y < 4; ++y)
        column.SetPixel(0, y, MakeRGB(uint8_t(y * 60), 0, 0));
    auto wide = column.CreateResized(5, 4, false);
    for (int y = 0; y < 4; ++y)
        for (int x = 1; x < 5; ++x)
            EXPECT_EQ(wide->GetPixel(x, y), wide->GetPixel(0, y));
    auto single = test::TestPicture(9, 9).CreateResized(1, 1, false);
    EXPECT_EQ(single->Width(), 1);
}

TEST(Resample, OvershootIsClampedAndSharpenKeepsUniform) {
    // A hard black-white edge makes the cubic ring past 0 and 255.
    TBitmap edge;
    edge.SetSize(4, 1);
    for (int x = 0; x < 4; ++x)
        edge.SetPixel(x, 0, x < 2 ? 0 : 0xFFFFFF);
    auto up = edge.CreateResized(16, 1, false);
    EXPECT_EQ(up->GetPixel(0, 0), 0u);
    EXPECT_EQ(up->GetPixel(15, 0), 0xFFFFFFu);

    // Same size through ResampleTo: the filter keeps a uniform picture, so what changes is
    // the sharpening's doing.
    for (auto [from, to] : {std::pair<TRGB, TRGB>{0x336699, 0x336699}, {0xFBFBFB, 0xFFFFFF}}) {
        TBitmap out = Uniform(6, 5, 0);
        Uniform(6, 5, from).ResampleTo(out, true);
        EXPECT_TRUE(test::SamePixels(Uniform(6, 5, to), out)) << std::hex << from;
    }
    // A dark dot on grey gets darker with sharpening than without.
    TBitmap dot = Uniform(9, 9, 0x808080);
    dot.SetPixel(4, 4, 0x202020);
    auto plain = dot.CreateResized(9, 8, false), sharpened = dot.CreateResized(9, 8, true);
    EXPECT_LT(sharpened->GetPixel(4, 4) & 0xFF, plain->GetPixel(4, 4) & 0xFF);
}

} // namespace
} // namespace vel
