/*
 * Checks the embedded resources: packed string tables, lookup by name and type, and the strip of
 * shared glyphs. PackTable builds small tables with known bytes, which some tests then damage,
 * while Word lets the built-in tables be read without the lookup code under test. The glyph tests
 * replace the real strip by one whose colours encode their own coordinates, so a copied pixel
 * tells where it came from. The strip in use and the screen resolution are global state, which the
 * SharedGlyphTest fixture sets and resets around each test.
 */
#include "ui/Resources.h"

#include "PictureTestTools.h"
#include "platform/system/Files.h"
#include "ui/Jpeg.h"
#include "ui/Png.h"
#include "ui/SharedManagers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace vel {
namespace {

// A packed string table of the given entries (ids ascending, as the build packs them).
std::vector<uint8_t> PackTable(const std::map<int32_t, std::string>& entries) {
    // The layout in little-endian words: the count N, N ids, N references, then the texts end to
    // end without terminators.
    std::vector<uint8_t> table;
    auto put = [&](uint32_t v) {
        for (int k = 0; k < 4; ++k)
            table.push_back(static_cast<uint8_t>(v >> (8 * k)));
    };
    put(static_cast<uint32_t>(entries.size()));
    for (const auto& e : entries)
        put(static_cast<uint32_t>(e.first));
    // The texts begin after the count and two words per entry; with three entries that is 4 + 24 =
    // 28.
    uint32_t offset = 4 + 8 * static_cast<uint32_t>(entries.size());
    for (const auto& e : entries) {
        // A reference keeps the offset above the low 10 bits and the length in them, so a text
        // must stay below 1024 bytes. A text of 3 bytes at offset 28 gives 28 * 1024 + 3 = 28675.
        put(offset * 1024 + static_cast<uint32_t>(e.second.size()));
        offset += static_cast<uint32_t>(e.second.size());
    }
    for (const auto& e : entries)
        table.insert(table.end(), e.second.begin(), e.second.end());
    return table;
}

// The top byte is widened before its shift, as a promoted int shifted by 24 could run into the
// sign bit. offset + 3 must lie inside data.
uint32_t Word(std::span<const uint8_t> data, size_t offset) {
    return data[offset] | data[offset + 1] << 8 | data[offset + 2] << 16 |
           uint32_t(data[offset + 3]) << 24;
}

TEST(PackedStringTable, LookupFindsEveryKeyAndNothingElse) {
    // A negative id has to sort before the positive ones, and an empty text gives the same result
    // as a missing id.
    const std::map<int32_t, std::string> entries = {
        {-7, "minus seven"}, {3, ""}, {100, "Create"}, {101, "x"}, {5000, "last"}};
    const std::vector<uint8_t> table = PackTable(entries);
    for (const auto& [id, text] : entries)
        EXPECT_EQ(LookupPackedStringTable(table, id), text);
    // Values next to the present ids, inside the gaps and at both ends of the int32_t range.
    for (int32_t missing : {INT32_MIN, -8, 0, 4, 99, 102, 4999, 5001, INT32_MAX})
        EXPECT_EQ(LookupPackedStringTable(table, missing), "") << missing;
    EXPECT_EQ(LookupPackedStringTable({}, 100), "");
}

TEST(PackedStringTable, LoadListsEntriesInTableOrder) {
    // The entry already in the list must vanish: loading replaces the contents and does not
    // append.
    std::vector<TIdString> list = {{"stale", 1}};
    LoadPackedStringTable(PackTable({{200, "Program start"}, {220, "Program exit"}}), list);
    EXPECT_EQ(list, (std::vector<TIdString>{{"Program start", 200}, {"Program exit", 220}}));
    LoadPackedStringTable({}, list);
    EXPECT_TRUE(list.empty());
}

TEST(PackedStringTable, DamagedTablesNeverReadPastTheirEnd) {
    std::vector<uint8_t> table = PackTable({{1, "one"}, {2, "two"}, {3, "three"}});
    // A count larger than the bytes can hold: only the entries that fit are seen.
    std::vector<uint8_t> overCounted = table;
    overCounted[0] = 0xFF;
    overCounted[1] = 0xFF;
    std::vector<TIdString> list;
    LoadPackedStringTable(overCounted, list);
    // The table has 39 bytes: 28 before the texts and 11 of text. Past the count, (39 - 4) / 8
    // leaves room for 4 entries at most, far from the 65535 claimed.
    EXPECT_LE(list.size(), (overCounted.size() - 4) / 8);
    // A reference past the end gives an empty text; a negative count an empty table.
    std::vector<uint8_t> badReference = table;
    // Byte 27 is reached over 4 bytes of count, 12 of ids and 8 of two references; 3 more lead to
    // the highest byte of the third reference, which belongs to id 3.
    badReference[4 + 12 + 8 + 3] = 0x7F; // the offset of entry 2
    EXPECT_EQ(LookupPackedStringTable(badReference, 3), "");
    EXPECT_EQ(LookupPackedStringTable(badReference, 1), "one");
    std::vector<uint8_t> negative = table;
    // The last byte of the count word carries its sign bit.
    negative[3] = 0x80;
    EXPECT_EQ(LookupPackedStringTable(negative, 1), "");
    LoadPackedStringTable(negative, list);
    EXPECT_TRUE(list.empty());
    // Cut short inside the texts.
    table.resize(table.size() - 2);
    // The text of id 3 now ends two bytes past the table, and the answer is empty rather than a
    // shortened text. The text of id 2 ends before the cut and is unaffected.
    EXPECT_EQ(LookupPackedStringTable(table, 3), "");
    EXPECT_EQ(LookupPackedStringTable(table, 2), "two");
}

TEST(Resources, BuiltInTablesHaveThePackedLayout) {
    for (const char* name : {"COMMANDHINTS", "COMMANDEXTHINTS", "HELPINDEX", "EVENTNAMES"}) {
        std::span<const uint8_t> table = GetResourceData(name, name);
        ASSERT_NE(table.data(), nullptr) << name;
        const uint32_t n = Word(table, 0);
        // Must hold before the loop, whose Word calls read the ids and references without a check
        // of their own.
        ASSERT_GE(table.size(), 4 + 8 * size_t{n}) << name;
        // Ids strictly increase; the texts follow each other without gaps from 4 + 8N and
        // the resource ends with the last one.
        uint32_t expected = 4 + 8 * n;
        for (uint32_t i = 0; i < n; ++i) {
            if (i > 0) {
                EXPECT_LT(int32_t(Word(table, 4 + 4 * (i - 1))), int32_t(Word(table, 4 + 4 * i)));
            }
            // References start after the count and all n ids. The upper 22 bits are the offset,
            // the low 10 the length by which expected moves on.
            const uint32_t ref = Word(table, 4 + 4 * n + 4 * i);
            EXPECT_EQ(ref >> 10, expected) << name << " entry " << i;
            expected += ref & 1023;
        }
        EXPECT_EQ(table.size(), expected) << name;
    }
    std::span<const uint8_t> hints = GetResourceData("COMMANDHINTS", "COMMANDHINTS");
    // The word after the count is the first id, which is also the smallest.
    EXPECT_EQ(Word(hints, 4), 100u);
    EXPECT_EQ(LookupPackedStringTable(hints, 100), "Create a new document");
    EXPECT_EQ(LookupPackedStringTable(GetResourceData("HELPINDEX", "HELPINDEX"), 2500),
              "_doc_formats.htm");
    // Spelt in a different case than in the loop above: name and type are matched without regard
    // to case.
    std::span<const uint8_t> events = GetResourceData("eventnames", "EventNames");
    EXPECT_EQ(LookupPackedStringTable(events, 200), "Program start");
    EXPECT_EQ(LookupPackedStringTable(events, 220), "Program exit");
}

TEST(Resources, MissingResourcesGiveNothingOrTheirError) {
    std::span<const uint8_t> none = GetResourceData("NOSUCHTHING", "PNG");
    EXPECT_EQ(none.data(), nullptr);
    EXPECT_EQ(none.size(), 0u);
    // The name exists, but as a PNG; the type has to match as well.
    EXPECT_EQ(GetResourceData("SHAREDGLYPHS", "JPEG").data(), nullptr);
    TPNGImage png;
    EXPECT_THROW(LoadPNGFromResource("NOSUCHTHING", png), EResNotFound);
    TJPEGImage jpeg;
    EXPECT_THROW(LoadJPEGFromResource("SHAREDGLYPHS", jpeg), EResNotFound);
}

TEST(Resources, SaveResourceToFileWritesTheBytes) {
    const std::string folder = test::OutputPath("resources");
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/glyphs.png";
    ASSERT_TRUE(SaveResourceToFile("SHAREDGLYPHS", "PNG", file));
    std::span<const uint8_t> data = GetResourceData("SHAREDGLYPHS", "PNG");
    EXPECT_EQ(ReadWholeFile(file),
              std::string(reinterpret_cast<const char*>(data.data()), data.size()));
    // A missing resource leaves an empty file; a file that cannot be made gives false.
    ASSERT_TRUE(SaveResourceToFile("NOSUCHTHING", "PNG", file));
    EXPECT_EQ(ReadWholeFile(file), "");
    EXPECT_FALSE(SaveResourceToFile("SHAREDGLYPHS", "PNG", folder + "/no/such/folder/x.png"));
}

TEST(SharedGlyphs, StripIsA4BitPaletteStripOf631By16) {
    TPNGImage strip;
    LoadPNGFromResource("SHAREDGLYPHS", strip);
    EXPECT_EQ(strip.Width(), 631);
    EXPECT_EQ(strip.Height(), 16);
    EXPECT_EQ(strip.BitsPerPixel(), 4);
    // The last glyph must end exactly at the right edge of the strip.
    EXPECT_EQ(SharedGlyphLeft(35) + SharedGlyphWidth(35), 631);
    // Every glyph draws something on the olive ground.
    for (int n = 0; n < kSharedGlyphCount; ++n) {
        int drawn = 0;
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < SharedGlyphWidth(n); ++x)
                drawn += strip.GetPixel(SharedGlyphLeft(n) + x, y) != MakeRGB(128, 128, 0);
        EXPECT_GT(drawn, 8) << "glyph " << n;
    }
    const std::string identify = test::IdentifyTool();
    // A plain return and not a skip, since the checks above have already done their part.
    if (identify.empty()) return;
    const std::string file = test::OutputPath("sharedglyphs.png");
    ASSERT_TRUE(SaveResourceToFile("SHAREDGLYPHS", "PNG", file));
    test::TToolResult result = test::RunTool({identify, "-format", "%w %h %m", file});
    EXPECT_EQ(result.ExitCode, 0) << result.Output;
    // Output also holds what the tool wrote to stderr and any line end, so only the ten expected
    // characters are compared.
    EXPECT_EQ(result.Output.substr(0, 10), "631 16 PNG") << result.Output;
}

TEST(SharedGlyphs, SharedManagersLoadAndFreeTheStrip) {
    CreateSharedManagers();
    ASSERT_NE(SharedGlyphs(), nullptr);
    EXPECT_EQ(SharedGlyphs()->Width(), 631);
    FreeSharedManagers();
    EXPECT_EQ(SharedGlyphs(), nullptr);
}

// A strip whose pixel at (x, y) has red = x mod 256, green = x / 256, blue = y, with every
// x that is a multiple of 7 olive.
TPNGImage* CoordinateStrip() {
    // The caller takes over the new strip; the fixture passes it on to SetSharedGlyphs.
    auto* strip = new TPNGImage();
    strip->SetPixelFormat(24);
    strip->SetSize(631, 16);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 631; ++x)
            strip->SetPixel(x, y, x % 7 == 0 ? MakeRGB(128, 128, 0) : MakeRGB(x & 0xFF, x >> 8, y));
    return strip;
}

// Each test starts with a new coordinate strip. TearDown also puts the resolution back to 96, or a
// test that scales would change the cell sizes of those after it.
class SharedGlyphTest : public ::testing::Test {
protected:
    void SetUp() override { SetSharedGlyphs(CoordinateStrip()); }
    void TearDown() override {
        FreeSharedGlyphs();
        ScreenPixelsPerInch = 96;
    }
};

TEST_F(SharedGlyphTest, GlyphCellsAreCopiedOneToOneWithOliveAsBackground) {
    struct Case {
        int Index;
        int32_t Left, Width;
    };
    const uint32_t background = 0x00332211; // 0x00BBGGRR
    // Up to index 24 the glyphs lie 16 apart (24 * 16 = 384); from 25 on they are 21 wide, so
    // glyph 35 starts at 400 + 10 * 21 = 610. The cases take both ends of both groups.
    for (Case c : {Case{0, 0, 16}, Case{24, 384, 16}, Case{25, 400, 21}, Case{35, 610, 21}}) {
        TBitmap bitmap;
        // Starts in another format to show that LoadSharedGlyph sets 24 bits itself.
        bitmap.SetPixelFormat(8);
        LoadSharedGlyph(c.Index, bitmap, background);
        EXPECT_EQ(bitmap.BitsPerPixel(), 24);
        ASSERT_EQ(bitmap.Width(), c.Width) << c.Index;
        ASSERT_EQ(bitmap.Height(), 16);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < c.Width; ++x) {
                // For glyph 24 and x = 0 this is 384, no multiple of 7, so the pixel must have red
                // 128 and green 1.
                int32_t sx = c.Left + x;
                TRGB expected =
                    sx % 7 == 0 ? MakeRGB(0x11, 0x22, 0x33) : MakeRGB(sx & 0xFF, sx >> 8, y);
                ASSERT_EQ(bitmap.GetPixel(x, y), expected) << c.Index << " at " << x << "," << y;
            }
    }
}

TEST_F(SharedGlyphTest, OtherResolutionsScaleTheCell) {
    // Sizes scale by ppi / 96 and drop the fraction: at 144 a cell of 21 x 16 gives 31.5 and 24,
    // so 31 x 24; at 72 it gives 15.75 and 12, so 15 x 12.
    for (auto [ppi, index, width, height] :
         {std::array{120, 3, 20, 20}, std::array{144, 30, 31, 24}, std::array{72, 25, 15, 12}}) {
        ScreenPixelsPerInch = ppi;
        TBitmap bitmap;
        LoadSharedGlyph(index, bitmap, 0xFFFFFF);
        EXPECT_EQ(bitmap.BitsPerPixel(), 24);
        EXPECT_EQ(bitmap.Width(), width) << ppi;
        EXPECT_EQ(bitmap.Height(), height) << ppi;
    }
}

TEST_F(SharedGlyphTest, IndexOutsideTheStripGivesTheBackground) {
    // Valid indexes are 0 to 35: one step outside on either side, then one far beyond.
    for (int index : {-1, 36, 1000}) {
        TBitmap bitmap;
        LoadSharedGlyph(index, bitmap, 0x0000FF);
        ASSERT_FALSE(bitmap.Empty());
        EXPECT_EQ(bitmap.GetPixel(0, 0), MakeRGB(255, 0, 0));
        // The opposite corner is checked too, so filling just the first pixel or row would not
        // pass. Red is the low byte of the background value.
        EXPECT_EQ(bitmap.GetPixel(bitmap.Width() - 1, 15), MakeRGB(255, 0, 0));
    }
}

} // namespace
} // namespace vel
