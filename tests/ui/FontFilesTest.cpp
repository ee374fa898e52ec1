/*
 * Checks the reading of a font's character table, some small Unicode helpers and the map from
 * family names to font files. Hand-made tables and deliberately broken input are used beside real
 * fonts, which are read from fixed system paths and so have to be installed. In TFontFileMap,
 * Families pairs a name with an index into Files, and Files pairs a path with a style number. A
 * family is entered once for each of the styles 0 to 3, so four neighbouring entries share a name.
 */
#include "ui/FontFiles.h"

#include "platform/gdi/Font.h"
#include "platform/system/Files.h"
#include "tests/platform/PinnedFonts.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace vel {
namespace {

// Writes each value as two bytes, high byte first, as font tables store them. Bits above the low
// 16 are dropped, so a 32-bit field such as the subtable offset takes two values.
std::vector<uint8_t> Be(std::initializer_list<uint32_t> words16) {
    std::vector<uint8_t> bytes;
    for (uint32_t w : words16) {
        bytes.push_back(uint8_t(w >> 8));
        bytes.push_back(uint8_t(w));
    }
    return bytes;
}

TEST(FontFiles, CmapSegmentsListTheCoveredCharacters) {
    // One (3,0) symbol subtable of format 4 at offset 12: segments F020-F0FF and FFFF.
    const auto cmap = Be({0, 1, 3, 0, 0, 12,                   // header, one record
                          4, 32, 0, 4, 0, 0, 0,                // format 4, segCountX2 4
                          0xF0FF, 0xFFFF, 0, 0xF020, 0xFFFF}); // ends, pad, starts
    // The delta and offset arrays that format 4 puts after the starts are left out, although the
    // length of 32 counts them; the ranges still have to be listed.
    std::vector<int32_t> list;
    bool hasCmap = false;
    ListCmapCharacters(cmap, list, hasCmap);
    EXPECT_TRUE(hasCmap);
    // F0FF - F020 + 1 = E0, or 224 characters; the closing FFFF segment adds none.
    ASSERT_EQ(list.size(), 0xE0u);
    EXPECT_EQ(list.front(), 0xF020);
    EXPECT_EQ(list.back(), 0xF0FF);

    // Broken tables: an offset past the end, a truncated header, nothing at all.
    for (const auto& broken :
         {Be({0, 1, 3, 1, 0x7FFF, 0xFFFF}), Be({0, 1, 3}), std::vector<uint8_t>{}}) {
        ListCmapCharacters(broken, list, hasCmap);
        EXPECT_FALSE(hasCmap);
        // The list still held the results of the call before, so this exact count also shows that
        // it is replaced and not added to.
        EXPECT_EQ(list.size(), 96u + 94u); // 32-127 and 161-255 without 173
        EXPECT_EQ(std::count(list.begin(), list.end(), 173), 0);
    }

    gdi::TLogFont request;
    request.FaceName = "DejaVu Sans";
    request.Height = -16;
    ListFontCharacters(*gdi::CreateFontIndirect(request), list, hasCmap);
    EXPECT_TRUE(hasCmap);
    // A binary search works only on an ascending list, so these checks rely on the order as well
    // as the content.
    EXPECT_TRUE(std::binary_search(list.begin(), list.end(), 0x416)); // Cyrillic Zhe
    EXPECT_FALSE(std::binary_search(list.begin(), list.end(), 0x80));
}

TEST(FontFiles, UnicodeRangesAndByteSwaps) {
    const TUnicodeBlock blocks[] = {
        {0x20, 0x7F, "Basic Latin"}, {0x80, 0xFF, "Latin-1"}, {0x100, 0x17F, "Latin Extended-A"}};
    // Both ends of a block belong to it. A character outside the blocks, below or above, gives the
    // lowest int32_t and not -1.
    EXPECT_EQ(FindUnicodeRange(blocks, 0x1F), int32_t(0x80000000u));
    EXPECT_EQ(FindUnicodeRange(blocks, 0x20), 0);
    EXPECT_EQ(FindUnicodeRange(blocks, 0xFF), 1);
    EXPECT_EQ(FindUnicodeRange(blocks, 0x17F), 2);
    EXPECT_EQ(FindUnicodeRange(blocks, 0x180), int32_t(0x80000000u));
    EXPECT_EQ(SwapBytes16(0x1234), 0x3412);
    EXPECT_EQ(SwapBytes32(0x12345678u), 0x78563412u);
    EXPECT_TRUE(IsPrivateUseChar(0xF020));
    // This private use area ends at F8FF, so F900 is the first value past it.
    EXPECT_FALSE(IsPrivateUseChar(0xF900));
}

TEST(FontFiles, FileMapGivesEveryFamilyFourStyles) {
    const std::filesystem::path dir = std::filesystem::path(VELMORAN_TEST_OUTPUT) / "fontfiles";
    std::filesystem::create_directories(dir);
    const std::string junk = (dir / "junk.ttf").string();
    const std::string truncated = (dir / "truncated.ttf").string();
    WriteFileAtomic(junk, "not a font at all");
    const std::string real = ReadWholeFile("/usr/share/fonts/truetype/liberation2/"
                                           "LiberationSans-Regular.ttf");
    // The first 400 bytes are those of a real font, so a look at the leading bytes alone would
    // accept this file.
    WriteFileAtomic(truncated, real.substr(0, 400));

    const std::string lib = "/usr/share/fonts/truetype/liberation2/";
    TFontFileMap map;
    BuildFontFileMap({lib + "LiberationSerif-Regular.ttf", lib + "LiberationSerif-Bold.ttf",
                      "/usr/share/fonts/truetype/dejavu/DejaVuMathTeXGyre.ttf", junk, truncated,
                      "/no/such/file.ttf"},
                     map);
    // Captures map by reference, so the assignment from installed further down changes what it
    // searches. Sorting the pairs puts them in order of style number.
    auto styles = [&](const std::string& family) {
        std::vector<std::pair<int32_t, std::string>> found;
        for (const auto& [name, file] : map.Families)
            if (name == family)
                found.emplace_back(map.Files[file].second,
                                   std::filesystem::path(map.Files[file].first).filename());
        std::sort(found.begin(), found.end());
        return found;
    };
    using S = std::vector<std::pair<int32_t, std::string>>;
    // Only a regular and a bold file are given, so styles 2 and 3 both use the regular one; style
    // 3 does not take the bold file.
    EXPECT_EQ(styles("Liberation Serif"), (S{{0, "LiberationSerif-Regular.ttf"},
                                             {1, "LiberationSerif-Bold.ttf"},
                                             {2, "LiberationSerif-Regular.ttf"},
                                             {3, "LiberationSerif-Regular.ttf"}}));
    EXPECT_EQ(styles("DejaVu Math TeX Gyre").size(), 4u);
    // Two readable families with four styles each.
    EXPECT_EQ(map.Families.size(), 8u); // the junk files added nothing
    EXPECT_TRUE(std::is_sorted(map.Families.begin(), map.Families.end(),
                               [](const auto& a, const auto& b) { return a.first < b.first; }));

    TFontFileMap installed;
    BuildFontFileMap(installed);
    // Here map still comes from the explicit list, whose only Liberation Sans file is the
    // truncated one.
    EXPECT_EQ(styles("Liberation Sans").size(), 0u);
    map = installed;
    EXPECT_EQ(styles("Liberation Sans").size(), 4u);
}

} // namespace
} // namespace vel
