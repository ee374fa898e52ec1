/*
 * Answers questions about text direction and shaping with ICU's bidirectional and character data.
 * Levels from BidiLevels, one per UTF-16 unit, feed VisualOrder and LevelRuns, which need no text
 * any more. The character tests stand apart from that path; the text form of NeedsShaping joins
 * surrogate pairs and asks both of them.
 */
#include "platform/text/Bidi.h"

#include <algorithm>
#include <memory>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>

namespace vel {

namespace {

struct BidiCloser {
    void operator()(UBiDi* b) const { ubidi_close(b); }
};

} // namespace

bool StartsRightToLeft(std::u16string_view text) {
    return ubidi_getBaseDirection(text.data(), static_cast<int32_t>(text.size())) == UBIDI_RTL;
}

int StrongDirection(char32_t ch) {
    switch (u_charDirection(static_cast<UChar32>(ch))) {
    case U_LEFT_TO_RIGHT:
        return 0;
    case U_RIGHT_TO_LEFT:
    case U_RIGHT_TO_LEFT_ARABIC:
        return 1;
    default:
        return -1;
    }
}

bool IsRightToLeftChar(char32_t ch) {
    const UCharDirection d = u_charDirection(static_cast<UChar32>(ch));
    if (d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC) return true;
    // The points and marks of those scripts.
    return d == U_DIR_NON_SPACING_MARK && ch >= 0x0590 && ch <= 0x08FF;
}

bool NeedsShaping(char32_t ch) {
    // Combining marks begin at U+0300, so plain Latin text leaves here without a property lookup.
    if (ch < 0x0300) return false;
    if ((ch >= 0x0590 && ch <= 0x0DFF) || // Hebrew, Arabic, Syriac, Thaana, N'Ko, Indic
        (ch >= 0x0E00 && ch <= 0x109F) || // Thai, Lao, Tibetan, Myanmar
        (ch >= 0x1780 && ch <= 0x18AF) || // Khmer, Mongolian
        (ch >= 0xFB1D && ch <= 0xFDFF) || // Hebrew and Arabic presentation forms
        (ch >= 0xFE70 && ch <= 0xFEFC) || // Arabic presentation forms B
        (ch >= 0x200C && ch <= 0x200F))   // joiners and direction marks
        return true;
    const int8_t type = u_charType(static_cast<UChar32>(ch));
    return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK ||
           type == U_ENCLOSING_MARK;
}

bool NeedsShaping(std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t ch = text[i];
        if (ch < 0x0300) continue;
        // A pair becomes one character, and ++i steps over its second half: D83D DE00 gives
        // 0x10000 + 0xF400 + 0x200 = U+1F600. A lone surrogate is tested as it stands.
        if (ch >= 0xD800 && ch < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000)
            ch = 0x10000 + ((ch - 0xD800) << 10) + (text[++i] - 0xDC00);
        // The second test catches right-to-left letters outside the ranges above, such as
        // Phoenician at U+10900.
        if (NeedsShaping(ch) || IsRightToLeftChar(ch)) return true;
    }
    return false;
}

std::vector<uint8_t> BidiLevels(std::u16string_view text, uint8_t baseLevel) {
    // Filled with the base level up front, so each early return below still gives one valid level
    // per unit.
    std::vector<uint8_t> levels(text.size(), baseLevel & 1);
    if (text.empty()) return levels;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UBiDi, BidiCloser> bidi(
        ubidi_openSized(static_cast<int32_t>(text.size()), 0, &status));
    if (U_FAILURE(status)) return levels;
    // The mask keeps the level at 0 or 1; ICU reads 0xFE and 0xFF as requests to find the base
    // direction itself.
    ubidi_setPara(bidi.get(), text.data(), static_cast<int32_t>(text.size()),
                  static_cast<UBiDiLevel>(baseLevel & 1), nullptr, &status);
    if (U_FAILURE(status)) return levels;
    const UBiDiLevel* computed = ubidi_getLevels(bidi.get(), &status);
    if (U_FAILURE(status) || !computed) return levels;
    std::copy(computed, computed + text.size(), levels.begin());
    return levels;
}

std::vector<int32_t> VisualOrder(const std::vector<uint8_t>& levels) {
    std::vector<int32_t> order(levels.size());
    if (levels.empty()) return order;
    // Levels {0, 1, 1, 0} give the order {0, 2, 1, 3}: the odd run is reversed in place.
    ubidi_reorderVisual(levels.data(), static_cast<int32_t>(levels.size()), order.data());
    return order;
}

// Levels {0, 0, 1, 1, 1} give two runs, start 0 length 2 and start 2 length 3. The runs cover the
// input without gaps, and empty input gives none.
std::vector<TLevelRun> LevelRuns(const std::vector<uint8_t>& levels) {
    std::vector<TLevelRun> runs;
    for (size_t i = 0; i < levels.size(); ++i) {
        if (!runs.empty() && runs.back().Level == levels[i]) {
            ++runs.back().Length;
            continue;
        }
        runs.push_back({static_cast<int32_t>(i), 1, levels[i]});
    }
    return runs;
}

} // namespace vel
