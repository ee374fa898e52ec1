#pragma once
// Dates and times: formatting by locale with Windows date and time pictures, the program's
// named formats, day stamps for settings and ISO 8601 for documents. Formatted texts are UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

namespace vel {

// Days since 30 December 1899 with the time of day as the fraction (local time).
using TDateTime = double;

struct TSystemTime {
    int32_t Year = 1899, Month = 12, Day = 30; // Month 1-12
    int32_t DayOfWeek = 6;                     // 0 Sunday
    int32_t Hour = 0, Minute = 0, Second = 0, Milliseconds = 0;
};

// False when the date or time does not exist.
bool EncodeDateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                    int32_t second, TDateTime& out);
TSystemTime DecodeDateTime(TDateTime value);

// Information types of GetLocaleString (the numbers of the system's locale information).
enum : uint32_t {
    LOCALE_SLANGUAGE = 0x0002,
    LOCALE_SDATE = 0x001D,
    LOCALE_STIME = 0x001E,
    LOCALE_SSHORTDATE = 0x001F,
    LOCALE_SLONGDATE = 0x0020,
    LOCALE_S1159 = 0x0028,
    LOCALE_S2359 = 0x0029,
    LOCALE_SDAYNAME1 = 0x002A,         // Monday; to 7 (Sunday) at 0x0030
    LOCALE_SABBREVDAYNAME1 = 0x0031,   // to 0x0037
    LOCALE_SMONTHNAME1 = 0x0038,       // to 0x0043
    LOCALE_SABBREVMONTHNAME1 = 0x0044, // to 0x004F
    LOCALE_STIMEFORMAT = 0x1003,
    LOCALE_IDEFAULTANSICODEPAGE = 0x1004,
};

// The locale's text for an information type; empty when the locale or the type is unknown.
std::string GetLocaleString(uint32_t localeId, uint32_t infoType);

// Replaces the named formats of the user's locale, as whole tokens outside apostrophes:
// "ddddd" short date, "dddddd" long date, "ttttt" time, "/" date separator, ":" time
// separator; "tt" in a replacement becomes "am/pm" (the AM/PM picture of field codes).
std::string ExpandNamedDateFormats(std::string_view picture);

// Splits off the time part: it starts at the first of H h m s t outside apostrophes and runs
// over H h m s t, blank, apostrophe, "." "/" ":" (and a whole "am/pm"). `datePicture` gets
// the picture with the time part replaced by `placeholder`. False when there is none.
bool SplitTimePicture(std::string_view picture, std::string_view placeholder,
                      std::string& datePicture, std::string& timePicture);
// French day numbers: every "d" with no letter beside it becomes "'~d'", and "~d" in the
// formatted text becomes the day, "1er" for the first.
std::string MarkFrenchDayNumber(std::string_view picture);
std::string InsertFrenchDayNumber(std::string_view text, int32_t day);

// Formats with a picture (empty: "ddddd") for a locale (LOCALE_USER_DEFAULT or a language
// id; an unknown one formats as the user's).
std::string FormatLocaleDateTime(std::string_view picture, uint32_t localeId, TDateTime value);
std::string FormatDateShort(TDateTime value);
std::string FormatDateTimeShort(TDateTime value);
std::string FormatDateTimeWithLocale(std::string_view picture, uint32_t localeId, TDateTime value);

// year * 365 + month * 31 + day: a day stamp kept in settings and editing records, not a day
// count. It grows within a year; across a year end it can step back by up to 38, which the
// stored stamps already hold, so the formula stays.
int32_t DateToDayNumber(TDateTime value);

// Accepts yyyy-mm-ddThh:mm:ss with optional fractions and the separators optional. A time
// ending in "Z" is UTC and is converted to local time; without it the time is taken as local.
bool Iso8601ToDateTime(std::string_view text, TDateTime& out);
// The local time converted to UTC, as "yyyy-mm-ddThh:mm:ssZ".
std::string DateTimeToIso8601(TDateTime value);

std::string TwoDigits(int32_t n);

} // namespace vel
