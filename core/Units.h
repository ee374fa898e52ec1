#pragma once
// Measurement units. The model keeps lengths in twips (1440 per inch); the user sees them in
// the unit of the "Measurements" option, in hundredths of that unit; line layout works in
// layout units, eight to one unzoomed screen pixel, or in pixels at the zoom during a zoomed
// pass.
//
// Two rounding rules live here and must not be mixed: the unit conversions use MulDiv
// (halves away from zero), the layout scaling rounds halves up and mirrors negative values
// around one half (DocScaleX and friends).

#include <cstdint>
#include <string>
#include <string_view>

namespace vel {

// a × b / c rounded to the nearest, halves away from zero, without overflow; -1 when c is 0.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

// The "Measurements" option: 0 centimetres, 1 inches, 2 points, 3 picas, 4 (and any other
// value) millimetres.
enum TMeasurementUnit : int32_t { muCm = 0, muInch = 1, muPoint = 2, muPica = 3, muMm = 4 };
// Reads and sets the option in the options record.
int32_t MeasurementUnit();
void SetMeasurementUnit(int32_t unit);

int32_t TwipsToTenthsMm(int32_t n); // hundredths of a centimetre
int32_t TwipsToHundredthsInch(int32_t n);
int32_t TwipsToCentiPoints(int32_t n); // in steps of ten
int32_t TwipsToHundredthsPica(int32_t n);
int32_t TwipsToHundredthsMm(int32_t n); // in steps of ten
int32_t TenthsMmToTwips(int32_t n);
int32_t HundredthsInchToTwips(int32_t n);
int32_t CentiPointsToTwips(int32_t n);
int32_t HundredthsPicaToTwips(int32_t n);
int32_t HundredthsMmToTwips(int32_t n);
int32_t TwipsToPixels96(int32_t n);

// " cm", "\"", " pt", " pi", " mm" for the current unit.
const char* GetUnitSuffix();
int32_t TwipsToUnitValue(int32_t twips);
int32_t UnitValueToTwips(int32_t value);
// "2.54 cm", "1\"", "72 pt", "6 pi", "25 mm".
std::string FormatMeasurement(int32_t twips);
// The shortest general form of a number, up to 15 significant digits ("1.5", "10.5", "2").
std::string FormatGeneralNumber(double value);

// Predefined page sizes (twips, 20 twips tolerance either way, also turned).
int32_t FindPageSizeIndex(int32_t width, int32_t height);     // 0-34, else 35 (custom)
int32_t FindEnvelopeSizeIndex(int32_t width, int32_t height); // 13-34, else -1
int32_t PageSizeToPaperCode(int32_t width, int32_t height);   // custom: 0

// 0 for the automatic colour, else the index 1-16 of the nearest of the 16 highlight colours
// (sum of channel differences). A candidate equal to the excluded colour is passed over
// unless the colour itself equals it; 0x80000000 excludes nothing.
int32_t ColorToHighlightIndex(uint32_t color, uint32_t excluded);
bool IsNotHighlightColor(uint32_t color);
// The 0x00BBGGRR value of highlight index 1-16; 0 for other indexes.
uint32_t HighlightColor(int32_t index);

// Position 0-17 of an underline kind in the underline table, or -1.
int32_t UnderlineKindIndex(int32_t kind);
// The English built-in style name at the position of the French one that equals the name
// ignoring case; empty when none does.
std::string TranslateStyleName(std::string_view name);

// What layout scaling needs of a document: whether a zoomed pass runs and its zooms.
struct TDocScaling {
    bool ZoomedLayout = false;
    int32_t HorizontalZoom = 100;
    int32_t VerticalZoom = 100;
};
// Lengths into layout units and back; a null scaling is "no document".
int32_t DocScaleX(int32_t a, const TDocScaling* scaling);
int32_t DocScaleY(int32_t a, const TDocScaling* scaling);
int32_t DocUnscaleX(int32_t a, const TDocScaling* scaling);
int32_t DocUnscaleY(int32_t a, const TDocScaling* scaling);
int32_t RoundEighths(int32_t a);

} // namespace vel
