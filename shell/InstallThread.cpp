/*
 * Copies a list of files on a worker thread while a dialog pauses, stops and answers it through
 * one state guarded by a mutex. Changes of state are made under the lock and then notified, so
 * each side can sleep until the state it needs appears. The status must be started before the
 * thread and must outlive it, since the thread object holds a reference.
 */
#include "shell/InstallThread.h"

namespace vel {

TInstallState TInstallStatus::State() const {
    std::lock_guard lock(mutex_);
    return state_;
}

int32_t TInstallStatus::FilesCopied() const {
    std::lock_guard lock(mutex_);
    return filesCopied_;
}

std::vector<std::string> TInstallStatus::Skipped() const {
    std::lock_guard lock(mutex_);
    return skipped_;
}

void TInstallStatus::Start() {
    std::lock_guard lock(mutex_);
    state_ = isCopying;
    filesCopied_ = 0;
    skipped_.clear();
    changed_.notify_all();
}

bool TInstallStatus::PauseCopying() {
    std::lock_guard lock(mutex_);
    if (state_ != isCopying) return false;
    state_ = isPaused;
    changed_.notify_all();
    return true;
}

void TInstallStatus::ResumeCopying() {
    std::lock_guard lock(mutex_);
    if (state_ != isPaused) return;
    state_ = isCopying;
    changed_.notify_all();
}

void TInstallStatus::Stop() {
    std::lock_guard lock(mutex_);
    // Stopping a finished or idle status does nothing, so the thread's destructor can call this
    // without turning a finished run into a stopped one.
    if (state_ == isFinished || state_ == isIdle) return;
    state_ = isStopped;
    changed_.notify_all();
}

std::optional<std::string> TInstallStatus::TakeQuestion() {
    std::lock_guard lock(mutex_);
    if (state_ != isQuestion) return std::nullopt;
    // Going to paused lets a question be taken once. The worker stays asleep in Ask, which wakes
    // for an answer or a stop, so a taken question has to be closed with Answer or Stop rather
    // than ResumeCopying.
    state_ = isPaused;
    changed_.notify_all();
    return question_;
}

void TInstallStatus::Answer(TCopyFailureAnswer answer) {
    std::lock_guard lock(mutex_);
    if (state_ != isPaused) return;
    answer_ = answer;
    state_ = isAnswered;
    changed_.notify_all();
}

void TInstallStatus::WaitUntil(const std::function<bool(TInstallState)>& done) const {
    std::unique_lock lock(mutex_);
    // `done` runs with the mutex held and must not call other methods of this status: the mutex is
    // not recursive.
    changed_.wait(lock, [&] { return done(state_); });
}

TCopyFailureAnswer TInstallStatus::Ask(const std::string& message) {
    std::unique_lock lock(mutex_);
    // A question waits while the dialog asks its own (whether to abort).
    changed_.wait(lock, [this] { return state_ != isPaused; });
    if (state_ == isStopped) return TCopyFailureAnswer::Abort;
    question_ = message;
    state_ = isQuestion;
    changed_.notify_all();
    changed_.wait(lock, [this] { return state_ == isAnswered || state_ == isStopped; });
    if (state_ == isStopped) return TCopyFailureAnswer::Abort;
    state_ = isCopying;
    changed_.notify_all();
    return answer_;
}

void TInstallStatus::CountFile(bool skipped, const std::string& destination) {
    std::lock_guard lock(mutex_);
    // Skipped files count as well, so the number follows progress through the list.
    ++filesCopied_;
    if (skipped) skipped_.push_back(destination);
    changed_.notify_all();
}

bool TInstallStatus::Continue() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return state_ != isPaused; });
    return state_ != isStopped;
}

void TInstallStatus::Finish(bool aborted) {
    std::lock_guard lock(mutex_);
    // A stop that arrives between the last Continue and this call still wins.
    state_ = aborted || state_ == isStopped ? isStopped : isFinished;
    changed_.notify_all();
}

TInstallThread::TInstallThread(TInstallCopyList list, TInstallStatus& status)
    : list_(std::move(list)), status_(status) {}

TInstallThread::~TInstallThread() {
    // Stop has to come before the wait: a worker that is paused or waiting for an answer would
    // otherwise never end.
    status_.Stop();
    Wait();
}

void TInstallThread::Start() {
    // Must not be called again before Wait: assigning over a joinable std::thread ends the
    // program.
    thread_ = std::thread([this] { Run(); });
}

void TInstallThread::Wait() {
    if (thread_.joinable()) thread_.join();
}

void TInstallThread::Run() {
    const auto ask = [this](const std::string& message) { return status_.Ask(message); };
    for (size_t i = 0; i < list_.Size(); ++i) {
        const TInstallCopyResult result =
            CopyInstallFile(list_.Sources[i], list_.Destinations[i], ask);
        if (result == TInstallCopyResult::Aborted) {
            status_.Finish(true);
            return;
        }
        status_.CountFile(result == TInstallCopyResult::Skipped, list_.Destinations[i]);
        // Pauses and stops take effect between files. A stop has already set the final state, so
        // Finish is not needed here.
        if (!status_.Continue()) return;
    }
    status_.Finish(false);
}

} // namespace vel
