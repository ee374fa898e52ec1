#pragma once
// The wheel and the middle button of the document window, without any widget: turning
// wheel deltas into whole steps, the pixels a step scrolls, and the wheel-panning speed.
//
// A mouse wheel sends 120 per notch; touchpads and smooth wheels send many small deltas.
// They are added up and scroll once per whole 120, so a touchpad scrolls as far as a wheel
// turned by the same amount. Wheel panning moves by the pointer's distance from where it
// began, measured per elapsed time, so a slow or late timer never slows the pan down.

#include "platform/gdi/GdiTypes.h"

#include <cstdint>
#include <functional>

namespace vel {

inline constexpr int32_t kWheelDelta = 120;

class TWheelAccumulator {
public:
    // Adds a delta (positive: away from the user) and answers the whole steps now due, with
    // its sign. A turn the other way drops what was left of the other direction.
    int32_t Add(int32_t delta);
    void Reset() { pending_ = 0; }
    int32_t Pending() const { return pending_; }

private:
    int32_t pending_ = 0; // invariant: |pending_| < kWheelDelta between calls
};

// The pixels a number of wheel steps scroll the view (positive: down, towards the
// document's end, for steps towards the user). Each step scrolls one large change with
// Shift, with page scrolling (lines -1), or when the lines would reach a large change;
// otherwise lines small changes.
int32_t WheelScrollPixels(int32_t steps, int32_t lines, bool shift, int32_t smallChange,
                          int32_t largeChange);

class TWheelPan {
public:
    // The pointer moves nothing within this many pixels of the origin on an axis.
    static constexpr int32_t kDeadZone = 16;
    // Beyond it, one twentieth of the distance (truncated) per reference tick.
    static constexpr int32_t kDivisor = 20;
    static constexpr int64_t kTickMs = 40;
    // A late call catches up at most this long.
    static constexpr int64_t kMaxCatchUpMs = 250;

    // Milliseconds of a steady clock; empty: the system's.
    std::function<int64_t()> Clock;

    void Start(gdi::TPoint origin);
    // The scroll (pixels) due for the pointer since the last call or the start.
    gdi::TPoint Step(gdi::TPoint pointer);
    gdi::TPoint Origin() const { return origin_; }

private:
    int64_t Now() const;

    gdi::TPoint origin_;
    int64_t last_ = 0;
    int64_t carry_[2] = {0, 0}; // pixel-milliseconds not yet scrolled, per axis
};

} // namespace vel
