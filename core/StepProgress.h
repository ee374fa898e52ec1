#pragma once
// A long step that the user may stop while it runs (a batch conversion's file: its load, its
// save). The readers and writers report how far they are; the window running the step
// installs a hook that shows it and answers whether the user asked to stop (Esc). The hook is
// asked at most every StepProgressIntervalMs; when it says stop, the report throws
// TStepStopped, which unwinds the step (a load fails, a save leaves the old file) up to the
// caller that installed the hook. Without a hook a report costs a clock reading. Reports made
// while the hook runs (by work the window's events start) are not passed on: only the step
// itself is stopped.

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>

namespace vel {

inline constexpr int64_t StepProgressIntervalMs = 30;

struct TStepStopped : std::runtime_error {
    TStepStopped() : std::runtime_error("stopped by the user") {}
};

// position of maximum; true to go on, false to stop.
using TStepProgressHook = std::function<bool(int64_t position, int64_t maximum)>;

// Installs the hook for its lifetime (the previous one comes back after it).
class TStepProgressScope {
public:
    explicit TStepProgressScope(TStepProgressHook hook);
    ~TStepProgressScope();
    TStepProgressScope(const TStepProgressScope&) = delete;
    TStepProgressScope& operator=(const TStepProgressScope&) = delete;

private:
    TStepProgressHook previous_;
};

// Throws TStepStopped when the hook says stop.
void ReportStepProgress(int64_t position, int64_t maximum);

// The same from inside a loop over a long document's paragraphs: the clock is read only at
// every 1024th item, and a loop over fewer (a template's paragraphs) is no long part.
inline void ReportLoopProgress(int64_t item, int64_t count) {
    if (count > 1024 && (item & 1023) == 0) ReportStepProgress(item, count);
}

} // namespace vel
