#pragma once
// The overused-words tool: command 890 "Overused words" shows its window, and browsing by
// repetitions or overlong sentences (4225/4226 with those browse objects) steps through
// the document with the window's searches.

namespace vel {

class TCommandManager;

// Registers the command, the browse step and the window's host; frees the window with the
// other tool windows at exit.
void InstallOverusedWordsCommands(TCommandManager& manager);

} // namespace vel
