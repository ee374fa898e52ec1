#pragma once
// Pictures that a document links from the web, fetched beside the user's thread.
//
// Loading (ResolvePictureLinks, LoadFixups.h) puts a placeholder picture in each INCLUDEPICTURE
// field whose https address is to be fetched and hands the addresses to a TPictureDownloads:
// a few worker threads share them, each download with a hand-over of its own (Download.h),
// and the whole set has a deadline. The workers only write files; everything the document
// sees of them is done on the user's thread:
//  - a document shown at once (TDocOpeningOptions::ShownAtOnce) opens with its placeholders
//    and keeps the set (TDoc::PictureDownloads); a timer polls it (PollPictureDownloads),
//    each arrival becomes its placeholder's picture, and the pages are laid out again and
//    painted. Esc (CancelPictureDownloads) and the deadline stop what still runs;
//  - any other document (a print, a batch conversion, an inserted file or clip) waits for
//    the set within its deadline before its load ends.
// A picture that arrives is what the file said: it is no undo step and the document stays
// unmodified. While the document holds no undo record the field goes as loading unlinks it;
// after an edit the field stays and keeps the picture as its result, so that no undo step
// meets text it does not know. A download that fails or is stopped leaves the field with
// what the file had (after an edit: with its placeholder, a blank picture).
//
// The set belongs to its document: a document closed or loaded again destroys it, which
// cancels the downloads without waiting for them (their threads end on their own and are
// joined later), so no result ever reaches another document or a later load.

#include "engine/model/Document.h"
#include "engine/model/ObjectHandles.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vel {

// Deadlines of a whole set, milliseconds from its start.
inline constexpr int64_t kPictureWaitDeadlineMs = 30000;       // a load that waits
inline constexpr int64_t kPictureBackgroundDeadlineMs = 60000; // a document already shown
inline constexpr size_t kPictureDownloadThreads = 4;
// The status bar's message while a shown document's pictures arrive (%s: host and path), and
// the start by which it is told from others.
inline constexpr std::string_view MsgRetrievingPicture = "Retrieving \"%s\" ...";
inline constexpr std::string_view PictureDownloadMessagePrefix = "Retrieving \"";

// A placeholder that waits for one of the set's links.
struct TLinkPlaceholder {
    size_t Link = 0;
    THandle Object = NO_HANDLE;
    // What the placeholder took the place of: the bytes of the result's first character,
    // empty when it went in before the field's end (an empty result) or when it is the
    // file's own blank result picture (FromFile).
    std::string Replaced;
    bool FromFile = false;
};

class TPictureDownloads : public TDocBackgroundWork {
public:
    struct TLink {
        std::string Url;  // https
        std::string File; // the temporary file it arrives in
    };
    struct TEnded {
        size_t Link = 0;
        bool Arrived = false;
    };

    // maxBytes: the largest picture taken; deadline: clock milliseconds.
    TPictureDownloads(std::vector<TLink> links, int64_t maxBytes, int64_t deadline);
    // Cancels and returns at once; the threads are joined once they ended.
    ~TPictureDownloads() override;
    TPictureDownloads(const TPictureDownloads&) = delete;
    TPictureDownloads& operator=(const TPictureDownloads&) = delete;

    void Start();
    // Stops every download (a running one after its current block).
    void Cancel();
    bool Cancelled() const;
    int64_t Deadline() const { return deadline_; }
    const TLink& Link(size_t index) const { return links_[index]; }
    size_t LinkCount() const { return links_.size(); }
    // The downloads that ended since the last call. After a cancel every link not taken yet
    // ends: what had arrived as arrived, the rest as failed.
    std::vector<TEnded> TakeEnded();
    // Every link was taken.
    bool Settled() const;
    // Blocks until every download ended (anyOne: one that was not taken yet), or until
    // clock() reaches the deadline (then cancels).
    void WaitUntilEnded(const std::function<int64_t()>& clock, bool anyOne = false);
    // The first link still being fetched; empty when none is.
    std::string FirstRunning() const;

    std::vector<TLinkPlaceholder> Placeholders;

    struct TShared; // between the workers and the user's thread

private:
    std::vector<TLink> links_;
    int64_t deadline_ = 0;
    std::shared_ptr<TShared> shared_;
    std::vector<std::thread> threads_;
};

// The clock of the downloads' deadlines: steady milliseconds unless a test sets another.
int64_t PictureDownloadClock();
void SetPictureDownloadClock(std::function<int64_t()> clock); // empty: the steady clock
// Joins the threads of sets that went (a closed document's), waiting up to waitMs for them to
// end; true when none is left.
bool JoinEndedPictureDownloads(int64_t waitMs);

// ---- the document's side (the user's thread) ----

TPictureDownloads* PictureDownloadsOf(const TDoc& doc);
bool PictureDownloadsPending(const TDoc& doc);
// Places what arrived since the last poll and, at the deadline, stops the rest. False when
// nothing is pending any more (the set is gone). A document in the middle of an operation
// is left for the next poll.
bool PollPictureDownloads(TDoc& doc, int64_t now);
// Esc: the downloads stop; what arrived is placed, the other placeholders go back to what
// the file had. False when none were pending.
bool CancelPictureDownloads(TDoc& doc);
// The status-bar message of a document's downloads ("Retrieving "host/path" ..."); empty when
// none are pending.
std::string PictureDownloadMessage(const TDoc& doc);
// Places the ended links of a set: duringLoad is set while the load itself waits.
void SettlePictureDownloads(TDoc& doc, TPictureDownloads& set, bool duringLoad);

} // namespace vel
