#pragma once
// Where things live on this system: the XDG base and user folders, the executable's folder,
// the private temporary folder. Folder results end with "/".

#include <string>

namespace vel {

// $HOME, else the password database's home folder.
std::string HomeFolder();
// $XDG_CONFIG_HOME (absolute only), default ~/.config/.
std::string ConfigHomeFolder();
// $XDG_DATA_HOME, default ~/.local/share/.
std::string DataHomeFolder();
// The user's documents folder: XDG_DOCUMENTS_DIR of user-dirs.dirs, else ~/Documents/ when
// it exists, else the home folder.
std::string DocumentsFolder();
// A system-wide data folder: the first entry of $XDG_DATA_DIRS, default /usr/local/share/.
std::string SystemDataFolder();

// The running program's file (from /proc/self/exe) and its folder.
std::string ExecutableFile();
std::string ExecutableFolder();

// The user's login name (at most 255 bytes), empty when unknown.
std::string LoginName();

// A private folder for temporary files, created with mode 0700 on first use under
// $XDG_RUNTIME_DIR, else under $TMPDIR or (without it) /tmp: "velmoran-<uid>". A folder of
// that name that is not private (made by someone else, or open to others) is never used; a
// new private folder "velmoran-<uid>-XXXXXX" is made instead. Empty when no folder can be
// made at all.
std::string PrivateTempFolder();
// True for a real folder (not a link to one) owned by this user that nobody else may enter
// (no permission bits for group or others).
bool IsPrivateFolder(const std::string& path);

// Creates the folder and its missing parents; true when it exists afterwards.
bool MakeFolders(const std::string& path, unsigned mode = 0777);
// True when the path names a folder (symbolic links to folders count).
bool FolderExists(const std::string& path);
bool IsRegularFile(const std::string& path);

} // namespace vel
