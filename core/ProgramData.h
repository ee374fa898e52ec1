#pragma once
// The program's data folders and whole-tree operations (creating, listing, measuring,
// copying, moving and deleting folder trees). Folders end with "/", the separator here;
// the names that say "backslash" mean the path separator.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vel {

// Kinds of data folders; each is created when missing.
//  0 shared program data: $XDG_DATA_HOME/Velmoran/      1 kind 0 + "Hidden/"
//  2 kind 0 + "Public/"                                  3 per-user settings data:
//  $XDG_CONFIG_HOME/Velmoran/   4 the user data folder: documents folder + "Velmoran/"
//  5 kind 4 + "Spellcheck/". In portable mode kinds 0, 3 and 4 are the program's folder.
std::string GetDataFolder(int kind);
// The folder of the user's document templates: the user data folder + "Templates/" (the
// document dispatcher's templates folder). Not created here.
std::string GetTemplatesFolder();

// Creates the folder and its missing parents; nothing for an empty or existing path.
void ForceFolder(const std::string& path);
// True when the folder holds no entry, also when it does not exist.
bool IsFolderEmpty(const std::string& path);
void AddTrailingBackslash(std::string& path);
// "/a/b/c/" -> {"a", "b", "c"}.
void SplitPathToList(const std::string& path, std::vector<std::string>& list);
// The file system's block size, the unit files take on disk.
int64_t GetClusterSize(const std::string& folder);
// The space the tree takes: every file's size rounded up to whole clusters.
int64_t GetFolderDiskUsage(const std::string& folder);
// Depth first, sub-folders before the folder's own files; files matching the mask (a shell
// pattern such as "*.xml"). With addEmpty, a folder below the top holding neither matching
// files nor sub-folders is listed itself (with "/").
void ListFilesInTree(const std::string& folder, const std::string& mask,
                     std::vector<std::string>& list, bool addEmpty);
// Removes the empty direct sub-folders.
void RemoveEmptySubfolders(const std::string& folder);
// Moves the file or folder to the trash; false when it could not.
bool DeleteToRecycleBin(const std::string& path);
// Deletes the tree and the folder. Symbolic links are removed as links: nothing outside the
// tree is touched. False when anything stayed. afterEachFile runs after every file removed (a
// long step reports its progress there; what it throws leaves the rest of the tree).
bool DeleteFolderTree(const std::string& folder, const std::function<void()>& afterEachFile = {});
// Adds the full path of every file and sub-folder of the tree (folders with "/").
void ListTreeEntries(const std::string& folder, std::vector<std::string>& list);
// Copies or moves the tree. Only entries that existed at the start are handled, so a
// destination inside the source is not copied into itself. An existing file is replaced
// only with overwrite; when moving, a source file is deleted only after it was copied, so a
// name clash keeps both files. Symbolic links are copied as links, never followed.
// False when anything failed.
bool CopyFolderTree(const std::string& source, const std::string& destination, bool overwrite,
                    bool move);

} // namespace vel
