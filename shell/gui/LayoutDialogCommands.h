#pragma once
// The commands that open the layout dialogs on the active document: "Footnote
// & endnote" (5050) and "Note options" (5074) edit the note settings of a scope and, from the
// first, insert a note; "Columns" (15600) lays the sections of a scope out in columns; "Table
// properties" (16000) formats the rows and cells of the caret's table. Each OK is one undo
// step.

namespace vel {

class TCommandManager;
class TDoc;
struct TTableCopies;

void RegisterLayoutDialogCommands(TCommandManager& manager);

// "Default..." of Table Properties: the table, its rows given the edited records, written as
// "Default Table.rtf" over the old one (a new file renamed over it, so that a failed write
// keeps the old default). An open default table document goes through its close question
// first; Cancel there leaves everything as it was. False when nothing was written.
bool SaveDefaultTable(TDoc& document, const TTableCopies& table);

} // namespace vel
