/*
 * Checks that the JPEG and GIF classes write files that they and ImageMagick can read, and that
 * they load files ImageMagick made. Lossy results are judged by a mean error bound, lossless ones
 * pixel by pixel. Damaged input has to end in EPictureError, except for data cut late enough that
 * a picture can still be built. Checks that need ImageMagick skip the rest of their test when the
 * tool is absent, so in the save tests they come last.
 */
#include "ui/ColorReduction.h"
#include "ui/Gif.h"
#include "ui/Jpeg.h"

#include "tests/ui/PictureTestTools.h"

namespace vel {
namespace {

using test::Bytes;

// Mean absolute channel difference; lossy codecs are judged by it.
double MeanError(const TBitmap& a, const TBitmap& b) {
    // Runs over the size of a, so b must be at least as large. An empty a gives 0/0, a NaN, which
    // fails every EXPECT_LT.
    double sum = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            sum += ColorDistance(a.GetPixel(x, y), b.GetPixel(x, y));
    return sum / (3.0 * a.Width() * a.Height());
}

TEST(Jpeg, SavesAtQuality90AndLoadsBack) {
    // Smooth gradients: what JPEG keeps well, so a swapped channel would show.
    TJPEGImage image;
    image.SetSize(64, 48);
    // The factors keep each channel within a byte: red reaches 252, green 235, and blue falls from
    // 255 to 129.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            image.SetPixel(x, y, MakeRGB(x * 4, y * 5, 255 - x * 2));
    std::string path = test::OutputPath("saved.jpg");
    image.SaveToFile(path);
    TJPEGImage back;
    back.LoadFromFile(path);
    ASSERT_EQ(back.Width(), 64);
    ASSERT_EQ(back.Height(), 48);
    EXPECT_EQ(back.BitsPerPixel(), 24);
    EXPECT_LT(MeanError(image, back), 1.5);

    std::string identify = test::IdentifyTool();
    if (identify.empty()) GTEST_SKIP() << "ImageMagick is not installed";
    auto result = test::RunTool({identify, "-format", "%m %w %h %Q", path});
    EXPECT_EQ(result.ExitCode, 0);
    // %Q is the quality ImageMagick estimates from the file, which shows that 90 was really used
    // for saving.
    EXPECT_EQ(result.Output, "JPEG 64 48 90");
}

TEST(Jpeg, ReadsColourGreyAndCmykFromImageMagick) {
    std::string convert = test::ConvertTool();
    if (convert.empty()) GTEST_SKIP() << "ImageMagick is not installed";
    // The PPM holds the source pixels without loss and serves as the reference for all four cases.
    std::string ppm = test::OutputPath("rose-j.ppm");
    ASSERT_EQ(test::RunTool({convert, "rose:", ppm}).ExitCode, 0);
    TBitmap rose = test::ReadPpm(ppm);
    struct Case {
        const char* name;
        std::vector<std::string> options;
        int bits;
        // Grey is compared with the coloured original, so the lost colour counts as error and
        // needs the wide bound of 60. CMYK has to arrive converted to 24-bit RGB.
        double maxError;
    } cases[] = {{"colour", {}, 24, 6},
                 {"progressive", {"-interlace", "JPEG"}, 24, 6},
                 {"grey", {"-colorspace", "Gray"}, 8, 60},
                 {"cmyk", {"-colorspace", "CMYK"}, 24, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = test::OutputPath(std::string("rose-") + c.name + ".jpg");
        std::vector<std::string> argv = {convert, "rose:"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.insert(argv.end(), {"-quality", "95", out});
        ASSERT_EQ(test::RunTool(argv).ExitCode, 0);
        TJPEGImage image;
        image.LoadFromFile(out);
        EXPECT_EQ(image.BitsPerPixel(), c.bits);
        EXPECT_LT(MeanError(rose, image), c.maxError);
    }
}

TEST(Jpeg, DamagedFiles) {
    TJPEGImage image;
    image.Assign(test::TestPicture(40, 40));
    std::string good;
    image.SaveToStream(good);
    // In turn: no data, no JPEG signature, a file that stops inside its headers, and 0xFF bytes
    // that never form a header.
    for (const std::string& bad : {std::string(), std::string("not a jpeg at all"),
                                   good.substr(0, 20), std::string(good.size(), '\xFF')}) {
        TJPEGImage loaded;
        EXPECT_THROW(loaded.LoadFromStream(Bytes(bad)), EPictureError);
    }
    // Cut in the middle of the scan: libjpeg fills the rest, the picture loads.
    TJPEGImage cut;
    EXPECT_NO_THROW(cut.LoadFromStream(Bytes(good.substr(0, good.size() / 2))));
    EXPECT_EQ(cut.Width(), 40);
    // A header that asks for more pixels than the limit is refused before decoding.
    std::string huge = good;
    // FF C0 starts the baseline frame header. After the marker come two length bytes and one
    // precision byte, so height lies at +5 and +6 and width at +7 and +8. Each becomes 0x7F7F =
    // 32639, over a billion pixels in all.
    size_t sof = huge.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    huge[sof + 5] = huge[sof + 6] = huge[sof + 7] = huge[sof + 8] = '\x7F';
    TJPEGImage big;
    EXPECT_THROW(big.LoadFromStream(Bytes(huge)), EPictureError);
}

TEST(Gif, SavesReducedPictureAndLoadsItBack) {
    TGIFImage image;
    image.Assign(test::TestPicture(50, 30));
    std::string path = test::OutputPath("saved.gif");
    image.SaveToFile(path);
    TGIFImage back;
    back.LoadFromFile(path);
    EXPECT_EQ(back.BitsPerPixel(), 8);
    // The bound is wider than for JPEG because a GIF holds at most 256 colours and the picture has
    // to be reduced to them.
    EXPECT_LT(MeanError(image, back), 12.0);

    // A palette bitmap keeps its indices exactly, and its transparent colour.
    TGIFImage indexed;
    indexed.SetPixelFormat(4);
    indexed.SetSize(9, 7);
    // The indices run from 0 to 8 + 6 = 14. The odd width makes each 4-bit row end in half a byte.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
            indexed.SetIndex(x, y, (x + y) % 16);
    indexed.Transparent = true;
    // Entry 3 is used by the pixels with x + y = 3, so the transparent colour really occurs in the
    // picture.
    indexed.TransparentColor = indexed.PaletteColor(3);
    std::string bytes;
    indexed.SaveToStream(bytes);
    TGIFImage again;
    again.LoadFromStream(Bytes(bytes));
    EXPECT_TRUE(test::SamePixels(indexed, again));
    EXPECT_TRUE(again.Transparent);
    EXPECT_EQ(again.TransparentColor, indexed.PaletteColor(3));

    // A side beyond 16 bits cannot be stored: an error, not a file with a wrapped size.
    TGIFImage wide;
    wide.SetPixelFormat(1);
    // Cut to 16 bits, 70000 would become 70000 - 65536 = 4464.
    wide.SetSize(70000, 1);
    std::string none;
    EXPECT_THROW(wide.SaveToStream(none), std::runtime_error);

    std::string identify = test::IdentifyTool();
    if (identify.empty()) GTEST_SKIP() << "ImageMagick is not installed";
    auto result = test::RunTool({identify, "-format", "%m %w %h", path});
    EXPECT_EQ(result.Output, "GIF 50 30");
}

TEST(Gif, ReadsInterlacedGifFromImageMagickAndRefusesGarbage) {
    std::string convert = test::ConvertTool();
    if (convert.empty()) GTEST_SKIP() << "ImageMagick is not installed";
    std::string gif = test::OutputPath("rose.gif"), ppm = test::OutputPath("rose-gif.ppm");
    ASSERT_EQ(test::RunTool({convert, "rose:", "-interlace", "GIF", gif}).ExitCode, 0);
    // The reference is made from the GIF and not from "rose:", so it has the same reduced colours
    // and the comparison can be exact.
    ASSERT_EQ(test::RunTool({convert, gif, ppm}).ExitCode, 0);
    TGIFImage image;
    image.LoadFromFile(gif);
    EXPECT_TRUE(test::SamePixels(test::ReadPpm(ppm), image));

    std::string bytes = test::ReadFileBytes(gif);
    // A bare signature, then the 6-byte signature with the 7-byte screen descriptor but no image,
    // then a 65535 x 65535 screen followed at once by the trailer. The explicit length 14 keeps
    // the zero bytes in the string.
    for (const std::string& bad : {std::string("GIF89a"), bytes.substr(0, 13),
                                   std::string("GIF87a\xFF\xFF\xFF\xFF\x00\x00\x00;", 14)}) {
        TGIFImage loaded;
        EXPECT_THROW(loaded.LoadFromStream(Bytes(bad)), EPictureError);
    }
    // With two thirds of the bytes the image data has begun, so the cut is tolerated, unlike the
    // cut after 13 bytes.
    TGIFImage cut;
    EXPECT_NO_THROW(cut.LoadFromStream(Bytes(bytes.substr(0, bytes.size() * 2 / 3))));
}

} // namespace
} // namespace vel
