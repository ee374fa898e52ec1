#pragma once
// The style rules that need no window: a style-sheet change request as the Styles page and the
// style dialogs prepare it (new styles, deletion with its questions, re-basing), the style tree
// in name order, the Styles and Lists pages' refresh decisions, and finding the paragraphs of
// a style.
//
// Every style of a request's sheet copy carries its Tag, the index it has in the document's
// sheet (-1 for a style added to the request), and its Position in the copy. The request's
// ReplacedStyles lists the tags of deleted styles, ChangedStyles the tags of styles whose
// paragraphs are formatted again, UpdateStyle the position of the style applied to the selection
// (-1 none).

#include "engine/model/Formats.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vel {

class TAutoList;
class TDoc;
class TFormatStyleListInfo;
class TStyle;
class TStyleList;

// A request with a copy of the document's sheet whose styles are tagged with their indexes.
std::unique_ptr<TFormatStyleListInfo> NewStyleListRequest(const TDoc& doc);

// Appends a new style (tag -1) based on the first style, itself its next style; the built-in
// styles are identified again. Its position.
int32_t AddNewStyleToRequest(TFormatStyleListInfo& request);

// The style and every style derived from it whose tag is not -1, each once, go into the
// re-apply list.
void ReapplyStyleAndDerived(TFormatStyleListInfo& request, int32_t position);

// The deletion rule: the default style is refused; a style with derived styles asks Yes (with
// them), No (alone) or Cancel. The position moves to the deleted style's base. Silent asks
// nothing and deletes the derived styles too. True when styles were deleted.
bool DeleteStyleFromRequest(TFormatStyleListInfo& request, int32_t& position, bool silent);

// A dragged style may land on a style that is neither itself, its current base nor one of
// the styles derived from it; the first style is never dragged.
bool CanRebaseStyle(const TStyleList& sheet, int32_t dragged, int32_t target);
// Gives the dragged style the target as base in the request; the dragged style and its
// derived styles are formatted again. False when the drop is refused.
bool RebaseStyleInRequest(TFormatStyleListInfo& request, int32_t dragged, int32_t target);

// Runs a prepared request as one undo step, the view kept where it is.
bool RunStyleListRequest(TDoc& doc, std::unique_ptr<TFormatStyleListInfo> request);

// The style dialog's work on one style: `edit` gets a working copy of the style and the sheet
// copy and answers true when confirmed. Position -1 makes a new style ("Style %d") first. The
// document's list definitions that `edit` changed go into the same undo step (they are put
// back first); a cancelled edit puts them back and changes nothing. The style's position in
// the new sheet, or -1 when cancelled.
using TStyleEditFunc = std::function<bool(TStyle& style, TStyleList& sheet, bool isNew)>;
int32_t EditStyleInDocument(TDoc& doc, int32_t position, const TStyleEditFunc& edit);

// ---- the style organiser ----

// The first finding of the organiser's check, walking each style against every later one in
// sheet order: two styles whose displayed names are equal (without regard to case), else two
// that share a hot key.
enum TStyleClashKind : uint8_t { skNone = 0, skSameName, skSameHotKey };
struct TStyleClash {
    TStyleClashKind Kind = skNone;
    int32_t First = -1, Second = -1;
    bool operator==(const TStyleClash&) const = default;
};
TStyleClash FindStyleClash(const TStyleList& sheet);

// The document's list definitions while the organiser is open: its style dialogs and imports
// change them in place. Finish hands the changes to a confirmed request (they are put back
// first, so that the style operation makes them as part of its undo step) or, when the
// organiser was cancelled, puts them back and removes the lists added meanwhile. A confirmed
// request that deletes nothing, formats nothing again and has as many styles as the document
// loses its sheet copy: running it changes no style. `styles` is the sheet being organised.
class TStyleOrganizerLists {
public:
    TStyleOrganizerLists(TDoc& doc, const TStyleList& styles);
    ~TStyleOrganizerLists();
    void Finish(TFormatStyleListInfo& request, bool confirmed);

private:
    void Restore();
    TDoc& doc_;
    std::vector<std::unique_ptr<TAutoList>> backup_;
    int32_t styleCount_ = 0;
    bool finished_ = false;
};

// ---- the style tree ----

struct TStyleName {
    std::string Name; // displayed name
    int32_t Style = -1;
};
// Every style with its index, in name order (case-insensitive, then as stored).
std::vector<TStyleName> StyleNameOrder(const TStyleList& sheet);

struct TStyleTreeNode {
    int32_t Style = -1;
    int32_t Parent = -1; // node index, -1 for a top-level node
    int32_t Depth = 0;
    std::string Text;
};
// Nodes in display order (each parent before its children, siblings in name order). Styles
// whose base chain never reaches a root (a loop, a damaged file) are added at top level, so
// that every style can be chosen.
std::vector<TStyleTreeNode> BuildStyleTree(const TStyleList& sheet,
                                           const std::vector<TStyleName>& names);
// Adds the children of node `parent` (style `style`) taken out of `pending`, recursively.
void AddStyleTreeChildren(const TStyleList& sheet, std::vector<TStyleName>& pending,
                          std::vector<TStyleTreeNode>& tree, int32_t parent);
// The node of a style, -1 for none.
int32_t FindStyleNode(const std::vector<TStyleTreeNode>& tree, int32_t style);

// ---- the Styles page's refresh decisions ----

// What the page shows of one style; the page rebuilds when any of it differs, so an undo
// that brings back styles at reused addresses still rebuilds.
struct TStyleShown {
    std::string Name;
    int32_t BaseStyle = -1;
    int32_t HotKey = 0;
    TCharFormat CharFormat;
    TParFormat ParFormat;
    bool operator==(const TStyleShown&) const = default;
};
std::vector<TStyleShown> SnapshotStyles(const TStyleList& sheet);

// What the page showed last, per page; and what a document keeps of its place on the page.
struct TStylesPageShown {
    int32_t DocumentSerial = -1; // -1: nothing shown yet
    uint32_t ChangeCounter = 0;  // the document's, when the snapshot was compared
    std::vector<TStyleShown> Styles;
    std::vector<TStyleName> Names;
    int32_t SelectedRow = -1, TopIndex = 0, TreeStyle = -1;
};
// The highlighted style is the document's (TDoc::PanelItems), as a selection change forgets it.
struct TStylesPageDocState {
    int32_t TopIndex = 0;
};

struct TStylesPageInput {
    const TDoc* Document = nullptr;
    bool StylesChanged = false; // the main window's flag
    int32_t VisibleRows = 1;
    int32_t SelectionStyle = -1; // the selection's paragraph style; -1 mixed or row ends only
};
struct TStylesPageDecision {
    bool Rebuild = false;
    bool Update = false;
    int32_t Highlighted = -1; // style index
    int32_t Row = -1;         // its row in the name list
};
// Decides and records: on rebuild the shown copy is replaced; the document's top index is
// moved to bring the caret's style into view.
TStylesPageDecision DecideStylesPageRefresh(TStylesPageShown& shown, TStylesPageDocState& state,
                                            const TStylesPageInput& input);

// ---- the Lists page's refresh decisions ----

// Usage marks: bit 0 used directly by a paragraph, bit 1 through a paragraph's style.
struct TListShown {
    const TAutoList* List = nullptr;
    std::unique_ptr<TAutoList> Copy; // the definition as it was shown
    uint8_t Usage = 0;
    int32_t Style = -1; // the first style through which it is used
};
struct TListsPageShown {
    std::vector<TListShown> Lists;
    bool PendingRebuild = true;
    int32_t SelectedIndex = -1, TopIndex = 0;
    bool Empty = true; // "<No list in document>" shown
};
struct TListsPageInput {
    const TDoc* Document = nullptr;
    int32_t Filter = 3; // 0 bulleted, 1 numbered, 2 multi-level, 3 all
    const TAutoList* Highlighted = nullptr;
    const TAutoList* SelectionList = nullptr;
    int32_t StoredTopIndex = 0;
    int32_t ClientHeight = 0, ItemHeight = 1, Columns = 1; // Columns > 1: a multi-column list
    bool ListsChanged = false;
};
struct TListsPageDecision {
    bool Changed = false, Update = false;
    int32_t Highlighted = -1, TopIndex = 0;
};
bool ListKindMatchesFilter(const TAutoList& list, int32_t filter);
// Collects the definitions and their usage marks into the page's own table; the document's
// definitions are not written.
TListsPageDecision DecideListsPageRefresh(TListsPageShown& shown, const TListsPageInput& input);

// ---- the paragraphs of a style ----

// Ranges of the text stories' paragraphs of the style, not counting table row ends; a range
// keeps a cell's end mark only when every paragraph of the cell has the style.
std::vector<TDocRange> StyleParagraphRanges(const TDoc& doc, int32_t style);

} // namespace vel
