#include "core/StepProgress.h"

namespace vel {

namespace {

struct TStepProgressState {
    TStepProgressHook Hook;
    std::chrono::steady_clock::time_point Last{};
};

TStepProgressState& State() {
    static TStepProgressState state;
    return state;
}

} // namespace

TStepProgressScope::TStepProgressScope(TStepProgressHook hook)
    : previous_(std::move(State().Hook)) {
    State().Hook = std::move(hook);
    State().Last = {};
}

TStepProgressScope::~TStepProgressScope() {
    State().Hook = std::move(previous_);
}

void ReportStepProgress(int64_t position, int64_t maximum) {
    TStepProgressState& state = State();
    if (!state.Hook) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - state.Last < std::chrono::milliseconds(StepProgressIntervalMs)) return;
    state.Last = now;
    if (!state.Hook(position, maximum)) throw TStepStopped();
}

} // namespace vel
