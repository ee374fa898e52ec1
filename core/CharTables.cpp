/*
 * Fills global 256-entry lookup tables that classify and translate 8-bit character codes, so a
 * scan can test a character with one array read. BuildCharacterTables sets them all in one pass,
 * and its order matters, because some tables are copied from others once those are complete.
 * Afterwards only the two quote switches here change anything, and they write just the two
 * word-delimiter tables. CharToSpecialCode uses no table and works at any time, as its input is a
 * 16-bit unit that can lie beyond 255.
 */
#include "core/CharTables.h"

#include <cstring>
#include <initializer_list>
#include <utility>

namespace vel {

TCharTable WordDelimiters;
TCharTable WordDelimitersNoBlank;
TCharTable ObjectCodes;
TCharTable BreakSpaces;
TCharTable SentenceEnds;
TCharTable SpacingCodes;
TCharTable InvertedPunctuation;
TCharTable QuoteChars;
TCharTable FieldAndObjectCodes;
TCharTable OpeningPunctuation;
TCharTable ClosingPunctuation;
TCharTable NarrowOpeningPunctuation;
TCharTable NarrowClosingPunctuation;
TCharTable RtfPlainChars;
TCharTable FileNameUnsafe;
TCharTable DigitChars;
TCharTable LowerCaseMap;
TCharTable LetterMap;
TCharTable HexDigitValues;
TCharTable SpecialDisplayChars;
TCharTable InputToSpecialCode;

namespace {

// Members as single codes and as inclusive ranges {first, last}.
using TMembers = std::initializer_list<std::pair<int, int>>;

// Clears the table before marking members, so a second call replaces a set rather than adding to
// it. Both ends of a range count: {19, 21} marks 19, 20 and 21. Nothing checks bounds, so codes
// must stay within 0..255.
void Build(TCharTable& table, TMembers members) {
    std::memset(table, 0, sizeof(TCharTable));
    for (auto [first, last] : members)
        for (int c = first; c <= last; ++c)
            table[c] = 1;
}

// Changes single entries and leaves the rest alone, so it must follow Build or a copy. A value of
// 0 takes members out.
void Set(TCharTable& table, std::initializer_list<int> codes, uint8_t value) {
    for (int c : codes)
        table[c] = value;
}

// The only codes the two quote switches touch. Double quotes such as 34, 147 and 148 stay
// delimiters in either state.
constexpr int kQuoteLike[] = {39, 96, 145, 146};

} // namespace

void BuildCharacterTables(bool spanishSystemLanguage) {
    // 39, 96, 145 and 146 fall in the gaps between these ranges, which makes them word characters
    // by default. 38 is left out too, so "R&D" stays one word.
    Build(WordDelimiters, {{2, 15},
                           {17, 17},
                           {19, 21},
                           {32, 37},
                           {40, 47},
                           {58, 64},
                           {91, 95},
                           {123, 126},
                           {128, 128},
                           {130, 130},
                           {132, 133},
                           {147, 148},
                           {153, 153},
                           {169, 169},
                           {171, 171},
                           {174, 174},
                           {187, 187}});
    Build(ObjectCodes, {{2, 8}});
    // 12 and 13, the codes CharToSpecialCode gives for 160 and 0x2011, are absent because a line
    // must not break at them.
    Build(BreakSpaces, {{9, 9}, {14, 16}, {19, 21}, {32, 32}, {45, 45}});
    Build(SentenceEnds, {{33, 33}, {46, 46}, {63, 63}});
    Build(SpacingCodes, {{2, 9}, {12, 12}, {19, 21}, {32, 32}});
    Build(InvertedPunctuation, {{161, 161}, {191, 191}});
    Build(QuoteChars,
          {{34, 34}, {39, 39}, {96, 96}, {132, 132}, {145, 148}, {171, 171}, {187, 187}});
    Build(FieldAndObjectCodes, {{2, 5}, {10, 11}, {16, 17}});
    // Codes such as 32, 45 and 47 belong to both the opening and the closing set, while the
    // straight quote 34 is in neither.
    Build(OpeningPunctuation, {{2, 9},
                               {12, 13},
                               {19, 21},
                               {32, 32},
                               {35, 36},
                               {40, 40},
                               {42, 43},
                               {45, 45},
                               {47, 47},
                               {61, 61},
                               {64, 64},
                               {91, 91},
                               {94, 95},
                               {123, 123},
                               {126, 126},
                               {128, 128},
                               {132, 132},
                               {147, 147},
                               {171, 171}});
    Build(ClosingPunctuation, {{2, 9},
                               {12, 13},
                               {17, 17},
                               {19, 21},
                               {32, 33},
                               {37, 37},
                               {41, 47},
                               {58, 59},
                               {63, 64},
                               {93, 95},
                               {125, 126},
                               {130, 130},
                               {148, 148},
                               {187, 187}});
    // Has to come before the copies below, or NarrowOpeningPunctuation and WordDelimitersNoBlank
    // would miss 161 and 191.
    if (spanishSystemLanguage) {
        Set(WordDelimiters, {161, 191}, 1);
        Set(OpeningPunctuation, {161, 191}, 1);
    }
    std::memcpy(NarrowOpeningPunctuation, OpeningPunctuation, sizeof(TCharTable));
    Set(NarrowOpeningPunctuation, {36, 128, 171}, 0);
    std::memcpy(NarrowClosingPunctuation, ClosingPunctuation, sizeof(TCharTable));
    Set(NarrowClosingPunctuation, {33, 37, 58, 63, 187}, 0);
    // 61 is not in ClosingPunctuation, so the narrow set is not a plain subset of it.
    NarrowClosingPunctuation[61] = 1;

    // Lists the exceptions first; the loop below then flips each entry. 92 goes from 1 to 0, and
    // 65 from 0 to 1.
    Build(RtfPlainChars, {{0, 31}, {92, 92}, {123, 123}, {125, 125}, {150, 151}, {160, 160}});
    for (uint8_t& c : RtfPlainChars)
        c ^= 1;
    Build(FileNameUnsafe, {{34, 34},
                           {42, 42},
                           {47, 47},
                           {58, 58},
                           {60, 60},
                           {62, 63},
                           {91, 93},
                           {123, 125},
                           {132, 132},
                           {147, 148},
                           {171, 171},
                           {187, 187}});
    Build(DigitChars, {{'0', '9'}});
    for (int c = 0; c < 256; ++c) {
        bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z';
        // Only ASCII letters fold. 65 becomes 97 in both maps, but 192 stays 192 here and gives 0
        // in LetterMap.
        LowerCaseMap[c] = static_cast<uint8_t>(upper ? c + 32 : c);
        LetterMap[c] = static_cast<uint8_t>(upper ? c + 32 : lower ? c : 0);
        // The filler is 255 because 0 is the value of a real digit. The digits are written after
        // this loop, which would otherwise erase them.
        HexDigitValues[c] = 255;
    }
    for (int i = 0; i < 16; ++i) {
        HexDigitValues[static_cast<uint8_t>("0123456789abcdef"[i])] = static_cast<uint8_t>(i);
        HexDigitValues[static_cast<uint8_t>("0123456789ABCDEF"[i])] = static_cast<uint8_t>(i);
    }

    std::memset(SpecialDisplayChars, 0, sizeof(TCharTable));
    SpecialDisplayChars[2] = 182;
    SpecialDisplayChars[4] = 164;
    SpecialDisplayChars[5] = 164;
    SpecialDisplayChars[12] = 176;
    SpecialDisplayChars[13] = 150;
    SpecialDisplayChars[14] = 151;
    SpecialDisplayChars[15] = 150;
    SpecialDisplayChars[16] = 45;

    // Differs from CharToSpecialCode for some inputs: 12 gives 8 here but 255 there, and 173 gives
    // 0 here but 13 there.
    std::memset(InputToSpecialCode, 0, sizeof(TCharTable));
    for (auto [in, code] : {std::pair{9, 9},
                            {11, 7},
                            {12, 8},
                            {15, 6},
                            {16, 13},
                            {31, 16},
                            {150, 15},
                            {151, 14},
                            {160, 12}})
        InputToSpecialCode[in] = static_cast<uint8_t>(code);

    TreatQuotesAsWordChars();
    // Copied last, so that the two tables differ only at the blank.
    std::memcpy(WordDelimitersNoBlank, WordDelimiters, sizeof(TCharTable));
    WordDelimitersNoBlank[32] = 0;
}

// The state is global and not counted: one call of TreatQuotesAsWordChars ends it, however many
// calls came before. While it lasts, "don't" splits at 39. Rebuilding the tables also ends it.
void TreatQuotesAsDelimiters() {
    for (int c : kQuoteLike)
        WordDelimiters[c] = WordDelimitersNoBlank[c] = 1;
}

void TreatQuotesAsWordChars() {
    for (int c : kQuoteLike)
        WordDelimiters[c] = WordDelimitersNoBlank[c] = 0;
}

// Dashes and the 160 blank are accepted as code page 1252 values, and the dashes also as Unicode:
// 150 and 0x2013 both give 15. 255 cannot be mistaken for a kind code, as those end at 31.
uint8_t CharToSpecialCode(char16_t unit) {
    switch (unit) {
    case 9:
        return 9;
    case 150:
    case 0x2013:
        return 15;
    case 151:
    case 0x2014:
        return 14;
    case 160:
        return 12;
    case 173:
    case 0x2011:
        return 13;
    case 0x2002:
        return 19;
    case 0x2003:
        return 20;
    case 0x2005:
        return 21;
    default:
        return 255;
    }
}

} // namespace vel
