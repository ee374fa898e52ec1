// Auto-scroll steps paced by elapsed time, the scroll-bar pagination rule, the hand tool's
// clamp and the magnifier's steps.

#include "docwindow/DocScroll.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

// A view of 400 x 300 pixels at the client's corner; the band of 10 pixels inside it.
TAutoScrollFrame Frame(gdi::TPoint scroll = {0, 500}) {
    TAutoScrollFrame f;
    f.Inner = {10, 10, 390, 290};
    f.Scroll = scroll;
    f.ViewSize = {400, 300};
    f.SinceLastMove = 1000;
    return f;
}

TEST(AutoScroll, StepsGrowWhileThePointerRests) {
    // Held 30 pixels below the view: 40 beyond the inner rectangle.
    gdi::TPoint point{200, 330};
    TAutoScrollFrame f = Frame();
    gdi::TPoint scroll = StepAutoScroll(f, point);
    EXPECT_EQ(scroll.Y - 500, 22); // round(40 x 5/9)
    EXPECT_EQ(point.Y, 352);
    f.Scroll = scroll;
    scroll = StepAutoScroll(f, point);
    EXPECT_EQ(scroll.Y - 522, 34); // round(62 x 5/9)
    EXPECT_EQ(scroll.X, 0);

    // Left and up at once.
    point = {-8, 0};
    const gdi::TPoint back = StepAutoScroll(Frame({100, 100}), point);
    EXPECT_EQ(back, (gdi::TPoint{100 - 10, 100 - 6})); // round(18 x 5/9), round(10 x 5/9)
}

TEST(AutoScroll, TextDragWaitsForThePointerToRest) {
    TAutoScrollFrame f = Frame();
    f.TextDrag = true;
    for (int64_t since : {0, 199}) {
        f.SinceLastMove = since;
        gdi::TPoint point{200, 330};
        EXPECT_EQ(StepAutoScroll(f, point), f.Scroll) << since;
        EXPECT_EQ(point.Y, 330) << "the stored point stays while waiting";
    }
    f.SinceLastMove = 200;
    gdi::TPoint point{200, 330};
    EXPECT_EQ(StepAutoScroll(f, point).Y, 522);
}

TEST(AutoScroll, TableDragKeepsTheViewNearItsRange) {
    TTableDragLimits limits;
    limits.Range = {0, 0, 600, 560}; // document pixels the drag may reach
    limits.KeepY = false;
    TAutoScrollFrame f = Frame({0, 300});
    f.TableDrag = &limits;
    gdi::TPoint point{200, 400};
    // The bottom may scroll to 560 - 300 + 50 = 310 at most.
    EXPECT_EQ(StepAutoScroll(f, point).Y, 310);
    limits.KeepY = true;
    point = {200, 400};
    EXPECT_EQ(StepAutoScroll(f, point).Y, 300);
}

TEST(AutoScroll, RulerDragScrollsAlongItsRuler) {
    gdi::TPoint point{-9, 0};
    EXPECT_EQ(StepRulerAutoScroll(false, 500, false, false, {100, 0}, point).X, 95);
    EXPECT_EQ(point.X, -14);
    point = {0, 520};
    EXPECT_EQ(StepRulerAutoScroll(true, 500, false, true, {0, 100}, point).Y, 111);
    point = {0, 520};
    EXPECT_EQ(StepRulerAutoScroll(true, 500, false, false, {0, 100}, point).Y, 100)
        << "the dragged item is far from the bottom";
}

TEST(AutoScroll, ClockPacesStepsByElapsedTime) {
    int64_t now = 1000;
    TAutoScrollClock clock;
    clock.Clock = [&] { return now; };
    clock.Start();
    // A timer that really fires every millisecond: one step per 16 ms, not one per tick.
    int32_t steps = 0;
    for (int i = 0; i < 160; ++i) {
        ++now;
        steps += clock.StepsDue();
    }
    EXPECT_EQ(steps, 10);
    // A timer that came late catches up a few steps, no more.
    now += 1000;
    EXPECT_EQ(clock.StepsDue(), TAutoScrollClock::kMaxStepsAtOnce);
    EXPECT_EQ(clock.StepsDue(), 0);
}

TEST(ScrollBars, LastTenthPaginatesAQuarterMore) {
    EXPECT_EQ(PaginationTargetForScroll(900, 1000, 8, false), 0);
    EXPECT_EQ(PaginationTargetForScroll(901, 1000, 8, false), 10);
    EXPECT_EQ(PaginationTargetForScroll(1000, 1000, 8, true), 0);
    // The threshold is computed in 64 bits.
    EXPECT_EQ(PaginationTargetForScroll(2000000000, 2100000000, 4, false), 5);
}

TEST(HandTool, PanStaysInsideTheDocument) {
    const gdi::TPoint view{400, 300}, total{800, 2000};
    EXPECT_EQ(PanScrollPosition({100, 100}, {50, 50}, {30, 20}, view, total),
              (gdi::TPoint{120, 130}));
    EXPECT_EQ(PanScrollPosition({100, 100}, {50, 50}, {300, 300}, view, total),
              (gdi::TPoint{0, 0}));
    EXPECT_EQ(PanScrollPosition({100, 100}, {50, 50}, {-900, -3000}, view, total),
              (gdi::TPoint{400, 1700}));
}

TEST(Magnifier, StepsByModifier) {
    EXPECT_EQ(MagnifierStep(true, true), 10);
    EXPECT_EQ(MagnifierStep(false, true), 100);
    EXPECT_EQ(MagnifierStep(false, false), 25);
}

} // namespace
} // namespace vel
