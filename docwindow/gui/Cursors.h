#pragma once
// The pointer shapes of the document window by number (TPointerShape): the desktop's own
// where Qt has one, the rest drawn here once and kept: I-beams (upright and slanted), the
// line-selection arrow, the drag and copy arrows, the magnifier, the format picker, the
// wheel-panning marks, the table selection arrows, and the Format Brush, Highlight and
// Font color variants, which carry a small mark of their tool.

#include <QCursor>

#include <cstdint>

namespace vel {

// The cursor of a shape number (1 to 57); the arrow for an unknown number.
QCursor PointerCursor(int32_t number);

// The shape is drawn by the program (Qt has no cursor for it).
bool IsDrawnPointer(int32_t number);

} // namespace vel
