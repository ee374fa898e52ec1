/*
 * Edits a single list level in place: its two indents, its number style and its text, where a
 * character code 0 to 8 stands for the number of that level. Style and text are kept in step from
 * both sides: setting a style adds or removes the level's own placeholder, and editing the text
 * can drop or restore the style. TRememberedLevels keeps one copy of each level per type, so a
 * switch swaps whole records.
 */
#include "engine/ops/ListLevelEditing.h"

#include "core/CharTables.h"

#include <algorithm>

namespace vel {

namespace {

int32_t ClampIndent(int64_t value) {
    // The 64-bit parameter lets callers subtract two indents without overflow before the range is
    // applied.
    return static_cast<int32_t>(std::clamp<int64_t>(value, -kMaxListIndent, kMaxListIndent));
}

bool IsPunctuationChar(char16_t c) {
    // The lower bound keeps placeholder codes from counting as punctuation; the upper one keeps
    // the table lookups in range.
    return c >= 9 && c <= 255 &&
           (OpeningPunctuation[c] || ClosingPunctuation[c] || SentenceEnds[c] ||
            (WordDelimitersNoBlank[c] && !DigitChars[c]));
}

} // namespace

int32_t LevelIndent(const TListLevel& level, int32_t word) {
    const int32_t value = level.ParFormat[word];
    return IsSet(value) ? value : 0;
}

int32_t LevelLabelPosition(const TListLevel& level) {
    return LevelIndent(level, paLeftIndent) + LevelIndent(level, paFirstIndent);
}

void MoveLevelTextIndent(TListLevel& level, int32_t left) {
    // Read before L is overwritten, since it depends on both words: L 720 and F -360 give 360, so
    // moving L to 1440 makes F -1080.
    const int64_t position = LevelLabelPosition(level);
    level.ParFormat[paLeftIndent] = ClampIndent(left);
    level.ParFormat[paFirstIndent] = ClampIndent(position - level.ParFormat[paLeftIndent]);
}

void MoveLevelLabel(TListLevel& level, int32_t position) {
    level.ParFormat[paFirstIndent] =
        ClampIndent(int64_t{position} - LevelIndent(level, paLeftIndent));
}

int32_t MinimumStartNumber(int32_t numberStyle) {
    return numberStyle >= 1 && numberStyle <= 7 ? 1 : 0;
}

int32_t ShownStartNumber(const TListLevel& level) {
    return std::max(level.StartNumber, MinimumStartNumber(level.NumberFormat));
}

void SetLevelNumberStyle(TListLevel& level, int32_t index, int32_t numberStyle) {
    level.NumberFormat = numberStyle;
    const char16_t own = static_cast<char16_t>(index);
    std::u16string& text = level.LevelText;
    if (numberStyle == kNoNumberStyle) {
        std::erase(text, own);
        return;
    }
    if (level.StartNumber < MinimumStartNumber(numberStyle))
        level.StartNumber = MinimumStartNumber(numberStyle);
    if (text.find(own) != std::u16string::npos) return;
    const size_t n = text.size();
    // In level 1, a text of placeholder 0 and a full stop gets its own placeholder at the end,
    // because a placeholder before the last character is not punctuation.
    const bool beforeLast =
        n > 0 && IsPunctuationChar(text[n - 1]) && (n == 1 || IsPunctuationChar(text[n - 2]));
    text.insert(beforeLast ? n - 1 : n, 1, own);
}

bool CheckLevelPlaceholder(TListLevel& level, int32_t index) {
    if (level.NumberFormat == kNoNumberStyle ||
        level.LevelText.find(static_cast<char16_t>(index)) != std::u16string::npos)
        return false;
    level.NumberFormat = kNoNumberStyle;
    return true;
}

int32_t InsertLevelPlaceholder(TListLevel& level, int32_t index, int32_t placeholder, int32_t at) {
    std::u16string& text = level.LevelText;
    const char16_t code = static_cast<char16_t>(placeholder);
    const size_t old = text.find(code);
    if (old != std::u16string::npos) {
        text.erase(old, 1);
        // Erasing shifts later text left: moving the placeholder in "a?b" from 1 to 3 inserts at 2
        // and returns 3.
        if (static_cast<int32_t>(old) < at) --at;
    }
    at = std::clamp(at, 0, static_cast<int32_t>(text.size()));
    text.insert(static_cast<size_t>(at), 1, code);
    if (level.NumberFormat == kNoNumberStyle &&
        text.find(static_cast<char16_t>(index)) != std::u16string::npos)
        level.NumberFormat = 0;
    return at + 1;
}

void TRememberedLevels::SwitchType(TListLevel& level, int32_t index, bool toBulleted) {
    if (index < 0 || index >= TAutoList::LEVEL_COUNT) return;
    const size_t i = static_cast<size_t>(index);
    const bool bulleted = IsBulletListFormat(level.NumberFormat);
    if (bulleted == toBulleted) return;
    (bulleted ? Bulleted : Numbered)[i] = level;
    level = (toBulleted ? Bulleted : Numbered)[i];
}

void TRememberedLevels::RememberOutline(const TAutoList& list) {
    if (list.IsSingleLevel()) return;
    for (size_t i = 0; i < list.Levels.size(); ++i)
        (list.IsBulletLevel(static_cast<int32_t>(i)) ? Bulleted : Numbered)[i] = list.Levels[i];
}

} // namespace vel
