#pragma once
// The rules by which the list dialog edits one level of a list: indents that keep the label
// in its place, number styles and the level's placeholder, start numbers, and switching a
// level between bulleted and numbered with each type's settings remembered. No window is
// involved; the dialog calls these and shows the result.

#include "engine/model/AutoList.h"

#include <array>
#include <cstdint>

namespace vel {

// The indent edits accept twips in this range either way.
inline constexpr int32_t kMaxListIndent = 31680;
inline constexpr int32_t kNoNumberStyle = 255;

// A set indent or 0.
int32_t LevelIndent(const TListLevel& level, int32_t word);
// Where the label stands: L + F (an unset word counts as 0).
int32_t LevelLabelPosition(const TListLevel& level);
// The text indent L moves; F becomes old L + F - new L so that the label keeps its place,
// kept within the range the edits accept.
void MoveLevelTextIndent(TListLevel& level, int32_t left);
// The label moves to a position: F = position - L, kept within the range.
void MoveLevelLabel(TListLevel& level, int32_t position);

// The start number's minimum: 1 for the styles that have no zero (Roman numerals, letters and
// words), 0 otherwise.
int32_t MinimumStartNumber(int32_t numberStyle);
// The start number as the dialog shows it: raised to the style's minimum.
int32_t ShownStartNumber(const TListLevel& level);

// Sets the number style of level `index`. "(None)" takes the level's placeholder out of the
// text; another style puts it back when missing: at the end, or before the last character
// when that is punctuation and is the only character or follows punctuation.
void SetLevelNumberStyle(TListLevel& level, int32_t index, int32_t numberStyle);
// After the level text was edited: without its own placeholder a numbered level has no
// number style any more. True when the style changed.
bool CheckLevelPlaceholder(TListLevel& level, int32_t index);
// Puts placeholder `placeholder` at `at` of the text, removing it from where it stood first;
// returns the position after it. The level gets a number style again when its own
// placeholder is back.
int32_t InsertLevelPlaceholder(TListLevel& level, int32_t index, int32_t placeholder, int32_t at);

// What a level was as each type, so that switching a level to the other type and back
// restores it.
struct TRememberedLevels {
    std::array<TListLevel, TAutoList::LEVEL_COUNT> Bulleted{};
    std::array<TListLevel, TAutoList::LEVEL_COUNT> Numbered{};
    // The current level is stored as its type's setting and the other type's becomes it.
    void SwitchType(TListLevel& level, int32_t index, bool toBulleted);
    // Each level of an outline replaces the remembered setting of its own type.
    void RememberOutline(const TAutoList& list);
};

} // namespace vel
