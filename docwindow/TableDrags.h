#pragma once
// Table and picture drags of the document window, without the window: what a press on a
// table's move or size handle, on a cell border or on a picture's resize handle records (the
// range the pointer may travel), how the dragged point follows the pointer with snapping, and
// what the release turns into: new row records (otFormatRows, "format table") or new
// picture scales (otFormatObjects, "format picture"), one undo step each.
//
// Points are document (view) pixels; lengths of the model are twips. The window adds its
// scrolling and draws the feedback; everything here is tested on laid-out documents.

#include "docwindow/DocHitTest.h"
#include "docwindow/SelectionGestures.h"
#include "engine/model/ShapeProperties.h"
#include "engine/model/TableRow.h"
#include "engine/ops/OpParams.h"
#include "platform/gdi/GdiTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vel {

class TBox;
class TCellBox;
class TDoc;
class TDocObject;

// "No limit" and "not moved yet".
inline constexpr int32_t kDragNone = static_cast<int32_t>(0x80000000);
// No cell gets narrower or lower than this (twips).
inline constexpr int32_t kMinCellSize = 180;

enum TTableDragKind : uint8_t { tdMove = 0, tdSize = 1, tdBorder = 2 };

// How the cells beside a dragged column border change on release.
enum TBorderDragMode : uint8_t {
    bmPlain = 0,        // only the border moves
    bmShift = 1,        // Shift: the cells right of it move along (the row's width changes)
    bmDistribute = 2,   // Ctrl: both sides are rescaled, the row's outer edges stay
    bmSelectedSpans = 3 // Ctrl over a selection of cells: only the selected columns rescale
};

// A table drag from the press to the release.
struct TBorderDragState {
    uint8_t Kind = tdMove;
    gdi::TPoint Offset; // added to the pointer: the point then lies on the dragged edge
    int32_t MinX = kDragNone, MinY = kDragNone, MaxX = kDragNone, MaxY = kDragNone;
    // Twips a plain border drag may move the border (always <= 0 and >= 0): a Shift or Ctrl
    // drag that cannot be distributed falls back to them.
    int32_t MinDelta = 0, MaxDelta = 0;
    // Kind 1: the least width (twips) the table may get with no cell below the minimum.
    int32_t MinWidth = 0;
    gdi::TPoint Start;
    gdi::TPoint Current{kDragNone, kDragNone};
    // Twips at the start: kind 0 the table's left edge; kind 1 its width and height; a row
    // bottom its laid-out height.
    int32_t StartValue[2] = {0, 0};
    int32_t Snapped[2] = {kDragNone, kDragNone}; // twips, as StartValue
    bool FeedbackShown = false;
    std::vector<TTableRow*> Rows; // the rows the release changes, top down
    TBox* Table = nullptr;
    TCellBox* BorderCell = nullptr;
    int32_t BorderPos = 0;  // twips, in the rows' edge coordinates
    uint8_t BorderKind = 0; // 4 left, 5 right, 7 bottom
    int32_t TableParagraph = 0;
    gdi::TRect TableRect; // the table's cells (document pixels), for the move and size outline
};

// A press on a table handle or border (press: document pixels). False when nothing can be
// dragged there (no rows share the border).
bool StartTableDrag(TDoc& doc, const TDocHitInfo& hit, gdi::TPoint press, bool shift, bool ctrl,
                    TBorderDragState& drag);
// The pointer at a document point (offset not yet added): the point is clamped into the
// range and snapped. True when the current point changed.
bool TrackTableDrag(TDoc& doc, TBorderDragState& drag, gdi::TPoint pointer, bool alt);

// Whether a Shift (bmShift) or Ctrl (bmDistribute) drag of the border by delta twips can
// resize the cells it would: a vertically merged cell among them must have its first row among
// the dragged rows, and a Ctrl drag over such a cell needs rows of one extent.
bool CanDistributeBorderDrag(TDoc& doc, const TBorderDragState& drag, uint8_t mode, int32_t delta);

struct TTableDragRecords {
    uint8_t Mode = bmPlain;          // for a column border: the mode used
    std::vector<TRowFormat> Formats; // one per drag.Rows; empty: nothing changes
};
// The new records of the dragged rows for the release with the keys held.
TTableDragRecords ComputeTableDragRecords(TDoc& doc, const TBorderDragState& drag, bool shift,
                                          bool ctrl);
// The release: one otFormatRows when the point moved and a record changed.
TPerformResult FinishTableDrag(TDoc& doc, const TBorderDragState& drag, bool shift, bool ctrl);

// Laid-out height (twips) of each row, summed over the table's parts on all pages.
std::vector<int32_t> MeasureRowHeights(const TDoc& doc, const std::vector<TTableRow*>& rows);

// A picture resize from the press on one of its handles to the release.
struct TPictureResizeState {
    TDocObject* Object = nullptr;
    TDocPosition Position;
    gdi::TPoint Offset;     // added to the pointer: the point then lies on the dragged edges
    TPictureResize Gesture; // the handle, the starting outline and the size limits (pixels)
    gdi::TRect Outline;     // document pixels
    bool OutlineShown = false;
    TDocObjFormatParams Before; // the picture's format at the press
};

// A press on a selected picture's handle; false without a picture or handle.
bool StartPictureResize(TDoc& doc, const TDocHitInfo& hit, gdi::TPoint press,
                        TPictureResizeState& resize);
// The outline for the pointer at a document point (offset not yet added). True when it
// changed.
bool TrackResizeOutline(TPictureResizeState& resize, gdi::TPoint pointer);
// The width and height of the outline in percent of the picture's unscaled size.
void ResizePercentages(const TDoc& doc, const TPictureResizeState& resize, int32_t& width,
                       int32_t& height);
// "Picture size: %d%% on width, %d%% on height" for the outline.
std::string PictureSizeStatus(const TDoc& doc, const TPictureResizeState& resize);
// The picture's parameters with the outline's scales, each clamped to 5 ... 1000 percent.
TDocObjFormatParams ResizedPictureParams(const TDoc& doc, const TPictureResizeState& resize);
// The release: one otFormatObjects when the scales changed.
TPerformResult FinishPictureResize(TDoc& doc, const TPictureResizeState& resize);

} // namespace vel
