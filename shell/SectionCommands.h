#pragma once
// The section break commands: the caret's section break takes another kind, and a section
// merges with its neighbour; each as one undoable operation.

namespace vel {

class TCommandManager;

void RegisterSectionCommands(TCommandManager& manager);

} // namespace vel
