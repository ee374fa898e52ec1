/*
 * Protects work in two ways: safe copies of changed documents, kept in a locked folder per running
 * instance, and stamped backups of files about to be overwritten. TSafeCopySchedule::Tick passes
 * the open documents to WriteSafeCopy, which reserves a name in the instance's folder and saves
 * there. At start-up CollectSafeCopies locks the folders of finished runs and lists their files;
 * AdoptSafeCopy moves one to its restored document, and ReleaseFoundSafeCopies then clears the
 * rest and drops the locks. SaveToBackups stands apart: it lists what to prune, copies the source,
 * and deletes old versions only after that copy succeeded.
 */
#include "shell/SafeCopies.h"

#include "core/DateTime.h"
#include "core/DisplayText.h"
#include "core/FileFacts.h"
#include "core/ProgramData.h"
#include "core/Settings.h"
#include "dialogs/BackupFiles.h"
#include "engine/model/Document.h"
#include "engine/writers/Save.h"
#include "platform/system/Files.h"
#include "platform/system/Folders.h"
#include "platform/system/Trash.h"
#include "shell/DocDisp.h"
#include "shell/Main.h"
#include "shell/ShellManagers.h"
#include "shell/Sounds.h"
#include "ui/MessageBox.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace vel {

namespace fs = std::filesystem;

// SaveToBackups clamps the option to 0..9 before indexing this table, so the clamp and the table
// size must change together.
const int32_t BackupVersionLimits[10] = {1, 2, 3, 4, 6, 10, 20, 30, 50, 0};
// Indexed by an option clamped to 0..16; index 3, for example, asks for 10 minutes between
// versions.
const int32_t BackupIntervalMinutes[17] = {1,   2,   5,   10,  15,  20,  30,  45,  60,
                                           120, 180, 240, 300, 360, 540, 720, 1440};

const char* const BackupSizeLimitQuestion =
    "Your backup folder has reached its size limit. You can either delete some of the older "
    "backups, or increase the size of the current backup folder.\r\rClick \"Yes\" if you want "
    "Velmoran to automatically remove part of the older backups.\r\rClick \"No\" if you want to "
    "extend the backup folder size limit.\r\rClick \"Cancel\" if you want to review the Backup "
    "options, or remove backup files manually.";

namespace {

constexpr const char* LockFileName = "lock";
constexpr const char* SafeCopyExtension = ".vad";
constexpr uint16_t CreateBackupBit = 0x10;    // of the load/save flags
constexpr uint16_t SeparateFoldersBit = 0x20; // of the load/save flags
constexpr int32_t SafeCopySound = 2065;
constexpr uint8_t SizeLimitMessage = 5;
constexpr int32_t BackupOptionsCommand = 123;

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// This instance's folder and the descriptor that holds its lock.
struct TInstanceFolder {
    std::string Path;
    int LockFd = -1;
};
// One record for the whole process. An empty Path means that no folder has been made yet, or that
// it was released.
TInstanceFolder& OwnFolder() {
    static TInstanceFolder folder;
    return folder;
}

// Takes the lock of an instance folder without waiting: the descriptor, or -1 when another
// process holds it. A folder without a lock file belonged to a run that died before it made
// one; its lock file is made now.
int TakeFolderLock(const std::string& folder) {
    // O_NOFOLLOW refuses a symbolic link in place of the lock file, and O_CLOEXEC keeps the
    // descriptor out of programs started from here, which could otherwise hold the lock after this
    // process has ended.
    const int fd =
        open((folder + LockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return -1;
    // The lock belongs to the open descriptor: it lasts until that is closed or the process dies,
    // however it dies. That is why a crashed run's folder can be taken without any clean-up.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Removes the lock file and the folder when nothing else is left in it.
void RemoveFolderIfEmpty(const std::string& folder, int lockFd) {
    // A folder that cannot be listed yields no entries and would look empty, so the error is
    // tested as well before anything is removed.
    std::error_code error;
    bool onlyLock = true;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.path().filename() != LockFileName) onlyLock = false;
    if (onlyLock && !error) {
        unlink((folder + LockFileName).c_str());
        rmdir(folder.c_str());
    }
    // The descriptor is closed last and in every case, so the lock covers the removal and is given
    // up even when the folder stays.
    if (lockFd >= 0) close(lockFd);
}

// Uses lstat, so a symbolic link is refused even when it leads to a regular file. The size is
// written only on success.
bool IsRegularFileNoLink(const std::string& path, int64_t* size = nullptr) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    if (size) *size = info.st_size;
    return true;
}

// A missing file or a link counts as 0 bytes, which lets the size sums in SaveToBackups go on
// without error handling.
int64_t FileSize(const std::string& path) {
    int64_t size = 0;
    return IsRegularFileNoLink(path, &size) ? size : 0;
}

// Copies the file atomically and gives the copy the source's last-write time.
void CopyKeepingTime(const std::string& source, const std::string& target) {
    struct stat info {};
    if (stat(source.c_str(), &info) != 0) throw std::system_error(errno, std::generic_category());
    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw std::system_error(errno, std::generic_category());
    TAtomicFile out(target);
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // The error number is saved first because close may change errno.
            const int error = errno;
            close(in);
            throw std::system_error(error, std::generic_category());
        }
        if (n == 0) break;
        try {
            out.Write(buffer, static_cast<size_t>(n));
        } catch (...) {
            close(in);
            throw;
        }
    }
    close(in);
    out.Commit();
    // The copy must carry the source's time: SaveToBackups later reads it from the newest backup
    // to decide whether the next version is due. A failure to set it is not reported.
    const timespec times[2] = {info.st_atim, info.st_mtim};
    utimensat(AT_FDCWD, target.c_str(), times, 0);
}

// The date part of a backup's name (" YY-MM-DD HHMM"), which sorts in time order.
std::string NameStamp(const std::string& path) {
    const std::string name = FileNameOf(path);
    // Takes the characters just before the last dot: "Report 24-05-31 1742.rtf" gives " 24-05-31
    // 1742". A name shorter than a stamp gives an empty string, which sorts first.
    size_t extension = name.rfind('.');
    if (extension == std::string::npos) extension = name.size();
    return extension >= static_cast<size_t>(kBackupStampLength)
               ? name.substr(extension - kBackupStampLength, kBackupStampLength)
               : std::string();
}

// PATH_MAX counts the terminating null and NAME_MAX does not, hence >= for the path but > for the
// name. Both count bytes, so an accented letter in UTF-8 takes two.
bool NameTooLong(const std::string& path) {
    return path.size() >= PATH_MAX || FileNameOf(path).size() > NAME_MAX;
}

} // namespace

// ---------------------------------------------------------------------------------------
// The folders

std::string SafeCopyRootFolder() {
    std::string state;
    // Only an absolute XDG_STATE_HOME is used; an unset, empty or relative one falls back to the
    // folder below the home folder.
    if (const char* value = std::getenv("XDG_STATE_HOME"); value && value[0] == '/')
        state = WithSlash(value);
    else
        state = HomeFolder() + ".local/state/";
    const std::string root = state + "velmoran/SafeCopies/";
    if (!MakeFolders(root, 0700)) return {};
    if (!IsPrivateFolder(root)) {
        // made by an older run or by hand with wider rights: ours to close, never to share
        struct stat info {};
        if (lstat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid())
            return {};
        // The rights are checked again after chmod, since a successful call alone does not prove
        // that the folder now passes the test.
        if (chmod(root.c_str(), 0700) != 0 || !IsPrivateFolder(root)) return {};
    }
    return root;
}

std::string InstanceSafeCopyFolder() {
    TInstanceFolder& own = OwnFolder();
    // Later calls return the same folder. A failure is not remembered, so the next call tries
    // again from the start.
    if (!own.Path.empty()) return own.Path;
    const std::string root = SafeCopyRootFolder();
    if (root.empty()) return {};
    // mkdtemp replaces the six X in this buffer with a unique suffix and creates the folder with
    // mode 0700. The slash is added afterwards because the template has to end in the X
    // characters.
    std::string pattern = root + "instance-XXXXXX";
    if (!mkdtemp(pattern.data())) return {};
    const std::string folder = pattern + "/";
    const int fd = TakeFolderLock(folder);
    if (fd < 0) {
        rmdir(pattern.c_str());
        return {};
    }
    // Recorded only once the lock is held, so a non-empty Path implies a valid LockFd.
    own.Path = folder;
    own.LockFd = fd;
    return folder;
}

std::string MakeSafeCopyName() {
    const std::string folder = InstanceSafeCopyFolder();
    if (folder.empty()) return {};
    for (int32_t n = 1; n < 1000000; ++n) {
        const std::string name = folder + "~Vel" + std::to_string(n) + SafeCopyExtension;
        struct stat info {};
        // Only ENOENT means that the name is free; another lstat error says nothing about it, and
        // the number is passed over.
        if (lstat(name.c_str(), &info) != 0 && errno == ENOENT) {
            // reserved at once, so that two documents never pick the same name
            const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0) continue;
            // The empty file stays as the reservation, so the caller must fill it or delete it.
            // One left behind by a crash has size 0 and is deleted by CollectSafeCopies.
            close(fd);
            return name;
        }
    }
    return {};
}

void ReleaseInstanceSafeCopyFolder(bool removeCopies) {
    TInstanceFolder& own = OwnFolder();
    if (own.Path.empty()) return;
    if (removeCopies) {
        std::error_code error;
        // Only files with the safe-copy extension are deleted; if anything else lies in the
        // folder, RemoveFolderIfEmpty leaves the folder standing.
        for (const fs::directory_entry& entry : fs::directory_iterator(own.Path, error))
            if (entry.path().extension() == SafeCopyExtension) unlink(entry.path().c_str());
        RemoveFolderIfEmpty(own.Path, own.LockFd);
    } else if (own.LockFd >= 0) {
        // Closing the descriptor drops the lock, and the next start can then take the folder and
        // offer its copies.
        close(own.LockFd);
    }
    // Back to the unmade state: a later InstanceSafeCopyFolder call makes a new folder instead of
    // using one that is gone or unlocked.
    own = TInstanceFolder{};
}

// ---------------------------------------------------------------------------------------
// Safe copies

bool WriteSafeCopy(TDoc& doc) {
    TDocFileState& file = doc.File;
    const bool hasCopy = !file.SafeCopyName.empty();
    // An unmodified document that already has a copy still gets a new one, because undoing back to
    // the saved state would otherwise leave the copy with text the user has taken back.
    if (doc.Flag(flSaving) || !doc.Flag(flChangedSinceSafeCopy) || (!doc.Modified && !hasCopy) ||
        file.ClipDocument)
        return false;
    std::string name = file.SafeCopyName;
    if (!hasCopy) {
        // Each Retry goes through the whole folder and name search again; Cancel leaves the
        // document without a copy, still marked as changed, so the next due tick asks again.
        while ((name = MakeSafeCopyName()).empty()) {
            MessageDlgInfo.DefaultButton = mbCancel;
            const std::string text =
                FillPlaceholders("Cannot create file \"%s\".", {SafeCopyRootFolder()});
            if (ShowMessageBox(text, mtError, ButtonBit(mbRetry) | ButtonBit(mbCancel)) != mrRetry)
                return false;
        }
    }

    TDocSavingOptions options;
    options.Range = doc.GetMainTextRange();
    // A document of format 4 with a password keeps that format for its copy; every other case is
    // written as format 0, whatever the document's own format. The extension is the same in both
    // cases.
    options.Format = doc.FormatCode == 4 && !file.Password.empty() ? 4 : 0;
    options.Flags = sfCopy;
    options.OwnFileName = doc.FileName;

    const std::string ownName = doc.FileName;
    // Save writes to doc.FileName, so the copy's name is put there for the call. Both it and the
    // WritingSafeCopy flag must be reset on every path, which is why exceptions are caught below
    // and turned into a failed result.
    doc.FileName = name;
    file.WritingSafeCopy = true;
    uint8_t result = 2;
    try {
        result = doc.Save(options);
    } catch (...) {
        result = 2;
    }
    doc.FileName = ownName;
    file.WritingSafeCopy = false;

    if (result == 0) {
        file.SafeCopyName = name;
        // Cleared only on success. After a failure the flag stays set and the next due tick tries
        // again, while an earlier copy keeps its name in SafeCopyName.
        doc.SetFlag(flChangedSinceSafeCopy, false);
        doc.SafeCopyIndex = doc.UndoIndex;
        PlaySoundEvent(SafeCopySound);
    } else if (!hasCopy) {
        unlink(name.c_str()); // the reserved name of a first copy that was never written
    }
    SaveServices().RequestInterfaceUpdate(false);
    return result == 0;
}

void DiscardSafeCopy(TDoc& doc) {
    if (doc.File.SafeCopyName.empty()) return;
    unlink(doc.File.SafeCopyName.c_str());
    doc.File.SafeCopyName.clear();
    doc.SafeCopyIndex = UNDEFINED_VALUE;
}

bool TSafeCopySchedule::Tick(TDocDispatcher& dispatcher) {
    const int32_t minutes = Options().LoadSave.AutoSave;
    const int64_t now = Clock ? Clock()
                              : std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now().time_since_epoch())
                                    .count();
    // The first tick only starts the interval: with AutoSave at 10, copies are first due 600000 ms
    // after it. The steady clock keeps changes of the system time out of the count.
    if (Last_ < 0) Last_ = now;
    // While AutoSave is 0, Last_ is not moved, so switching it on after a long session can make
    // copies due on the very next tick.
    if (minutes <= 0 || now - Last_ < int64_t{minutes} * 60000) return false;
    Last_ = now;
    for (int32_t i = 0; i < dispatcher.DocumentCount(); ++i)
        if (TDoc* doc = dispatcher.GetDocument(i)) WriteSafeCopy(*doc);
    return true;
}

TSafeCopySchedule& SafeCopySchedule() {
    static TSafeCopySchedule schedule;
    return schedule;
}

// ---------------------------------------------------------------------------------------
// Finding the copies of earlier runs

TFoundSafeCopies CollectSafeCopies() {
    TFoundSafeCopies found;
    const std::string root = SafeCopyRootFolder();
    if (root.empty()) return found;
    std::vector<std::string> folders;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(root, error)) {
        std::error_code statusError;
        if (!entry.is_directory(statusError) || entry.is_symlink(statusError)) continue;
        folders.push_back(WithSlash(entry.path().string()));
    }
    std::sort(folders.begin(), folders.end());
    for (const std::string& folder : folders) {
        // Both paths end in a slash, so plain comparison works; the own path is empty when this
        // instance has no folder yet, and then no folder matches.
        if (folder == OwnFolder().Path) continue;
        const int fd = TakeFolderLock(folder);
        if (fd < 0) continue; // its instance still runs
        std::vector<std::string> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
            const std::string path = entry.path().string();
            // exactly ".vad": "x.vadx" is not a safe copy
            if (entry.path().extension() != SafeCopyExtension) continue;
            int64_t size = 0;
            if (!IsRegularFileNoLink(path, &size)) continue;
            // An empty file is a reserved name that was never written, so it holds nothing to
            // restore.
            if (size == 0)
                unlink(path.c_str());
            else
                files.push_back(path);
        }
        std::sort(files.begin(), files.end());
        if (files.empty()) {
            RemoveFolderIfEmpty(folder, fd);
            continue;
        }
        found.Files.insert(found.Files.end(), files.begin(), files.end());
        // The descriptor stays open on purpose: the lock keeps other starting instances from
        // offering the same copies until ReleaseFoundSafeCopies closes it.
        found.Folders.emplace_back(folder, fd);
    }
    return found;
}

void ReleaseFoundSafeCopies(TFoundSafeCopies& found) {
    // the last first, as the copies were offered
    for (auto it = found.Files.rbegin(); it != found.Files.rend(); ++it)
        if (IsRegularFileNoLink(*it)) MoveToTrash(*it);
    // Copies taken by AdoptSafeCopy have moved away and were skipped above. One that could not be
    // moved to the trash keeps its folder alive, and a later start finds it again.
    found.Files.clear();
    for (auto& [folder, fd] : found.Folders)
        RemoveFolderIfEmpty(folder, fd);
    found.Folders.clear();
}

void AdoptSafeCopy(TDoc& doc, const std::string& file) {
    const std::string name = MakeSafeCopyName();
    if (name.empty()) return;
    // The rename replaces the empty reserved file. If it fails, the reservation is deleted, and
    // the found file and the document's present copy stay as they were.
    if (rename(file.c_str(), name.c_str()) != 0) {
        unlink(name.c_str());
        return;
    }
    // The document's former copy goes only now, after the new one is in place.
    DiscardSafeCopy(doc);
    doc.File.SafeCopyName = name;
    doc.SafeCopyIndex = doc.UndoIndex;
}

// ---------------------------------------------------------------------------------------
// Backups

std::string NextBackupName(const std::string& folder, const std::string& documentName,
                           const std::string& sourceFile) {
    const std::string name = FileNameOf(documentName);
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    const TDateTime stamped = GetFileModifiedTime(sourceFile);
    std::string candidate;
    for (int32_t minute = 0; minute < 1440; ++minute) {
        // 1/172800 of a day is half a second. It keeps a time stored as a fraction of a day from
        // falling just below a full minute, where 17:42:00 could be stamped 1741.
        const TSystemTime time = DecodeDateTime(stamped + minute / 1440.0 + 1.0 / 172800.0);
        candidate = WithSlash(folder) + stem + FormatBackupStamp(time) + extension;
        struct stat info {};
        if (lstat(candidate.c_str(), &info) != 0) break;
    }
    return candidate;
}

bool SaveToBackups(TDoc& doc, const std::string& documentName, const std::string& sourceFile) {
    const TLoadSaveOptions& options = Options().LoadSave;
    TDocFileState& file = doc.File;
    // BackupStoring asks for a backup explicitly: it overrides the switched-off option here and
    // the minimum interval further down.
    if (!(options.LoadSaveFlags & CreateBackupBit) && !file.BackupStoring) return true;

    std::string folder = GetBackupFolder();
    if (folder.empty()) folder = DefaultBackupFolder();
    folder = WithSlash(folder);
    ForceFolder(folder);

    const int32_t limitIndex = std::clamp(options.Backup_MaxFiles, 0, 9);
    const int32_t limit = BackupVersionLimits[limitIndex];
    const std::string ownName = FileNameOf(documentName);
    const int64_t sourceSize = FileSize(sourceFile);

    // Groups of one document's backups, oldest first (their stamps sort by time). Versions
    // past the limits are deleted only once the new copy is stored: a copy that fails (a
    // full disk) must not cost the backups there are.
    std::vector<TBackupFile> backups = ListBackupFiles(folder);
    // The loop below treats neighbours with equal DocumentName as one group and takes the last as
    // the newest, so it depends on this order. The path decides between equal stamps.
    std::stable_sort(backups.begin(), backups.end(),
                     [](const TBackupFile& a, const TBackupFile& b) {
                         if (a.DocumentName != b.DocumentName)
                             return a.DocumentName < b.DocumentName;
                         const std::string stampA = NameStamp(a.Path), stampB = NameStamp(b.Path);
                         return stampA != stampB ? stampA < stampB : a.Path < b.Path;
                     });
    std::vector<std::string> pruned;
    for (size_t begin = 0; begin < backups.size();) {
        size_t end = begin;
        while (end < backups.size() && backups[end].DocumentName == backups[begin].DocumentName)
            ++end;
        const bool own = backups[begin].DocumentName == ownName;
        if (own && !file.BackupStoring) {
            const double minutes = BackupIntervalMinutes[std::clamp(options.Backup_MinDiff, 0, 16)];
            // This is the last-write time of the version that was backed up, not the time of
            // copying. With a 10 minute interval and a newest version of 12:00, a source written
            // at 12:05 gets no new backup and the save goes on; nothing has been deleted yet.
            const double newest = GetFileModifiedTime(backups[end - 1].Path);
            if (GetFileModifiedTime(sourceFile) < newest + minutes / 1440.0) return true;
        }
        if (limit > 0) {
            // The document's own group leaves room for the copy about to be made. With a limit of
            // 3 and five versions, keep is 2: the three oldest are listed, and two plus the new
            // one make 3.
            const size_t keep = static_cast<size_t>(own ? limit - 1 : limit);
            for (size_t i = begin; end - i > keep && i < end; ++i) {
                pruned.push_back(backups[i].Path);
                // An empty path marks the entry for the erase below, so pruned files no longer
                // count towards the size limit.
                backups[i].Path.clear();
            }
        }
        begin = end;
    }
    std::erase_if(backups, [](const TBackupFile& b) { return b.Path.empty(); });

    // The size limit counts the backups (other files of the folder are not ours to weigh).
    int64_t total = 0;
    for (const TBackupFile& b : backups)
        total += FileSize(b.Path);
    // The new copy counts too: with a limit of 100 MB and a source of 10 MB, the question comes
    // once the backups exceed 90 MB.
    int64_t limitBytes = int64_t{std::max(options.Backup_MaxAmount, 1)} * 1048576;
    if (total > limitBytes - sourceSize) {
        const uint16_t answer =
            ShowOptionalMessage(BackupSizeLimitQuestion, mtConfirmation, SizeLimitMessage);
        if (answer == mrYes) {
            // Here age counts across all documents, so the grouping by name gives way to the stamp
            // alone. The oldest are listed until the new copy fits or none are left.
            std::stable_sort(backups.begin(), backups.end(),
                             [](const TBackupFile& a, const TBackupFile& b) {
                                 return NameStamp(a.Path) < NameStamp(b.Path);
                             });
            for (const TBackupFile& b : backups) {
                if (total <= limitBytes - sourceSize) break;
                total -= FileSize(b.Path);
                pruned.push_back(b.Path);
            }
        } else if (answer == mrNo) {
            int64_t megabytes = options.Backup_MaxAmount;
            // Grows by a fifth each round, but by at least 1, as rounding alone would stop at
            // small values: 1.2 rounds back to 1. So 1 becomes 2, and 10 becomes 12. The bound
            // keeps the result within int32_t.
            while (megabytes * 1048576 < sourceSize + total && megabytes < INT32_MAX)
                megabytes = std::min<int64_t>(
                    INT32_MAX, std::max<int64_t>(megabytes + 1, std::llround(megabytes * 1.2)));
            Options().LoadSave.Backup_MaxAmount = static_cast<int32_t>(megabytes);
        } else {
            // Any other answer opens the backup options and stops the caller's save as well.
            if (ShellManagers().Execute) ShellManagers().Execute(BackupOptionsCommand);
            return false;
        }
    }

    RemoveEmptyBackupFolders(folder);
    std::string target = folder;
    // The subfolder carries the full file name with its extension, so "Report.rtf" and
    // "Report.txt" do not share one. With a limit of one version no subfolder is used.
    if ((options.LoadSaveFlags & SeparateFoldersBit) && limit != 1) {
        target += ownName + "/";
        ForceFolder(target);
    }
    target = NextBackupName(target, documentName, sourceFile);
    file.BackupIndex = doc.UndoIndex;
    file.LastBackupTime = DocumentTimeNow();

    if (NameTooLong(target)) {
        ShowInfoMessage(FillPlaceholders(
            "Velmoran cannot back up\r\"%s\"\rbecause this filename is too long.\r\rPlease either "
            "disable the \"Create backup files\" option of Velmoran (launch \"Tools | "
            "Options...\", \"Load/Save\", \"Backup Files...\"), or save this document with a "
            "shorter filename (use \"File | Save As...\").",
            {documentName}));
        return false;
    }
    for (;;) {
        try {
            CopyKeepingTime(sourceFile, target);
            break;
        } catch (const std::system_error&) {
            const std::string text = FillPlaceholders(
                "Error creating backup file (%s) for document \"%s\". Please, check whether file "
                "\"%s\" is not locked by another application and there is enough free space on "
                "the destination drive.",
                {FileNameOf(target), ownName, FileNameOf(target)});
            MessageDlgInfo.DefaultButton = mbCancel;
            if (ShowMessageBox(text, mtError, ButtonBit(mbRetry) | ButtonBit(mbCancel)) != mrRetry)
                return false;
        }
    }
    // Reached only after a successful copy; a cancelled one has returned above with the old
    // versions intact.
    for (const std::string& path : pruned)
        if (path != target) unlink(path.c_str());
    // Deleting versions can leave a document's subfolder empty, so the folders are swept a second
    // time.
    if (!pruned.empty()) RemoveEmptyBackupFolders(folder);
    return true;
}

} // namespace vel
