#pragma once
// The caret-movement keys of the document window: Left, Right, Up, Down, Home, End, Page Up
// and Page Down, alone, with Shift (extend the selection from its anchor), with Ctrl (by
// word, paragraph, story or browse object) and with both. This works out the target of a
// key and hands it to TDoc::MoveCaret; the window only forwards the key.
//
// Vertical moves keep a goal column, so that Down through a short line and Up again come
// back to the column they started from. They follow what the eye sees: the line above or
// below is searched in the page's boxes (columns, table cells, row ends, the next page),
// not in the order of the paragraphs, except while extending a selection, where the
// logical order of the text is kept.

#include "platform/gdi/GdiTypes.h"

#include <climits>
#include <cstdint>
#include <functional>

namespace vel {

class TDoc;

// Virtual keys of the caret keys.
inline constexpr uint8_t VkPageUp = 0x21, VkPageDown = 0x22, VkEnd = 0x23, VkHome = 0x24,
                         VkLeft = 0x25, VkUp = 0x26, VkRight = 0x27, VkDown = 0x28;

inline constexpr int32_t NoGoalX = INT32_MIN;

// What the window keeps between caret keys.
struct TCaretKeyState {
    // The goal column: x in unzoomed pixels from the page's left edge (NoGoalX: none), the
    // x of the box chain it was taken in, and the table (its first paragraph) whose row-end
    // mark held the caret then (-1 none). Up, Down, Page Up and Page Down keep it; every
    // other key forgets it.
    int32_t GoalX = NoGoalX;
    int32_t GoalBoxX = 0;
    int32_t GoalTable = -1;
    // The screen point Page Up and Page Down keep between presses (client pixels).
    gdi::TRect LastRange{};
    bool HasLastRange = false;
    // Where the last caret key left the caret: a caret moved since by anything else (a
    // command, a jump, the mouse) takes a new goal column.
    int32_t LeftAtPar = -1;
    int32_t LeftAtOffset = -1;

    void Forget() {
        GoalX = NoGoalX;
        GoalTable = -1;
        HasLastRange = false;
    }
};

// What the keys reach beyond the document: the browse commands of Ctrl+Page Up and Ctrl+Page
// Down (4225, 4226). Without it those keys do nothing.
struct TCaretKeyEnvironment {
    std::function<bool(int32_t command)> Execute;
};

// True when the key is a caret key (whatever it did); Alt combinations are never handled
// here (they are hot keys). modifiers: 1 Shift, 2 Alt, 4 Ctrl.
bool IsCaretKey(uint8_t virtualKey);
bool HandleCaretKey(TDoc& doc, TCaretKeyState& state, uint8_t virtualKey, uint8_t modifiers,
                    const TCaretKeyEnvironment& environment = {});

} // namespace vel
