#pragma once
// Installing a copy of the program elsewhere: to a removable drive as a portable copy, or
// from a portable copy to this computer. This file holds what needs no window: the drives a
// copy may go to, the destination's normal form, the copy list, copying one entry and the
// install log. A "drive" is a mounted file system named by its mount point.
//
// What keeps a copy sound:
// - The destination never lies inside a folder that is copied, nor holds one: a tree copied
//   into itself, or a copy written over its own source, is refused before anything is made.
// - The settings file that makes a copy portable ("Velmoran.ini") is the last entry of the
//   list, so an installation that stopped early never looks whole.
// - Symbolic links are copied as links, never followed; a destination that is a link is
//   replaced, never written through.

#include "platform/system/Drives.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vel {

enum class TInstallDirection : uint8_t { ToRemovable, ToPC };

// The mounts a copy may go to: real file systems (a device, or the root), no CD-ROMs; only
// the removable ones when installing to a removable drive, only the others when installing
// to the PC. In mount-table order.
std::vector<TMountEntry> ListInstallDrives(TInstallDirection direction,
                                           const TDriveProbe& probe = {});
// A fingerprint of the mount table (device and mount point of every entry): it changes when
// a drive comes or goes.
std::string MountTableFingerprint(const TDriveProbe& probe = {});

// Where a copy on this computer goes by default: the user's own programs folder, as no copy
// is installed for all users ("~/Applications", without a final "/").
std::string ProgramFilesFolder();

// The destination as typed, made a full folder name (without a final "/"):
// 1. blanks trimmed; 2. a relative text becomes the selected drive (the text is dropped);
// 3. a path on a drive of the wrong kind for the direction gets the selected drive in place
// of its own; 4. one final "/" removed; 5. a bare drive or the programs folder gets
// "/Velmoran". Without a selected drive, steps 2 and 3 leave the text alone.
std::string NormalizeDestination(const std::string& text, const std::string& selectedDrive,
                                 TInstallDirection direction, const TDriveProbe& probe = {},
                                 const std::string& programFiles = ProgramFilesFolder());

// The folder as the system resolves it, also when its last parts do not exist yet (the
// longest existing part is resolved, the rest appended); with a final "/".
std::string ResolvedFolder(const std::string& folder);
// The first of the folders that the destination lies in, equals or holds (compared
// resolved); empty when it is apart from all of them.
std::string NestedInstallFolder(const std::string& destination,
                                const std::vector<std::string>& folders);

// False when the mount that holds the path does not let programs start from it ("noexec").
bool MountAllowsExecution(const std::string& path, const TDriveProbe& probe = {});

// The PC's data folders a copy from a portable copy goes to (not the portable copy's own):
// kind 0 the shared program data, 3 the settings data, 4 the user data folder; with "/".
std::string InstallTargetFolder(int kind);

// Two lists paired by index; a destination that ends with "/" means: create this folder.
struct TInstallCopyList {
    std::vector<std::string> Sources, Destinations;

    // A destination that ends with "/" gets the source's file name.
    void AddInstallCopy(const std::string& source, const std::string& destination);
    // Every file of the tree (sub-folders first; links as files) and every empty sub-folder
    // (as a folder to create), each below the target with its relative path.
    void AddInstallFolderTree(const std::string& folder, const std::string& target);
    size_t Size() const { return Sources.size(); }
};

// The copy list to a removable drive: the program, its data files, the user data folder and
// the settings data, then `settingsFile` as the copy's "Velmoran.ini".
TInstallCopyList BuildRemovableCopyList(const std::string& installFolder,
                                        const std::string& settingsFile);
// The copy list from a portable copy to the PC: the portable folder's own files and folders
// into the PC's user data folder (without the program's files, its settings and ".tmp"
// files), the program into the install folder, "vlm.dat" into the settings data folder.
TInstallCopyList BuildPcCopyList(const std::string& installFolder);

// The answer to a failed copy.
enum class TCopyFailureAnswer : uint8_t { Abort, Retry, Ignore };
enum class TInstallCopyResult : uint8_t {
    Copied,  // the file (or link) is in place, or the folder was made
    Missing, // the source is gone: nothing to copy
    Skipped, // a failure the user chose to ignore
    Aborted,
};
// Copies one entry of the list: a destination ending with "/" is made as a folder (never a
// failure); a file is written beside its destination and renamed over it, keeping the
// source's permissions; a link is made again as a link. On a failure `ask` gets the message
// ("Error writing file "%s".") and says what to do.
TInstallCopyResult
CopyInstallFile(const std::string& source, const std::string& destination,
                const std::function<TCopyFailureAnswer(const std::string&)>& ask);

// "Install.log" of an installed copy: one "File Copy: " + full path line per installed file
// or shortcut, read by the uninstall mode.
class TInstallLog {
public:
    // Read errors leave the log empty.
    void Load(const std::string& fileName);
    // Adds the line unless the log holds it already.
    void LogFileCopy(const std::string& path);
    // Throws std::system_error when the file cannot be written.
    void Save(const std::string& fileName) const;
    const std::vector<std::string>& Lines() const { return Lines_; }

private:
    std::vector<std::string> Lines_;
};

// The desktop folder: XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop; with "/". Empty when
// it does not exist.
std::string DesktopFolder();

} // namespace vel
