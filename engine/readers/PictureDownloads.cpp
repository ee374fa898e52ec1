// The linked pictures of a document fetched beside the user's thread (PictureDownloads.h).

#include "engine/readers/PictureDownloads.h"

#include "engine/model/CompoundFragment.h"
#include "engine/model/DocObject.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Paragraph.h"
#include "engine/readers/LoadFixups.h"
#include "engine/readers/LoadServices.h"
#include "platform/net/Download.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <set>

namespace vel {

namespace {

enum TLinkState : uint8_t { lsWaiting, lsRunning, lsArrived, lsFailed };

std::function<int64_t()>& ClockHook() {
    static std::function<int64_t()> clock;
    return clock;
}

} // namespace

struct TPictureDownloads::TShared {
    std::mutex Mutex;
    std::condition_variable Changed;
    std::vector<TLink> Links; // as the owner's, never changed
    int64_t MaxBytes = 0;
    // Per link, guarded by the mutex: its state, whether the user's thread took it, and the
    // hand-over of its download while one runs (on the worker's stack).
    std::vector<uint8_t> State, Taken;
    std::vector<TDownloadHandover*> Running;
    size_t Next = 0;
    int32_t Workers = 0;
    bool Cancel = false;

    // The last owner (the user's thread, or a worker that outlived it) removes the files.
    ~TShared() {
        for (const TLink& link : Links)
            std::remove(link.File.c_str());
    }

    bool AllEnded() const {
        return std::all_of(State.begin(), State.end(),
                           [](uint8_t s) { return s == lsArrived || s == lsFailed; });
    }
    void CancelLocked() {
        Cancel = true;
        for (TDownloadHandover* handover : Running)
            if (handover) handover->Cancel();
        Changed.notify_all();
    }
};

namespace {

void DownloadLinks(const std::shared_ptr<TPictureDownloads::TShared>& shared) {
    auto& s = *shared;
    for (;;) {
        TDownloadHandover handover;
        TDownloadRequest request;
        size_t index = 0;
        {
            std::lock_guard lock(s.Mutex);
            if (s.Cancel || s.Next >= s.Links.size()) break;
            index = s.Next++;
            s.State[index] = lsRunning;
            s.Running[index] = &handover;
            request.Url = s.Links[index].Url;
            request.LocalFile = s.Links[index].File;
        }
        request.MaxBytes = s.MaxBytes;
        request.ConnectTimeoutSeconds = 10;
        request.StallSeconds = 15;
        request.AskRetry = [](TDownloadError) { return false; }; // nobody to ask
        const bool arrived = HttpDownload(request, &handover).Ok();
        std::lock_guard lock(s.Mutex);
        s.Running[index] = nullptr;
        s.State[index] = arrived ? lsArrived : lsFailed;
        s.Changed.notify_all();
    }
    std::lock_guard lock(s.Mutex);
    --s.Workers;
    s.Changed.notify_all();
}

// Threads of sets that went while they still ran: joined once they ended (at the next set
// that goes, at a timer's call, and at exit).
class TDownloadThreadReaper {
public:
    ~TDownloadThreadReaper() {
        std::lock_guard lock(mutex_);
        for (auto& entry : entries_)
            for (std::thread& thread : entry.Threads)
                if (thread.joinable()) thread.join();
    }
    void Adopt(std::vector<std::thread> threads,
               std::shared_ptr<TPictureDownloads::TShared> shared) {
        std::lock_guard lock(mutex_);
        JoinEndedLocked();
        entries_.push_back({std::move(threads), std::move(shared)});
    }
    // Waits until the adopted threads ended or the clock passes `until`; true when none is
    // left.
    bool JoinEnded(std::chrono::steady_clock::time_point until) {
        std::lock_guard lock(mutex_);
        for (TEntry& entry : entries_) {
            std::unique_lock inner(entry.Shared->Mutex);
            entry.Shared->Changed.wait_until(inner, until,
                                             [&] { return entry.Shared->Workers == 0; });
        }
        JoinEndedLocked();
        return entries_.empty();
    }

private:
    struct TEntry {
        std::vector<std::thread> Threads;
        std::shared_ptr<TPictureDownloads::TShared> Shared;
    };
    void JoinEndedLocked() {
        std::erase_if(entries_, [](TEntry& entry) {
            {
                std::lock_guard inner(entry.Shared->Mutex);
                if (entry.Shared->Workers > 0) return false;
            }
            for (std::thread& thread : entry.Threads)
                if (thread.joinable()) thread.join(); // past their last step
            return true;
        });
    }

    std::mutex mutex_;
    std::vector<TEntry> entries_;
};

TDownloadThreadReaper& Reaper() {
    static TDownloadThreadReaper reaper;
    return reaper;
}

} // namespace

// ---- the set ----

TPictureDownloads::TPictureDownloads(std::vector<TLink> links, int64_t maxBytes, int64_t deadline)
    : links_(std::move(links)), deadline_(deadline), shared_(std::make_shared<TShared>()) {
    shared_->Links = links_;
    shared_->MaxBytes = maxBytes;
    shared_->State.assign(links_.size(), lsWaiting);
    shared_->Taken.assign(links_.size(), 0);
    shared_->Running.assign(links_.size(), nullptr);
}

TPictureDownloads::~TPictureDownloads() {
    Cancel();
    if (!threads_.empty()) Reaper().Adopt(std::move(threads_), shared_);
}

void TPictureDownloads::Start() {
    if (!threads_.empty()) return;
    // The reaper is made before any thread, so that it is destroyed (joining them) before
    // anything they use.
    Reaper();
    const size_t count = std::min(kPictureDownloadThreads, links_.size());
    {
        std::lock_guard lock(shared_->Mutex);
        shared_->Workers = static_cast<int32_t>(count);
    }
    for (size_t k = 0; k < count; ++k)
        threads_.emplace_back(DownloadLinks, shared_);
}

void TPictureDownloads::Cancel() {
    std::lock_guard lock(shared_->Mutex);
    shared_->CancelLocked();
}

bool TPictureDownloads::Cancelled() const {
    std::lock_guard lock(shared_->Mutex);
    return shared_->Cancel;
}

std::vector<TPictureDownloads::TEnded> TPictureDownloads::TakeEnded() {
    std::vector<TEnded> ended;
    std::lock_guard lock(shared_->Mutex);
    TShared& s = *shared_;
    for (size_t k = 0; k < links_.size(); ++k) {
        if (s.Taken[k]) continue;
        const bool done = s.State[k] == lsArrived || s.State[k] == lsFailed;
        if (!done && !s.Cancel) continue;
        s.Taken[k] = 1;
        ended.push_back({k, s.State[k] == lsArrived});
    }
    return ended;
}

bool TPictureDownloads::Settled() const {
    std::lock_guard lock(shared_->Mutex);
    return std::all_of(shared_->Taken.begin(), shared_->Taken.end(),
                       [](uint8_t t) { return t != 0; });
}

void TPictureDownloads::WaitUntilEnded(const std::function<int64_t()>& clock, bool anyOne) {
    std::unique_lock lock(shared_->Mutex);
    TShared& s = *shared_;
    const auto done = [&] {
        if (s.Cancel || s.AllEnded()) return true;
        if (!anyOne) return false;
        for (size_t k = 0; k < links_.size(); ++k)
            if (!s.Taken[k] && (s.State[k] == lsArrived || s.State[k] == lsFailed)) return true;
        return false;
    };
    while (!done()) {
        if (clock() >= deadline_) {
            s.CancelLocked();
            break;
        }
        // The clock may be another than the condition's: look at it now and then.
        s.Changed.wait_for(lock, std::chrono::milliseconds(50));
    }
}

std::string TPictureDownloads::FirstRunning() const {
    std::lock_guard lock(shared_->Mutex);
    if (shared_->Cancel) return {};
    for (size_t k = 0; k < links_.size(); ++k)
        if (shared_->State[k] == lsWaiting || shared_->State[k] == lsRunning) return links_[k].Url;
    return {};
}

int64_t PictureDownloadClock() {
    if (ClockHook()) return ClockHook()();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SetPictureDownloadClock(std::function<int64_t()> clock) {
    ClockHook() = std::move(clock);
}

bool JoinEndedPictureDownloads(int64_t waitMs) {
    return Reaper().JoinEnded(std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(std::max<int64_t>(0, waitMs)));
}

// ---- the document's side ----

TPictureDownloads* PictureDownloadsOf(const TDoc& doc) {
    return dynamic_cast<TPictureDownloads*>(doc.PictureDownloads.get());
}

bool PictureDownloadsPending(const TDoc& doc) {
    return PictureDownloadsOf(doc) != nullptr;
}

void SettlePictureDownloads(TDoc& doc, TPictureDownloads& set, bool duringLoad) {
    const std::vector<TPictureDownloads::TEnded> ended = set.TakeEnded();
    if (ended.empty()) return;
    std::vector<const TLinkPlaceholder*> settling;
    for (const TPictureDownloads::TEnded& end : ended)
        for (const TLinkPlaceholder& placeholder : set.Placeholders)
            if (placeholder.Link == end.Link) settling.push_back(&placeholder);
    // A shown document lays its pages out again from the first that holds a placeholder:
    // that page is known only while the lines before the change still stand.
    const bool shown = !duringLoad && doc.View && !doc.Flag(flNoWindowYet);
    if (shown)
        for (const TLinkPlaceholder* placeholder : settling) {
            int32_t paragraph = -1, offset = -1;
            if (FindObjectRecord(doc, placeholder->Object, paragraph, offset))
                doc.RequestRelayout(paragraph);
        }
    // Without an undo record nothing refers to the fields: they go as loading unlinks them.
    const bool untouched = doc.UndoList.empty();
    std::set<int32_t> paragraphs;
    for (const TLinkPlaceholder* placeholder : settling) {
        const auto& end = *std::find_if(ended.begin(), ended.end(),
                                        [&](const auto& e) { return e.Link == placeholder->Link; });
        const std::string file = end.Arrived ? set.Link(end.Link).File : std::string();
        const int32_t changed =
            SettleLinkPlaceholder(doc, *placeholder, file, untouched, duringLoad);
        if (changed >= 0) paragraphs.insert(changed);
    }
    if (paragraphs.empty() || duringLoad) return;
    ++doc.ChangeCounter;
    // The pages follow the pictures' sizes; the view stays where the user left it.
    for (const int32_t paragraph : paragraphs)
        doc.RelayoutParagraph(paragraph);
    if (!shown) return;
    TPostActions& actions = doc.GetPostActions();
    actions.Caret = doc.Caret;
    actions.Selection->Assign(*doc.Selection);
    doc.PushFlagOn(flKeepView);
    doc.ApplyPostActions();
    doc.PopFlag();
}

bool PollPictureDownloads(TDoc& doc, int64_t now) {
    TPictureDownloads* set = PictureDownloadsOf(doc);
    if (!set) return false;
    // An operation under way (a message box of it may run this timer) finishes first.
    if (!doc.OpenOperations.empty() || SensitiveOperationDepth() > 0) return true;
    if (now >= set->Deadline()) set->Cancel();
    SettlePictureDownloads(doc, *set, false);
    if (!set->Settled()) return true;
    doc.PictureDownloads.reset();
    return false;
}

bool CancelPictureDownloads(TDoc& doc) {
    TPictureDownloads* set = PictureDownloadsOf(doc);
    if (!set) return false;
    set->Cancel();
    PollPictureDownloads(doc, PictureDownloadClock());
    return true;
}

std::string PictureDownloadMessage(const TDoc& doc) {
    const TPictureDownloads* set = PictureDownloadsOf(doc);
    const std::string url = set ? set->FirstRunning() : std::string();
    if (url.empty()) return {};
    return FormatLoadMessage(MsgRetrievingPicture, {LinkHostAndPath(url)});
}

} // namespace vel
