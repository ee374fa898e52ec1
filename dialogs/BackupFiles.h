#pragma once
// Backup copies, below the GUI line: their names, the lists the "Backup Files" dialogs show,
// trimming to the maximum number of files, deleting the backups of chosen documents, and
// moving the backup folder.
//
// A backup's name is its document's file name with a 14-character stamp before the
// extension: a space, year, month and day as "YY-MM-DD", a space and "HHMM", from the
// document file's last-write time ("Report.docx" saved at 14:32 on 17 May 2023 gives
// "Report 23-05-17 1432.docx"). The user may point the backup folder at any folder, so
// nothing here deletes a file without such a stamp (with a real date and time), follows a
// symbolic link, or removes a folder that still holds anything.

#include "core/DateTime.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

inline constexpr int32_t kBackupStampLength = 14;

// Maximum files per document by list index; the last is "Max" (no limit).
extern const int32_t BackupFileLimits[10];
extern const char* const BackupIntervalNames[17];
// The list texts of the maximum-files box: the nine numbers and "Max".
std::string BackupFileLimitText(int32_t index);

std::string FormatBackupStamp(const TSystemTime& time);
// The stamp of the file's last-write time (now for a missing file).
std::string GetBackupStamp(const std::string& fileName);
// The target name less its extension, the source file's stamp, the extension.
std::string InsertBackupStamp(const std::string& targetName, const std::string& sourceFile);
// The file name (no folder) with the 14 characters before its extension removed.
std::string RemoveBackupStamp(const std::string& backupFileName);
// True when the file name (no folder) carries a stamp with a valid date and time.
bool HasBackupStamp(std::string_view fileName);

// One backup file of the folder tree.
struct TBackupFile {
    std::string Path;         // full path
    std::string Folder;       // its folder, with "/"
    std::string DocumentName; // RemoveBackupStamp of its name
};
// The stamped regular files of the tree (symbolic links are not followed), sorted by path.
std::vector<TBackupFile> ListBackupFiles(const std::string& folder);
// The documents that have backups, one entry per name (letter case ignored), sorted.
std::vector<std::string> ListBackedUpDocuments(const std::string& folder);
bool HasBackupFiles(const std::string& folder);

// What a deletion did; Failed lists the files that could not be deleted.
struct TBackupDeletion {
    int32_t Deleted = 0;
    std::vector<std::string> Failed;
};
// Keeps the newest `limit` backups of each document (per folder) and deletes the older ones.
TBackupDeletion TrimBackupFiles(const std::string& folder, int32_t limit);
// Deletes every backup of the named documents (letter case ignored).
TBackupDeletion DeleteBackupsOfDocuments(const std::string& folder,
                                         const std::vector<std::string>& documents);
// Deletes every backup of the tree; other files stay.
TBackupDeletion DeleteAllBackupFiles(const std::string& folder);
// Removes the empty folders below the folder, deepest first; the folder itself stays.
void RemoveEmptyBackupFolders(const std::string& folder);
// The message naming the files that could not be deleted or copied; empty when none.
std::string BackupFailureMessage(const std::vector<std::string>& failed, bool copying);

// The upper end of the disk-space slider: a fifth of the capacity of the file system that
// holds the folder (or, when the folder and its parents cannot be found, the program's), in
// whole megabytes, at least 1.
int32_t BackupDiskLimit(const std::string& folder);
// "Disk space currently used by the backups: %s".
std::string BackupUsageText(const std::string& folder);
// A path that names the root of a file system ("/", a mount point ending in "/").
bool IsDriveRootPath(const std::string& path);

// Copies or moves the backup folder tree to a new folder (action 1 copy, 2 move); returns
// the files that could not be copied (in move mode they stay where they were).
std::vector<std::string> TransferBackupFolder(const std::string& from, const std::string& to,
                                              int32_t action, bool overwrite);

} // namespace vel
