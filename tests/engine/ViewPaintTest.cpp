// View painting checked in pixels: the Spotlight's dimming outside its band, the three tint
// passes, pagination on demand, the re-entry guard, and a page painted into a PDF.

#include "engine/layout/Box.h"
#include "engine/layout/Line.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Field.h"
#include "tests/engine/PaintFixture.h"
#include "ui/ColorManager.h"
#include "ui/ServiceBitmap.h"
#include "ui/SharedManagers.h"

#include <cstdio>
#include <fstream>
#include <sstream>

using namespace vel;

namespace {

// Fixture for pixel tests of the view. A test adds paragraphs, sets the caret, options or marks
// straight on doc, paints, and then reads the surface at places worked out from LineRect and
// PixelBounds. Rectangles are taken after layout, since they come from the laid-out lines and
// pages.
class ViewPaint : public test::PaintTest {
public:
    // Instances are put on the document by hand, so they are recycled here and the pointer is
    // nulled before the base class tears the document down. The loop holds the pointer's address
    // so that it can clear the field itself; a null one is skipped.
    void TearDown() override {
        for (TCompoundFragment** f : {&doc.Instances})
            if (*f) {
                TCompoundFragment::Recycle(*f);
                *f = nullptr;
            }
        doc.InstanceState = -1;
        test::PaintTest::TearDown();
    }
    // Three short lines of 12-point text; the caret on the middle one.
    void ThreeLines(THandle lockMark = NO_HANDLE) {
        for (const char* text : {"one", "two", "three"}) {
            test::RunBuilder run = In(Times(), 24);
            // The size is read before this paragraph is pushed, so 1 means the second line, "two".
            // That holds only if pars_ was empty at the call. Without a handle all three lines are
            // plain.
            if (lockMark != NO_HANDLE && pars_.size() == 1)
                run.Start(lockMark).Text(text).End(lockMark);
            else
                run.Text(text);
            pars_.push_back(Add(run.ParMark()));
        }
        doc.PaginateAll();
        doc.SetCaret(pars_[1]->Index, 0, 0, 0);
    }
    std::vector<TPar*> pars_;
};

// Equal channels give a grey. The level is cut to a byte, so it has to lie in 0 to 255.
gdi::TColorRef Grey(int32_t level) {
    return gdi::MakeRgb(static_cast<uint8_t>(level), static_cast<uint8_t>(level),
                        static_cast<uint8_t>(level));
}

TEST_F(ViewPaint, SpotlightGreysWhatLiesOutsideItsBand) {
    ThreeLines();
    const gdi::TColorRef space = PaletteColor(crInterpageSpace);
    // The sum of the three channels is 765 for white. The dimmed grey is this sum times a weight
    // over 18, which turns coloured areas grey as well.
    const int32_t spaceSum = gdi::RedOf(space) + gdi::GreenOf(space) + gdi::BlueOf(space);
    // Expected levels use integer division: white under 0x02 is 5 * 765 / 18 = 212, under 0x0C it
    // is 127. In the blur case 11 * 4 / 198 equals 4 / 18, so an even area comes out at 170, just
    // as with 0x04 alone.
    struct Case {
        uint16_t Options;
        int32_t White; // what white paper outside the band becomes
        int32_t Space; // and the space between pages, far from anything else
    } cases[] = {
        {0x02, 5 * 765 / 18, 5 * spaceSum / 18},
        {0x04, 4 * 765 / 18, 4 * spaceSum / 18}, // 170
        {0x10, 2 * 765 / 18, 2 * spaceSum / 18},
        {0x0C, 3 * 765 / 18, 3 * spaceSum / 18},             // the highest strength counts
        {0x05, 11 * 765 * 4 / 198, 11 * spaceSum * 4 / 198}, // blur over an even area
    };
    doc.SpotlightView = 1;
    for (const Case& c : cases) {
        Options().View.Spotlight = c.Options;
        PaintAll();
        const gdi::TRect middle = LineRect(pars_[1]);
        const gdi::TRect last = LineRect(pars_[2]);
        // Both probes stand clear of the letters: 40 pixels right of the middle line's end and 30
        // pixels below the last line. The same x serves inside and outside the band, so only the
        // height differs.
        const int32_t paperX = middle.Right + 40, belowY = last.Bottom + 30;
        EXPECT_EQ(Surface().GetPixel(paperX, belowY), Grey(c.White)) << c.Options;
        EXPECT_EQ(Surface().GetPixel(paperX, middle.Top + 1), 0xFFFFFFu)
            << c.Options << ": paper in the band stays";
        EXPECT_EQ(Surface().GetPixel(paperX, LineRect(pars_[0]).Top + 1), Grey(c.White))
            << c.Options << ": the line above the band";
        const gdi::TRect page = doc.Pages.front()->PixelBounds;
        // Eight pixels past the page's edge, so that the blur case reads an even area and not a
        // mix with the paper.
        EXPECT_EQ(Surface().GetPixel(page.Right + 8, belowY), Grey(c.Space)) << c.Options;
        EXPECT_GT(InkIn(middle), 0);
    }
    // Without a dimming bit nothing is greyed, even with the Spotlight on.
    Options().View.Spotlight = 0x20;
    PaintAll();
    EXPECT_EQ(Surface().GetPixel(LineRect(pars_[1]).Right + 40, LineRect(pars_[2]).Bottom + 30),
              0xFFFFFFu);
}

TEST_F(ViewPaint, SpotlightBandFollowsTheCaretAndGrowsToItsMinimumHeight) {
    ThreeLines();
    doc.SpotlightView = 1;
    Options().View.Spotlight = 0x04;
    // With the caret on the last line, the middle line, which was in the band before, must now be
    // dimmed.
    doc.SetCaret(pars_[2]->Index, 1, 0, 0);
    PaintAll();
    const int32_t x = LineRect(pars_[1]).Right + 40;
    EXPECT_EQ(Surface().GetPixel(x, LineRect(pars_[1]).Top + 1), Grey(170));
    EXPECT_EQ(Surface().GetPixel(x, LineRect(pars_[2]).Top + 1), 0xFFFFFFu);

    // A band of at least 120 pixels, centred on the caret's line, reaches the lines around.
    Options().View.SpotlightH = 120;
    doc.SetCaret(pars_[1]->Index, 0, 0, 0);
    PaintAll();
    const gdi::TRect middle = LineRect(pars_[1]);
    // The line is widened by one pixel above and below, which leaves its centre where it was. A
    // band of 120 pixels reaches 60 to each side: 58 away is still white and 62 away is grey, with
    // two pixels left for rounding.
    const int32_t centre = (middle.Top - 1 + middle.Bottom + 1) / 2;
    EXPECT_EQ(Surface().GetPixel(x, centre - 58), 0xFFFFFFu);
    EXPECT_EQ(Surface().GetPixel(x, centre + 58), 0xFFFFFFu);
    EXPECT_EQ(Surface().GetPixel(x, centre - 62), Grey(170));
    EXPECT_EQ(Surface().GetPixel(x, centre + 62), Grey(170));
}

TEST_F(ViewPaint, SelectionMarkedSetAndInstancesTintInTheirPatterns) {
    // The middle line is marked as a locked selection.
    ThreeLines(doc.AddField(std::make_unique<TField>(fkLockedMark))->Handle());
    // The three kinds of mark lie on three different lines, so no tint falls on top of another and
    // each pattern can be read by itself.
    doc.Selection->SetSingle(pars_[0]->Index, 0, pars_[0]->Index, 3);
    doc.Instances = TCompoundFragment::Allocate();
    doc.Instances->SetSingle(pars_[2]->Index, 0, pars_[2]->Index, 2);
    // The second range starts where the first one ends, at 2, so together they cover all five
    // letters of "three".
    doc.Instances->Insert(1, {{pars_[2]->Index, 2}, {pars_[2]->Index, 5}});
    doc.InstanceState = -2;
    PaintAll();

    const gdi::TColorRef selection = PaletteColor(crSelection);
    // Moves a channel a third of the way to 255, but not below 208: 0 would give 85 and becomes
    // 208, while 240 gives 245.
    auto lighter = [](int c) { return std::max(208, c + (255 - c) / 3); };
    const gdi::TColorRef light =
        gdi::MakeRgb(static_cast<uint8_t>(lighter(gdi::RedOf(selection))),
                     static_cast<uint8_t>(lighter(gdi::GreenOf(selection))),
                     static_cast<uint8_t>(lighter(gdi::BlueOf(selection))));
    ASSERT_GE((gdi::RedOf(light) + gdi::GreenOf(light) + gdi::BlueOf(light)) / 3, 128)
        << "the lighter shade tints as a light colour: white paper takes it unchanged";
    // Which white pixels above the letters took which tint, by the diagonal they lie on.
    auto pattern = [&](const TPar* p, gdi::TColorRef tint) {
        const gdi::TRect line = LineRect(p);
        std::string shape;
        for (int32_t x = line.Left; x < line.Left + 12; ++x) {
            const gdi::TColorRef c = Surface().GetPixel(x, line.Top);
            shape += c == tint ? 'x' : (c == 0xFFFFFF ? '.' : '?');
        }
        // The phase of the first pixel on the diagonals, kept non-negative by the second modulo.
        // With Left + Top = 146 it is 2, so the stripe (phases 0 and 1) falls on pixels 4 and 5,
        // then 10 and 11. As 6 is even, the phase also keeps the parity that the checks need.
        const int32_t d = ((line.Left + line.Top) % 6 + 6) % 6; // scroll position is 0
        return std::make_pair(shape, d);
    };
    EXPECT_EQ(pattern(pars_[0], selection).first, std::string(12, 'x')) << "solid";
    const auto [stripes, d1] = pattern(pars_[1], light);
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_EQ(stripes[static_cast<size_t>(i)], (d1 + i) % 6 <= 1 ? 'x' : '.') << i;
    const auto [checks, d2] = pattern(pars_[2], light);
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_EQ(checks[static_cast<size_t>(i)], (d2 + i) % 2 == 1 ? 'x' : '.') << i;
}

TEST_F(ViewPaint, PaintsOnlyAsManyPagesAsTheViewShows) {
    for (int32_t i = 0; i < 12; ++i)
        Add(In(Times(), 24).Text("page").ParMark(), With({{paPageBreakBefore, i > 0 ? 1 : 0}}));
    // Nothing has been paginated yet. PaintView has to lay out the pages itself, and the client
    // size decides how many are visible.
    doc.ClientSize[0] = view_.Width;
    doc.ClientSize[1] = view_.Height;
    doc.PaintView(nullptr, nullptr);
    EXPECT_FALSE(doc.Pagination.Complete);
    EXPECT_EQ(static_cast<int32_t>(doc.Pages.size()), doc.GetLastVisiblePage() + 1);
    EXPECT_LT(doc.Pages.size(), 12u);

    // Scrolled further down than pagination has gone: the pages up to the view's last.
    doc.ScrollTo(0, 4 * (kPageHeight / 15 + 10));
    doc.PaintView(nullptr, nullptr);
    EXPECT_EQ(static_cast<int32_t>(doc.Pages.size()), doc.GetLastVisiblePage() + 1);
    EXPECT_LT(doc.Pages.size(), 12u);
    EXPECT_GT(InkIn({0, 0, view_.Width, view_.Height}), 0);
}

TEST_F(ViewPaint, PaintInsideAPaintDoesNothing) {
    ThreeLines();
    PaintAll();
    // Emptied after a full paint, so that whatever is logged next comes from the guarded call
    // alone.
    view_.Log.clear();
    doc.Paint.Painting = true;
    doc.PaintView(nullptr, nullptr);
    EXPECT_TRUE(view_.Log.empty());
    doc.Paint.Painting = false;
    // The same call with the flag off does log, which shows that the flag caused the silence
    // above.
    doc.PaintView(nullptr, nullptr);
    EXPECT_FALSE(view_.Log.empty());
}

// Runs a shell command and returns its standard output. If the pipe can't be opened the result is
// empty, and the exit status is not looked at, so a missing tool shows up as text that is not
// found. File names are put in single quotes by the callers and must not contain one.
std::string RunText(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// A page painted straight into a PDF canvas, pixels drawn as points, as printing does.
TEST_F(ViewPaint, PageGoesIntoAPdfWithItsText) {
    Add(In(Times(), 24).Text("Velmoran prints this line").ParMark());
    Add(In(Arial(), 20).Attr(cfUnderline, 1).Text("and this one").ParMark());
    doc.PaginateAll();
    const std::string file = std::string(VELMORAN_TEST_OUTPUT) + "/view-paint-page.pdf";
    std::filesystem::create_directories(VELMORAN_TEST_OUTPUT);
    const gdi::TRect page = doc.Pages.front()->PixelBounds;
    {
        // At 96 pixels and 72 points to the inch a pixel is 0.75 points. The 288 x 216 points
        // expected below are thus a page of 384 x 288 pixels. The block ends the canvas's life
        // before the tools read the file.
        auto pdf = gdi::TCanvas::CreatePdf(file, page.Width() * 0.75, page.Height() * 0.75);
        ASSERT_NE(pdf, nullptr);
        pdf->SetScale(0.75, 0.75);
        doc.Paint.DirectPaint = true;
        doc.Pages.front()->Paint(*pdf, 0, 0, nullptr);
        pdf->Finish();
    }
    const std::string text = RunText("pdftotext -layout '" + file + "' - 2>/dev/null");
    EXPECT_NE(text.find("Velmoran prints this line"), std::string::npos) << text;
    EXPECT_NE(text.find("and this one"), std::string::npos) << text;
    const std::string info = RunText("pdfinfo '" + file + "' 2>/dev/null");
    EXPECT_NE(info.find("288 x 216 pts"), std::string::npos) << info;
}

// The document's page colour fills the page in the view and on a printed page, under
// the text; the space between pages keeps its own colour.
TEST_F(ViewPaint, PageColourFillsThePageOnScreenAndInPrint) {
    const TPar* line = Add(In(Times(), 24).Text("coloured page").ParMark());
    // Red and blue differ, so a mix-up of the channels would show.
    constexpr gdi::TColorRef kPage = 0xCCEEFF;
    doc.Settings.PageColor = static_cast<int32_t>(kPage);
    doc.ClientSize[0] = view_.Width;
    doc.ClientSize[1] = view_.Height;
    PaintAll();
    const gdi::TRect page = doc.Pages.front()->PixelBounds;
    // PixelBounds lie on the view's whole surface; taking off the scroll position gives places in
    // the painted bitmap.
    const gdi::TRect at{page.Left - doc.ScrollPos[0], page.Top - doc.ScrollPos[1],
                        page.Right - doc.ScrollPos[0], page.Bottom - doc.ScrollPos[1]};
    EXPECT_EQ(Surface().GetPixel(at.Left + 5, at.Top + 5), kPage);
    EXPECT_EQ(Surface().GetPixel(at.Right - 5, at.Bottom - 5), kPage);
    EXPECT_NE(Surface().GetPixel(at.Right + 2, at.Top + 5), kPage);
    EXPECT_GT(Count(LineRect(line), Dark), 0);

    // The sheet is exactly one page large and the page is painted at 0,0, so its pixels are read
    // without any scroll offset.
    auto sheet = gdi::TCanvas::CreateImage(page.Width(), page.Height());
    ASSERT_NE(sheet, nullptr);
    doc.Paint.DirectPaint = true;
    doc.Pages.front()->Paint(*sheet, 0, 0, nullptr);
    EXPECT_EQ(sheet->GetPixel(3, 3), kPage);
    EXPECT_EQ(sheet->GetPixel(page.Width() - 3, page.Height() - 3), kPage);

    // Automatic: the page is the scheme's.
    doc.Paint.DirectPaint = false;
    doc.Settings.PageColor = AUTOMATIC_COLOR;
    PaintAll();
    EXPECT_EQ(Surface().GetPixel(at.Left + 5, at.Top + 5), 0xFFFFFFu);
}

} // namespace

TEST_F(ViewPaint, APaintRegionIsAllThatIsPaintedAndPresented) {
    ThreeLines();
    PaintAll();
    // The lower half of the view is to be painted again; the rest of the bitmap keeps what
    // it holds, here a colour no paint makes.
    const int32_t middle = view_.Height / 2;
    gdi::TCanvas& bitmap = *ServiceBitmap()->DC();
    // The marker colour goes in after the full paint, otherwise that paint would cover it.
    bitmap.FillRect({0, 0, view_.Width, view_.Height}, gdi::MakeRgb(1, 2, 3));
    view_.Log.clear();
    gdi::TRegion band;
    band.AddRect({0, middle, view_.Width, view_.Height});
    doc.Paint.PaintRegion = band;
    doc.PaintView(nullptr, nullptr);
    doc.Paint.PaintRegion.reset();
    std::vector<std::string> presents;
    // Other entries may stand in the log; only those that begin with "present" matter here. Their
    // numbers are left, top, right and bottom.
    for (const std::string& entry : view_.Log)
        if (entry.rfind("present", 0) == 0) presents.push_back(entry);
    EXPECT_EQ(presents, (std::vector<std::string>{"present 0," + std::to_string(middle) + "," +
                                                  std::to_string(view_.Width) + "," +
                                                  std::to_string(view_.Height)}));
    // The region's top row belongs to it: the row just above keeps the marker, and the row at
    // middle is painted.
    EXPECT_EQ(bitmap.GetPixel(5, middle - 1), gdi::MakeRgb(1, 2, 3));
    EXPECT_NE(bitmap.GetPixel(5, middle), gdi::MakeRgb(1, 2, 3));
}
