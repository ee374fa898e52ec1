#pragma once
// The worker that copies an installation's list, and its hand-over with the dialog. The
// worker only waits for the user-interface thread through the states: while the dialog
// pauses it (2), and while a question is open (5) until it is answered (6).

#include "core/InstallCopy.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vel {

enum TInstallState : uint8_t {
    isIdle = 0,
    isCopying = 1,
    isPaused = 2,
    isFinished = 3,
    isStopped = 4, // failed or aborted
    isQuestion = 5,
    isAnswered = 6,
};

// Between the worker and the dialog; every member is safe to call from either side.
class TInstallStatus {
public:
    TInstallState State() const;
    int32_t FilesCopied() const;
    // Files the user chose to skip after a failure.
    std::vector<std::string> Skipped() const;

    // The dialog's side.
    void Start(); // 0 -> 1
    // 1 -> 2 (the dialog asks whether to abort); false in any other state.
    bool PauseCopying();
    void ResumeCopying(); // 2 -> 1
    void Stop();          // -> 4; a pending question is answered Abort
    // The open question: the message, after the state went 5 -> 2 for the box.
    std::optional<std::string> TakeQuestion();
    void Answer(TCopyFailureAnswer answer); // -> 6
    // Blocks until `done` holds; evaluated under the lock whenever something changes.
    void WaitUntil(const std::function<bool(TInstallState)>& done) const;

    // The worker's side.
    TCopyFailureAnswer Ask(const std::string& message);
    void CountFile(bool skipped, const std::string& destination);
    // Waits while paused; false when stopped.
    bool Continue();
    void Finish(bool aborted);

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    TInstallState state_ = isIdle;
    int32_t filesCopied_ = 0;
    std::vector<std::string> skipped_;
    std::string question_;
    TCopyFailureAnswer answer_ = TCopyFailureAnswer::Abort;
};

// Copies the pairs in order on its own thread; the destructor stops it after the current
// file and waits for it.
class TInstallThread {
public:
    TInstallThread(TInstallCopyList list, TInstallStatus& status);
    ~TInstallThread();
    TInstallThread(const TInstallThread&) = delete;
    TInstallThread& operator=(const TInstallThread&) = delete;

    // The status is started (state 1) by the caller, which may pause it before the first file.
    void Start();
    void Wait();

private:
    void Run();

    TInstallCopyList list_;
    TInstallStatus& status_;
    std::thread thread_;
};

} // namespace vel
