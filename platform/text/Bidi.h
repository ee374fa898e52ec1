#pragma once
// Text of both directions: the embedding levels of the Unicode bidirectional algorithm and
// the visual order they give, and which characters need shaping before they are drawn.
// Levels are per UTF-16 unit; an even level runs left to right, an odd one right to left.

#include <cstdint>
#include <string_view>
#include <vector>

namespace vel {

// The direction of a paragraph that says none: that of its first strong character (a
// letter of a right-to-left script, or any other letter), left to right when it has none.
bool StartsRightToLeft(std::u16string_view text);

// The direction a character gives a paragraph that starts with it: 1 right to left, 0 left
// to right, -1 none (digits, punctuation, spaces, marks).
int StrongDirection(char32_t ch);

// A letter or mark of a right-to-left script (Hebrew, Arabic, Syriac, Thaana, N'Ko, ...).
bool IsRightToLeftChar(char32_t ch);

// Characters whose glyphs depend on their neighbours or sit on them: the scripts that join,
// reorder or stack (Arabic, Hebrew points, Indic scripts, Thai, Lao, Tibetan, Myanmar,
// Khmer, ...) and combining marks of any script.
bool NeedsShaping(char32_t ch);
bool NeedsShaping(std::u16string_view text);

// The levels of a paragraph's text, its base level given (0 or 1).
std::vector<uint8_t> BidiLevels(std::u16string_view text, uint8_t baseLevel);

// The logical index shown at each visual place, left to right, for the levels of one line
// (rule L2: runs reversed from the highest level down to the lowest odd one).
std::vector<int32_t> VisualOrder(const std::vector<uint8_t>& levels);

// Maximal runs of one level, in logical order.
struct TLevelRun {
    int32_t Start = 0;
    int32_t Length = 0;
    uint8_t Level = 0;
};
std::vector<TLevelRun> LevelRuns(const std::vector<uint8_t>& levels);

} // namespace vel
