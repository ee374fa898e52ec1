#pragma once
// The commands that open the layout dialogs on the active document: "Footnote
// & endnote" (5050) and "Note options" (5074) edit the note settings of a scope and, from the
// first, insert a note; "Columns" (15600) lays the sections of a scope out in columns; "Table
// properties" (16000) formats the rows and cells of the caret's table. Each OK is one undo
// step.

namespace vel {

class TCommandManager;

void RegisterLayoutDialogCommands(TCommandManager& manager);

} // namespace vel
