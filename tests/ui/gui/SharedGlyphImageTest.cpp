// A shared glyph as a Qt image keeps its colours: red stays red, the background is the one
// asked for.

#include "ui/gui/SharedGlyph.h"

#include "ui/Bitmap.h"
#include "ui/Png.h"
#include "ui/Resources.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

TEST(SharedGlyphImage, ColoursAndBackgroundKeepTheirChannels) {
    // Glyph 0 is olive (the transparent colour) but for one red and one blue pixel.
    auto* strip = new TPNGImage();
    strip->SetPixelFormat(24);
    strip->SetSize(631, 16);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 631; ++x)
            strip->SetPixel(x, y, MakeRGB(128, 128, 0));
    strip->SetPixel(1, 2, MakeRGB(255, 0, 0));
    strip->SetPixel(3, 4, MakeRGB(0, 0, 255));
    SetSharedGlyphs(strip);
    ScreenPixelsPerInch = 96;
    const QImage image = SharedGlyphImage(0, QColor(0, 128, 255));
    FreeSharedGlyphs();
    ASSERT_EQ(image.size(), QSize(16, 16));
    EXPECT_EQ(image.pixelColor(1, 2), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(3, 4), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 128, 255));
}

} // namespace
} // namespace vel
