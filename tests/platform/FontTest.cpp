// Fonts measured the way GDI measures: the expected numbers come from the fonts' own tables
// (units per em 2048 for all three Liberation faces; usWinAscent / usWinDescent / hhea
// line gap: Sans 1854/434/67, Serif 1825/443/87, Mono 1705/615/0; advances of 'A', 'a',
// 'W': Sans 1366/1139/1933, Serif 1479/909/1933, Mono 1229 each), scaled and rounded half up.

#include "platform/gdi/Font.h"
#include "platform/gdi/FontSystem.h"
#include "tests/platform/PinnedFonts.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace vel::gdi {
namespace {

TFontPtr MakeFont(const std::string& face, int32_t height, int32_t weight = 400,
                  bool italic = false) {
    TLogFont request;
    request.FaceName = face;
    request.Height = height;
    request.Weight = weight;
    request.Italic = italic;
    return CreateFontIndirect(request);
}

struct TMetricCase {
    const char* Face;
    int32_t Height;
    const char* Twin;
    int32_t Ascent, Descent, CellHeight, InternalLeading, ExternalLeading;
    int32_t WidthA, Widtha, WidthW;
};

TEST(GdiFont, DocumentFontsMeasureAsTheirMetricTwins) {
    const TMetricCase cases[] = {
        // em 16: Sans ascent 1854*16/2048 = 14.48, descent 3.39, gap 0.52
        {"Arial", -16, "Liberation Sans", 14, 3, 17, 1, 1, 11, 9, 15},
        {"Arial", -13, "Liberation Sans", 12, 3, 15, 2, 0, 9, 7, 12},
        {"Arial", -32, "Liberation Sans", 29, 7, 36, 4, 1, 21, 18, 30},
        // a positive height is the cell: scale 18/2288, em 16.11 -> 16
        {"Arial", 18, "Liberation Sans", 15, 3, 18, 2, 1, 11, 9, 15},
        {"Times New Roman", -16, "Liberation Serif", 14, 3, 17, 1, 1, 12, 7, 15},
        {"Times New Roman", -13, "Liberation Serif", 12, 3, 15, 2, 1, 9, 6, 12},
        {"Courier New", -16, "Liberation Mono", 13, 5, 18, 2, 0, 10, 10, 10},
        {"Courier New", -13, "Liberation Mono", 11, 4, 15, 2, 0, 8, 8, 8},
        // Carlito: win 1950/550, hhea 1536/-512 with gap 452 -> no external leading
        {"Calibri", -16, "Carlito", 15, 4, 19, 3, 0, 9, 8, 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Face) + " " + std::to_string(c.Height));
        TFontPtr font = MakeFont(c.Face, c.Height);
        EXPECT_EQ(font->FaceName(), c.Face);
        EXPECT_EQ(font->FileFamily(), c.Twin);
        const TTextMetric& tm = font->Metrics();
        EXPECT_EQ(tm.Ascent, c.Ascent);
        EXPECT_EQ(tm.Descent, c.Descent);
        EXPECT_EQ(tm.Height, c.CellHeight);
        EXPECT_EQ(tm.InternalLeading, c.InternalLeading);
        EXPECT_EQ(tm.ExternalLeading, c.ExternalLeading);
        EXPECT_EQ(font->CharWidthW(u'A'), c.WidthA);
        EXPECT_EQ(font->CharWidthW(u'a'), c.Widtha);
        EXPECT_EQ(font->CharWidthW(u'W'), c.WidthW);
    }
}

TEST(GdiFont, AnsiWidthTableFollowsTheCodePage) {
    TFontPtr font = MakeFont("Times New Roman", -13);
    std::array<int32_t, 256> widths{};
    font->CharWidthsAnsi(1252, widths);
    // '0' is 1024 units: exactly 6.5 pixels at em 13, rounded up.
    EXPECT_EQ(widths['0'], 7);
    EXPECT_EQ(widths['A'], 9);
    // Byte 0x80 is the euro sign in 1252 and a Cyrillic letter in 1251.
    EXPECT_EQ(widths[0x80], font->CharWidthW(u'\u20AC'));
    font->CharWidthsAnsi(1251, widths);
    EXPECT_EQ(widths[0x80], font->CharWidthW(u'\u0402'));
}

TEST(GdiFont, HorizontalScaleAndBoldFollowTheRequest) {
    TLogFont request;
    request.FaceName = "Courier New";
    request.Height = -16;
    request.Width = 5; // half of the natural 9.6-pixel average
    TFontPtr narrow = CreateFontIndirect(request);
    EXPECT_EQ(narrow->Metrics().AveCharWidth, 5);
    EXPECT_EQ(narrow->CharWidthW(u'm'), 5);

    TFontPtr bold = MakeFont("Arial", -16, 700);
    EXPECT_EQ(bold->FileName().find("Bold") != std::string::npos, true);
    EXPECT_FALSE(bold->SimulatedBold());
    EXPECT_EQ(bold->Metrics().Weight, 700);
    // Bold 'A' is 1479 units.
    EXPECT_EQ(bold->CharWidthW(u'A'), 12);
}

TEST(GdiFont, MissingFaceFallsBackAndStillMeasures) {
    TFontPtr font = MakeFont("No Such Face At All", -16);
    EXPECT_EQ(font->FaceName(), "DejaVu Sans");
    EXPECT_GT(font->CharWidthW(u'A'), 0);
    EXPECT_GT(font->Metrics().Height, 16);
    // A script the face lacks picks a face that has it.
    TLogFont request;
    request.FaceName = "Liberation Mono";
    request.Height = -16;
    request.CharSet = 178; // Arabic
    TFontPtr arabic = CreateFontIndirect(request);
    EXPECT_NE(arabic->FileFamily(), "Liberation Mono");
    EXPECT_TRUE(arabic->HasGlyph(U'\u0627'));
}

// Symbol, Wingdings and the office suites' symbol faces keep their characters in the
// private-use area; where no installed face has them (none in the pinned set), the glyph
// drawn is that of the character they stand for, or a bullet.
TEST(GdiFont, PrivateUseSymbolCharactersDrawAsTheCharacterTheyStandFor) {
    struct TCase {
        const char* Face;
        char32_t Code;
        char32_t Shown; // 0: the missing glyph
    };
    const TCase cases[] = {
        {"Symbol", U'\uF0B7', U'\u2022'},
        {"symbol", U'\uF0B1', U'\u00B1'},
        {"Wingdings", U'\uF0FC', U'\u2714'},
        {"Wingdings", U'\uF0A7', U'\u25AA'},
        {"Wingdings 2", U'\uF097', U'\u2022'},
        {"Symbol", U'\uF0F0', U'\u2022'}, // a code the face has no character for
        {"OpenSymbol", U'\uE095', U'\u2022'},
        {"StarSymbol", U'\uE00A', U'\u2022'},
        {"Arial", U'\uF0B7', 0},
        {"OpenSymbol", U'\uE900', 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Face) + " " + std::to_string(static_cast<uint32_t>(c.Code)));
        TFontPtr font = MakeFont(c.Face, -16);
        const TGdiFont& drawn = font->FontFor(c.Code);
        if (!c.Shown) {
            EXPECT_EQ(drawn.GlyphOf(c.Code), 0u);
            continue;
        }
        EXPECT_NE(drawn.GlyphOf(c.Code), 0u);
        EXPECT_EQ(&drawn, &font->FontFor(c.Shown));
        EXPECT_EQ(drawn.GlyphOf(c.Code), drawn.GlyphOf(c.Shown));
        EXPECT_EQ(drawn.CharWidthW(static_cast<char16_t>(c.Code)),
                  drawn.CharWidthW(static_cast<char16_t>(c.Shown)));
    }
}

// Chinese characters in a Latin face come from the CJK face of the pinned set (WenQuanYi
// Micro Hei: full-width ideographs advance one em, 2048 units).
TEST(GdiFont, CharactersTheFaceLacksComeFromAFaceThatHasThem) {
    TFontPtr serif = MakeFont("Times New Roman", -16);
    ASSERT_FALSE(serif->HasGlyph(U'\u4E2D'));
    const TGdiFont& cjk = serif->FontFor(U'\u4E2D');
    ASSERT_NE(&cjk, serif.get());
    EXPECT_EQ(cjk.FileFamily(), "WenQuanYi Micro Hei");
    EXPECT_TRUE(cjk.HasGlyph(U'\u4E2D'));
    EXPECT_EQ(cjk.EmPixels(), 16);
    EXPECT_EQ(cjk.CharWidthW(u'\u4E2D'), 16);
    EXPECT_EQ(&serif->FontFor(U'\u6587'), &cjk) << "one stand-in for the neighbours";
    // What the face has, controls, and what no face has stay with the face.
    for (const char32_t own : {U'a', U'\u00E9', U'\t', U'\uF0B7'})
        EXPECT_EQ(&serif->FontFor(own), serif.get()) << static_cast<uint32_t>(own);
    // A cell height asks for the em the face has; bold and italic carry over.
    TFontPtr cell = MakeFont("Arial", 18, 700, true);
    const TGdiFont& boldCjk = cell->FontFor(U'\u4E2D');
    EXPECT_EQ(boldCjk.EmPixels(), std::round(cell->EmPixels()));
    EXPECT_TRUE(boldCjk.SimulatedBold());
    EXPECT_TRUE(boldCjk.SimulatedItalic());
}

TEST(GdiFont, FamiliesCountTwinsAsInstalledWithTheirCharacterSets) {
    const auto families = EnumFontFamilies();
    auto find = [&](const std::string& name) {
        return std::find_if(families.begin(), families.end(),
                            [&](const TFontFamilyInfo& f) { return f.Name == name; });
    };
    for (const char* name : {"Arial", "Times New Roman", "Courier New", "Calibri", "Cambria",
                             "Liberation Sans", "DejaVu Sans"}) {
        EXPECT_NE(find(name), families.end()) << name;
    }
    EXPECT_EQ(find("Helvetica"), families.end());
    auto dejavu = find("DejaVu Sans");
    ASSERT_NE(dejavu, families.end());
    EXPECT_EQ(dejavu->CharSets.front(), 0);
    for (int32_t set : {238, 204, 161, 177}) {
        EXPECT_NE(std::find(dejavu->CharSets.begin(), dejavu->CharSets.end(), set),
                  dejavu->CharSets.end())
            << set;
    }
    EXPECT_EQ(find("Courier New")->PitchAndFamily & 0xF0, kFamilyModern);
    EXPECT_EQ(find("Courier New")->PitchAndFamily & kTmpfFixedPitch, 0);
    EXPECT_EQ(find("Arial")->PitchAndFamily & 0xF0, kFamilySwiss);
    EXPECT_EQ(find("Times New Roman")->PitchAndFamily & 0xF0, kFamilyRoman);
    EXPECT_TRUE(find("Arial")->PitchAndFamily & kTmpfVector);
}

TEST(GdiFont, KerningPairsComeFromKernOrGpos) {
    auto amount = [](const std::vector<TKerningPair>& pairs, char a, char b) {
        for (const auto& p : pairs)
            if (p.First == uint8_t(a) && p.Second == uint8_t(b)) return p.Amount;
        return 0;
    };
    // Liberation Sans has a kern table; Carlito has only GPOS pair adjustments.
    for (const char* face : {"Arial", "Calibri"}) {
        SCOPED_TRACE(face);
        const auto pairs = MakeFont(face, -160)->KerningPairs(1252);
        ASSERT_FALSE(pairs.empty());
        EXPECT_LT(amount(pairs, 'A', 'V'), 0);
        EXPECT_LT(amount(pairs, 'T', 'o'), 0);
        EXPECT_EQ(amount(pairs, 'o', 'o'), 0);
        EXPECT_TRUE(std::is_sorted(pairs.begin(), pairs.end(), [](const auto& x, const auto& y) {
            return x.First != y.First ? x.First < y.First : x.Second < y.Second;
        }));
    }
    EXPECT_TRUE(MakeFont("Courier New", -16)->KerningPairs(1252).empty());
    // Amounts round as advances do, halves up: A-V is -152 units, -9.5 pixels at em 128.
    EXPECT_EQ(amount(MakeFont("Arial", -128)->KerningPairs(1252), 'A', 'V'), -9);
    EXPECT_EQ(amount(MakeFont("Arial", -256)->KerningPairs(1252), 'A', 'V'), -19);
}

TEST(GdiFont, FontDataReadsTablesAndRefusesBadTags) {
    TFontPtr font = MakeFont("Arial", -16);
    const auto cmap = font->FontData("cmap");
    ASSERT_GE(cmap.size(), 4u);
    EXPECT_EQ(cmap[0], 0); // version 0
    EXPECT_TRUE(font->FontData("zzzz").empty());
    EXPECT_TRUE(font->FontData("cm").empty());
}

} // namespace
} // namespace vel::gdi
