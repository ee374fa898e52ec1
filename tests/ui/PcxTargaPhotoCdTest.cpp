#include "ui/Pcx.h"
#include "ui/PhotoCd.h"
#include "ui/Targa.h"

#include "tests/ui/PictureTestTools.h"

namespace vel {
namespace {

using test::Bytes;

template <typename T> T Load(const std::string& bytes) {
    T image;
    image.LoadFromStream(Bytes(bytes));
    return image;
}

TEST(PhotoCd, OrientationAndColourConversion) {
    std::string pack(0x30000 + 256 * 2304, '\0');
    for (int k = 0; k < 256; ++k) {
        size_t pair = 0x30000 + k * 2304;
        std::fill_n(&pack[pair + 1536], 384, char(156));
        std::fill_n(&pack[pair + 1920], 384, char(137));
    }
    pack[0x30000] = char(182); // first row, first column: white
    pack[72] = 8;
    auto landscape = Load<TPCDImage>(pack);
    ASSERT_EQ(landscape.Width(), 768);
    ASSERT_EQ(landscape.Height(), 512);
    EXPECT_EQ(landscape.GetPixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(landscape.GetPixel(1, 0), 0u);
    pack[72] = 0x48; // only the low 6 bits count
    EXPECT_EQ(Load<TPCDImage>(pack).Width(), 768);
    pack[72] = 1;
    auto portrait = Load<TPCDImage>(pack);
    ASSERT_EQ(portrait.Width(), 512);
    EXPECT_EQ(portrait.GetPixel(0, 767), 0xFFFFFFu);
    EXPECT_EQ(portrait.GetPixel(0, 0), 0u);
    EXPECT_THROW(Load<TPCDImage>(pack.substr(0, 0x40000)), EPictureError);
}

std::string PcxHeader(int bits, int planes, int w, int h, int lineBytes, int manufacturer = 10) {
    std::string s(128, '\0');
    s[0] = char(manufacturer);
    s[1] = 5;
    s[2] = 1;
    s[3] = char(bits);
    s[8] = char(w - 1);
    s[10] = char(h - 1);
    for (int i = 0; i < 48; ++i)
        s[16 + i] = char(i * 5);
    s[65] = char(planes);
    s[66] = char(lineBytes);
    return s;
}

TEST(Pcx, RunsPlanesAndPalettes) {
    // 8 bits, one plane: C3 7F gives three bytes 7F; the palette is the file's last 768 bytes.
    std::string palette(768, '\0');
    for (int i = 0; i < 256; ++i)
        palette[3 * i] = char(255 - i);
    auto eight = Load<TPCXImage>(PcxHeader(8, 1, 3, 1, 4) + "\xC3\x7F\x01" + "\x0C" + palette);
    ASSERT_EQ(eight.BitsPerPixel(), 8);
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(eight.GetIndex(x, 0), 0x7Fu);
    EXPECT_EQ(eight.GetPixel(0, 0), MakeRGB(128, 0, 0));

    // Three byte planes: red, green, blue.
    auto rgb = Load<TPCXImage>(PcxHeader(8, 3, 2, 1, 2) + "\x10\x11\x20\x21\xC2\x30");
    EXPECT_EQ(rgb.BitsPerPixel(), 24);
    EXPECT_EQ(rgb.GetPixel(0, 0), MakeRGB(0x10, 0x20, 0x30));
    EXPECT_EQ(rgb.GetPixel(1, 0), MakeRGB(0x11, 0x21, 0x30));

    // Four bit planes make a 4-bit index: plane j gives bit j; header palette.
    auto sixteen =
        Load<TPCXImage>(PcxHeader(1, 4, 2, 1, 2) + std::string("\x80\0\x40\0\xA0\0\x00\0", 8));
    ASSERT_EQ(sixteen.BitsPerPixel(), 4);
    EXPECT_EQ(sixteen.GetIndex(0, 0), 0b0101u);
    EXPECT_EQ(sixteen.GetIndex(1, 0), 0b0010u);
    EXPECT_EQ(sixteen.GetPixel(1, 0), MakeRGB(30, 35, 40));

    for (const std::string& bad : {PcxHeader(8, 1, 3, 1, 4, 5), PcxHeader(8, 2, 3, 1, 4),
                                   PcxHeader(8, 1, 30, 1, 4), std::string(50, '\x0A')})
        EXPECT_THROW(Load<TPCXImage>(bad), EPictureError);

    // A forged line size on a tall, narrow picture is refused before anything is allocated.
    std::string forged = PcxHeader(8, 4, 1, 1, 0);
    forged[10] = forged[11] = '\xFF'; // 65536 rows
    forged[66] = forged[67] = '\xFF'; // 65535 bytes a plane line
    EXPECT_THROW(Load<TPCXImage>(forged + "\x01"), EPictureError);
}

std::string TargaHeader(int type, int depth, int w, int h, int descriptor = 0) {
    std::string s(18, '\0');
    s[2] = char(type);
    s[12] = char(w);
    s[14] = char(h);
    s[16] = char(depth);
    s[17] = char(descriptor);
    return s;
}

TEST(Targa, GreyRleMirroredAndRefusedTypes) {
    // Grey: a 6-bit ramp, so 255 shows as 252; rows bottom-up.
    auto grey = Load<TTargaImage>(TargaHeader(3, 8, 2, 2) + std::string("\x00\xFF\x10\x20", 4));
    EXPECT_EQ(grey.GetPixel(1, 1), MakeRGB(252, 252, 252));
    EXPECT_EQ(grey.GetPixel(0, 0), MakeRGB(12, 12, 12)); // 16 x 63 div 255 = 3, x 4
    // Run-length 24-bit, top-down and right to left: a repeat packet cut at the row's end.
    auto rle = Load<TTargaImage>(TargaHeader(10, 24, 2, 2, 0x30) + "\x85\x01\x02\x03" +
                                 "\x01\x10\x20\x30\x40\x50\x60");
    EXPECT_EQ(rle.GetPixel(0, 0), MakeRGB(3, 2, 1));
    EXPECT_EQ(rle.GetPixel(0, 1), MakeRGB(0x60, 0x50, 0x40));
    EXPECT_EQ(rle.GetPixel(1, 1), MakeRGB(0x30, 0x20, 0x10));
    // 16-bit pixels: 5 bits a channel times 8.
    auto high = Load<TTargaImage>(TargaHeader(2, 16, 1, 1) + "\x1F\x7C");
    EXPECT_EQ(high.GetPixel(0, 0), MakeRGB(248, 0, 248));
    EXPECT_THROW(Load<TTargaImage>(TargaHeader(4, 8, 2, 2)), EPictureError);
    EXPECT_THROW(Load<TTargaImage>(TargaHeader(2, 12, 2, 2)), EPictureError);
    EXPECT_THROW(Load<TTargaImage>(TargaHeader(2, 24, 0, 2)), EPictureError);
    // Run-length data that ends early (yet could still hold the picture) leaves the
    // remaining rows blank; uncompressed data that ends early is refused.
    auto early = Load<TTargaImage>(TargaHeader(10, 24, 4, 4, 0x20) + "\x03" +
                                   std::string(12, '\x40') + "\x83\x01\x02");
    ASSERT_EQ(early.Height(), 4);
    EXPECT_EQ(early.GetPixel(3, 0), MakeRGB(0x40, 0x40, 0x40));
    EXPECT_EQ(early.GetPixel(0, 1), 0u);
    EXPECT_THROW(Load<TTargaImage>(TargaHeader(2, 24, 4, 4) + "\x01"), EPictureError);
}

TEST(PcxTarga, ReadWhatImageMagickWrites) {
    std::string convert = test::ConvertTool();
    if (convert.empty()) GTEST_SKIP() << "ImageMagick is not installed";
    std::string ppm = test::OutputPath("rose-pt.ppm");
    ASSERT_EQ(test::RunTool({convert, "rose:", ppm}).ExitCode, 0);
    TBitmap rose = test::ReadPpm(ppm);
    struct Case {
        const char* file;
        std::vector<std::string> options;
        int tolerance;
        bool pcx;
    } cases[] = {{"rose.pcx", {}, 0, true},
                 // ImageMagick 6 marks the default origin bottom-left but stores the top
                 // row first; with the top-left origin its files follow the format.
                 {"rose.tga", {"-orient", "TopLeft"}, 0, false},
                 {"rose-rle.tga", {"-orient", "TopLeft", "-compress", "RLE"}, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string out = test::OutputPath(c.file);
        std::vector<std::string> argv = {convert, "rose:"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.push_back(out);
        ASSERT_EQ(test::RunTool(argv).ExitCode, 0);
        std::string bytes = test::ReadFileBytes(out);
        if (c.pcx)
            EXPECT_TRUE(test::SamePixels(rose, Load<TPCXImage>(bytes), c.tolerance));
        else
            EXPECT_TRUE(test::SamePixels(rose, Load<TTargaImage>(bytes), c.tolerance));
    }
}

} // namespace
} // namespace vel
