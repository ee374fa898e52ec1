#pragma once
// Safe copies and backups: the two protections against lost work.
//
// A safe copy is the current state of a modified document, written now and then into a file
// of its own so that the document can be restored after a crash. Safe copies must outlive
// what they are for (a crash, a killed session, a reboot), so they live in a private folder
// of the user's persistent state ($XDG_STATE_HOME/velmoran/SafeCopies/, mode 0700), not in
// the runtime folder that every reboot empties. Each running instance writes into a folder
// of its own there and holds an advisory lock on the one lock file in it for as long as it
// runs (a lock on the copies themselves would be lost at every atomic rename); start-up
// takes only the copies of folders whose lock it can take, so the copies of an instance that
// still runs are never offered.
//
// A backup is a dated copy of a document's file in the backup folder, kept before a save
// overwrites the file and on request. Backups carry a stamp in their names
// ("Report 24-05-31 1742.rtf"); pruning by the version limit and the size limit deletes only
// files with such a stamp, so other files of the folder the user chose are never touched.
//
// Every safe copy and backup is written atomically: a failed write never damages the file it
// replaces.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vel {

class TDoc;
class TDocDispatcher;

// The version limits of "Backup_MaxFiles" by index; 0 stands for no limit (index 9).
extern const int32_t BackupVersionLimits[10];
// The minimum age difference between backup versions of "Backup_MinDiff" by index, minutes.
extern const int32_t BackupIntervalMinutes[17];
// Optional message 5: the backup folder reached its size limit.
extern const char* const BackupSizeLimitQuestion;

// The folder that holds the safe copies of every instance, created private (mode 0700);
// empty when it cannot be made or is not private.
std::string SafeCopyRootFolder();
// This instance's own folder below it, made and locked on first use; empty when that fails.
std::string InstanceSafeCopyFolder();
// A free "~Vel<n>.vad" name in this instance's folder; empty when there is no folder.
std::string MakeSafeCopyName();
// Lets go of this instance's folder: with removeCopies its safe copies go too (a normal
// exit); without (a termination signal left them for the next start) they stay, unlocked.
void ReleaseInstanceSafeCopyFolder(bool removeCopies);

// Writes the document's safe copy when one is due (the document is modified or has one, and
// changed since the last one; never while it is saved, nor for a clip document). True when
// a safe copy was written.
bool WriteSafeCopy(TDoc& doc);
// Deletes the document's safe copy (after a save, or when the document is closed).
void DiscardSafeCopy(TDoc& doc);

// Stores sourceFile as the next backup version of documentName. True means go on (the
// caller may overwrite the file now); false means stop (the user cancelled or it failed).
bool SaveToBackups(TDoc& doc, const std::string& documentName, const std::string& sourceFile);
// The name of the next backup of documentName in the folder, stamped with sourceFile's
// last-write time; when that name is taken (a backup of the same minute), the stamp moves on
// by a minute until the name is free, so a backup never overwrites another.
std::string NextBackupName(const std::string& folder, const std::string& documentName,
                           const std::string& sourceFile);

// The safe-copy schedule of the main window's timer: every "AutoSave" minutes (0: never) the
// safe copies of the open documents are written. The clock is milliseconds; tests set it.
class TSafeCopySchedule {
public:
    std::function<int64_t()> Clock;
    // Called on every tick of the timer; true when the copies were due (and written).
    bool Tick(TDocDispatcher& dispatcher);

private:
    int64_t Last_ = -1;
};
TSafeCopySchedule& SafeCopySchedule();

// Start-up: the folders of instances that no longer run, taken (locked) by this instance.
// Their "vad" files with content are the copies to offer; empty ones are deleted.
struct TFoundSafeCopies {
    std::vector<std::string> Files;
    // Locked folders of other, finished runs; released by ReleaseFoundSafeCopies.
    std::vector<std::pair<std::string, int>> Folders;
};
TFoundSafeCopies CollectSafeCopies();
// Moves the copies that are left to the desktop trash and removes the taken folders.
void ReleaseFoundSafeCopies(TFoundSafeCopies& found);
// A restored document takes the safe copy it came from as its own (moved into this
// instance's folder), so that a second crash before its next safe copy loses nothing.
void AdoptSafeCopy(TDoc& doc, const std::string& file);

} // namespace vel
