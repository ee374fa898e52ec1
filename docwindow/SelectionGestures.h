#pragma once
// What the document window's gestures do to the document: moving the caret, extending the
// selection by characters or whole words, following a picture-resize handle, and finding
// the cells on either side of a dragged column border. The mouse and keyboard handlers
// decide when; these carry it out, without any widget.

#include "engine/model/Document.h"
#include "platform/gdi/GdiTypes.h"

#include <cstdint>

namespace vel {

class TTableRow;

// Units of a left-button selection drag.
enum TSelectUnit : uint8_t {
    suCharacters = 0,
    suSentences = 1,
    suLines = 2,
    suParagraphs = 3,
    suWords = 4,
    suCells = 5,
    suColumns = 6,
    suRows = 7,
};

// The window's state of a selection gesture.
struct TSelectionGesture {
    uint8_t SelectUnit = suCharacters;
    TDocRange DoubleClickWord{}; // the word the last double-click selected
    // The pointer position of the previous whole-word extension; paragraph 0x80000000 none.
    TDocPosition ExtendPos{static_cast<int32_t>(0x80000000), 0, 0, 0};
};

// The caret to a position without moving the selection's anchor or the view.
void MoveCaretTo(TDoc& doc, const TDocPosition& position);

// The selection from the anchor to the position, by characters, or by whole words when the
// option says so or the drag began with a double-click. With Ctrl the range is added to the
// selection that stood when the gesture began.
void ExtendSelection(TDoc& doc, TSelectionGesture& gesture, TDocPosition position, bool control);

// ---- picture resize ----

struct TPictureResize {
    uint8_t Handle = 0; // 1 top-left ... 8 bottom-right
    gdi::TRect Start;   // the outline when the gesture began (document pixels)
    gdi::TPoint MinSize, MaxSize;
    double Aspect = 1; // width / height of the picture as shown
    bool LockAspect = false;
};

// The outline for the pointer (document pixels, the handle offset already applied): the
// dragged edges follow it within the size limits, corner handles keeping the aspect when
// the picture locks it.
gdi::TRect TrackPictureResize(const TPictureResize& resize, gdi::TPoint point);

// Per cent of the unscaled size the outline gives: 5 to 1000.
inline constexpr int32_t kMinPictureScale = 5;
inline constexpr int32_t kMaxPictureScale = 1000;

// ---- table borders ----

// The cells left and right of the edge within 3 twips of the border's position; -1 where
// there is none.
void FindCellsAtBorder(const TTableRow& row, int32_t border, int32_t& left, int32_t& right);

} // namespace vel
