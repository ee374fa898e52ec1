#pragma once
// The index commands that open a dialog: New index entry (5300, and 5301 of the index
// entries page) marks the selection's text or the word at the caret as an index entry,
// once or at every occurrence; Insert Index (5295) and Modify Index (5330) edit an index's
// instruction in the Index dialog and build the index again. Each change a command makes is
// one undo step.

namespace vel {

class TCommandManager;

void RegisterIndexDialogCommands(TCommandManager& manager);

} // namespace vel
