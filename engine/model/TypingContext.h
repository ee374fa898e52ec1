#pragma once
// What the main window tells the document engine about the next typed text: the mouse tool
// that is pending (its format or colour goes to the typed text), and the language of the
// keyboard layout. Both are process-wide, as the main window is. The shell sets them; until
// it does no tool is pending and the keyboard types the user's default language.

#include "engine/model/Formats.h"

#include <cstdint>

namespace vel {

enum TMouseTool : uint8_t {
    mtNone = 0,
    mtFormatBrush = 2,  // the brush's set words apply
    mtHighlighter = 4,  // Color is the highlight
    mtFontColorPen = 5, // Color is the text colour
};

struct TPendingMouseTool {
    uint8_t Tool = mtNone;
    TCharFormat BrushFormat; // only its set words count (UNDEFINED_VALUE elsewhere)
    int32_t Color = 0;
};

TPendingMouseTool& PendingMouseTool();
int32_t KeyboardLanguage();
void SetKeyboardLanguage(int32_t language); // 0: the user's default language again

} // namespace vel
