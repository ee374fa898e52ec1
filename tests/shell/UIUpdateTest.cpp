/*
 * Feeds hand-built inputs to the functions that decide which bars show, what captions say, when
 * the command band hides and how much room documents get, and compares the exact results. These
 * calls keep nothing between them, so each expectation follows from its arguments alone.
 * TUIUpdater is the exception: it carries a request flag and an in-progress state from one step to
 * the next, so the order of the steps in its test matters.
 */
#include "shell/UIUpdate.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace vel {
namespace {

// Sets one bit for each bar number, so Bars({1, 2}) is 0b110 and a repeated number changes
// nothing. Numbers must lie in 0..31, since shifting a 32-bit value further is undefined.
uint32_t Bars(std::initializer_list<int32_t> bars) {
    uint32_t mask = 0;
    for (int32_t bar : bars)
        mask |= 1u << bar;
    return mask;
}

// 1u << 10 is 1024, and taking away 1 leaves 1023, the ten low bits. The rows below add to this
// base or take from it.
const uint32_t ToolBands = ((1u << 10) - 1) | Bars({barHelp}); // bars 0..9 and 28

// Every row compares the whole mask, so a bar that shows without reason fails a row just as a
// missing one does.
TEST(VisibleBarsMask, StyleContextAndCustomising) {
    struct Case {
        const char* Name;
        TBarsMaskInput In;
        uint32_t Mask;
    };
    // Each row starts from a fresh input and changes only what it is about, so no setting leaks
    // from one row into the next. The change runs last and can override the two defaults set here.
    auto with = [](auto change) {
        TBarsMaskInput in;
        in.DocBarOption = false;
        in.HasCommandDocument = true;
        change(in);
        return in;
    };
    const Case cases[] = {
        {"tool bands, no context", with([](TBarsMaskInput&) {}), ToolBands},
        {"classic toolbars keep only Custom 1",
         with([](TBarsMaskInput& in) { in.ToolbarStyle = 1; }), Bars({barCustom1})},
        {"a project adds its bar", with([](TBarsMaskInput& in) { in.ProjectOpen = true; }),
         ToolBands | Bars({barDocumentProject})},
        {"document bar inside the band", with([](TBarsMaskInput& in) {
             // One open document is enough for the bar while the option is on; the next row
             // differs only in the flag that hides it for a single document.
             in.DocBarOption = true;
             in.DocumentCount = 1;
         }),
         ToolBands | Bars({barDocumentBar})},
        {"document bar hidden for a single document", with([](TBarsMaskInput& in) {
             in.DocBarOption = true;
             in.DocBarHiddenForSingle = true;
             in.DocumentCount = 1;
         }),
         ToolBands},
        {"table, list and link context", with([](TBarsMaskInput& in) {
             in.SelectionInOneTable = in.InNumberedList = in.HyperlinksSelected = true;
         }),
         ToolBands | Bars({barTable, barNumberedList, barHyperlink})},
        {"both kinds of notes take the joint bar",
         with([](TBarsMaskInput& in) { in.FootnotesSelected = in.EndnotesSelected = true; }),
         ToolBands | Bars({barFootnoteEndnote})},
        {"back and forward give the history bar",
         with([](TBarsMaskInput& in) { in.BackOrForwardEnabled = in.PrintPreview = true; }),
         ToolBands | Bars({barHyperlinkHistory, barPrintPreview})},
        {"no command document, no context", with([](TBarsMaskInput& in) {
             // The table selection would add barTable by itself; without a command document it
             // must count for nothing.
             in.HasCommandDocument = false;
             in.SelectionInOneTable = true;
         }),
         ToolBands},
        {"customising adds no context bars", with([](TBarsMaskInput& in) {
             // An open project and a table selection each add a bar in the rows above, so this row
             // shows that customising overrules them.
             in.Customizing = true;
             in.SelectionInOneTable = in.ProjectOpen = true;
         }),
         ToolBands},
        {"customising with all context bars asked for",
         with([](TBarsMaskInput& in) { in.Customizing = in.ShowAllContextBars = true; }),
         (1u << 29) - 1},
        {"bars the user hid stay hidden", with([](TBarsMaskInput& in) {
             // Hiding works on both kinds of bar: bar 0 leaves the base set, and barTable stays
             // away although the selection asks for it.
             in.HiddenBars = Bars({0, barTable});
             in.SelectionInOneTable = true;
         }),
         ToolBands & ~Bars({0})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeVisibleBarsMask(c.In), c.Mask) << c.Name;

    // The first mask is the earlier state and the second the later one. A context bar that goes
    // away does not count, nor does bar 2 turning up, as it belongs to the base set.
    EXPECT_TRUE(ContextBarAppeared(ToolBands, ToolBands | Bars({barTable})));
    EXPECT_FALSE(ContextBarAppeared(ToolBands | Bars({barTable}), ToolBands));
    EXPECT_FALSE(ContextBarAppeared(Bars({1}), Bars({1, 2})));
}

TEST(Captions, ProjectAndDocumentStates) {
    EXPECT_EQ(MainCaption("Velmoran", ""), "Velmoran");
    // The project shows as its bare file name, without folder or extension.
    EXPECT_EQ(MainCaption("Velmoran", "/home/u/Book.vdpr"), "Velmoran - [Project \"Book\"]");
    EXPECT_EQ(DocumentCaption("/a/b.rtf", false, false, false), "/a/b.rtf");
    // Only one suffix is ever added. With all three flags set the copy wins, then read-only, then
    // restored, which the next two lines show by dropping one flag at a time.
    EXPECT_EQ(DocumentCaption("/a/b.rtf", true, true, true), "/a/b.rtf (copy)");
    EXPECT_EQ(DocumentCaption("/a/b.rtf", false, true, true), "/a/b.rtf (read-only)");
    EXPECT_EQ(DocumentCaption("/a/b.rtf", false, false, true), "/a/b.rtf (restored)");
}

TEST(AutoHide, BandShowsNearTheTopAndHidesAwayFromIt) {
    // A true first argument switches mode 2 off. In mode 1 the last argument decides here, the
    // third being true both times.
    EXPECT_FALSE(IsCommandBarAutoHideActive(true, 2, false, false));
    EXPECT_TRUE(IsCommandBarAutoHideActive(false, 2, false, false));
    EXPECT_TRUE(IsCommandBarAutoHideActive(false, 1, true, true));
    EXPECT_FALSE(IsCommandBarAutoHideActive(false, 1, true, false));

    // One input is carried through all the checks below, so each step depends on the fields set
    // before it.
    TAutoHideInput in;
    in.ClientWidth = 800;
    in.BandLeft = 0;
    in.BandRight = 800;
    in.BandTop = 0;
    in.BandBottom = 40;
    in.MouseX = 400;
    in.MouseY = 2; // the top 3 pixels
    in.BandInvisible = false;
    EXPECT_FALSE(ShouldHideCommandBars(in));
    in.MouseY = 45; // within 10 pixels of the band
    EXPECT_FALSE(ShouldHideCommandBars(in));
    // The band ends at 40, so 45 is 5 pixels away and keeps it, while 51 is 11 away and lets it
    // go.
    in.MouseY = 51; // more than 10 away
    EXPECT_TRUE(ShouldHideCommandBars(in));
    in.BandCannotHide = true;
    EXPECT_FALSE(ShouldHideCommandBars(in));
    // Put back so that only the inactive application can cause the hiding; at this mouse height
    // the band stayed before.
    in.BandCannotHide = false;
    in.MouseY = 2;
    in.ApplicationInactive = true;
    EXPECT_TRUE(ShouldHideCommandBars(in));
    // Customising outranks the inactive application, which is still set.
    in.Customizing = true;
    EXPECT_FALSE(ShouldHideCommandBars(in));
}

TEST(DocumentArea, BarsTakeTheirRoom) {
    TDocumentAreaInput in;
    in.ClientWidth = 1000;
    in.ClientHeight = 700;
    in.BandVisible = true;
    in.BandMode = 1;
    in.BandHeight = 60;
    in.DocBarVisible = true;
    in.DocBarPosition = 2;
    in.DocBarRows = 2;
    in.DocBarRowHeight = 20;
    in.DocBarSpacing = 3;
    in.StatusBarVisible = true;
    in.StatusBarHeight = 22;
    in.ControlBoardVisible = true;
    in.ControlBoardWidth = 250;
    TAreaSize area = ComputeDocumentArea(in);
    EXPECT_EQ(area.Width, 750);
    // The document bar takes 40 for two rows of 20, 6 for its spacing and 1 more, so 571 pixels
    // are left.
    EXPECT_EQ(area.Height, 700 - 60 - (40 + 6 + 1) - 22);
    in.BandMode = 2; // auto-hidden: the band floats over the documents
    // In this position the document bar costs width instead of height: its rows no longer count,
    // and 630 by 678 remains.
    in.DocBarPosition = 4;
    in.DocBarWidth = 120;
    area = ComputeDocumentArea(in);
    EXPECT_EQ(area.Width, 1000 - 120 - 250);
    EXPECT_EQ(area.Height, 700 - 22);

    EXPECT_TRUE(StatusBarShown(true, false, false, false));
    EXPECT_FALSE(StatusBarShown(true, true, false, false));
    // The third argument hides the status bar unless the fourth is set as well.
    EXPECT_FALSE(StatusBarShown(true, false, true, false));
    EXPECT_TRUE(StatusBarShown(true, false, true, true));
}

TEST(UIUpdater, RunsOnceForManyRequestsAndNeverNests) {
    TUIUpdater updater;
    int32_t runs = 0, nestedRan = 0;
    updater.Requested = true;
    updater.Requested = true; // two requests between idle steps
    // Stands for one idle step: the update runs only if something asked for it.
    auto idle = [&] {
        if (updater.Requested)
            updater.Run({}, [&] {
                ++runs;
                // A handler inside the update asks for it again: it does not nest, and the
                // request stays for the next idle step.
                updater.Requested = true;
                // A refused run returns false and adds 0, so nestedRan counts the nested runs that
                // got through.
                nestedRan += updater.Run({}, [&] { ++runs; });
            });
    };
    idle();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(nestedRan, 0);
    // If Run cleared the flag after the callback instead of before it, the request made inside
    // would be lost here.
    EXPECT_TRUE(updater.Requested);
    updater.Requested = false;
    idle();
    EXPECT_EQ(runs, 1);

    // A closed gate makes Run return false without calling the callback, and leaves no run marked
    // as in progress.
    TUpdateGates performing;
    performing.DocumentPerforming = true;
    EXPECT_FALSE(updater.Run(performing, [&] { ++runs; }));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(updater.InProgress());
}

} // namespace
} // namespace vel
