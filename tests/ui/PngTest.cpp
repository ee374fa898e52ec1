/*
 * Tests reading and writing PNG, mostly on files built in memory so that each header field, filter
 * and defect can be chosen. MakePng turns a TPngSpec into file bytes: it walks the passes, packs
 * samples into rows, filters and deflates them and wraps the result in chunks, and Load parses
 * those bytes. Expected pixels come from the same sample function or from loading a plainer
 * encoding of the same samples. The last two tests bring in pngcheck and ImageMagick where they
 * are installed.
 */
#include "ui/Png.h"

#include "tests/ui/PictureTestTools.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace vel {
namespace {

using test::Bytes;

// Big-endian, as PNG stores its numbers: 0x01020304 is appended as 01 02 03 04.
void Put32(std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; --i)
        s.push_back(static_cast<char>(v >> (8 * i)));
}

// The length counts the data alone, while the CRC covers type and data. With goodCrc false the
// lowest bit is flipped, so the stored checksum is certain to be wrong.
void Chunk(std::string& s, const char* type, const std::string& data, bool goodCrc = true) {
    Put32(s, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    s += body;
    uint32_t crc = PngCrc32(0, Bytes(body));
    Put32(s, goodCrc ? crc : crc ^ 1);
}

std::string Deflate(const std::string& raw) {
    // compressBound gives the worst case, so compress has room for any input; it then replaces
    // size with the true length, to which the string is cut.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
    out.resize(size);
    return out;
}

// A PNG whose samples come from a function of (x, y) (one value per channel, at the bit
// depth), optionally interlaced, with extra chunks placed before IDAT. Rows are unfiltered,
// or filtered as an encoder would, with the filter types taking turns row by row.
struct TPngSpec {
    // The tests fill these by position, as in {11, 9, 0, depth, interlace}, so reordering them
    // would silently change the pictures.
    int Width = 1, Height = 1, ColorType = 0, Depth = 8, Interlace = 0;
    // Must return the same number of values for each pixel, since MakePng takes the channel count
    // from (0, 0). Below 16 bits the values must fit the depth: they are or-ed together without a
    // mask.
    std::function<std::vector<uint32_t>(int, int)> Samples;
    std::string BeforeData; // ready-made chunks
    int DataPieces = 1;     // more than one: an empty IDAT comes first
    bool GoodCrc = true;
    bool End = true;
    bool Filtered = false;
};

// Filter type 0 to 4 on a row of bytes, against the row above; bpp is the distance to the
// same channel of the pixel to the left.
std::string FilterRow(int type, const std::string& row, const std::string& prior, size_t bpp) {
    std::string out(1, static_cast<char>(type));
    // Prediction uses the unfiltered bytes of both rows, which a decoder has rebuilt by the time
    // it needs them. Bytes left of the row count as 0, and prior must be as long as row.
    for (size_t i = 0; i < row.size(); ++i) {
        int a = i >= bpp ? uint8_t(row[i - bpp]) : 0, b = uint8_t(prior[i]);
        int c = i >= bpp ? uint8_t(prior[i - bpp]) : 0;
        int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        // The neighbour nearest to p wins, ties going to left, then above, then upper left. For a
        // = 10, b = 20, c = 12, p is 18 and the distances are 8, 2 and 6, so b is taken.
        int paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        const int predictor[] = {0, a, b, (a + b) / 2, paeth};
        // The difference wraps modulo 256: 5 less a predictor of 250 is -245 and is stored as 11.
        out.push_back(static_cast<char>(uint8_t(row[i]) - predictor[type]));
    }
    return out;
}

std::string MakePng(const TPngSpec& spec) {
    std::string raw;
    // Adam7 interlacing: start and step of the columns, then of the rows, for each pass. Pass 0
    // takes each eighth column of each eighth row, pass 6 all columns of the odd rows.
    static const int c0[7] = {0, 4, 0, 2, 0, 1, 0}, dc[7] = {8, 8, 4, 4, 2, 2, 1};
    static const int r0[7] = {0, 0, 4, 0, 2, 0, 1}, dr[7] = {8, 8, 8, 4, 4, 2, 2};
    const size_t channels = spec.Samples(0, 0).size();
    // Filters look back at least one whole byte: 1-bit grey gives 1 * 1 / 8 = 0, raised to 1, and
    // 16-bit RGB gives 16 * 3 / 8 = 6.
    const size_t bpp = std::max<size_t>(1, spec.Depth * channels / 8);
    for (int pass = 0; pass < (spec.Interlace ? 7 : 1); ++pass) {
        int sx = spec.Interlace ? c0[pass] : 0, stx = spec.Interlace ? dc[pass] : 1;
        int sy = spec.Interlace ? r0[pass] : 0, sty = spec.Interlace ? dr[pass] : 1;
        // A pass without columns must add nothing, not even filter type bytes. At width 1 this
        // drops passes 1, 3 and 5. A pass without rows ends in the loop below by itself.
        if (sx >= spec.Width) continue;
        // Each pass is filtered like a picture of its own, so its first row has zeros above it,
        // not the last row of the pass before.
        std::string prior;
        for (int y = sy, k = 0; y < spec.Height; y += sty, ++k) {
            std::string line;
            uint32_t acc = 0;
            int n = 0;
            for (int x = sx; x < spec.Width; x += stx)
                for (uint32_t v : spec.Samples(x, y)) {
                    if (spec.Depth == 16) {
                        line.push_back(static_cast<char>(v >> 8));
                        line.push_back(static_cast<char>(v));
                        continue;
                    }
                    // The leftmost sample takes the highest bits: 2-bit samples 1, 2, 3, 0 pack to
                    // 0x6C. Depths 1, 2, 4 and 8 all divide 8, so n meets 8 exactly.
                    acc = (acc << spec.Depth) | v;
                    n += spec.Depth;
                    if (n == 8) {
                        line.push_back(static_cast<char>(acc));
                        acc = 0;
                        n = 0;
                    }
                }
            // A row ends on a whole byte. Eleven 1-bit samples leave n = 3, and the shift by 5
            // moves them to the top of the last byte.
            if (n > 0) line.push_back(static_cast<char>(acc << (8 - n)));
            if (prior.empty()) prior.assign(line.size(), '\0');
            // Adding pass makes each pass start with a different type from the one before, so
            // first rows also meet filters that look at the row above.
            raw += FilterRow(spec.Filtered ? (k + pass) % 5 : 0, line, prior, bpp);
            prior = line;
        }
    }
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    Put32(ihdr, spec.Width);
    Put32(ihdr, spec.Height);
    ihdr += {char(spec.Depth), char(spec.ColorType), 0, 0, char(spec.Interlace)};
    Chunk(png, "IHDR", ihdr, spec.GoodCrc);
    // The explicit length 13 keeps the zero byte between keyword and text, where a plain literal
    // would end. The chunk is one a loader has to step over.
    Chunk(png, "tEXt", std::string("Comment\0hello", 13), spec.GoodCrc);
    png += spec.BeforeData;
    std::string z = Deflate(raw);
    // Adding 1 keeps the piece from being 0 and the count within DataPieces: 1003 bytes in 5
    // pieces gives 201 each, with 199 in the last.
    size_t piece = z.size() / spec.DataPieces + 1;
    if (spec.DataPieces > 1) Chunk(png, "IDAT", "", spec.GoodCrc);
    for (size_t at = 0; at < z.size(); at += piece)
        Chunk(png, "IDAT", z.substr(at, piece), spec.GoodCrc);
    if (spec.End) Chunk(png, "IEND", "", spec.GoodCrc);
    return png;
}

TPNGImage Load(const std::string& png) {
    TPNGImage image;
    image.LoadFromStream(Bytes(png));
    return image;
}

TEST(Png, GreyDepthsBecomeRampPalettes) {
    struct Case {
        // depth is what the file holds, bits what the loaded picture should have: 2-bit grey
        // becomes 4-bit and 16-bit grey becomes 8-bit.
        int depth, bits, interlace;
    } cases[] = {{1, 1, 0}, {2, 4, 0}, {4, 4, 0}, {8, 8, 0}, {16, 8, 0},
                 {1, 1, 1}, {2, 4, 1}, {4, 4, 1}, {8, 8, 1}, {16, 8, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " interlace " << c.interlace);
        uint32_t top = c.depth == 16 ? 0xFFFF : (1u << c.depth) - 1;
        TPngSpec spec{11, 9, 0, c.depth, c.interlace};
        spec.Samples = [&](int x, int y) { return std::vector<uint32_t>{(x * 7 + y) % (top + 1)}; };
        TPNGImage image = Load(MakePng(spec));
        ASSERT_EQ(image.BitsPerPixel(), c.bits);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 11; ++x) {
                uint32_t v = (x * 7 + y) % (top + 1);
                // A 2-bit value is spread over the 16-entry ramp: 0 to 3 become indexes 0, 5, 10,
                // 15, which show as grey 0, 85, 170, 255. For 16 bits the high byte is the index.
                uint32_t index = c.depth == 2 ? 5 * v : c.depth == 16 ? v >> 8 : v;
                ASSERT_EQ(image.GetIndex(x, y), index) << x << "," << y;
                uint8_t grey = static_cast<uint8_t>(c.depth == 16 ? v >> 8 : v * 255 / top);
                ASSERT_EQ(image.GetPixel(x, y), MakeRGB(grey, grey, grey));
            }
    }
}

TEST(Png, PaletteDepthsAndTransparency) {
    for (int depth : {1, 2, 4, 8})
        for (int interlace : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "depth " << depth << " interlace " << interlace);
            int entries = 1 << depth;
            std::string plte, trns;
            for (int i = 0; i < entries; ++i)
                plte += {char(i * 3), char(100), char(255 - i)};
            // From depth 2 up this list is shorter than the palette; entries past its end count as
            // opaque and keep their colours.
            trns = {char(255), char(0)}; // entry 1 fully transparent: white
            std::string chunks;
            Chunk(chunks, "PLTE", plte);
            Chunk(chunks, "tRNS", trns);
            TPngSpec spec{13, 5, 3, depth, interlace};
            spec.BeforeData = chunks;
            spec.Samples = [&](int x, int y) {
                return std::vector<uint32_t>{uint32_t((x + 3 * y) % entries)};
            };
            TPNGImage image = Load(MakePng(spec));
            EXPECT_EQ(image.BitsPerPixel(), depth == 2 ? 4 : depth);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 13; ++x) {
                    int i = (x + 3 * y) % entries;
                    TRGB expected =
                        i == 1 ? 0xFFFFFF : MakeRGB(uint8_t(i * 3), 100, uint8_t(255 - i));
                    ASSERT_EQ(image.GetPixel(x, y), expected) << x << "," << y;
                }
        }
}

TEST(Png, RgbAndAlphaPixels) {
    // 16-bit RGB (0x1234, 0x5678, 0x9ABC) keeps the high bytes.
    TPngSpec rgb16{2, 1, 2, 16};
    rgb16.Samples = [](int, int) { return std::vector<uint32_t>{0x1234, 0x5678, 0x9ABC}; };
    TPNGImage a = Load(MakePng(rgb16));
    ASSERT_EQ(a.BitsPerPixel(), 24);
    // Scan lines hold blue, green, red, so the third sample comes first.
    EXPECT_EQ(a.ScanLine(0)[0], 0x9A);
    EXPECT_EQ(a.ScanLine(0)[1], 0x56);
    EXPECT_EQ(a.ScanLine(0)[2], 0x12);

    // Black with alpha 0, 255 and 128 over white.
    for (int depth : {8, 16}) {
        TPngSpec rgba{3, 1, 6, depth};
        rgba.Samples = [depth](int x, int) {
            uint32_t alpha[] = {0, 255, 128};
            // At depth 16 full alpha is 0xFF00 here, not 0xFFFF; its high byte of 255 has to be
            // enough for opaque.
            return std::vector<uint32_t>{0, 0, 0, depth == 16 ? alpha[x] << 8 : alpha[x]};
        };
        TPNGImage b = Load(MakePng(rgba));
        EXPECT_EQ(b.GetPixel(0, 0), 0xFFFFFFu);
        EXPECT_EQ(b.GetPixel(1, 0), 0u);
        // What shows of the white is 255 * (255 - 128) / 255 = 127.
        EXPECT_EQ(b.GetPixel(2, 0), MakeRGB(127, 127, 127));
    }

    // Grey + alpha keeps the grey as index and drops alpha.
    TPngSpec ga{2, 1, 4, 8};
    // Alpha is 0 for both pixels, so any blending would turn them white and lose the 200 checked
    // below.
    ga.Samples = [](int x, int) { return std::vector<uint32_t>{uint32_t(x ? 200 : 10), 0}; };
    TPNGImage c = Load(MakePng(ga));
    EXPECT_EQ(c.BitsPerPixel(), 8);
    EXPECT_EQ(c.GetIndex(1, 0), 200u);
}

TEST(Png, RowPaddingIsClearedWhenAPictureReplacesAnother) {
    // A white 2 x 2 picture leaves its bytes in the bitmap's memory; the 1 x 4 one loaded
    // next fits in it, with a byte of padding after each row's 3 that no pixel fills.
    TPngSpec white{2, 2, 2, 8};
    white.Samples = [](int, int) { return std::vector<uint32_t>{255, 255, 255}; };
    TPngSpec column{1, 4, 2, 8};
    column.Samples = [](int, int y) { return std::vector<uint32_t>{uint32_t(y), 0, 0}; };
    TPNGImage picture;
    picture.LoadFromStream(Bytes(MakePng(white)));
    picture.LoadFromStream(Bytes(MakePng(column)));
    // A row of 3 bytes is rounded up to 4, which makes byte 3 the padding read below. Without this
    // check the test could look at the wrong byte.
    ASSERT_EQ(picture.RowPitch(), 4);
    for (int32_t y = 0; y < 4; ++y) {
        EXPECT_EQ(picture.GetPixel(0, y), MakeRGB(static_cast<uint8_t>(y), 0, 0));
        EXPECT_EQ(picture.ScanLine(y)[3], 0) << "row " << y;
    }
}

TEST(Png, EveryFilterAtEveryPixelSize) {
    // Bytes per complete pixel 1 (grey 1, 4, 8), 2 (grey 16, grey + alpha 8), 3 (RGB 8),
    // 4 (RGBA 8, grey + alpha 16), 6 (RGB 16) and 8 (RGBA 16). The wide pictures span several
    // batches of inflated rows, so the row above is also read across a batch boundary.
    struct Case {
        int colorType, depth, width, height;
    } cases[] = {{0, 1, 37, 29},  {0, 4, 37, 29},  {0, 8, 37, 29},   {0, 16, 37, 29},
                 {4, 8, 37, 29},  {2, 8, 37, 29},  {6, 8, 37, 29},   {4, 16, 37, 29},
                 {2, 16, 37, 29}, {6, 16, 37, 29}, {2, 8, 1500, 90}, {6, 16, 1100, 70}};
    for (const Case& c : cases)
        for (int interlace : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "type " << c.colorType << " depth " << c.depth
                                            << " width " << c.width << " interlace " << interlace);
            const size_t channels = c.colorType == 2   ? 3
                                    : c.colorType == 6 ? 4
                                    : c.colorType == 4 ? 2
                                                       : 1;
            const uint32_t mask = c.depth == 16 ? 0xFFFF : (1u << c.depth) - 1;
            TPngSpec spec{c.width, c.height, c.colorType, c.depth, interlace};
            spec.Samples = [&](int x, int y) {
                std::vector<uint32_t> v(channels);
                for (size_t k = 0; k < channels; ++k) {
                    // Unsigned products wrap in a defined way, so the noise is the same on each
                    // call. Both encodings below depend on getting identical samples.
                    uint32_t h =
                        uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(k) * 83492791u;
                    // Smooth areas beside noise, so that every predictor has work.
                    v[k] = ((x / 8 + y / 4) % 3 == 0 ? h * 2654435761u >> 7
                                                     : uint32_t(x * 5 + y * 3)) &
                           mask;
                }
                return v;
            };
            // Both files hold the same samples and differ only in row filters, so a difference
            // between the pictures points at the undoing of filters and not at sample conversion.
            TPNGImage plain = Load(MakePng(spec));
            spec.Filtered = true;
            TPNGImage filtered = Load(MakePng(spec));
            EXPECT_EQ(filtered.BitsPerPixel(), plain.BitsPerPixel());
            EXPECT_TRUE(test::SamePixels(plain, filtered));
        }
}

TEST(Png, GammaChunkCorrectsPalette) {
    std::string gama;
    Put32(gama, 100000); // exponent 1 / 2.2
    std::string chunks;
    Chunk(chunks, "gAMA", gama);
    TPngSpec spec{2, 1, 0, 1};
    spec.BeforeData = chunks;
    spec.Samples = [](int x, int) { return std::vector<uint32_t>{uint32_t(x)}; };
    TPNGImage image = Load(MakePng(spec));
    // Full white is 1.0 on the scale the exponent acts on, and 1 to any power stays 1.
    EXPECT_EQ(image.GetPixel(1, 0), 0xFFFFFFu);
    std::string identity;
    // The chunk stores gamma times 100000, so this is 1 / 2.2, which cancels the display's 2.2.
    // Rounding leaves at most the difference of 1 allowed below.
    Put32(identity, 45455);
    chunks.clear();
    Chunk(chunks, "gAMA", identity);
    TPngSpec grey{256, 1, 0, 8};
    grey.BeforeData = chunks;
    grey.Samples = [](int x, int) { return std::vector<uint32_t>{uint32_t(x)}; };
    TPNGImage ramp = Load(MakePng(grey));
    // 255 is 5 * 51, so the steps include both ends of the ramp.
    for (int x = 0; x < 256; x += 51)
        EXPECT_NEAR(int(ramp.GetPixel(x, 0) & 0xFF), x, 1);
}

TEST(Png, ToleratesWrongCrcMissingEndAndSplitData) {
    TPngSpec spec{40, 30, 2, 8};
    spec.Samples = [](int x, int y) {
        return std::vector<uint32_t>{uint32_t(x * 6), uint32_t(y * 8), uint32_t((x ^ y) & 255)};
    };
    TPNGImage reference = Load(MakePng(spec));
    // All departures are combined in one file: wrong checksums even on IHDR, no IEND, and data
    // split after an empty first IDAT. The pixels must still equal those of the intact file.
    spec.GoodCrc = false;
    spec.End = false;
    spec.DataPieces = 5;
    TPNGImage damaged = Load(MakePng(spec));
    EXPECT_TRUE(test::SamePixels(reference, damaged));
}

TEST(Png, DamagedFilesFailCleanly) {
    TPngSpec spec{8, 8, 2, 8};
    spec.Samples = [](int x, int y) { return std::vector<uint32_t>{uint32_t(x), uint32_t(y), 0}; };
    std::string good = MakePng(spec);
    std::string noPalette =
        MakePng({4, 4, 3, 8, 0, [](int, int) { return std::vector<uint32_t>{0}; }});
    std::string badPalette;
    {
        std::string chunks;
        // Four bytes, so not a whole number of three-byte entries.
        Chunk(chunks, "PLTE", "\1\2\3\4");
        TPngSpec p{4, 4, 3, 8};
        p.BeforeData = chunks;
        p.Samples = [](int, int) { return std::vector<uint32_t>{0}; };
        badPalette = MakePng(p);
    }
    // The offset counts within IHDR's data, which begins at byte 16 after 8 of signature, 4 of
    // length and 4 of type. Offset 3 is the low byte of the width, 8 the depth, 9 the colour type
    // and 12 the interlace method. The CRC is left stale, which the loader tolerates, so the
    // changed field itself must cause the failure.
    auto withHeaderByte = [&](int offset, char value) {
        std::string s = good;
        s[16 + offset] = value;
        return s;
    };
    // Bytes 16 to 19 are the width and 20 to 23 the height; both become 0x7F7F7F7F.
    std::string huge = good;
    for (int i = 0; i < 4; ++i)
        huge[16 + i] = huge[20 + i] = '\x7F';
    std::string badFilter = good;
    {
        // One row with filter type 7.
        TPngSpec f{1, 1, 0, 8};
        f.Samples = [](int, int) { return std::vector<uint32_t>{0}; };
        std::string png = MakePng(f);
        size_t at = png.find("IDAT");
        std::string bad = Deflate(std::string("\x07\x00", 2));
        // find stops at the chunk's type, and its length lies in the 4 bytes before, so both are
        // cut before the new chunk is appended.
        badFilter = png.substr(0, at - 4);
        Chunk(badFilter, "IDAT", bad);
    }
    // IHDR ends at byte 33: 8 of signature and 25 of chunk. Taking out bytes 8 to 32 puts the text
    // chunk first; keeping only the first 33 leaves no data. Cutting 30 bytes removes the 12 of
    // IEND, the 4 of IDAT's CRC and 14 of compressed data.
    const std::pair<const char*, std::string> cases[] = {
        {"signature", "\x89PNX\r\n\x1a\n" + good.substr(8)},
        {"empty", ""},
        {"first chunk not IHDR", good.substr(0, 8) + good.substr(33)},
        {"no IDAT", good.substr(0, 33)},
        {"palette missing", noPalette},
        {"palette length", badPalette},
        {"colour type 5", withHeaderByte(9, 5)},
        {"interlace 2", withHeaderByte(12, 2)},
        {"depth 4 for RGB", withHeaderByte(8, 4)},
        {"zero width", withHeaderByte(3, 0)},
        {"too large", huge},
        {"truncated data", good.substr(0, good.size() - 30)},
        {"filter type 7", badFilter},
    };
    // A failed load leaves the picture that was there before.
    const TPNGImage before = Load(good);
    for (const auto& [name, bytes] : cases) {
        // A new copy for each case, so that one case cannot spoil the starting picture of the
        // next.
        TPNGImage image = before;
        EXPECT_THROW(image.LoadFromStream(Bytes(bytes)), EPictureError) << name;
        EXPECT_TRUE(test::SamePixels(image, before)) << name;
    }
}

TEST(Png, SavedPicturesLoadBackAndPassPngcheck) {
    std::string pngcheck = test::FindTool({"pngcheck"});
    TBitmap picture = test::TestPicture(37, 23);
    std::vector<TPNGImage> images(5);
    images[0].Assign(picture);
    images[1].Assign(picture);
    images[1].SetPixelFormat(32);
    // Images 2, 3 and 4 are indexed with 1, 4 and 8 bits; the modulus keeps each index inside its
    // palette.
    for (int i = 2; i < 5; ++i) {
        int bits = i == 2 ? 1 : i == 3 ? 4 : 8;
        images[i].SetPixelFormat(bits);
        images[i].Palette = TBitmap::GreyPalette(1 << bits);
        images[i].SetSize(37, 23);
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x)
                images[i].SetIndex(x, y, (x * y + x) % (1 << bits));
    }
    for (size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(i);
        // Copied before saving, because saving changes the picture itself: the 32-bit one is
        // 24-bit afterwards.
        TBitmap before = images[i];
        std::string bytes;
        images[i].SaveToStream(bytes);
        if (i == 1) {
            EXPECT_EQ(images[i].BitsPerPixel(), 24);
        }
        EXPECT_EQ(bytes[25], images[i].IsIndexed() ? 3 : 2); // colour type
        TPNGImage back = Load(bytes);
        EXPECT_EQ(back.BitsPerPixel(), images[i].BitsPerPixel());
        EXPECT_TRUE(test::SamePixels(before, back));
        if (pngcheck.empty()) continue;
        std::string path = test::OutputPath("saved" + std::to_string(i) + ".png");
        images[i].SaveToFile(path);
        auto result = test::RunTool({pngcheck, "-q", path});
        EXPECT_EQ(result.ExitCode, 0) << result.Output;
    }
    // Skipping only here lets the round trips run in any case, while the report still shows that
    // pngcheck had no say.
    if (pngcheck.empty()) GTEST_SKIP() << "pngcheck is not installed";
}

TEST(Png, ReadsWhatImageMagickWrites) {
    std::string convert = test::ConvertTool();
    if (convert.empty()) GTEST_SKIP() << "ImageMagick is not installed";
    std::string ppm = test::OutputPath("rose.ppm");
    ASSERT_EQ(test::RunTool({convert, "rose:", ppm}).ExitCode, 0);
    TBitmap expected = test::ReadPpm(ppm);
    ASSERT_FALSE(expected.Empty());
    // The options are placed after the input name and before the output name, so they act on the
    // picture already read and on how it is written.
    const std::vector<std::string> variants[] = {
        {"-define", "png:color-type=2"},
        {"-interlace", "PNG", "-define", "png:color-type=2"},
        {"-depth", "16", "-define", "png:color-type=2"},
        {"-define", "png:color-type=6"},
        {"-colors", "200", "-define", "png:color-type=3"},
    };
    int n = 0;
    for (const auto& options : variants) {
        SCOPED_TRACE(n);
        std::string out = test::OutputPath("rose" + std::to_string(n++) + ".png");
        std::vector<std::string> argv = {convert, "rose:"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(out);
        ASSERT_EQ(test::RunTool(argv).ExitCode, 0);
        TPNGImage image;
        image.LoadFromFile(out);
        // Reduction to 200 colours shifts pixels, hence the wide tolerance. The other variants are
        // lossless; even at 16 bits, a value v widened to 257 * v has v as its high byte.
        bool quantised = options[0] == "-colors";
        EXPECT_TRUE(test::SamePixels(expected, image, quantised ? 64 : 0));
    }
}

} // namespace
} // namespace vel
