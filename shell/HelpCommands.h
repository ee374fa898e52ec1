#pragma once
// The help and information commands (the help contents, the help pages of the Help menu,
// the maker's web pages), opening a hyperlink's address, and adding a document to the
// Favourites.

#include <cstdint>
#include <string>

namespace vel {

class TCommandManager;

void RegisterHelpCommands(TCommandManager& manager);

// The address of one of the maker's web pages (101120 to 101125, 100090), or "".
std::string WebPageOfCommand(int32_t id);

// A favourites sub-folder the user or a file named: relative, and never leaving the
// favourites folder (no root, no "..").
bool IsSafeFavoritesSubFolder(const std::string& folder);

} // namespace vel
