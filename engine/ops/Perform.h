#pragma once
// The operation table's services for commands and tests: replacing a type's command,
// performing a follow-up joined to the operation before it; and what the program does to a
// document's undo state after a save and after a failed operation.

#include "engine/model/OpParams.h"

#include <cstdint>

namespace vel {

class TDoc;

using TOperationCommand = void (*)(TDoc& doc, const TOpParams& params);

// Installs the command of a type and returns the one it replaces (nullptr: the type was
// refused). A higher layer supplies the commands the engine cannot run itself (the clip
// bank's paste); tests put stand-ins there.
TOperationCommand SetOperationCommand(uint8_t type, TOperationCommand command);
// False for a type whose command is not supplied (Perform changes nothing for it).
bool IsOperationBuilt(uint8_t type);

// Performs a follow-up under the name code; when it commits, it is joined to the operation
// before it, so that one undo takes both back.
TPerformResult PerformJoined(TDoc& doc, uint8_t type, const TOpParams& params, uint8_t nameCode);

// The command of otCreateHeaderFooters (engine/ops/HeaderFooterMode.cpp): the first section's
// header and footer slots that have no text get an empty one each, in the Header or Footer style.
void CreateHeaderFootersCommand(TDoc& doc, const TOpParams& params);

// A save reached the document's saved state: its undo history is dropped unless it is kept
// (the option to undo after saving), and the saved-state marker takes the current undo
// index, so that undoing past the save, or redoing back to it, tells modified from saved.
void MarkSavedState(TDoc& doc, bool keepUndoHistory);

// After an operation on the document failed with an exception: no operation stays open, the
// flags pushed on and the flags of a running operation, undo or redo are off again, so that
// the document paints, saves and edits again (the user may still copy its text out).
void ResetEngineState(TDoc& doc);

// How many times one request builds an index while its entries keep moving to other pages.
inline constexpr int32_t kMaxIndexBuilds = 8;

} // namespace vel
