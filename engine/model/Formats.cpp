/*
 * Holds the shared default formats, the arithmetic on document ranges and the word-by-word
 * operations on character and paragraph formats. EngineUnitInit has to run before the defaults are
 * used; ApplyDefaultFonts then adds the fonts, at once or later if there is no font manager yet.
 * In the format operations UNDEFINED_VALUE means "mixed" or "not stated": merging produces it,
 * completing fills it in and subtracting puts it where a word matches the base. Ranges are pairs
 * of positions ordered by ComparePositions, with the end outside the range.
 */
#include "engine/model/Formats.h"

#include "platform/text/Locale.h"

#include "core/Memory.h"
#include "engine/model/ObjectPool.h"
#include "ui/FontManager.h"

#include <algorithm>
#include <cstring>

namespace vel {

// Reading a run buffer starts from this format, so a change here alters the look of all text whose
// records do not state the word.
TCharFormat DefaultCharFormat;
TCharFormat UndefinedCharFormat;
// Font and size are undefined here, so CompleteCharFormat can supply them from another format
// while the other words are reset.
TCharFormat StyleResetCharFormat;
TCharFormat WorkCharFormat;
TCharFormat BoldCharFormat;
TParFormat DefaultParFormat;
TParFormat UndefinedParFormat;
TParFormat StyleResetParFormat;
TParFormat StyleResetParFormatNoWidow;
TParFormat DefaultCellParFormat;

// The words go out in index order, the order ReadFrom takes them in, so the numbering of the words
// is part of the stored form.
void TParFormat::WriteTo(TMemory& out) const {
    for (int32_t w : W)
        out.AppendDWord(static_cast<uint32_t>(w));
}

// The caller must provide 4 * PAR_FORMAT_WORDS bytes; no length is checked. Assembling each word
// from single bytes, lowest first, works for any alignment and host byte order: F0 00 00 00 gives
// 240.
TParFormat TParFormat::ReadFrom(const uint8_t* bytes) {
    TParFormat f;
    for (int i = 0; i < PAR_FORMAT_WORDS; ++i) {
        const uint8_t* b = bytes + 4 * i;
        f.W[i] = static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                                      uint32_t(b[3]) << 24);
    }
    return f;
}

void EngineUnitInit() {
    EngineUnitInit(static_cast<int32_t>(UserDefaultLangId()));
}

void EngineUnitInit(int32_t userDefaultLanguage) {
    DefaultCharFormat = {};
    DefaultCharFormat[cfSize] = 24;
    DefaultCharFormat[cfUnderlineColor] = AUTOMATIC_COLOR;
    DefaultCharFormat[cfColor] = AUTOMATIC_COLOR;
    DefaultCharFormat[cfHighlight] = AUTOMATIC_COLOR;
    DefaultCharFormat[cfCharStyle] = -1;
    DefaultCharFormat[cfLanguage] = userDefaultLanguage;
    DefaultCharFormat[cfScale] = 100;

    FillWithUndefined(UndefinedCharFormat.W.data(), CHAR_FORMAT_WORDS);

    StyleResetCharFormat = {};
    StyleResetCharFormat[cfFont] = UNDEFINED_VALUE;
    StyleResetCharFormat[cfSize] = UNDEFINED_VALUE;
    StyleResetCharFormat[cfUnderlineColor] = AUTOMATIC_COLOR;
    StyleResetCharFormat[cfColor] = AUTOMATIC_COLOR;
    StyleResetCharFormat[cfHighlight] = AUTOMATIC_COLOR;
    StyleResetCharFormat[cfCharStyle] = -1;
    StyleResetCharFormat[cfScale] = 100;

    // Both copies are taken before any font is set, and ApplyDefaultFonts later gives them a
    // different one from the default.
    WorkCharFormat = DefaultCharFormat;
    BoldCharFormat = DefaultCharFormat;
    BoldCharFormat[cfBold] = 1;

    DefaultParFormat = {};
    DefaultParFormat[paLineSpacing] = 240;
    DefaultParFormat[paLineSpacingMultiple] = 1;
    DefaultParFormat[paOutlineLevel] = 9;
    DefaultParFormat[paTabs] = -1;

    FillWithUndefined(UndefinedParFormat.W.data(), PAR_FORMAT_WORDS);

    StyleResetParFormat = {};
    for (int w : {paFirstIndent, paLeftIndent, paRightIndent, paAlignment})
        StyleResetParFormat[w] = UNDEFINED_VALUE;
    StyleResetParFormat[paLineSpacing] = 240;
    StyleResetParFormat[paLineSpacingMultiple] = 1;
    StyleResetParFormat[paTabs] = -1;
    StyleResetParFormat[paOutlineLevel] = 9;
    // Copied before widow control is switched on; that word is the sole difference between the two
    // formats.
    StyleResetParFormatNoWidow = StyleResetParFormat;
    StyleResetParFormat[paWidowControl] = 1;

    DefaultCellParFormat = DefaultParFormat;
    DefaultCellParFormat[paInTable] = 1;

    CreateObjectPools();
    // Without a font manager the font words stay 0 until ApplyDefaultFonts is called. Running
    // EngineUnitInit again clears the fonts, so they must be applied after it.
    if (const TFontManager* fonts = FontManager()) ApplyDefaultFonts(*fonts);
}

void ApplyDefaultFonts(const TFontManager& fonts) {
    DefaultCharFormat[cfFont] = fonts.TimesNewRomanIndex();
    WorkCharFormat[cfFont] = fonts.ArialIndex();
    BoldCharFormat[cfFont] = fonts.ArialIndex();
}

void MakePosition(int32_t par, int32_t offset, TDocPosition& position) {
    position.Par = par;
    position.Offset = offset;
}

void MakeFragment(int32_t startPar, int32_t startOffset, int32_t endPar, int32_t endOffset,
                  TDocRange& range) {
    MakePosition(startPar, startOffset, range.Start);
    MakePosition(endPar, endOffset, range.End);
}

// The paragraph decides first, so {2, 9} comes before {3, 0}.
int ComparePositions(const TDocPosition& a, const TDocPosition& b) {
    if (a.Par != b.Par) return a.Par < b.Par ? -1 : 1;
    if (a.Offset != b.Offset) return a.Offset < b.Offset ? -1 : 1;
    return 0;
}

// The end is excluded: 3 to 7 contains 3 but not 7, and an empty range contains nothing. The
// inclusive variant below also accepts a position at the end.
bool PosInFragment(const TDocPosition& position, const TDocRange& range) {
    return ComparePositions(range.Start, position) <= 0 &&
           ComparePositions(position, range.End) < 0;
}

bool PosInFragmentInclusive(const TDocPosition& position, const TDocRange& range) {
    return ComparePositions(range.Start, position) <= 0 &&
           ComparePositions(position, range.End) <= 0;
}

bool IsFragmentEmpty(const TDocRange& range) {
    return ComparePositions(range.Start, range.End) == 0;
}

bool SameFragments(const TDocRange& a, const TDocRange& b) {
    return ComparePositions(a.Start, b.Start) == 0 && ComparePositions(a.End, b.End) == 0;
}

// The length is added to the offset alone, so the range stays in one paragraph and is not checked
// against its text.
TDocRange FragmentFromPosLength(const TDocPosition& position, int32_t length) {
    TDocRange r{position, position};
    r.End.Offset += length;
    return r;
}

bool IntersectFragments(TDocRange* out, const TDocRange& a, const TDocRange& b) {
    // On equality the start of a and the end of b win.
    TDocRange r{ComparePositions(a.Start, b.Start) >= 0 ? a.Start : b.Start,
                ComparePositions(a.End, b.End) < 0 ? a.End : b.End};
    // Written even when the answer is false. For 2 to 4 and 6 to 9 the result is the reversed
    // range 6 to 4; ranges that merely touch give an empty one, and also false.
    if (out) *out = r;
    return ComparePositions(r.Start, r.End) < 0;
}

// Returns how many ranges were written: 0, 1 (outA) or 2. Outputs beyond that number are left
// untouched, so callers must go by the count.
int FragmentsSymmetricDifference(TDocRange& outA, TDocRange& outB, const TDocRange& range1,
                                 const TDocRange& range2) {
    bool empty1 = IsFragmentEmpty(range1), empty2 = IsFragmentEmpty(range2);
    if (empty1 && empty2) return 0;
    if (empty1 || empty2) {
        outA = empty1 ? range2 : range1;
        return 1;
    }
    bool secondFirst = ComparePositions(range2.Start, range1.Start) <= 0;
    // Copies, so the later steps still read the original values if an output is the same object as
    // an input.
    const TDocRange a = secondFirst ? range2 : range1;
    const TDocRange b = secondFirst ? range1 : range2;
    if (ComparePositions(a.End, b.Start) < 0) {
        outA = a;
        outB = b;
        return 2;
    }
    int starts = ComparePositions(a.Start, b.Start);
    int ends = ComparePositions(a.End, b.End);
    if (starts == 0) {
        if (ends == 0) return 0;
        // With equal starts only the tails differ: 2 to 5 and 2 to 8 leave 5 to 8.
        outA = ends < 0 ? TDocRange{a.End, b.End} : TDocRange{b.End, a.End};
        return 1;
    }
    outA = {a.Start, b.Start};
    if (ends == 0) return 1;
    // For 2 to 6 and 4 to 9 the parts are 2 to 4 and 6 to 9. A range nested in the other, 4 to 6
    // in 2 to 9, gives the same two parts.
    outB = ends < 0 ? TDocRange{a.End, b.End} : TDocRange{b.End, a.End};
    return 2;
}

void FillWithUndefined(int32_t* words, int count) {
    std::fill(words, words + count, UNDEFINED_VALUE);
}

void MoveInts(const int32_t* source, int32_t* dest, int count) {
    // memmove allows the source and destination to overlap.
    std::memmove(dest, source, static_cast<size_t>(count) * sizeof(int32_t));
}

// Character-set variants of one face carry one font id; they count as one font.
bool SameFontFace(int32_t a, int32_t b) {
    // An undefined font matches nothing, not even another undefined one, so callers that want
    // those to be equal compare the words first.
    if (a == UNDEFINED_VALUE || b == UNDEFINED_VALUE) return false;
    if (a == b) return true;
    const TFontManager* fm = FontManager();
    if (!fm) return false;
    const TRegFont* fa = fm->GetRegFont(a);
    const TRegFont* fb = fm->GetRegFont(b);
    return fa && fb && fa->FontId == fb->FontId;
}

bool CharFormatsEqual(const TCharFormat& p, const TCharFormat& q) {
    if (p[cfFont] != q[cfFont] && !SameFontFace(p[cfFont], q[cfFont])) return false;
    for (int w = 1; w < CHAR_FORMAT_WORDS; ++w)
        if (p[w] != q[w]) return false;
    return true;
}

// Keeps what both formats share. A word already undefined in p stays undefined, so formats can be
// merged one after another. Fonts of one face count as shared, and p keeps its own variant.
void MergeCharFormats(TCharFormat& p, const TCharFormat& q) {
    if (p[cfFont] != q[cfFont] && !SameFontFace(p[cfFont], q[cfFont])) p[cfFont] = UNDEFINED_VALUE;
    for (int w = 1; w < CHAR_FORMAT_WORDS; ++w)
        if (p[w] != q[w]) p[w] = UNDEFINED_VALUE;
}

// Values already in p win; q only fills the gaps.
void CompleteCharFormat(TCharFormat& p, const TCharFormat& q) {
    for (int w = CHAR_FORMAT_WORDS - 1; w >= 0; --w)
        if (p[w] == UNDEFINED_VALUE && q[w] != UNDEFINED_VALUE) p[w] = q[w];
}

// Leaves in p what differs from the base: size 28 and bold against size 24 and bold keeps size 28
// and makes bold undefined. CompleteCharFormat with the same base fills the removed words again.
void SubtractCharFormat(TCharFormat& p, const TCharFormat& base) {
    if (SameFontFace(p[cfFont], base[cfFont])) p[cfFont] = UNDEFINED_VALUE;
    for (int w = 1; w < CHAR_FORMAT_WORDS; ++w)
        if (p[w] == base[w]) p[w] = UNDEFINED_VALUE;
}

void MergeParFormats(TParFormat& p, const TParFormat& q) {
    for (int w = 0; w < PAR_FORMAT_WORDS; ++w)
        if (p[w] != q[w]) p[w] = UNDEFINED_VALUE;
}

void CompleteParFormat(TParFormat& p, const TParFormat& q) {
    for (int w = 0; w < PAR_FORMAT_WORDS; ++w)
        if (p[w] == UNDEFINED_VALUE && q[w] != UNDEFINED_VALUE) p[w] = q[w];
}

void SubtractParFormat(TParFormat& p, const TParFormat& base) {
    // The two indents go together: a first-line indent means nothing without its left indent.
    if (p[paFirstIndent] == base[paFirstIndent] && p[paLeftIndent] == base[paLeftIndent]) {
        p[paFirstIndent] = UNDEFINED_VALUE;
        p[paLeftIndent] = UNDEFINED_VALUE;
    } else if (p[paFirstIndent] == 0 && base[paFirstIndent] == 0) {
        p[paFirstIndent] = UNDEFINED_VALUE;
    }
    if (p[paLineSpacing] == base[paLineSpacing] &&
        p[paLineSpacingMultiple] == base[paLineSpacingMultiple]) {
        p[paLineSpacing] = UNDEFINED_VALUE;
        p[paLineSpacingMultiple] = UNDEFINED_VALUE;
    }
    for (int w = paRightIndent; w < PAR_FORMAT_WORDS; ++w)
        if (p[w] == base[w]) p[w] = UNDEFINED_VALUE;
}

} // namespace vel
