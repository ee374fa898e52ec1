// The name tables of WordprocessingML (DocxVocabulary.h).

#include "engine/readers/docx/DocxVocabulary.h"

#include "core/NumberFormat.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>

namespace vel {

namespace {

// clang-format off
constexpr std::string_view ElementNames[] = {
    "autoHyphenation", "b", "bookmarkEnd", "bookmarkStart", "br", "caps", "col", "color", "cols",
    "contextualSpacing", "defaultTabStop", "doNotHyphenateCaps", "docDefaults", "drawing",
    "dstrike", "emboss", "endnotePr", "endnoteRef", "endnoteReference", "evenAndOddHeaders",
    "fldChar", "fldSimple", "footerReference", "footnotePr", "footnoteRef", "footnoteReference",
    "headerReference", "highlight", "hyperlink", "hyphenationZone", "i", "imprint", "ind",
    "instrText", "isLgl", "jc", "keepLines", "keepNext", "kern", "kerning", "lang", "lvl", "lvlJc",
    "lvlPicBulletId", "lvlRestart", "lvlText", "mirrorMargins", "noBreakHyphen", "noEndnote",
    "noProof", "numFmt", "numPr", "numRestart", "numStart", "numStyleLink", "object", "outline",
    "outlineLvl", "p", "pPr", "pStyle", "pageBreakBefore", "pgMar", "pgNum", "pgNumType", "pgSz",
    "pict", "pos", "position", "ptab", "r", "rFonts", "rPr", "rStyle", "sectPr", "shadow", "shd",
    "smallCaps", "softHyphen", "spacing", "start", "strike", "style", "suff",
    "suppressAutoHyphens", "sym", "sz", "t", "tab", "tabs", "tbl", "tc", "titlePg", "tr", "trPr",
    "type", "u", "vertAlign", "w", "widowControl", "zoom",
};
// SortedIndex runs a binary search over this table and returns position plus one, so the names
// must stay in byte order and in step with TDocxValue: "bar" gives 1 (dvBar) and "upperRoman"
// gives 51 (dvUpperRoman). A new name needs its enumerator at the same place. The assertion below
// checks only the counts, so a swapped pair would still compile and return wrong indexes.
constexpr std::string_view ValueNames[] = {
    "bar", "begin", "beneathText", "bestFit", "both", "bullet", "cardinalText", "center",
    "character", "chicago", "clear", "column", "continuous", "decimal", "decimalZero", "default",
    "docEnd", "dot", "eachPage", "eachSect", "end", "even", "evenPage", "first", "fullPage",
    "heavy", "hyphen", "left", "lowerLetter", "lowerRoman", "middleDot", "none", "nothing",
    "numbering", "oddPage", "ordinal", "ordinalText", "page", "pageBottom", "paragraph", "right",
    "sectEnd", "separate", "space", "subscript", "superscript", "textFit", "textWrapping",
    "underscore", "upperLetter", "upperRoman",
};
// clang-format on
static_assert(std::size(ElementNames) == 101 && std::size(ValueNames) == 51);

// Name views a string literal, so the names handed out by the reverse lookups stay valid for the
// whole run.
struct TNamedValue {
    std::string_view Name;
    int32_t Value;
};

// The bytes run blue, green, red from the top, so "blue" is 0xFF0000 and "red" is 0x0000FF. No
// value occurs twice, so a colour turned into a name and back is unchanged.
constexpr TNamedValue HighlightColors[] = {
    {"black", 0x000000},     {"blue", 0xFF0000},
    {"cyan", 0xFFFF00},      {"darkBlue", 0x800000},
    {"darkCyan", 0x808000},  {"darkGray", 0x808080},
    {"darkGreen", 0x008000}, {"darkMagenta", 0x800080},
    {"darkRed", 0x000080},   {"darkYellow", 0x008080},
    {"green", 0x00FF00},     {"lightGray", 0xC0C0C0},
    {"magenta", 0xFF00FF},   {"none", static_cast<int32_t>(0xFF000000u)},
    {"red", 0x0000FF},       {"white", 0xFFFFFF},
    {"yellow", 0x00FFFF},
};

// 0 is a real kind here ("none"), which is why a failed lookup is reported as -1.
constexpr TNamedValue UnderlineKinds[] = {
    {"dash", 7},          {"dashDotDotHeavy", 26},
    {"dashDotHeavy", 25}, {"dashedHeavy", 23},
    {"dashLong", 39},     {"dashLongHeavy", 55},
    {"dotDash", 9},       {"dotDotDash", 10},
    {"dotted", 4},        {"dottedHeavy", 20},
    {"double", 3},        {"none", 0},
    {"single", 1},        {"thick", 6},
    {"wave", 11},         {"wavyDouble", 43},
    {"wavyHeavy", 27},    {"words", 2},
};

// These numbers are separate from the underline kinds even where the names agree: "wave" is 20
// here and 11 there, "dotted" 6 here and 4 there.
constexpr TNamedValue BorderKinds[] = {
    {"dashDotStroked", 23},
    {"dashed", 7},
    {"dashSmallGap", 22},
    {"dotDash", 8},
    {"dotDotDash", 9},
    {"dotted", 6},
    {"double", 3},
    {"doubleWave", 21},
    {"inset", 27},
    {"nil", 255},
    {"none", 255},
    {"outset", 26},
    {"single", 1},
    {"thick", 2},
    {"thickThinLargeGap", 18},
    {"thickThinMediumGap", 15},
    {"thickThinSmallGap", 12},
    {"thinThickLargeGap", 17},
    {"thinThickMediumGap", 14},
    {"thinThickSmallGap", 11},
    {"thinThickThinLargeGap", 19},
    {"thinThickThinMediumGap", 16},
    {"thinThickThinSmallGap", 13},
    {"threeDEmboss", 24},
    {"threeDEngrave", 25},
    {"triple", 10},
    {"wave", 20},
};

// Keys must be lower case, as NamedWebColor folds its input before the search. The table can't be
// merged with HighlightColors: "green" is 0x008000 here but 0x00FF00 there.
constexpr TNamedValue WebColors[] = {
    {"black", 0x000000},  {"silver", 0xC0C0C0}, {"gray", 0x808080},   {"white", 0xFFFFFF},
    {"maroon", 0x000080}, {"red", 0x0000FF},    {"purple", 0x800080}, {"fuchsia", 0xFF00FF},
    {"green", 0x008000},  {"lime", 0x00FF00},   {"olive", 0x008080},  {"yellow", 0x00FFFF},
    {"navy", 0x800000},   {"blue", 0xFF0000},   {"teal", 0x808000},   {"aqua", 0xFFFF00},
};

// Exact, case-sensitive linear search, so the order of a table doesn't matter to it. It returns a
// pointer instead of the value because 0 is a valid value ("black"); null alone means a miss.
template <size_t N> const TNamedValue* Find(const TNamedValue (&table)[N], std::string_view name) {
    for (const TNamedValue& e : table)
        if (e.Name == name) return &e;
    return nullptr;
}

template <size_t N> int32_t SortedIndex(const std::string_view (&table)[N], std::string_view key) {
    // lower_bound gives the first name not less than the key, which may be the end or a different
    // name, so both are tested before the position counts as a hit. Adding one keeps 0 free for a
    // miss: "begin" at position 1 gives 2, dvBegin.
    const auto at = std::lower_bound(std::begin(table), std::end(table), key);
    return at != std::end(table) && *at == key ? static_cast<int32_t>(at - std::begin(table)) + 1
                                               : 0;
}

} // namespace

// Positions are zero-based, unlike the element and value indexes: "firstRow" is 5 and "wholeTable"
// is 12.
const std::string_view DocxTableConditions[DocxTableConditionCount] = {
    "band1Horz", "band1Vert", "band2Horz", "band2Vert", "firstCol", "firstRow",   "lastCol",
    "lastRow",   "neCell",    "nwCell",    "seCell",    "swCell",   "wholeTable",
};

int32_t DocxElementIndex(std::string_view tag) {
    // The length test comes first so that both prefix characters exist when they are read. "w:b"
    // passes and is looked up as "b", giving 2 (deB).
    if (tag.size() <= 2 || tag[0] != 'w' || tag[1] != ':') return 0;
    return SortedIndex(ElementNames, tag.substr(2));
}

int32_t DocxValueIndex(std::string_view value) {
    return value.empty() ? 0 : SortedIndex(ValueNames, value);
}

int32_t DocxHighlightColor(std::string_view name) {
    const TNamedValue* e = Find(HighlightColors, name);
    return e ? e->Value : static_cast<int32_t>(0xFF000000u);
}

int32_t DocxUnderlineKind(std::string_view name) {
    const TNamedValue* e = Find(UnderlineKinds, name);
    return e ? e->Value : -1;
}

int32_t DocxBorderKind(std::string_view name) {
    const TNamedValue* e = Find(BorderKinds, name);
    return e ? e->Value : -1;
}

namespace {

// The first entry with the value wins, so table order decides the name where a value repeats, as
// 255 does in BorderKinds.
template <size_t N> std::string_view NameOfValue(const TNamedValue (&table)[N], int32_t value) {
    for (const TNamedValue& e : table)
        if (e.Value == value) return e.Name;
    return {};
}

} // namespace

// Only an exact table colour has a name; no nearest colour is sought, so 0x000001 gives an empty
// view.
std::string_view DocxHighlightName(int32_t color) {
    return NameOfValue(HighlightColors, color);
}

std::string_view DocxUnderlineName(int32_t kind) {
    return NameOfValue(UnderlineKinds, kind);
}

// "nil" stands before "none" in the table: it is the name that strict readers know.
std::string_view DocxBorderName(int32_t kind) {
    return NameOfValue(BorderKinds, kind);
}

int32_t NamedWebColor(std::string_view name) {
    std::string lower(name);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 0x7F have where char is signed.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const TNamedValue* e = Find(WebColors, lower);
    // The miss value differs from every table colour and from automatic (0xFF000000), so a caller
    // can tell an unknown name from both.
    return e ? e->Value : static_cast<int32_t>(0x80000000u);
}

int32_t ParseDocxColor(std::string_view text) {
    constexpr int32_t automatic = static_cast<int32_t>(0xFF000000u);
    // The length limit keeps the number within eight hexadecimal digits, which is 32 bits.
    if (text == "auto" || text.empty() || text.size() > 8) return automatic;
    const int32_t rgb = ParseHexNumber(text);
    if (rgb == InvalidHexNumber) return automatic;
    const int32_t red = (rgb >> 16) & 0xFF, green = (rgb >> 8) & 0xFF, blue = rgb & 0xFF;
    // Red and blue change places, since the text has red first and a COLORREF has it in the low
    // byte: "1F497D" becomes 0x7D491F. The top byte stays zero, so a parsed colour can't be
    // mistaken for automatic.
    return red | green << 8 | blue << 16;
}

} // namespace vel
