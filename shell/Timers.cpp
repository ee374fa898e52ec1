#include "shell/Timers.h"

#include "engine/model/Document.h"
#include "engine/readers/PictureDownloads.h"
#include "shell/Help.h"

#include <algorithm>
#include <chrono>
#include <climits>

namespace vel {

namespace {

bool Call(const std::function<bool()>& f) {
    return f && f();
}

} // namespace

TMainTimers::TMainTimers(TTimerEnvironment environment) : env_(std::move(environment)) {
    LastSafeCopyRun = Now();
}

int64_t SteadyClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t TMainTimers::Now() const {
    return env_.Clock ? env_.Clock() : SteadyClockMs();
}

int64_t TMainTimers::Idle() const {
    return env_.IdleTime ? env_.IdleTime() : 0;
}

bool TMainTimers::Gated() const {
    return Call(env_.Terminating) || Call(env_.FailureBeingHandled) || Call(env_.Starting) ||
           Call(env_.CancellableCommandRunning);
}

TBackupState& TMainTimers::BackupStateOf(const TDoc& document) {
    for (auto& [doc, state] : backups_)
        if (doc == &document) return state;
    // A document met for the first time counts from now, so that it is not backed up at
    // once after it was opened.
    backups_.push_back({&document, TBackupState{Now(), INT32_MIN}});
    return backups_.back().second;
}

void TMainTimers::Forget(const TDoc& document) {
    std::erase_if(backups_, [&](const auto& entry) { return entry.first == &document; });
}

bool TMainTimers::PaginationPending() const {
    const auto pending = [](const TDoc* doc) {
        return doc && (doc->Pagination.RepaginationRequested ||
                       (!doc->Pagination.Complete && !doc->Pagination.PageLimitReached));
    };
    for (const auto& source : {env_.ActiveDocument, env_.SideBySideLeft, env_.SideBySideRight})
        if (source && pending(source())) return true;
    return false;
}

bool TMainTimers::Tick(int32_t timer) {
    if (Gated()) return true;
    TDoc* active = env_.ActiveDocument ? env_.ActiveDocument() : nullptr;
    switch (timer) {
    case tmPagination: {
        if (!active) return false;
        PaginationStep(*active);
        for (const auto& side : {env_.SideBySideLeft, env_.SideBySideRight})
            if (TDoc* other = side ? side() : nullptr; other && other != active)
                PaginationStep(*other);
        // The screen or the printing palette is chosen by each paint of a document.
        return PaginationPending();
    }
    case tmFontCache:
        if (env_.SortSharedFonts) env_.SortSharedFonts();
        return true;
    case tmSpelling:
        return Call(env_.SpellingStep);
    case tmIconCounter: {
        if (!active) return false;
        IconCounter = (IconCounter + 1) % 6;
        const bool animating = env_.SpellingInProgress && env_.SpellingInProgress(*active);
        if (animating && env_.RequestUIUpdate) env_.RequestUIUpdate();
        return animating;
    }
    case tmCallback:
        return Call(env_.TimerCallback);
    case tmPictureDownloads:
        return PictureDownloadsStep(active);
    case tmHousekeeping:
        ReportDesktopFailures();
        if (env_.ReadOptions) env_.ReadOptions(env_);
        BackupRun();
        SafeCopyRun();
        if (env_.ZoomRepeat) env_.ZoomRepeat();
        if (Idle() >= 5000 && env_.OfferMissingDictionaries) env_.OfferMissingDictionaries();
        return true;
    default:
        return false;
    }
}

bool TMainTimers::PictureDownloadsStep(TDoc* active) {
    bool pending = false;
    if (env_.OpenDocuments)
        for (TDoc* doc : env_.OpenDocuments()) {
            if (!doc || !PictureDownloadsPending(*doc)) continue;
            // Pages must not change under a mouse gesture: the pictures wait for its end.
            if (!(env_.DocumentBusy && env_.DocumentBusy(*doc)))
                PollPictureDownloads(*doc, PictureDownloadClock());
            pending = pending || PictureDownloadsPending(*doc);
        }
    if (env_.ShowPictureDownloadMessage)
        env_.ShowPictureDownloadMessage(active ? PictureDownloadMessage(*active) : std::string());
    // The threads of a closed document's downloads are joined once they ended.
    const bool threadsLeft = !JoinEndedPictureDownloads(0);
    return pending || threadsLeft;
}

void TMainTimers::PaginationStep(TDoc& doc) {
    if (env_.DocumentBusy && env_.DocumentBusy(doc)) return;
    if (doc.Pagination.RepaginationRequested) {
        doc.ClearPages();
        doc.Pagination.Complete = false;
        TDocPosition caret = doc.Caret;
        doc.LocatePosition(caret, false);
        doc.PushFlagOn(flKeepView);
        doc.SetCaretPosition(caret, 0);
        doc.PopFlag();
        doc.Pagination.RepaginationRequested = false;
        return;
    }
    const bool wasComplete = doc.Pagination.Complete;
    if (!doc.Pagination.Complete && Idle() >= 300) {
        const int32_t pagesBefore = static_cast<int32_t>(doc.Pages.size());
        const int64_t start = Now();
        int64_t chunkStart = start;
        for (;;) {
            const int32_t pages = static_cast<int32_t>(doc.Pages.size());
            if (pages >= PAGINATION_PAGE_LIMIT) {
                doc.Pagination.PageLimitReached = true;
                break;
            }
            // Paginate builds until the page of the second index exists: five new pages.
            doc.Paginate(pages, pages + PAGINATION_CHUNK_PAGES - 1);
            const int64_t now = Now();
            const int64_t chunk = now - chunkStart;
            chunkStart = now;
            // A chunk that added nothing would spin; another chunk like the last one must
            // still end within the budget (the clock counts whole milliseconds: one more for
            // the part it does not show), so that no event waits longer than the budget.
            if (doc.Pagination.Complete || static_cast<int32_t>(doc.Pages.size()) <= pages ||
                now - start + chunk + 1 > PAGINATION_BUDGET_MS)
                break;
        }
        // Pages that came where the view looks (the rest of a row, the rows below a short
        // text) are shown at once, not at the next repaint.
        if (doc.View && static_cast<int32_t>(doc.Pages.size()) > pagesBefore &&
            pagesBefore <= doc.GetLastVisiblePage())
            doc.Repaint();
        if (env_.RequestUIUpdate) env_.RequestUIUpdate();
    }
    // Counts of the whole layout (NUMPAGES, SECTIONPAGES) are brought up to date as soon as the
    // last page is made; after edits, once the user rests.
    const bool completed = !wasComplete && doc.Pagination.Complete;
    if ((completed || Idle() >= 5000) && env_.RefreshLayoutDependentFields)
        env_.RefreshLayoutDependentFields(doc);
}

void TMainTimers::BackupRun() {
    if (!env_.BackupEnabled || backupUnderWay_ || !env_.MakeBackup || !env_.OpenDocuments) return;
    TUnderWay marker(backupUnderWay_);
    const int32_t index = std::clamp(env_.BackupIntervalIndex, 0, 16);
    const int64_t interval = int64_t{BACKUP_INTERVALS[index]} * 60 * 1000;
    for (TDoc* doc : env_.OpenDocuments()) {
        if (!doc) continue;
        if (doc->ParagraphCount() >= LONG_DOCUMENT_PARAGRAPHS && Idle() < 10000) continue;
        TBackupState& state = BackupStateOf(*doc);
        if (Now() - state.LastBackup <= interval) continue;
        if (!doc->Modified || doc->UndoIndex == state.ChangeCounter) continue;
        if (env_.IsEmptyClipboardHistory && env_.IsEmptyClipboardHistory(*doc)) continue;
        const bool written = env_.MakeBackup(*doc);
        // The document may have closed inside the save (a message box runs a loop).
        TBackupState& after = BackupStateOf(*doc);
        after.LastBackup = Now();
        // A failed save moves the time forward so that it is not retried at once, and ends
        // the run for this tick.
        if (!written) return;
        after.ChangeCounter = doc->UndoIndex;
    }
}

void TMainTimers::SafeCopyRun() {
    const int32_t minutes = env_.SafeguardMinutes ? env_.SafeguardMinutes() : 0;
    if (minutes <= 0 || safeCopyUnderWay_) return;
    if (Now() - LastSafeCopyRun < int64_t{minutes} * 60000) return;
    TUnderWay marker(safeCopyUnderWay_);
    bool failed = false;
    if (env_.OpenDocuments)
        for (TDoc* doc : env_.OpenDocuments()) {
            if (!doc) continue;
            if (doc->ParagraphCount() >= LONG_DOCUMENT_PARAGRAPHS && Idle() < 10000) continue;
            if (!doc->Modified) continue;
            // Without the saving code no copy is written: that is a failure, not a success.
            bool written = false;
            try {
                written = env_.WriteSafeCopy && env_.WriteSafeCopy(*doc);
            } catch (...) {
            }
            if (!written) failed = true;
        }
    if (env_.SaveClipboardHistory) env_.SaveClipboardHistory();
    // Failed or not, the next run comes one interval later: a failed write is retried then
    // rather than never again.
    LastSafeCopyRun = Now();
    if (failed && !SafeCopyFailureReported) {
        SafeCopyFailureReported = true;
        if (env_.ReportSafeCopyFailure) env_.ReportSafeCopyFailure();
    } else if (!failed) {
        SafeCopyFailureReported = false;
    }
}

} // namespace vel
