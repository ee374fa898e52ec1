/*
 * Converts lengths between twips and the user's unit, matches page sizes, colours, underline kinds
 * and style names against tables, and scales lengths for line layout. The unit conversions go
 * through MulDiv, and TwipsToUnitValue and UnitValueToTwips pick one by the shared option, so a
 * change of the option affects later calls at once. Layout scaling takes a separate path:
 * DocScaleX and its relatives call Scale or Unscale, where Mirrored brings negative lengths back
 * to formulas written for non-negative ones.
 */
#include "core/Units.h"

#include "core/ConstTables.h"
#include "core/Languages.h"
#include "core/NumberFormat.h"
#include "core/Settings.h"
#include "platform/text/Locale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vel {

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return -1;
    // The largest product, INT32_MIN squared, is 2 to the power 62 and still fits 64 bits.
    int64_t product = static_cast<int64_t>(a) * b;
    int64_t divisor = c;
    bool negative = (product < 0) != (divisor < 0);
    int64_t p = std::llabs(product), d = std::llabs(divisor);
    // Works on magnitudes so that both signs round alike: -5 / 2 becomes (5 + 1) / 2 = 3 and then
    // -3.
    int64_t q = (p + d / 2) / d; // halves away from zero
    // Tested before the sign is put back, so a quotient of exactly INT32_MIN gives -1 too. A
    // caller can't tell this -1 from a true result of -1.
    if (q > INT32_MAX) return -1;
    return static_cast<int32_t>(negative ? -q : q);
}

namespace {

// A length near the end of the range stays at the end instead of wrapping round to the
// other sign.
int32_t ClampedLength(int64_t n) {
    return static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

// The units counted in steps of ten.
int32_t TimesTen(int32_t n) {
    return ClampedLength(int64_t{n} * 10);
}

} // namespace

int32_t MeasurementUnit() {
    return Options().General.Measurements;
}
void SetMeasurementUnit(int32_t unit) {
    // Values past the byte the option holds read as millimetres, as any unknown value does.
    Options().General.Measurements = static_cast<uint8_t>(unit >= 0 && unit <= 255 ? unit : muMm);
}

int32_t TwipsToTenthsMm(int32_t n) {
    // One inch, 1440 twips, gives 254.
    return MulDiv(n, 25400, 144000);
}
int32_t TwipsToHundredthsInch(int32_t n) {
    return MulDiv(n, 100, 1440);
}
int32_t TwipsToCentiPoints(int32_t n) {
    // Rounds to tenths of a point first and multiplies afterwards: 15 twips are 7.5 tenths,
    // rounded to 8, so the result is 80 and not 75.
    return TimesTen(MulDiv(n, 100, 200));
}
int32_t TwipsToHundredthsPica(int32_t n) {
    return MulDiv(n, 600, 1440);
}
int32_t TwipsToHundredthsMm(int32_t n) {
    return TimesTen(MulDiv(n, 25400, 144000));
}
int32_t TenthsMmToTwips(int32_t n) {
    return MulDiv(n, 1440, 254);
}
int32_t HundredthsInchToTwips(int32_t n) {
    return MulDiv(n, 1440, 100);
}
int32_t CentiPointsToTwips(int32_t n) {
    return MulDiv(n, 20, 100);
}
int32_t HundredthsPicaToTwips(int32_t n) {
    return MulDiv(n, 1440, 600);
}
int32_t HundredthsMmToTwips(int32_t n) {
    return MulDiv(n, 1440, 2540);
}
int32_t TwipsToPixels96(int32_t n) {
    // 15 twips make one pixel, so 7 twips give 0 and 8 give 1.
    return MulDiv(96, n, 1440);
}

const char* GetUnitSuffix() {
    switch (MeasurementUnit()) {
    case muCm:
        return " cm";
    case muInch:
        return "\"";
    case muPoint:
        return " pt";
    case muPica:
        return " pi";
    default:
        return " mm";
    }
}

// The cases here, in UnitValueToTwips and in GetUnitSuffix must stay paired unit by unit,
// including the default for unknown option values; otherwise a number would be shown with one unit
// and read back in another.
int32_t TwipsToUnitValue(int32_t twips) {
    switch (MeasurementUnit()) {
    case muCm:
        return TwipsToTenthsMm(twips);
    case muInch:
        return TwipsToHundredthsInch(twips);
    case muPoint:
        return TwipsToCentiPoints(twips);
    case muPica:
        return TwipsToHundredthsPica(twips);
    default:
        return TwipsToHundredthsMm(twips);
    }
}

// The way back is not exact: in points, 15 twips become 80, and 80 becomes 16 twips.
int32_t UnitValueToTwips(int32_t value) {
    switch (MeasurementUnit()) {
    case muCm:
        return TenthsMmToTwips(value);
    case muInch:
        return HundredthsInchToTwips(value);
    case muPoint:
        return CentiPointsToTwips(value);
    case muPica:
        return HundredthsPicaToTwips(value);
    default:
        return HundredthsMmToTwips(value);
    }
}

std::string FormatGeneralNumber(double value) {
    char buffer[40];
    // The g format drops trailing zeros, so 2.50 prints as "2.5".
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

std::string FormatMeasurement(int32_t twips) {
    double v = TwipsToUnitValue(twips) / 100.0;
    std::string text;
    const int32_t unit = MeasurementUnit();
    // Points and millimetres, and with them unknown option values, are shown as whole numbers, the
    // other units with up to two decimals. In points, 50 twips are 2.5 and show as 2, while 70
    // twips are 3.5 and show as 4.
    if (unit == muPoint || (unit != muCm && unit != muInch && unit != muPica))
        text = FormatGeneralNumber(std::nearbyint(v)); // halves to the even number
    else
        text = FormatGeneralNumber(v);
    return UseLocaleDecimalSeparator(text) + GetUnitSuffix();
}

namespace {

bool SizeMatches(const TPaperSize& size, int32_t width, int32_t height) {
    auto near = [](int32_t a, int32_t b) { return std::abs(a - b) <= 20; };
    return (near(size.Width, width) && near(size.Height, height)) ||
           (near(size.Height, width) && near(size.Width, height));
}

} // namespace

int32_t FindPageSizeIndex(int32_t width, int32_t height) {
    // The first match in table order wins. The 35 returned for no match is one past the last
    // index, so it must be tested before PaperSizes is indexed, as PageSizeToPaperCode does.
    for (int32_t i = 0; i < 35; ++i)
        if (SizeMatches(PaperSizes[i], width, height)) return i;
    return 35;
}

int32_t FindEnvelopeSizeIndex(int32_t width, int32_t height) {
    // Starting at 13 finds an envelope even when an earlier entry fits the same size and
    // FindPageSizeIndex would stop there.
    for (int32_t i = 13; i < 35; ++i)
        if (SizeMatches(PaperSizes[i], width, height)) return i;
    return -1;
}

int32_t PageSizeToPaperCode(int32_t width, int32_t height) {
    int32_t index = FindPageSizeIndex(width, height);
    return index == 35 ? 0 : PaperSizes[index].PaperCode;
}

namespace {

constexpr uint8_t kHighlightRgb[16][3] = {
    {0, 0, 0},     {0, 0, 255},     {0, 255, 255},   {0, 255, 0},    {255, 0, 255}, {255, 0, 0},
    {255, 255, 0}, {255, 255, 255}, {0, 0, 128},     {0, 128, 128},  {0, 128, 0},   {128, 0, 128},
    {128, 0, 0},   {128, 128, 0},   {128, 128, 128}, {192, 192, 192}};

// Both marks have a bit set above the three colour bytes, so no value from HighlightColor can
// equal them.
constexpr uint32_t kAutomatic = 0xFF000000u;
constexpr uint32_t kNotSet = 0x80000000u;

} // namespace

uint32_t HighlightColor(int32_t index) {
    if (index < 1 || index > 16) return 0;
    const uint8_t* c = kHighlightRgb[index - 1];
    // Red goes into the lowest byte: index 2, the row {0, 0, 255}, becomes 0x00FF0000.
    return c[0] | (c[1] << 8) | (static_cast<uint32_t>(c[2]) << 16);
}

int32_t ColorToHighlightIndex(uint32_t color, uint32_t excluded) {
    // Must come first: the distance below ignores the top byte, so the automatic colour would
    // count as black.
    if (color == kAutomatic) return 0;
    int r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    int32_t best = 0;
    int bestDistance = INT32_MAX;
    for (int32_t i = 1; i <= 16; ++i) {
        uint32_t candidate = HighlightColor(i);
        if (excluded != kNotSet && candidate == excluded && color != excluded) continue;
        const uint8_t* c = kHighlightRgb[i - 1];
        int distance = std::abs(r - c[0]) + std::abs(g - c[1]) + std::abs(b - c[2]);
        // Strictly less, so on a tie the lowest index wins: 0x404040 is 192 away from both black
        // and mid grey, and black, index 1, is returned.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

bool IsNotHighlightColor(uint32_t color) {
    for (int32_t i = 1; i <= 16; ++i)
        if (HighlightColor(i) == color) return false;
    return true;
}

int32_t UnderlineKindIndex(int32_t kind) {
    // The kinds have gaps, so position and kind drift apart: kind 20 stands at position 10, and
    // kind 5 has no position.
    static constexpr int32_t kinds[18] = {0,  1,  2,  3,  4,  6,  7,  9,  10,
                                          11, 20, 23, 25, 26, 27, 39, 43, 55};
    for (int32_t i = 0; i < 18; ++i)
        if (kinds[i] == kind) return i;
    return -1;
}

std::string TranslateStyleName(std::string_view name) {
    std::u16string wide = Utf8ToWide(name);
    // The two name tables must keep the same order and at least 92 entries each, because the index
    // found in one is used in the other.
    for (int32_t i = 0; i < 92; ++i)
        if (LocaleCompare(LOCALE_USER_DEFAULT, Utf8ToWide(FrenchStyleNames[i]), wide, true) == 0)
            return BuiltInStyleNames[i];
    return {};
}

// ---- layout scaling ----

namespace {

int32_t ScaleNonNegative(int64_t a, int32_t zoom, bool zoomed) {
    if (!zoomed) return ClampedLength(a * 8);
    // At zoom 125 a length of 10 gives 1250, which is 12 with 50 left over, and rounds up to 13.
    // The 64-bit product cannot overflow before it is clamped.
    int64_t p = a * zoom;
    return ClampedLength(p / 100 + (p % 100 >= 50 ? 1 : 0));
}

int32_t UnscaleNonNegative(int64_t a, int32_t zoom, bool zoomed) {
    if (!zoomed) return ClampedLength((a + 4) / 8);
    // A zoom of zero or less would divide by zero or turn the sign, so the length is returned
    // unscaled.
    if (zoom <= 0) return ClampedLength(a);
    int64_t p = a * 100;
    // Doubling the remainder avoids halving an odd zoom: 13 at zoom 125 is 1300, which is 10 with
    // 50 left over, and as 100 is below 125 the result is 10.
    return ClampedLength(p / zoom + (2 * (p % zoom) >= zoom ? 1 : 0));
}

// Negative lengths mirror around one half: f(a) = 1 - f(1 - a), so that every unscale
// undoes its scale on both sides of zero.
template <class F> int32_t Mirrored(int32_t a, F f) {
    if (a >= 0) return f(a);
    // Unzoomed, -1 scales to 1 - 16 = -15, and -15 unscales to 1 - 2 = -1. The cast to 64 bits
    // comes before the subtraction because 1 - INT32_MIN does not fit 32 bits.
    return 1 - f(1 - static_cast<int64_t>(a));
}

int32_t Zoom(const TDocScaling* s, bool horizontal) {
    return horizontal ? s->HorizontalZoom : s->VerticalZoom;
}

int32_t Scale(int32_t a, const TDocScaling* s, bool horizontal) {
    // With no document or outside a zoomed pass the factor is the fixed eight, and the zoom values
    // have no effect.
    bool zoomed = s && s->ZoomedLayout;
    int32_t zoom = s ? Zoom(s, horizontal) : 100;
    return Mirrored(a, [&](int64_t v) { return ScaleNonNegative(v, zoom, zoomed); });
}

int32_t Unscale(int32_t a, const TDocScaling* s, bool horizontal) {
    bool zoomed = s && s->ZoomedLayout;
    int32_t zoom = s ? Zoom(s, horizontal) : 100;
    return Mirrored(a, [&](int64_t v) { return UnscaleNonNegative(v, zoom, zoomed); });
}

} // namespace

int32_t DocScaleX(int32_t a, const TDocScaling* scaling) {
    return Scale(a, scaling, true);
}
int32_t DocScaleY(int32_t a, const TDocScaling* scaling) {
    return Scale(a, scaling, false);
}
int32_t DocUnscaleX(int32_t a, const TDocScaling* scaling) {
    return Unscale(a, scaling, true);
}
int32_t DocUnscaleY(int32_t a, const TDocScaling* scaling) {
    return Unscale(a, scaling, false);
}
int32_t RoundEighths(int32_t a) {
    // Eighths to whole units with halves up: 11 gives 1 and 12 gives 2.
    return Unscale(a, nullptr, true);
}

} // namespace vel
