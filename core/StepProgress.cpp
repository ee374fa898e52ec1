/*
 * Keeps one hook for the whole program, which scopes swap in and out and reports call at a limited
 * rate. The state has no lock, so scopes and reports belong on one thread, and nested scopes must
 * end in reverse order.
 */
#include "core/StepProgress.h"

namespace vel {

namespace {

struct TStepProgressState {
    TStepProgressHook Hook;
    std::chrono::steady_clock::time_point Last{};
    bool InHook = false;
};

TStepProgressState& State() {
    static TStepProgressState state;
    return state;
}

} // namespace

TStepProgressScope::TStepProgressScope(TStepProgressHook hook)
    : previous_(std::move(State().Hook)) {
    State().Hook = std::move(hook);
    // Forgets the previous hook's last call, so the new one need not wait out its interval.
    State().Last = {};
}

TStepProgressScope::~TStepProgressScope() {
    State().Hook = std::move(previous_);
}

void ReportStepProgress(int64_t position, int64_t maximum) {
    TStepProgressState& state = State();
    // Work that the hook itself lets run (the window's events) is not the step's.
    if (!state.Hook || state.InHook) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - state.Last < std::chrono::milliseconds(StepProgressIntervalMs)) return;
    state.Last = now;
    state.InHook = true;
    bool goOn = true;
    try {
        goOn = state.Hook(position, maximum);
    } catch (...) {
        // Left set, the flag would silence every later report.
        state.InHook = false;
        throw;
    }
    state.InHook = false;
    if (!goOn) throw TStepStopped();
}

} // namespace vel
