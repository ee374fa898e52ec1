// List previews read back from the picture: where the label ink and the grey (or black) bars
// land, on the pinned test fonts.

#include "panels/ListPreview.h"

#include "engine/model/AutoList.h"
#include "engine/model/DocObject.h"
#include "engine/model/Paragraph.h"
#include "platform/gdi/Canvas.h"
#include "tests/engine/RtfTestSupport.h"
#include "ui/Png.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vel::test {
namespace list_preview_test {

using gdi::TColorRef;

constexpr TColorRef kWhite = gdi::MakeRgb(255, 255, 255);
constexpr TColorRef kSilverBar = gdi::MakeRgb(0xC0, 0xC0, 0xC0);
constexpr TColorRef kBlackBar = gdi::MakeRgb(0, 0, 0);

class ListPreviewTest : public RtfReaderTest {
protected:
    void SetUp() override { ForgetListPreviewSamples(); }
    void TearDown() override { ForgetListPreviewSamples(); }

    // One level of a list: its text, number format and label size (half-points).
    static TListLevel Level(std::u16string text, int32_t format, int32_t size = UNDEFINED_VALUE) {
        TListLevel level;
        level.LevelText = std::move(text);
        level.NumberFormat = format;
        level.CharFormat = UndefinedCharFormat;
        level.CharFormat[cfSize] = size;
        level.ParFormat = UndefinedParFormat;
        level.ParFormat[paLeftIndent] = 360;
        level.ParFormat[paFirstIndent] = -360;
        return level;
    }
    std::unique_ptr<TAutoList> Single(const TListLevel& level) {
        auto list = std::make_unique<TAutoList>(doc_.get());
        list->KindByte = 1;
        list->Levels[0] = level;
        return list;
    }
    std::unique_ptr<TAutoList> Outline() {
        auto list = std::make_unique<TAutoList>(doc_.get());
        list->KindByte = 0;
        for (int32_t i = 0; i < TAutoList::LEVEL_COUNT; ++i) {
            list->Levels[static_cast<size_t>(i)] =
                Level(std::u16string(1, static_cast<char16_t>(i)) + u".", 0);
            list->Levels[static_cast<size_t>(i)].ParFormat[paLeftIndent] = 360 * (i + 1);
        }
        return list;
    }

    std::unique_ptr<gdi::TCanvas> Draw(const TAutoList* list, int32_t width, int32_t height,
                                       int32_t chosen = kNoChosenLevel,
                                       TListPreviewMetrics* metrics = nullptr, uint32_t flags = 0,
                                       int32_t shown = kFittingLevels) {
        auto canvas = gdi::TCanvas::CreateImage(width, height);
        GenerateListPreview({list, false}, chosen, doc_.get(), kWhite, metrics, nullptr, flags,
                            shown, {0, 0, width, height}, *canvas);
        return canvas;
    }

    // The tops of the 3-pixel bars of a colour in a column.
    static std::vector<int32_t> BarTops(gdi::TCanvas& canvas, int32_t x, TColorRef color) {
        std::vector<int32_t> tops;
        for (int32_t y = 0; y < canvas.Height(); ++y)
            if (canvas.GetPixel(x, y) == color && (y == 0 || canvas.GetPixel(x, y - 1) != color))
                tops.push_back(y);
        return tops;
    }
    // The rows holding ink (neither background nor bar) left of x.
    static std::pair<int32_t, int32_t> InkRows(gdi::TCanvas& canvas, int32_t x0, int32_t x1,
                                               int32_t y0, int32_t y1) {
        int32_t first = -1, last = -1;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x) {
                const TColorRef c = canvas.GetPixel(x, y);
                if (c == kWhite || c == kSilverBar) continue;
                if (first < 0) first = y;
                last = y;
                break;
            }
        return {first, last};
    }
    static bool SameArea(gdi::TCanvas& a, gdi::TCanvas& b, int32_t x0, int32_t y0, int32_t x1,
                         int32_t y1) {
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
        return true;
    }
    // A picture object of the document: a PNG of one colour, shown at its pixel size.
    TDocObject* Picture(int32_t width, int32_t height) {
        TPNGImage png;
        png.SetSize(width, height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                png.SetPixel(x, y, MakeRGB(200, 0, 0));
        std::string bytes;
        png.SaveToStream(bytes);
        auto picture = std::make_unique<TDocPicture>(doc_.get());
        picture->Image.Kind = ikPng;
        EXPECT_TRUE(picture->Image.StoreToTempFile(std::span<const uint8_t>(
            reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())));
        picture->Params.GoalWidth = width * 15;
        picture->Params.GoalHeight = height * 15;
        pictures_.push_back(std::move(picture));
        return pictures_.back().get();
    }

    std::unique_ptr<TDoc> doc_ =
        Read(R"({\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}}\pard x\par})");
    std::vector<std::unique_ptr<TDocObject>> pictures_;
};

// Bar tops read in a column right of every label: black for the chosen level, silver for
// the others. Labels of 11 pt make the row height h = 16 pixels, so with no spacing left over
// level k of the tile (counted from the first shown) has its bars at 32k + 13 and 32k + 29.
TEST_F(ListPreviewTest, TileShowsWhatFitsAroundTheChosenLevel) {
    auto outline = Outline();
    for (TListLevel& level : outline->Levels)
        level.CharFormat[cfSize] = 22;
    struct Case {
        const char* What;
        int32_t Height;
        int32_t Chosen;
        std::vector<int32_t> Silver, Black;
        bool NeedsFull;
        int32_t TopOffset;
    } cases[] = {
        {"60 pixels: 2 levels, more asked for", 60, kNoChosenLevel, {13, 29, 45}, {}, true, 0},
        {"a truncated tile starts at the chosen level", 60, 7, {45}, {13, 29}, true, 7 * 32},
        {"level 7 chosen with 4 fitting shows 5 to 8",
         4 * 32 + 14,
         7,
         {13, 29, 45, 61, 109, 125},
         {77, 93},
         true,
         5 * 32},
        {"level 1 chosen with 4 fitting shows 0 to 3",
         4 * 32 + 14,
         1,
         {13, 29, 77, 93, 109, 125},
         {45, 61},
         true,
         0},
        {"all nine levels fit",
         9 * 32 + 14,
         kNoChosenLevel,
         {13, 29, 45, 61, 77, 93, 109, 125, 141, 157, 173, 189, 205, 221, 237, 253, 269, 285},
         {},
         false,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TListPreviewMetrics metrics;
        auto canvas = Draw(outline.get(), 200, c.Height, c.Chosen, &metrics);
        EXPECT_EQ(BarTops(*canvas, 190, kSilverBar), c.Silver);
        EXPECT_EQ(BarTops(*canvas, 190, kBlackBar), c.Black);
        EXPECT_EQ(metrics.NeedsFullPreview, c.NeedsFull);
        EXPECT_EQ(metrics.TopOffset, c.TopOffset);
        EXPECT_EQ(metrics.FullHeight, std::max(c.Height, 9 * 32 + 14));
    }
}

// A single-level numbered list shows its first, second, third item on successive rows: row k
// looks exactly like row 0 of the same list started k further on.
TEST_F(ListPreviewTest, NumberedRowsCountOnFromTheStart) {
    auto numbered = Single(Level(std::u16string(1, u'\0') + u".", 0));
    TListPreviewMetrics metrics;
    auto canvas = Draw(numbered.get(), 90, 120, kNoChosenLevel, &metrics);
    const std::vector<int32_t> bars = BarTops(*canvas, 80, kSilverBar);
    ASSERT_GE(bars.size(), 6u);
    const int32_t rowPitch = bars[2] - bars[0]; // two rows per item
    for (int32_t row = 1; row < 3; ++row) {
        SCOPED_TRACE(row);
        auto shifted = Single(Level(std::u16string(1, u'\0') + u".", 0));
        shifted->Levels[0].StartNumber = 1 + row;
        auto reference = Draw(shifted.get(), 90, 120);
        bool same = true, differs = false;
        for (int32_t y = 0; y < rowPitch; ++y)
            for (int32_t x = 0; x < 40; ++x) {
                const TColorRef shown = canvas->GetPixel(x, y + row * rowPitch);
                same = same && shown == reference->GetPixel(x, y);
                differs = differs || shown != canvas->GetPixel(x, y);
            }
        EXPECT_TRUE(same);
        EXPECT_TRUE(differs) << "the row shows another number than the first";
    }
}

TEST_F(ListPreviewTest, LabelsAreDrawnAtMostEighteenPoints) {
    const auto bullet = [this](int32_t size) { return Single(Level(u"\u2022", 23, size)); };
    auto huge = Draw(bullet(144).get(), 70, 50);
    auto eighteen = Draw(bullet(36).get(), 70, 50);
    auto twelve = Draw(bullet(24).get(), 70, 50);
    EXPECT_TRUE(SameArea(*huge, *eighteen, 0, 0, 70, 50)) << "72 pt is drawn at 18 pt";
    EXPECT_FALSE(SameArea(*twelve, *eighteen, 0, 0, 70, 50));
}

// Picture bullets: 85 % of the label font high, the picture's shape kept, within 60 x 60
// (or 90 % of the rectangle when centred), never below 2 x 2.
TEST_F(ListPreviewTest, PictureBulletsKeepTheirShapeWithinTheirBox) {
    struct Case {
        const char* What;
        int32_t Width, Height, Size;
        uint32_t Flags;
        int32_t TileWidth, TileHeight;
        int32_t InkWidth, InkHeight;
    } cases[] = {
        // 12 pt: a 16-pixel font, 13.6 high, 54.4 wide.
        {"240 x 60 at 12 pt", 240, 60, 24, 0, 120, 60, 54, 14},
        // 18 pt: 20.4 high, 81.6 wide, shrunk to 60 wide.
        {"240 x 60 at 18 pt fits 60 pixels", 240, 60, 36, 0, 120, 60, 60, 15},
        {"240 x 60 centred in 50 x 50 fits 45 wide", 240, 60, 36, lpCentredLabel, 50, 50, 45, 11},
        // 1 pt: a font of one pixel.
        {"1 x 1 at 1 pt is 2 x 2", 1, 1, 2, 0, 70, 50, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TListLevel level = Level(u"\u2022", 23, c.Size);
        level.PictureBullet = Picture(c.Width, c.Height);
        auto list = Single(level);
        auto canvas = Draw(list.get(), c.TileWidth, c.TileHeight, kNoChosenLevel, nullptr, c.Flags);
        // The first picture's size, read from its top left corner.
        const TColorRef red = gdi::MakeRgb(200, 0, 0);
        int32_t left = -1, top = -1;
        for (int32_t y = 0; y < c.TileHeight && top < 0; ++y)
            for (int32_t x = 0; x < c.TileWidth && top < 0; ++x)
                if (canvas->GetPixel(x, y) == red) {
                    left = x;
                    top = y;
                }
        ASSERT_GE(top, 0);
        int32_t right = left, bottom = top;
        while (canvas->GetPixel(right + 1, top) == red)
            ++right;
        while (canvas->GetPixel(left, bottom + 1) == red)
            ++bottom;
        EXPECT_EQ(right - left + 1, c.InkWidth);
        EXPECT_EQ(bottom - top + 1, c.InkHeight);
        if (c.Flags & lpCentredLabel) {
            EXPECT_EQ(left, (c.TileWidth - c.InkWidth) / 2);
            EXPECT_EQ(top, (c.TileHeight - c.InkHeight) / 2);
        }
    }
}

// Samples come from the document passed in, are kept while it stays unchanged and are
// searched again once it changed; the list and the paragraphs are only read.
TEST_F(ListPreviewTest, SamplesComeFromTheDocumentUntilItChanges) {
    auto doc = Read(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}{\\*\\listtable{\\list\\listsimple"
        "{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}}\\listid1}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
        "\\pard\\ls1\\fs22 item\\par}");
    ASSERT_FALSE(doc->Lists.empty());
    const TAutoList& list = *doc->Lists.front();
    TAutoList before;
    before.Assign(list);
    TGenerateListPreviewOptions options;
    options.List = list.Handle();
    const auto height = [&] {
        TListPreviewMetrics metrics;
        auto canvas = gdi::TCanvas::CreateImage(90, 60);
        GenerateListPreview({&list, false}, kNoChosenLevel, doc.get(), kWhite, &metrics, &options,
                            0, kFittingLevels, {0, 0, 90, 60}, *canvas);
        return (metrics.FullHeight - 14) / 4; // two items of two rows
    };
    EXPECT_EQ(height(), 16) << "the 11 pt paragraph mark gives the label its size";
    std::vector<TParFormat> formats;
    for (int32_t i = 0; i < doc->ParagraphCount(); ++i) {
        formats.push_back(doc->GetParagraph(i)->Format);
        doc->GetParagraph(i)->Format[paList] = 0; // not counted as a change: the sample stands
    }
    EXPECT_EQ(height(), 16);
    ++doc->ChangeCounter;
    EXPECT_EQ(height(), 17) << "no paragraph of the list: the 12 pt default";
    for (int32_t i = 0; i < doc->ParagraphCount(); ++i)
        doc->GetParagraph(i)->Format = formats[static_cast<size_t>(i)];
    EXPECT_TRUE(list.SameAs(before, 0));
}

TEST_F(ListPreviewTest, NoListAndMixedListsAreNamed) {
    auto none = gdi::TCanvas::CreateImage(80, 40);
    auto mixed = gdi::TCanvas::CreateImage(80, 40);
    GenerateListPreview({nullptr, false}, kNoChosenLevel, doc_.get(), kWhite, nullptr, nullptr, 0,
                        kFittingLevels, {0, 0, 80, 40}, *none);
    GenerateListPreview({nullptr, true}, kNoChosenLevel, doc_.get(), kWhite, nullptr, nullptr, 0,
                        kFittingLevels, {0, 0, 80, 40}, *mixed);
    EXPECT_FALSE(SameArea(*none, *mixed, 0, 0, 80, 40));
    EXPECT_NE(InkRows(*none, 0, 80, 0, 40).first, -1);
}

} // namespace list_preview_test
} // namespace vel::test
