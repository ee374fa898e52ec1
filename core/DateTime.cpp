/*
 * Converts between day-count date-times, calendar fields, locale pictures and ISO 8601 text.
 * EncodeDateTime and DecodeDateTime meet at a day number counted from 1 January 1970, shifted by
 * EpochDays. FormatLocaleDateTime decodes the value, expands the named formats, splits the time
 * part off the picture and formats the two parts separately; a marker left in the date text shows
 * where the time goes back in. The user's locale data is one static copy in UserDateData, reloaded
 * when the user's language id changes.
 */
#include "core/DateTime.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>

#include "platform/text/Locale.h"

namespace vel {

namespace {

// Days from 1 March of year 0 in the proleptic Gregorian calendar to a date, and back.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Years are taken to begin in March, so January and February belong to the year before and a
    // leap day comes last, where it shifts no later month.
    y -= m <= 2;
    // Division truncates towards zero, so a negative year is first lowered by 399: year -1 gives
    // era -1, not 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // With March as month 0, (153 * month + 2) / 5 is the number of days before the month: 0 for
    // March, 31 for April, 61 for May.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Reverses DaysFromCivil. Day -25569 becomes 693899, which is era 4, day 109511 of the era, year
// 299, day 304 of that year and month 9 from March: 30 December 1899.
void CivilFromDays(int64_t z, int32_t& y, int32_t& m, int32_t& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The corrections take out the leap days passed, so that dividing by 365 gives whole years.
    // The last one counts only on day 146096, the era's final day, which would otherwise fall into
    // year 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int32_t>(yoe + era * 400 + (m <= 2));
}

// The date-time epoch, 30 December 1899, in days since 1 January 1970.
const int64_t EpochDays = DaysFromCivil(1899, 12, 30);

bool IsLeap(int32_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// `m` must be 1 to 12, since it indexes the table.
int32_t DaysInMonth(int32_t y, int32_t m) {
    static const int32_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// `i` must be below s.size(). The result is at least 1, which keeps the loops that step by it
// moving.
size_t RunLength(std::string_view s, size_t i) {
    size_t n = 1;
    while (i + n < s.size() && s[i + n] == s[i])
        ++n;
    return n;
}

// Copies a quoted literal starting at the apostrophe at s[i]; "''" inside gives an apostrophe.
size_t CopyQuoted(std::string_view s, size_t i, std::string& out) {
    ++i;
    while (i < s.size()) {
        if (s[i] == '\'') {
            if (i + 1 < s.size() && s[i + 1] == '\'') {
                out += '\'';
                i += 2;
                continue;
            }
            return i + 1;
        }
        out += s[i++];
    }
    // An unclosed literal runs to the end, and the index returned then ends the caller's loop.
    return i;
}

bool StartsWithAmPm(std::string_view s, size_t i) {
    if (i + 5 > s.size()) return false;
    std::string w(s.substr(i, 5));
    // Setting bit 0x20 lowers ASCII capitals and leaves "/" (0x2F) as it is, so "AM/PM" matches in
    // any mix of case.
    for (char& c : w)
        c = static_cast<char>(c | 0x20);
    return w == "am/pm";
}

// True when the picture holds a day number (d or dd), which makes MMMM the genitive form.
bool HasDayNumber(std::string_view picture) {
    for (size_t i = 0; i < picture.size();) {
        // Literals are skipped by the function that copies them when formatting, so a d inside
        // apostrophes does not count.
        if (picture[i] == '\'') {
            std::string skip;
            i = CopyQuoted(picture, i, skip);
            continue;
        }
        const size_t n = RunLength(picture, i);
        if (picture[i] == 'd' && n <= 2) return true;
        i += n;
    }
    return false;
}

// Takes the picture run by run: the letter picks the field, the run's length its form. Other
// characters, time letters included, are copied. Month and DayOfWeek index the name tables, so
// they must be in the ranges DecodeDateTime gives.
std::string FormatDatePicture(std::string_view picture, const TSystemTime& t,
                              const TLocaleDateData& data) {
    const bool genitive = HasDayNumber(picture);
    std::string out;
    size_t i = 0;
    while (i < picture.size()) {
        const char c = picture[i];
        if (c == '\'') {
            i = CopyQuoted(picture, i, out);
            continue;
        }
        const size_t n = RunLength(picture, i);
        switch (c) {
        case 'd':
            if (n == 1)
                out += std::to_string(t.Day);
            else if (n == 2)
                out += TwoDigits(t.Day);
            else if (n == 3)
                out += data.AbbrevDayNames[t.DayOfWeek];
            else
                out += data.DayNames[t.DayOfWeek];
            break;
        case 'M':
            if (n == 1)
                out += std::to_string(t.Month);
            else if (n == 2)
                out += TwoDigits(t.Month);
            else if (n == 3)
                out += data.AbbrevMonthNames[t.Month - 1];
            else
                out += (genitive ? data.GenitiveMonthNames : data.MonthNames)[t.Month - 1];
            break;
        case 'y':
            // The year 2005 gives "5" for y and "05" for yy; a longer run gives all of it.
            if (n == 1)
                out += std::to_string(t.Year % 100);
            else if (n == 2)
                out += TwoDigits(t.Year % 100);
            else
                out += std::to_string(t.Year);
            break;
        case 'g':
            out += t.Year > 0 ? "A.D." : "B.C.";
            break;
        default:
            out.append(n, c);
            break;
        }
        i += n;
    }
    return out;
}

// The first character of a UTF-8 text, whole (the AM/PM marks of many languages are
// written with characters of two or three bytes).
std::string FirstCharacter(const std::string& text) {
    // Bytes of the form 10xxxxxx continue a character, so the scan stops at the next leading byte.
    // An empty mark gives an empty text.
    size_t n = text.empty() ? 0 : 1;
    while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        ++n;
    return text.substr(0, n);
}

std::string FormatTimePicture(std::string_view picture, const TSystemTime& t,
                              const TLocaleDateData& data) {
    const std::string& designator = t.Hour < 12 ? data.AM : data.PM;
    // On the twelve-hour clock 0 and 12 both read 12, and 13 reads 1.
    const int32_t hour12 = t.Hour % 12 == 0 ? 12 : t.Hour % 12;
    std::string out;
    size_t i = 0;
    while (i < picture.size()) {
        const char c = picture[i];
        if (c == '\'') {
            i = CopyQuoted(picture, i, out);
            continue;
        }
        // Tested before a run is taken, or each m of "am/pm" would print as minutes.
        if (StartsWithAmPm(picture, i)) {
            // The AM/PM picture of field codes, in the case it is written in.
            std::string d = designator;
            if (picture[i] == 'a')
                for (char& ch : d)
                    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            out += d;
            i += 5;
            continue;
        }
        const size_t n = RunLength(picture, i);
        switch (c) {
        case 'h':
            out += n == 1 ? std::to_string(hour12) : TwoDigits(hour12);
            break;
        case 'H':
            out += n == 1 ? std::to_string(t.Hour) : TwoDigits(t.Hour);
            break;
        case 'm':
            out += n == 1 ? std::to_string(t.Minute) : TwoDigits(t.Minute);
            break;
        case 's':
            out += n == 1 ? std::to_string(t.Second) : TwoDigits(t.Second);
            break;
        case 't':
            out += n == 1 ? FirstCharacter(designator) : designator;
            break;
        default:
            out.append(n, c);
            break;
        }
        i += n;
    }
    return out;
}

// The reference leads to the shared copy, whose contents change when a later call finds another
// language id.
const TLocaleDateData& UserDateData() {
    static TLocaleDateData data;
    static uint32_t loadedFor = 0;
    const uint32_t id = UserDefaultLangId();
    if (loadedFor != id) {
        if (!GetLocaleDateData(id, data)) GetLocaleDateData(0x0409, data);
        // Recorded after a fallback too, so an id without data is not looked up again on every
        // call.
        loadedFor = id;
    }
    return data;
}

std::string ReplaceTt(std::string text) {
    // The search goes on after the five characters just put in: "h:mm tt" becomes "h:mm am/pm".
    for (size_t p = text.find("tt"); p != std::string::npos; p = text.find("tt", p + 5))
        text.replace(p, 2, "am/pm");
    return text;
}

} // namespace

// The time is added as a positive fraction even before the epoch: 06:00 on 29 December 1899 is -1
// + 0.25 = -0.75. `out` is left alone on failure.
bool EncodeDateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                    int32_t second, TDateTime& out) {
    // The month is tested before DaysInMonth uses it as an index, so the order of these tests
    // matters.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59)
        return false;
    out = static_cast<double>(DaysFromCivil(year, month, day) - EpochDays) +
          (hour * 3600 + minute * 60 + second) / 86400.0;
    return true;
}

TSystemTime DecodeDateTime(TDateTime value) {
    TSystemTime t;
    // Values that are not finite, or more than three million days out, give the default fields:
    // midnight on 30 December 1899. This also keeps the integer conversions below in range.
    if (!std::isfinite(value) || std::fabs(value) > 3e6) return t;
    // Rounding down, not towards zero, matches EncodeDateTime: -0.75 gives day -1 and a quarter of
    // a day, 06:00.
    double days = std::floor(value);
    int64_t ms = std::llround((value - days) * 86400000.0);
    // Rounding to the millisecond can fill the day: 0.999999999999 gives 86400000 ms, which
    // becomes midnight of the next day.
    if (ms >= 86400000) {
        ms -= 86400000;
        days += 1;
    }
    const int64_t z = static_cast<int64_t>(days) + EpochDays;
    CivilFromDays(z, t.Year, t.Month, t.Day);
    // The remainder runs from -6 to 6, and adding 11 keeps it positive: day -25569 gives -5 + 11 =
    // 6, a Saturday.
    t.DayOfWeek = static_cast<int32_t>(((z % 7) + 11) % 7); // 1 January 1970 was a Thursday
    t.Hour = static_cast<int32_t>(ms / 3600000);
    t.Minute = static_cast<int32_t>(ms / 60000 % 60);
    t.Second = static_cast<int32_t>(ms / 1000 % 60);
    t.Milliseconds = static_cast<int32_t>(ms % 1000);
    return t;
}

std::string GetLocaleString(uint32_t localeId, uint32_t infoType) {
    // The language name and the code page are answered first because they do not need the date
    // data.
    if (infoType == LOCALE_SLANGUAGE) return LocaleLanguageDisplayName(localeId);
    if (infoType == LOCALE_IDEFAULTANSICODEPAGE) {
        if (!IsKnownLangId(localeId)) return {};
        return std::to_string(LocaleAnsiCodePage(localeId));
    }
    TLocaleDateData d;
    if (!GetLocaleDateData(localeId, d)) return {};
    switch (infoType) {
    case LOCALE_SDATE:
        return d.DateSeparator;
    case LOCALE_STIME:
        return d.TimeSeparator;
    case LOCALE_SSHORTDATE:
        return d.ShortDatePicture;
    case LOCALE_SLONGDATE:
        return d.LongDatePicture;
    case LOCALE_STIMEFORMAT:
        return d.TimePicture;
    case LOCALE_S1159:
        return d.AM;
    case LOCALE_S2359:
        return d.PM;
    default:
        break;
    }
    // Day names run from Monday; the data holds them from Sunday.
    if (infoType >= LOCALE_SDAYNAME1 && infoType < LOCALE_SDAYNAME1 + 7)
        return d.DayNames[(infoType - LOCALE_SDAYNAME1 + 1) % 7];
    if (infoType >= LOCALE_SABBREVDAYNAME1 && infoType < LOCALE_SABBREVDAYNAME1 + 7)
        return d.AbbrevDayNames[(infoType - LOCALE_SABBREVDAYNAME1 + 1) % 7];
    if (infoType >= LOCALE_SMONTHNAME1 && infoType < LOCALE_SMONTHNAME1 + 12)
        return d.MonthNames[infoType - LOCALE_SMONTHNAME1];
    if (infoType >= LOCALE_SABBREVMONTHNAME1 && infoType < LOCALE_SABBREVMONTHNAME1 + 12)
        return d.AbbrevMonthNames[infoType - LOCALE_SABBREVMONTHNAME1];
    return {};
}

std::string ExpandNamedDateFormats(std::string_view picture) {
    const TLocaleDateData& d = UserDateData();
    std::string out;
    bool literal = false;
    size_t i = 0;
    while (i < picture.size()) {
        const char c = picture[i];
        if (c == '\'') {
            // A doubled apostrophe switches the state twice, so what follows it is read as before.
            literal = !literal;
            out += c;
            ++i;
            continue;
        }
        if (literal) {
            out += c;
            ++i;
            continue;
        }
        // A token is a whole run of letters, alike or not, or one other character. "ddddd" with
        // another letter beside it is therefore left as written.
        size_t n = 1;
        if (IsLetter(c))
            while (i + n < picture.size() && IsLetter(picture[i + n]))
                ++n;
        const std::string_view token = picture.substr(i, n);
        i += n;
        // Replacements are not scanned again, so a "/" inside the user's short date picture stays
        // as it is.
        if (token == "ddddd")
            out += ReplaceTt(d.ShortDatePicture);
        else if (token == "dddddd")
            out += ReplaceTt(d.LongDatePicture);
        else if (token == "ttttt")
            out += ReplaceTt(d.TimePicture);
        else if (token == "/")
            out += ReplaceTt(d.DateSeparator.substr(0, 1));
        else if (token == ":")
            out += ReplaceTt(d.TimeSeparator.substr(0, 1));
        else
            out += token;
    }
    return out;
}

bool SplitTimePicture(std::string_view picture, std::string_view placeholder,
                      std::string& datePicture, std::string& timePicture) {
    auto starts = [](char c) { return c == 'H' || c == 'h' || c == 'm' || c == 's' || c == 't'; };
    bool quoted = false;
    size_t start = std::string_view::npos;
    // "am/pm" is looked for as a whole, since its a is not a time letter and would otherwise stay
    // behind in the date part.
    for (size_t i = 0; i < picture.size(); ++i) {
        if (picture[i] == '\'')
            quoted = !quoted;
        else if (!quoted && (starts(picture[i]) || StartsWithAmPm(picture, i))) {
            start = i;
            break;
        }
    }
    if (start == std::string_view::npos) {
        datePicture = std::string(picture);
        timePicture.clear();
        return false;
    }
    // Only the first time part is split off. "dd.MM.yyyy HH:mm" gives the time picture "HH:mm" and
    // the date picture "dd.MM.yyyy " followed by the placeholder.
    size_t end = start;
    while (end < picture.size()) {
        if (StartsWithAmPm(picture, end)) {
            end += 5;
            continue;
        }
        const char c = picture[end];
        if (!(starts(c) || c == ' ' || c == '\'' || c == '.' || c == '/' || c == ':')) break;
        ++end;
    }
    timePicture = std::string(picture.substr(start, end - start));
    datePicture = std::string(picture.substr(0, start)) + std::string(placeholder) +
                  std::string(picture.substr(end));
    return true;
}

// The apostrophes make FormatDatePicture copy "~d" unread: "d MMMM" becomes "'~d' MMMM", while dd
// and ddd stay, each d having a letter beside it.
std::string MarkFrenchDayNumber(std::string_view picture) {
    std::string out;
    bool quoted = false;
    for (size_t i = 0; i < picture.size(); ++i) {
        const char c = picture[i];
        if (c == '\'') quoted = !quoted;
        const bool alone = !quoted && c == 'd' && (i == 0 || !IsLetter(picture[i - 1])) &&
                           (i + 1 == picture.size() || !IsLetter(picture[i + 1]));
        out += alone ? std::string("'~d'") : std::string(1, c);
    }
    return out;
}

std::string InsertFrenchDayNumber(std::string_view text, int32_t day) {
    const std::string dayText = day == 1 ? "1er" : std::to_string(day);
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '~' && i + 1 < text.size() && text[i + 1] == 'd') {
            out += dayText;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string FormatLocaleDateTime(std::string_view picture, uint32_t localeId, TDateTime value) {
    const TSystemTime t = DecodeDateTime(value);
    // The named formats follow the user's locale even when `localeId` is another; that one
    // supplies the day and month names and the AM/PM marks.
    std::string expanded = ExpandNamedDateFormats(picture.empty() ? "ddddd" : picture);
    // A control character no picture holds marks where the time goes.
    std::string datePicture, timePicture;
    // The marker stands in apostrophes so that FormatDatePicture copies it as a literal.
    const bool hasTime = SplitTimePicture(expanded, "'\x01'", datePicture, timePicture);

    uint32_t id = localeId == LOCALE_USER_DEFAULT ? UserDefaultLangId() : localeId;
    TLocaleDateData data;
    if (!GetLocaleDateData(id, data)) {
        // The id changes along with the data, so that the French test below fits the user's
        // language.
        id = UserDefaultLangId();
        data = UserDateData();
    }
    // The low ten bits of a language id are the primary language, 12 for French, so 0x040C
    // (France) and 0x0C0C (Canada) both match.
    const bool french = (id & 0x3FF) == 12;
    if (french) datePicture = MarkFrenchDayNumber(datePicture);

    std::string text = FormatDatePicture(datePicture, t, data);
    // Done before the time goes in, so only the date text is searched for "~d".
    if (french) text = InsertFrenchDayNumber(text, t.Day);
    if (hasTime) {
        const size_t p = text.find('\x01');
        if (p != std::string::npos) text.replace(p, 1, FormatTimePicture(timePicture, t, data));
    }
    return text;
}

std::string FormatDateShort(TDateTime value) {
    return FormatLocaleDateTime("ddddd", LOCALE_USER_DEFAULT, value);
}

std::string FormatDateTimeShort(TDateTime value) {
    // With the pictures "M/d/yyyy" and "h:mm tt" this expands to "M/d/yyyy h:mm am/pm".
    return FormatLocaleDateTime("ddddd ttttt", LOCALE_USER_DEFAULT, value);
}

std::string FormatDateTimeWithLocale(std::string_view picture, uint32_t localeId, TDateTime value) {
    return FormatLocaleDateTime(picture, localeId, value);
}

// The time of day plays no part. 31 December 2023 gives 738395 + 372 + 31 = 738798, and so does 7
// January 2024 (738760 + 31 + 7), so equal stamps do not prove equal dates.
int32_t DateToDayNumber(TDateTime value) {
    const TSystemTime t = DecodeDateTime(value);
    return t.Year * 365 + t.Month * 31 + t.Day;
}

bool Iso8601ToDateTime(std::string_view text, TDateTime& out) {
    const bool utc = !text.empty() && text.back() == 'Z';
    if (utc) text.remove_suffix(1);
    // Fractions of seconds are ignored, but only digits may follow the point: a time-zone
    // offset after them is refused like one after the seconds, never dropped with them.
    const size_t point = text.find('.');
    if (point != std::string_view::npos) {
        const std::string_view fraction = text.substr(point + 1);
        if (fraction.empty() || !std::all_of(fraction.begin(), fraction.end(),
                                             [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        text = text.substr(0, point);
    }
    std::string s;
    // Separators are dropped wherever they stand. An offset such as "-05:00" after the seconds
    // leaves ten digits of time, which the length test below refuses.
    for (char c : text)
        if (c != ':' && c != '-') s += c;
    const size_t t = s.find('T');
    if (t == std::string::npos) return false;
    std::string date = s.substr(0, t);
    std::string time = s.substr(t + 1);
    auto digits = [](const std::string& v) {
        return std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // Fixed lengths and digits only: the substrings below exist and std::stoi always has a small
    // number to read.
    if (date.size() != 8 || time.size() != 6 || !digits(date) || !digits(time)) return false;
    int32_t y = std::stoi(date.substr(0, 4)), mo = std::stoi(date.substr(4, 2)),
            d = std::stoi(date.substr(6, 2));
    int32_t h = std::stoi(time.substr(0, 2)), mi = std::stoi(time.substr(2, 2)),
            se = std::stoi(time.substr(4, 2));
    TDateTime value = 0;
    // The fields are checked as written before an instant is computed from them.
    if (!EncodeDateTime(y, mo, d, h, mi, se, value)) return false;
    if (utc) {
        // The UTC instant as the local wall-clock time.
        const time_t instant =
            static_cast<time_t>((DaysFromCivil(y, mo, d)) * 86400 + h * 3600 + mi * 60 + se);
        std::tm local{};
        if (!localtime_r(&instant, &local)) return false;
        if (!EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                            local.tm_min, local.tm_sec, value))
            return false;
    }
    // Reached only on success; every refusal above leaves `out` as it was.
    out = value;
    return true;
}

std::string DateTimeToIso8601(TDateTime value) {
    TSystemTime t = DecodeDateTime(value);
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, hence the shifts here and back again
    // below.
    local.tm_year = t.Year - 1900;
    local.tm_mon = t.Month - 1;
    local.tm_mday = t.Day;
    local.tm_hour = t.Hour;
    local.tm_min = t.Minute;
    local.tm_sec = t.Second;
    // -1 leaves it to mktime to find out whether daylight saving time applies at that moment.
    local.tm_isdst = -1;
    const time_t instant = mktime(&local);
    std::tm utc{};
    if (instant != static_cast<time_t>(-1) && gmtime_r(&instant, &utc)) {
        t.Year = utc.tm_year + 1900;
        t.Month = utc.tm_mon + 1;
        t.Day = utc.tm_mday;
        t.Hour = utc.tm_hour;
        t.Minute = utc.tm_min;
        t.Second = utc.tm_sec;
    }
    // Milliseconds are dropped, not rounded into the seconds.
    return std::to_string(t.Year) + "-" + TwoDigits(t.Month) + "-" + TwoDigits(t.Day) + "T" +
           TwoDigits(t.Hour) + ":" + TwoDigits(t.Minute) + ":" + TwoDigits(t.Second) + "Z";
}

// Only 0 to 9 get a zero in front: 7 gives "07", while 123 keeps its three digits.
std::string TwoDigits(int32_t n) {
    return (n >= 0 && n < 10 ? "0" : "") + std::to_string(n);
}

} // namespace vel
