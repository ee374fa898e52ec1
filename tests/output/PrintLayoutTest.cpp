#include "output/PrintLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace vel;

namespace {

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

// Events as page numbers (1-based), "-" for an empty cell, "B" for a blank sheet and "s" for
// a skipped cell.
std::string Describe(const std::vector<TPrintEvent>& events) {
    std::string out;
    for (const TPrintEvent& e : events) {
        if (!out.empty()) out += ' ';
        if (e.Kind == TPrintEvent::Blank)
            out += 'B';
        else if (e.Kind == TPrintEvent::SkipCell)
            out += 's';
        else if (e.Position == EmptyCell)
            out += '-';
        else
            out += std::to_string(e.Position + 1);
    }
    return out;
}

std::vector<std::string> Jobs(const TSheetOrderInput& in) {
    std::vector<std::string> out;
    for (const TPlannedJob& job : PlanSheetOrder(in).Jobs)
        out.push_back(Describe(job.Events));
    return out;
}

TEST(PrintLayout, PageRangesParseAsTheDialogReadsThem) {
    struct Case {
        const char* text;
        bool valid;
        Pairs pairs;
    } cases[] = {
        {"1-3,5", true, {{0, 2}, {4, 4}}},
        {"3-2", false, {}},
        {"0", false, {}},
        {"1,,3", false, {}},
        {"1,3,", true, {{0, 0}, {2, 2}}},
        {" 1 - 3 ", true, {{0, 2}}},
        {"1-3,2-4", true, {{0, 2}, {1, 3}}},
        {"2;4", true, {{1, 1}, {3, 3}}},
        {"", true, {}},
        {"11", false, {}},
        {"99999999999", false, {}},
        {"4294967297", false, {}},
        {"1-x", false, {}},
        {"-3", false, {}},
    };
    for (const Case& c : cases) {
        Pairs pairs;
        EXPECT_EQ(ParsePageRanges(c.text, 10, pairs), c.valid) << c.text;
        EXPECT_EQ(pairs, c.pairs) << c.text;
    }
}

TEST(PrintLayout, PageListKeepsOverlapsAndFiltersByNumber) {
    EXPECT_EQ(BuildPageList({{0, 2}, {1, 3}}, oeAll, false),
              (std::vector<int32_t>{0, 1, 2, 1, 2, 3}));
    // Odd page numbers of 1-6, reversed: 5, 3, 1.
    EXPECT_EQ(BuildPageList({{0, 5}}, oeOdd, true), (std::vector<int32_t>{4, 2, 0}));
    EXPECT_EQ(BuildPageList({{0, 5}}, oeEven, false), (std::vector<int32_t>{1, 3, 5}));
}

TEST(PrintLayout, CopiesAndCollationOnOneSide) {
    TSheetOrderInput in;
    in.Pages = 3;
    in.Copies = 2;
    EXPECT_EQ(Jobs(in), (std::vector<std::string>{"1 2 3 1 2 3"}));
    in.Collate = false;
    EXPECT_EQ(Jobs(in), (std::vector<std::string>{"1 1 2 2 3 3"}));
    // A duplex printer makes each collated copy a job of its own.
    in.Duplex = 1;
    in.Collate = true;
    EXPECT_EQ(Jobs(in), (std::vector<std::string>{"1 2 3", "1 2 3"}));
}

TEST(PrintLayout, ManualTwoSidedOrdersForEveryPrinterKind) {
    const std::vector<std::string> expected[] = {
        {"B 5 3 1", "4 2"}, // F = 0
        {"1 3 5 B", "4 2"}, // F = 1
        {"2 4 B", "5 3 1"}, // F = 2
        {"B 4 2", "5 3 1"}, // F = 3
    };
    for (uint8_t f = 0; f < 4; ++f) {
        TSheetOrderInput in;
        in.Pages = 5;
        in.TwoSided = true;
        in.PrinterFlags = f;
        const TSheetOrder order = PlanSheetOrder(in);
        ASSERT_EQ(order.Jobs.size(), 2u);
        EXPECT_EQ(Describe(order.Jobs[0].Events), expected[f][0]) << int(f);
        EXPECT_EQ(Describe(order.Jobs[1].Events), expected[f][1]) << int(f);
        EXPECT_EQ(order.Jobs[0].StepSheets, 3);
        EXPECT_EQ(order.Jobs[1].Step, 1);
    }
    // Uncollated copies repeat each page, and the blank sheet, in a row.
    TSheetOrderInput in;
    in.Pages = 3;
    in.TwoSided = true;
    in.PrinterFlags = 1;
    in.Copies = 2;
    in.Collate = false;
    EXPECT_EQ(Jobs(in), (std::vector<std::string>{"1 1 3 3 B B", "2 2"}));
    EXPECT_EQ(PlanSheetOrder(in).Jobs[0].StepSheets, 4);
}

TEST(PrintLayout, ManualTwoSidedWithSeveralPagesPerSide) {
    TSheetOrderInput in;
    in.Pages = 5;
    in.TwoSided = true;
    in.PerSheet = 2;
    in.PrinterFlags = 1;
    // Sides 1|2, 3|4, 5|-: the fronts are sides 0 and 2, then a blank sheet (5 mod 4 = 1).
    EXPECT_EQ(Jobs(in), (std::vector<std::string>{"1 2 5 - B", "3 4"}));
    in.PrinterFlags = 0;
    EXPECT_EQ(Jobs(in), (std::vector<std::string>{"B 5 - 1 2", "3 4"}));
    // All pages on one side: one job, no turning.
    in.Pages = 2;
    EXPECT_EQ(Jobs(in), (std::vector<std::string>{"1 2"}));
}

TEST(PrintLayout, BookletPairsAndSides) {
    // Eight pages, two per side: 8|1, 2|7, 6|3, 4|5.
    EXPECT_EQ(BookletCells(8, UnlimitedBookletSize, 2, 2),
              (std::vector<int32_t>{7, 0, 1, 6, 5, 2, 3, 4}));
    // Five pages make one booklet of eight with pages 6 to 8 empty.
    EXPECT_EQ(BookletCells(5, UnlimitedBookletSize, 2, 2),
              (std::vector<int32_t>{EmptyCell, 0, 1, EmptyCell, EmptyCell, 2, 3, 4}));
    // Sixteen pages, four per side on two rows: cut across and stacked they fold into one.
    EXPECT_EQ(BookletCells(16, UnlimitedBookletSize, 4, 2),
              (std::vector<int32_t>{15, 0, 11, 4, 1, 14, 5, 10, 13, 2, 9, 6, 3, 12, 7, 8}));
    // Booklets of four pages each.
    EXPECT_EQ(BookletCells(8, 4, 2, 2), (std::vector<int32_t>{3, 0, 1, 2, 7, 4, 5, 6}));
    // One page lands in the right-hand cell.
    EXPECT_EQ(BookletCells(1, UnlimitedBookletSize, 2, 2),
              (std::vector<int32_t>{EmptyCell, 0, EmptyCell, EmptyCell}));
}

TEST(PrintLayout, BookletJobs) {
    TSheetOrderInput in;
    in.Pages = 8;
    in.TwoSided = in.Booklets = true;
    in.PerSheet = 2;
    in.Columns = 2;
    in.PrinterFlags = 1;
    // Fronts forward, then the backs from the last sheet down, with cut lines.
    const TSheetOrder order = PlanSheetOrder(in);
    ASSERT_EQ(order.Jobs.size(), 2u);
    EXPECT_EQ(Describe(order.Jobs[0].Events), "8 1 6 3");
    EXPECT_EQ(Describe(order.Jobs[1].Events), "4 5 2 7");
    EXPECT_EQ(order.Jobs[0].StepSheets, 2);
    EXPECT_FALSE(order.Jobs[0].Events[0].CutLines);
    EXPECT_TRUE(order.Jobs[1].Events[0].CutLines);
    // A duplex printer prints the sides in order, cut lines on the first sides only.
    in.Duplex = 1;
    const TSheetOrder duplex = PlanSheetOrder(in);
    ASSERT_EQ(duplex.Jobs.size(), 1u);
    EXPECT_EQ(Describe(duplex.Jobs[0].Events), "8 1 2 7 6 3 4 5");
    EXPECT_TRUE(duplex.Jobs[0].Events[1].CutLines);
    EXPECT_FALSE(duplex.Jobs[0].Events[3].CutLines);
    // A single page skips the left cell.
    in.Duplex = 0;
    in.Pages = 1;
    EXPECT_EQ(Jobs(in), (std::vector<std::string>{"s 1"}));
    // A grid of odd columns cannot fold.
    in.Columns = 1;
    EXPECT_TRUE(PlanSheetOrder(in).LandscapeBooklet);
}

TEST(PrintLayout, SheetGridChoosesTheLargestScale) {
    const TSize2 a4{11905, 16838}, a4Landscape{16838, 11905};
    struct Case {
        int32_t perSheet;
        TSize2 page;
        int32_t columns, rows;
        bool landscape;
        double scale;
    } cases[] = {
        {1, a4, 1, 1, false, 1.0},
        {2, a4, 2, 1, true, 11905.0 / 16838.0}, // the 0.707 case
        {4, a4, 2, 2, false, 0.5},
        {6, a4, 3, 2, true, 11905.0 / 16838.0 / 2},
        {8, a4, 4, 2, true, 11905.0 / 16838.0 / 2},
        {16, a4, 4, 4, false, 0.25},
        {2, a4Landscape, 1, 2, false, 0.707},
    };
    for (const Case& c : cases) {
        const TSheetGrid grid = ComputeSheetLayout(c.perSheet, c.page, a4);
        EXPECT_EQ(grid.Columns, c.columns) << c.perSheet;
        EXPECT_EQ(grid.Rows, c.rows) << c.perSheet;
        EXPECT_EQ(grid.Landscape, c.landscape) << c.perSheet;
        EXPECT_NEAR(grid.Scale, c.scale, 0.001) << c.perSheet;
    }
}

TEST(PrintLayout, PagePlacementCentresAndShrinks) {
    // An A4 page on A5 paper: scaled by about 0.705 and centred.
    TSheetGrid a5{1, 1, false, 8391, 11905, 1};
    TCellPlacement one = PlacePageInCell(a5, 0, {11905, 16838}, 1.0);
    EXPECT_NEAR(one.Scale, 0.705, 0.001);
    EXPECT_NEAR(one.X, 0, 1);
    EXPECT_NEAR(one.Y, (11905 - 16838 * one.Scale) / 2, 1);
    // Two per landscape sheet: the second page sits in the right half.
    TSheetGrid two{2, 1, true, 16838, 11905, 0.707};
    TCellPlacement right = PlacePageInCell(two, 1, {11905, 16838}, 1.0);
    EXPECT_NEAR(right.X, 16838 / 2.0 + (16838 / 2.0 - 11905 * right.Scale) / 2, 1);
    // An extra shrink keeps the grid centred on the sheet.
    TCellPlacement shrunk = PlacePageInCell(a5, 0, {8391, 11905}, 0.9);
    EXPECT_NEAR(shrunk.X, 8391 * 0.05, 1);
    EXPECT_NEAR(shrunk.Y, 11905 * 0.05, 1);
    EXPECT_NEAR(shrunk.Scale, 0.9, 1e-9);
}

TEST(PrintLayout, MarginsInsideThePrintersBorderAskForAShrink) {
    EXPECT_EQ(AccumulateMarginScale(1.0, 500, 300, 10000), 1.0);
    EXPECT_NEAR(AccumulateMarginScale(1.0, 100, 300, 10000), 0.96, 1e-9);
    TSheetGrid sheet{1, 1, false, 12240, 15840, 1};
    TPageGeometry page{12240, 15840, 1440, 1440, 1440, 1440};
    EXPECT_EQ(NeededPageScale(page, sheet, 360, 360, 360, 360), 1.0);
    page.Left = 100;
    EXPECT_NEAR(NeededPageScale(page, sheet, 360, 360, 360, 360), (12240 + 200 - 720) / 12240.0,
                1e-9);
}

TEST(PrintLayout, CutLinesFollowTheGrid) {
    TCellPlacement content;
    content.ContentRight = 800;
    content.ContentBottom = 400;
    // Four columns, two rows: one vertical line between the two folded pairs, one across.
    const std::vector<TSegment> lines = CutLineSegments({4, 2, true, 800, 400, 1}, content, false);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].X1, 400);
    EXPECT_EQ(lines[1].Y1, 200);
    EXPECT_EQ(CutLineSegments({2, 2, false, 800, 400, 1}, content, true).size(), 5u);
}

TEST(PrintLayout, NearestPaperIsTheSmallestThatHolds) {
    const Pairs papers{{2100, 2970}, {2970, 4200}, {2159, 2794}};
    struct Case {
        int32_t w, h, pw, ph;
        bool exact;
    } cases[] = {
        {2000, 3000, 2970, 4200, false}, // 200 x 300 mm: A3
        {2100, 2970, 2100, 2970, false},
        {2101, 2971, 2100, 2970, false}, // within a tenth of a millimetre
        {2000, 2500, 2100, 2970, false}, // A4 comes first; Letter is not smaller in both
        {5000, 6000, 5000, 6000, true},
    };
    for (const Case& c : cases) {
        const TNearestPaper p = FindNearestPrinterPaper(papers, c.w, c.h);
        EXPECT_EQ(p.Width, c.pw) << c.w;
        EXPECT_EQ(p.Height, c.ph) << c.w;
        EXPECT_EQ(p.Exact, c.exact) << c.w;
    }
    EXPECT_EQ(MediaForPage(11906, 16838), "iso_a4_210x297mm");
    EXPECT_EQ(MediaForPage(11339, 17008), "Custom.200x300mm");
}

TEST(PrintLayout, PaperForASheetByWhatThePrinterTakes) {
    const TPrinterPaperList a4a3{{{2100, 2970}, {2970, 4200}}, false};
    const TPrinterPaperList anySize{{{2100, 2970}, {2970, 4200}}, true};
    struct Case {
        const TPrinterPaperList* printer;
        int32_t w, h;
        const char* media;
        bool exact;
    } cases[] = {
        {&a4a3, 11339, 17008, "iso_a3_297x420mm", false}, // 200 x 300 mm: the nearest larger
        {&anySize, 11339, 17008, "Custom.200x300mm", true},
        {&a4a3, 16838, 11906, "iso_a4_210x297mm", true},  // landscape A4 goes on A4
        {&a4a3, 12240, 15840, "iso_a3_297x420mm", false}, // Letter is wider than A4
        {&a4a3, 28346, 28346, "Custom.500x500mm", true},  // larger than every paper
    };
    for (const Case& c : cases) {
        const TPrinterPaperChoice choice = ConfigurePrinterForPage(*c.printer, c.w, c.h);
        EXPECT_EQ(choice.Media, c.media) << c.w << " x " << c.h;
        EXPECT_EQ(choice.Exact, c.exact) << c.w << " x " << c.h;
    }
    EXPECT_EQ(ConfigurePrinterForPage({}, 12240, 15840).Media, "na_letter_8.5x11in");
}

TEST(PrintLayout, TwoSidedSettingsPerPrinter) {
    EXPECT_EQ(EncodePrinterDuplexInfo({0, 0, 3}), "003");
    EXPECT_EQ(DecodePrinterDuplexInfo("10"), TTwoSidedSettings{});
    EXPECT_EQ(DecodePrinterDuplexInfo("112"), (TTwoSidedSettings{1, 1, 2}));
    TTwoSidedPrinterList list;
    list.Load("Office||003||Home||100");
    EXPECT_EQ(list.Find("HOME"), (TTwoSidedSettings{1, 0, 0}));
    EXPECT_FALSE(list.Find("Other"));
    list.Put("home", {0, 0, 1});
    EXPECT_EQ(list.Save(), "home||001||Office||003");
    EXPECT_EQ(SidesForJob(true, 0, false, true), std::string("two-sided-long-edge"));
    EXPECT_EQ(SidesForJob(true, 1, false, true), std::string("two-sided-short-edge"));
    EXPECT_EQ(SidesForJob(false, 0, false, true), std::string("one-sided"));
}

TEST(PrintLayout, StepTextsUseTheSingularForOneSheet) {
    EXPECT_NE(TwoSidedStepText(1, 1, 1).find("the sheet of paper back"), std::string::npos);
    EXPECT_NE(TwoSidedStepText(1, 3, 0).find("the 3 page(s)"), std::string::npos);
    EXPECT_NE(TwoSidedStepText(1, 3, 0).find("facing DOWN"), std::string::npos);
    EXPECT_NE(TwoSidedStepText(0, 2, 0).find("place 2 blank"), std::string::npos);
}

} // namespace
