#pragma once
// The editing commands of ids 3000 to 4120: typing breaks and special characters, deleting by
// character, word and line, copying and cutting through the clipboard manager, date and time,
// overtype, the selection commands, undo and redo, and the paragraph and case commands.
//
// Every command acts on the command document through TDoc::Perform, so each one is a single
// undo step (or a few steps linked into one). A command whose engine operation is not part of
// the program yet is not registered: the command manager then offers it as unavailable
// instead of letting it look done. The paste family (3360 to 3399) has handlers of its own.

#include "dialogs/DateTimeText.h"

#include <cstdint>
#include <string>

namespace vel {

class TCommandManager;
class TDoc;
class TOperation;

// Registers the handlers of the editing commands with the manager. Start-up calls it once,
// after the command manager is installed; a second call registers them again (the later
// registration serves).
void RegisterEditCommands(TCommandManager& manager);

// The deletion step shared by Delete, Backspace and Cut on a selection (and by Clear): refuses
// a selection holding a note's closing mark, deletes whole words with the smart-cut flag and
// plays the delete sound. True when the text was deleted.
bool DeleteSelectionForCommand(TDoc& doc);

// Copies the command document's selection to the system clipboard; false (after telling the
// user) when the clipboard could not take it. Cut runs it first and deletes nothing when it
// fails.
bool CopySelectionToClipboard(TCommandManager& manager, TDoc& doc, bool cut);

// Code page 1252 characters that separate words. withControls counts every control character
// (0 to 31) as a separator too, as undo grouping of deletions does.
bool IsWordSeparatorCode(uint8_t code, bool withControls);

// The main window's overtype mode (the Insert key and command 3720 switch it).
bool OvertypeModeOn();
void SetOvertypeMode(bool on);

// Inserts the format of that index of the language's catalogue at the caret, as the options
// say: a date or time field when they update automatically, else the text of now, in the
// case style last used. French text is then passed through AutoCorrect's ordinals ("1er"
// raised), undone with it. `now` is the date-time to write (days since 30 December 1899);
// without it, the current one.
void InsertDateTimeFormat(TDoc& doc, uint32_t language, int32_t index);
void InsertDateTimeFormat(TDoc& doc, uint32_t language, int32_t index, double now);

extern const char* const NoteEndDeletionMessage;
extern const char* const ClipboardCopyErrorMessage;

} // namespace vel
