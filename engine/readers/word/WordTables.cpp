// Word constants and conversions (WordTables.h).

#include "engine/readers/word/WordTables.h"

#include "engine/model/Formats.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace vel {

namespace {

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Counting years from March puts the leap day last, so January and February belong to the year
    // before.
    y -= m <= 2;
    // Integer division truncates towards zero. Taking off 399 first rounds down, so yoe stays
    // within 0..399 for negative years too.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // March has month index 0 here and January 10, so 1 January gives (1530 + 2) / 5 = 306 days
    // after 1 March.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 era is 4 and doe is 135080: 584388 + 135080 - 719468 gives 0.
    return era * 146097 + doe - 719468;
}

// Undoes DaysFromCivil with the same March-based years and the same day shift, so the two must
// change together.
void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Leap days are taken out before the division by 365. Without the last term, day 146096 of an
    // era would give year 400 instead of 399.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Day 306 gives 1532 / 153 = 10, which the next lines turn into day 1 of month 1 in the
    // following calendar year.
    const int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = yoe + era * 400 + (m <= 2);
}

constexpr int64_t kEpochOffset = 25569; // days from 1899-12-30 to 1970-01-01

bool LeapYear(int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Local wall-clock time, with the time of day as the fraction: noon adds 0.5.
double Now() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    const int64_t days = DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return static_cast<double>(days + kEpochOffset) +
           (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
}

} // namespace

// Slots not set here stay 0, wsColumns among them, which ApplySection raises to 1. SectionProps
// uses these values only where the section's own properties left a slot undefined.
const std::array<int32_t, WORD_SEP_VALUES> kDefaultWordSection = [] {
    std::array<int32_t, WORD_SEP_VALUES> s{};
    s[wsOrientation] = 1;
    s[wsPageWidth] = 12240;
    s[wsPageHeight] = 15840;
    s[wsLeft] = s[wsRight] = 1800;
    s[wsTop] = s[wsBottom] = 1440;
    s[wsHeader] = s[wsFooter] = 720;
    s[wsBreakKind] = 2;
    s[wsEvenColumns] = 1;
    s[wsColumnSpacing] = 720;
    s[wsPageNumberStart] = 1;
    // Relies on the seven note values standing together in TWordSepValue; a value inserted between
    // them would become undefined as well.
    for (int v = wsFootnotePosition; v <= wsEndnoteRestart; ++v)
        s[v] = UNDEFINED_VALUE;
    s[wsEndnotesHere] = 1;
    return s;
}();

// Overwrites both records whole, so a caller's own changes, such as the standard font in
// ResolveStyles, must come afterwards. The size is in half-points.
void WordRootFormats(int32_t lid, TCharFormat& chr, TParFormat& par) {
    chr = DefaultCharFormat;
    chr[cfSize] = 20;
    chr[cfLanguage] = lid;
    par = DefaultParFormat;
    par[paWidowControl] = 1;
}

// 2000-01-01 12:30 gives 10957 + 25569 = 36526 days plus 750 / 1440. The weekday bits are masked
// off and never checked.
double DttmToDateTime(uint32_t dttm) {
    if (dttm == 0) return 0;
    const int64_t minute = dttm & 0x3F, hour = (dttm >> 6) & 0x1F, day = (dttm >> 11) & 0x1F;
    const int64_t month = (dttm >> 16) & 0xF, year = ((dttm >> 20) & 0x1FF) + 1900;
    static constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be checked before it indexes kMonthDays: its four bits can hold 0 and 13 to
    // 15.
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59) return Now();
    const int64_t days = kMonthDays[month - 1] + (month == 2 && LeapYear(year) ? 1 : 0);
    if (day > days) return Now();
    return static_cast<double>(DaysFromCivil(year, month, day) + kEpochOffset) +
           static_cast<double>(hour * 60 + minute) / 1440.0;
}

uint32_t DateTimeToDttm(double dateTime) {
    // Converting a NaN or an infinity to an integer is undefined, so both leave here.
    if (dateTime == 0 || !std::isfinite(dateTime)) return 0;
    const double whole = std::floor(dateTime);
    int64_t y = 0, m = 0, d = 0;
    CivilFromDays(static_cast<int64_t>(whole) - kEpochOffset, y, m, d);
    // The year field has nine bits, 1900 to 2411; a later year would spill into the weekday bits.
    if (y < 1900 || y > 1900 + 511) return 0;
    const int64_t minutes = std::llround((dateTime - whole) * 1440.0);
    const int64_t hour = std::min<int64_t>(minutes / 60, 23), minute = minutes % 60;
    return static_cast<uint32_t>((y - 1900) << 20 | m << 16 | d << 11 | hour << 6 | minute);
}

uint8_t MapPageNumberFormat(uint8_t format) {
    switch (format) {
    case 1:
        return 4;
    case 2:
        return 3;
    case 3:
        return 2;
    case 4:
        return 1;
    // Formats above 4 become arabic too, so only 0 to 4 survive a round trip.
    default:
        return 0;
    }
}

int32_t WordIndexColor(int32_t ico) {
    // As COLORREF values: red in the low byte.
    static constexpr int32_t kColors[17] = {AUTOMATIC_COLOR, 0x000000, 0xFF0000, 0xFFFF00, 0x00FF00,
                                            0xFF00FF,        0x0000FF, 0x00FFFF, 0xFFFFFF, 0x800000,
                                            0x808000,        0x008000, 0x800080, 0x000080, 0x008080,
                                            0x808080,        0xC0C0C0};
    return ico >= 0 && ico <= 16 ? kColors[ico] : AUTOMATIC_COLOR;
}

namespace {

// The patterns that are a share of the pattern colour, with that share in hundredths.
struct TShadingPattern {
    uint16_t Ipat;
    int32_t Percent;
};
// Not sorted by share, so both lookups scan it all. Clear must stay first, as the search for the
// nearest share starts from it.
constexpr TShadingPattern kShadingPatterns[] = {
    {0, 0},     {1, 10000}, {2, 500},   {3, 1000},  {4, 2000},  {5, 2500},  {6, 3000},
    {7, 4000},  {8, 5000},  {9, 6000},  {10, 7000}, {11, 7500}, {12, 8000}, {13, 9000},
    {35, 250},  {36, 750},  {37, 1250}, {38, 1500}, {39, 1750}, {40, 2250}, {41, 2750},
    {42, 3250}, {43, 3500}, {44, 3750}, {45, 4250}, {46, 4500}, {47, 4750}, {48, 5250},
    {49, 5500}, {50, 5750}, {51, 6250}, {52, 6500}, {53, 6750}, {54, 7250}, {55, 7750},
    {56, 8250}, {57, 8500}, {58, 8750}, {59, 9250}, {60, 9500}, {61, 9750}, {62, 9700}};

} // namespace

int32_t ShadingPatternPercent(uint16_t ipat) {
    for (const TShadingPattern& p : kShadingPatterns)
        if (p.Ipat == ipat) return p.Percent;
    // Keeps a pattern without a share, such as 14, distinct from clear, whose share is 0.
    return UNDEFINED_VALUE;
}

uint16_t PercentShadingPattern(int32_t hundredths) {
    const TShadingPattern* best = &kShadingPatterns[0];
    // The strict comparison keeps the earlier entry on a tie: 125 lies midway between 0 and 250
    // and gives pattern 0.
    for (const TShadingPattern& p : kShadingPatterns)
        if (std::abs(p.Percent - hundredths) < std::abs(best->Percent - hundredths)) best = &p;
    return best->Ipat;
}

// ReadStory puts exactly one operand byte after the opcode, so each opcode listed must take one. A
// prm of 0x010A has index 5 and operand 1, which makes the bytes 03 24 01.
uint16_t Prm0Opcode(uint8_t index) {
    // The one-byte property of a piece: the index's sprm, from the Word 97 format's table.
    switch (index) {
    case 0x04:
        return 0x2602;
    case 0x05:
        return 0x2403;
    case 0x07:
        return 0x2405;
    case 0x08:
        return 0x2406;
    case 0x09:
        return 0x2407;
    case 0x0C:
        return 0x260A;
    case 0x0E:
        return 0x240C;
    case 0x18:
        return 0x2416;
    case 0x19:
        return 0x2417;
    case 0x1D:
        return 0x261B;
    case 0x25:
        return 0x2423;
    case 0x2C:
        return 0x242A;
    case 0x32:
        return 0x2430;
    case 0x33:
        return 0x2431;
    case 0x35:
        return 0x2433;
    case 0x36:
        return 0x2434;
    case 0x37:
        return 0x2435;
    case 0x38:
        return 0x2436;
    case 0x39:
        return 0x2437;
    case 0x3A:
        return 0x2438;
    case 0x41:
        return 0x0800;
    case 0x42:
        return 0x0801;
    case 0x43:
        return 0x0802;
    case 0x47:
        return 0x0806;
    case 0x4B:
        return 0x080A;
    case 0x4D:
        return 0x2A0C;
    case 0x4E:
        return 0x0858;
    case 0x4F:
        return 0x2859;
    case 0x50:
        return 0x0811;
    case 0x51:
        return 0x0818;
    case 0x53:
        return 0x2A33;
    case 0x55:
        return 0x0835;
    case 0x56:
        return 0x0836;
    case 0x57:
        return 0x0837;
    case 0x58:
        return 0x0838;
    case 0x59:
        return 0x0839;
    case 0x5A:
        return 0x083A;
    case 0x5B:
        return 0x083B;
    case 0x5C:
        return 0x083C;
    case 0x5E:
        return 0x2A3E;
    case 0x62:
        return 0x2A42;
    case 0x68:
        return 0x2A48;
    case 0x73:
        return 0x2A53;
    case 0x74:
        return 0x0854;
    case 0x75:
        return 0x0855;
    case 0x76:
        return 0x0856;
    case 0x78:
        return 0x2640;
    default:
        // ReadStory then leaves the property list empty, and the piece changes nothing.
        return 0;
    }
}

} // namespace vel
