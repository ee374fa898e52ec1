/*
 * Checks conversions applied to whole pictures: lightening towards white, a quarter turn, and
 * metafiles to and from bitmaps and JPEG. Pictures and metafiles are built in memory, so sizes and
 * pixel values are known in advance. RenderMetafileToBitmap throws on data it cannot read, while
 * RenderMetafileToBitmapHandle returns null, and both take the size from the metafile's frame when
 * given 0. Lightening depends on the global WashOutFactor, which the WashOut fixture sets back to
 * 7 after each of its tests.
 */
#include "ui/ImageConversion.h"

#include "platform/gdi/GdiTypes.h"
#include "ui/ColorReduction.h"
#include "ui/Jpeg.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

// Resets the factor even when a test stops early, so a value such as 10 does not reach the next
// test.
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
        // The factor is the part of the way to 255 in tenths, with the fraction dropped: for 100
        // at factor 7, 155 * 7 / 10 = 108.5, so the result is 100 + 108 = 208.
        EXPECT_EQ(LightenChannel(c.In), c.Out) << c.Factor << " " << int(c.In);
    }
    WashOutFactor = 7;
    // 0x00BBGGRR: red 0 -> 178, green 100 -> 208, blue 255 stays.
    EXPECT_EQ(LightenColor(0x00FF6400), 0x00FFD0B2u);
    // The top byte is not a colour channel and has to come back as 0 even if it was set.
    EXPECT_EQ(LightenColor(0xFF000000) >> 24, 0u);
}

TEST_F(WashOut, LightenBitmapMakesItTrueColourAndRestoresTheFactor) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(8);
    bitmap.Palette = {{0, 0, 0, 0}, {100, 200, 255, 0}};
    bitmap.SetSize(3, 2); // odd width: padding bytes are not pixels
    bitmap.SetIndex(1, 1, 1);
    // The factor 4 holds for this call alone; the global must be back at 7 afterwards.
    LightenBitmap(bitmap, 4);
    EXPECT_EQ(WashOutFactor, 7);
    EXPECT_EQ(bitmap.BitsPerPixel(), 24);
    EXPECT_EQ(bitmap.GetPixel(0, 0), MakeRGB(102, 102, 102));
    // 100 + 155 * 4 / 10 = 162 and 200 + 55 * 4 / 10 = 222, while 255 has nowhere left to go.
    EXPECT_EQ(bitmap.GetPixel(1, 1), MakeRGB(162, 222, 255));
    EXPECT_EQ(bitmap.GetPixel(2, 1), MakeRGB(102, 102, 102));
}

TEST(Rotate, CounterclockwiseMovesEveryPixelInEachFormat) {
    for (int bits : {1, 4, 8, 24, 32}) {
        // Unequal sides reveal a forgotten swap of width and height. A row of 5 pixels also ends
        // inside a byte at 1 and 4 bits, where the turn has to move single bits and half bytes.
        const int32_t width = 5, height = 3;
        TBitmap bitmap;
        bitmap.SetPixelFormat(bits);
        if (bits <= 8) bitmap.Palette = TBitmap::GreyPalette(1 << bits);
        bitmap.SetSize(width, height);
        bitmap.Transparent = true;
        bitmap.TransparentColor = MakeRGB(1, 2, 3);
        auto value = [&](int32_t x, int32_t y) -> uint32_t {
            // Above 8 bits the colour contains x and y, so no two pixels are alike; palette
            // indexes wrap round to stay within the depth.
            return bits <= 8 ? uint32_t(x * 3 + y * 7) % (1u << bits) : MakeRGB(x, y, x * 16 + y);
        };
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                bits <= 8 ? bitmap.SetIndex(x, y, value(x, y)) : bitmap.SetPixel(x, y, value(x, y));
        // The turn works in place, so the palette is copied first for the comparison.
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
                // Pixel (x, y) moves to (y, width - 1 - x): the top right corner (4, 0) lands at
                // (0, 0) and the top left one at (0, 4).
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

// A minimal enhanced metafile: the header record with the given frame (0.01 mm) and
// reference device, then the end record.
std::vector<uint8_t> EmptyEmf(gdi::TRect frame, int32_t devicePixels, int32_t deviceMm) {
    std::vector<uint8_t> out;
    // Appends a 32-bit value low byte first, the byte order of metafiles.
    auto put = [&](uint32_t v) {
        for (int k = 0; k < 4; ++k)
            out.push_back(static_cast<uint8_t>(v >> (8 * k)));
    };
    // The sizes have to match the values written below: 22 of 4 bytes make the 88-byte header and
    // 5 make the 20-byte end record. Adding or removing one means changing the size with it.
    const uint32_t headerSize = 88, eofSize = 20;
    put(1);          // EMR_HEADER
    put(headerSize); // record size
    for (int32_t v : {0, 0, 0, 0})
        put(static_cast<uint32_t>(v)); // bounds
    for (int32_t v : {frame.Left, frame.Top, frame.Right, frame.Bottom})
        put(static_cast<uint32_t>(v));
    put(0x464D4520);           // " EMF"
    put(0x10000);              // version
    put(headerSize + eofSize); // bytes
    put(2);                    // records
    put(1);                    // handles (16 bits) and a reserved word
    put(0);                    // description length
    put(0);                    // description offset
    put(0);                    // palette entries
    put(static_cast<uint32_t>(devicePixels));
    put(static_cast<uint32_t>(devicePixels));
    put(static_cast<uint32_t>(deviceMm));
    put(static_cast<uint32_t>(deviceMm));
    put(14); // EMR_EOF
    put(eofSize);
    put(0);
    put(16);
    // The end record repeats its size in its last field, so a reader can find its start from the
    // end of the data.
    put(eofSize);
    return out;
}

TEST(MetafileConversion, SizeComesFromTheFrameWhenWidthIsZero) {
    struct Case {
        gdi::TRect Frame;
        int32_t Width, Height;
    };
    // 1024 pixels over 270 mm: 2.54 cm (2540) -> 96.33 -> 96 pixels.
    for (Case c : {Case{{0, 0, 0, 0}, 1, 1}, Case{{0, 0, 2540, 1270}, 96, 48},
                   Case{{100, 100, 100, 50}, 1, 1}}) {
        // A frame without extent, or one such as {100, 100, 100, 50} whose bottom lies above its
        // top, still has to give one pixel and not an empty bitmap.
        TBitmap bitmap;
        RenderMetafileToBitmap(EmptyEmf(c.Frame, 1024, 270), bitmap, 0, 0);
        EXPECT_EQ(bitmap.Width(), c.Width) << c.Frame.Right;
        EXPECT_EQ(bitmap.Height(), c.Height) << c.Frame.Bottom;
        // All white: stored as the smallest palette bitmap.
        EXPECT_TRUE(bitmap.IsIndexed());
        EXPECT_EQ(bitmap.GetPixel(0, 0), MakeRGB(255, 255, 255));
    }
    TBitmap sized;
    // An explicit size is used as given, so the empty frame does not matter here.
    RenderMetafileToBitmap(EmptyEmf({0, 0, 0, 0}, 1024, 270), sized, 40, 30);
    EXPECT_EQ(sized.Width(), 40);
    EXPECT_EQ(sized.Height(), 30);
}

TEST(MetafileConversion, BitmapSurvivesTheRoundTripThroughAMetafile) {
    TBitmap source;
    source.SetSize(12, 7);
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 12; ++x)
            source.SetPixel(x, y,
                            x < 6   ? MakeRGB(200, 0, 0)
                            : y < 3 ? MakeRGB(0, 0, 160)
                                    : MakeRGB(0, 128, 0));
    // The green area is left unpainted when the metafile is drawn, so the white ground shows there
    // in the result. That still makes three colours: red, blue and white.
    source.Transparent = true;
    source.TransparentColor = MakeRGB(0, 128, 0);

    const std::vector<uint8_t> emf = ConvertBitmapToMetafile(source);
    std::unique_ptr<TBitmap> back = RenderMetafileToBitmapHandle(emf, 0, 0);
    ASSERT_NE(back, nullptr);
    // The size was passed as 0, 0, so the frame written by the first conversion has to lead back
    // to exactly 12 x 7 pixels.
    ASSERT_EQ(back->Width(), 12);
    ASSERT_EQ(back->Height(), 7);
    EXPECT_TRUE(back->IsIndexed()); // three colours
    EXPECT_EQ(back->GetPixel(2, 5), MakeRGB(200, 0, 0));
    EXPECT_EQ(back->GetPixel(9, 1), MakeRGB(0, 0, 160));
    EXPECT_EQ(back->GetPixel(9, 5), MakeRGB(255, 255, 255)); // the transparent colour

    TJPEGImage jpeg;
    RenderMetafileToJPEG(emf, jpeg, 24, 14);
    std::string file;
    jpeg.SaveToStream(file);
    TJPEGImage decoded;
    decoded.LoadFromStream({reinterpret_cast<const uint8_t*>(file.data()), file.size()});
    EXPECT_EQ(decoded.Width(), 24);
    EXPECT_EQ(decoded.Height(), 14);
    // JPEG loses detail, so the colour is compared by distance. At 24 x 14 the picture is doubled
    // and red fills columns 0 to 11; column 3 is well away from the edge, where colours may bleed.
    EXPECT_LT(ColorDistance(decoded.GetPixel(3, 10), MakeRGB(200, 0, 0)), 40);
}

TEST(MetafileConversion, DamagedMetafilesFailCleanly) {
    const std::vector<uint8_t> garbage(64, 0x5A);
    EXPECT_EQ(RenderMetafileToBitmapHandle(garbage, 0, 0), nullptr);
    // Empty data has to fail even though a usable size is given.
    EXPECT_EQ(RenderMetafileToBitmapHandle({}, 10, 10), nullptr);
    TBitmap bitmap;
    EXPECT_THROW(RenderMetafileToBitmap(garbage, bitmap, 5, 5), EPictureError);
    // A frame that asks for more pixels than any picture may have.
    EXPECT_EQ(
        RenderMetafileToBitmapHandle(EmptyEmf({0, 0, 2000000000, 2000000000}, 1024, 270), 0, 0),
        nullptr);
}

} // namespace
} // namespace vel
