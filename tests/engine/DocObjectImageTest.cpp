/*
 * Follows the picture of a document object from stored bytes through decoding and drawing to being
 * dropped from memory. The test pictures are made in code, red on the left and blue on the right,
 * so one pixel from each half tells a drawn picture from a skipped or damaged one. Pictures are
 * decoded when they are first needed, and their decoded sizes add up in one process-wide total
 * that is held against a budget. The tests change that shared state and the view options, so the
 * fixture puts both back after each test. The last test stands apart from the fixture and compares
 * sizes read from file headers with those the decoders find.
 */
#include "engine/model/DocObject.h"

#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/Formats.h"
#include "engine/ops/PasteRun.h"
#include "platform/gdi/Canvas.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/Region.h"
#include "tests/engine/TestFonts.h"
#include "ui/Gif.h"
#include "ui/Jpeg.h"
#include "ui/Png.h"
#include "ui/Tiff.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace vel;
namespace fs = std::filesystem;

namespace {

// The length comes from the string, so zero bytes inside saved picture data are copied like the
// others.
std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// Left half red, right half blue; the picture's file bytes in the given format.
template <class T> std::vector<uint8_t> TwoColourPicture(int32_t w, int32_t h) {
    T picture;
    picture.SetSize(w, h);
    // The colour changes at w / 2, rounded down: for w = 4, columns 0 and 1 are red and columns 2
    // and 3 are blue.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            picture.SetPixel(x, y, x < w / 2 ? MakeRGB(255, 0, 0) : MakeRGB(0, 0, 255));
    std::string bytes;
    picture.SaveToStream(bytes);
    return Bytes(bytes);
}

// The same picture as an enhanced metafile of one bitmap record.
std::vector<uint8_t> TwoColourMetafile(int32_t w, int32_t h) {
    TBitmap bitmap;
    bitmap.SetSize(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            bitmap.SetPixel(x, y, x < w / 2 ? MakeRGB(255, 0, 0) : MakeRGB(0, 0, 255));
    // The recorder gets a pointer to row 0 and the distance between rows instead of a copy, so the
    // bitmap has to stay alive until the call returns the metafile's bytes.
    return gdi::RecordBitmapEmf(
        {bitmap.ScanLine(0), bitmap.Width(), bitmap.Height(), bitmap.RowPitch(), 24, false});
}

// The limits leave room for JPEG loss and for blending when a picture is stretched. White has 255
// in both channels, so an untouched canvas is neither reddish nor bluish.
bool IsReddish(gdi::TColorRef c) {
    return gdi::RedOf(c) > 200 && gdi::BlueOf(c) < 60;
}
bool IsBluish(gdi::TColorRef c) {
    return gdi::BlueOf(c) > 200 && gdi::RedOf(c) < 60;
}

// Tests run against process-wide settings. SetUp brings these to known values, and a test that
// needs another value sets it in its body and leaves the restoring to TearDown, which also runs
// after a failed ASSERT.
class DocObjectImage : public ::testing::Test {
protected:
    void SetUp() override {
        EngineUnitInit(0x0409);
        saved_ = PictureMemory();
        // About a million megabytes, so no picture is dropped for lack of room unless a test
        // lowers the budget. The cast comes before the shift because shifting a 32-bit int by 40
        // is undefined.
        PictureMemory().Budget = int64_t(1) << 40;
        // With adoption off, storing from a path copies the file. The adoption test switches it on
        // for itself.
        PictureMemory().AdoptFiles = false;
        viewFlags_ = Options().View.ViewFlags;
        // A set bit 1 here would draw placeholders on screen, and the tests that look for red and
        // blue would find a frame instead.
        Options().View.ViewFlags = 0;
    }
    void TearDown() override {
        // The total counts what is decoded now, so it must not go back to its value at SetUp with
        // the rest. The fixture's document is destroyed after TearDown, and a picture still loaded
        // in it would take its size from a total that no longer held it.
        int64_t total = PictureMemory().DecodedTotal;
        PictureMemory() = saved_;
        PictureMemory().DecodedTotal = total;
        Options().View.ViewFlags = viewFlags_;
    }
    // A picture object of this document holding the bytes.
    std::unique_ptr<TDocPicture> Picture(std::vector<uint8_t> bytes, uint8_t kind = ikPng) {
        // The object points to the document but is not added to it: the caller's pointer owns it.
        // The kind is set by hand and need not match the bytes, which the test of damaged pictures
        // uses.
        auto p = std::make_unique<TDocPicture>(&doc_);
        p->Image.Kind = kind;
        // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and this function
        // has one to return.
        EXPECT_TRUE(p->Image.StoreToTempFile(bytes));
        return p;
    }
    // The rectangle is left, top, right, bottom, with right and bottom just outside: {2, 2, 10, 6}
    // covers 8 x 4 pixels. Without a tint argument the record carries a null region.
    void Draw(TDocObject& object, gdi::TCanvas& canvas, gdi::TRect rect, uint32_t flags = 0,
              gdi::TRegion* tint = nullptr) {
        TDrawObjectRecord r;
        r.Canvas = &canvas;
        r.Rect = rect;
        r.Flags = flags;
        r.TintRegion = tint;
        object.Draw(r);
    }

    // Pictures held by a test body go before the fixture's members do, so they do not outlive the
    // document they point to.
    TDoc doc_;
    TPictureMemory saved_;
    uint16_t viewFlags_ = 0;
};

} // namespace

TEST_F(DocObjectImage, TemporaryFileIsKeptOpenAndDeletedWithTheImage) {
    std::string name;
    {
        auto p = Picture({1, 2, 3});
        name = p->Image.FileName();
        EXPECT_TRUE(p->Image.OwnsFile());
        // Searching backwards from position 0 can match at position 0 alone, so this asks whether
        // the name starts with the prefix.
        EXPECT_EQ(fs::path(name).filename().string().rfind("~Vel", 0), 0u);
        EXPECT_EQ(fs::path(name).extension(), ".tmp");
        // The open file still serves the data when something removed its name.
        fs::path moved = name + ".moved";
        // Nothing lies under the old name now, so the read that follows cannot work by opening the
        // file by name.
        fs::rename(name, moved);
        EXPECT_EQ(p->Image.ReadData(), (std::vector<uint8_t>{1, 2, 3}));
        // The name has to come back before the block ends. With the file still moved away, the
        // check after the block would pass even if nothing had been deleted.
        fs::rename(moved, name);
    }
    EXPECT_FALSE(fs::exists(name));

    // Copied from a file: the source stays where it is, untouched.
    fs::path source = fs::path(VELMORAN_TEST_OUTPUT) / "docobject-source.png";
    fs::create_directories(source.parent_path());
    // The unnamed stream is closed at the end of this statement, so the data is on disk before it
    // is copied below.
    std::ofstream(source, std::ios::binary) << "data";
    {
        TDocPicture p(&doc_);
        ASSERT_TRUE(p.Image.StoreToTempFile(source.string()));
        EXPECT_NE(p.Image.FileName(), source.string());
        EXPECT_EQ(p.Image.ReadData(), Bytes("data"));
        name = p.Image.FileName();
        // A store that fails does not fall back to the earlier picture: the image ends up with no
        // data, and the copy it owned is deleted.
        EXPECT_FALSE(p.Image.StoreToTempFile("/nonexistent/picture.png"));
        EXPECT_FALSE(p.Image.HasData());
        EXPECT_FALSE(fs::exists(name)); // the replaced file of our own went with it
    }
    EXPECT_TRUE(fs::exists(source));
}

TEST_F(DocObjectImage, AdoptedFileIsNeverDeletedNorWritten) {
    fs::path adopted = fs::path(VELMORAN_TEST_OUTPUT) / "docobject-adopted.png";
    fs::create_directories(adopted.parent_path());
    std::vector<uint8_t> bytes = TwoColourPicture<TPNGImage>(4, 4);
    std::ofstream(adopted, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    {
        PictureMemory().AdoptFiles = true;
        TDocPicture p(&doc_);
        ASSERT_TRUE(p.Image.StoreToTempFile(adopted.string()));
        // Whether the file is adopted is settled when it is stored. Switching the flag off now
        // does not turn the image into the owner.
        PictureMemory().AdoptFiles = false;
        EXPECT_EQ(p.Image.FileName(), adopted.string());
        EXPECT_FALSE(p.Image.OwnsFile());
        // SetUnloaded(false) is the request to load: it decodes the picture, here straight from
        // the adopted file.
        p.Image.SetUnloaded(false);
        EXPECT_FALSE(p.Image.IsUnloaded());

        // Becoming a horizontal line writes a new file of our own, not over the adopted one.
        p.SetProperty(spPctHR, 1000);
        p.MakeHorizLineImage();
        EXPECT_NE(p.Image.FileName(), adopted.string());
        EXPECT_TRUE(p.Image.OwnsFile());
    }
    ASSERT_TRUE(fs::exists(adopted));
    // The unchanged length shows that the new line picture was not written into the adopted file.
    EXPECT_EQ(fs::file_size(adopted), bytes.size());

    PictureMemory().AdoptFiles = true;
    {
        // The image above had moved to a file of its own before it was destroyed. This one still
        // holds the adopted file at its end, which tests the destructor itself.
        TDocPicture p(&doc_);
        ASSERT_TRUE(p.Image.StoreToTempFile(adopted.string()));
    }
    EXPECT_TRUE(fs::exists(adopted));
}

TEST_F(DocObjectImage, DecodedSizeEntersAndLeavesTheTotal) {
    // Other pictures may already count in the process-wide total, so the checks compare with this
    // starting value and not with zero.
    const int64_t before = PictureMemory().DecodedTotal;
    struct Case {
        std::vector<uint8_t> bytes;
        uint8_t kind;
        // Expected decoded bytes, or 0 for the length of the file itself. The 10 x 6 PNG counts 10
        // * 6 * 3 = 180 bytes: three a pixel without row padding, where rows padded to four bytes
        // would give 192.
        int64_t size;
    } cases[] = {
        {TwoColourPicture<TPNGImage>(10, 6), ikPng, 10 * 6 * 3},
        {TwoColourPicture<TJPEGImage>(16, 8), ikJpeg, 16 * 8 * 3},
        {TwoColourMetafile(4, 2), ikMetafile, 0}, // its own bytes
    };
    for (const Case& c : cases) {
        auto p = Picture(c.bytes, c.kind);
        EXPECT_TRUE(p->Image.IsUnloaded());
        p->Image.SetUnloaded(false);
        ASSERT_FALSE(p->Image.IsUnloaded());
        const int64_t size = c.size ? c.size : static_cast<int64_t>(c.bytes.size());
        EXPECT_EQ(p->Image.DecodedSize(), size);
        EXPECT_EQ(PictureMemory().DecodedTotal, before + size);
        p->Image.SetUnloaded(true);
        EXPECT_EQ(PictureMemory().DecodedTotal, before);
        EXPECT_EQ(p->Image.Picture(), nullptr);
        // Loaded a second time so that the destructor, and not SetUnloaded, has to take the size
        // out of the total. The check after the loop depends on it.
        p->Image.SetUnloaded(false); // destroyed while loaded
    }
    EXPECT_EQ(PictureMemory().DecodedTotal, before);
}

TEST_F(DocObjectImage, DamagedPictureStaysUnloadedAndDrawsNothing) {
    std::vector<uint8_t> png = TwoColourPicture<TPNGImage>(20, 20);
    std::vector<uint8_t> jpeg = TwoColourPicture<TJPEGImage>(20, 20);
    std::vector<uint8_t> truncated(png.begin(), png.begin() + png.size() / 2);
    std::vector<uint8_t> badJpeg(jpeg.begin(), jpeg.begin() + 40);
    std::vector<uint8_t> hugePng = png;
    // In a PNG the 8-byte signature, the 4-byte chunk length and the 4-byte chunk type come before
    // the width, whose highest byte is therefore byte 16. The width of 20 becomes 0x7F000014.
    hugePng[16] = 0x7F; // width 2 billion
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint8_t kind;
    } cases[] = {
        {"truncated PNG", truncated, ikPng},
        {"JPEG cut in its header", badJpeg, ikJpeg},
        {"PNG asking for too many pixels", hugePng, ikPng},
        {"JPEG data read as PNG", jpeg, ikPng},
        {"unknown kind", png, 7},
        {"PNG data read as a metafile", png, ikMetafile},
    };
    const int64_t before = PictureMemory().DecodedTotal;
    for (const Case& c : cases) {
        auto p = Picture(c.bytes, c.kind);
        auto canvas = gdi::TCanvas::CreateImage(30, 30);
        // Drawing is what triggers the decoding. A failure must neither escape from Draw nor leave
        // the picture marked as loaded.
        Draw(*p, *canvas, {0, 0, 30, 30});
        EXPECT_TRUE(p->Image.IsUnloaded()) << c.what;
        // A new canvas is white, so white here means that nothing was painted.
        EXPECT_EQ(canvas->GetPixel(5, 5), 0xFFFFFFu) << c.what;
        // Counting tries to decode as well and answers 0 when it cannot.
        EXPECT_EQ(p->Image.CountColors(), 0) << c.what;
        // A decode that fails part way must not leave its size in the total.
        EXPECT_EQ(PictureMemory().DecodedTotal, before) << c.what;
    }
    TDocPicture empty(&doc_); // no data at all
    auto canvas = gdi::TCanvas::CreateImage(10, 10);
    Draw(empty, *canvas, {0, 0, 10, 10});
    EXPECT_TRUE(empty.Image.IsUnloaded());
}

TEST_F(DocObjectImage, PictureIsCopiedAtItsSizeAndStretchedOtherwise) {
    auto p = Picture(TwoColourPicture<TPNGImage>(8, 4));
    auto canvas = gdi::TCanvas::CreateImage(40, 20);
    // The rectangle has the picture's own size, so pixels are copied one to one: canvas columns 2
    // to 5 are red and 6 to 9 are blue, with no blended column between them.
    Draw(*p, *canvas, {2, 2, 10, 6});
    EXPECT_TRUE(IsReddish(canvas->GetPixel(2, 2)));
    EXPECT_TRUE(IsReddish(canvas->GetPixel(5, 5)));
    EXPECT_TRUE(IsBluish(canvas->GetPixel(6, 2)));
    EXPECT_TRUE(IsBluish(canvas->GetPixel(9, 5)));
    EXPECT_EQ(canvas->GetPixel(10, 2), 0xFFFFFFu);
    EXPECT_EQ(canvas->GetPixel(2, 6), 0xFFFFFFu);

    // Here 8 x 4 pixels are stretched to 20 x 20 and the colours meet near column 30. The columns
    // checked lie far from it, so smoothing there cannot matter.
    Draw(*p, *canvas, {20, 0, 40, 20});
    EXPECT_TRUE(IsReddish(canvas->GetPixel(21, 10)));
    EXPECT_TRUE(IsBluish(canvas->GetPixel(38, 10)));
    // The count goes up with each draw, not with each decoding: the picture was decoded once and
    // drawn twice.
    EXPECT_EQ(p->Image.DrawCount, 2);
    EXPECT_EQ(PictureMemory().LastDrawn, p.get());
}

TEST_F(DocObjectImage, PlaceholdersReplacePicturesOnScreenOnly) {
    // The label needs a font, so a test font manager is set up first; its Arial index is what the
    // label's format is compared with below.
    test::TTestFontManager fonts;
    ApplyDefaultFonts(fonts);
    Options().View.ViewFlags = 1;
    auto p = Picture(TwoColourPicture<TPNGImage>(60, 30));
    auto canvas = gdi::TCanvas::CreateImage(60, 30);
    Draw(*p, *canvas, {0, 0, 60, 30});
    EXPECT_TRUE(p->Image.IsUnloaded());           // not even decoded
    EXPECT_NE(canvas->GetPixel(0, 0), 0xFFFFFFu); // the frame
    EXPECT_EQ(canvas->GetPixel(1, 1), 0xFFFFFFu);
    // Counts the inside only, columns 1 to 58 and rows 1 to 28, so that the frame at the edges is
    // not taken for the label.
    int dark = 0;
    for (int32_t y = 1; y < 29; ++y)
        for (int32_t x = 1; x < 59; ++x)
            dark += canvas->GetPixel(x, y) != 0xFFFFFFu;
    EXPECT_GT(dark, 10); // the label
    // The label font is the placeholder format's: the default label face, bold, 8 points.
    const TSharedFont* label = CurrentSharedFont();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Key[cfFont], fonts.ArialIndex());
    EXPECT_EQ(label->Key[cfBold], 1);
    // The argument is in half points: 16 stands for 8 points.
    EXPECT_EQ(label->Height, doc_.FontSizeToHeight(16));

    auto printed = gdi::TCanvas::CreateImage(60, 30);
    // The option is still on, but the printing flag makes Draw decode and paint the real picture.
    Draw(*p, *printed, {0, 0, 60, 30}, dofPrinting);
    EXPECT_TRUE(IsReddish(printed->GetPixel(10, 10)));

    // Preview needs no draw flag: the document's own setting is enough to bring back the real
    // picture.
    doc_.PrintPreview = 1;
    auto preview = gdi::TCanvas::CreateImage(60, 30);
    Draw(*p, *preview, {0, 0, 60, 30});
    EXPECT_TRUE(IsBluish(preview->GetPixel(50, 10)));
}

TEST_F(DocObjectImage, HorizontalLineFillsBelowItsTopMargin) {
    TDocPicture rule(&doc_);
    rule.SetProperty(spFHorizRule, 1);
    rule.SetProperty(spFillColor, 0x0000FF); // red as COLORREF
    // A pixel is 1440 / 96 = 15 twips, so the goal height is 100 twips of margin and 45 of line,
    // 145 in all.
    rule.Params.GoalHeight = 100 + 3 * 15;   // three pixels of line at 96 dpi
    rule.MakeHorizLineImage();
    EXPECT_EQ(rule.Image.Kind, ikPng);
    rule.Image.SetUnloaded(false);
    ASSERT_NE(rule.Image.Picture(), nullptr);
    // The picture is compared as MakeRGB gives it, while canvas pixels are COLORREF values with
    // red in the low byte, hence 0x0000FF further down.
    EXPECT_EQ(rule.Image.Picture()->GetPixel(0, 0), MakeRGB(255, 0, 0));

    auto canvas = gdi::TCanvas::CreateImage(50, 20);
    Draw(rule, *canvas, {0, 0, 50, 20});
    // 50 twips below the top is 3 pixels at 96 dpi; 3 pixels high.
    EXPECT_EQ(canvas->GetPixel(10, 2), 0xFFFFFFu);
    // 50 / 15 is 3 when rounded down, so the line takes rows 3, 4 and 5. Row 6 stays white
    // although the rectangle is 20 high: the line keeps its own height.
    EXPECT_EQ(canvas->GetPixel(10, 3), 0x0000FFu);
    EXPECT_EQ(canvas->GetPixel(10, 5), 0x0000FFu);
    EXPECT_EQ(canvas->GetPixel(10, 6), 0xFFFFFFu);
}

TEST_F(DocObjectImage, SelectedObjectAddsItsMarksToTheTintRegion) {
    auto p = Picture(TwoColourPicture<TPNGImage>(4, 4));
    auto canvas = gdi::TCanvas::CreateImage(100, 100);
    gdi::TRegion tint;
    Draw(*p, *canvas, {10, 10, 70, 50}, dofSelected, &tint);
    // Corner handles reach six pixels inward: from 10 to 15 at the top left, and from 69 back to
    // 64 and from 49 back to 44 at the bottom right, as 70 and 50 lie just outside.
    for (auto [x, y] : {std::pair{10, 10}, {15, 15}, {64, 44}, {37, 10}, {10, 27}, {69, 30}})
        EXPECT_TRUE(tint.Contains(x, y)) << x << "," << y; // handles and outline
    EXPECT_FALSE(tint.Contains(40, 30));
    EXPECT_FALSE(tint.Contains(20, 11)); // between the handles only the outline

    gdi::TRegion none;
    // A region may be passed for an object that is not selected. It must stay empty, or unselected
    // pictures would be tinted too.
    Draw(*p, *canvas, {10, 10, 70, 50}, 0, &none);
    EXPECT_TRUE(none.IsEmpty());

    p->Params.FitToPage = 1;
    gdi::TRegion fit;
    // A picture fitted to the page gets an outline two pixels thick, columns 10 and 11 on the
    // left, and no handles.
    Draw(*p, *canvas, {10, 10, 70, 50}, dofSelected, &fit);
    EXPECT_TRUE(fit.Contains(11, 30));
    EXPECT_FALSE(fit.Contains(12, 30));
    EXPECT_FALSE(fit.Contains(15, 15)); // no handles
}

TEST_F(DocObjectImage, DrawCacheOnlyWhereItSavesWork) {
    // 160 x 120 = 19200 pixels: inside the area the cache serves.
    auto jpeg = Picture(TwoColourPicture<TJPEGImage>(160, 120), ikJpeg);
    auto canvas = gdi::TCanvas::CreateImage(320, 240);
    // Twelve draws are more than the limit tested below, so the missing cache is due to the
    // unchanged size and not to too few draws.
    for (int i = 0; i < 12; ++i)
        Draw(*jpeg, *canvas, {0, 0, 160, 120});
    EXPECT_FALSE(jpeg->Image.HasDrawCache()); // its own size at 100 %: copied

    // The earlier draws had another size and do not count for this one. Nine draws at 200 x 150
    // leave no cache, and the tenth builds it.
    for (int i = 0; i < 9; ++i)
        Draw(*jpeg, *canvas, {0, 0, 200, 150});
    EXPECT_FALSE(jpeg->Image.HasDrawCache()); // not yet drawn more than 8 times in a row
    Draw(*jpeg, *canvas, {0, 0, 200, 150});
    EXPECT_TRUE(jpeg->Image.HasDrawCache());
    EXPECT_TRUE(IsBluish(canvas->GetPixel(190, 70)));

    auto small = Picture(TwoColourPicture<TPNGImage>(20, 20));
    for (int i = 0; i < 12; ++i)
        Draw(*small, *canvas, {0, 0, 40, 40});
    EXPECT_FALSE(small->Image.HasDrawCache()); // 1600 pixels: stretching is cheap

    auto dimmed = gdi::TCanvas::CreateImage(40, 40);
    // Neither the small area nor the first draw at this size holds the cache back once the object
    // is dimmed.
    Draw(*small, *dimmed, {0, 0, 40, 40}, dofDimmed);
    EXPECT_TRUE(small->Image.HasDrawCache()); // a dimmed line always
    gdi::TColorRef washed = dimmed->GetPixel(5, 20);
    // Dimming moves the colour towards white: red stays at 255 while green rises from 0 to over
    // 150.
    EXPECT_EQ(gdi::RedOf(washed), 255);
    EXPECT_GT(gdi::GreenOf(washed), 150);

    auto printed = gdi::TCanvas::CreateImage(40, 40);
    // The cache now holds a washed-out picture of just this size. Low green in the result shows
    // that printing went back to the full colours.
    Draw(*small, *printed, {0, 0, 40, 40}, dofDimmed | dofPrinting);
    EXPECT_LT(gdi::GreenOf(printed->GetPixel(5, 20)), 60); // printing never uses the cache
}

TEST_F(DocObjectImage, OverBudgetPicturesAreDroppedAndRebuiltOnDemand) {
    auto a = Picture(TwoColourPicture<TPNGImage>(10, 10));
    auto b = Picture(TwoColourPicture<TPNGImage>(10, 10));
    const int64_t base = PictureMemory().DecodedTotal;
    // A decoded 10 x 10 picture takes 10 * 10 * 3 = 300 bytes.
    PictureMemory().Budget = base + 300; // one 10 x 10 picture fits, two do not
    auto canvas = gdi::TCanvas::CreateImage(40, 20);

    Draw(*a, *canvas, {0, 0, 10, 10});
    EXPECT_FALSE(a->Image.IsUnloaded());
    Draw(*b, *canvas, {20, 0, 30, 10});
    // b was drawn as often as a and a was drawn last: b gives way.
    EXPECT_TRUE(b->Image.IsUnloaded());
    EXPECT_FALSE(a->Image.IsUnloaded());
    // b was painted before it was dropped, so its pixels are on the canvas even though it is
    // unloaded again.
    EXPECT_TRUE(IsReddish(canvas->GetPixel(21, 5)));

    Draw(*b, *canvas, {20, 0, 30, 10}); // decoded again; now drawn more often than a
    EXPECT_FALSE(b->Image.IsUnloaded());
    EXPECT_TRUE(a->Image.IsUnloaded());
    // Exactly one picture's 300 bytes remain: a's share left the total when b's came back.
    EXPECT_EQ(PictureMemory().DecodedTotal, base + 300);

    auto again = gdi::TCanvas::CreateImage(40, 20);
    // a has to be decoded from its file again. Which of the two is dropped afterwards is left
    // open, and the check below asks only that the budget holds.
    Draw(*a, *again, {0, 0, 10, 10});
    EXPECT_TRUE(IsBluish(again->GetPixel(8, 5)));
    EXPECT_LE(PictureMemory().DecodedTotal, base + 300);

    // Counting colours decodes and, over budget, drops the picture again.
    PictureMemory().Budget = base;
    // With the budget at the starting total no decoded picture fits, not even the 6 * 6 * 3 = 108
    // bytes of this one.
    auto c = Picture(TwoColourPicture<TPNGImage>(6, 6));
    EXPECT_EQ(c->Image.CountColors(), 2);
    EXPECT_TRUE(c->Image.IsUnloaded());
    EXPECT_EQ(c->Image.CountColors(), 2); // cached
}

TEST_F(DocObjectImage, MetafileIsPlayedIntoTheRectangleAndRenderedForThePngCache) {
    auto p = Picture(TwoColourMetafile(8, 4), ikMetafile);
    auto canvas = gdi::TCanvas::CreateImage(60, 20);
    // The 8 x 4 metafile is played into 40 x 20 pixels, so its colours meet near column 30.
    Draw(*p, *canvas, {10, 0, 50, 20});
    EXPECT_TRUE(IsReddish(canvas->GetPixel(12, 10)));
    EXPECT_TRUE(IsBluish(canvas->GetPixel(47, 10)));
    EXPECT_EQ(canvas->GetPixel(5, 10), 0xFFFFFFu);
    // 120 twips are 8 pixels and 60 twips are 4. At another size, blended pixels along the middle
    // could raise the count above two.
    p->Params.GoalWidth = 8 * 15; // its own 8 x 4 pixels: nothing blended
    p->Params.GoalHeight = 4 * 15;
    EXPECT_EQ(p->Image.CountColors(), 2);

    // Rendered at the goal size in pixels, at most 4000 wide.
    p->Params.GoalWidth = 1440 * 60; // 5760 pixels
    p->Params.GoalHeight = 30;       // 2 pixels
    const std::string& cache = p->Image.BuildPngCache();
    ASSERT_FALSE(cache.empty());
    std::unique_ptr<TPNGImage> png;
    LoadPNGFromMemory(png, std::span(reinterpret_cast<const uint8_t*>(cache.data()), cache.size()));
    // The 5760 pixels are cut to the limit of 4000, while the height stays at 2: it is not reduced
    // in proportion.
    EXPECT_EQ(png->Width(), kMaxObjectPixels);
    EXPECT_EQ(png->Height(), 2);
    EXPECT_EQ(png->GetPixel(100, 1), MakeRGB(255, 0, 0));
    EXPECT_EQ(png->GetPixel(3900, 1), MakeRGB(0, 0, 255));

    auto picture = Picture(TwoColourPicture<TPNGImage>(4, 4));
    EXPECT_TRUE(picture->Image.BuildPngCache().empty()); // only metafiles need one

    std::unique_ptr<TPNGImage> failed;
    // The first half of the 8-byte PNG signature, too little for a decoder to start on.
    std::vector<uint8_t> junk = {0x89, 'P', 'N', 'G'};
    EXPECT_THROW(LoadPNGFromMemory(failed, junk), EPictureError);
    // The pointer is filled only on success, so after the exception the caller is not left with a
    // half-read picture.
    EXPECT_EQ(failed, nullptr);
}

// A picture file taken into a document is sized from its header and decoded when painted:
// one whose body is damaged still takes its room and paints as an undecodable picture does
// (nothing), at every paint. Data of another type than the one asked for is tried as the
// others, and a header that gives no size gives no picture.
TEST_F(DocObjectImage, PictureFileIsSizedFromItsHeaderAndDecodedWhenPainted) {
    constexpr uint8_t kJpegType = 3, kPngType = 5; // the type hints of LoadPictureFile
    const std::vector<uint8_t> png = TwoColourPicture<TPNGImage>(20, 10);
    const std::vector<uint8_t> jpeg = TwoColourPicture<TJPEGImage>(20, 10);
    // Gives the offset of the first match, or the length of the data when the bytes do not occur.
    auto find = [](const std::vector<uint8_t>& data, std::initializer_list<uint8_t> what) {
        return static_cast<size_t>(std::search(data.begin(), data.end(), what.begin(), what.end()) -
                                   data.begin());
    };
    std::vector<uint8_t> damagedPng = png; // the compressed pixels overwritten
    // Starts just after the chunk's type name and stops 12 bytes before the end, the size of the
    // closing IEND chunk. The header with the size stays intact and the pixel data does not.
    for (size_t k = find(png, {'I', 'D', 'A', 'T'}) + 4; k < damagedPng.size() - 12; ++k)
        damagedPng[k] = 0xFF;
    // FF DA opens the scan. What is kept still has the frame header with the width and height, but
    // no pixel data.
    const std::vector<uint8_t> jpegWithoutScan(jpeg.begin(),
                                               jpeg.begin() + find(jpeg, {0xFF, 0xDA}));
    struct TCase {
        const char* What;
        std::vector<uint8_t> Bytes;
        uint8_t Type;
        // The kind found in the data, which wins over the type hint in the two swapped cases.
        uint8_t Kind;
        bool Paints; // red on the left, blue on the right
    } cases[] = {
        {"PNG", png, kPngType, ikPng, true},
        {"JPEG", jpeg, kJpegType, ikJpeg, true},
        {"PNG with a damaged body", damagedPng, kPngType, ikPng, false},
        {"JPEG that ends before its scan", jpegWithoutScan, kJpegType, ikJpeg, false},
        {"JPEG given as PNG", jpeg, kPngType, ikJpeg, true},
        {"PNG given as JPEG", png, kJpegType, ikPng, true},
    };
    for (const TCase& c : cases) {
        // The document owns the loaded picture, so it is taken out with RemoveObject at the end of
        // the round and not deleted here.
        TDocPicture* picture = LoadPictureBytes(doc_, c.Bytes, c.Type);
        ASSERT_NE(picture, nullptr) << c.What;
        EXPECT_EQ(picture->Image.Kind, c.Kind) << c.What;
        // 20 pixels at 15 twips each give 300 twips.
        EXPECT_EQ(picture->Params.GoalWidth, 20 * 15) << c.What;
        EXPECT_EQ(picture->Params.GoalHeight, 10 * 15) << c.What;
        // The size is known while the picture is still unloaded, so it did not come from decoding.
        EXPECT_TRUE(picture->Image.IsUnloaded()) << c.What;
        // Painted twice because a failed first decoding must not change what the second paint
        // does.
        for (int paint = 0; paint < 2; ++paint) {
            auto canvas = gdi::TCanvas::CreateImage(20, 10);
            Draw(*picture, *canvas, {0, 0, 20, 10});
            EXPECT_EQ(IsReddish(canvas->GetPixel(2, 5)), c.Paints) << c.What;
            EXPECT_EQ(IsBluish(canvas->GetPixel(17, 5)), c.Paints) << c.What;
            if (!c.Paints) {
                EXPECT_EQ(canvas->GetPixel(2, 5), 0xFFFFFFu) << c.What;
            }
        }
        doc_.RemoveObject(picture);
    }
    // 20 bytes end just after the width: signature 8, chunk length 4, type 4, width 4. The height
    // is missing.
    std::vector<uint8_t> pngCutInItsHeader(png.begin(), png.begin() + 20);
    EXPECT_EQ(LoadPictureBytes(doc_, pngCutInItsHeader, kPngType), nullptr);
}

// A picture's size comes from its header, as decoding it would give it; a header that gives
// none, or a size no picture may have, gives nothing.
TEST(PictureHeaderSize, ReadsTheSizeTheDecoderFinds) {
    // A file that cannot be opened comes back as an empty vector, without an error of its own
    // here.
    auto file = [](const char* name) {
        std::ifstream in(fs::path(VELMORAN_TEST_DATA) / "pictures" / name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    };
    struct TCase {
        const char* Name;
        // The decoder's own result serves as the expected size, so the test files may change
        // without new numbers here.
        std::unique_ptr<TBitmap> Decoder;
    };
    // A plain array is filled in place. A vector built from such a list would have to copy the
    // entries, which the unique_ptr forbids.
    TCase cases[] = {
        {"seed-rgb.png", std::make_unique<TPNGImage>()},
        {"seed-palette.png", std::make_unique<TPNGImage>()},
        {"seed.jpg", std::make_unique<TJPEGImage>()},
        {"seed-progressive.jpg", std::make_unique<TJPEGImage>()},
        {"seed.gif", std::make_unique<TGIFImage>()},
        {"seed-lzw.tif", std::make_unique<TTiffImage>()},
        {"seed-g4.tif", std::make_unique<TTiffImage>()},
    };
    for (TCase& c : cases) {
        const std::vector<uint8_t> data = file(c.Name);
        c.Decoder->LoadFromStream(data);
        int32_t width = 0, height = 0;
        ASSERT_TRUE(ReadPictureHeaderSize(data, width, height)) << c.Name;
        EXPECT_EQ(width, c.Decoder->Width()) << c.Name;
        EXPECT_EQ(height, c.Decoder->Height()) << c.Name;
    }

    // a Windows bitmap stored top down: 5 x 3 pixels
    std::vector<uint8_t> bmp(54, 0);
    // The 14-byte file header is followed by an info header whose first field is its own length,
    // 40. The width is at offset 18 and the height at 22, both with the low byte first.
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[14] = 40;
    bmp[18] = 5;
    // FD FF FF FF is -3. A negative height marks rows stored from the top down, and the size
    // reported is its absolute value, 3.
    for (int k = 22; k < 26; ++k)
        bmp[static_cast<size_t>(k)] = k == 22 ? 0xFD : 0xFF; // -3
    int32_t width = 0, height = 0;
    EXPECT_TRUE(ReadPictureHeaderSize(bmp, width, height));
    EXPECT_EQ(width, 5);
    EXPECT_EQ(height, 3);

    const std::vector<uint8_t> png = file("seed-rgb.png");
    const std::vector<uint8_t> jpeg = file("seed.jpg");
    std::vector<uint8_t> huge = png;
    huge[16] = 0x7F; // 2 billion pixels wide
    // Each entry lacks a usable size. The six letters of GIF89a, for one, are the signature alone,
    // and the width and height would follow it.
    const std::vector<std::vector<uint8_t>> refused = {
        {},
        std::vector<uint8_t>(png.begin(), png.begin() + 20),   // cut inside the header
        std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 20), // no frame header yet
        huge,
        Bytes("GIF89a"),
        Bytes("not a picture at all"),
    };
    for (const auto& data : refused)
        EXPECT_FALSE(ReadPictureHeaderSize(data, width, height)) << data.size();
}
