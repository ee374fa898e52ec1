#pragma once
// The view commands of the rulers: 6060 "Horizontal ruler" and 6065 "Vertical ruler" show or
// hide a ruler in the view settings of the command document's mode (Print Preview or
// normal editing); every open document window arranges its parts again.

#include <cstdint>

namespace vel {

class TCommandManager;

void RegisterRulerCommands(TCommandManager& manager);
// What the handler does: the set of the command document's mode changes.
void ToggleRuler(int32_t id);

} // namespace vel
