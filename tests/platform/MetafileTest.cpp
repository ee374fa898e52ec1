/*
 * Plays EMF and WMF pictures onto an image canvas and compares pixels, sizes and result flags with
 * values worked out by hand. The writers at the top build record streams byte by byte, and
 * SceneEmf and SceneWmf use them to lay out the same picture twice. The stored fixtures must equal
 * that output, and the drawing, header and damage tests read them, so a changed scene also shifts
 * the expected pixels and the record indexes of the patch table. The mapping and nesting tests
 * write streams of their own.
 */
#include "platform/gdi/Metafile.h"
#include "platform/system/Files.h"
#include "tests/platform/PinnedFonts.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace vel::gdi {
namespace {

constexpr TColorRef kRed = MakeRgb(255, 0, 0), kGreen = MakeRgb(0, 255, 0),
                    kBlue = MakeRgb(0, 0, 255), kYellow = MakeRgb(255, 255, 0),
                    kMagenta = MakeRgb(255, 0, 255), kBlack = 0, kWhite = 0xFFFFFF;

// Little-endian record bytes.
struct TBytesOut {
    std::vector<uint8_t> B;
    // Keeps the low 16 bits, so a negative value is stored in two's complement: -100 becomes the
    // bytes 9C FF.
    void U16(int32_t v) {
        B.push_back(uint8_t(v));
        B.push_back(uint8_t(v >> 8));
    }
    void U32(uint32_t v) {
        U16(int32_t(v & 0xFFFF));
        U16(int32_t(v >> 16));
    }
    // Overwrites four bytes already written, for sizes and counts known only at the end. It does
    // not extend B, so at + 3 must lie inside it.
    void Patch32(size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            B[at + k] = uint8_t(v >> (8 * k));
    }
};

// A 2 x 2 24-bit bottom-up DIB: red, green over blue, yellow.
std::vector<uint8_t> TwoByTwoDib(bool withHeader) {
    TBytesOut d;
    if (withHeader) {
        for (uint32_t v : {40u, 2u, 2u})
            d.U32(v);
        d.U16(1);
        d.U16(24);
        for (uint32_t v : {0u, 16u, 0u, 0u, 0u, 0u})
            d.U32(v);
    }
    // A row takes 2 x 3 = 6 bytes and is padded to 8, as DIB rows end on a 4-byte boundary; two
    // rows make the 16 bytes named in the header.
    const uint8_t rows[] = {255, 0, 0,   0, 255, 255, 0, 0,  // blue, yellow (BGR), padding
                            0,   0, 255, 0, 255, 0,   0, 0}; // red, green
    d.B.insert(d.B.end(), std::begin(rows), std::end(rows));
    return d.B;
}

// The test picture, written once as an EMF and once as a WMF: a 1000 x 1000 logical
// window holding a red square, a green ellipse, a blue triangle, text, a 2 x 2 bitmap and
// a magenta fill clipped to the lower left quarter.
class TEmfWriter {
public:
    // The header takes 8 + 20 x 4 = 88 bytes. Its frame of 5292 hundredths of a millimetre, on a
    // device with 1920 pixels in 508 mm, comes to 52.92 x 1920 / 508, about 200 pixels. The file
    // size at offset 48 and the record count at 52 stay 0 until Finish.
    TEmfWriter() {
        Rec(1, {0, 0, 199, 199, 0, 0, 5292, 5292, 0x464D4520, 0x10000,
                0, 0, 8,   0,   0, 0, 1920, 1440, 508,        381});
    }
    void Rec(uint32_t type, std::initializer_list<int32_t> params) {
        out_.U32(type);
        out_.U32(8 + 4 * uint32_t(params.size()));
        for (int32_t p : params)
            out_.U32(uint32_t(p));
        ++records_;
    }
    // The end record goes in first, because the size and the count patched into the header include
    // it. Call this once: a second call would append another end record.
    std::vector<uint8_t> Finish() {
        Rec(14, {0, 16, 20});
        out_.Patch32(48, uint32_t(out_.B.size()));
        out_.Patch32(52, records_);
        return out_.B;
    }
    // Gives access to the bytes for records that Rec cannot build. Each one appended this way
    // needs a CountRecord call, or the header's record count falls short.
    TBytesOut& Out() { return out_; }
    void CountRecord() { ++records_; }

private:
    TBytesOut out_;
    uint32_t records_ = 0;
};

// The file numbers its own handles, from 1 because index 0 stands for the metafile itself; a
// create record names its handle and a record 37 selects it. With a 1000-unit window on 200
// pixels, 5 units make a pixel, so the red square from 50 to 450 covers pixels 10 to 90.
std::vector<uint8_t> SceneEmf() {
    TEmfWriter w;
    w.Rec(17, {8});                   // MM_ANISOTROPIC
    w.Rec(9, {1000, 1000});           // window extent
    w.Rec(11, {200, 200});            // viewport extent
    w.Rec(37, {int32_t(0x80000008)}); // NULL_PEN
    w.Rec(39, {1, 0, int32_t(kRed), 0});
    w.Rec(37, {1});
    w.Rec(43, {50, 50, 450, 450});
    w.Rec(39, {2, 0, int32_t(kGreen), 0});
    w.Rec(37, {2});
    w.Rec(42, {500, 50, 950, 450});
    w.Rec(39, {3, 0, int32_t(kBlue), 0});
    w.Rec(37, {3});
    w.Rec(3, {0, 0, 0, 0, 3, 50, 550, 450, 550, 250, 950});
    // Font 100 units (20 pixels) high, "HH" with advances of 100.
    {
        // Built by hand because the face name is made of 16-bit units. The 92 bytes of font data
        // are 20 of numbers, 8 single-byte fields left at 0 and 64 for the name, padded with
        // zeros.
        auto& o = w.Out().B;
        TBytesOut r;
        r.U32(82);
        r.U32(12 + 92);
        r.U32(4);
        for (int32_t v : {-100, 0, 0, 0, 400})
            r.U32(uint32_t(v));
        r.U32(0);
        r.U32(0);
        const std::u16string face = u"Arial";
        for (size_t k = 0; k < 32; ++k)
            r.U16(k < face.size() ? face[k] : 0);
        o.insert(o.end(), r.B.begin(), r.B.end());
        w.CountRecord();
    }
    w.Rec(37, {4});
    w.Rec(18, {1}); // transparent background
    w.Rec(24, {int32_t(kBlack)});
    // ExtTextOutW at (500, 500): 76 bytes of fields, the string at 76, advances at 80.
    w.Rec(84,
          {0, 0, 0, 0, 1, 0, 0, 500, 500, 2, 76, 0, 0, 0, 0, 0, 80, 'H' | ('H' << 16), 100, 100});
    // StretchDIBits of the 2 x 2 bitmap into (750, 750, 200, 200).
    {
        // The fixed fields end at byte 80, where the 40-byte bitmap header starts; the pixels
        // follow at 80 + 40 = 120 and take 16 bytes. These four numbers must change with
        // TwoByTwoDib.
        const std::vector<uint8_t> dib = TwoByTwoDib(true);
        TBytesOut r;
        r.U32(81);
        r.U32(80 + uint32_t(dib.size()));
        for (int32_t v :
             {0, 0, 0, 0, 750, 750, 0, 0, 2, 2, 80, 40, 120, 16, 0, int32_t(0x00CC0020), 200, 200})
            r.U32(uint32_t(v));
        r.B.insert(r.B.end(), dib.begin(), dib.end());
        auto& o = w.Out().B;
        o.insert(o.end(), r.B.begin(), r.B.end());
        w.CountRecord();
    }
    // The clip set next lasts until the matching RestoreDC. It covers pixels x 0 to 50 and y 100
    // to 200, half the width of the magenta rectangle drawn through it.
    w.Rec(33, {});                  // SaveDC
    w.Rec(30, {0, 500, 250, 1000}); // IntersectClipRect
    w.Rec(39, {5, 0, int32_t(kMagenta), 0});
    w.Rec(37, {5});
    w.Rec(43, {0, 500, 500, 1000});
    w.Rec(34, {-1});                  // RestoreDC
    // Selected after RestoreDC, which brings back the blue brush that was current at SaveDC.
    w.Rec(37, {int32_t(0x80000004)}); // BLACK_BRUSH
    w.Rec(43, {900, 550, 950, 600});
    return w.Finish();
}

class TWmfWriter {
public:
    TWmfWriter() {
        TBytesOut& o = out_;
        o.U32(0x9AC6CDD7);
        o.U16(0);
        for (int v : {0, 0, 1000, 1000, 500})
            o.U16(v);
        o.U32(0);
        uint16_t sum = 0;
        // The checksum is the exclusive or of the ten 16-bit words before it, so it can be taken
        // only once they are all written.
        for (size_t k = 0; k < 20; k += 2)
            sum ^= uint16_t(o.B[k] | (o.B[k + 1] << 8));
        o.U16(sum);
        for (int v : {1, 9, 0x300})
            o.U16(v);
        o.U32(0);
        o.U16(8); // objects
        o.U32(0);
        o.U16(0);
    }
    // Parameters as they are stored (GDI's reversed order).
    void Rec(int function, std::initializer_list<int32_t> words) {
        out_.U32(3 + uint32_t(words.size()));
        out_.U16(function);
        for (int32_t v : words)
            out_.U16(v);
    }
    void Raw(int function, const std::vector<uint8_t>& params) {
        // An odd byte count is rounded up to whole words and padded with a zero, so that the next
        // record starts on a word boundary: 5 bytes give a size of 3 + 3 = 6.
        out_.U32(3 + uint32_t(params.size() + 1) / 2);
        out_.U16(function);
        out_.B.insert(out_.B.end(), params.begin(), params.end());
        if (params.size() % 2) out_.B.push_back(0);
    }
    std::vector<uint8_t> Finish() {
        Rec(0, {});
        // The size field lies 6 bytes into the standard header and counts words from that header
        // on, so the 22 bytes of the placeable header are left out.
        out_.Patch32(22 + 6, uint32_t((out_.B.size() - 22) / 2));
        return out_.B;
    }

private:
    TBytesOut out_;
};

std::vector<uint8_t> SceneWmf() {
    TWmfWriter w;
    // A create record carries no handle: the object takes the lowest free slot, so the numbers in
    // the select records (0x012D) depend on the order of creates and deletes. The low colour word
    // holds red and green, the high one blue.
    auto brush = [&](TColorRef c) { w.Rec(0x02FC, {0, int32_t(c & 0xFFFF), int32_t(c >> 16), 0}); };
    w.Rec(0x0103, {8});
    w.Rec(0x020B, {0, 0});
    w.Rec(0x020C, {1000, 1000});
    brush(kRed);                    // object 0
    w.Rec(0x02FA, {5, 0, 0, 0, 0}); // object 1: null pen
    w.Rec(0x012D, {0});
    w.Rec(0x012D, {1});
    w.Rec(0x041B, {450, 450, 50, 50});
    brush(kGreen); // 2
    w.Rec(0x012D, {2});
    w.Rec(0x0418, {450, 950, 50, 500});
    // Slot 0 can be freed here because the green brush in slot 2 is the one selected by now.
    w.Rec(0x01F0, {0});
    brush(kBlue); // 0 again: the lowest free slot
    w.Rec(0x012D, {0});
    // Polygon points are not reversed: the count comes first, then each x before its y.
    w.Rec(0x0324, {3, 50, 550, 450, 550, 250, 950});
    {
        TBytesOut f; // font 3
        for (int v : {-100, 0, 0, 0, 400, 0, 0, 0, 0})
            f.U16(v);
        const std::string face = "Arial";
        f.B.insert(f.B.end(), face.begin(), face.end());
        f.B.resize(18 + 32, 0);
        w.Raw(0x02FB, f.B);
    }
    w.Rec(0x012D, {3});
    w.Rec(0x0102, {1});
    w.Rec(0x0209, {0, 0});
    w.Rec(0x0A32, {500, 500, 2, 0, 'H' | ('H' << 8), 100, 100});
    {
        TBytesOut s;
        s.U32(0x00CC0020);
        // After the raster operation come the usage, the source height and width, the source y and
        // x, then the destination in the same reversed order.
        for (int v : {0, 2, 2, 0, 0, 200, 200, 750, 750})
            s.U16(v);
        const std::vector<uint8_t> dib = TwoByTwoDib(true);
        s.B.insert(s.B.end(), dib.begin(), dib.end());
        w.Raw(0x0F43, s.B);
    }
    w.Rec(0x001E, {});
    w.Rec(0x0416, {1000, 250, 500, 0});
    brush(kMagenta); // 4
    w.Rec(0x012D, {4});
    w.Rec(0x041B, {1000, 500, 500, 0});
    w.Rec(0x0127, {-1});
    brush(kBlack); // 5
    w.Rec(0x012D, {5});
    w.Rec(0x041B, {600, 950, 550, 900});
    return w.Finish();
}

std::vector<uint8_t> ReadFixture(const std::string& name) {
    const std::string text = ReadWholeFile(std::string(VELMORAN_TEST_DATA) + "/metafiles/" + name);
    return {text.begin(), text.end()};
}

// The right and bottom edges are exclusive. Anything not exactly white counts as ink, so pale edge
// pixels of smoothed text do too.
bool InkIn(TCanvas& canvas, const TRect& r) {
    for (int32_t y = r.Top; y < r.Bottom; ++y)
        for (int32_t x = r.Left; x < r.Right; ++x)
            if (canvas.GetPixel(x, y) != kWhite) return true;
    return false;
}

TEST(Metafile, FixturesAreTheScenesWrittenHere) {
    // The fixtures double as fuzzing seeds; they must stay what the writers above make.
    // Fresh copies go to the output folder, to replace them when the scene changes.
    const std::string out = std::string(VELMORAN_TEST_OUTPUT) + "/";
    std::filesystem::create_directories(out);
    const std::vector<uint8_t> emf = SceneEmf(), wmf = SceneWmf();
    WriteFileAtomic(out + "scene.emf", std::string(emf.begin(), emf.end()));
    WriteFileAtomic(out + "scene.wmf", std::string(wmf.begin(), wmf.end()));
    EXPECT_EQ(ReadFixture("scene.emf"), SceneEmf());
    EXPECT_EQ(ReadFixture("scene.wmf"), SceneWmf());
}

TEST(Metafile, ScenesDrawTheirShapesScaledIntoTheDestination) {
    struct TCase {
        const char* File;
        TRect Dest;
    };
    const TCase cases[] = {{"scene.emf", {0, 0, 200, 200}},   {"scene.emf", {0, 0, 400, 400}},
                           {"scene.emf", {50, 30, 250, 230}}, {"scene.wmf", {0, 0, 200, 200}},
                           {"scene.wmf", {0, 0, 400, 400}},   {"scene.wmf", {50, 30, 250, 230}}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.File) + " into " + std::to_string(c.Dest.Width()) + " at " +
                     std::to_string(c.Dest.Left));
        const std::vector<uint8_t> data = ReadFixture(c.File);
        auto canvas = TCanvas::CreateImage(c.Dest.Right + 20, c.Dest.Bottom + 20);
        const TPlayResult played = PlayMetafile(*canvas, data, c.Dest);
        EXPECT_TRUE(played.Valid);
        EXPECT_TRUE(played.Complete);
        EXPECT_EQ(played.Skipped, 0u);
        // The picture is 200 units wide; s scales its points onto the destination.
        const double s = c.Dest.Width() / 200.0;
        // Takes picture coordinates, so one set of points serves all cases: into 400 pixels s is
        // 2, and (145, 50) reads pixel (290, 100) from the destination's corner.
        auto at = [&](double x, double y) {
            return canvas->GetPixel(c.Dest.Left + int32_t(x * s), c.Dest.Top + int32_t(y * s));
        };
        EXPECT_EQ(at(50, 50), kRed);
        EXPECT_EQ(at(11, 11), kRed);
        EXPECT_EQ(at(95, 50), kWhite);
        EXPECT_EQ(at(145, 50), kGreen);
        EXPECT_EQ(at(103, 13), kWhite); // the ellipse's corner is outside it
        EXPECT_EQ(at(70, 130), kBlue);
        // This point lies outside the triangle but inside the magenta rectangle, so it stays white
        // only if the clip holds.
        EXPECT_EQ(at(85, 180), kWhite);
        // The bitmap: each source pixel a 20-unit square, top row red and green.
        EXPECT_EQ(at(160, 160), kRed);
        EXPECT_EQ(at(180, 160), kGreen);
        EXPECT_EQ(at(160, 180), kBlue);
        EXPECT_EQ(at(180, 180), kYellow);
        // The magenta rectangle covers x 0..100 but was clipped to x < 50.
        EXPECT_EQ(at(30, 195), kMagenta);
        EXPECT_NE(at(60, 195), kMagenta);
        EXPECT_NE(at(70, 130), kMagenta);
        // After RestoreDC the clip is gone again.
        EXPECT_EQ(at(185, 115), kBlack);
        // Text: ink in the first character's cell, none left of it or below the line.
        const int32_t tx = c.Dest.Left + int32_t(100 * s), ty = c.Dest.Top + int32_t(100 * s);
        EXPECT_TRUE(InkIn(*canvas, {tx, ty, tx + int32_t(20 * s), ty + int32_t(22 * s)}));
        EXPECT_FALSE(InkIn(*canvas, {tx - int32_t(8 * s), ty, tx - 1, ty + int32_t(20 * s)}));
        // Nothing outside the destination.
        EXPECT_FALSE(InkIn(*canvas, {0, c.Dest.Bottom + 1, canvas->Width(), canvas->Height()}));
    }
}

TEST(Metafile, HeadersGiveFrameAndPixelSize) {
    const auto emf = ReadMetafileInfo(ReadFixture("scene.emf"));
    ASSERT_TRUE(emf);
    EXPECT_EQ(emf->Kind, TMetafileKind::Emf);
    EXPECT_EQ(emf->Frame, (TRect{0, 0, 5292, 5292}));
    EXPECT_EQ(emf->DevicePixelsX, 1920);
    EXPECT_EQ(MetafilePixelSize(*emf), (TPictureSize{200, 200}));
    const auto wmf = ReadMetafileInfo(ReadFixture("scene.wmf"));
    ASSERT_TRUE(wmf);
    EXPECT_EQ(wmf->Kind, TMetafileKind::Wmf);
    EXPECT_TRUE(wmf->Placeable);
    EXPECT_EQ(wmf->Inch, 500);
    EXPECT_EQ(wmf->Frame, (TRect{0, 0, 5080, 5080})); // two inches
    // Two inches at 96 pixels an inch make 192, while the EMF of the same scene comes to 200.
    EXPECT_EQ(MetafilePixelSize(*wmf), (TPictureSize{192, 192}));
    EXPECT_FALSE(ReadMetafileInfo(std::vector<uint8_t>{1, 2, 3}));
}

TEST(Metafile, RecordedBitmapPlaysBackPixelForPixel) {
    const int32_t w = 7, h = 5;
    std::vector<uint8_t> pixels(w * h * 4);
    std::mt19937 random(8);
    for (auto& p : pixels)
        p = uint8_t(random());
    const TPixelBuffer bitmap{pixels.data(), w, h, w * 4, 32, false};
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        // Kind 0 records an EMF, 1 and 2 a WMF with the flag set and unset. All three must report
        // the bitmap's own size and play back the same pixels.
        const std::vector<uint8_t> data =
            kind == 0 ? RecordBitmapEmf(bitmap) : RecordBitmapWmf(bitmap, kind == 1);
        const auto info = ReadMetafileInfo(data);
        ASSERT_TRUE(info);
        EXPECT_EQ(MetafilePixelSize(*info), (TPictureSize{w, h}));
        auto canvas = TCanvas::CreateImage(w + 2, h + 2);
        const TPlayResult played = PlayMetafile(*canvas, data, {1, 1, 1 + w, 1 + h});
        EXPECT_TRUE(played.Complete);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t* p = &pixels[(y * w + x) * 4];
                // The source bytes run blue, green, red; the random fourth byte is not compared.
                ASSERT_EQ(canvas->GetPixel(1 + x, 1 + y), MakeRgb(p[2], p[1], p[0]))
                    << x << "," << y;
            }
        EXPECT_EQ(canvas->GetPixel(0, 0), kWhite);
        EXPECT_EQ(canvas->GetPixel(w + 1, h + 1), kWhite);
    }
    EXPECT_EQ(MetafilePixelSize(*ReadMetafileInfo(RecordBitmapEmf(bitmap, 48))),
              (TPictureSize{14, 10})); // twice the size at half the resolution
}

// Each mapping places the logical rectangle (lx0, ly0)-(lx1, ly1) on the canvas pixels
// (dx0, dy0)-(dx1, dy1) of a 200 x 200 EMF frame played 1:1.
TEST(Metafile, MappingModesAndWorldTransformsPlaceShapes) {
    struct TCase {
        const char* Name;
        std::vector<std::pair<uint32_t, std::vector<int32_t>>> Setup;
        TRect Logical;
        TRect Device;
    };
    // Transforms are stored as 32-bit floats, so the bits are copied into the integer parameter; a
    // plain conversion would store 2.0 as the integer 2.
    auto f = [](float v) {
        int32_t bits;
        std::memcpy(&bits, &v, 4);
        return bits;
    };
    // In 0.1 mm units 254 make an inch, hence 96 pixels. In twips 720 x 96 / 1440 = 48, and the
    // window origin at y 1440 puts that height on row 0. With both origins set, x 10 becomes (10 -
    // 5) x 20 / 10 + 10 = 20 and y 10 becomes (10 - 5) x 40 / 10 + 10 = 30. Mode 2 of record 36
    // applies the new transform first: 0 moves to 5 and doubles to 10.
    const TCase cases[] = {
        {"text", {}, {20, 30, 60, 70}, {20, 30, 60, 70}},
        // 0.1 mm units, y up: 96 / 254 pixels a unit at the header's 96 dpi.
        {"lometric", {{17, {2}}}, {0, 0, 254, -254}, {0, 0, 96, 96}},
        {"twips", {{17, {6}}, {10, {0, 1440}}}, {720, 1440, 1440, 720}, {48, 0, 96, 48}},
        // Isotropic: the smaller scale (100 / 400) wins for both axes.
        {"isotropic",
         {{17, {7}}, {9, {400, 100}}, {11, {100, 200}}},
         {0, 0, 400, 400},
         {0, 0, 100, 100}},
        {"anisotropic origin",
         {{17, {8}}, {9, {10, 10}}, {11, {20, 40}}, {10, {5, 5}}, {12, {10, 10}}},
         {5, 5, 10, 10},
         {10, 10, 20, 30}},
        {"world", {{35, {f(2), 0, 0, f(3), f(10), f(20)}}}, {0, 0, 20, 10}, {10, 20, 50, 50}},
        {"world modified",
         {{35, {f(2), 0, 0, f(2), 0, 0}}, {36, {f(1), 0, 0, f(1), f(5), f(5), 2}}},
         {0, 0, 10, 10},
         {10, 10, 30, 30}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEmfWriter w;
        // Rec takes an initializer list, which cannot be made from a vector, so the record is put
        // together here and counted separately.
        for (const auto& [type, params] : c.Setup) {
            TBytesOut r;
            r.U32(type);
            r.U32(8 + 4 * uint32_t(params.size()));
            for (int32_t p : params)
                r.U32(uint32_t(p));
            w.Out().B.insert(w.Out().B.end(), r.B.begin(), r.B.end());
            w.CountRecord();
        }
        w.Rec(37, {int32_t(0x80000008)});
        w.Rec(37, {int32_t(0x80000004)});
        w.Rec(43, {c.Logical.Left, c.Logical.Top, c.Logical.Right, c.Logical.Bottom});
        const std::vector<uint8_t> data = w.Finish();
        auto canvas = TCanvas::CreateImage(200, 200);
        EXPECT_TRUE(PlayMetafile(*canvas, data, {0, 0, 200, 200}).Complete);
        const TRect& d = c.Device;
        // The points lie a few pixels off the edges to allow for rounding: the right edge may fall
        // anywhere between Right - 3 and Right + 2.
        EXPECT_EQ(canvas->GetPixel(d.Left + 1, d.Top + 1), kBlack);
        EXPECT_EQ(canvas->GetPixel(d.Right - 3, d.Bottom - 3), kBlack);
        EXPECT_EQ(canvas->GetPixel(d.Right + 2, d.Bottom - 3), kWhite);
        EXPECT_EQ(canvas->GetPixel(d.Left + 1, d.Bottom + 2), kWhite);
    }
}

TEST(Metafile, DamagedFilesDrawWhatTheyCanWithoutCrashing) {
    const std::vector<uint8_t> emf = ReadFixture("scene.emf"), wmf = ReadFixture("scene.wmf");
    auto canvas = TCanvas::CreateImage(100, 100);
    // Every truncation of both files.
    for (const auto* file : {&emf, &wmf})
        for (size_t n = 0; n < file->size(); n += 3) {
            // Lengths 0, 3, 6 and so on are tried. Each cut loses at least the last byte of the
            // file, which belongs to the end record, so none may count as complete.
            const std::vector<uint8_t> cut(file->begin(), file->begin() + n);
            const TPlayResult r = PlayMetafile(*canvas, cut, {0, 0, 100, 100});
            EXPECT_FALSE(r.Complete) << n;
        }
    // Record sizes of 0 and past the end stop playing there; huge counts and object
    // indexes are ignored and the rest plays.
    struct TPatch {
        const char* Name;
        bool Wmf;
        int Record; // index of the record patched
        // Byte offset from the record's start: an EMF record has its size at 4 and its first
        // parameter at 8, a WMF record at 0 and 6.
        size_t Field;
        int Bytes;
        uint32_t Value;
        bool Complete;
    };
    const TPatch patches[] = {
        {"emf zero size", false, 1, 4, 4, 0, false},
        {"emf size past end", false, 1, 4, 4, 0x7FFFFFF0, false},
        {"emf huge polygon count", false, 13, 24, 4, 0x7FFFFFFF, true},
        {"emf object index", false, 6, 8, 4, 0x7FFFFFFF, true},
        {"emf header handles", false, 0, 56, 2, 0xFFFF, true},
        {"wmf zero size", true, 0, 0, 4, 0, false},
        {"wmf size past end", true, 0, 0, 4, 0x7FFFFFF0, false},
        {"wmf polygon count", true, 14, 6, 2, 0xFFFF, true},
        {"wmf object index", true, 5, 6, 2, 0xFFFF, true},
    };
    for (const TPatch& p : patches) {
        SCOPED_TRACE(p.Name);
        std::vector<uint8_t> data = p.Wmf ? wmf : emf;
        // Walk to the record: EMF sizes are bytes, WMF sizes 16-bit words after 40 bytes
        // of headers.
        size_t at = p.Wmf ? 40 : 0;
        for (int k = 0; k < p.Record; ++k) {
            const size_t s = p.Wmf ? at : at + 4;
            // Three of the four size bytes are enough for files this small. The first EMF step
            // goes from 0 to 88, past the header; the first WMF step from 40 to 48, as a record
            // with one parameter has 4 words.
            const uint32_t size = data[s] | (data[s + 1] << 8) | (data[s + 2] << 16);
            at += p.Wmf ? size * 2 : size;
        }
        // Stops the test before the patch could write past the end, should the scene become too
        // short for the table.
        ASSERT_LT(at + p.Field + p.Bytes, data.size());
        for (int k = 0; k < p.Bytes; ++k)
            data[at + p.Field + k] = uint8_t(p.Value >> (8 * k));
        const TPlayResult r = PlayMetafile(*canvas, data, {0, 0, 100, 100});
        EXPECT_TRUE(r.Valid);
        EXPECT_EQ(r.Complete, p.Complete);
    }
    // Random damage: no crash, no hang.
    std::mt19937 random(42);
    // Rounds alternate between the formats, and the fixed seed makes a failure repeatable. Damage
    // starts at byte 40, which is the first WMF record but still inside the 88-byte EMF header.
    // The result is not checked, as a changed byte need not stop the playing.
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> data = round % 2 ? wmf : emf;
        for (int k = 0; k < 4; ++k)
            data[40 + random() % (data.size() - 40)] = uint8_t(random());
        PlayMetafile(*canvas, data, {0, 0, 100, 100});
    }
}

TEST(Metafile, NestingAndStateSurviveHostileSequences) {
    // 100000 SaveDC records and restores far past the stack, then a rectangle: the
    // picture still draws and the canvas state is the caller's afterwards.
    TEmfWriter w;
    for (int k = 0; k < 100000; ++k)
        w.Rec(33, {});
    // A negative restore counts back from the newest save, so this one reaches past all 100000; a
    // positive one names a saved level.
    w.Rec(34, {-200000});
    w.Rec(34, {5});
    // The clip comes after the restores, so that none of them can undo it before the rectangle is
    // drawn.
    w.Rec(30, {0, 0, 10, 10});
    w.Rec(37, {int32_t(0x80000004)});
    w.Rec(43, {0, 0, 100, 100});
    const std::vector<uint8_t> data = w.Finish();
    auto canvas = TCanvas::CreateImage(220, 220);
    TPen pen;
    pen.Color = kBlue;
    canvas->SetPen(pen);
    // Larger than the 200-pixel destination, so it cuts nothing from the picture but can be
    // recognised afterwards.
    canvas->IntersectClipRect({0, 0, 210, 210});
    EXPECT_TRUE(PlayMetafile(*canvas, data, {0, 0, 200, 200}).Complete);
    EXPECT_EQ(canvas->GetPixel(5, 5), kBlack);
    EXPECT_EQ(canvas->GetPixel(50, 50), kWhite); // clipped to the first 10 units
    EXPECT_EQ(canvas->Pen().Color, kBlue);
    ASSERT_TRUE(canvas->ClipRegion());
    EXPECT_EQ(canvas->ClipRegion()->Bounds(), (TRect{0, 0, 210, 210}));
}

} // namespace
} // namespace vel::gdi
