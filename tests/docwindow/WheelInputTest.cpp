// Wheel steps from whole notches and touchpad deltas, the pixels they scroll, and the wheel
// panning speed measured by elapsed time on an injected clock.

#include "docwindow/WheelInput.h"

#include <gtest/gtest.h>

#include <vector>

namespace vel {
namespace {

TEST(WheelInput, SmallDeltasAddUpToWholeSteps) {
    struct Case {
        const char* Name;
        std::vector<int32_t> Deltas;
        std::vector<int32_t> Steps; // after each delta
    };
    const Case cases[] = {
        {"notches", {120, 120, -120}, {1, 1, -1}},
        {"a touchpad's small deltas", {30, 30, 30, 30, 30}, {0, 0, 0, 1, 0}},
        {"a fast flick", {360}, {3}},
        {"turning back drops the rest", {90, -30, -90}, {0, 0, -1}},
        {"high-resolution wheel", {60, 60, 60, 60}, {0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        TWheelAccumulator wheel;
        std::vector<int32_t> steps;
        for (const int32_t delta : c.Deltas)
            steps.push_back(wheel.Add(delta));
        EXPECT_EQ(steps, c.Steps) << c.Name;
    }
}

TEST(WheelInput, StepsScrollLinesOrPages) {
    struct Case {
        const char* Name;
        int32_t Steps, Lines;
        bool Shift;
        int32_t Pixels;
    };
    const Case cases[] = {
        {"a notch towards the user: three lines down", -1, 3, false, 48},
        {"a notch away: three lines up", 1, 3, false, -48},
        {"Shift: a page", -1, 3, true, 400},
        {"page scrolling setting", -2, -1, false, 800},
        {"lines reaching a page scroll a page", -1, 30, false, 400},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WheelScrollPixels(c.Steps, c.Lines, c.Shift, 16, 400), c.Pixels) << c.Name;
}

TEST(WheelInput, PanningMovesByElapsedTimeNotByTicks) {
    int64_t now = 1000;
    TWheelPan pan;
    pan.Clock = [&now] { return now; };
    pan.Start({100, 100});
    // 200 pixels below the origin: 10 pixels per 40 ms, however the time is sliced.
    now += 40;
    EXPECT_EQ(pan.Step({100, 300}), (gdi::TPoint{0, 10}));
    now += 120; // a late timer catches up
    EXPECT_EQ(pan.Step({100, 300}), (gdi::TPoint{0, 30}));
    int32_t moved = 0;
    for (int i = 0; i < 10; ++i) { // fast ticks of 4 ms add up to the same speed
        now += 4;
        moved += pan.Step({100, 300}).Y;
    }
    EXPECT_EQ(moved, 10);
    // Within 16 pixels of the origin nothing moves; to the left and up it goes back.
    now += 40;
    EXPECT_EQ(pan.Step({116, 84}), (gdi::TPoint{0, 0}));
    now += 40;
    EXPECT_EQ(pan.Step({40, 100}), (gdi::TPoint{-3, 0}));
    // A stalled program does not jump far when it wakes.
    now += 60000;
    EXPECT_EQ(pan.Step({100, 300}).Y, 10 * TWheelPan::kMaxCatchUpMs / TWheelPan::kTickMs);
}

} // namespace
} // namespace vel
