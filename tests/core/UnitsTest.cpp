/*
 * Checks the conversions between twips and the units shown to the user, the lookups for page
 * sizes, highlight colours and style names, and the scaling used by the layout. The measurement
 * unit and the user's language are process-wide settings that the formatting reads, so the fixture
 * saves both before a test and puts them back afterwards. Tests choose a unit with
 * SetMeasurementUnit and then call the conversions, which take no unit of their own.
 */
#include "core/Units.h"

#include "core/Settings.h"
#include "platform/text/Locale.h"

#include <gtest/gtest.h>

using namespace vel;

namespace {

class Units : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = Options().General.Measurements;
        savedLang_ = UserDefaultLangId();
        // Fixes the language, so that texts with a decimal point do not depend on the machine
        // running the tests.
        SetUserDefaultLangId(0x0409);
    }
    void TearDown() override {
        Options().General.Measurements = saved_;
        SetUserDefaultLangId(savedLang_);
    }

private:
    uint8_t saved_ = 0;
    uint32_t savedLang_ = 0;
};

} // namespace

// An inch is 1440 twips. 567 twips are 28.35 points, shown as "28 pt", and 2.3625 picas, shown as
// "2.36 pi": points and millimetres are whole numbers here, while picas and centimetres may keep
// two decimals. Unit 7 is unknown and reads as millimetres.
TEST_F(Units, MeasurementTextsInEveryUnit) {
    struct Case {
        int32_t unit, twips;
        const char* text;
    } cases[] = {
        {muCm, 1440, "2.54 cm"}, {muInch, 1440, "1\""},    {muPoint, 1440, "72 pt"},
        {muPica, 1440, "6 pi"},  {muMm, 1440, "25 mm"},    {muCm, 567, "1 cm"},
        {muPoint, 567, "28 pt"}, {muPica, 567, "2.36 pi"}, {7, 1440, "25 mm"},
    };
    for (const Case& c : cases) {
        SetMeasurementUnit(c.unit);
        EXPECT_EQ(FormatMeasurement(c.twips), c.text) << c.unit << " " << c.twips;
    }
}

TEST_F(Units, MeasurementTextsUseTheLocaleDecimalSeparator) {
    SetUserDefaultLangId(0x0407); // German writes a decimal comma
    SetMeasurementUnit(muCm);
    EXPECT_EQ(FormatMeasurement(1440), "2,54 cm");
    SetMeasurementUnit(muPica);
    EXPECT_EQ(FormatMeasurement(567), "2,36 pi");
}

// The unit is the "Measurements" option itself: loading or changing the options changes it.
TEST_F(Units, UnitIsTheMeasurementsOption) {
    Options().General.Measurements = muInch;
    EXPECT_STREQ(GetUnitSuffix(), "\"");
    SetMeasurementUnit(muPoint);
    EXPECT_EQ(Options().General.Measurements, muPoint);
    SetMeasurementUnit(300); // past the option's byte: millimetres, as unknown values read
    EXPECT_STREQ(GetUnitSuffix(), " mm");
}

// Unit values are rounded, so the way back may miss by up to 15 twips, about a quarter of a
// millimetre.
TEST_F(Units, UnitValuesRoundTripThroughTwips) {
    for (int32_t unit = muCm; unit <= muMm; ++unit) {
        SetMeasurementUnit(unit);
        for (int32_t twips : {0, 720, 1440, 12240, -360})
            EXPECT_NEAR(UnitValueToTwips(TwipsToUnitValue(twips)), twips, 15) << unit;
    }
    // 567 twips are 28.35 points or 2835 hundredths, which becomes 2840 in steps of ten.
    EXPECT_EQ(TwipsToCentiPoints(567), 2840) << "steps of ten";
    EXPECT_EQ(TwipsToHundredthsMm(567), 1000);
    EXPECT_EQ(TwipsToPixels96(1440), 96);
    EXPECT_EQ(MulDiv(3, 1, 2), 2) << "MulDiv rounds halves away from zero";
    EXPECT_EQ(MulDiv(-3, 1, 2), -2);
    // A zero divisor gives -1 instead of a crash, so -1 alone does not prove a real quotient.
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

// Lengths at the ends of the range keep their sign in every unit: the units counted in steps
// of ten stop at the end of the range instead of wrapping round.
TEST_F(Units, LengthsAtTheEndsOfTheRangeKeepTheirSign) {
    for (int32_t unit = muCm; unit <= muMm; ++unit) {
        SetMeasurementUnit(unit);
        for (const int32_t twips : {INT32_MAX, INT32_MAX / 2, INT32_MIN + 1, INT32_MIN / 2}) {
            const int32_t value = TwipsToUnitValue(twips);
            EXPECT_EQ(value > 0, twips > 0) << unit << " " << twips << " " << value;
        }
    }
    // A twip is five hundredths of a point, so the true result would be five times too large for
    // the type.
    EXPECT_EQ(TwipsToCentiPoints(INT32_MAX), INT32_MAX);
    EXPECT_EQ(TwipsToCentiPoints(INT32_MIN + 1), INT32_MIN);
    EXPECT_EQ(TwipsToHundredthsMm(INT32_MAX), INT32_MAX);
    // and so do lengths scaled for the layout and back
    const TDocScaling z400{true, 400, 10};
    // Under z400 both calls enlarge the length: DocScaleX by four, and DocUnscaleY by ten, since
    // it undoes a scale of 10 per cent.
    for (const int32_t length : {INT32_MAX, INT32_MAX / 3, INT32_MIN, INT32_MIN / 3}) {
        for (const TDocScaling* scaling : {static_cast<const TDocScaling*>(nullptr), &z400}) {
            EXPECT_EQ(DocScaleX(length, scaling) > 0, length > 0) << length;
            EXPECT_EQ(DocUnscaleY(length, scaling) > 0, length > 0) << length;
        }
    }
}

TEST_F(Units, PageSizesMatchWithinTwentyTwipsEitherWayRound) {
    // Height and width may be swapped, and 12260 by 15820 is off by exactly 20 on both sides,
    // which still matches. At 12270 the width is 30 off and index 0 is no longer given.
    EXPECT_EQ(FindPageSizeIndex(15840, 12240), 0);
    EXPECT_EQ(FindPageSizeIndex(12260, 15820), 0);
    EXPECT_EQ(FindPageSizeIndex(12270, 15840), 35);
    EXPECT_EQ(PageSizeToPaperCode(12240, 15840), 1);
    EXPECT_EQ(PageSizeToPaperCode(12270, 15840), 0);
    EXPECT_EQ(FindEnvelopeSizeIndex(12240, 15840), -1);
}

TEST_F(Units, HighlightColoursByNearestDistance) {
    const uint32_t reddish = 250 | (5 << 8) | (5u << 16);
    // Red sits in the low byte. The second argument is a colour to avoid, and 0x80000000 leaves
    // red available.
    EXPECT_EQ(ColorToHighlightIndex(reddish, 0x80000000u), 6);
    EXPECT_EQ(ColorToHighlightIndex(reddish, 0x0000FF), 13) << "red excluded";
    EXPECT_EQ(ColorToHighlightIndex(0x0000FF, 0x0000FF), 6) << "the colour itself may be red";
    EXPECT_EQ(ColorToHighlightIndex(0xFF000000u, 0x80000000u), 0);
    EXPECT_FALSE(IsNotHighlightColor(0x00C0C0C0));
    EXPECT_TRUE(IsNotHighlightColor(0xFF000000u));
    EXPECT_EQ(UnderlineKindIndex(55), 17);
    EXPECT_EQ(UnderlineKindIndex(5), -1);
}

TEST_F(Units, LayoutScalingRoundsHalvesUpAndMirrorsNegatives) {
    TDocScaling z150{true, 150, 150}, z200{true, 200, 200}, plain{false, 150, 150};
    // Without a zoomed scaling, lengths are counted in eighths, so 3 becomes 24 and 12 eighths,
    // being 1.5, round up to 2.
    EXPECT_EQ(DocScaleX(3, nullptr), 24);
    EXPECT_EQ(DocScaleX(3, &plain), 24) << "outside a zoomed pass the zoom does not count";
    EXPECT_EQ(DocUnscaleX(11, nullptr), 1);
    EXPECT_EQ(DocUnscaleX(12, nullptr), 2);
    // 3 at 150 per cent is 4.5 and rounds up to 5; on the way back 5 / 1.5 is 3.33 and gives 3
    // again.
    EXPECT_EQ(DocScaleX(3, &z150), 5);
    EXPECT_EQ(DocUnscaleX(5, &z150), 3);
    EXPECT_EQ(DocUnscaleX(3, &z200), 2);
    EXPECT_EQ(DocUnscaleX(1, &z200), 1);
    EXPECT_EQ(RoundEighths(11), 1);
    EXPECT_EQ(RoundEighths(12), 2);
    // -1 goes to -15, not -8, yet unscaling returns it to -1. The rule to keep is the exact round
    // trip, which the loop below checks on both sides of zero.
    EXPECT_EQ(DocScaleX(-1, nullptr), -15);
    EXPECT_EQ(DocUnscaleX(-15, nullptr), -1);
    for (int32_t a = -50; a <= 50; ++a) {
        EXPECT_EQ(DocUnscaleX(DocScaleX(a, nullptr), nullptr), a);
        EXPECT_EQ(DocUnscaleY(DocScaleY(a, &z150), &z150), a);
    }
    // The first percentage is horizontal, the second vertical.
    TDocScaling mixed{true, 200, 50};
    EXPECT_EQ(DocScaleX(10, &mixed), 20);
    EXPECT_EQ(DocScaleY(10, &mixed), 5);
}

TEST_F(Units, FrenchStyleNamesTranslateToEnglish) {
    // Case is ignored in the lookup, and an unknown name gives an empty string.
    EXPECT_EQ(TranslateStyleName("NORMAL"), "Normal");
    EXPECT_EQ(TranslateStyleName("titre 2"), "Heading 2");
    EXPECT_EQ(TranslateStyleName("no such style"), "");
}
