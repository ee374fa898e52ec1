#include "shell/StatusBar.h"

#include "core/Languages.h"
#include "engine/model/Document.h"
#include "tests/engine/PageFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace vel {
namespace {

// A track 200 pixels wide from x 10: half 100, centre at 110.
const gdi::TRect Track{10, 0, 210, 8};

TEST(StatusBarZoomSlider, CentreEdgesAndHalvesMapAsTheSliderShows) {
    struct Case {
        int32_t X, Unit, Zoom;
    } cases[] = {
        {110, 1, 100}, {108, 1, 100}, {112, 1, 100}, // the centre ± 2 pixels
        {107, 1, 95},                                // (97 × 90 / 100 + 10) = 97 → 95
        {113, 1, 120},                               // (4 × 400 / 100 + 100) = 116 → 120
        {106, 2, 100}, {114, 2, 100},                // ± 2 scaled pixels at twice the scale
        {10, 1, 10},   {0, 1, 10},                   // the far left and beyond it
        {210, 1, 500}, {400, 1, 500},                // the far right and beyond it
        {60, 1, 55},                                 // 50 × 90 / 100 + 10
        {160, 1, 300},                               // 51 × 400 / 100 + 100 = 304
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZoomAtTrackX(c.X, Track, c.Unit), c.Zoom) << "x " << c.X << " unit " << c.Unit;
}

TEST(StatusBarZoomSlider, LeftHalfStepsByFiveRightHalfByTenAndNeverGoesBack) {
    int32_t previous = 0;
    for (int32_t x = Track.Left; x <= Track.Right; ++x) {
        const int32_t zoom = ZoomAtTrackX(x, Track, 1);
        EXPECT_GE(zoom, previous) << x;
        EXPECT_EQ(zoom % (x < 110 ? 5 : 10), 0) << x;
        previous = zoom;
    }
    // The thumb sits where the zoom maps back to.
    EXPECT_EQ(ThumbOffset(100, 100), 0);
    EXPECT_EQ(ThumbOffset(500, 100), 100);
    EXPECT_EQ(ThumbOffset(10, 100), -100);
    EXPECT_EQ(ThumbOffset(300, 100), 50);
    EXPECT_EQ(StepZoom(500, 1), 500);
    EXPECT_EQ(StepZoom(15, -1), 10);
    EXPECT_EQ(StepZoom(100, 1), 110);
}

TEST(StatusBarZoomSlider, PartsLieInsideTheSection) {
    const TZoomSlider s = ComputeZoomSlider({100, 0, 250, 20}, 13, 1, 6);
    EXPECT_EQ(s.ButtonSize, 15); // 13 + 2, odd like the unit
    EXPECT_EQ(s.ZoomOut.Left, 106);
    EXPECT_EQ(s.ZoomIn.Right, 244);
    EXPECT_EQ(s.Track.Left, s.ZoomOut.Right + 4);
    EXPECT_EQ(s.Track.Right, s.ZoomIn.Left - 4);
    const int32_t middle = (s.Track.Left + s.Track.Right) / 2;
    EXPECT_EQ(s.PartAt(middle, 10, 100), zpThumb);
    EXPECT_EQ(s.PartAt(s.Track.Left + 2, 10, 100), zpTrack);
    EXPECT_EQ(s.PartAt(s.ZoomOut.Left + 1, 10, 100), zpZoomOut);
    EXPECT_EQ(s.PartAt(s.ZoomIn.Left + 1, 10, 100), zpZoomIn);
    EXPECT_EQ(s.PartAt(101, 10, 100), zpNone);
}

TEST(StatusBarLayout, NarrowBarHidesFromWritingTargetDownAndKeepsTheRightGroup) {
    std::array<int32_t, STATUS_SECTION_COUNT> widths{};
    for (size_t i = 0; i < widths.size(); ++i)
        widths[i] = StatusSections[i].DefaultWidth;
    int32_t all = 0;
    for (int32_t i = 0; i < STATUS_SECTION_COUNT; ++i)
        all += widths[static_cast<size_t>(i)] + (i <= 14 ? 1 : 0);

    TStatusLayout wide = LayoutStatusSections(widths, ALL_STATUS_SECTIONS, all);
    EXPECT_EQ(wide.Hidden, 0u);
    EXPECT_EQ(wide.Left[ssZoom] + widths[ssZoom], all);

    // 120 pixels short: 13 (101) and 12 (51) go, in that order; 11 stays.
    TStatusLayout narrow = LayoutStatusSections(widths, ALL_STATUS_SECTIONS, all - 120);
    EXPECT_EQ(narrow.Hidden, (1u << 13) | (1u << 12));
    EXPECT_EQ(narrow.Left[ssZoom] + widths[ssZoom], all - 120);

    // Nothing left of 14..18 fits, yet they stay.
    TStatusLayout tiny = LayoutStatusSections(widths, ALL_STATUS_SECTIONS, 10);
    EXPECT_EQ(tiny.Hidden, (1u << 14) - 1);

    // A section the user switched off takes no room and is not "hidden for width".
    const uint32_t shown = ALL_STATUS_SECTIONS & ~(1u << ssWritingTarget);
    TStatusLayout without = LayoutStatusSections(widths, shown, all - 120);
    EXPECT_EQ(without.Hidden, 1u << 12);
}

TEST(StatusBarTexts, SectionsSayWhatTheDocumentIs) {
    TStatusInfo page;
    page.Page = 2;
    page.PageCount = 14;
    page.Section = 1;
    page.SectionCount = 2;
    page.LineTop = 1440;
    page.LineOnPage = 3;
    page.Column = 5;
    page.Modified = true;
    page.Overtype = true;
    page.Language = "English (United States)";
    page.Counts = {12345, 14000, 2000};
    page.FileSize = 2048;
    page.WritingTimeMs = 3723000; // 1 h 2 min 3 s
    page.TypedChars = 620;
    page.Target = 500;
    page.TargetUnit = 2;
    page.TargetProgress = -7;
    page.Zoom = 150;
    auto t = FormatSectionTexts(page, ALL_STATUS_SECTIONS);
    EXPECT_EQ(t[ssPage], "Page 2/14   Sec 1/2");
    EXPECT_EQ(t[ssLine].substr(0, 3), "At ");
    EXPECT_NE(t[ssLine].find("  Line 3  Col 5"), std::string::npos);
    EXPECT_EQ(t[ssModified], "Modified");
    EXPECT_EQ(t[ssInsertMode], "Ovr");
    EXPECT_EQ(t[ssLanguage], "English (United States)");
    EXPECT_EQ(t[ssCharsWithoutSpaces], "Chars: 12 345");
    EXPECT_EQ(t[ssWords], "Words: 2 000");
    EXPECT_EQ(t[ssFileSize], "2 048 bytes");
    EXPECT_EQ(t[ssWritingTime], "01:02:03");
    EXPECT_EQ(t[ssWritingSpeed], "9 chars/min"); // 620 × 60000 / 3723000
    EXPECT_EQ(t[ssWritingTarget], "   0 of 500 words   ");
    EXPECT_EQ(t[ssZoom], "150%");

    // Only the shown sections get texts.
    auto few = FormatSectionTexts(page, 1u << ssZoom);
    EXPECT_TRUE(few[ssPage].empty());
    EXPECT_EQ(few[ssZoom], "150%");

    TStatusInfo draft = page;
    draft.DraftView = true;
    draft.Modified = draft.Overtype = false;
    draft.WritingTimeMs = 14999;
    draft.TargetReached = true;
    draft.TargetUnit = 0;
    draft.PageCountOpen = true;
    t = FormatSectionTexts(draft, ALL_STATUS_SECTIONS);
    EXPECT_EQ(t[ssPage], "Sec 1/2");
    EXPECT_EQ(t[ssLine], "Line 3   Col 5");
    EXPECT_EQ(t[ssModified], "");
    EXPECT_EQ(t[ssInsertMode], "Ins");
    EXPECT_EQ(t[ssWritingSpeed], ""); // not before 15 s of writing
    EXPECT_EQ(t[ssWritingTarget], "   500 of 500 chars   ");

    TStatusInfo limit = page;
    limit.PageCountOpen = true;
    EXPECT_EQ(FormatSectionTexts(limit, ALL_STATUS_SECTIONS)[ssPage], "Page 2/1000+    Sec 1/2");
}

TEST(StatusBarTexts, HintsFollowTheDocumentsState) {
    TStatusInfo info;
    EXPECT_EQ(SectionHint(ssModified, info, zpNone, 0), "Modified/Unmodified");
    info.Modified = true;
    EXPECT_EQ(SectionHint(ssModified, info, zpNone, 0),
              "Modified/Unmodified.\r\rClick to save changes.");
    info.HasSelection = true;
    EXPECT_EQ(SectionHint(ssWords, info, zpNone, 0),
              "Number of words in selection.\r\rClick to open the Document Statistics dialog.");
    EXPECT_EQ(SectionHint(ssZoomSlider, info, zpTrack, 130), "Zoom 130%");
    info.PrintPreview = true;
    EXPECT_EQ(SectionHint(ssSpelling, info, zpNone, 0), "");
    info.Target = 100;
    info.TargetProgress = -3;
    EXPECT_NE(SectionHint(ssWritingTarget, info, zpNone, 0).find("you removed more text"),
              std::string::npos);
}

TEST(StatusBarTexts, PageTotalNeverDropsWhilePaginationRunsOn) {
    TPageCountMemory memory;
    const TDoc* doc = reinterpret_cast<const TDoc*>(0x10);
    EXPECT_EQ(memory.Shown(doc, 40, false), 40);
    EXPECT_EQ(memory.Shown(doc, 12, false), 40); // a relayout gave pages back
    EXPECT_EQ(memory.Shown(doc, 55, false), 55);
    EXPECT_EQ(memory.Shown(doc, 30, true), 30); // finished: the real total
}

TEST(StatusBarProgress, RepaintsOnlyWhenABlockFillsAndSurvivesAnEmptyRange) {
    TStatusBarModel bar;
    bar.SetProgressRange(0, 1000);
    EXPECT_FALSE(bar.SetProgress(10)); // still 0 blocks
    EXPECT_TRUE(bar.SetProgress(50));  // 1 block
    EXPECT_FALSE(bar.SetProgress(99));
    EXPECT_TRUE(bar.SetProgress(5000)); // clamped to the maximum: 20 blocks
    EXPECT_EQ(bar.ProgressPosition, 1000);
    EXPECT_EQ(FilledProgressBlocks(0, 1000, 1000), PROGRESS_BLOCKS);
    EXPECT_EQ(FilledProgressBlocks(0, 0, 0), 0);

    EXPECT_TRUE(bar.SetMessage(smProgress, "Saving..."));
    EXPECT_FALSE(bar.SetMessage(smProgress, "Saving..."));
}

TEST(StatusBarProgress, NestedSavesRestoreTheOutermostMessage) {
    TStatusBarModel bar;
    TStatusMessageStack stack;
    int32_t depth = 0;
    bar.SetMessage(smMessage, "Outer");
    stack.Save(bar, depth);
    bar.SetMessage(smProgress, "Inner");
    stack.Save(bar, depth);
    bar.SetMessage(smMessage, "Innermost");
    TStatusBarState restored;
    EXPECT_FALSE(stack.Restore(depth, restored));
    EXPECT_TRUE(stack.Restore(depth, restored));
    EXPECT_EQ(restored.Kind, smMessage);
    EXPECT_EQ(restored.Text, "Outer");
    EXPECT_FALSE(stack.Restore(depth, restored)); // unbalanced restores do nothing
    EXPECT_EQ(depth, 0);
}

// What the bar's clicks ran.
struct TClicks {
    std::vector<std::pair<int32_t, int32_t>> Run; // command, parameter (-1 none)
    bool SaveEnabled = true;
    TStatusBarActions Actions() {
        TStatusBarActions a;
        a.IsEnabled = [this](int32_t id) { return id != 180 || SaveEnabled; };
        a.Execute = [this](int32_t id) { Run.push_back({id, -1}); };
        a.ExecuteWithParam = [this](int32_t id, int32_t p) { Run.push_back({id, p}); };
        return a;
    }
};

TEST(StatusBarMouse, SectionsRunTheirCommandsAndSaveOnlyWhenItCan) {
    TStatusBarModel bar;
    TClicks clicks;
    TStatusInfo info;
    info.SectionCount = 2;
    auto click = [&](uint8_t section, bool canSave, bool rightHalf = false) {
        bar.MouseDown(section, zpNone, canSave, 0);
        bar.MouseUp(section, zpNone, 100, 100, 0, 500, info, rightHalf, clicks.Actions());
    };
    click(ssModified, false);
    EXPECT_TRUE(clicks.Run.empty());
    EXPECT_EQ(bar.Pressed, NO_SECTION);
    click(ssModified, true);
    click(ssPage, true);
    click(ssPage, true, true); // the right half with two sections goes to a section
    click(ssLine, true);
    click(ssIcons, true); // not clickable
    click(ssZoom, true);
    const std::vector<std::pair<int32_t, int32_t>> expected = {
        {180, -1}, {203600, 0}, {203600, 1}, {203600, 3}, {6200, -1}};
    EXPECT_EQ(clicks.Run, expected);
}

TEST(StatusBarMouse, ZoomButtonsStepOnceOrRepeatWhileHeld) {
    TClicks clicks;
    TStatusInfo info;
    // A short click zooms by exactly 10.
    TStatusBarModel bar;
    bar.HoveredPart = zpZoomIn;
    bar.MouseDown(ssZoomSlider, zpZoomIn, true, 1000);
    bar.RepeatTick(1300, 100, clicks.Actions());
    bar.MouseUp(ssZoomSlider, zpZoomIn, 0, 100, 1340, 500, info, false, clicks.Actions());
    ASSERT_EQ(clicks.Run.size(), 1u);
    EXPECT_EQ(clicks.Run[0], std::make_pair(206100, 110));

    // Held: the first repeat after 350 ms, then every 50 ms; the release adds nothing.
    clicks.Run.clear();
    int32_t zoom = 100;
    TStatusBarActions actions = clicks.Actions();
    actions.ExecuteWithParam = [&](int32_t, int32_t p) {
        zoom = p;
        clicks.Run.push_back({0, p});
    };
    bar.MouseDown(ssZoomSlider, zpZoomIn, true, 0);
    for (int64_t t = 0; t <= 500; t += 10)
        bar.RepeatTick(t, zoom, actions);
    bar.MouseUp(ssZoomSlider, zpZoomIn, 0, zoom, 500, 500, info, false, actions);
    // Steps at 360, 420, 480 (each more than 50 ms after the one before).
    EXPECT_EQ(clicks.Run.size(), 3u);
    EXPECT_EQ(zoom, 130);

    // A track click sets the zoom of that point; the same zoom runs nothing.
    clicks.Run.clear();
    bar.MouseDown(ssZoomSlider, zpTrack, true, 0);
    bar.MouseUp(ssZoomSlider, zpTrack, 250, 130, 10, 500, info, false, clicks.Actions());
    bar.MouseDown(ssZoomSlider, zpTrack, true, 0);
    bar.MouseUp(ssZoomSlider, zpTrack, 130, 130, 10, 500, info, false, clicks.Actions());
    EXPECT_EQ(clicks.Run, (std::vector<std::pair<int32_t, int32_t>>{{206100, 250}}));

    // Two thumb releases within the double-click time open the Zoom dialog.
    clicks.Run.clear();
    for (int64_t t : {1000, 1200}) {
        bar.MouseDown(ssZoomSlider, zpThumb, true, t);
        bar.MouseUp(ssZoomSlider, zpThumb, 100, 100, t, 500, info, false, clicks.Actions());
    }
    EXPECT_EQ(clicks.Run, (std::vector<std::pair<int32_t, int32_t>>{{6200, -1}}));
}

// A real document: the sections read the caret's page from its layout.
class StatusBarDocumentTest : public test::PageTest {};

TEST_F(StatusBarDocumentTest, CaretOnSecondPageShowsPageTwo) {
    for (int32_t i = 0; i < 5; ++i)
        Para(8); // 40 lines on pages of 10
    TDoc& d = Doc();
    d.PaginateAll();
    ASSERT_GE(d.Pages.size(), 4u);
    d.SetCaret(2, 0); // paragraph 2 starts on line 17: page 2
    TPageCountMemory pages;
    const TStatusInfo info = GatherStatusInfo(d, pages);
    EXPECT_EQ(info.Page, 2);
    EXPECT_EQ(info.PageCount, static_cast<int32_t>(d.Pages.size()));
    EXPECT_EQ(info.LineOnPage, 7);
    EXPECT_EQ(info.Column, 1);
    EXPECT_GT(info.LineTop, 0);
    d.SelectionCharFormat[cfLanguage] = 0x0409;
    EXPECT_EQ(GatherStatusInfo(d, pages).Language, GetLocaleLangName(0x0409));
    d.SelectionCharFormat[cfLanguage] = UNDEFINED_VALUE; // mixed
    EXPECT_EQ(GatherStatusInfo(d, pages).Language, "");
    EXPECT_EQ(FormatSectionTexts(info, ALL_STATUS_SECTIONS)[ssPage].substr(0, 7), "Page 2/");
}

// The panel tells the count once it is complete (as link 1), and while counting only after
// its first progress step, with red dots that move on with each step; one instance found
// in the end is nothing to tell.
TEST(StatusBarContextPanel, TextFollowsTheCount) {
    const std::string tail = "        \001\0022\003[\v...\v]\001   \001\0023\003[\v?\v]\001   "
                             "\001\0024\003[\vX\v]\001";
    struct TCase {
        TContextPanelState State;
        std::string Text; // without the three links at the end; empty: hidden
    } cases[] = {
        {{-1, 0, 0, false}, ""},
        {{-2, 1, 0, false}, ""},
        {{-2, 0, 0, false}, ""},
        {{0, 5, INT32_MIN, false}, ""}, // not yet sliced
        {{40, 5, 0, false}, ""},        // counting, no step yet
        {{-2, 12345, 0, false},
         "The document contains \001\0021\003\v12 345\v instances\001 of the selected text."},
        {{-2, 3, 0, true},
         "The active header/footer contains \001\0021\003\v3\v instances\001 of the selected "
         "text."},
        {{40, 7, 1, false},
         "The document contains \v7\f255\f ...  \f\f\v instances of the selected text."},
        {{40, 7, 2, false},
         "The document contains \v7\f255\f  ... \f\f\v instances of the selected text."},
        {{40, 7, 4, false},
         "The document contains \v7\f255\f...   \f\f\v instances of the selected text."},
        {{40, 1, 3, false},
         "The document contains \v1\f255\f ...  \f\f\v instance of the selected text."},
        {{40, 0, 3, true},
         "The active header/footer contains \v1\f255\f ...  \f\f\v instance of the selected "
         "text."},
    };
    for (const TCase& c : cases) {
        const std::string text = ContextPanelText(c.State);
        EXPECT_EQ(text, c.Text.empty() ? "" : c.Text + tail)
            << c.State.Counting << " " << c.State.Count << " " << c.State.Steps;
    }
    EXPECT_EQ(ContextLinkHint(clSelectInstances, false, "h"),
              "Click to select all the highlighted instances.");
    EXPECT_EQ(ContextLinkHint(clSelectInstances, true, "h"),
              "Click to select all the highlighted instances.\r\rAlternatively, press the Enter "
              "key.");
    EXPECT_EQ(ContextLinkHint(clOptions, true, "h"), "Options");
    EXPECT_EQ(ContextLinkHint(clHelp, true, "Help hint"), "Help hint");
    EXPECT_EQ(ContextLinkHint(clClose, true, "h"), "Close");
}

// The box takes the first of 128, 132, 136, ... pixels that holds the text and both margins.
TEST(StatusBarContextPanel, BoxWidthGrowsInStepsOfFourFrom128) {
    EXPECT_EQ(ContextBoxWidth(0, 8), 128);
    EXPECT_EQ(ContextBoxWidth(112, 8), 128);
    EXPECT_EQ(ContextBoxWidth(113, 8), 132);
    EXPECT_EQ(ContextBoxWidth(116, 8), 132);
    EXPECT_EQ(ContextBoxWidth(117, 8), 136);
}

// After the left sections while it fits before the right group; else over sections from the
// right, at the rightmost left edge that leaves it room; else over the whole bar.
TEST(StatusBarContextPanel, PlacedAfterTheLeftSectionsOrOverThoseOnTheRight) {
    std::array<int32_t, STATUS_SECTION_COUNT> widths{};
    widths.fill(50);
    // Sections 0, 1 on the left, 14 and 18 on the right.
    const uint32_t shown = 1u << 0 | 1u << 1 | 1u << 14 | 1u << 18;
    const int32_t bar = 600;
    const TStatusLayout layout = LayoutStatusSections(widths, shown, bar);
    // Left: 0..50 and 51..101 (each with its separator); right: 14 at 600 - 50 - 1 - 50.
    ASSERT_EQ(layout.Left[ssDraftView], 499);
    EXPECT_EQ(PlaceContextPanel(layout, widths, shown, bar, 300), (TPanelPlace{102, 300}));
    EXPECT_EQ(PlaceContextPanel(layout, widths, shown, bar, 397), (TPanelPlace{102, 397}));
    // Too wide for the gap: over section 1 (its left edge 51 leaves 549 pixels).
    EXPECT_EQ(PlaceContextPanel(layout, widths, shown, bar, 450), (TPanelPlace{51, 450}));
    EXPECT_EQ(PlaceContextPanel(layout, widths, shown, bar, 560), (TPanelPlace{0, 560}));
    EXPECT_EQ(PlaceContextPanel(layout, widths, shown, bar, 700), (TPanelPlace{0, bar}));
    // No section on the right: the gap runs to the bar's end.
    const uint32_t left = 1u << 0 | 1u << 1;
    const TStatusLayout leftOnly = LayoutStatusSections(widths, left, bar);
    EXPECT_EQ(PlaceContextPanel(leftOnly, widths, left, bar, 498), (TPanelPlace{102, 498}));
}

} // namespace
} // namespace vel
