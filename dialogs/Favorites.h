#pragma once
// The favourites folder: a folder tree of symbolic links to the user's documents. The
// folders are the choice the "Add to Favorites" dialog offers; the links are the favourites.

#include <string>
#include <vector>

namespace vel {

// The empty path for the root, then every sub-folder as a path relative to the root ("a",
// "a/b"), each folder's sub-folders right after it. Links to folders are not entered.
std::vector<std::string> ListFavoriteFolders(const std::string& root);
// How the "Add to Favorites" list shows an entry: the root by its own name, a sub-folder by
// its last component indented by 5 spaces per level.
std::string FavoriteFolderCaption(const std::string& root, const std::string& relative);

// Makes a link to the document in the sub-folder (relative to the root). An existing link
// of that name is kept when it already points at the document; otherwise a free name
// "Name (2)", "Name (3)" ... is used. Returns the link's path, or an empty text when it
// could not be made.
std::string AddFavoriteLink(const std::string& root, const std::string& relative,
                            const std::string& document);
// Every link of the tree.
std::vector<std::string> ListFavoriteLinks(const std::string& root);
// Deletes the links whose target no longer exists (only links, never a file or folder);
// returns how many went.
int32_t RemoveObsoleteFavorites(const std::string& root);

} // namespace vel
