/*
 * Checks the TIFF reader, its row decoders and the writer. BuildTiff assembles small files in
 * memory from tag lists and pixel data, so that a test can alter one tag and see how loading
 * reacts. The codec tests feed packed bytes straight to a TRowDecoder, one DecodeRow call per row.
 * The last tests exchange files with external tools and skip that part when the tools are not
 * installed.
 */
#include "ui/Tiff.h"
#include "ui/TiffCodecs.h"

#include "tests/ui/PictureTestTools.h"

#include <random>

namespace vel {
namespace {

using test::Bytes;

// One directory entry before it is laid out. Type 3 values are written as 2 bytes, type 4 as 4
// bytes and other types as 1 byte. With BlobOffsets set, Values is filled in by BuildTiff once the
// blob positions are known.
struct TTag {
    uint16_t Tag, Type;
    std::vector<uint32_t> Values;
    bool BlobOffsets = false; // the values are the positions of the blobs
};

// A TIFF file: header, the blobs (strip or tile data), out-of-line values, one IFD per
// tag list (chained in order).
std::string BuildTiff(bool big, std::vector<std::vector<TTag>> directories,
                      const std::vector<std::string>& blobs) {
    // Room for the header, which can be written only after the position of the first directory is
    // known.
    std::string out(8, '\0');
    auto put = [&](std::string& s, uint32_t v, int size) {
        for (int i = 0; i < size; ++i) {
            // Big-endian output starts with the highest byte: for size 2 the shifts are 8 then 0,
            // and for little-endian 0 then 8.
            int shift = big ? 8 * (size - 1 - i) : 8 * i;
            s.push_back(static_cast<char>(v >> shift));
        }
    };
    std::vector<uint32_t> blobAt;
    for (const std::string& b : blobs) {
        blobAt.push_back(static_cast<uint32_t>(out.size()));
        out += b;
    }
    std::vector<uint32_t> ifdAt;
    for (auto& tags : directories) {
        // Every directory gets the same blob positions, so the directories of a chained file share
        // their pixel data.
        for (TTag& t : tags)
            if (t.BlobOffsets) t.Values = blobAt;
        std::vector<uint32_t> valueAt;
        for (const TTag& t : tags) {
            int size = t.Type == 3 ? 2 : t.Type == 4 ? 4 : 1;
            // Values of up to 4 bytes are stored in the entry itself, others ahead of the
            // directory. An offset of 0 can mark the inline case because the header occupies the
            // first 8 bytes. Three 2-byte samples take 6 bytes and go out of line; a single one
            // stays inline.
            if (t.Values.size() * size <= 4) {
                valueAt.push_back(0);
                continue;
            }
            if (out.size() & 1) out.push_back('\0');
            valueAt.push_back(static_cast<uint32_t>(out.size()));
            for (uint32_t v : t.Values)
                put(out, v, size);
        }
        // Directories must start on an even offset, and a blob can have an odd length, such as the
        // 45 bytes of a 5 x 3 RGB strip.
        if (out.size() & 1) out.push_back('\0');
        ifdAt.push_back(static_cast<uint32_t>(out.size()));
        put(out, static_cast<uint32_t>(tags.size()), 2);
        for (size_t i = 0; i < tags.size(); ++i) {
            const TTag& t = tags[i];
            int size = t.Type == 3 ? 2 : t.Type == 4 ? 4 : 1;
            put(out, t.Tag, 2);
            put(out, t.Type, 2);
            put(out, static_cast<uint32_t>(t.Values.size()), 4);
            if (valueAt[i]) {
                put(out, valueAt[i], 4);
            } else {
                // Inline values are packed from the left of the 4-byte field in both byte orders,
                // so a big-endian 2-byte 8 is 00 08 00 00. Writing it as one 4-byte number would
                // put it at the wrong end.
                std::string field;
                for (uint32_t v : t.Values)
                    put(field, v, size);
                field.resize(4, '\0');
                out += field;
            }
        }
        put(out, 0, 4); // patched below
    }
    std::string head = big ? "MM" : "II";
    put(head, 42, 2);
    put(head, ifdAt.empty() ? 0 : ifdAt[0], 4);
    out.replace(0, 8, head);
    // Links each directory to the next, leaving 0 in the last one to end the chain. The link
    // follows the 2-byte entry count and 12 bytes per entry: with 7 entries it lies 86 bytes into
    // the directory. The count is read from its low byte alone, which limits a directory that is
    // not last to 255 entries.
    for (size_t i = 0; i + 1 < ifdAt.size(); ++i) {
        std::string next;
        put(next, ifdAt[i + 1], 4);
        size_t count = static_cast<uint8_t>(out[ifdAt[i] + (big ? 1 : 0)]);
        out.replace(ifdAt[i] + 2 + count * 12, 4, next);
    }
    return out;
}

// Tags of a single-strip picture, in ascending order. Tests change or erase entries by position,
// so the order matters: index 2 is the bits per sample, 4 the photometric interpretation and 5 the
// strip offsets. There is no strip byte count unless a test adds tag 279.
std::vector<TTag> Basic(uint32_t w, uint32_t h, uint32_t bits, uint32_t samples,
                        uint32_t photometric, uint32_t compression = 1) {
    return {{256, 4, {w}},
            {257, 4, {h}},
            {258, 3, std::vector<uint32_t>(samples, bits)},
            {259, 3, {compression}},
            {262, 3, {photometric}},
            {273, 4, {}, true},
            {277, 3, {samples}}};
}

TTiffImage Load(const std::string& bytes) {
    TTiffImage image;
    image.LoadFromStream(Bytes(bytes));
    return image;
}

// Colours depend on both coordinates, so swapped channels or shifted rows show up: pixel (4, 2) is
// 80, 60, 6.
std::string RgbStrip(int w, int h) {
    std::string s;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s += {char(x * 20), char(y * 30), char(x + y)};
    return s;
}

TEST(Tiff, ByteOrdersDirectoriesAndDefaults) {
    std::string strip = RgbStrip(5, 3);
    TTiffImage little = Load(BuildTiff(false, {Basic(5, 3, 8, 3, 2)}, {strip}));
    TTiffImage big = Load(BuildTiff(true, {Basic(5, 3, 8, 3, 2)}, {strip}));
    ASSERT_EQ(little.Width(), 5);
    EXPECT_EQ(little.GetPixel(4, 2), MakeRGB(80, 60, 6));
    EXPECT_TRUE(test::SamePixels(little, big));

    // Two directories: the second one's picture is shown.
    auto second = Basic(2, 2, 8, 1, 1);
    TTiffImage two = Load(
        BuildTiff(false, {Basic(5, 3, 8, 3, 2), second}, {std::string("\x10\x20\x30\x40", 4)}));
    EXPECT_EQ(two.Width(), 2);
    EXPECT_EQ(two.GetPixel(1, 1), MakeRGB(0x40, 0x40, 0x40));

    // Bilevel without PhotometricInterpretation: 0 bits are white.
    auto bilevel = Basic(8, 1, 1, 1, 0);
    // Removes tag 262, the photometric interpretation.
    bilevel.erase(bilevel.begin() + 4);
    TTiffImage bw = Load(BuildTiff(false, {bilevel}, {std::string("\x0F", 1)}));
    EXPECT_EQ(bw.BitsPerPixel(), 1);
    EXPECT_EQ(bw.GetPixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(bw.GetPixel(7, 0), 0u);

    // A 2-bit palette picture 5 pixels wide takes 2 bytes a row.
    auto palette = Basic(5, 2, 2, 1, 3);
    // A colour map lists all reds, then all greens, then all blues, as 16-bit values. Here the
    // high byte becomes the 8-bit colour, so index 3 gives 3 x 0x5500 = 0xFF00, or 0xFF.
    std::vector<uint32_t> map(12, 0);
    for (int i = 0; i < 4; ++i)
        map[i] = map[4 + i] = map[8 + i] = i * 0x5500;
    palette.push_back({320, 3, map});
    // 0x1B is 00 01 10 11 and the top bits of 0xC0 are 11, so the first row is 0, 1, 2, 3, 3. The
    // second row starts at 0xFF, on a new byte, although the first used only 10 of its 16 bits.
    TTiffImage pal = Load(BuildTiff(false, {palette}, {std::string("\x1B\xC0\xFF\x00", 4)}));
    EXPECT_EQ(pal.GetPixel(1, 0), MakeRGB(0x55, 0x55, 0x55));
    EXPECT_EQ(pal.GetPixel(4, 0), MakeRGB(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(pal.GetPixel(0, 1), MakeRGB(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(pal.GetPixel(4, 1), 0u);

    // 3-bit samples straddle byte boundaries: 101 010 111 -> indexes 5, 2, 7.
    auto odd = Basic(3, 1, 3, 1, 3);
    std::vector<uint32_t> oddMap(24, 0);
    for (int i = 0; i < 8; ++i)
        oddMap[i] = oddMap[8 + i] = oddMap[16 + i] = i * 0x2000;
    odd.push_back({320, 3, oddMap});
    TTiffImage three = Load(BuildTiff(false, {odd}, {std::string("\xAB\x80", 2)}));
    EXPECT_EQ(three.GetPixel(0, 0), MakeRGB(0xA0, 0xA0, 0xA0));
    EXPECT_EQ(three.GetPixel(1, 0), MakeRGB(0x40, 0x40, 0x40));
    EXPECT_EQ(three.GetPixel(2, 0), MakeRGB(0xE0, 0xE0, 0xE0));

    // StripByteCounts of 0 reads to the end; YCbCr loads blank at its size.
    auto counted = Basic(5, 3, 8, 3, 2);
    counted.push_back({279, 4, {0}});
    EXPECT_TRUE(test::SamePixels(little, Load(BuildTiff(false, {counted}, {strip}))));
    TTiffImage ycc = Load(BuildTiff(false, {Basic(5, 3, 8, 3, 6)}, {strip}));
    EXPECT_EQ(ycc.Width(), 5);
    EXPECT_EQ(ycc.GetPixel(4, 2), 0u);
}

TEST(Tiff, TilesAreClippedAtTheEdges) {
    // 40 x 20 in 16 x 16 tiles: 3 tiles a row, the last two thirds outside the picture.
    std::vector<std::string> tiles;
    for (int ty = 0; ty < 2; ++ty)
        for (int tx = 0; tx < 3; ++tx) {
            std::string tile;
            // Tiles are stored whole, 256 bytes each, even where they reach past the picture. The
            // third tile of a row supplies just columns 32 to 39 and the second row of tiles just
            // rows 16 to 19. The values follow the position in the whole picture, so a misplaced
            // tile fails the comparison below.
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    tile.push_back(static_cast<char>((tx * 16 + x) * 5 + ty * 16 + y));
            tiles.push_back(tile);
        }
    auto tags = Basic(40, 20, 8, 1, 1);
    tags.erase(tags.begin() + 5); // no StripOffsets
    tags.push_back({322, 3, {16}});
    tags.push_back({323, 3, {16}});
    tags.push_back({324, 4, {}, true});
    TTiffImage image = Load(BuildTiff(false, {tags}, tiles));
    ASSERT_EQ(image.Width(), 40);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            auto g = static_cast<uint8_t>(x * 5 + y);
            ASSERT_EQ(image.GetPixel(x, y), MakeRGB(g, g, g)) << x << "," << y;
        }
}

TEST(TiffCodecs, PackBitsRunsAndLiterals) {
    // FE is -2 and repeats AA three times; 02 copies the next three bytes, which fills the 6-byte
    // row. Literal bytes such as 80 must not be taken for control bytes. The next row meets the
    // control byte 80, then 01 asks for two bytes where one is left, and the row still succeeds.
    std::string data("\xFE\xAA\x02\x80\x00\x2A\x80\x01\x11", 9);
    TRowDecoderOptions options{kCompressionPackBits, 6};
    auto decoder = TRowDecoder::Create(Bytes(data), options);
    uint8_t row[6] = {};
    ASSERT_TRUE(decoder->DecodeRow(row));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(row), 6),
              std::string("\xAA\xAA\xAA\x80\x00\x2A", 6));
    // -128 is skipped; a literal run longer than what is left of the row is cut.
    std::fill(row, row + 6, 0);
    ASSERT_TRUE(decoder->DecodeRow(row));
    EXPECT_EQ(row[0], 0x11);
}

TEST(TiffCodecs, LzwRoundTripsThroughWidthChangesAndClears) {
    // A fixed seed keeps the data the same on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<uint8_t> data;
    // Runs (for KwKwK codes), then noise long enough to fill the table several times.
    data.insert(data.end(), 300, 'a');
    for (int i = 0; i < 60000; ++i)
        data.push_back(static_cast<uint8_t>(random() % 7 == 0 ? random() : 'x' + i % 3));
    std::string packed;
    TLzwEncoder encoder(packed);
    encoder.Add(data);
    encoder.Finish();
    const int rowBytes = 1000;
    auto decoder = TRowDecoder::Create(Bytes(packed), {kCompressionLzw, rowBytes});
    std::vector<uint8_t> back;
    std::vector<uint8_t> row(rowBytes);
    // The 60300 bytes do not fill a whole number of rows: the 61st row has 300 bytes of data and
    // must still succeed. The surplus is cut off before comparing.
    while (back.size() < data.size()) {
        ASSERT_TRUE(decoder->DecodeRow(row.data()));
        back.insert(back.end(), row.begin(), row.end());
    }
    back.resize(data.size());
    EXPECT_EQ(back, data);

    // A code beyond the next free one fails the row.
    std::string bad("\x80\x3F\xF0\x00", 4); // clear (256), then 511 at 9 bits
    auto broken = TRowDecoder::Create(Bytes(bad), {kCompressionLzw, 4});
    EXPECT_FALSE(broken->DecodeRow(row.data()));
}

// Bits written from a string of '0' and '1', zero-padded to whole bytes.
std::string FromBits(const std::string& bits) {
    // Rounds up to whole bytes, so a 5-bit code takes one byte. Bits fill each byte from the
    // highest down, the order in which the decoders read them here.
    std::string out((bits.size() + 7) / 8, '\0');
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == '1') out[i / 8] = static_cast<char>(out[i / 8] | (0x80 >> (i % 8)));
    return out;
}

TEST(TiffCodecs, OneDimensionalCcittRowsAndEols) {
    // Rows of 10 pixels: all white; 3 white 7 black; all white.
    const std::string rows[] = {"00111",
                                "1000"
                                "00011",
                                "00111"};
    auto decode = [](int compression, const std::string& data) {
        TRowDecoderOptions options{compression, 2, 10};
        auto decoder = TRowDecoder::Create(Bytes(data), options);
        std::string out;
        for (int r = 0; r < 3; ++r) {
            uint8_t row[2];
            // The result is ignored on purpose of the last case: after an invalid code the row
            // buffer must still come back white. Ten pixels use the top two bits of the second
            // byte, so the mask hides the padding.
            decoder->DecodeRow(row);
            out += {char(row[0]), char(row[1] & 0xC0)};
        }
        return out;
    };
    // White is a 1 bit: a white row is FF C0, and 3 white then 7 black is E0 00.
    const std::string expected("\xFF\xC0\xE0\x00\xFF\xC0", 6);
    std::string aligned, packed, withEols;
    for (const std::string& r : rows) {
        // The same rows in three layouts: each starting on a byte boundary, run together without
        // gaps, and each preceded by an end-of-line code of eleven zeros and a one.
        aligned += FromBits(r);
        packed += r;
        withEols += "000000000001" + r;
    }
    EXPECT_EQ(decode(kCompressionCcittRle, aligned), expected);
    EXPECT_EQ(decode(kCompressionCcittT4, FromBits(packed)), expected);
    EXPECT_EQ(decode(kCompressionCcittT4, FromBits(withEols)), expected);
    // An invalid code ends the strip: the rest stays white.
    EXPECT_EQ(decode(kCompressionCcittT4, FromBits("1000"
                                                   "00011"
                                                   "000000000000000")),
              std::string("\xE0\x00\xFF\xC0\xFF\xC0", 6));
}

TEST(Tiff, FaxCodedPaletteRowsAreReadABitAPixel) {
    // Rows of 10 pixels, the first all white, the second 3 white and 7 black: white
    // decodes to index 1, black to index 0.
    std::vector<uint32_t> map = {0xFF00, 0x0000, 0x0000, 0x0000, 0x0000, 0xFF00};
    // Fax data has one bit a pixel whatever the tag says. A 10-pixel row is 2 bytes decoded, but
    // 4-bit samples would need 5, so the second pass checks a declared depth that does not match
    // the coding.
    for (uint32_t bits : {1u, 4u}) {
        auto tags = Basic(10, 2, bits, 1, 3, kCompressionCcittRle);
        tags.push_back({320, 3, bits == 1 ? map : std::vector<uint32_t>(48, 0)});
        TTiffImage image =
            Load(BuildTiff(false, {tags}, {FromBits("00111") + FromBits("100000011")}));
        if (bits != 1) continue; // only that it stays inside the row
        EXPECT_EQ(image.GetPixel(9, 0), MakeRGB(0, 0, 0xFF));
        EXPECT_EQ(image.GetPixel(2, 1), MakeRGB(0, 0, 0xFF));
        EXPECT_EQ(image.GetPixel(3, 1), MakeRGB(0xFF, 0, 0));
    }
}

TEST(Tiff, DamagedFilesFailOrStayBlank) {
    std::string strip = RgbStrip(5, 3);
    auto mixedBits = Basic(5, 3, 8, 3, 2);
    mixedBits[2].Values = {8, 8, 16};
    auto noOffsets = Basic(5, 3, 8, 3, 2);
    noOffsets.erase(noOffsets.begin() + 5);
    // At 3 bytes a pixel this would need 30,000,000,000 bytes, so it must be refused by its size
    // before any pixels are read.
    auto huge = Basic(100000, 100000, 8, 3, 2);
    auto planarTiles = Basic(5, 3, 8, 3, 2);
    planarTiles.push_back({284, 3, {2}});
    planarTiles.push_back({322, 3, {16}});
    planarTiles.push_back({323, 3, {16}});
    planarTiles.push_back({324, 4, {8}});
    auto lzw = Basic(5, 3, 8, 3, 2, kCompressionLzw);
    auto outside = Basic(5, 3, 8, 3, 2);
    outside[5] = {273, 4, {1u << 30}};
    auto shortStrip = Basic(5, 3, 8, 3, 2);
    shortStrip.push_back({279, 4, {44}}); // one byte less than the 5 x 3 pixels
    std::string good = BuildTiff(false, {Basic(5, 3, 8, 3, 2)}, {strip});
    std::string loop = good;
    // The directory is the last thing in the file, so its final 4 bytes are the link to the next
    // one. Bytes 4 to 7 of the header hold the position of the first. Loading must stop following
    // the loop and still show the picture.
    loop.replace(loop.size() - 4, 4, loop.substr(4, 4)); // the directory points at itself
    const std::pair<const char*, std::string> failing[] = {
        {"byte order", "XX" + good.substr(2)},
        {"short", good.substr(0, 6)},
        {"directory outside", good.substr(0, 4) + std::string("\xFF\xFF\xFF\x00", 4)},
        {"mixed sample sizes", BuildTiff(false, {mixedBits}, {strip})},
        {"no offsets", BuildTiff(false, {noOffsets}, {strip})},
        {"too large", BuildTiff(false, {huge}, {strip})},
        {"planar tiles", BuildTiff(false, {planarTiles}, {strip})},
        {"bad LZW", BuildTiff(false, {lzw}, {std::string("\x80\x3F\xF0\x00", 4)})},
        {"strip outside the file", BuildTiff(false, {outside}, {strip})},
        {"strip too short", BuildTiff(false, {shortStrip}, {strip})},
    };
    // A new image for each case, so nothing carries over from the one before.
    for (const auto& [name, bytes] : failing) {
        TTiffImage image;
        EXPECT_THROW(image.LoadFromStream(Bytes(bytes)), EPictureError) << name;
    }
    EXPECT_EQ(Load(loop).Width(), 5);
    // No directory at all loads nothing.
    EXPECT_TRUE(Load(std::string("II*\0\0\0\0\0", 8)).Empty());
}

TEST(Tiff, SavedPictureReloadsAndPassesPeers) {
    TTiffImage image;
    image.Assign(test::TestPicture(300, 200)); // enough data for several LZW clears
    std::string path = test::OutputPath("saved.tif");
    image.SaveToFile(path);
    std::string bytes = test::ReadFileBytes(path);
    // Reads the low three bytes of the directory position in little-endian order, which is enough
    // for files below 16 MB.
    uint32_t ifd = uint8_t(bytes[4]) | uint8_t(bytes[5]) << 8 | uint8_t(bytes[6]) << 16;
    EXPECT_EQ(uint8_t(bytes[ifd]), 15); // entries
    // These checks need no tools and run before the skip below.
    EXPECT_TRUE(test::SamePixels(image, Load(bytes)));

    std::string tiffinfo = test::FindTool({"tiffinfo"});
    std::string convert = test::ConvertTool();
    if (tiffinfo.empty() || convert.empty()) GTEST_SKIP() << "libtiff-tools or ImageMagick missing";
    // With -D tiffinfo also decompresses the pixel data, so errors in the LZW stream show up and
    // not just errors in the tags.
    auto info = test::RunTool({tiffinfo, "-D", path});
    EXPECT_EQ(info.ExitCode, 0);
    // Leaving off the first letter matches the word with or without a capital.
    EXPECT_EQ(info.Output.find("rror"), std::string::npos) << info.Output;
    EXPECT_EQ(info.Output.find("arning"), std::string::npos) << info.Output;
    std::string ppm = test::OutputPath("saved-tif.ppm");
    ASSERT_EQ(test::RunTool({convert, path, ppm}).ExitCode, 0);
    EXPECT_TRUE(test::SamePixels(image, test::ReadPpm(ppm)));
}

// Rewrites the source with tiffcp and the given options, then reads the copy back here.
::testing::AssertionResult CopyWithTiffcp(const std::string& tiffcp,
                                          const std::vector<std::string>& options,
                                          const std::string& source, const std::string& name,
                                          TTiffImage& back) {
    const std::string out = test::OutputPath(name + ".tif");
    std::vector<std::string> argv = {tiffcp};
    argv.insert(argv.end(), options.begin(), options.end());
    // tiffcp takes its options first, then the source, then the destination.
    argv.insert(argv.end(), {source, out});
    auto r = test::RunTool(argv);
    if (r.ExitCode != 0) return ::testing::AssertionFailure() << r.Output;
    back.LoadFromFile(out);
    return ::testing::AssertionSuccess();
}

TEST(Tiff, ReadsWhatTiffcpWrites) {
    std::string tiffcp = test::FindTool({"tiffcp"});
    if (tiffcp.empty()) GTEST_SKIP() << "libtiff-tools is not installed";
    TTiffImage image;
    image.Assign(test::TestPicture(70, 45));
    std::string source = test::OutputPath("source.tif");
    image.SaveToFile(source);
    // Covers uncompressed, PackBits and LZW data, horizontal differencing (lzw:2), big-endian
    // order (-B), separate colour planes and tiles. The 70 x 45 size leaves partial pieces: strips
    // of 7 rows end with one of 3, strips of 4 with one of 1, and 32 x 16 tiles overhang the right
    // and bottom edges.
    const std::vector<std::string> variants[] = {
        {"-c", "none"},
        {"-c", "packbits"},
        {"-c", "lzw:2", "-B"},
        {"-c", "none", "-p", "separate", "-r", "7"},
        {"-c", "lzw", "-t", "-w", "32", "-l", "16"},
        {"-c", "none", "-r", "4"},
    };
    int n = 0;
    for (const auto& options : variants) {
        SCOPED_TRACE(n);
        TTiffImage back;
        // The counter gives each copy its own file name, so all of them remain on disk for
        // inspection.
        ASSERT_TRUE(CopyWithTiffcp(tiffcp, options, source, "tiffcp" + std::to_string(n++), back));
        EXPECT_TRUE(test::SamePixels(image, back));
    }
}

TEST(Tiff, ReadsFaxCodingsThatTiffcpWrites) {
    std::string tiffcp = test::FindTool({"tiffcp"});
    if (tiffcp.empty()) GTEST_SKIP() << "libtiff-tools is not installed";
    // Runs of every length class, up to the extended make-up codes.
    const int w = 2700, h = 24;
    std::mt19937 random(3);
    std::string strip;
    TBitmap expected;
    expected.SetPixelFormat(1);
    expected.Palette = TBitmap::GreyPalette(2);
    expected.SetSize(w, h);
    for (int y = 0; y < h; ++y) {
        int x = 0;
        bool white = true;
        while (x < w) {
            // The first four rows use runs of 700, 1400, 2100 and 2800, the last cut to a fully
            // white row of 2700. Later rows mix runs below 200 with rows of runs from 0 to 2. A
            // run of 0 just flips the colour, so its neighbours merge.
            int run = y < 4 ? (y + 1) * 700 : (y % 3 == 0 ? random() % 3 : random() % 200);
            for (int k = 0; k < run && x < w; ++k, ++x)
                expected.SetIndex(x, y, white ? 1 : 0);
            white = !white;
        }
        // The bitmap has white as 1, while the file is written with photometric 0, where white is
        // 0, so every byte is inverted. A row takes (2700 + 7) / 8 = 338 bytes.
        for (int x8 = 0; x8 < (w + 7) / 8; ++x8)
            strip.push_back(static_cast<char>(~expected.ScanLine(y)[x8]));
    }
    std::string source = test::OutputPath("bilevel.tif");
    {
        std::string file = BuildTiff(false, {Basic(w, h, 1, 1, 0)}, {strip});
        // The temporary stream closes at the end of this statement, so the file is complete when
        // it is read back.
        std::ofstream(source, std::ios::binary) << file;
    }
    // Settles that the uncompressed source loads correctly, so a later mismatch points to the fax
    // coding.
    EXPECT_TRUE(test::SamePixels(expected, Load(test::ReadFileBytes(source))));
    // One- and two-dimensional Group 3, with and without fill bits before the end-of-line codes,
    // then Group 4, reversed bit order within bytes, and strips of 5 rows, the last of which holds
    // 4.
    const std::vector<std::string> variants[] = {
        {"-c", "g3"},
        {"-c", "g3:2d"},
        {"-c", "g3:2d:fill"},
        {"-c", "g4"},
        {"-c", "g4", "-f", "lsb2msb"},
        {"-c", "g3:1d", "-r", "5"},
    };
    int n = 0;
    for (const auto& options : variants) {
        SCOPED_TRACE(n);
        TTiffImage back;
        ASSERT_TRUE(CopyWithTiffcp(tiffcp, options, source, "fax" + std::to_string(n++), back));
        EXPECT_EQ(back.BitsPerPixel(), 1);
        EXPECT_TRUE(test::SamePixels(expected, back));
    }
}

} // namespace
} // namespace vel
