#pragma once
// What a drop onto a document window does and what a drag out of one offers, decided from
// what the drag carries, the keys held and what the drag's source allows. The window turns
// Qt's drag events into these records; nothing here needs a display.
//
// Effects are those of the desktop's drag and drop: none, copy or move. A source allows a
// set of them (bits kAllowCopy and kAllowMove); the target reports one.

#include <cstdint>
#include <string>
#include <vector>

namespace vel {

class TClipboardManager;
class TClipboardSource;
class TDoc;
class TOperation;

enum TDropEffect : uint8_t {
    deNone = 0,
    deCopy = 1,
    deMove = 2,
};
inline constexpr uint8_t kAllowCopy = 1;
inline constexpr uint8_t kAllowMove = 2;

// The edit option "Drag&Drop": text can be dragged and dropped in and between windows.
inline constexpr uint32_t kDragDropEditFlag = 1;
bool DragDropEditingOn();

// What the dragged data holds, as the clipboard manager reads it.
struct TDropOffer {
    bool CanPaste = false;          // text, rich text or a picture the paste takes
    bool HasFiles = false;          // a list of files
    std::vector<std::string> Files; // its local files, in drop order
    bool FromClipLibrary = false;   // an item of this program's clip library
};

// Lends the data to the clipboard manager, which lists its formats, and takes it back.
TDropOffer ExamineDrop(TClipboardManager& manager, const TClipboardSource& data);

// The window takes a drag when drag-and-drop editing is on, it can use the data and the
// source lets it copy or move.
bool AcceptsDrop(const TDropOffer& offer, uint8_t allowed, bool dragDropEditing);

// The effect of a drag over the window and of its drop: copy when Ctrl is held without Shift
// or the source does not allow moving, otherwise move; none when the drag is not accepted or
// the source allows neither.
TDropEffect ChooseDropEffect(bool accepted, uint8_t allowed, bool ctrl, bool shift);

// What a drop runs.
enum TDropAction : uint8_t {
    daNone = 0,
    daPaste = 1,       // the paste command, with the drag's data as the clipboard
    daInsertClip = 2,  // the clip library's insert command
    daInsertFiles = 3, // each file inserted at the caret (the dispatcher's drop mode 1)
    daLinkFiles = 4,   // a hyperlink to each file (drop mode 2); Ctrl was held
};
TDropAction ChooseDropAction(const TDropOffer& offer, bool ctrl);
// The dispatcher's drop mode of a file action; 0 for the others.
int32_t DroppedFilesMode(TDropAction action);

// The status-bar text of a text drag. systemDrag: the drag came from another window or
// program; copies: the current effect copies.
std::string DragStatusText(bool systemDrag, bool copies, bool fromClipLibrary);

// The formats a drag out of a window offers, in order: rich text, then a picture's formats
// when exactly one object is selected, else the two text formats.
std::vector<std::string> DragFormats(bool oneObjectSelected);

// Text moved between two documents: the deletion just recorded in the source and the paste
// recorded in the target by the drop undo and redo as one step. They are linked only while
// that paste is still the target's newest operation (pasteSerial tells it from a later one
// at the same address); false when not linked.
bool LinkMovedText(TDoc& source, TOperation* deletion, TDoc& target, TOperation* paste,
                   uint32_t pasteSerial);

} // namespace vel
