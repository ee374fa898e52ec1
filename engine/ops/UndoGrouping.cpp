#include "engine/ops/UndoGrouping.h"

#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/RunBuffer.h"
#include "engine/ops/Operation.h"

#include <cstdlib>

namespace vel {

namespace {

// The editing option "group undo".
constexpr uint32_t kGroupUndo = 0x0002;

// The caret after each stands in one paragraph, at most a character apart.
bool SameTypingPlace(const TOperation& a, const TOperation& b) {
    return a.CaretAfter.Par == b.CaretAfter.Par &&
           std::abs(a.CaretAfter.Offset - b.CaretAfter.Offset) <= 1;
}

// Word characters always go together. A space goes with the word before it only when it
// is the first step of the walk (undo: the space just typed after the word; redo: the
// word's first character, then the space), and with the word after it only before the walk
// has met a space.
bool TypingContinues(const TUndoGroupWalk& walk, const TOperation& earlier,
                     const TOperation& later) {
    if (earlier.WordTyping && later.WordTyping) return true;
    const bool firstWasSpace = walk.Count == 1 && walk.Spaces == 1;
    if (earlier.WordTyping && later.SpaceTyping)
        return walk.Redoing ? walk.Spaces == 0 : firstWasSpace;
    if (earlier.SpaceTyping && later.WordTyping)
        return walk.Redoing ? firstWasSpace : walk.Spaces == 0;
    return false;
}

} // namespace

TOperation* OperationCommittedSince(const TDoc& doc, uint32_t serialBefore) {
    if (doc.GetLastOperationSerial() == serialBefore) return nullptr;
    return doc.GetNewestOperation();
}

void MarkTypedCharacter(TOperation* operation, int32_t code) {
    if (!operation) return;
    if (code == ' ')
        operation->SpaceTyping = 1;
    else
        operation->WordTyping = 1;
}

void MarkDeletedCharacter(TOperation* operation, uint8_t deleted) {
    if (!operation) return;
    operation->Deletion = 1;
    if (deleted == ' ' || deleted == scPageBreak)
        operation->SpaceTyping = 1;
    else if (deleted > 32)
        operation->WordTyping = 1;
}

void JoinOperationsSince(TDoc& doc, uint32_t serial, TJoinedName names) {
    TOperation* first = nullptr;
    for (int32_t i = 0; i <= doc.UndoIndex && i < static_cast<int32_t>(doc.UndoList.size()); ++i) {
        TOperation& op = *doc.UndoList[static_cast<size_t>(i)];
        if (op.Serial <= serial) continue;
        if (!first) {
            first = &op;
            continue;
        }
        op.JoinedWithPrevious = 1;
        if (names == TJoinedName::First) op.NameCode = first->NameCode;
    }
}

void JoinToPrevious(TDoc& doc, uint32_t serial) {
    for (auto it = doc.UndoList.rbegin(); it != doc.UndoList.rend(); ++it)
        if ((*it)->Serial == serial) {
            (*it)->JoinedWithPrevious = 1;
            return;
        }
}

TUndoGroupWalk BeginUndoGroupWalk(bool redoing) {
    TUndoGroupWalk walk;
    walk.Redoing = redoing;
    walk.GroupTyping = (Options().Edit.EditFlags & kGroupUndo) != 0;
    return walk;
}

void CountIntoWalk(TUndoGroupWalk& walk, const TOperation& done) {
    ++walk.Count;
    walk.Spaces += done.SpaceTyping ? 1 : 0;
}

bool UndoGroupGoesOn(const TUndoGroupWalk& walk, const TOperation& earlier,
                     const TOperation& later) {
    if (walk.GroupTyping && earlier.Deletion == later.Deletion &&
        TypingContinues(walk, earlier, later) && SameTypingPlace(earlier, later))
        return true;
    return later.JoinedWithPrevious != 0;
}

bool IsTypingStep(const TOperation& operation) {
    return operation.WordTyping || operation.SpaceTyping;
}

} // namespace vel
