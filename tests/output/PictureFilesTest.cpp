/*
 * Saves one small picture through SavePictureFile in different formats and reads the files back,
 * then checks the names proposed for saved pictures. SampleData encodes the picture from
 * SamplePicture as PNG, JPEG or EMF bytes, which a TDocObjectImage stores before saving. ReadBack
 * turns a written bitmap file into a width and height to compare with 6 x 4. The naming tests need
 * no picture data: one feeds choices to a TPictureNaming, the other looks for free numbers in a
 * scratch folder.
 */
#include "output/PictureFiles.h"

#include "engine/model/DocObjectImage.h"
#include "engine/model/Formats.h"
#include "platform/gdi/Canvas.h"
#include "platform/gdi/Metafile.h"
#include "platform/system/Files.h"
#include "tests/core/ScratchHome.h"
#include "ui/Bitmap.h"
#include "ui/Gif.h"
#include "ui/Jpeg.h"
#include "ui/Png.h"
#include "ui/Tiff.h"

#include <gtest/gtest.h>

#include <memory>

namespace vel {
namespace {

using namespace vel::test;

// A 6 x 4 picture of three colours.
TBitmap SamplePicture() {
    TBitmap bitmap;
    bitmap.SetPixelFormat(24);
    bitmap.SetSize(6, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
            bitmap.SetPixel(x, y,
                            x < 2   ? MakeRGB(255, 0, 0)
                            : x < 4 ? MakeRGB(0, 255, 0)
                                    : MakeRGB(0, 0, 255));
    return bitmap;
}

std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// A kind other than ikPng or ikJpeg falls through to the EMF branch, so a new kind in the test's
// list needs its own branch here.
std::vector<uint8_t> SampleData(uint8_t kind) {
    const TBitmap picture = SamplePicture();
    std::string bytes;
    if (kind == ikPng) {
        TPNGImage png;
        png.Assign(picture);
        png.SaveToStream(bytes);
    } else if (kind == ikJpeg) {
        TJPEGImage jpeg;
        jpeg.Assign(picture);
        jpeg.SaveToStream(bytes);
    } else {
        const std::vector<uint8_t> pixels = picture.ToBGRA();
        // The buffer points into pixels, which must therefore live until the recording returns. A
        // row is 6 pixels of 4 bytes, hence 24.
        gdi::TPixelBuffer buffer{pixels.data(), 6, 4, 24, 32, false};
        return gdi::RecordBitmapEmf(buffer);
    }
    return Bytes(bytes);
}

// The size of a written bitmap file, read back by the type's codec.
std::pair<int32_t, int32_t> ReadBack(int32_t type, const std::string& bytes) {
    std::unique_ptr<TBitmap> image;
    switch (type) {
    case pftBmp: {
        // no reader of Windows bitmaps: the header says it
        if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0) return {0, 0};
        // Joins just the two low bytes, least significant first: 06 00 gives 6. A height stored as
        // -4 would come out as 65532 and fail the comparison.
        auto le32 = [&](size_t at) {
            return static_cast<int32_t>(static_cast<uint8_t>(bytes[at]) |
                                        static_cast<uint8_t>(bytes[at + 1]) << 8);
        };
        return {le32(18), le32(22)};
    }
    case pftJpeg:
        image = std::make_unique<TJPEGImage>();
        break;
    case pftGif:
        image = std::make_unique<TGIFImage>();
        break;
    case pftPng:
        image = std::make_unique<TPNGImage>();
        break;
    case pftTiff:
        image = std::make_unique<TTiffImage>();
        break;
    default:
        // An unhandled type gives 0 x 0, which can't match the expected 6 x 4, so the test fails
        // instead of passing unnoticed.
        return {0, 0};
    }
    image->LoadFromStream(Bytes(bytes));
    return {image->Width(), image->Height()};
}

TEST(PictureFilesTest, EveryImageKindSavesAsEveryType) {
    EngineUnitInit(0x0409);
    TScratchHome home;
    for (uint8_t kind : {ikMetafile, ikPng, ikJpeg}) {
        const std::vector<uint8_t> data = SampleData(kind);
        TDocObjectImage image(nullptr);
        image.Kind = kind;
        // Stops the test on failure, since the saves below depend on the stored data.
        ASSERT_TRUE(image.StoreToTempFile(data));
        for (int32_t type = 0; type < PICTURE_FILE_TYPE_COUNT; ++type) {
            SCOPED_TRACE("kind " + std::to_string(kind) + " as " + PictureFileExtension(type));
            const std::string file = home.Root + "out." + PictureFileExtension(type);
            ASSERT_TRUE(SavePictureFile(nullptr, image, file, type));
            const std::string written = ReadWholeFile(file);
            // Saving in the picture's own format must keep the bytes exactly. Comparing sizes
            // alone would not notice a JPEG being encoded a second time.
            const bool own = (kind == ikPng && type == pftPng) ||
                             (kind == ikJpeg && type == pftJpeg) ||
                             (kind == ikMetafile && type == pftEmf);
            if (own) {
                EXPECT_EQ(Bytes(written), data) << "a byte copy of the picture's data";
            } else if (type == pftEmf || type == pftWmf) {
                const std::optional<gdi::TMetafileInfo> info =
                    gdi::ReadMetafileInfo(Bytes(written));
                ASSERT_TRUE(info);
                EXPECT_EQ(info->Kind,
                          type == pftEmf ? gdi::TMetafileKind::Emf : gdi::TMetafileKind::Wmf);
            } else {
                // Compares dimensions and not pixels, so lossy JPEG output passes too.
                EXPECT_EQ(ReadBack(type, written), std::make_pair(6, 4));
            }
        }
    }
}

TEST(PictureFilesTest, NothingWrittenWithoutData) {
    TScratchHome home;
    TDocObjectImage image(nullptr);
    EXPECT_FALSE(SavePictureFile(nullptr, image, home.Root + "x.png", pftPng));
    // A false result is not enough: a failed save must not leave an empty file behind either.
    EXPECT_FALSE(std::filesystem::exists(home.Root + "x.png"));
}

TEST(PictureFilesTest, NamesAreNumberedFromWhatTheUserChose) {
    struct Step {
        const char* chosen; // stem; nullptr: a further picture takes the proposal
        bool fromDialog, single;
        const char* next;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // The single flag decides what "Holiday" leads to: true gives Picture2, false gives Holiday2.
    const Case cases[] = {
        {"digits continue with their width", {{"Photo07", true, true, "Photo08.png"}}},
        {"a series counts the chosen name as 1",
         {{"Holiday", true, false, "Holiday2.png"}, {"Holiday2", false, false, "Holiday3.png"}}},
        {"a single picture keeps the Picture pattern", {{"Holiday", true, true, "Picture2.png"}}},
        {"an empty name starts Picture again", {{"", true, false, "Picture2.png"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case restarts the numbering at Picture1, while the steps within a
        // case build on each other.
        TPictureNaming naming;
        EXPECT_EQ(naming.Propose("png"), "Picture1.png");
        for (const Step& s : c.steps) {
            naming.Learn(s.chosen, s.fromDialog, s.single);
            EXPECT_EQ(naming.Propose("png"), s.next);
        }
    }
}

TEST(PictureFilesTest, FreeNumberedNamesSkipExistingFiles) {
    TScratchHome home;
    Touch(home.Root + "Clip 1.rtf");
    Touch(home.Root + "Clip 2.rtf");
    // Numbers 1 and 2 are taken, so %d becomes 3; with no matching file the count starts at 1.
    EXPECT_EQ(FindFreeNumberedName(home.Root + "Clip %d.rtf"), home.Root + "Clip 3.rtf");
    EXPECT_EQ(FindFreeNumberedName(home.Root + "New %d.rtf"), home.Root + "New 1.rtf");
}

} // namespace
} // namespace vel
