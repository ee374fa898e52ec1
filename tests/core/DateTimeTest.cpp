/*
 * Checks the conversions between TDateTime values, calendar fields, locale pictures and ISO 8601
 * text. A value counts days from 30 December 1899, with the time as the fraction. The user
 * language and the TZ variable are process-wide and steer the results, so the fixture saves both,
 * fixes the language and restores them afterwards. The ISO tests choose their time zone before
 * they convert anything.
 */
#include "core/DateTime.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

#include "core/Languages.h"
#include "platform/text/Locale.h"

namespace vel {
namespace {

// The start value 0 is itself a valid date, so a failed encoding shows up through the EXPECT_TRUE
// and not through the result.
TDateTime Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    TDateTime v = 0;
    EXPECT_TRUE(EncodeDateTime(y, mo, d, h, mi, s, v));
    return v;
}

class DateTime : public ::testing::Test {
protected:
    void SetUp() override {
        oldLang = UserDefaultLangId();
        SetUserDefaultLangId(0x0409);
        const char* tz = std::getenv("TZ");
        // The text is copied because a later setenv may invalidate the pointer from getenv. hadTz
        // tells an unset variable from an empty one, so that TearDown can remove it again.
        oldTz = tz ? tz : "";
        hadTz = tz != nullptr;
    }
    void TearDown() override {
        SetUserDefaultLangId(oldLang);
        if (hadTz)
            setenv("TZ", oldTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static void UseTimeZone(const char* tz) {
        setenv("TZ", tz, 1);
        // setenv changes just the variable; tzset makes the C library take up the new zone.
        tzset();
    }
    std::string oldTz;
    bool hadTz = false;
    uint32_t oldLang = 0;
};

TEST_F(DateTime, EncodesAndDecodesTheEpochAndWeekdays) {
    EXPECT_EQ(Make(1899, 12, 30), 0.0);
    // Two days after the epoch: 30 December is 0, 31 December is 1.
    EXPECT_EQ(Make(1900, 1, 1), 2.0);
    EXPECT_EQ(Make(2024, 3, 5), 45356.0);
    const TSystemTime t = DecodeDateTime(Make(2024, 3, 5, 9, 7, 2));
    EXPECT_EQ(t.Year, 2024);
    EXPECT_EQ(t.Month, 3);
    EXPECT_EQ(t.Day, 5);
    EXPECT_EQ(t.DayOfWeek, 2); // a Tuesday
    EXPECT_EQ(t.Hour, 9);
    EXPECT_EQ(t.Minute, 7);
    EXPECT_EQ(t.Second, 2);
    TDateTime v = 0;
    EXPECT_FALSE(EncodeDateTime(2023, 2, 29, 0, 0, 0, v));
    EXPECT_TRUE(EncodeDateTime(2024, 2, 29, 0, 0, 0, v));
}

TEST_F(DateTime, NamedFormatsAreExpandedOutsideQuotesOnly) {
    // A run of five d becomes the short date of the user's language; quoted text, shorter runs and
    // capitals stay as they are.
    EXPECT_EQ(ExpandNamedDateFormats("'ddddd' ddddd"), "'ddddd' M/d/yyyy");
    EXPECT_EQ(ExpandNamedDateFormats("dddd DDDDD"), "dddd DDDDD");
    EXPECT_EQ(ExpandNamedDateFormats("ttttt"), "h:mm:ss am/pm");
    EXPECT_EQ(ExpandNamedDateFormats("d/M"), "d/M");
    SetUserDefaultLangId(0x0407);
    // The slash stands for the date separator, which is a dot in this language. In the line before
    // the switch it was replaced by an identical slash.
    EXPECT_EQ(ExpandNamedDateFormats("d/M ddddd"), "d.M dd.MM.yyyy");
}

TEST_F(DateTime, FormatsWithWindowsPictures) {
    // Month, day, hour, minute and second are all below 10, so pictures with and without a leading
    // zero give different text. An empty picture falls back to the short date.
    const TDateTime v = Make(2024, 3, 5, 9, 7, 2);
    struct Case {
        const char* picture;
        uint32_t locale;
        const char* text;
    } cases[] = {
        {"", LOCALE_USER_DEFAULT, "3/5/2024"},
        {"ddddd ttttt", LOCALE_USER_DEFAULT, "3/5/2024 9:07:02 am"},
        {"dddddd", 0x0409, "Tuesday, March 5, 2024"},
        {"dd.MM.yy", 0x0409, "05.03.24"},
        {"hh:mm", 0x0409, "09:07"},
        {"HH:mm:ss tt", 0x0409, "09:07:02 AM"},
        {"'Date: 'd MMM yyyy", 0x0409, "Date: 5 Mar 2024"},
        {"dddd d MMMM", 0x0407, "Dienstag 5 M\xC3\xA4rz"},
        {"d MMMM", 0x0419, "5 \xD0\xBC\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0"}, // genitive
        {"MMMM", 0x0419, "\xD0\xBC\xD0\xB0\xD1\x80\xD1\x82"},
        {"dd/MM/yyyy", 0x7777, "05/03/2024"}, // unknown locale: the user's
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatLocaleDateTime(c.picture, c.locale, v), c.text) << c.picture;
    EXPECT_EQ(FormatDateShort(v), "3/5/2024");
    EXPECT_EQ(FormatDateTimeShort(Make(2024, 3, 5, 21, 0, 0)), "3/5/2024 9:00:00 pm");
}

TEST_F(DateTime, FrenchFirstOfTheMonthIsPremier) {
    const TDateTime may1 = Make(2024, 5, 1);
    // A single d on the first of the month turns into "1er"; dd keeps "01", and other days stay
    // plain numbers.
    EXPECT_EQ(FormatLocaleDateTime("d MMMM yyyy", 0x040C, may1), "1er mai 2024");
    EXPECT_EQ(FormatLocaleDateTime("dd MMMM yyyy", 0x040C, may1), "01 mai 2024");
    EXPECT_EQ(FormatLocaleDateTime("d MMMM yyyy", 0x040C, Make(2024, 5, 2)), "2 mai 2024");
    SetUserDefaultLangId(0x040C);
    EXPECT_EQ(FormatLocaleDateTime("d MMMM", LOCALE_USER_DEFAULT, may1), "1er mai");
    // The single d is put into quotes behind a tilde, so it passes through formatting as literal
    // text. The quoted d and the dd are left alone.
    EXPECT_EQ(MarkFrenchDayNumber("d MMMM 'd' dd"), "'~d' MMMM 'd' dd");
}

// "t" is the first character of the AM/PM designator, never its first byte.
TEST_F(DateTime, ShortDesignatorIsOneWholeCharacter) {
    const TDateTime morning = Make(2024, 3, 5, 9, 0, 0);
    for (uint32_t lang : {0x0411u, 0x0804u, 0x0412u, 0x0401u, 0x0409u}) {
        const std::string full = FormatLocaleDateTime("tt", lang, morning);
        const std::string one = FormatLocaleDateTime("t", lang, morning);
        ASSERT_FALSE(full.empty()) << lang;
        // The text must be one UTF-16 unit and survive the trip back to UTF-8, which a sequence
        // cut in the middle would not. The last comparison shows that it begins the full
        // designator.
        const std::u16string wide = Utf8ToWide(one);
        EXPECT_EQ(wide.size(), 1u) << lang;
        EXPECT_EQ(WideToUtf8(wide), one) << lang; // valid UTF-8
        EXPECT_EQ(full.compare(0, one.size(), one), 0) << lang;
    }
}

// The pictures count days and years in the Gregorian calendar, so the month names must be
// Gregorian too, also where the locale's own calendar is another one.
TEST_F(DateTime, MonthNamesAreGregorianInEveryLocale) {
    const TDateTime may1 = Make(2024, 5, 1);
    // Arabic (Saudi Arabia) names May "مايو".
    EXPECT_EQ(FormatLocaleDateTime("d MMMM yyyy", 0x0401, may1),
              "1 \xD9\x85\xD8\xA7\xD9\x8A\xD9\x88 2024");
    // Month names are numbered on from LOCALE_SMONTHNAME1, so an offset of 4 is May.
    EXPECT_EQ(GetLocaleString(0x0401, LOCALE_SMONTHNAME1 + 4), "\xD9\x85\xD8\xA7\xD9\x8A\xD9\x88");
}

TEST_F(DateTime, TimePartIsSplitOff) {
    std::string date, time;
    EXPECT_TRUE(SplitTimePicture("dd/MM HH:mm:ss 'x'", "#", date, time));
    EXPECT_EQ(date, "dd/MM #x'");
    EXPECT_EQ(time, "HH:mm:ss '");
    // Letters inside quotes do not count as a time. The result is false, and the date part
    // receives the whole picture.
    EXPECT_FALSE(SplitTimePicture("'hh' dd", "#", date, time));
    EXPECT_EQ(date, "'hh' dd");
    // hh counts in twelve hours, so 14:30 prints as 02:30.
    EXPECT_EQ(FormatLocaleDateTime("hh:mm", 0x0409, Make(2024, 3, 5, 14, 30)), "02:30");
}

TEST_F(DateTime, LocaleStrings) {
    EXPECT_EQ(GetLocaleString(0x0409, LOCALE_SDAYNAME1), "Monday");
    // Day names run from Monday, so Sunday has offset 6.
    EXPECT_EQ(GetLocaleString(0x0409, LOCALE_SDAYNAME1 + 6), "Sunday");
    EXPECT_EQ(GetLocaleString(0x0409, LOCALE_SMONTHNAME1 + 11), "December");
    EXPECT_EQ(GetLocaleString(0x0407, LOCALE_SABBREVMONTHNAME1), "Jan.");
    EXPECT_EQ(GetLocaleString(0x0407, LOCALE_SDATE), ".");
    EXPECT_EQ(GetLocaleString(0x0409, LOCALE_STIME), ":");
    EXPECT_EQ(GetLocaleString(0x0419, LOCALE_IDEFAULTANSICODEPAGE), "1251");
    // An unknown locale or an unknown item gives an empty string.
    EXPECT_EQ(GetLocaleString(0x7777, LOCALE_SSHORTDATE), "");
    EXPECT_EQ(GetLocaleString(0x0409, 0xFFFF), "");
}

TEST_F(DateTime, DayNumberGrowsWithTheDate) {
    EXPECT_LT(DateToDayNumber(Make(2024, 1, 31)), DateToDayNumber(Make(2024, 2, 1)));
    EXPECT_LT(DateToDayNumber(Make(2023, 6, 30)), DateToDayNumber(Make(2024, 6, 30)));
    // This is no true day count: each month weighs 31. On top of the same year term, 31 January
    // gives 31 + 31 = 62 and 1 February gives 62 + 1 = 63.
    EXPECT_EQ(DateToDayNumber(Make(2024, 2, 1)), 2024 * 365 + 2 * 31 + 1);
}

TEST_F(DateTime, Iso8601IsWrittenInUtcAndReadBackToLocal) {
    UseTimeZone("UTC0");
    EXPECT_EQ(DateTimeToIso8601(Make(2024, 3, 5, 9, 7, 2)), "2024-03-05T09:07:02Z");
    // In a POSIX zone rule the sign is reversed, so CET-1 is one hour ahead of UTC; summer time
    // makes it two, from the last Sunday in March to the last in October. 09:07 in March becomes
    // 08:07, and 01:00 on 1 July falls back to 23:00 on 30 June.
    UseTimeZone("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(DateTimeToIso8601(Make(2024, 3, 5, 9, 7, 2)), "2024-03-05T08:07:02Z");
    EXPECT_EQ(DateTimeToIso8601(Make(2024, 7, 1, 1, 0, 0)), "2024-06-30T23:00:00Z");
    TDateTime v = 0;
    ASSERT_TRUE(Iso8601ToDateTime("2024-06-30T23:00:00Z", v));
    EXPECT_EQ(v, Make(2024, 7, 1, 1, 0, 0));
    // Without "Z" the time is already local.
    ASSERT_TRUE(Iso8601ToDateTime("20240501T101530", v));
    EXPECT_EQ(v, Make(2024, 5, 1, 10, 15, 30));
    const TDateTime local = Make(2024, 11, 20, 17, 45, 9);
    ASSERT_TRUE(Iso8601ToDateTime(DateTimeToIso8601(local), v));
    EXPECT_EQ(v, local);
}

TEST_F(DateTime, Iso8601ReaderRefusesWhatIsNotADateTime) {
    UseTimeZone("UTC0");
    // The forms with and without separators pass, as does a fraction that has digits. Missing
    // seconds, 30 February, hour 25 and a letter among the digits are refused.
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"2024-05-01T10:15:30Z", true},
        {"20240501T101530", true},
        {"2024-05-01T10:15:30.123Z", true},
        {"2024-05-01", false},
        {"2024-05-01T10:15", false},
        {"2024-02-30T00:00:00Z", false},
        {"2024-05-01T10:15:30+02:00", false},
        // An offset after a fraction is refused too, never dropped with the fraction.
        {"2024-01-01T00:00:00.5+01:00", false},
        {"2024-01-01T00:00:00.5-01:00", false},
        {"2024-01-01T00:00:00.5Z", true},
        {"2024-01-01T00:00:00.Z", false},
        {"2024-05-01T25:00:00", false},
        {"", false},
        {"T", false},
        {"2024-0a-01T10:15:30", false},
    };
    for (const Case& c : cases) {
        TDateTime v = -1;
        EXPECT_EQ(Iso8601ToDateTime(c.text, v), c.ok) << c.text;
    }
    EXPECT_EQ(TwoDigits(7), "07");
    EXPECT_EQ(TwoDigits(12), "12");
}

} // namespace
} // namespace vel
