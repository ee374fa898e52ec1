/*
 * Checks conversions between numbers and the text a user types or reads, by running tables of
 * inputs against expected strings. Formatting turns scaled integers into decimals, and the parsers
 * go back from decimals, note symbols, letters and Roman numerals to digit text. Decimal parsing
 * depends on the user's default language, so the fixture saves that setting before a test and
 * restores it afterwards.
 */
#include "ui/ValidationText.h"

#include "platform/text/Locale.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

class ValidationText : public ::testing::Test {
protected:
    void SetUp() override { saved = UserDefaultLangId(); }
    void TearDown() override { SetUserDefaultLangId(saved); }
    uint32_t saved = 0;
};

// The integer is scaled by 10^digits and trailing zeros are dropped: 1250 with 2 digits is 12.50,
// shown as 12.5. INT32_MIN is included because its magnitude does not fit an int32.
TEST_F(ValidationText, FixedPointTexts) {
    struct Case {
        int32_t value, digits;
        const char* text;
    } cases[] = {{1250, 2, "12.5"},
                 {5, 2, "0.05"},
                 {1200, 2, "12"},
                 {0, 2, "0"},
                 {-1250, 2, "-12.5"},
                 {1200, 0, "1200"},
                 {INT32_MIN, 2, "-21474836.48"}};
    for (const Case& c : cases)
        EXPECT_EQ(FormatFixedPoint(c.value, c.digits, "."), c.text) << c.value;
    EXPECT_EQ(FormatFixedPoint(1250, 2, ","), "12,5");
}

TEST_F(ValidationText, TypedDecimals) {
    SetUserDefaultLangId(0x0409); // English: "." is the separator, "," the fallback
    struct Case {
        const char* text;
        int32_t digits;
        const char* fixed;
    } cases[] = {
        {"12.5", 2, "1250"}, {"12,5", 2, "1250"},  {"12", 2, "1200"}, {".5", 2, "050"},
        {"-.5", 2, "-050"},  {"1.2345", 2, "123"}, {"pt", 2, ""},     {"12.5", 0, "12.5"},
        {"1x", 2, "1x00"}, // what is left makes the caller's conversion fail
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecimalTextToFixedPoint(c.text, c.digits), c.fixed) << c.text;
    // In German the comma is the separator and a point is no decimal mark before it.
    SetUserDefaultLangId(0x0407);
    // Only the comma goes; the point stays in the text.
    EXPECT_EQ(DecimalTextToFixedPoint("1.000,5", 1), "1.0005");
    EXPECT_EQ(DecimalTextToFixedPoint("12,5", 2), "1250");
}

// Repeating adds a full round: ** is 4 + 1 = 5, AA is 26 + 1 = 27. Mixed characters such as AB
// give empty text.
TEST_F(ValidationText, NumberingStyles) {
    struct Case {
        std::string (*parse)(std::string_view);
        const char* text;
        const char* value;
    } cases[] = {
        {NoteSymbolsValueText, "*", "1"},      {NoteSymbolsValueText, "\u00A7", "4"},
        {NoteSymbolsValueText, "**", "5"},     {NoteSymbolsValueText, "\u2020\u2020", "6"},
        {NoteSymbolsValueText, "*\u2020", ""}, {LettersValueText, "A", "1"},
        {LettersValueText, "z", "26"},         {LettersValueText, "AA", "27"},
        {LettersValueText, "AB", ""},          {RomanValueText, "xiv", "14"},
        {RomanValueText, "MCM", "1900"},       {RomanValueText, "12", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.parse(c.text), c.value) << c.text;
    int32_t v = 0;
    EXPECT_TRUE(TextToInt32("-42", v));
    EXPECT_EQ(v, -42);
    EXPECT_TRUE(TextToInt32("+7", v));
    EXPECT_FALSE(TextToInt32("+-7", v));
    EXPECT_FALSE(TextToInt32("4 2", v));
    EXPECT_FALSE(TextToInt32("99999999999", v));
}

} // namespace
} // namespace vel
