#pragma once
// Insert > Symbol (3580): the floating "Symbols & Characters" window, and what the window
// reaches of the program (commands, symbol hot keys, the Hot Key dialog, the clip library).

namespace vel {

class TCommandManager;

// The command, the window's services and its freeing at exit (once per program).
void RegisterSymbolWindowCommands(TCommandManager& manager);

} // namespace vel
