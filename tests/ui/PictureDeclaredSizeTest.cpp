#include "ui/Gif.h"
#include "ui/Pcx.h"
#include "ui/Targa.h"
#include "ui/Tiff.h"

#include "tests/ui/PictureTestTools.h"

#include <functional>
#include <memory>

namespace vel {
namespace {

using test::Bytes;

std::unique_ptr<TBitmap> Decoder(const std::string& extension) {
    if (extension == "pcx") return std::make_unique<TPCXImage>();
    if (extension == "tga") return std::make_unique<TTargaImage>();
    if (extension == "tif") return std::make_unique<TTiffImage>();
    return std::make_unique<TGIFImage>();
}

// Files of a few dozen bytes whose headers declare 8000 x 8000 pixels (within the picture
// size limit): the data could never hold such a picture at the format's largest run-length
// expansion, so each is refused before the pixels are allocated.
TEST(PictureDeclaredSize, TinyFilesDeclaringHugePicturesAreRefused) {
    for (const char* extension : {"pcx", "tga", "tif", "gif"}) {
        SCOPED_TRACE(extension);
        const std::string bytes = test::ReadFileBytes(std::string(VELMORAN_TEST_DATA) +
                                                      "/pictures/hostile-8000." + extension);
        ASSERT_FALSE(bytes.empty());
        ASSERT_LE(bytes.size(), 400u);
        EXPECT_THROW(Decoder(extension)->LoadFromStream(Bytes(bytes)), EPictureError);
    }
}

std::string PcxHeader(int width, int lineBytes) {
    std::string s(128, '\0');
    s[0] = 10;
    s[1] = 5;
    s[2] = 1;
    s[3] = 8;
    s[8] = char(width - 1);
    s[65] = 1;
    s[66] = char(lineBytes);
    return s;
}

std::string TargaHeader(int type, int width, int height) {
    std::string s(18, '\0');
    s[2] = char(type);
    s[12] = char(width);
    s[14] = char(height);
    s[16] = 8;
    return s;
}

// At the boundary the data is just enough when every run is as long as the format allows.
TEST(PictureDeclaredSize, DataAtTheLargestExpansionStillLoads) {
    // PCX: two bytes give at most 63; 126 bytes need four, 127 need five.
    const std::string runs = "\xFF\x01\xFF\x02";
    TPCXImage pcx;
    pcx.LoadFromStream(Bytes(PcxHeader(126, 126) + runs));
    EXPECT_EQ(pcx.Width(), 126);
    EXPECT_EQ(pcx.GetIndex(62, 0), 1u);
    EXPECT_EQ(pcx.GetIndex(63, 0), 2u);
    EXPECT_THROW(TPCXImage().LoadFromStream(Bytes(PcxHeader(127, 127) + runs)), EPictureError);

    // Targa, run-length grey: a repeat packet gives at most 128 values, within one row.
    const std::string packets = "\xFF\x10\xFF\x20";
    TTargaImage targa;
    targa.LoadFromStream(Bytes(TargaHeader(11, 128, 2) + packets));
    EXPECT_EQ(targa.Height(), 2);
    EXPECT_THROW(TTargaImage().LoadFromStream(Bytes(TargaHeader(11, 129, 2) + packets)),
                 EPictureError);
    EXPECT_THROW(TTargaImage().LoadFromStream(Bytes(TargaHeader(11, 128, 3) + packets)),
                 EPictureError);
    // Uncompressed data has to be all there.
    EXPECT_THROW(TTargaImage().LoadFromStream(Bytes(TargaHeader(3, 2, 2) + "\x01\x02\x03")),
                 EPictureError);
}

} // namespace
} // namespace vel
