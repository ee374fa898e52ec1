#pragma once
// What lies under a point of a document's view: the page, box, line and character, the
// nearest caret position and the special zones (pictures and their handles, table cells,
// borders and handles, addresses, fields, notes, the selection margin, list labels). Every
// mouse decision of the document window starts from this one record.
//
// The search works on the laid-out document in document (view) pixels, so it is tested
// headless; the window converts its client point first.

#include "engine/model/Document.h"
#include "platform/gdi/GdiTypes.h"

#include <cstdint>

namespace vel {

class TBox;
class TField;
class TDocObject;
class TTableRow;

// "Nothing" in a position's paragraph or offset word.
inline constexpr int32_t kNoPosition = static_cast<int32_t>(0x80000000);

// The insert-row and insert-column markers beside a table.
struct TTableEdgeHit {
    uint8_t Kind = 0; // 0 none, 1 insert-row marker, 2 insert-column marker
    gdi::TRect MarkerRect;
    int32_t TablePar = 0;
    int32_t RowExtra = 0;
    TTableRow* Row = nullptr;
    int32_t RowWidth = 0;
    int32_t GridEdge = 0; // twips
};

struct TDocHitInfo {
    TBox* Box = nullptr;
    TBox* TextBox = nullptr;
    TDocPosition Pos{kNoPosition, 0, -1, 0};
    bool InLeftMargin = false;
    int32_t LineX = 0;
    TDocPosition PosBefore;
    bool OverSelection = false;
    bool OverUrl = false;
    TSpan UrlSpan;
    bool OverObject = false;
    bool InLine = false;
    bool InText = false;
    TDocObject* Object = nullptr;
    TDocPosition CharPos;
    gdi::TRect ObjectRect;
    uint8_t Handle = 0; // 0 none, 1 top-left ... 8 bottom-right
    bool OverListLabel = false;
    bool InPageGap = false;
    TBox* Table = nullptr;
    bool OnTableMoveHandle = false;
    bool OnTableSizeHandle = false;
    bool OnCellZone = false;
    bool OnColumnZone = false;
    bool OnRowZone = false;
    uint8_t BorderKind = 0; // 0 none, 4 left of a cell, 5 right of a cell, 7 bottom of a row
    int32_t DX = 0, DY = 0;
    TBox* Cell = nullptr;
    TBox* BorderCell = nullptr;
    TTableEdgeHit TableEdge;
    TField* NoteRef = nullptr;
    TField* NoteMark = nullptr;
    TField* KindTwoField = nullptr;
    TField* Field = nullptr;
    TField* Hyperlink = nullptr;
    bool OutsideSpotlight = false;
};

// Story mask bits of the hit test; 0 is every story.
enum THitStoryMask : uint8_t {
    hsMainText = 1,
    hsFootnotes = 2,
    hsEndnotes = 4,
    hsHeadersFooters = 8,
};

// What the window tells the search about itself.
struct THitTestContext {
    // The window opens a context menu from the keyboard: the caret is described instead
    // of a point.
    bool CaretMode = false;
    // A left-button selection drag runs: the search stays in the anchor's story.
    bool SelectionDrag = false;
    // The list-paragraph selection mode is on.
    bool ListParagraphSelection = false;
    // The table box the pointer was last near (the document remembers it); nullptr none.
    TBox* RememberedTable = nullptr;
    // A marker the pointer rests on; kind 0 none.
    TTableEdgeHit RememberedMarker;
    // Pixel sizes at 96 dpi, scaled to the screen by the window.
    int32_t HandleSize = 6;  // picture resize handles
    int32_t MarkerSize = 20; // insert-row and insert-column markers
};

// Fills the record for a point in document pixels (ignored in caret mode); the answer is
// OutsideSpotlight.
bool HitTestDocument(TDoc& doc, gdi::TPoint point, uint8_t storyMask,
                     const THitTestContext& context, TDocHitInfo& info);

} // namespace vel
