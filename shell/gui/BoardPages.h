#pragma once
// The Control Board's pages that exist: their factories for the board, and the commands and
// enabling facts that act on what a page shows.

#include <functional>

namespace vel {

class TCommandManager;

// Fills in the factories of the pages that exist and the enabling facts they answer; the
// focus function gives the keyboard back to the active document window. Called again for
// each main window.
void InstallBoardPages(std::function<void()> focusDocument);

// The commands that act on what a page shows (once per program).
void RegisterBoardPageCommands(TCommandManager& manager);

} // namespace vel
