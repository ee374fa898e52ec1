/*
 * Holds the one brush state, created on first use and handed out by reference, and tests format
 * records for undefined words.
 */
#include "engine/model/FormatBrush.h"

#include <algorithm>

namespace vel {

// An empty brush carries nothing: every word undefined.
TFormatBrushState::TFormatBrushState() {
    CharFormat.W.fill(UNDEFINED_VALUE);
    ParFormat.W.fill(UNDEFINED_VALUE);
}

TFormatBrushState& FormatBrushState() {
    static TFormatBrushState state;
    return state;
}

// Overwrites the brush's whole paragraph half, then blanks the words a paste must not touch. The
// character half and the palette item name stay as they were.
void SetParFormatClipboard(const TParFormat& format, const std::string& styleName) {
    TFormatBrushState& brush = FormatBrushState();
    brush.ParFormat = format;
    for (int32_t word : {paStyle, paOutlineLevel, paList, paListLevel, paInTable})
        brush.ParFormat[word] = UNDEFINED_VALUE;
    brush.StyleName = styleName;
    brush.Rows.clear();
    brush.Copied.Paragraph = true;
}

bool IsCharFormatUndefined(const TCharFormat& format) {
    return std::all_of(format.W.begin(), format.W.end(),
                       [](int32_t w) { return w == UNDEFINED_VALUE; });
}

bool IsParFormatUndefined(const TParFormat& format) {
    return std::all_of(format.W.begin(), format.W.end(),
                       [](int32_t w) { return w == UNDEFINED_VALUE; });
}

// Searches from the last word back and stops at the first undefined one; the order does not affect
// the answer.
bool HasUndefinedCharField(const TCharFormat& format) {
    return std::any_of(format.W.rbegin(), format.W.rend(),
                       [](int32_t w) { return w == UNDEFINED_VALUE; });
}

// Undefined words compare as plain values, so two of them are equal.
bool ParFormatsEqual(const TParFormat& a, const TParFormat& b) {
    return a.W == b.W;
}

} // namespace vel
