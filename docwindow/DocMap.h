#pragma once
// What the document map decides, apart from its widget: which rows show, which item holds the
// caret's mark, what a drag of headings moves or re-levels, and the map's commands on the
// selected headings. The items come from BuildDocMapItems; the map keeps its per-item state
// (collapsed, selected, marked) and per-document state (top row, horizontal position) in the
// slots the list keeps across rebuilds.
//
// "Shown levels" S is 0 to 8: items of level up to S are rows of the map.

#include "panels/DocMapItems.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vel {

class TDoc;

// ---- the map's state in the item list ----
bool IsCollapsed(const TDocMapItem& item);
void SetCollapsed(TDocMapItem& item, bool on);
bool IsSelected(const TDocMapItem& item);
void SetSelected(TDocMapItem& item, bool on);
// The item marked as holding the caret; -1 when none.
int32_t CurrentItem(const TDocMapList& list);
void SetCurrentItem(TDocMapList& list, int32_t index);
int32_t TopIndex(const TDocMapList& list);
void SetTopIndex(TDocMapList& list, int32_t top);
int32_t HorzPos(const TDocMapList& list);
void SetHorzPos(TDocMapList& list, int32_t pos);
int32_t SelectedCount(const TDocMapList& list);
void ClearSelection(TDocMapList& list);
// The item of the paragraph object; -1 when none.
int32_t IndexOfParagraph(const TDocMapList& list, const void* paragraph);

// The shown item at or before the paragraph (the one whose section holds it); -1 when no
// shown item starts at or before it.
int32_t FindHeadingAt(const TDocMapList& list, int32_t paragraph, int32_t shownLevels);

// The main-text paragraph whose heading the map marks: the caret's; while a header or footer
// is edited, the first main-text paragraph of its page; in a footnote or endnote, the
// paragraph of the note's reference mark; elsewhere the main text's last paragraph.
int32_t DocMapReferenceParagraph(const TDoc& doc);

// The rows of the map: item indexes, deeper items than the shown levels and the items below a
// collapsed one left out.
std::vector<int32_t> VisibleRows(const TDocMapList& list, int32_t shownLevels);

struct TDocMapArrangement {
    std::vector<int32_t> Rows; // item indexes
    int32_t Mark = -1;         // the item marked (also the list's current item)
    int32_t TopIndex = 0;      // the first row in view
};
// Arranges the map around the item (clamped to the last): a collapsed ancestor takes the mark,
// the top row keeps the mark in view among pageRows rows, an empty selection selects the
// mark and, on a refresh, a single selection follows it. Stores mark and top row in the list.
TDocMapArrangement ArrangeItems(TDocMapList& list, int32_t item, int32_t shownLevels,
                                int32_t pageRows, bool fromRefresh);

// The items a drag or command works on: the selected ones and every hidden item below a
// selected collapsed one, in document order.
std::vector<int32_t> CollectSelectedItems(const TDocMapList& list, int32_t shownLevels);

// ---- the move drag ----
struct TParBlock {
    int32_t First = 0, Count = 0;
};
// The paragraph blocks of the items: each heading with the paragraphs after it up to the next
// heading-styled paragraph or the next paragraph that shows as a row. A block that enters a
// table reaches to the table's end; a block inside another is left out (it travels with the
// outer one); a heading inside a table gives no block.
std::vector<TParBlock> DragBlocks(const TDoc& doc, const TDocMapList& list,
                                  const std::vector<int32_t>& items, int32_t shownLevels);
// The paragraph a drop on the row goes before: the row's heading, or the main text's end for
// the row after the last; a place inside a table moves to the table's start.
int32_t DropTarget(const TDoc& doc, const TDocMapList& list, const std::vector<int32_t>& rows,
                   int32_t dropRow);
// Moves the blocks before the target paragraph in one "Drag & Drop" operation; a target
// inside one of the blocks changes nothing. The caret goes to the first moved block's start.
// True when something moved.
bool MoveBlocks(TDoc& doc, std::vector<TParBlock> blocks, int32_t target);
// The whole move drag: the selected headings' blocks dropped before the row (the row count
// for after the last row).
bool DropSelectedHeadings(TDoc& doc, const TDocMapList& list, int32_t shownLevels,
                          int32_t dropRow);

// ---- the level drag and the level commands ----
struct TLevelTravel {
    int32_t Left = 0;  // the furthest travel to the left, in levels (0 or less)
    int32_t Right = 0; // the furthest to the right (0 or more)
};
// How far the items' levels may move: no level goes below 0, none beyond the shown levels
// (beyond 8 for an item already deeper than them).
TLevelTravel LevelTravel(const TDocMapList& list, const std::vector<int32_t>& items,
                         int32_t shownLevels);
// A pixel travel rounded to whole indents (halves away from zero) and clamped to the range.
int32_t LevelsForTravel(int32_t pixels, int32_t indent, const TLevelTravel& range);
// Gives each item its level plus delta in one operation of the undo name; the caret and the
// selection are kept. True when something changed.
bool ApplyLevels(TDoc& doc, const TDocMapList& list, const std::vector<int32_t>& items,
                 int32_t delta, uint8_t undoName);
// Every new level (level + delta) of the selected items lies from 0 to the shown levels.
bool CanShiftLevels(const TDocMapList& list, int32_t delta, int32_t shownLevels);
bool ApplyShiftedLevels(TDoc& doc, const TDocMapList& list, int32_t delta, int32_t shownLevels);
// Every selected heading becomes body text in one "format paragraph" operation.
bool ConvertSelectedToBody(TDoc& doc, const TDocMapList& list, int32_t shownLevels);

// ---- the commands on the selection ----
// One whole-paragraph range per selected heading; with body also its paragraphs up to the
// next heading that shows as a row; normalised. Empty (no ranges) without a selection.
void GetSelectionFragment(const TDoc& doc, const TDocMapList& list, int32_t shownLevels,
                          bool withBody, class TCompoundFragment& out);
bool DeleteSelected(TDoc& doc, const TDocMapList& list, int32_t shownLevels, bool withBody);
// The fragment becomes the document's selection, the caret at its start.
bool SelectInDocument(TDoc& doc, const TDocMapList& list, int32_t shownLevels, bool withBody);

inline constexpr char16_t kNoHeadingText[] = u"<No heading in document>";
// The rows' texts, each after one tab per level, joined with CR LF; as UTF-8.
std::string CopyOutlineText(const TDocMapList& list, int32_t shownLevels);

} // namespace vel
