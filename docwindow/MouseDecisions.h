#pragma once
// What the left button does in the document window, decided from what lies under the
// pointer (TDocHitInfo), the keys held and the pointer mode: the action of a press and of
// a double click, the pointer shape while hovering, the ranges that line, paragraph and
// sentence selections take, where a dragged text lands, and which link addresses a click
// may open. The window carries the decisions out; here they are plain functions, so that
// every zone is tested headless against a laid-out document.

#include "docwindow/DocHitTest.h"
#include "engine/model/Document.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vel {

// The main window's mouse tool (commands 700 to 706).
enum TPointerMode : uint8_t {
    pmNormal = 0,
    pmEasyHand = 1,
    pmFormatBrush = 2,
    pmMagnifier = 3,
    pmHighlight = 4,
    pmFontColor = 5,
    pmPickFormat = 6,
};

// Modes that select text like the normal one and apply their tool on release.
inline bool IsToolMode(uint8_t mode) {
    return mode == pmFormatBrush || mode == pmHighlight || mode == pmFontColor;
}

// Sound events of the left button (the drag's own are the window's, seDragStart and
// seDragDrop).
enum TMouseSound : int32_t {
    seClickUrl = 10140,
    seMouseClick = 13000,
    seMouseDoubleClick = 13100,
};

// Keys held with the button.
enum TMouseKeys : uint8_t {
    mkShift = 1,
    mkCtrl = 2,
    mkAlt = 4,
};

// Pointer shapes by number (1 to 7 the desktop's own, the rest drawn by the program).
enum TPointerShape : int32_t {
    psArrow = 1,
    psSizeNESW = 2,
    psSizeNS = 3,
    psSizeNWSE = 4,
    psSizeWE = 5,
    psWait = 6,
    psNo = 7,
    psDragText = 8,
    psNormCar = 9,
    psItCar = 10,
    psSelLine = 11,
    psDupText = 12,
    psFBrNormCar = 13,
    psFBrNormArr = 15,
    psFBrSelLine = 16,
    psHand = 17,
    psFist = 18,
    psMagnGlass = 19,
    psFinger = 20,
    psHltNormCar = 21,
    psHltNormArr = 23,
    psHltSelLine = 24,
    psFntClrNormCar = 25,
    psFntClrNormArr = 27,
    psFntClrSelLine = 28,
    psFmtPick = 29,
    psWheelPan = 30, // 30 + 3 x row + column
    psDragRemove = 40,
    psShiftHor = 41,
    psSelBul = 42,
    psFootnote = 43,
    psHideWhiteSpace = 44,
    psShowWhiteSpace = 45,
    psSelectTableCell = 46,
    psSelectTableCol = 50,
    psHSplit = 54,
    psVSplit = 55,
    psMoveTable = 56,
    psSpotlightCaret = 57,
    psLastShape = 57,
};

// The I-beam of a mode for text (italic: the slanted one, one number higher).
int32_t TextPointer(uint8_t mode, bool italic);

// ---- the press ----

struct TPressContext {
    uint8_t Mode = pmNormal;
    uint8_t Keys = 0;         // TMouseKeys
    bool TripleClick = false; // within the double-click time and two moves of a double click
    bool HasSelection = false;
    int32_t SelectionRanges = 0;
    bool EditingHeaderFooter = false;
    bool DragDropOption = true;     // "Drag && Drop"
    bool PosInCurrentStory = true;  // Shift extends only inside the story being edited
    bool ListParagraphMode = false; // the list-paragraph selection mode is on
    bool OnSelectedCell = false;    // Ctrl on the selection over a cell of a cell selection
    bool OnLinkField = false;       // a hyperlink field or a field with a link switch
};

enum class TPressAction : uint8_t {
    None,
    Pan,         // Easy Hand
    ZoomIn,      // Magnifying Glass
    PickFormat,  // the character format becomes a Format Palette item
    TableDrag,   // a table handle or a cell border
    TableMarker, // an insert-row or insert-column marker
    ZoneStory,   // column or row zone on a triple click: the whole story
    ZoneColumn,
    ZoneRow,
    ZoneTable, // cell zone on a triple click
    ZoneCell,
    // Ctrl+click, a multiple selection
    CtrlZoneItem,    // a table zone: added to or removed from the selection
    CtrlMarginLine,  // the line added as a new range
    CtrlMarginStory, // nothing selected: the whole story
    CtrlAddObject,   // an object added as a new range
    CtrlAddRange,    // the caret moves, the selection stays; the drag adds a range
    CtrlOpenAddress, // a web address under the pointer, nothing selected
    CtrlSentence,    // nothing selected: the sentence
    CtrlParagraph,   // Ctrl on the selection on a triple click: the paragraph as a range
    CtrlRemoveCell,  // Ctrl on a selected cell: the cell leaves the selection
    ShiftExtend,
    ListLabel,   // the paragraphs of a list
    MarginStory, // margin triple click
    MarginLine,
    SelectionParagraph, // a triple click on the selection
    PictureResize,
    DragPossible,     // on the selection: a text drag may follow
    CaretOnSelection, // on the selection without drag and drop: the caret moves there
    SelectObject,
    Text,              // a plain click in the text
    BlockStart,        // Alt: a column block
    OtherHeaderFooter, // the other header or footer of the page becomes the edited one
};

struct TPressDecision {
    TPressAction Action = TPressAction::None;
    bool Sound = false;       // MOUSE_CLICK
    bool LinkPending = false; // the link is followed when the button comes up here
};

TPressDecision DecidePress(const TDocHitInfo& hit, const TPressContext& context);

// ---- the double click ----

struct TDoubleClickContext {
    uint8_t Mode = pmNormal;
    uint8_t Keys = 0;
    bool EditingHeaderFooter = false;
    bool PrintLayout = true;
    bool ClickSoundDisabled = false;
    bool ObjectAloneSelected = false; // the object under the pointer is the whole selection
};

enum class TDoubleClickAction : uint8_t {
    None,
    ZoomIn,
    TableMarker,
    EnterHeaderFooter,
    LeaveHeaderFooter,
    ToggleWhiteSpace, // command 8110
    PageSettings,     // command 260
    CellRow,
    WholeTable,
    MarginParagraph,
    ListLabel,
    ObjectFormat,  // select the object (unless it is already alone) and open its format
    SymbolField,   // the SYMBOL field selected for the Insert Symbol window
    NoteReference, // to the note's text
    NoteMark,      // back to the note's reference
    Word,
};

struct TDoubleClickDecision {
    TDoubleClickAction Action = TDoubleClickAction::None;
    bool Sound = false; // MOUSE_DOUBLECLICK
    bool Add = false;   // the range joins the stored selection
};

TDoubleClickDecision DecideDoubleClick(const TDocHitInfo& hit, const TDoubleClickContext& context);

// While headers and footers are edited, the header or footer of the page whose box the hit
// found becomes the edited one (the footer when the box is not the page's header box).
// False when that one is already edited or the page shows none there.
bool EditHitHeaderFooter(TDoc& doc, const TDocHitInfo& hit);
// Outside header/footer editing, editing starts on the header or footer of the page whose
// box the hit found; inside it, the point is found again in the body and editing ends there.
void ToggleHeaderFooterAtHit(TDoc& doc, const TDocHitInfo& hit);

// ---- the pointer shape ----

struct THoverContext {
    uint8_t Mode = pmNormal;
    uint8_t Keys = 0;
    bool HasSelection = false;
    bool Italic = false; // the character format at the position
    bool OnLinkField = false;
    bool CtrlClickFollowsLinks = true; // "Use Ctrl+Click to follow hyperlink"
    bool EditingHeaderFooter = false;
    bool SpotlightView = false;
    bool WhiteSpaceHidden = false;
    bool DimmedParagraph = false; // the position lies in a dimmed paragraph
};

// The pointer over a point while no gesture runs.
int32_t HoverPointer(const TDocHitInfo& hit, const THoverContext& context);
// The table zones, handles and markers alone (the first rows of the hover table); 0 when
// the point is on none of them.
int32_t TablePointer(const TDocHitInfo& hit, uint8_t mode);

// ---- gestures ----

// The pointer moved far enough from the press to start a drag: more than one pixel.
inline bool IsDragDistance(int32_t dx, int32_t dy) {
    return dx > 1 || dx < -1 || dy > 1 || dy < -1;
}

// The line that holds the position (its first character to its end), from the laid-out
// paragraph; the whole paragraph when it has no lines.
TDocRange LineRangeAt(TDoc& doc, const TDocPosition& position);
// The paragraph with its mark.
TDocRange ParagraphRangeAt(const TDoc& doc, int32_t paragraph);

// What a selection drag by lines, paragraphs or sentences covers between the anchor and the
// pointer, and where the caret goes (the pointer's end of it).
struct TUnitSelection {
    TDocRange Range;
    TDocPosition Caret;
};
TUnitSelection UnitSelection(TDoc& doc, uint8_t unit, const TDocPosition& anchor,
                             const TDocPosition& pointer);

// Where a text dragged inside the window lands for the pointer's position: with the
// whole-word option, a selection of whole words and no object, the nearer end of the word
// under the pointer (the end on a tie).
TDocPosition SnapDropPoint(const TDoc& doc, const TDocPosition& point, bool wholeWordOption);

// The release of a text drag.
enum class TDropOutcome : uint8_t {
    Collapse,    // dropped on the dragged text itself: a click, the selection cleared
    Move,        // TDoc::Perform of otMoveOrCopyText
    NoteEnd,     // refused: the selection holds a note's last paragraph mark
    IntoNotes,   // refused: breaks or note references dropped into the notes
    RemoveRange, // Ctrl+click on the selection without a drag: its range leaves it
};
TDropOutcome DecideDrop(const TDoc& doc, const TDocPosition& dropPoint, bool copying, bool dropped);
// The flag word of otMoveOrCopyText for the selection.
uint16_t TextDropFlags(const TDoc& doc, bool copying, bool smartCutOption);

inline constexpr const char* DropNoteEndMessage =
    "This operation is not possible when the selection includes the last paragraph mark of a "
    "footnote/endnote.";
inline constexpr const char* DropIntoNotesMessage =
    "This operation is not possible on footnotes/endnotes.";

// ---- links ----

// The address a click may open: http, https and mailto only. An address written without a
// scheme gets "http://" ("www.example.com") or "mailto:" ("name@example.com"). Anything
// else, a local file, a program or a script, is refused (nullopt), as is text with spaces
// or control characters.
std::optional<std::string> LinkAddressToOpen(std::string_view text);

// What a HYPERLINK field's instruction points at: an address, or (with \l) a bookmark.
struct THyperlinkTarget {
    std::string Address;
    std::u16string Bookmark;
};
THyperlinkTarget ParseHyperlinkInstruction(std::u16string_view instruction);
// The bookmark a PAGEREF or NOTEREF field refers to.
std::u16string FieldBookmarkName(std::u16string_view instruction);

} // namespace vel
