/*
 * Checks the values the document model is built from: positions and ranges, and the character and
 * paragraph format records. The fixture runs EngineUnitInit before each test, which fills the
 * shared default records that the tests read or copy and then change. The range tests build their
 * input with R and compare results through SameFragments. The format tests run the equality,
 * merge, complete and subtract operations; the last three change their first argument in place and
 * use UNDEFINED_VALUE for a word without a value.
 */
#include "engine/model/Formats.h"

#include "core/Languages.h"
#include "core/Memory.h"
#include "tests/engine/TestFonts.h"

#include <gtest/gtest.h>

using namespace vel;

namespace {

// MakeFragment fills an output parameter; returning the range by value lets the tests write ranges
// inline and in tables.
TDocRange R(int p0, int o0, int p1, int o1) {
    TDocRange r;
    MakeFragment(p0, o0, p1, o1, r);
    return r;
}

class Formats : public ::testing::Test {
protected:
    void SetUp() override { EngineUnitInit(0x0407); }
};

} // namespace

TEST_F(Formats, DefaultCharacterFormatIsTwelvePointAutomaticInUserLanguage) {
    // Sizes are in half-points, so 24 is 12 points.
    EXPECT_EQ(DefaultCharFormat[cfSize], 24);
    EXPECT_EQ(DefaultCharFormat[cfBold], 0);
    EXPECT_EQ(DefaultCharFormat[cfColor], AUTOMATIC_COLOR);
    EXPECT_EQ(DefaultCharFormat[cfHighlight], AUTOMATIC_COLOR);
    EXPECT_EQ(DefaultCharFormat[cfCharStyle], -1);
    EXPECT_EQ(DefaultCharFormat[cfScale], 100);
    EXPECT_EQ(DefaultCharFormat[cfLanguage], 0x0407);
    EXPECT_EQ(BoldCharFormat[cfBold], 1);
    EXPECT_EQ(StyleResetCharFormat[cfFont], UNDEFINED_VALUE);
    // 0 is a set value here, unlike the font word above, which a reset leaves undefined.
    EXPECT_EQ(StyleResetCharFormat[cfLanguage], 0);

    EXPECT_EQ(DefaultParFormat[paLineSpacing], 240);
    EXPECT_EQ(DefaultParFormat[paOutlineLevel], 9);
    EXPECT_EQ(DefaultParFormat[paTabs], -1);
    EXPECT_EQ(StyleResetParFormat[paWidowControl], 1);
    EXPECT_EQ(StyleResetParFormatNoWidow[paWidowControl], 0);
    EXPECT_EQ(StyleResetParFormat[paAlignment], UNDEFINED_VALUE);
    EXPECT_EQ(DefaultCellParFormat[paInTable], 1);

    // A second run starts over: scratch changes are undone.
    WorkCharFormat[cfBold] = 1;
    EngineUnitInit(0x0409);
    EXPECT_EQ(DefaultCharFormat[cfLanguage], 0x0409);
    EXPECT_EQ(WorkCharFormat[cfBold], 0);
}

TEST_F(Formats, PositionsCompareParagraphAndOffsetOnly) {
    // Only the last two members differ, and they must not affect the order.
    TDocPosition a{3, 7, 1, 0}, b{3, 7, 5, INT32_MAX};
    EXPECT_EQ(ComparePositions(a, b), 0);
    EXPECT_EQ(ComparePositions({2, 99}, {3, 0}), -1);
    EXPECT_EQ(ComparePositions({3, 8}, {3, 7}), 1);

    TDocRange r = R(1, 2, 1, 5);
    // PosInFragment takes the start as inside and the end as outside; the inclusive form counts
    // the end as well.
    EXPECT_TRUE(PosInFragment({1, 2}, r));
    EXPECT_FALSE(PosInFragment({1, 5}, r));
    EXPECT_TRUE(PosInFragmentInclusive({1, 5}, r));
    EXPECT_TRUE(IsFragmentEmpty(R(4, 1, 4, 1)));
    // Length 3 from offset 2 ends at offset 5; the two 9s of the position play no part in the
    // comparison.
    EXPECT_TRUE(SameFragments(FragmentFromPosLength({1, 2, 9, 9}, 3), r));
}

TEST_F(Formats, IntersectionOfTouchingRangesIsEmpty) {
    TDocRange out;
    // Both ranges meet at 1.5 and share no character. The result is written all the same, as an
    // empty range.
    EXPECT_FALSE(IntersectFragments(&out, R(1, 0, 1, 5), R(1, 5, 2, 0)));
    EXPECT_TRUE(IsFragmentEmpty(out));
    EXPECT_TRUE(IntersectFragments(&out, R(0, 0, 0, 6), R(0, 3, 0, 10)));
    EXPECT_TRUE(SameFragments(out, R(0, 3, 0, 6)));
    // The output may be null when only the answer is wanted.
    EXPECT_TRUE(IntersectFragments(nullptr, R(0, 0, 0, 6), R(0, 3, 0, 10)));
}

// The pieces come back in document order, not argument order: 3 to 9 against 0 to 2 yields 0 to 2
// first. Touching ranges stay two pieces, a shared edge leaves one, and an empty range adds none.
TEST_F(Formats, SymmetricDifferenceYieldsWhatOneRangeAloneCovers) {
    struct Case {
        TDocRange a, b;
        int count;
        TDocRange first, second;
    } cases[] = {
        {R(0, 0, 0, 10), R(0, 3, 0, 6), 2, R(0, 0, 0, 3), R(0, 6, 0, 10)},
        {R(0, 0, 0, 6), R(0, 3, 0, 10), 2, R(0, 0, 0, 3), R(0, 6, 0, 10)},
        {R(0, 0, 0, 4), R(0, 4, 0, 9), 2, R(0, 0, 0, 4), R(0, 4, 0, 9)},
        {R(0, 3, 0, 9), R(0, 0, 0, 2), 2, R(0, 0, 0, 2), R(0, 3, 0, 9)},
        {R(0, 0, 0, 9), R(0, 4, 0, 9), 1, R(0, 0, 0, 4), {}},
        {R(0, 0, 0, 9), R(0, 0, 0, 4), 1, R(0, 4, 0, 9), {}},
        {R(0, 0, 0, 4), R(0, 0, 0, 9), 1, R(0, 4, 0, 9), {}},
        {R(2, 1, 3, 0), R(2, 1, 3, 0), 0, {}, {}},
        {R(0, 5, 0, 5), R(1, 0, 1, 2), 1, R(1, 0, 1, 2), {}},
        {R(0, 5, 0, 5), R(1, 0, 1, 0), 0, {}, {}},
    };
    for (const Case& c : cases) {
        TDocRange a{}, b{};
        ASSERT_EQ(FragmentsSymmetricDifference(a, b, c.a, c.b), c.count);
        // Only as many outputs as the returned count are compared.
        if (c.count >= 1) {
            EXPECT_TRUE(SameFragments(a, c.first));
        }
        if (c.count == 2) {
            EXPECT_TRUE(SameFragments(b, c.second));
        }
    }
}

TEST_F(Formats, CharacterFormatOperationsTreatFontVariantsAsOneFace) {
    test::TTestFontManager fonts;
    // The two Arial entries have different indices and character sets but are one face; Times is
    // another face.
    int arial = fonts.Add("Arial", ANSI_CHARSET, 1);
    int arialCyr = fonts.Add("Arial", RUSSIAN_CHARSET, 1);
    int times = fonts.Add("Times New Roman", ANSI_CHARSET, 2);

    TCharFormat p = DefaultCharFormat, q = DefaultCharFormat;
    p[cfFont] = arialCyr;
    q[cfFont] = arial;
    EXPECT_TRUE(CharFormatsEqual(p, q));
    q[cfBold] = 1;
    EXPECT_FALSE(CharFormatsEqual(p, q));
    // The merge works into p: bold, 0 against 1, becomes undefined, while the equal size stays 24.
    MergeCharFormats(p, q);
    EXPECT_EQ(p[cfFont], arialCyr) << "variants of one face keep p's font";
    EXPECT_EQ(p[cfBold], UNDEFINED_VALUE);
    EXPECT_EQ(p[cfSize], 24);

    TCharFormat m = DefaultCharFormat;
    m[cfFont] = times;
    MergeCharFormats(m, q);
    EXPECT_EQ(m[cfFont], UNDEFINED_VALUE);

    TCharFormat u = DefaultCharFormat;
    u[cfSize] = UNDEFINED_VALUE;
    EXPECT_FALSE(CharFormatsEqual(u, DefaultCharFormat)) << "undefined against set is unequal";

    TCharFormat c = UndefinedCharFormat;
    c[cfBold] = 1;
    // Only undefined words are filled, so the bold set before survives and the size comes from the
    // defaults.
    CompleteCharFormat(c, DefaultCharFormat);
    EXPECT_EQ(c[cfBold], 1);
    EXPECT_EQ(c[cfSize], 24);
    TCharFormat undef = UndefinedCharFormat;
    CompleteCharFormat(undef, UndefinedCharFormat);
    EXPECT_EQ(undef, UndefinedCharFormat);

    TCharFormat s = DefaultCharFormat;
    s[cfFont] = arialCyr;
    s[cfItalic] = 1;
    TCharFormat base = DefaultCharFormat;
    base[cfFont] = arial;
    // A word equal to the base is taken out, and a variant of the base's face counts as equal.
    // Italic differs and stays.
    SubtractCharFormat(s, base);
    EXPECT_EQ(s[cfFont], UNDEFINED_VALUE);
    EXPECT_EQ(s[cfItalic], 1);
    EXPECT_EQ(s[cfSize], UNDEFINED_VALUE);
    TCharFormat s2 = DefaultCharFormat;
    s2[cfFont] = times;
    SubtractCharFormat(s2, base);
    EXPECT_EQ(s2[cfFont], times);
}

TEST_F(Formats, ParagraphFormatSubtractKeepsIndentsAndSpacingInPairs) {
    TParFormat base = DefaultParFormat;
    base[paLeftIndent] = 720;
    base[paFirstIndent] = 0;

    TParFormat p = base;
    p[paFirstIndent] = -360; // equal left indents, different first-line indents
    // The left indents are both 720, yet the word stays because the first-line indents differ,
    // -360 against 0. The pair is not symmetric: the next case drops an equal first-line indent
    // beside differing left indents.
    SubtractParFormat(p, base);
    EXPECT_EQ(p[paFirstIndent], -360);
    EXPECT_EQ(p[paLeftIndent], 720);
    EXPECT_EQ(p[paAlignment], UNDEFINED_VALUE);

    TParFormat q = base;
    q[paLeftIndent] = 1440; // both first-line indents 0: that word alone goes
    SubtractParFormat(q, base);
    EXPECT_EQ(q[paFirstIndent], UNDEFINED_VALUE);
    EXPECT_EQ(q[paLeftIndent], 1440);

    TParFormat s = base;
    // 240 means something else in the other mode, so the value may not be dropped while the mode
    // stays.
    s[paLineSpacingMultiple] = 0; // same value, other mode: both stay
    SubtractParFormat(s, base);
    EXPECT_EQ(s[paLineSpacing], 240);
    EXPECT_EQ(s[paLineSpacingMultiple], 0);

    TParFormat m = DefaultParFormat;
    m[paAlignment] = 3;
    MergeParFormats(m, DefaultParFormat);
    EXPECT_EQ(m[paAlignment], UNDEFINED_VALUE);
    EXPECT_EQ(m[paLineSpacing], 240);
    // The merge left the alignment undefined, 3 against 0, so completing fills it with the base's
    // 0.
    CompleteParFormat(m, base);
    EXPECT_EQ(m[paAlignment], 0);
}
