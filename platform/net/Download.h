#pragma once
// Downloads over HTTPS. A file arrives beside its target (target + ".part"), is checked
// against the size the caller takes and, when the caller gives one, its SHA-256, and only
// then replaces the target; whatever fails leaves the old target as it was. Plain HTTP is
// refused, redirects included. After a lost connection the transfer resumes only when the
// server confirms, through If-Range, that it still sends the same file; otherwise it starts
// again from the first byte.
//
// A download on a worker (TDownloadWorker) talks to the user-interface thread through its own
// hand-over (TDownloadHandover): progress, pause, cancel and the retry question. Nothing is
// shared between two downloads.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace vel {

enum class TDownloadError {
    None,
    NotHttps,       // the address, or a redirect, is not https
    CannotConnect,  // no connection (or no answer before the connect timeout)
    Certificate,    // the server's certificate is not valid for the host
    HttpStatus,     // the server answered with an error status
    ConnectionLost, // the connection broke during the transfer
    TooLarge,       // more than the caller's largest size
    HashMismatch,   // the file arrived whole but is not the one expected
    WriteFailed,    // the local file could not be written or renamed
    Cancelled,
};

struct TDownloadResult {
    TDownloadError Error = TDownloadError::None;
    long Status = 0;    // the last HTTP status
    int64_t Bytes = 0;  // the size of the file kept
    std::string Host;   // for the messages
    std::string Detail; // what the transfer library said, for logs
    bool Ok() const { return Error == TDownloadError::None; }
};

// Between a download and the user-interface thread. Every member is safe to call from
// either side.
class TDownloadHandover {
public:
    // The user-interface side.
    void Cancel();
    void Pause();
    void Resume();
    int64_t Received() const;
    int64_t Total() const; // 0 while unknown
    // The failure the download asks about (retry or give up), while one is pending.
    std::optional<TDownloadError> PendingQuestion() const;
    void Answer(bool retry);
    // Blocks until `done` holds; `done` is evaluated under the hand-over's lock whenever
    // something changes (progress, a question, the end).
    void WaitUntil(const std::function<bool(const TDownloadHandover&)>& done) const;

    // The download side.
    void SetProgress(int64_t received, int64_t total);
    bool CancelRequested() const;
    void WaitWhilePaused() const;
    bool Ask(TDownloadError question); // false when cancelled meanwhile
    void SetFinished();
    bool Finished() const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool cancel_ = false;
    bool paused_ = false;
    bool finished_ = false;
    int64_t received_ = 0;
    int64_t total_ = 0;
    std::optional<TDownloadError> question_;
    std::optional<bool> answer_;
};

struct TDownloadRequest {
    std::string Url;       // must be https
    std::string LocalFile; // the target; replaced only by a complete, checked file
    int64_t MaxBytes = 0;  // the largest file the caller takes; 0 takes nothing
    std::string Sha256;    // hexadecimal; empty when the caller has none
    long ConnectTimeoutSeconds = 20;
    long StallSeconds = 30; // a transfer that brings no byte for this long is lost
    // Asked after a failed connection or a lost transfer: true tries again (resuming where
    // the server allows). Without it the download gives up at once.
    std::function<bool(TDownloadError)> AskRetry;
};

// Runs the download on the calling thread; `handover` (optional) gets the progress and may
// pause or cancel it.
TDownloadResult HttpDownload(const TDownloadRequest& request,
                             TDownloadHandover* handover = nullptr);

// The certificate authorities that verify servers: the system's unless a file is set here.
// Only tests set it (to the authority of their local server).
void SetDownloadCertificateAuthority(const std::string& caFile);

// The SHA-256 of a file in lower-case hexadecimal; empty when it cannot be read.
std::string FileSha256(const std::string& fileName);

// One download on a thread of its own. Questions to the user wait in the hand-over until the
// user-interface thread answers them. The destructor cancels and waits.
class TDownloadWorker {
public:
    explicit TDownloadWorker(TDownloadRequest request);
    ~TDownloadWorker();
    TDownloadWorker(const TDownloadWorker&) = delete;
    TDownloadWorker& operator=(const TDownloadWorker&) = delete;

    void Start();
    TDownloadHandover& Handover() { return handover_; }
    bool Finished() const { return handover_.Finished(); }
    // Waits for the end; the result of the download.
    TDownloadResult Wait();

private:
    TDownloadRequest request_;
    TDownloadHandover handover_;
    TDownloadResult result_;
    std::thread thread_;
};

} // namespace vel
