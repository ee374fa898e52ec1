#pragma once
// What the Control Board's bookmarks and index entries pages decide without a widget: the
// rows they show (each keeping its field by handle, so that a row of a field an undo took
// away resolves to none and only makes the page refresh), which row is highlighted, where the
// list is scrolled to, the type-ahead search, and the commands that change the document.
//
// Each document keeps its highlighted item and the list's top row; a negative top row is the
// bitwise complement of the old one and asks the next refresh to bring the highlighted item
// into view. The rows are taken again only after the document changed (its change counter),
// never at each caret move.

#include "engine/model/ObjectHandles.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class TDoc;
class TField;

// The list's top row of a page in one document (the highlighted bookmark is the document's,
// TDoc::PanelItems, as a selection change forgets it).
struct TListPageDocState {
    int32_t TopIndex = 0;
    // The order the list was last shown in for the document (-1: never shown); another
    // order brings the highlighted item into view.
    int8_t Order = -1;
};

// The document and change the rows were taken at.
struct TListPageStamp {
    int32_t Document = -1;
    uint32_t ChangeCounter = 0;
    bool Sorted = false;
    bool operator==(const TListPageStamp&) const = default;
};
TListPageStamp ListPageStamp(const TDoc& doc, bool sorted);

// ---- the bookmarks page ----

struct TBookmarkRow {
    std::u16string Name;
    THandle Bookmark = NO_HANDLE;
    bool operator==(const TBookmarkRow&) const = default;
};

inline constexpr const char16_t* kNoBookmarkRow = u"<No bookmark in document>";
inline constexpr uint32_t kBookmarksByNameFlag = 0x20000; // the internal flags option

// The document's bookmark names, by name or by location.
std::vector<TBookmarkRow> BuildBookmarkRows(TDoc& doc, bool byName);
// The field of a row when the document still has it as a bookmark; nullptr otherwise.
TField* BookmarkOfRow(TDoc& doc, const TBookmarkRow& row);

// The row to highlight: the highlighted bookmark's row, or when it is not listed the last
// bookmark (in document order) starting at or before the caret, else the document's first
// bookmark; Reposition is then set. Row -1 when there are no rows.
struct THighlightedRow {
    int32_t Row = -1;
    bool Reposition = false;
};
THighlightedRow HighlightedBookmarkRow(TDoc& doc, const std::vector<TBookmarkRow>& rows,
                                       THandle highlighted);

// The top row after repositioning: a stored negative top is first complemented; the row h
// is then brought between the top and the last of `visibleRows` rows.
int32_t RepositionedTopRow(int32_t storedTop, int32_t h, int32_t visibleRows);

// The row current after the selected rows are deleted: the first unselected row after
// `current` (at or after it with `fromCurrent`), else the last unselected row before it;
// -1 when every row is selected.
int32_t RowAfterDeletion(const std::vector<bool>& selected, int32_t current, bool fromCurrent);

// ---- type-ahead ----

// True when `text` begins with `prefix`, ignoring letter case (the user's locale).
bool BeginsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix);

struct TTypeAheadResult {
    std::u16string Text; // the type-ahead text after the character
    int32_t Found = -1;  // the first row beginning with it; -1 when none
    bool Select = false; // the found row becomes the selection
};
// One typed character (a whole character, a pair of units outside the basic plane): it
// joins the type-ahead text; when no row begins with the result the search restarts with
// the character alone. The found row is selected when nothing is, or when the selected row
// does not begin with the text.
TTypeAheadResult TypeAhead(const std::vector<std::u16string>& rows, std::u16string_view text,
                           std::u16string_view typed, int32_t selectedRow);

// ---- what the bookmarks page's commands do to the document ----

// Gives the bookmark a new name as one undo step ("format bookmarks"). When hyperlinks of the
// document pointed at the old name, the user is asked whether to point them at the new one;
// Yes changes them all as one more undo step ("format hyperlinks"). Then the hyperlinks left
// without a bookmark are offered for selection. False when nothing was renamed.
bool RenameBookmark(TDoc& doc, TField* bookmark, const std::u16string& name);
// The HYPERLINK fields whose target is a bookmark of that name (letter case ignored).
std::vector<TField*> LinksToBookmark(TDoc& doc, std::u16string_view name);
// Deletes the bookmarks of the names in order as one undo step; then offers the hyperlinks
// left without a bookmark for selection. The number deleted.
int32_t DeleteBookmarks(TDoc& doc, const std::vector<std::u16string>& names);
// Makes each range of the selection a hyperlink to the bookmark, replacing the hyperlinks
// inside it, as one undo step.
bool LinkSelectionToBookmark(TDoc& doc, const std::u16string& name);

} // namespace vel
