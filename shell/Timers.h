#pragma once
// The main window's timers and the background work they drive, without the window system:
// background pagination in slices of at most 50 ms, the arrival of linked web pictures,
// backups and safe copies on their intervals, the spelling-icon counter and the zoom
// buttons' auto-repeat; the housekeeping tick also tells the user of
// outside programs started for them (the desktop's opener, the mail program) that ended in
// failure. Every comparison of ticks uses one monotonic 64-bit millisecond clock, which tests
// replace.
//
// A save inside a timer may show a message box whose own event loop delivers timer ticks
// again: the backup and safe-copy runs carry an under-way marker, so that a nested tick
// never starts a second run.

#include "core/HookSlots.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vel {

class TDoc;

// Milliseconds of the monotonic clock.
int64_t SteadyClockMs();

// Sets a marker for the time of a scope, cleared also when the work throws: the under-way
// markers of the background runs.
class TUnderWay {
public:
    explicit TUnderWay(bool& flag) : flag_(flag) { flag_ = true; }
    ~TUnderWay() { flag_ = false; }
    TUnderWay(const TUnderWay&) = delete;
    TUnderWay& operator=(const TUnderWay&) = delete;

private:
    bool& flag_;
};

// Timer numbers of the main window.
enum TMainTimer : int32_t {
    tmPagination = 1,
    tmFontCache = 2,
    tmSpelling = 9,
    tmIconCounter = 10,
    tmCallback = 12,
    tmDocBarDrag = 13,
    tmPictureDownloads = 14, // linked web pictures arriving in open documents
    tmHousekeeping = 100,
};

// The backup interval table (minutes), indexed by the backup-interval option.
inline constexpr int32_t BACKUP_INTERVALS[17] = {1,   2,   5,   10,  15,  20,  30,  45,  60,
                                                 120, 180, 240, 300, 360, 540, 720, 1440};
inline constexpr int32_t PAGINATION_PAGE_LIMIT = 1000;
inline constexpr int32_t PAGINATION_CHUNK_PAGES = 5;
inline constexpr int64_t PAGINATION_BUDGET_MS = 50;
// Documents this long are backed up and safe-copied only after 10 s without input.
inline constexpr int32_t LONG_DOCUMENT_PARAGRAPHS = 16384;

// Per-document state of the backups (what the document's save left).
struct TBackupState {
    int64_t LastBackup = 0;            // clock ms
    int32_t ChangeCounter = INT32_MIN; // the document's undo index at the last backup; none yet
};

// What the timers read and call. Empty entries answer as a program without that part:
// nothing is busy, no backup or safe copy is written (false).
struct TTimerEnvironment {
    std::function<int64_t()> Clock;    // monotonic milliseconds
    std::function<int64_t()> IdleTime; // milliseconds since the last user input
    // Gates of every tick.
    std::function<bool()> Terminating, FailureBeingHandled, Starting, CancellableCommandRunning;

    std::function<TDoc*()> ActiveDocument;
    // The documents shown side by side (nullptr when none).
    std::function<TDoc*()> SideBySideLeft, SideBySideRight;
    std::function<std::vector<TDoc*>()> OpenDocuments;
    // A mouse operation runs in the document's window, or the document is locked.
    std::function<bool(TDoc&)> DocumentBusy;
    std::function<void()> RequestUIUpdate;
    std::function<void(TDoc&)> RefreshLayoutDependentFields;
    std::function<void()> SortSharedFonts;
    // The language tools' background check; true while it has more to do (a typed word
    // waits, the document is not checked through, the writing target blinks).
    std::function<bool()> SpellingStep;
    // The document's background spelling check is in progress (the icon animates).
    std::function<bool(TDoc&)> SpellingInProgress;
    // Once idle for 5 s: offers the spelling dictionaries found missing. What it downloads
    // is data only; nothing downloaded is ever run.
    std::function<void()> OfferMissingDictionaries;
    // What the status bar says of the active document's picture downloads (empty: they
    // ended, so a message of theirs goes).
    std::function<void(const std::string& message)> ShowPictureDownloadMessage;
    // Timer 12's installed callback; false when none is installed.
    std::function<bool()> TimerCallback;
    std::function<void()> ZoomRepeat; // the status bar's zoom buttons

    // Backups and safe copies: the writing belongs to the saving code.
    // Called before each housekeeping tick, so that changed options take effect: it may set
    // the two backup settings below.
    std::function<void(TTimerEnvironment&)> ReadOptions;
    bool BackupEnabled = false;
    int32_t BackupIntervalIndex = 0;           // into BACKUP_INTERVALS
    std::function<int32_t()> SafeguardMinutes; // 0: no safe copies
    // Writes the document's backup; false when its save failed (the user has been told).
    std::function<bool(TDoc&)> MakeBackup;
    std::function<bool(TDoc&)> WriteSafeCopy;
    // The clipboard history document is saved with the safe copies when modified.
    std::function<void()> SaveClipboardHistory;
    // Tells the user once that safe copies could not be written.
    std::function<void()> ReportSafeCopyFailure;
    std::function<bool(const TDoc&)> IsEmptyClipboardHistory;
};
VEL_HOOK_SLOTS(TTimerEnvironment, Clock, IdleTime, Terminating, FailureBeingHandled, Starting,
               CancellableCommandRunning, ActiveDocument, SideBySideLeft, SideBySideRight,
               OpenDocuments, DocumentBusy, RequestUIUpdate, RefreshLayoutDependentFields,
               SortSharedFonts, SpellingStep, SpellingInProgress, OfferMissingDictionaries,
               ShowPictureDownloadMessage, TimerCallback, ZoomRepeat, ReadOptions, BackupEnabled,
               BackupIntervalIndex, SafeguardMinutes, MakeBackup, WriteSafeCopy,
               SaveClipboardHistory, ReportSafeCopyFailure, IsEmptyClipboardHistory)

class TMainTimers {
public:
    explicit TMainTimers(TTimerEnvironment environment);

    // One tick of a timer; false when the timer has nothing to do until something new
    // happens (the user acts, a document changes), so that it can rest until then and an
    // idle program does not wake for it.
    bool Tick(int32_t timer);

    // The pieces of the ticks, for tests and the benchmark.
    void PaginationStep(TDoc& document);
    void BackupRun();
    void SafeCopyRun();
    // Places the pictures that arrived in the open documents; true while any still wait.
    bool PictureDownloadsStep(TDoc* active);

    TTimerEnvironment& Environment() { return env_; }
    // The spelling icon's animation counter, 0..5.
    int32_t IconCounter = 0;
    // Clock ms of the last safe-copy run's start; a failed run is retried one interval later.
    int64_t LastSafeCopyRun = 0;
    bool SafeCopyFailureReported = false;
    bool BackupUnderWay() const { return backupUnderWay_; }
    bool SafeCopyUnderWay() const { return safeCopyUnderWay_; }
    TBackupState& BackupStateOf(const TDoc& document);
    // A document that closed: its backup state goes.
    void Forget(const TDoc& document);

private:
    int64_t Now() const;
    bool PaginationPending() const;
    int64_t Idle() const;
    bool Gated() const;

    TTimerEnvironment env_;
    bool backupUnderWay_ = false, safeCopyUnderWay_ = false;
    std::vector<std::pair<const TDoc*, TBackupState>> backups_;
};

} // namespace vel
