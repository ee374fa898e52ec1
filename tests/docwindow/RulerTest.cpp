// The rulers without a window: snapshots taken from laid-out documents, painting into an
// image checked at known pixels, the hit test and the arithmetic of every drag, and the
// release as one undo step.

#include "docwindow/Ruler.h"

#include "core/Settings.h"
#include "core/Units.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/Operation.h"
#include "platform/gdi/Canvas.h"
#include "tests/docwindow/LaidOutRtf.h"
#include "ui/ColorManager.h"
#include "ui/Tabs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vel {
namespace {

// What the ruler asked of its window.
struct TRecordingRulerHost : TRulerHost {
    void Repaint() override { ++Repaints; }
    void PlaySound(int32_t event) override { Sounds.push_back(event); }
    void ShowTip(const std::string& text, int32_t position, bool) override {
        // Only the latest tip is kept, so a test reads it directly after the move that should have
        // produced it.
        Tip = text;
        TipAt = position;
    }
    void ShowGuides(int32_t main, int32_t, int32_t) override { Guide = main; }
    // The undefined value stands for no guide and is also the starting value, so a check for it
    // shows a hidden guide only after one has been shown.
    void HideGuides() override { Guide = kRulerUndefined; }
    bool ExecuteCommand(int32_t id) override {
        Commands.push_back(id);
        return true;
    }
    // Parameters are recorded only here, while both command methods add to Commands. The two lists
    // can differ in length, so the same index need not belong to the same command.
    bool ExecuteCommandWithParam(int32_t id, const std::any& param) override {
        Commands.push_back(id);
        Params.push_back(param);
        return true;
    }
    void ShowWarning(const std::string& text) override { Warning = text; }
    int32_t Repaints = 0;
    std::vector<int32_t> Sounds, Commands;
    std::vector<std::any> Params;
    std::string Tip, Warning;
    int32_t TipAt = 0, Guide = kRulerUndefined;
};

constexpr int32_t kViewLeft = 24; // the vertical ruler's width
constexpr int32_t kPageLeft = 10; // the page's left edge in the view

// A letter page (8.5 x 11 in, 1 in margins) seen at a zoom.
TRulerSnapshot LetterSnapshot(int32_t zoom, int32_t unit) {
    TRulerSnapshot s;
    // Selection and caret formats start out equal, as for a single paragraph. A test that needs a
    // mixed selection changes one of them afterwards.
    s.SelectionFormat = s.CaretFormat = DefaultParFormat;
    s.SelectionFormat[paTabs] = s.CaretFormat[paTabs] = -1;
    s.PageSetup[psWidth] = 12240;
    s.PageSetup[psHeight] = 15840;
    s.PageSetup[psLeft] = s.PageSetup[psRight] = s.PageSetup[psTop] = s.PageSetup[psBottom] = 1440;
    s.PageSetup[psHeaderDistance] = s.PageSetup[psFooterDistance] = 720;
    s.PageSetup[psTextWidth] = 12240 - 2880;
    s.Zoom = zoom;
    // Integer arithmetic: 96 pixels per inch at 100 percent, and 38 at 40 percent. Positions in
    // twips are converted with this value.
    s.Resolution = 96 * zoom / 100;
    // The page's right and bottom edges are converted with RulerPix, so the resolution must be set
    // before this line. At 100 percent a twip is 1/15 pixel and the page is 816 by 1056 pixels.
    s.PageRect = {kPageLeft, 10, kPageLeft + RulerPix(s, 12240), 10 + RulerPix(s, 15840)};
    // The page rectangle counts from the view's left edge, so the horizontal ruler shows the page
    // 24 + 10 = 34 pixels from its own left. With the one-inch margin, the text starts at 130.
    s.ViewRect = {kViewLeft, 24, 800, 600};
    s.Unit = unit;
    s.DefaultTab = 720;
    s.SectionFormat[sfColumnCount] = 1;
    s.SectionFormat[sfEqualColumns] = 1;
    s.CaretColumn = -1;
    // Undefined pairs mean that the caret is in no table, so no cell boundaries are drawn.
    for (auto& pair : s.CellBoundaries)
        pair = {kRulerUndefined, kRulerUndefined};
    return s;
}

class RulerTest : public test::LaidOutRtfTest {
protected:
    void SetUp() override {
        // The user's palette as the program loads it at start.
        ColorManager()->ApplyScheme(TColorScheme());
        // The unit is a program-wide option that many tests change. It is saved here and put back
        // in TearDown so that the order of the tests does not matter.
        saved_ = Options().General.Measurements;
        // The kind of tab chosen by the button is shared by all rulers, so a test that changes it
        // would otherwise affect the next one.
        FTabType = 0;
    }
    void TearDown() override {
        Options().General.Measurements = saved_;
        test::LaidOutRtfTest::TearDown();
    }
    void ReadLaidOut(std::string_view rtf) {
        Read(rtf);
        // The flag is cleared before the layout and before any ruler is made, as the tests of
        // releases count the entries of the undo list.
        doc_->SetFlag(flHidden, false); // records undo steps as a shown document does
        Layout();
    }
    // A ruler over the document (read first), painted from the snapshot.
    TRuler& Painted(const TRulerSnapshot& s, bool vertical = false) {
        // Tests that use only a made-up snapshot need not read a document: a one-paragraph text is
        // loaded here, because the ruler is built over a document in any case.
        if (!doc_) ReadLaidOut(R"({\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}}\pard a\par})");
        SetMeasurementUnit(s.Unit);
        // Replaces the ruler of an earlier call and destroys it, so a reference returned before is
        // no longer valid. Tests that paint more than once take the new one or keep plain numbers.
        ruler_ = std::make_unique<TRuler>(*doc_, vertical, &host_);
        // The strip matches the ruler's 24 pixels. Its vertical form is 1100 high because a letter
        // page at 100 percent ends at 10 + 1056 = 1066.
        canvas_ = gdi::TCanvas::CreateImage(vertical ? 24 : 800, vertical ? 1100 : 24);
        ruler_->PaintSnapshot(s, *canvas_);
        return *ruler_;
    }
    TRuler& FromDocument(bool vertical = false) {
        TRulerSnapshot s;
        TakeRulerSnapshot(*doc_, {kViewLeft, 24, 800, 600}, s);
        return Painted(s, vertical);
    }
    gdi::TColorRef At(int32_t x, int32_t y) { return canvas_->GetPixel(x, y); }
    // Pixels of the rectangle that differ from the colour (the text band's by default).
    int32_t Ink(int32_t left, int32_t top, int32_t right, int32_t bottom,
                int32_t role = crRulerCore) {
        // Right and bottom are excluded: a window from x - 4 to x + 5 and from 5 to 18 covers 9
        // columns and 13 rows.
        int32_t n = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x)
                n += At(x, y) != Color(role) ? 1 : 0;
        return n;
    }
    static gdi::TColorRef Color(int32_t role) { return RulerColor(role, false); }
    int32_t TextLeft() const { return ruler_->Geometry.TextZone.Left; }

    int32_t saved_ = 0;
    TRecordingRulerHost host_;
    std::unique_ptr<TRuler> ruler_;
    std::unique_ptr<gdi::TCanvas> canvas_;
};

// The paragraphs count as 0 "before", 1 to 3 the cells, 4 the row's end and 5 "after"; the tests
// place the caret by these numbers. A \trgaph of 108 puts 108 twips on both sides of a cell edge.
constexpr std::string_view kThreeCells = R"({\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}}
\pard before\par
\trowd\trgaph108\cellx2880\cellx5760\cellx8640
\pard\intbl a\cell b\cell c\cell\row
\pard after\par})";

// ---------------------------------------------------------------------------------------
// Numbers and ticks

TEST_F(RulerTest, ScaleFollowsUnitAndZoom) {
    struct Case {
        int32_t Unit, Zoom, MajorStep, Subdivisions;
        int32_t NumberAt;   // twips after the zero point where a number stands
        int32_t NoNumberAt; // twips where only a tick stands (5 pixels: a half tick)
        int32_t TickAt;     // twips of a plain tick (2 pixels)
    };
    // MajorStep is in hundredths of the unit: 3600 is 36 points, or 720 twips. At 40 percent a
    // centimetre is 567 * 38 / 1440, just under 15 pixels, so the numbers go by twos. A value of
    // -1 skips the check.
    const Case cases[] = {
        {muCm, 100, 100, 4, 567, 284, 142},    // 1, 2, 3 with half centimetres
        {muCm, 40, 200, 2, 1134, 567, -1},     // 1 cm under 16 pixels: 2, 4, 6
        {muPoint, 100, 3600, 6, 720, -1, 360}, // 36, 72: no half tick at 18 pt
        {muInch, 100, 100, 8, 1440, 720, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "unit " << c.Unit << " zoom " << c.Zoom);
        TRulerSnapshot s = LetterSnapshot(c.Zoom, c.Unit);
        TRuler& r = Painted(s);
        EXPECT_EQ(r.Geometry.MajorStep, c.MajorStep);
        EXPECT_EQ(r.Geometry.Subdivisions, c.Subdivisions);
        const int32_t zero = TextLeft();
        const int32_t number = zero + RulerPix(s, c.NumberAt);
        // A half tick colours exactly five pixels of such a window, as checked below, so more than
        // five can only come from digits.
        EXPECT_GT(Ink(number - 4, 5, number + 5, 18), 5) << "a number's digits";
        if (c.NoNumberAt >= 0) {
            const int32_t x = zero + RulerPix(s, c.NoNumberAt);
            EXPECT_EQ(Ink(x - 4, 5, x + 5, 18), 5) << "a half tick and nothing else";
            EXPECT_EQ(At(x, 9), Color(crRulerText));
        }
        if (c.TickAt >= 0) {
            const int32_t x = zero + RulerPix(s, c.TickAt);
            // Rows 9 and 10 tell the ticks apart: a plain tick reaches row 10 but not row 9, while
            // the half tick is expected in row 9 as well.
            EXPECT_EQ(At(x, 10), Color(crRulerText));
            EXPECT_EQ(At(x, 9), Color(crRulerCore)) << "a plain tick is short";
        }
    }
}

TEST_F(RulerTest, NumbersRunBothWaysFromTheZeroPoint) {
    const TRulerSnapshot s = LetterSnapshot(100, muCm);
    Painted(s);
    // The left margin (1 in) holds "1" and "2" counted from the text's left edge.
    const int32_t oneBefore = TextLeft() - RulerPix(s, 567);
    EXPECT_GT(Ink(oneBefore - 4, 5, oneBefore + 5, 18) - Ink(oneBefore - 4, 5, oneBefore + 5, 6),
              5);
}

// ---------------------------------------------------------------------------------------
// Zones

TEST_F(RulerTest, MirrorMarginsShowTheOutsideMarginOnPagesOfOddIndex) {
    ReadLaidOut(R"({\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}}\margmirror\margl1440\margr2880
\pard one\par\pard\pagebb two\par})");
    // The second paragraph starts a new page, and the swap is seen only there. The assertions on
    // page count and caret page stop the test if the layout did not give that page.
    ASSERT_GE(doc_->Pages.size(), 2u);
    doc_->SetCaret(1, 0, -1, TDoc::cpClearSelection);
    ASSERT_EQ(doc_->Caret.Page, 1);
    TRuler& r = FromDocument();
    // The text sets left 1440 and right 2880. On page index 1 the two change places in the
    // snapshot, which is what the ruler then draws.
    EXPECT_EQ(r.Snapshot.PageSetup[psLeft], 2880);
    EXPECT_EQ(r.Snapshot.PageSetup[psRight], 1440);
    // 2000 twips from the page's edge is inside a margin of 2880 but beyond one of 1440, so this
    // one pixel shows margin on the second page and text on the first.
    const int32_t inside = r.Geometry.Band.Left + RulerPix(r.Snapshot, 2000);
    EXPECT_EQ(At(inside, 6), Color(crRulerMargin));
    EXPECT_EQ(r.HintText({inside, 6}), "Page outside margin (" + FormatMeasurement(2880) + ")");
    doc_->SetCaret(0, 0, -1, TDoc::cpClearSelection);
    // Builds a new ruler for the moved caret, which ends the life of r; only the pixel position
    // kept in inside is used after it.
    FromDocument();
    EXPECT_EQ(At(inside, 6), Color(crRulerCore)) << "the first page shows the inside margin";
}

TEST_F(RulerTest, DraftWrappedViewShowsNoMarginZones) {
    TRulerSnapshot s = LetterSnapshot(100, muCm);
    s.ViewMode = 2;
    s.DraftMargin = 135;
    s.DraftTextWidth = 6000;
    TRuler& r = Painted(s);
    // The band is the draft text with its margin on both sides: 135 + 6000 + 135 = 6270 twips, or
    // 418 pixels. The 9-pixel strip at its edge is painted as background and answers no hit.
    EXPECT_EQ(r.Geometry.Band.Width(), RulerPix(s, 2 * 135 + 6000));
    EXPECT_EQ(At(r.Geometry.Band.Left + 2, 10), Color(crRulerBackground));
    EXPECT_EQ(r.HitTest({r.Geometry.Band.Left + 2, 10}).Hit, rhNone);
    EXPECT_EQ(At(r.Geometry.TextZone.Left + 30, 6), Color(crRulerCore));
}

TEST_F(RulerTest, VerticalZones) {
    struct Case {
        const char* Name;
        bool Hide, Preview;
        uint8_t Story;
        int32_t TopTwips, BottomTwips; // the text zone's ends from the page top
    };
    // While a header is edited, the zone runs from the header distance to the body's top, 720 to
    // 1440. For the footer it runs from 14400 to 15120. In the preview row HideWhiteSpace is set
    // too, and the expected ends are those of the full page.
    const Case cases[] = {
        {"body", false, false, esBody, 1440, 15840 - 1440},
        {"header edited", false, false, esHeader, 720, 1440},
        {"footer edited", false, false, esFooter, 15840 - 1440, 15840 - 720},
        {"print preview keeps white space", true, true, esBody, 1440, 15840 - 1440},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRulerSnapshot s = LetterSnapshot(100, muCm);
        s.HideWhiteSpace = c.Hide;
        s.PrintPreview = c.Preview;
        s.EditedStory = c.Story;
        TRuler& r = Painted(s, true);
        const int32_t top = s.PageRect.Top;
        EXPECT_EQ(r.Geometry.TextZone.Top, top + RulerPix(s, c.TopTwips));
        EXPECT_EQ(r.Geometry.TextZone.Bottom, top + RulerPix(s, c.BottomTwips));
        const gdi::TColorRef margin = RulerColor(crRulerMargin, c.Preview);
        // Eight pixels outside the zone is still margin in every case, as the narrowest strip next
        // to it is 720 twips or 48 pixels.
        EXPECT_EQ(At(5, r.Geometry.TextZone.Top - 8), margin);
        EXPECT_EQ(At(5, r.Geometry.TextZone.Bottom + 8), margin);
        EXPECT_EQ(At(5, r.Geometry.TextZone.Top + 8), RulerColor(crRulerCore, c.Preview));
    }
}

TEST_F(RulerTest, HideWhiteSpaceRemovesTheVerticalMarginZones) {
    TRulerSnapshot s = LetterSnapshot(100, muCm);
    s.HideWhiteSpace = 1;
    // The page on screen is shorter when its white space is hidden, so the rectangle is shortened
    // to match before painting.
    s.PageRect.Bottom -= 100;
    TRuler& r = Painted(s, true);
    EXPECT_EQ(r.Geometry.TopZone.Height(), 0);
    EXPECT_EQ(r.Geometry.BottomZone.Height(), 0);
    // With no margin zones, the text zone starts 100 twips below the page's top instead of at the
    // top margin of 1440.
    EXPECT_EQ(r.Geometry.TextZone.Top, s.PageRect.Top + RulerPix(s, 100));
    EXPECT_EQ(At(1, r.Geometry.TextZone.Top + 4), Color(crRulerBackground));
    EXPECT_EQ(r.HitTest({12, r.Geometry.TextZone.Top + 4}).Hit, rhNone) << "nothing to drag";
}

// ---------------------------------------------------------------------------------------
// Tables

TEST_F(RulerTest, CellParagraphShowsItsBoundariesAndIndentsFromItsTextArea) {
    ReadLaidOut(kThreeCells);
    doc_->SetCaret(2, 0, -1, TDoc::cpClearSelection); // "b"
    TRuler& r = FromDocument();
    const TRulerSnapshot& s = r.Snapshot;
    // Three cells have four edges, counting the left one of the first cell, so pairs 0 to 3 are
    // filled and the fifth stays undefined.
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_NE(s.CellBoundaries[static_cast<size_t>(k)][0], kRulerUndefined) << k;
    EXPECT_EQ(s.CellBoundaries[4][0], kRulerUndefined);
    // Each pair spans the paddings between two cells' text areas, from the text's left edge.
    EXPECT_EQ(s.CellBoundaries[1][0], 2880 - 108);
    // The edge at 2880 gives the pair 2772 and 2988: where the text of "a" must end and where the
    // text of "b" starts.
    EXPECT_EQ(s.CellBoundaries[1][1], 2880 + 108);
    EXPECT_EQ(s.CellTextLeft, 2880 + 108);
    // Measured from the right edge of the text. The file sets no margins, so the RTF default of
    // 1800 applies: the text is 8640 wide, "b" ends at 5760 - 108 = 5652, and 2988 remain.
    EXPECT_EQ(s.CellTextRight, 12240 - 2 * 1800 - (5760 - 108));
    EXPECT_EQ(r.Geometry.CellRectCount, 4);
    const gdi::TRect block = r.Geometry.CellRects[2];
    EXPECT_EQ(At((block.Left + block.Right) / 2, 10), Color(crRulerMargin));
    EXPECT_EQ(r.HitTest({(block.Left + block.Right) / 2, 10}).Hit, rhCellBoundary);
    // In a cell the indent markers count from the cell's text area, so the first-line marker is
    // looked for at 2988 twips and not at the page's text edge.
    const int32_t marker = TextLeft() + RulerPix(s, s.CellTextLeft);
    EXPECT_EQ(r.HitTest({marker, RulerMetrics().FirstLineTop + 2}).Hit, rhFirstIndent);
    r.DoubleClick({(block.Left + block.Right) / 2, 10});
    EXPECT_EQ(host_.Commands.back(), TablePropertiesCommand);
}

TEST_F(RulerTest, RowEndShowsNoMarkers) {
    ReadLaidOut(kThreeCells);
    doc_->SetCaret(4, 0, -1, TDoc::cpClearSelection);
    ASSERT_TRUE(doc_->IsAtTableRowEnd());
    TRuler& r = FromDocument();
    EXPECT_EQ(r.Snapshot.CellTextLeft, 0);
    EXPECT_EQ(r.Geometry.CellRectCount, 4);
    // The second value of pair 0 is the left edge of the text in "a", where the marker would stand
    // if the caret were in that cell.
    const int32_t marker = TextLeft() + RulerPix(r.Snapshot, r.Snapshot.CellBoundaries[0][1]);
    const TRulerMetrics& m = RulerMetrics();
    EXPECT_NE(r.HitTest({marker, m.FirstLineTop + 2}).Hit, rhFirstIndent);
    // Counts pixels that differ from the background instead of the band's colour, because the rows
    // above the band are compared.
    EXPECT_EQ(Ink(TextLeft() + 2, 0, TextLeft() + 200, m.BandOffset, crRulerBackground), 0)
        << "no first-line marker above the band";
}

TEST_F(RulerTest, RowOfSixtyThreeCellsFillsEveryPair) {
    std::string rtf = R"({\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}}\trowd\trgaph20)";
    // Cell edges at every 140 twips, the last at 8820. Sixty-three cells have 64 edges, so the
    // loop over the pairs below must find none left undefined.
    for (int32_t k = 1; k <= 63; ++k)
        rtf += "\\cellx" + std::to_string(k * 140);
    rtf += "\\pard\\intbl ";
    for (int32_t k = 0; k < 63; ++k)
        rtf += "x\\cell ";
    rtf += "\\row\\pard after\\par}";
    ReadLaidOut(rtf);
    // The text begins with the table, so paragraph 0 is already its first cell.
    doc_->SetCaret(0, 0, -1, TDoc::cpClearSelection);
    TRuler& r = FromDocument();
    for (const auto& pair : r.Snapshot.CellBoundaries)
        EXPECT_NE(pair[0], kRulerUndefined);
    EXPECT_EQ(r.Geometry.CellRectCount, 64);
}

// ---------------------------------------------------------------------------------------
// Indent markers and tab stops

TEST_F(RulerTest, MixedIndentsAreGreyedAndPlacedByTheCaretParagraph) {
    TRulerSnapshot s = LetterSnapshot(100, muInch);
    s.CaretFormat[paLeftIndent] = 1440;
    // Undefined in the selection's format means that the selected paragraphs differ. The marker
    // then takes its place from the caret paragraph, here 1440, and shows the doubt by its grey
    // colour and longer hint.
    s.SelectionFormat[paLeftIndent] = kRulerUndefined;
    TRuler& r = Painted(s);
    const int32_t centre = TextLeft() + RulerPix(s, 1440);
    const TRulerMetrics& m = RulerMetrics();
    EXPECT_EQ(r.HitTest({centre, m.BandEnd + 2}).Hit, rhLeftIndent);
    EXPECT_EQ(At(centre - m.MarkerWidth / 2, m.BandEnd + 2), Color(crRulerGrayedTab));
    EXPECT_EQ(r.HintText({centre, m.BandEnd + 2}),
              "Left indent (1\") (selected paragraphs have not the same value of left indent "
              "each)");
}

TEST_F(RulerTest, TabGlyphsStandOnTheirAnchor) {
    TTabTable table;
    table.AddTab(PackTabStop(1440, taCenter, 0));
    table.AddTab(PackTabStop(2880, taBar, 0));
    TRulerSnapshot s = LetterSnapshot(100, muInch);
    s.SelectionFormat[paTabs] = s.CaretFormat[paTabs] = TabManager()->RegisterTable(table);
    TRuler& r = Painted(s);
    const int32_t bottom = r.Geometry.TextZone.Bottom;
    const int32_t centre = TextLeft() + RulerPix(s, 1440);
    // The three pixels checked draw the glyph's outline: colour on the stop at its stem and three
    // pixels to the left at the foot, but band colour three pixels to the left higher up.
    EXPECT_EQ(At(centre, bottom - 4), Color(crRulerTab)) << "the centre tab's stem";
    EXPECT_EQ(At(centre - 3, bottom - 1), Color(crRulerTab)) << "its foot";
    EXPECT_EQ(At(centre - 3, bottom - 4), Color(crRulerCore));
    const TRulerHitInfo hit = r.HitTest({centre, bottom - 2});
    EXPECT_EQ(hit.Hit, rhTabStop);
    EXPECT_EQ(hit.Tab, 0);
    // Default tab marks start after the last stop.
    const int32_t before = TextLeft() + RulerPix(s, 720);
    // Default stops come every 720 twips, and the last set stop is at 2880. The mark at 720 is
    // therefore left out, and 3600 is the first one to be drawn.
    const int32_t after = TextLeft() + RulerPix(s, 3600);
    EXPECT_NE(At(before, bottom + 1), Color(crRulerText));
    EXPECT_EQ(At(after, bottom + 1), Color(crRulerText));
}

// The Tabs command takes its own record: a bare number would be refused and nothing open.
TEST_F(RulerTest, DoubleClickOnATabStopOpensTabsOnThatStop) {
    TTabTable table;
    table.AddTab(PackTabStop(1440, taLeft, 0));
    table.AddTab(PackTabStop(2880, taLeft, 0));
    TRulerSnapshot s = LetterSnapshot(100, muInch);
    s.SelectionFormat[paTabs] = s.CaretFormat[paTabs] = TabManager()->RegisterTable(table);
    TRuler& r = Painted(s);
    r.DoubleClick({TextLeft() + RulerPix(s, 2880) + 1, r.Geometry.TextZone.Bottom - 2});
    // Stops here if the command was not sent exactly once, as the last parameter is read next and
    // the list would be empty.
    ASSERT_EQ(host_.Commands, std::vector<int32_t>{TabsDialogCommand});
    // The pointer form of any_cast gives null for another type instead of throwing, so a wrong
    // record fails at the next line.
    const auto* param = std::any_cast<TTabParam>(&host_.Params.back());
    ASSERT_NE(param, nullptr);
    // The record carries the stop's index in the table, not its position in twips: 1 is the stop
    // at 2880.
    EXPECT_EQ(param->Position, 1);
}

TEST_F(RulerTest, TabButtonStepsThroughFiveTypes) {
    TRuler& r = Painted(LetterSnapshot(100, muCm));
    // SetUp leaves the type at 0, so the presses give 1, 2, 3, 4 and then 0 again. The point (10,
    // 10) lies in the corner left of the view, where the button is.
    for (int32_t k = 1; k <= 5; ++k) {
        r.LButtonDown({10, 10}, false);
        EXPECT_EQ(FTabType, k % 5);
    }
    EXPECT_EQ(host_.Sounds, std::vector<int32_t>(5, seRulerTabSwitch));
    EXPECT_EQ(r.HintText({10, 10}), "Tab selector switch");
}

// ---------------------------------------------------------------------------------------
// Hit test and drags

TEST_F(RulerTest, HitTestFindsEachPart) {
    TRulerSnapshot s = LetterSnapshot(100, muInch);
    TRuler& r = Painted(s);
    const TRulerGeometry& g = r.Geometry;
    const TRulerMetrics& m = RulerMetrics();
    // The three markers at the left of the text share one x and differ only in y: above the band,
    // just inside its lower end and just below it. In the band itself y matters too, since row 10
    // gives rhTextBand and row 21 gives rhTextColumn.
    struct Case {
        gdi::TPoint At;
        TRulerHit Hit;
    } cases[] = {
        {{g.Band.Left + 10, 10}, rhLeftMarginZone},
        {{g.TextZone.Left - 1, 10}, rhLeftMarginEdge},
        {{g.TextZone.Left + 200, 10}, rhTextBand},
        {{g.TextZone.Left + 200, 21}, rhTextColumn},
        {{g.TextZone.Right, 10}, rhRightMarginEdge},
        {{g.Band.Right - 10, 10}, rhRightMarginZone},
        {{g.TextZone.Left, m.FirstLineTop + 1}, rhFirstIndent},
        {{g.TextZone.Left, m.BandEnd - 2}, rhHangingIndent},
        {{g.TextZone.Left, m.BandEnd + 2}, rhLeftIndent},
        {{g.TextZone.Right, m.BandEnd - 2}, rhRightIndent},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.HitTest(c.At).Hit, c.Hit) << c.At.X << "," << c.At.Y;
}

TEST_F(RulerTest, MarginDragSnapsUnlessAltAndStopsAtItsLimits) {
    Options().General.Measurements = muInch; // grid of 1/16 in = 90 twips
    TRulerSnapshot s = LetterSnapshot(100, muInch);
    struct Case {
        int32_t Pointer; // ruler x
        bool Alt;
        int32_t Margin;
    };
    // The page's left edge in ruler coordinates, 34. At 15 twips per pixel, page + 110 asks for
    // 1650, and the nearest multiple of 90 is 1620.
    const int32_t page = s.ViewRect.Left + s.PageRect.Left;
    const Case cases[] = {
        {page + 110, false, 1620},                // 1650 twips, on the 1/16 in grid
        {page + 110, true, 1650},                 // Alt: unsnapped
        {page + 100, false, 1440},                // near its start the margin stays
        {page - 30, false, 0},                    // past the page edge
        {page + 1000, false, 12240 - 1440 - 180}, // 180 twips of text remain
    };
    for (const Case& c : cases) {
        // A drag writes into the ruler's own snapshot, so each case paints again from s, which is
        // left as it was, with a margin of 1440.
        TRuler& r = Painted(s);
        const int32_t edge = r.Geometry.TextZone.Left - 1;
        r.LButtonDown({edge, 10}, false);
        ASSERT_EQ(r.Mode.Kind, rdMargin);
        // The press was one pixel left of the text's edge, so the target is shifted by the same
        // pixel and the margin comes out as the distance from the page to c.Pointer. At page + 100
        // this is 1500, only 60 from the start, and the margin stays at 1440 rather than going to
        // a grid line.
        r.MouseMove({c.Pointer - 1, 10}, c.Alt);
        EXPECT_EQ(r.Mode.MarginValue, c.Margin) << c.Pointer << (c.Alt ? " alt" : "");
        EXPECT_EQ(r.Snapshot.PageSetup[psLeft], c.Margin);
        EXPECT_EQ(host_.Tip, FormatMeasurement(c.Margin));
    }
}

TEST_F(RulerTest, FooterEditingDragsTheBottomMarginNeverBelowTheFooter) {
    Options().General.Measurements = muInch;
    TRulerSnapshot s = LetterSnapshot(100, muInch);
    s.EditedStory = esFooter; // footer distance 720, bottom margin 1440
    TRuler& r = Painted(s, true);
    // While the footer is edited, the upper end of its zone is the bottom margin's edge. The hit
    // keeps the name of a top margin edge, but the value dragged is the bottom margin.
    const int32_t edge = r.Geometry.TextZone.Top - 1;
    ASSERT_EQ(r.HitTest({12, edge}).Hit, rhTopMarginEdge);
    r.LButtonDown({12, edge}, false);
    ASSERT_EQ(r.Mode.MarginStart, 1440);
    // Moving down makes the bottom margin smaller: 1440 - 720 = 720, which is the footer distance.
    // The next move asks for 1440 - 1200 = 240 and has to stop at 720.
    r.MouseMove({12, edge + RulerPix(s, 720)}, false);
    EXPECT_EQ(r.Snapshot.PageSetup[psBottom], 720) << "down to the footer distance";
    r.MouseMove({12, edge + RulerPix(s, 1200)}, false);
    EXPECT_EQ(r.Snapshot.PageSetup[psBottom], 720) << "and no further";
    EXPECT_EQ(r.HintText({12, r.Geometry.TopZone.Top + 5}), "") << "no top margin to show";
}

TEST_F(RulerTest, IndentDrags) {
    Options().General.Measurements = muInch;
    TRulerSnapshot s = LetterSnapshot(100, muInch);
    s.SelectionFormat[paLeftIndent] = s.CaretFormat[paLeftIndent] = 720;
    s.SelectionFormat[paFirstIndent] = s.CaretFormat[paFirstIndent] = 360;
    s.SelectionFormat[paRightIndent] = s.CaretFormat[paRightIndent] = 0;
    const int32_t W = 12240 - 2880;
    struct Case {
        const char* Name;
        int32_t Marker, ToTwips; // pointer target from the text's left edge
        int32_t First, Left, Right;
    };
    // The first line starts at 720 + 360 = 1080. Moving the hanging marker to 1440 keeps it there,
    // so the first indent becomes 1080 - 1440 = -360. The first line can go left to -1440, the
    // page's edge, hence -2160. The limits on the right keep 180 twips of text: W - 180 - 360 for
    // the left indent, W - 1080 - 180 for the right one.
    const Case cases[] = {
        {"hanging keeps the first line", 1, 1440, -360, 1440, 0},
        {"left box moves both", 2, 1440, 360, 1440, 0},
        {"first line alone", 0, 1800, 1080, 720, 0},
        {"first line stops before the page edge", 0, -3000, -2160, 720, 0},
        {"left indent keeps text before the right one", 2, W, 360, W - 180 - 360, 0},
        {"right indent keeps text after the first line", 3, 0, 360, 720, W - 1080 - 180},
    };
    const TRulerMetrics& m = RulerMetrics();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRuler& r = Painted(s);
        // Indexed by marker number: first line, hanging, left, right. The hanging and right
        // markers share a height and differ in x only.
        const int32_t y[] = {m.FirstLineTop + 1, m.BandEnd - 2, m.BandEnd + 2, m.BandEnd - 2};
        // The press has to meet the marker where the snapshot puts it: the first line at 1080
        // twips, the right one at the text's end, the other two at 720.
        const int32_t from = c.Marker == 0   ? TextLeft() + RulerPix(s, 1080)
                             : c.Marker == 3 ? r.Geometry.TextZone.Right
                                             : TextLeft() + RulerPix(s, 720);
        r.LButtonDown({from, y[c.Marker]}, false);
        ASSERT_EQ(r.Mode.Kind, rdIndent);
        ASSERT_EQ(r.Mode.Marker, c.Marker);
        r.MouseMove({TextLeft() + RulerPix(s, c.ToTwips), y[c.Marker]}, false);
        EXPECT_EQ(r.Mode.DraggedFormat[paFirstIndent], c.First);
        EXPECT_EQ(r.Mode.DraggedFormat[paLeftIndent], c.Left);
        EXPECT_EQ(r.Mode.DraggedFormat[paRightIndent], c.Right);
    }
}

TEST_F(RulerTest, ClickAddsASnappedStopOnlyInsideTheColumn) {
    Options().General.Measurements = muInch;
    ReadLaidOut(R"({\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}}\cols2\colsx720
\pard one\par})");
    doc_->SetCaret(0, 0, -1, TDoc::cpClearSelection);
    TRuler& r = FromDocument();
    ASSERT_EQ(r.Snapshot.CaretColumn, 0);
    int32_t L = 0, R = 0, W = 0;
    r.GetColumnOffsets(L, R, W);
    const size_t undo = doc_->UndoList.size();
    FTabType = taCenter;
    // One pixel is 15 twips, which the grid of 90 rounds to 0, and no stop is set there. This
    // press and the next one must leave the undo list as it was.
    r.LButtonDown({TextLeft() + 1, 10}, false);                            // snaps to 0
    r.LButtonDown({TextLeft() + RulerPix(r.Snapshot, W) + 20, 10}, false); // the next column
    EXPECT_EQ(doc_->UndoList.size(), undo);
    r.LButtonDown({TextLeft() + RulerPix(r.Snapshot, 1450), 10}, false);
    ASSERT_EQ(doc_->UndoList.size(), undo + 1);
    // Read from the document's paragraph and not from the ruler, to show that the click changed
    // the model. The format holds only a number by which the table is looked up.
    const TTabTable* table = TabManager()->Table(doc_->GetParagraph(0)->Format[paTabs]);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->Count(), 1);
    // The press at 1450 twips is 10 away from 1440, a multiple of 90, and is stored there with the
    // alignment chosen in FTabType.
    EXPECT_EQ(TabPosition((*table)[0]), 1440);
    EXPECT_EQ(TabAlignment((*table)[0]), taCenter);
    EXPECT_EQ(host_.Sounds.back(), seRulerPlaceTabStop);
}

TEST_F(RulerTest, HoverPreviewsTheNewStopWhereThereIsNone) {
    Options().General.Measurements = muInch;
    TTabTable table;
    table.AddTab(PackTabStop(2880, taLeft, 0));
    TRulerSnapshot s = LetterSnapshot(100, muInch);
    s.SelectionFormat[paTabs] = s.CaretFormat[paTabs] = TabManager()->RegisterTable(table);
    TRuler& r = Painted(s);
    r.Hover({TextLeft() + RulerPix(s, 1445), 8});
    ASSERT_TRUE(r.PreviewShown);
    // 1445 twips is pixel 96 from the text's edge, which is 1440 again, a point on the grid.
    EXPECT_EQ(r.PreviewPosition, 1440);
    EXPECT_EQ(r.HintText({TextLeft() + RulerPix(s, 1445), 8}), "Add new tab position: 1\"");
    r.Hover({TextLeft() + RulerPix(s, 2880), 8});
    EXPECT_FALSE(r.PreviewShown) << "a stop stands there already";
    // Brings the preview back after the stop at 2880 has hidden it. Without this hover, the check
    // after MouseLeave would already hold before the call.
    r.Hover({TextLeft() + RulerPix(s, 1445), 8});
    r.MouseLeave();
    EXPECT_FALSE(r.PreviewShown);
}

TEST_F(RulerTest, FullTabTableRefusesAStop) {
    TTabTable table;
    // Fills the table to its limit, so a single further stop is one too many. The press must give
    // the warning and leave the undo list untouched.
    for (int32_t k = 1; k <= kMaxTabStops; ++k)
        table.AddTab(PackTabStop(k * 100, taLeft, 0));
    TRulerSnapshot s = LetterSnapshot(100, muInch);
    s.SelectionFormat[paTabs] = s.CaretFormat[paTabs] = TabManager()->RegisterTable(table);
    TRuler& r = Painted(s);
    const size_t undo = doc_->UndoList.size();
    r.LButtonDown({TextLeft() + 300, 8}, false);
    EXPECT_EQ(host_.Warning, "The Number of Tab Positions in a Tab Table cannot exceed 50.");
    EXPECT_EQ(doc_->UndoList.size(), undo);
}

TEST_F(RulerTest, TabDragNeverLandsOnAnotherStopAndLeavesToBeRemoved) {
    Options().General.Measurements = muInch;
    TTabTable table;
    table.AddTab(PackTabStop(1440, taLeft, 0));
    table.AddTab(PackTabStop(2880, taLeft, 0));
    TRulerSnapshot s = LetterSnapshot(100, muInch);
    s.SelectionFormat[paTabs] = s.CaretFormat[paTabs] = TabManager()->RegisterTable(table);
    TRuler& r = Painted(s);
    const int32_t y = r.Geometry.TextZone.Bottom - 2;
    r.LButtonDown({TextLeft() + RulerPix(s, 1440) + 1, y}, false);
    ASSERT_EQ(r.Mode.Kind, rdTab);
    // The marker is grabbed one pixel beside its stop. Adding GrabOffset lets the calls below name
    // the stop's position instead of the pointer's.
    auto to = [&](int32_t twips, int32_t yy) {
        r.MouseMove({TextLeft() + RulerPix(s, twips) + r.Mode.GrabOffset, yy}, false);
    };
    to(2160, y);
    EXPECT_EQ(r.Mode.TabPosition, 2160);
    // 2880 belongs to the second stop, so the dragged one keeps 2160, the last position that was
    // free.
    to(2880, y);
    EXPECT_EQ(r.Mode.TabPosition, 2160) << "stays at its last free position";
    // Row 40 is below the 24 pixels of the ruler. Leaving it marks the stop for removal and hides
    // the guide, but nothing is final until the release, so coming back at 2340 clears the mark.
    to(2160, 40);
    EXPECT_TRUE(r.Mode.TabRemoved) << "dragged below the ruler";
    EXPECT_EQ(host_.Guide, kRulerUndefined);
    to(2340, y);
    EXPECT_FALSE(r.Mode.TabRemoved) << "back in the area";
    EXPECT_EQ(r.Mode.TabPosition, 2340);
}

TEST_F(RulerTest, EqualColumnSpacingKeepsEveryColumnWide) {
    Options().General.Measurements = muCm;
    TRulerSnapshot s = LetterSnapshot(100, muCm);
    s.SectionFormat[sfColumnCount] = 3;
    s.SectionFormat[sfColumnGap] = 720;
    s.CaretColumn = 0;
    TRuler& r = Painted(s);
    int32_t geo[5] = {};
    GetColumnGeometry(s.SectionFormat, s.PageSetup, 0, geo);
    // The right end of the first gap. Three columns with two gaps of 720 in 9360 twips are 2640
    // wide each, and dragging this edge widens both gaps together.
    const int32_t gapEnd = TextLeft() + RulerPix(s, geo[clX] + geo[clWidth] + geo[clGap]);
    const TRulerHitInfo hit = r.HitTest({gapEnd - 1, 10});
    ASSERT_EQ(hit.Hit, rhGapRightEdge);
    r.LButtonDown({gapEnd - 1, 10}, false);
    // Far past the text's end, so the limit decides and not the pointer: the three columns share
    // what two gaps leave of 9360.
    r.MouseMove({r.Geometry.TextZone.Right + 200, 10}, false);
    const int32_t spacing = r.Snapshot.SectionFormat[sfColumnGap];
    EXPECT_GT(spacing, 720);
    EXPECT_GE((9360 - 2 * spacing) / 3, kRulerMinColumnWidth);
    // The spacing moves on the grid of half a subdivision.
    EXPECT_EQ(spacing % RulerGridTwips(muCm), 0);
}

TEST_F(RulerTest, ColumnMoveKeepsBothColumnsWide) {
    Options().General.Measurements = muInch;
    TRulerSnapshot s = LetterSnapshot(100, muInch);
    s.SectionFormat[sfColumnCount] = 2;
    s.SectionFormat[sfEqualColumns] = 0;
    s.SectionFormat.Column(0, clWidth) = 4000;
    s.SectionFormat.Column(0, clGap) = 720;
    s.SectionFormat.Column(1, clWidth) = 4640;
    s.CaretColumn = 0;
    TRuler& r = Painted(s);
    // The middle of the gap, 4000 + 360 twips, is its grip. The two widths and the gap add up to
    // the text width of 9360.
    const int32_t centre = TextLeft() + RulerPix(s, 4000 + 360);
    ASSERT_EQ(r.HitTest({centre, 10}).Hit, rhGapGrip);
    r.LButtonDown({centre, 10}, false);
    r.MouseMove({r.Geometry.TextZone.Right + 300, 10}, false);
    // Moving the gap shares 8640 twips between the two columns, so one grows by what the other
    // loses. At the limit they are 7920 and 720, and the gap of 720 in the tip is unchanged.
    // Dragging to the left end stops at the same least width for the first column.
    EXPECT_EQ(r.Mode.WidthValue, 4000 + 4640 - kRulerMinColumnWidth);
    EXPECT_EQ(r.Mode.NextWidthValue, kRulerMinColumnWidth);
    EXPECT_EQ(host_.Tip, FormatMeasurement(7920) + "     " + FormatMeasurement(720));
    r.MouseMove({0, 10}, false);
    EXPECT_EQ(r.Mode.WidthValue, kRulerMinColumnWidth);
}

// ---------------------------------------------------------------------------------------
// Releases and double clicks

TEST_F(RulerTest, IndentReleaseIsOneUndoStepAndNoneWhenUnchanged) {
    Options().General.Measurements = muInch;
    ReadLaidOut(R"({\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}}\pard one\par\pard two\par})");
    doc_->SetCaret(0, 0, -1, TDoc::cpClearSelection);
    TRuler& r = FromDocument();
    const TRulerMetrics& m = RulerMetrics();
    const size_t undo = doc_->UndoList.size();
    // A press and release without a move in between. The format is unchanged, so no step may enter
    // the undo list, though the drag itself has to end.
    r.LButtonDown({TextLeft(), m.BandEnd + 2}, false);
    r.LButtonUp();
    EXPECT_EQ(doc_->UndoList.size(), undo) << "a click on the marker changes nothing";
    EXPECT_EQ(r.Mode.Kind, rdNone);
    r.LButtonDown({TextLeft(), m.BandEnd + 2}, false);
    // The move changes only the ruler's picture of the indent; the release writes it to the
    // document. 720 is a multiple of 90, so snapping does not alter it.
    r.MouseMove({TextLeft() + RulerPix(r.Snapshot, 720), m.BandEnd + 2}, false);
    r.LButtonUp();
    ASSERT_EQ(doc_->UndoList.size(), undo + 1);
    EXPECT_EQ(doc_->GetParagraph(0)->Format[paLeftIndent], 720);
    // The caret is in the first paragraph with nothing selected, so the second must keep its
    // indent.
    EXPECT_EQ(doc_->GetParagraph(1)->Format[paLeftIndent], 0);
    EXPECT_EQ(r.Mode.Kind, rdNone);
    EXPECT_EQ(r.Snapshot.CaretFormat[paLeftIndent], 720) << "the ruler shows the document again";
}

TEST_F(RulerTest, MarginReleaseChangesTheSectionInOneStep) {
    Options().General.Measurements = muInch;
    ReadLaidOut(R"({\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}}\margl1440\pard one\par})");
    TRuler& r = FromDocument();
    const size_t undo = doc_->UndoList.size();
    r.LButtonDown({TextLeft() - 1, 10}, false);
    // Forty-eight pixels to the right are 720 twips, which brings the margin from 1440 to 2160,
    // eighteen sixteenths and six more of an inch on the grid.
    r.MouseMove({TextLeft() - 1 + RulerPix(r.Snapshot, 720), 10}, false);
    r.LButtonUp();
    ASSERT_EQ(doc_->UndoList.size(), undo + 1);
    EXPECT_EQ(doc_->Sections.front()->PageSetup[psLeft], 2160);
    // One undo has to restore the old margin completely, which shows that the release was recorded
    // as a single step.
    doc_->Undo(false);
    EXPECT_EQ(doc_->Sections.front()->PageSetup[psLeft], 1440);
}

TEST_F(RulerTest, DoubleClicksRunTheirCommands) {
    TRulerSnapshot s = LetterSnapshot(100, muInch);
    s.SectionFormat[sfColumnCount] = 2;
    s.SectionFormat[sfColumnGap] = 720;
    s.CaretColumn = 0;
    TRuler& r = Painted(s);
    const TRulerMetrics& m = RulerMetrics();
    int32_t geo[5] = {};
    GetColumnGeometry(s.SectionFormat, s.PageSetup, 0, geo);
    // The middle of the gap between the two columns: the first is (9360 - 720) / 2 = 4320 wide,
    // and 360 is half the gap.
    const int32_t gap = TextLeft() + RulerPix(s, geo[clWidth] + 360);
    // The clicks run in the order of the list compared below: the band, the left indent marker,
    // the gap and the left margin.
    r.DoubleClick({TextLeft() + 30, 10});
    r.DoubleClick({TextLeft(), m.BandEnd + 2});
    r.DoubleClick({gap, 10});
    r.DoubleClick({r.Geometry.Band.Left + 5, 10});
    EXPECT_EQ(host_.Commands, (std::vector<int32_t>{TabsDialogCommand, ParagraphCommand,
                                                    ColumnsCommand, PageSettingsCommand}));
    // From here r refers to a ruler that no longer exists. The host is the same one, so the new
    // command is added after the four before it.
    TRuler& vertical = Painted(s, true);
    vertical.DoubleClick({12, 300});
    EXPECT_EQ(host_.Commands.back(), PageSettingsCommand);
}

} // namespace
} // namespace vel
