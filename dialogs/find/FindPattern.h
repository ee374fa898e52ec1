#pragma once
// The find and replace pattern language. A pattern text compiles into a tree of tokens: a
// root holding characters, sets, references, boundaries and (one level of) bracketed groups,
// each with a repetition count. The find pattern runs in the matcher (FindMatcher.h); the
// replacement pattern tells the replace engine (FindReplace.h) what to build.
//
// Pattern codes are UTF-16 units; the document's special characters and the character
// classes are small codes (TPatternCode). Numbers read from a pattern are checked: a code
// above 65535 is refused, counts saturate.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

enum TTokenKind : uint8_t {
    ptGroup = 0,
    ptChar = 1,
    ptSet = 2,
    ptNotSet = 3,
    ptRef = 4,
    ptWordStart = 5,
    ptWordEnd = 6,
    ptParStart = 7,
};

// Codes below 32 with a meaning in patterns.
enum TPatternCode : char16_t {
    pcParagraphMark = 2,
    pcSectionBreak = 3,
    pcColumnBreak = 6,
    pcLineBreak = 7,
    pcPageBreak = 8,
    pcTab = 9,
    pcPicture = 10,
    pcNonBreakingSpace = 12,
    pcNonBreakingHyphen = 13,
    pcLongDash = 14,
    pcShortDash = 15,
    pcOptionalHyphen = 16,
    pcNoteMark = 17,
    pcAnyChar = 22,
    pcAnyDigit = 23,
    pcAnyLetter = 24,
    pcAnyUpper = 25,
    pcAnyLower = 26,
    pcWhiteSpace = 27,
    pcFootnoteMark = 28,
    pcEndnoteMark = 29,
    pcFoundText = 30,
    pcClipboard = 31,
};

inline constexpr int32_t UNBOUNDED_COUNT = INT32_MAX;
inline constexpr int32_t NO_BAR = INT32_MIN;

// One entry of the "Add special symbol" menus: the letter after "^", the caption and where
// it may be used.
struct TSpecialSymbol {
    char16_t Letter;
    const char* Caption;
    char16_t Code;
    bool InFind;
    bool InReplace;
};
extern const TSpecialSymbol SpecialSymbols[23];

class TToken {
public:
    TToken() = default;
    TToken(const TToken&) = delete;
    TToken& operator=(const TToken&) = delete;

    bool IsBoundary() const { return Kind >= ptWordStart; }
    bool IsOptional() const { return MinCount == 0; }
    // Frees the tokens and the groups' list, for a new compilation.
    void Clear();

    uint8_t Kind = ptGroup;
    int32_t MinCount = 1;
    int32_t MaxCount = 1; // UNBOUNDED_COUNT: no limit
    bool Greedy = false;
    std::vector<std::unique_ptr<TToken>> Tokens; // group or root: in pattern order
    std::vector<TToken*> Groups;                 // root: the bracketed groups, numbered from 1
    char16_t Code = 0;                           // ptChar
    bool Escaped = false;                        // ptChar: written with "^", compared exactly
    // Sets: first code in the low 16 bits, last code in the high 16 bits.
    std::vector<int32_t> Ranges;
    std::vector<bool> RangeEscaped;
    int32_t GroupIndex = 0; // ptRef: index into the find root's groups, -1 the whole match
    bool Referenced = false;
    bool Used = false;
    int32_t FirstBar = NO_BAR; // root: tokens before the first "|"
    int32_t SecondBar = NO_BAR;
};

// What the compiler reads of the find window.
struct TPatternSettings {
    bool FormatHasParagraphOrStyle = false; // the format criteria name a paragraph format or style
    bool WholeWords = false;
    bool WildcardOption = false; // the window's "Use wildcards" option
    // The ANSI code page of the keyboard's language ("^0" numbers) and the OEM one ("^n").
    uint32_t AnsiCodePage = 1252;
    uint32_t OemCodePage = 437;
};

// The compiled patterns and what the compilation tells the matcher. One lives for the
// find window (FindEngine()); tests make their own.
class TFindPatterns {
public:
    // Compiles the find text (the automatic format-only pattern when it is empty).
    bool CompileFind(std::u16string_view text, bool wildcards, const TPatternSettings& settings);
    // Compiles the replacement text and marks the find tokens it refers to.
    bool CompileReplace(std::u16string_view text, bool wildcards, const TPatternSettings& settings);

    TToken FindRoot;
    TToken ReplaceRoot;
    std::string PatternError; // empty: none, or a failure without a message
    bool AutoPattern = false;
    bool SkipOptionalHyphens = true;
};

// The compiler itself, for one text: fills the root; pos (0-based) advances past what was read.
bool CompilePattern(TFindPatterns& state, TToken& root, std::u16string_view text, size_t& pos,
                    bool wildcards, bool replace, bool nested, const TPatternSettings& settings);

// Clears every Referenced mark of the find pattern, then sets those the replacement names.
void MarkReferencedTokens(TFindPatterns& state);

// True for a code that counts as white space for "^w".
bool IsWhiteSpaceCode(char16_t code);

} // namespace vel
