#pragma once
// Undo grouping: which neighbouring operations of a document's undo list one undo or redo
// takes back together. Two marks on each operation decide it, and only the functions here
// set or read them:
// - typing marks: an operation that typed or deleted one character of a word or a space.
//   With the editing option "group undo" on, a run of them at one place (the caret after
//   each within a character of the one before), all typing or all deleting, undoes as one:
//   the characters of a word together with one space beside it.
// - joined: an operation that is always undone and redone with the one before it (a
//   follow-up, the ranges of one keystroke into a multiple selection, a command's steps).
// Callers above the engine mark and join through these functions; they never edit the
// undo list themselves.

#include <cstdint>

namespace vel {

class TDoc;
class TOperation;

// The operation that the calls since `serialBefore` committed (the newest), or nullptr when
// they committed none.
TOperation* OperationCommittedSince(const TDoc& doc, uint32_t serialBefore);

// Marks an operation that typed the character `code` (a space, or a word's character).
// nullptr: nothing was committed, nothing to mark.
void MarkTypedCharacter(TOperation* operation, int32_t code);
// Marks an operation that deleted one character: a space or page break groups like a
// typed space, a printable character like a word's; a control character only as a deletion.
void MarkDeletedCharacter(TOperation* operation, uint8_t deleted);

// How the operations joined by JoinOperationsSince are named.
enum class TJoinedName : uint8_t {
    EachOwn, // each keeps its name
    First,   // all take the first one's name, so that undo and redo show that name
};
// The done operations committed after `serial` (oldest first) become one undo step.
void JoinOperationsSince(TDoc& doc, uint32_t serial, TJoinedName names = TJoinedName::EachOwn);
// The operation of `serial`, wherever it stands in the list (follow-ups of its own may stand
// after it), is undone and redone with the one before it.
void JoinToPrevious(TDoc& doc, uint32_t serial);

// The walk of one undo or redo through the list: how many operations it has taken back and
// how many of them were typed or deleted spaces.
struct TUndoGroupWalk {
    bool Redoing = false;
    bool GroupTyping = false; // the "group undo" editing option
    int32_t Count = 0;
    int32_t Spaces = 0;
};
// Starts a walk: reads the editing option once.
TUndoGroupWalk BeginUndoGroupWalk(bool redoing);
// Counts `done`, just undone or redone, into the walk.
void CountIntoWalk(TUndoGroupWalk& walk, const TOperation& done);
// Whether the walk goes on from one of two neighbours to the other: `earlier` stands
// before `later` in the list; an undo has just undone `later`, a redo just redone `earlier`.
bool UndoGroupGoesOn(const TUndoGroupWalk& walk, const TOperation& earlier,
                     const TOperation& later);
// An operation that typed or deleted one character (undoing or redoing just it scrolls the
// way typing does).
bool IsTypingStep(const TOperation& operation);

} // namespace vel
