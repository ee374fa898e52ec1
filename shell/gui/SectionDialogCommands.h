#pragma once
// The commands that open the dialogs of section settings on the active document: "Footnote
// & endnote" (5050) and "Note options" (5074) edit the note settings of a scope and, from the
// first, insert a note; "Columns" (15600) lays the sections of a scope out in columns. Each
// OK is one undo step.

namespace vel {

class TCommandManager;

void RegisterSectionDialogCommands(TCommandManager& manager);

} // namespace vel
