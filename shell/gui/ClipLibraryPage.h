#pragma once
// The Control Board's Clip Library page in the program, and the clip commands that act on the
// page's current clip: delete (to the desktop's trash), edit, rename, copy, the options,
// Add to Clip Library and Quick Tables.

#include <functional>

namespace vel {

class TClipLibPanel;
class TCommandManager;

// Puts the page's factory in place (page 9 of the board).
void InstallClipLibraryPage(std::function<void()> focusDocument);
void RegisterClipLibraryCommands(TCommandManager& manager);
// The page once the board has made it; nullptr before.
TClipLibPanel* ClipLibraryPage();

} // namespace vel
