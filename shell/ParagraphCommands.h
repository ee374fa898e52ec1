#pragma once
// The paragraph format commands: alignment, indents, line spacing, space before and after,
// the keep and break flags, copying and pasting a paragraph format, list levels, restarting
// and resuming a list, selecting a list and updating a style. Each builds a new paragraph
// format against the command document's current one and applies only what changes, in one
// undoable operation; while the Format Brush is on, the commands of the brush's list change
// the brush's paragraph format instead of the document.

namespace vel {

class TCommandManager;

void RegisterParagraphCommands(TCommandManager& manager);

} // namespace vel
