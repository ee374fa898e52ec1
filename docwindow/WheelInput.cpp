/*
 * Turns raw wheel deltas into whole steps and pixels, and pointer distance plus elapsed time into
 * panning pixels. Both stateful classes carry the undelivered remainder to the next call, so
 * rounding loses nothing. Start has to come before the first Step, since it sets the origin and
 * the time Step measures from.
 */
#include "docwindow/WheelInput.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace vel {

int32_t TWheelAccumulator::Add(int32_t delta) {
    if ((delta > 0 && pending_ < 0) || (delta < 0 && pending_ > 0)) pending_ = 0;
    pending_ += delta;
    // Division truncates toward zero, so the remainder keeps its sign: 250 gives 2 steps and
    // leaves 10, -50 gives 0 and leaves -50.
    const int32_t steps = pending_ / kWheelDelta;
    pending_ -= steps * kWheelDelta;
    return steps;
}

int32_t WheelScrollPixels(int32_t steps, int32_t lines, bool shift, int32_t smallChange,
                          int32_t largeChange) {
    const bool pages = shift || lines == -1 || int64_t{lines} * smallChange >= int64_t{largeChange};
    const int32_t perStep = pages ? largeChange : std::max(0, lines) * smallChange;
    return -steps * perStep;
}

int64_t TWheelPan::Now() const {
    if (Clock) return Clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void TWheelPan::Start(gdi::TPoint origin) {
    origin_ = origin;
    last_ = Now();
    carry_[0] = carry_[1] = 0;
}

gdi::TPoint TWheelPan::Step(gdi::TPoint pointer) {
    const int64_t now = Now();
    const int64_t elapsed = std::clamp<int64_t>(now - last_, 0, kMaxCatchUpMs);
    last_ = now;
    const int32_t distance[2] = {pointer.X - origin_.X, pointer.Y - origin_.Y};
    int32_t move[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        if (std::abs(distance[i]) <= kDeadZone) {
            carry_[i] = 0;
            continue;
        }
        // At distance 65 the speed is 3; after 100 ms the carry is 300, which moves 7 pixels and
        // keeps 20.
        carry_[i] += int64_t{distance[i] / kDivisor} * elapsed;
        move[i] = static_cast<int32_t>(carry_[i] / kTickMs);
        carry_[i] -= int64_t{move[i]} * kTickMs;
    }
    return {move[0], move[1]};
}

} // namespace vel
