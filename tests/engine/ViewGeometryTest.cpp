// Pages on the view's surface: rows by zoom mode, visible and current pages, scrolling
// through the view interface, hidden white space, and estimated slots while pagination is
// not complete.

#include "core/Settings.h"
#include "engine/layout/DocView.h"
#include "tests/engine/PageFixture.h"

#include <gtest/gtest.h>

using namespace vel;

namespace {

// Letter pages: 12240 × 15840 twips are 816 × 1056 pixels at 100 %.
class ViewGeometry : public test::PageTest {
public:
    void SetUp() override {
        PageTest::SetUp();
        TPageSetup& s = doc.Sections.front()->PageSetup;
        s[psWidth] = 12240;
        s[psHeight] = 15840;
        doc.UpdatePixelMetrics();
        savedFlags_ = Options().View.ViewFlags;
    }
    void TearDown() override {
        Options().View.ViewFlags = savedFlags_;
        doc.ZoomMode = 0;
        doc.ScrollPos[0] = doc.ScrollPos[1] = 0;
        doc.ViewSize[0] = doc.ViewSize[1] = 0;
        PageTest::TearDown();
    }
    // Pages of one paragraph each, every one after a page break.
    void MakePages(int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            Para(1, With({{paPageBreakBefore, i > 0 ? 1 : 0}}));
    }
    void Show(TRecordingDocView& view) {
        doc.View = &view;
        doc.ClientSize[0] = view.Width;
        doc.ClientSize[1] = view.Height;
    }

private:
    uint16_t savedFlags_ = 0;
};

} // namespace

TEST_F(ViewGeometry, PagesStandSideBySideWhenTheViewIsWideEnough) {
    TRecordingDocView view(1700, 900);
    Show(view);
    MakePages(3);
    doc.PaginateAll();
    // (1700 - 10) / (816 + 10) = 2 pages a row; the row is centred in the surface.
    EXPECT_EQ(doc.Geometry.PagesPerRow, 2);
    const int32_t x = (1700 - 2 * 826 + 10) / 2;
    EXPECT_EQ(doc.GetPageRect(0), (gdi::TRect{x, 10, x + 816, 10 + 1056}));
    EXPECT_EQ(doc.GetPageRect(1), (gdi::TRect{x + 826, 10, x + 826 + 816, 10 + 1056}));
    EXPECT_EQ(doc.GetPageRect(2).Top, 10 + 1056 + 10) << "the third page starts the second row";
    EXPECT_EQ(doc.ViewSize[1], 10 + 1056 + 10 + 1056 + 10);
    EXPECT_EQ(view.Vertical.Maximum, doc.ViewSize[1]);
    EXPECT_EQ(view.Vertical.LargeChange, 810);
    EXPECT_EQ(view.Horizontal.PageSize, 1700);
    EXPECT_EQ(doc.GetLastVisiblePage(), 1);
}

TEST_F(ViewGeometry, TwoPagesZoomLeavesTheFirstSlotEmpty) {
    TRecordingDocView view(1700, 900);
    Show(view);
    doc.ZoomMode = 4;
    MakePages(3);
    doc.PaginateAll();
    EXPECT_EQ(doc.Geometry.PagesPerRow, 2);
    const int32_t x = (1700 - 2 * 826 + 10) / 2;
    EXPECT_EQ(doc.GetPageRect(0).Left, x + 826) << "the first page stands on the right";
    EXPECT_EQ(doc.GetPageRect(1).Left, x);
    EXPECT_EQ(doc.GetPageRect(1).Top, doc.GetPageRect(0).Bottom + 10);
    EXPECT_EQ(doc.GetFirstVisiblePage(), 0) << "not -1";
    EXPECT_EQ(doc.GetLastVisiblePage(), 0);
    EXPECT_EQ(view.Vertical.LargeChange, 1056 + 10);
}

TEST_F(ViewGeometry, VisibleAndCurrentPages) {
    TRecordingDocView view(900, 1100);
    Show(view);
    MakePages(4);
    doc.PaginateAll();
    // One page a row, 1066 pixels apart, from 10.
    const struct {
        int32_t Scroll, First, Last, Current;
    } cases[] = {
        {0, 0, 1, 0},    // page 1 whole, the top of page 2
        {1000, 0, 1, 1}, // the foot of page 1, most of page 2
        {1076, 1, 2, 1}, // page 2 from its top, whole, and the top of page 3
        {1300, 1, 2, 1},
    };
    for (const auto& c : cases) {
        doc.ScrollPos[1] = c.Scroll;
        EXPECT_EQ(doc.GetFirstVisiblePage(), c.First) << c.Scroll;
        EXPECT_EQ(doc.GetLastVisiblePage(), c.Last) << c.Scroll;
        EXPECT_EQ(doc.GetCurrentPage(), c.Current) << c.Scroll;
    }
}

TEST_F(ViewGeometry, ShortScrollsMoveTheWindowAndLongOnesRepaint) {
    TRecordingDocView view(900, 600);
    view.Rulers = true;
    Show(view);
    MakePages(3);
    doc.PaginateAll();
    view.Log.clear();
    doc.ScrollVertTo(100); // less than 600 × 17 / 20 = 510
    EXPECT_EQ(view.Log, (std::vector<std::string>{"scroll 0,-100", "rulers", "update"}));
    EXPECT_EQ(doc.ScrollPos[1], 100);
    view.Log.clear();
    doc.ScrollVertTo(700);
    EXPECT_EQ(view.Log, (std::vector<std::string>{"present 0,0,900,600", "rulers"}));
    EXPECT_EQ(doc.ScrollPos[1], 700);
    view.Log.clear();
    doc.ScrollHorzTo(-20);
    EXPECT_EQ(view.Log, (std::vector<std::string>{"scroll 20,0", "horizontal ruler", "update"}));
    // Without a window, positions are only stored.
    doc.View = nullptr;
    doc.ScrollVertTo(5);
    EXPECT_EQ(doc.ScrollPos[1], 5);
}

TEST_F(ViewGeometry, HiddenWhiteSpaceShowsOnlyTheText) {
    Options().View.ViewFlags |= 0x08;
    TRecordingDocView view(900, 600);
    Show(view);
    HeaderFooter(doc.Sections.front().get(), hfOddHeader, 1);
    MakePages(2);
    FinishNotes();
    doc.PaginateAll();
    for (const TPage* page : doc.Pages)
        EXPECT_FALSE(page->HeaderBox) << "no header shows";
    const gdi::TRect first = doc.GetPageRect(0), second = doc.GetPageRect(1);
    EXPECT_EQ(first.Top, 5);
    EXPECT_EQ(second.Top, first.Bottom + 2);
    // The text (its last line box may reach 48 twips lower) and 100 twips around it; the
    // last page keeps its full height.
    EXPECT_EQ(first.Height(), doc.TwipsToPixelsY(LineTwips() + 48 + 2 * 100));
    EXPECT_EQ(second.Height(), doc.TwipsToPixelsY(15840 - kMargin + 100));
}

TEST_F(ViewGeometry, EstimatedSlotsKeepTheScrollRangeWhilePaginationGoesOn) {
    TRecordingDocView view(1000, 800);
    Show(view);
    MakePages(40);
    // Opening lays out what is visible and five pages more.
    doc.ArrangePages();
    doc.Paginate(0, doc.GetLastVisiblePage() + 5);
    EXPECT_FALSE(doc.Pagination.Complete);
    EXPECT_EQ(doc.Pages.size(), 6u);

    doc.PaginateAll();
    const int32_t height = doc.ViewSize[1];
    const gdi::TRect page30 = doc.GetPageRect(30);
    // An edit on page 3 lays out again up to page 8: the pages after it are estimated.
    doc.Paginate(2, 7);
    EXPECT_EQ(doc.Pages.size(), 8u);
    EXPECT_EQ(doc.ViewSize[1], height) << "the scroll range stays";
    EXPECT_EQ(view.Vertical.Maximum, height);
    EXPECT_EQ(doc.GetPageRect(30), page30) << "an estimated slot where page 31 stood";
    const gdi::TRect last = doc.GetPageRect(39);
    EXPECT_EQ(doc.GetPageRect(400), last) << "beyond the slots: the last one";
    EXPECT_EQ(doc.GetPageRect(-1), gdi::TRect{});
    // Without pages or slots there is no rectangle at all.
    doc.ClearPages();
    doc.Geometry.PageSlots.clear();
    EXPECT_EQ(doc.GetPageRect(0), gdi::TRect{});
}

TEST_F(ViewGeometry, DraftViewsShowChunksOneBelowTheOther) {
    doc.ViewMode = 1;
    TRecordingDocView view(900, 600);
    Show(view);
    MakePages(3);
    doc.PaginateAll();
    int32_t margin = 0, width = 0;
    doc.GetDraftTextWidth(margin, width);
    EXPECT_EQ(margin, 28 * 15);
    EXPECT_EQ(width, 12240 - 2 * kMargin);
    ASSERT_EQ(doc.Pages.size(), 1u) << "page breaks do not end chunks";
    EXPECT_EQ(doc.Pages.front()->Width(), 2 * margin + width);
    EXPECT_EQ(doc.GetPageRect(0).Top, 10);
    EXPECT_EQ(doc.ViewSize[0], std::max(900, doc.TwipsToPixelsX(2 * margin + width)));
}

// Switching between the print layout and a draft view lays the text out again in the new
// mode: three page-broken paragraphs are three pages in print layout and one draft chunk.
TEST_F(ViewGeometry, SwitchingTheViewModeLaysTheTextOutAgain) {
    TRecordingDocView view(900, 600);
    Show(view);
    MakePages(3);
    doc.PaginateAll();
    ASSERT_EQ(doc.Pages.size(), 3u);
    const struct {
        int32_t Mode;
        size_t Pages;
    } steps[] = {{1, 1u}, {0, 3u}};
    const uint8_t newDocMode = Options().NewDocViewMode; // the switch sets it
    for (const auto& step : steps) {
        doc.SetViewMode(step.Mode);
        doc.PaginateAll();
        ASSERT_EQ(doc.Pages.size(), step.Pages) << step.Mode;
        size_t lines = 0;
        for (const TPage* page : doc.Pages)
            lines += page->CollectLines(1 << akMain).size();
        EXPECT_EQ(lines, 3u) << "mode " << step.Mode << ": every paragraph has its line";
        EXPECT_GT(doc.GetParagraph(0)->LineCount(), 0) << step.Mode;
    }
    Options().NewDocViewMode = newDocMode;
}

TEST_F(ViewGeometry, ResettingThePageLayoutDropsThePages) {
    MakePages(3);
    doc.PaginateAll();
    doc.Sections.front()->PageSetup[psWidth] = 15840;
    doc.ResetPageLayout();
    EXPECT_TRUE(doc.Pages.empty());
    EXPECT_FALSE(doc.Pagination.Complete);
    EXPECT_EQ(doc.LargestPage.Width, 15840);
    doc.PaginateAll();
    EXPECT_EQ(doc.Pages.front()->Width(), 15840);
}

TEST_F(ViewGeometry, PagesTakeTheirPixelFormAgainWhenTheZoomChanges) {
    TRecordingDocView view(900, 600);
    Show(view);
    MakePages(2);
    doc.PaginateAll();
    EXPECT_EQ(doc.GetPageRect(0).Width(), 816);
    doc.SetZoom(200);
    doc.ArrangePages();
    EXPECT_EQ(doc.GetPageRect(0).Width(), 1632);
    EXPECT_EQ(doc.GetPageRect(1).Top, doc.GetPageRect(0).Bottom + 10);
    EXPECT_EQ(doc.Pages.front()->Children.front()->PixelBounds.Top, 2 * 96);
    doc.SetZoom(100);
}

// Text width fits the text to the window: the page is wider, and the view stands at the text
// (20 pixels before the left margin), never at the page's left edge with the text cut off.
TEST_F(ViewGeometry, TextWidthZoomShowsTheTextOfThePage) {
    TRecordingDocView view(500, 600);
    Show(view);
    doc.Sections.front()->PageSetup[psLeft] = 1800; // 120 pixels at 100 %
    MakePages(2);
    doc.ZoomMode = 2;
    doc.SetZoom(80); // what the window's width gives; the page is 653 pixels wide
    doc.PaginateAll();
    doc.ArrangePages();
    const gdi::TRect page = doc.GetPageRect(0);
    ASSERT_GT(page.Width(), 500);
    EXPECT_EQ(doc.ScrollPos[0], page.Left + 96 - 20);
    int32_t x = 0, y = 0;
    doc.ClampScrollPosition(x, y);
    EXPECT_EQ(x, page.Left + 96 - 20) << "a scroll to the page's edge comes back to the text";
    doc.ZoomMode = 0;
    x = 0;
    doc.ClampScrollPosition(x, y);
    EXPECT_EQ(x, 0);
    doc.SetZoom(100);
}
