/*
 * Finds, names, thins out and moves backup files, using the file name as the only record of which
 * document a backup belongs to and when that version was saved. A stamp is put before the
 * extension when a backup is named; the listing keeps regular files whose stamp is a real date and
 * time, and strips it to get the document's name back. Listing, trimming and deleting all start
 * from that one listing, so a file without a valid stamp is never deleted here. The deleting
 * functions then clear empty sub-folders and return what failed.
 */
#include "dialogs/BackupFiles.h"

#include "core/FileFacts.h"
#include "core/PortableMode.h"
#include "core/ProgramData.h"
#include "platform/system/Drives.h"
#include "platform/system/Files.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace vel {

// The last entry is the largest int32_t and stands for no limit: BackupFileLimitText shows it as
// "Max", and trimming with it deletes nothing in practice.
const int32_t BackupFileLimits[10] = {1, 2, 3, 4, 6, 10, 20, 30, 50, 2147483647};

const char* const BackupIntervalNames[17] = {
    "1 minute",   "2 minutes",  "5 minutes", "10 minutes", "15 minutes", "20 minutes",
    "30 minutes", "45 minutes", "1 hour",    "2 hours",    "3 hours",    "4 hours",
    "5 hours",    "6 hours",    "9 hours",   "12 hours",   "24 hours"};

namespace {

// Where the extension starts in a file name without folder: its last ".", or the end.
size_t ExtensionStart(std::string_view name) {
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name.size() : dot;
}

std::string_view FileNamePart(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// There is no overflow check, and an empty text passes as 0; the callers hand over pieces of two
// characters. After a false, value may hold a partial number.
bool Digits(std::string_view text, int32_t& value) {
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// The month must be 1 to 12, since it indexes the table; HasBackupStamp checks that before
// calling.
int32_t DaysInMonth(int32_t year, int32_t month) {
    static const int32_t days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// A file that is already gone also lands in Failed: remove then returns false without setting an
// error.
bool DeleteOne(const std::string& path, TBackupDeletion& out) {
    std::error_code error;
    if (fs::remove(path, error) && !error) {
        ++out.Deleted;
        return true;
    }
    out.Failed.push_back(path);
    return false;
}

} // namespace

std::string BackupFileLimitText(int32_t index) {
    if (index < 0 || index > 9) return {};
    return index == 9 ? "Max" : std::to_string(BackupFileLimits[index]);
}

// Year first and zero-padded, so that comparing stamps as text compares them by time: 9 March
// 2024, 14:05 gives " 24-03-09 1405".
std::string FormatBackupStamp(const TSystemTime& time) {
    char text[32];
    std::snprintf(text, sizeof text, " %02d-%02d-%02d %02d%02d", time.Year % 100, time.Month,
                  time.Day, time.Hour, time.Minute);
    return text;
}

// The stamp is the file's modification time, not the time of the backup, so the same unchanged
// version gets the same stamp each time.
std::string GetBackupStamp(const std::string& fileName) {
    return FormatBackupStamp(DecodeDateTime(GetFileModifiedTime(fileName)));
}

// The dot is looked for in the file name alone, so one in a folder name is not taken for the
// extension: "/a.b/Letter" becomes "/a.b/Letter 24-03-09 1405".
std::string InsertBackupStamp(const std::string& targetName, const std::string& sourceFile) {
    const size_t nameStart = targetName.size() - FileNamePart(targetName).size();
    const size_t extension = nameStart + ExtensionStart(FileNamePart(targetName));
    return targetName.substr(0, extension) + GetBackupStamp(sourceFile) +
           targetName.substr(extension);
}

// Cuts by length without looking at what it removes, so call it only for names that passed
// HasBackupStamp. The folder is dropped and the extension kept: "/b/Letter 24-03-09 1405.doc"
// gives "Letter.doc".
std::string RemoveBackupStamp(const std::string& backupFileName) {
    const std::string name(FileNamePart(backupFileName));
    const size_t extension = ExtensionStart(name);
    const size_t cut = extension >= kBackupStampLength ? extension - kBackupStampLength : 0;
    return name.substr(0, cut) + name.substr(extension);
}

bool HasBackupStamp(std::string_view fileName) {
    const std::string_view name = FileNamePart(fileName);
    const size_t extension = ExtensionStart(name);
    // Must come before the subtraction below, which is unsigned and would wrap for a short name.
    if (extension < kBackupStampLength) return false;
    // " YY-MM-DD HHMM"
    const std::string_view s = name.substr(extension - kBackupStampLength, kBackupStampLength);
    if (s[0] != ' ' || s[3] != '-' || s[6] != '-' || s[9] != ' ') return false;
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0;
    if (!Digits(s.substr(1, 2), year) || !Digits(s.substr(4, 2), month) ||
        !Digits(s.substr(7, 2), day) || !Digits(s.substr(10, 2), hour) ||
        !Digits(s.substr(12, 2), minute))
        return false;
    if (month < 1 || month > 12 || hour > 23 || minute > 59) return false;
    // Two-digit years are read as 2000 to 2099: "24-02-29" passes because 2024 is a leap year,
    // "23-02-29" does not.
    return day >= 1 && day <= DaysInMonth(2000 + year, month);
}

std::vector<TBackupFile> ListBackupFiles(const std::string& folder) {
    std::vector<TBackupFile> out;
    std::error_code error;
    // Symbolic links to folders are not entered and links are never taken for files: a link
    // in the backup folder may point anywhere.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                        error);
    // A missing folder sets the error at once and gives an empty list. A failed status skips one
    // entry, as a successful increment clears the error; a failed increment ends the walk with the
    // files found so far.
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::file_status status = it->symlink_status(error);
        if (error || !fs::is_regular_file(status)) continue;
        const std::string path = it->path().string();
        if (!HasBackupStamp(path)) continue;
        TBackupFile file;
        file.Path = path;
        file.Folder = WithSlash(it->path().parent_path().string());
        file.DocumentName = RemoveBackupStamp(path);
        out.push_back(std::move(file));
    }
    std::sort(out.begin(), out.end(),
              [](const TBackupFile& a, const TBackupFile& b) { return a.Path < b.Path; });
    return out;
}

std::vector<std::string> ListBackedUpDocuments(const std::string& folder) {
    // emplace keeps the first spelling, and the listing is sorted by path, so the choice does not
    // depend on directory order. Equal names in different sub-folders become one entry.
    std::map<std::string, std::string> names; // lower case -> first spelling met
    for (const TBackupFile& file : ListBackupFiles(folder))
        names.emplace(Lower(file.DocumentName), file.DocumentName);
    std::vector<std::string> out;
    for (auto& [key, name] : names)
        out.push_back(name);
    return out;
}

bool HasBackupFiles(const std::string& folder) {
    return !ListBackupFiles(folder).empty();
}

// Keeps the newest limit backups of each document; zero or less deletes them all.
TBackupDeletion TrimBackupFiles(const std::string& folder, int32_t limit) {
    TBackupDeletion out;
    if (limit < 0) limit = 0;
    // A document's backups lie in one folder; equal names in two sub-folders are two
    // documents. Within a group the stamps sort oldest first.
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> groups;
    for (const TBackupFile& file : ListBackupFiles(folder))
        groups[{file.Folder, Lower(file.DocumentName)}].push_back(file.Path);
    for (auto& [key, paths] : groups) {
        const auto stamp = [](const std::string& path) {
            const std::string_view name = FileNamePart(path);
            const size_t end = ExtensionStart(name);
            const std::string_view s = name.substr(end - kBackupStampLength, kBackupStampLength);
            return std::string(s);
        };
        // Compared by stamp, not by path: a group may mix "Letter" and "letter", and path order
        // would then put the spelling before the date.
        std::sort(paths.begin(), paths.end(),
                  [&](const std::string& a, const std::string& b) { return stamp(a) < stamp(b); });
        const size_t keep = static_cast<size_t>(limit);
        // With 5 backups and a limit of 3, indexes 0 and 1 go, the two oldest. Adding keep to i,
        // rather than subtracting it from the size, avoids an unsigned wrap when there are fewer
        // files than the limit.
        for (size_t i = 0; i + keep < paths.size(); ++i)
            DeleteOne(paths[i], out);
    }
    RemoveEmptyBackupFolders(folder);
    return out;
}

// Documents are matched by name with extension, ignoring ASCII case, in all sub-folders at once,
// unlike the trimming, which treats each folder apart.
TBackupDeletion DeleteBackupsOfDocuments(const std::string& folder,
                                         const std::vector<std::string>& documents) {
    TBackupDeletion out;
    std::vector<std::string> wanted;
    for (const std::string& name : documents)
        wanted.push_back(Lower(name));
    for (const TBackupFile& file : ListBackupFiles(folder))
        if (std::find(wanted.begin(), wanted.end(), Lower(file.DocumentName)) != wanted.end())
            DeleteOne(file.Path, out);
    RemoveEmptyBackupFolders(folder);
    return out;
}

TBackupDeletion DeleteAllBackupFiles(const std::string& folder) {
    TBackupDeletion out;
    for (const TBackupFile& file : ListBackupFiles(folder))
        DeleteOne(file.Path, out);
    RemoveEmptyBackupFolders(folder);
    return out;
}

void RemoveEmptyBackupFolders(const std::string& folder) {
    std::error_code error;
    // Folders are collected before any is removed, so the walk never runs over a tree that is
    // changing. The top folder is not among them and stays; sub-folders that were empty beforehand
    // go too.
    std::vector<fs::path> folders;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                        error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error))
        if (fs::is_directory(it->symlink_status(error))) folders.push_back(it->path());
    // Deepest first, so a folder emptied by removing its own empty folders goes too. rmdir
    // refuses a folder that holds anything.
    std::sort(folders.begin(), folders.end(), [](const fs::path& a, const fs::path& b) {
        return a.string().size() > b.string().size();
    });
    for (const fs::path& path : folders) {
        std::error_code ignored;
        if (fs::is_empty(path, ignored) && !ignored) fs::remove(path, ignored);
    }
}

std::string BackupFailureMessage(const std::vector<std::string>& failed, bool copying) {
    if (failed.empty()) return {};
    std::string text = copying ? "The following backup files could not be copied:"
                               : "The following backup files could not be deleted:";
    // With 12 failures, ten paths are listed, then "... and 2 more."; with exactly ten there is no
    // such line.
    const size_t shown = std::min<size_t>(failed.size(), 10);
    for (size_t i = 0; i < shown; ++i)
        text += "\r" + failed[i];
    if (failed.size() > shown)
        text += "\r... and " + std::to_string(failed.size() - shown) + " more.";
    return text;
}

// A fifth of the file system's total size, not of its free space, in megabytes and at least 1:
// 1,048,576 MB gives 209,715.
int32_t BackupDiskLimit(const std::string& folder) {
    struct statvfs info {};
    fs::path path = folder;
    bool found = false;
    // The folder may not exist yet, so the nearest parent that answers stands in for it. The root
    // is its own parent, which the check below uses to stop; a relative path runs out to empty
    // instead.
    while (!path.empty()) {
        if (statvfs(path.c_str(), &info) == 0) {
            found = true;
            break;
        }
        if (path == path.parent_path()) break;
        path = path.parent_path();
    }
    if (!found && statvfs(ProgramFolder().c_str(), &info) != 0) return 1;
    const double megabytes =
        static_cast<double>(info.f_blocks) * static_cast<double>(info.f_frsize) / (1024.0 * 1024.0);
    const double limit = std::round(megabytes * 0.2);
    if (limit < 1) return 1;
    // Capped before the cast, since converting a double outside the int32_t range is undefined.
    return limit > 2147483647.0 ? 2147483647 : static_cast<int32_t>(limit);
}

std::string BackupUsageText(const std::string& folder) {
    return "Disk space currently used by the backups: " + FolderSizeText(folder);
}

bool IsDriveRootPath(const std::string& path) {
    if (path.empty()) return false;
    // A trailing slash or backslash settles it without a mount lookup; otherwise the path must
    // equal its mount point exactly.
    if (path.back() == '/' || path.back() == '\\') return true;
    const TMountEntry mount = MountOfPath(path);
    return !mount.MountPoint.empty() && mount.MountPoint == path;
}

std::vector<std::string> TransferBackupFolder(const std::string& from, const std::string& to,
                                              int32_t action, bool overwrite) {
    std::vector<std::string> failed;
    if (action != 1 && action != 2) return failed;
    std::vector<std::string> before;
    // Listed before the transfer, because a move takes files out of the source and they could not
    // be named afterwards.
    ListFilesInTree(from, "*", before, false);
    if (CopyFolderTree(from, to, overwrite, action == 2)) return failed;
    // Name what did not arrive: a file whose copy is missing or differs.
    const std::string source = WithSlash(from), target = WithSlash(to);
    for (const std::string& path : before) {
        if (path.compare(0, source.size(), source) != 0) continue;
        const std::string copy = target + path.substr(source.size());
        // After a move, a file still at its source has failed; after a copy, contents decide, so
        // an identical file that was already at the target is not reported.
        if (action == 2 ? fs::exists(path) : !SameFileContents(path, copy)) failed.push_back(path);
    }
    return failed;
}

} // namespace vel
