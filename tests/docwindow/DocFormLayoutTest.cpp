// Which parts of a document window show and where, and where new windows are placed.

#include "docwindow/DocFormLayout.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

const gdi::TRect kClient{0, 0, 600, 400};

TEST(DocFormLayout, PartsShowAsTheOptionsAndTheViewSay) {
    struct Case {
        const char* Name;
        TDocFormLayoutInput Input;
        TDocFormParts Expected; // Ruler, VerRuler, HorBar, VerBar, NavPanel
    };
    auto input = [](auto change) {
        TDocFormLayoutInput in;
        in.ContentWidth = 800; // wider than the view: a horizontal bar is wanted
        change(in);
        return in;
    };
    const Case cases[] = {
        {"defaults", input([](auto&) {}), {false, false, true, true, true}},
        {"horizontal only",
         input([](auto& in) { in.ScrollBars = 1; }),
         {false, false, true, false, false}},
        {"content fits",
         input([](auto& in) { in.ContentWidth = 300; }),
         {false, false, false, true, true}},
        {"zoom follows the window",
         input([](auto& in) { in.ZoomMode = 1; }),
         {false, false, false, true, true}},
        {"draft keeps the bar with any zoom",
         input([](auto& in) {
             in.ViewMode = 1;
             in.ZoomMode = 1;
         }),
         {false, false, true, true, true}},
        {"rulers in print layout",
         input([](auto& in) { in.RulerOption = in.VerRulerOption = true; }),
         {true, true, true, true, true}},
        {"no vertical ruler in draft",
         input([](auto& in) {
             in.RulerOption = in.VerRulerOption = true;
             in.ViewMode = 1;
         }),
         {true, false, true, true, true}},
        {"no ruler when wrapped to the window",
         input([](auto& in) {
             in.RulerOption = true;
             in.ViewMode = 2;
         }),
         {false, false, true, true, true}},
        {"full screen hides what it does not allow",
         input([](auto& in) {
             in.RulerOption = true;
             in.FullScreen = true;
         }),
         {false, false, false, false, false}},
        {"full screen keeps what it allows",
         input([](auto& in) {
             in.RulerOption = true;
             in.FullScreen = in.RulersInFullScreen = in.ScrollBarsInFullScreen = true;
         }),
         {true, false, true, true, true}},
        {"customizing toolbars",
         input([](auto& in) {
             in.RulerOption = true;
             in.Customizing = true;
         }),
         {false, false, false, false, false}},
    };
    const TDocFormMetrics metrics;
    for (const Case& c : cases) {
        const TDocFormParts s = ArrangeDocForm(kClient, c.Input, metrics).Shown;
        EXPECT_EQ(s.Ruler, c.Expected.Ruler) << c.Name;
        EXPECT_EQ(s.VerRuler, c.Expected.VerRuler) << c.Name;
        EXPECT_EQ(s.HorBar, c.Expected.HorBar) << c.Name;
        EXPECT_EQ(s.VerBar, c.Expected.VerBar) << c.Name;
        EXPECT_EQ(s.NavPanel, c.Expected.NavPanel) << c.Name;
    }
}

TEST(DocFormLayout, BoundsLeaveTheViewBetweenRulersAndBars) {
    TDocFormLayoutInput in;
    in.RulerOption = in.VerRulerOption = true;
    in.ContentWidth = 1000;
    TDocFormMetrics m;
    m.ScrollBarWidth = m.ScrollBarHeight = m.ButtonHeight = 17;
    const TDocFormBounds b = ArrangeDocForm(kClient, in, m);
    EXPECT_EQ(b.HorBar, (gdi::TRect{0, 383, 583, 400}));
    // The browse panel holds three buttons and the corner beside the horizontal bar.
    EXPECT_EQ(b.NavPanel, (gdi::TRect{583, 400 - 3 * 17 - 17, 600, 400}));
    EXPECT_EQ(b.VerBar, (gdi::TRect{583, 0, 600, b.NavPanel.Top}));
    EXPECT_EQ(b.Ruler, (gdi::TRect{0, 0, 583, 24}));
    EXPECT_EQ(b.VerRuler, (gdi::TRect{0, 24, 24, 383}));
    EXPECT_EQ(b.View, (gdi::TRect{24, 24, 583, 383}));

    // A detached view renders for its caller: nothing around it takes room.
    in.Detached = true;
    EXPECT_EQ(ArrangeDocForm(kClient, in, m).View, kClient);
}

TEST(DocFormLayout, NewWindowsCascadeAndStartAgainNearTheEdge) {
    TCascadePlacement cascade;
    // An area of 400 x 300 with a step of 30: offsets 0, 30, 60, 90 fit (offset + 200 stays
    // below 300); 120 does not, and placement starts again at the corner.
    const int32_t expectedLeft[] = {6, 36, 66, 96, 6, 36};
    for (int32_t left : expectedLeft) {
        const gdi::TRect r = cascade.Next(400, 300, 30);
        EXPECT_EQ(r.Left, left);
        EXPECT_EQ(r.Top, left);
        // The bottom-right corner stays 12 pixels inside the area.
        EXPECT_EQ(r.Right, 388);
        EXPECT_EQ(r.Bottom, 288);
    }
    cascade.Reset();
    EXPECT_EQ(cascade.Next(400, 300, 30).Left, 6);
}

} // namespace
} // namespace vel
