#pragma once
// The list dialogs put where the rest of the program reaches them: the bullets and numbering
// dialog, the bullet pickers, a style's list format, and the commands that run them.

namespace vel {

class TCommandManager;

void InstallListDialogs(TCommandManager& manager);

} // namespace vel
