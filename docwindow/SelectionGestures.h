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

// ---- column (block) selection ----

// A column block between two corners: positions with their x inside the line's box
// (document pixels), and the first and last positions widened to whole lines.
struct TBlockSelection {
    TDocPosition Anchor{}, Corner{};
    int32_t AnchorX = 0, CornerX = 0;
    TDocPosition First{}, Last{};
    int32_t FirstLine = 0, LastLine = 0;
};

// Both paragraphs lie outside tables, or in the same cell of the same row.
bool IsSameCellAsBlockAnchor(const TDoc& doc, int32_t anchorParagraph, int32_t paragraph);

// The selection becomes the block from the anchor to the new corner: in each line of the
// anchor's cell between the two x, the characters nearer than half their width. Lines the
// block misses are noted as empty rows. False when the corner did not move.
bool ExtendBlockSelection(TDoc& doc, TBlockSelection& block, const TBlockSelection& next);

// ---- the paragraphs of a list ----

inline constexpr int32_t kNoToggle = static_cast<int32_t>(0x80000000);

// A click on a list label: mode 1 the paragraph (added in list-paragraph mode), 2 the
// paragraphs of its list at its level (all levels of a single-level list), 3 the whole list;
// with a toggle paragraph, that one joins or leaves the collected ones.
void SelectListParagraphs(TDoc& doc, const TDocPosition& clicked, int32_t mode, int32_t toggle);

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
