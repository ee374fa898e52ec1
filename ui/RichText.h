#pragma once
// The "^" markup of short texts (message explanations, command hints) and its line layout,
// below the GUI line: the viewer control measures runs in its font and paints the lines.
//
// A "^" and the character after it form a code pair that is never displayed: ^d default
// style, ^b ^i ^u ^s toggle bold, italic, underline, strike-through, ^A the automatic
// colour, ^R ^B ^G ^C ^F red, blue, green, cornflower blue, fuchsia, ^p a paragraph break.
// Any other pair is skipped with no effect. Styles carry over from line to line.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace vel {

struct TRichStyle {
    int32_t Bold = 0, Italic = 0, Underline = 0, Strike = 0; // 0 or 1
    int32_t ColorIndex = 5;                                  // 5 ^A, 6 ^R, 7 ^B, 8 ^G, 9 ^C, 10 ^F
    bool operator==(const TRichStyle&) const = default;
};

// Applies the code letter to the style; true for ^p, the paragraph break.
bool ApplyRichCode(char code, TRichStyle& style, const TRichStyle& defaultStyle);

// The colour (0x00BBGGRR) of a colour index; index 5 is the viewer's text colour.
uint32_t RichStyleColor(int32_t colorIndex, uint32_t textColor);

// One laid-out line: the bytes [Start, Start + Length) of the text, code pairs included.
struct TMessageLine {
    TRichStyle StartStyle; // the style in force at the line's first byte
    int32_t Start = 0;
    int32_t Length = 0;
};

// The width in pixels of a run of ordinary characters in the style's font.
using TRichMeasure = std::function<int32_t(std::string_view run, const TRichStyle& style)>;

// Breaks the text into lines of at most `available` pixels. A word wider than a line stays
// on a line of its own; a lone separator (a dash between spaces) stays at the end of its
// line even when it overflows.
std::vector<TMessageLine> LayoutRichText(std::string_view text, int32_t available,
                                         const TRichStyle& defaultStyle,
                                         const TRichMeasure& measure);

// The ordinary characters of a line as runs with their styles, for painting.
struct TRichRun {
    std::string_view Text;
    TRichStyle Style;
};
std::vector<TRichRun> RichLineRuns(std::string_view text, const TMessageLine& line,
                                   const TRichStyle& defaultStyle);

} // namespace vel
