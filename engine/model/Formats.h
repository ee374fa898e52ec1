#pragma once
// Positions, ranges and the two format records of the document engine.
//
// A format record is a fixed array of signed 32-bit words. UNDEFINED_VALUE in a word means
// "not set" in a format that changes only some words (formatting operations: keep) and
// "mixed" in a format that summarises a selection (queries).

#include <array>
#include <cstdint>

namespace vel {

class TMemory;
class TFontManager;

inline constexpr int32_t UNDEFINED_VALUE = INT32_MIN; // 0x80000000
inline constexpr bool IsSet(int32_t value) {
    return value != UNDEFINED_VALUE;
}
inline constexpr int32_t AUTOMATIC_COLOR = static_cast<int32_t>(0xFF000000u);

// Words 0 and 1 are the position; words 2 and 3 are a cache filled when the position is
// located on a page. Before that the line word is a hint for a position at the start of a
// wrapped line: below the index of the line that starts there it selects the previous line.
struct TDocPosition {
    int32_t Par = 0;
    int32_t Offset = 0;
    int32_t Page = 0;
    int32_t Line = 0;
};
static_assert(sizeof(TDocPosition) == 16);

// Covers the characters from Start up to but excluding End.
struct TDocRange {
    TDocPosition Start;
    TDocPosition End;
};
static_assert(sizeof(TDocRange) == 32);

// Attribute control record N of a run buffer sets word N.
enum TCharFormatWord : int32_t {
    cfFont = 0, // index into the font manager's registered fonts
    cfSize,     // half-points
    cfBold,
    cfItalic,
    cfStrike,
    cfDoubleStrike,
    cfUnderline, // underline kind, drawn by line painting
    cfUnderlineColor,
    cfCharStyle, // index into the document's style list, -1 none
    cfSmallCaps,
    cfAllCaps,
    cfShadow,
    cfOutline,
    cfEmboss,
    cfEngrave,
    cfColor,
    cfHighlight, // AUTOMATIC_COLOR = no highlight
    cfVertPos,   // 0 baseline, 1 superscript, 2 subscript
    cfScale,     // percent, 1..600
    cfSpacing,   // twips, may be negative
    cfPosition,  // points, raised (positive) or lowered
    cfKerning,   // half-points; 0 no kerning
    cfLanguage,  // Windows locale id; 1024 = do not check spelling
    CHAR_FORMAT_WORDS
};

// All lengths in twips.
enum TParFormatWord : int32_t {
    paFirstIndent = 0, // relative to the left indent; negative = hanging
    paLeftIndent,
    paLineSpacing,         // read with paLineSpacingMultiple
    paLineSpacingMultiple, // 1: proportional, 240 = single; 0: absolute (negative = exactly)
    paRightIndent,
    paAlignment, // 0 left, 1 centre, 2 right, 3 justified
    paKeepWithNext,
    paKeepTogether,
    paPageBreakBefore,
    paWidowControl,
    paNoHyphenation,
    paSpaceBefore, // -20 = automatic
    paSpaceAfter,  // -20 = automatic
    paContextualSpacing,
    paStyle,        // index into the document's style list; 0 = Normal
    paOutlineLevel, // 0..8; 9 = body text
    paTabs,         // index into the tab manager's list; -1 = default tabs only
    paList,         // THandle of a TAutoList; 0 = none (never a pointer)
    paListLevel,
    paInTable, // 1 in a table cell
    PAR_FORMAT_WORDS
};

struct TCharFormat {
    std::array<int32_t, CHAR_FORMAT_WORDS> W{};
    int32_t& operator[](int i) { return W[i]; }
    int32_t operator[](int i) const { return W[i]; }
    bool operator==(const TCharFormat&) const = default;
};
static_assert(sizeof(TCharFormat) == 23 * 4);

struct TParFormat {
    std::array<int32_t, PAR_FORMAT_WORDS> W{};
    int32_t& operator[](int i) { return W[i]; }
    int32_t operator[](int i) const { return W[i]; }
    bool operator==(const TParFormat&) const = default;
    // The 80-byte little-endian form of the transfer block and of stored records.
    void WriteTo(TMemory& out) const;
    static TParFormat ReadFrom(const uint8_t* bytes); // 80 bytes
};
static_assert(sizeof(TParFormat) == 20 * 4);

// Set by EngineUnitInit and read-only afterwards, except the scratch WorkCharFormat. The
// font words come from the font manager (ApplyDefaultFonts).
extern TCharFormat DefaultCharFormat;
extern TCharFormat UndefinedCharFormat;
extern TCharFormat StyleResetCharFormat;
extern TCharFormat WorkCharFormat;
extern TCharFormat BoldCharFormat;
extern TParFormat DefaultParFormat;
extern TParFormat UndefinedParFormat;
extern TParFormat StyleResetParFormat;
extern TParFormat StyleResetParFormatNoWidow;
extern TParFormat DefaultCellParFormat;

// The global formats and the object pools. The language is the user's default locale id.
// Running it again starts the formats over (with the language given) and reuses the pools;
// the default fonts are applied when the font
// manager exists already.
void EngineUnitInit(int32_t userDefaultLanguage);
// The same with the user's default locale (what the program does at start).
void EngineUnitInit();
// Writes the font manager's document fonts into the default formats: Times New Roman into
// DefaultCharFormat, Arial into WorkCharFormat (break labels) and BoldCharFormat (object
// placeholder labels). Runs as soon as the font manager exists, before the built-in styles
// copy DefaultCharFormat.
void ApplyDefaultFonts(const TFontManager& fonts);

// Positions and ranges: every comparison looks at the paragraph and offset words only.
void MakePosition(int32_t par, int32_t offset, TDocPosition& position);
void MakeFragment(int32_t startPar, int32_t startOffset, int32_t endPar, int32_t endOffset,
                  TDocRange& range);
int ComparePositions(const TDocPosition& a, const TDocPosition& b);
inline bool Before(const TDocPosition& a, const TDocPosition& b) {
    return ComparePositions(a, b) < 0;
}
bool PosInFragment(const TDocPosition& position, const TDocRange& range);
bool PosInFragmentInclusive(const TDocPosition& position, const TDocRange& range);
bool IsFragmentEmpty(const TDocRange& range);
bool SameFragments(const TDocRange& a, const TDocRange& b);
TDocRange FragmentFromPosLength(const TDocPosition& position, int32_t length);
// True when the intersection is not empty; writes it only when out is given.
bool IntersectFragments(TDocRange* out, const TDocRange& a, const TDocRange& b);
// The parts covered by exactly one of the two ranges; returns how many were written.
int FragmentsSymmetricDifference(TDocRange& outA, TDocRange& outB, const TDocRange& range1,
                                 const TDocRange& range2);

// Two registered fonts of one face (character-set variants of it count as the same).
bool SameFontFace(int32_t a, int32_t b);

// Format operations: p is the format changed, q the other one.
void FillWithUndefined(int32_t* words, int count);
void MoveInts(const int32_t* source, int32_t* dest, int count);
bool CharFormatsEqual(const TCharFormat& p, const TCharFormat& q);
void MergeCharFormats(TCharFormat& p, const TCharFormat& q);
void CompleteCharFormat(TCharFormat& p, const TCharFormat& q);
void SubtractCharFormat(TCharFormat& p, const TCharFormat& base);
void MergeParFormats(TParFormat& p, const TParFormat& q);
void CompleteParFormat(TParFormat& p, const TParFormat& q);
void SubtractParFormat(TParFormat& p, const TParFormat& base);

} // namespace vel
