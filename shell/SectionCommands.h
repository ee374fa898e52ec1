#pragma once
// The section commands: the caret's section break takes another kind, a section merges
// with its neighbour, and "Same as Previous" links or copies the edited header or footer;
// each as one undoable operation.

namespace vel {

class TCommandManager;

void RegisterSectionCommands(TCommandManager& manager);

} // namespace vel
