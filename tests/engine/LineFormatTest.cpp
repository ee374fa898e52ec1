#include "engine/layout/Line.h"

#include "engine/layout/Box.h"
#include "engine/layout/LineFormats.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/DocObject.h"
#include "engine/model/Field.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/Section.h"
#include "tests/engine/LayoutFixture.h"
#include "ui/FontManager.h"
#include "ui/Kerning.h"
#include "ui/MessageBox.h"
#include "ui/Tabs.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace vel;
using test::RunBuilder;

// Widths of the pinned Times New Roman twin at 12 points in layout units (eighths of a pixel
// at 96 dpi: a 16-pixel em is 128): n 64, space 32, hyphen 43, a 57, A 92, V 92, pilcrow 58.
// Widths in twips that are multiples of 15 convert exactly: 15 twips = 8 layout units.

namespace {

class LineFormat : public test::LayoutTest {
protected:
    // Times New Roman at 12 points; the text and a paragraph mark.
    TPar* AddText(std::string_view text, const TParFormat& format = DefaultParFormat) {
        return Add(In(Times()).Text(text).ParMark(), format);
    }
    static TParFormat WithTabs(std::initializer_list<int32_t> stops) {
        TTabTable table;
        for (int32_t stop : stops)
            table.AddTab(stop);
        TParFormat format = DefaultParFormat;
        format[paTabs] = TabManager()->RegisterTable(table);
        return format;
    }
};

constexpr int32_t Layout(int32_t twips) {
    return twips * 8 / 15;
}

} // namespace

TEST_F(LineFormat, BreaksAtSpacesAndHyphensWithSpacesHangingOverTheMargin) {
    const struct {
        const char* Name;
        std::string_view Text;
        int32_t Width; // twips
        std::vector<std::string> Lines;
    } cases[] = {
        // "nnn nnn " is 448 wide; the next n would end at 512.
        {"at the last space", "nnn nnn nnn", 900, {"nnn nnn ", "nnn\x02"}},
        // Spaces beyond the margin stay on the line; the word after them starts the next.
        {"hanging spaces", "nnn nnn    nnn", 810, {"nnn nnn    ", "nnn\x02"}},
        // "nnn-" is 235; "nnn-nnn" would end at 427 beyond 400.
        {"after a hyphen", "nnn-nnnnn", 750, {"nnn-", "nnnnn\x02"}},
        // A word wider than the line breaks at its last character that fits.
        {"over-long word", "nn nnnnnnnnnn nn", 750, {"nn ", "nnnnnn", "nnnn ", "nn\x02"}},
        // The paragraph mark never moves to a line of its own.
        {"mark beyond the margin", "nnnnnn", 720, {"nnnnnn\x02"}},
        // Every line takes at least one character.
        {"narrower than a character", "nn", 45, {"n", "n\x02"}},
        {"zero width", "nn", 0, {"n", "n\x02"}},
        {"negative width", "nn", -1440, {"n", "n\x02"}},
    };
    for (const auto& c : cases) {
        TPar* p = AddText(c.Text);
        EXPECT_EQ(Break(p, c.Width), c.Lines) << c.Name;
        EXPECT_TRUE(p->HasFlag(pfLinesValid)) << c.Name;
    }
}

TEST_F(LineFormat, SpecialCharactersBreakAndMeasureAsTheirGlyphs) {
    // Em dash 128 and en dash 64 allow a break after them; a non-breaking space and a
    // non-breaking hyphen do not.
    TPar* p = Add(In(Times())
                      .Text("nnnn")
                      .Special(scEmDash)
                      .Text("nnnn")
                      .Special(scEnDash)
                      .Text("nnnn")
                      .Special(scNonBreakingSpace)
                      .Text("nnnn")
                      .ParMark());
    EXPECT_EQ(Break(p, 1200),
              (std::vector<std::string>{"nnnn\x0e", "nnnn\x0f", "nnnn\x0cnnnn\x02"}));
    EXPECT_EQ(Positions(p->Lines[0]), (std::vector<int32_t>{0, 64, 128, 192, 256, 384}));
    EXPECT_EQ(Positions(p->Lines[2]),
              (std::vector<int32_t>{0, 64, 128, 192, 256, 288, 352, 416, 480, 544, 602}));

    // Special spaces are parts of the em (128); an optional hyphen has no width inside a
    // line and draws a hyphen at a line's end.
    p = Add(In(Times())
                .Special(scEnSpace)
                .Special(scEmSpace)
                .Special(scQuarterEmSpace)
                .Text("nnnn")
                .Special(scOptionalHyphen)
                .Text("nnnn")
                .ParMark());
    // The optional hyphen needs the room of the hyphen it may draw: 480 + 43 <= 536.
    EXPECT_EQ(Break(p, 1005), (std::vector<std::string>{"\x13\x14\x15nnnn\x10", "nnnn\x02"}));
    EXPECT_EQ(Positions(p->Lines[0]),
              (std::vector<int32_t>{0, 64, 192, 224, 288, 352, 416, 480, 480 + 43}));
}

TEST_F(LineFormat, RunsWithoutBreakOpportunitiesBreakBeforeTheFirstCharacterThatDoesNotFit) {
    // East Asian text: UTF-16 characters without spaces between them.
    RunBuilder run = In(Times());
    for (int i = 0; i < 12; ++i)
        run.Rec(ccWideChar, 0x4E00 + i);
    TPar* p = Add(run.ParMark());
    const auto lines = Break(p, 1440);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_LE(p->Lines[0]->Positions[p->Lines[0]->CharCount], p->Lines[0]->AvailableWidth);
    int32_t characters = 0;
    for (const TLine* line : p->Lines)
        characters += line->CharCount;
    EXPECT_EQ(characters, 13);

    // With an earlier break opportunity on the line, the line ends there.
    run = In(Times()).Text("nn ");
    for (int i = 0; i < 30; ++i)
        run.Rec(ccWideChar, 0x4E00);
    p = Add(run.ParMark());
    Break(p, 1440);
    EXPECT_EQ(p->Lines[0]->CharCount, 3);
}

TEST_F(LineFormat, BreaksInTheDraftViewsStartTheirOwnLine) {
    const RunBuilder text = In(Times()).Text("nn").Special(scPageBreak).Text("nn");
    TPar* p = Add(RunBuilder(text).ParMark());
    EXPECT_EQ(Break(p, 7200), (std::vector<std::string>{"nn\x08", "nn\x02"}));
    // In print layout the page break takes the rest of the line.
    EXPECT_EQ(Positions(p->Lines[0]).back(), Layout(7200));
    doc.ViewMode = 1;
    EXPECT_EQ(Break(p, 7200), (std::vector<std::string>{"nn", "\x08", "nn\x02"}));
    EXPECT_TRUE(p->Lines[1]->IsLoneBreakLine());
    // A line break stays on its line in every view and is 11 pixels wide.
    TPar* q = Add(In(Times()).Text("nn").Special(scLineBreak).Text("nn").ParMark());
    EXPECT_EQ(Break(q, 7200), (std::vector<std::string>{"nn\x07", "nn\x02"}));
    EXPECT_EQ(Positions(q->Lines[0]).back(), 128 + 88);
    EXPECT_TRUE(q->Lines[0]->EndsWithBreak());
    EXPECT_FALSE(q->Lines[0]->EndsWithPageOrColumnBreak());
}

TEST_F(LineFormat, TabsOfEveryKindReachTheirStops) {
    const int32_t stop = 2880; // 1536 layout units
    const struct {
        const char* Name;
        int32_t Alignment;
        std::string_view Text;
        int32_t TabWidth; // layout units
    } cases[] = {
        {"left", taLeft, "nnn", Layout(stop)},
        {"right", taRight, "nnn", Layout(stop) - 192},
        {"centred", taCenter, "nnn", Layout(stop) - 96},
        // The decimal separator starts at the stop: "12" is 128 wide.
        {"decimal", taDecimal, "12.5", Layout(stop) - 128},
        {"decimal without a separator", taDecimal, "125", Layout(stop) - 192},
        // Text wider than the distance to the stop leaves the tab without width.
        {"right with wide text", taRight, std::string_view("nnnnnnnnnnnnnnnnnnnnnnnnnn"), 0},
    };
    for (const auto& c : cases) {
        TPar* p = Add(In(Times()).Special(scTab).Text(c.Text).ParMark(),
                      WithTabs({PackTabStop(stop, c.Alignment, tlDots)}));
        Break(p, 14400);
        const TLine* line = p->Lines[0];
        EXPECT_EQ(line->Positions[1] - line->Positions[0], c.TabWidth) << c.Name;
        // The alignment and the leader go into the tab's record for painting.
        const uint8_t* tab = p->RunBuffer.Bytes() + p->BufferOffset(0);
        ASSERT_EQ(RecordValue(tab), scTab);
        EXPECT_EQ(tab[2], c.Alignment + tlDots * 16) << c.Name;
    }
}

TEST_F(LineFormat, APendingTabIsFinishedByTheNextTab) {
    // A right tab at 1440 (768), then a tab to the next default stop after the text.
    TPar* p = Add(In(Times()).Special(scTab).Text("nn").Special(scTab).Text("n").ParMark(),
                  WithTabs({PackTabStop(1440, taRight, tlNone)}));
    Break(p, 14400);
    const auto x = Positions(p->Lines[0]);
    EXPECT_EQ(x[3], 768) << "the right tab ends its text at the stop";
    EXPECT_EQ(x[4], Layout(2160)) << "the next tab goes to the default stop after 1440";
}

TEST_F(LineFormat, ATabAfterTheLastStopOverflowsWithoutRunningAway) {
    // A right indent of 31000 twips leaves one default stop (720); the second tab finds none.
    TParFormat format = DefaultParFormat;
    format[paRightIndent] = 31000;
    TPar* p = Add(In(Times()).Special(scTab).Special(scTab).Text("n").ParMark(), format);
    EXPECT_EQ(Break(p, 40000), (std::vector<std::string>{"\t\t", "n\x02"}));
    EXPECT_LE(p->Lines[0]->Positions[2], MAX_LAYOUT_X);
    EXPECT_EQ(p->Lines[0]->Positions[1], Layout(720));
}

TEST_F(LineFormat, AHangingIndentStopsTheFirstTabAtTheLeftIndent) {
    TParFormat format = DefaultParFormat;
    format[paLeftIndent] = 720;
    format[paFirstIndent] = -720;
    TPar* p = Add(In(Times()).Text("1.").Special(scTab).Text("nnn").ParMark(), format);
    Break(p, 7200);
    // The box starts at the leftmost indent (0 here): the text after the tab at 720.
    EXPECT_EQ(p->Lines[0]->Positions[0], 0);
    EXPECT_EQ(p->Lines[0]->Positions[3], Layout(720));
}

TEST_F(LineFormat, JustifiedLinesShareTheExtraWidthWithCumulativeRounding) {
    // "n n n" is 256 wide in a line of 261: 5 units over 2 spaces, 2.5 each. The first
    // space gets Round(2.5) = 2 (halves to even), the second brings the sum to Round(5).
    TParFormat format = DefaultParFormat;
    format[paAlignment] = 3;
    TPar* p = AddText("n n n nnnn", format);
    EXPECT_EQ(Break(p, 489), (std::vector<std::string>{"n n n ", "nnnn\x02"}));
    EXPECT_EQ(Positions(p->Lines[0]), (std::vector<int32_t>{0, 64, 98, 162, 197, 261, 293}));
    // The paragraph's last line keeps its natural spacing.
    EXPECT_EQ(Positions(p->Lines[1]), (std::vector<int32_t>{0, 64, 128, 192, 256, 314}));

    // Text before the last tab keeps its spacing too.
    p = Add(In(Times()).Text("n n").Special(scTab).Text("n n nnnnnnnn").ParMark(), format);
    Break(p, 1200);
    const auto x = Positions(p->Lines[0]);
    EXPECT_EQ(x[2] - x[1], 32) << "before the tab";
    EXPECT_GT(x[6] - x[5], 32) << "after it";

    // Centred and right-aligned lines move by the free width.
    format[paAlignment] = 1;
    p = AddText("nn", format);
    Break(p, 720); // 384 wide, "nn" 128: 256 free
    EXPECT_EQ(p->Lines[0]->Positions[0], 128);
    format[paAlignment] = 2;
    p = AddText("nn", format);
    Break(p, 720);
    EXPECT_EQ(p->Lines[0]->Positions[0], 256);
}

TEST_F(LineFormat, LineSpacingMultipleExactAndAtLeast) {
    // Times at 12 points: above 116, below 31 layout units: 15 + 4 pixels.
    const struct {
        int32_t Value, Multiple, Height;
    } cases[] = {
        {240, 1, 19},  // single
        {360, 1, 28},  // 1.5 lines: 147 × 360 / 240 = 221 layout units, 27.6 pixels
        {480, 1, 37},  // double: 294 layout units, 36.75 pixels
        {-360, 0, 24}, // exactly 18 points
        {480, 0, 32},  // at least 24 points
        {120, 0, 19},  // at least 6 points: the line is taller already
    };
    for (const auto& c : cases) {
        TParFormat format = DefaultParFormat;
        format[paLineSpacing] = c.Value;
        format[paLineSpacingMultiple] = c.Multiple;
        TPar* p = AddText("n", format);
        Break(p, 7200);
        EXPECT_EQ(p->Lines[0]->Above, 15);
        EXPECT_EQ(p->Lines[0]->Below, 4);
        EXPECT_EQ(p->Lines[0]->RawAbove, 116);
        EXPECT_EQ(p->Lines[0]->Height, c.Height) << c.Value << " " << c.Multiple;
    }
    // Space before opens the paragraph's first line; space after ends its last.
    TPar* p = AddText("nnn nnn");
    p->AppliedSpaceBefore = 240; // 16 pixels
    p->AppliedSpaceAfter = 120;  // 8 pixels
    Break(p, 600);
    ASSERT_EQ(p->LineCount(), 2);
    EXPECT_EQ(p->Lines[0]->SpaceAbove(), 16);
    EXPECT_EQ(p->Lines[0]->Height, 19 + 16);
    EXPECT_EQ(p->Lines[1]->Height, 19 + 8);
}

// Multiple spacing multiplies the font's height before it is rounded to pixels, so that a
// page holds as many lines as in other word processors; it never makes a line shorter than
// single spacing does.
TEST_F(LineFormat, MultipleSpacingScalesTheUnroundedFontHeight) {
    const int32_t courier = FontManager()->FindOrAddFont("Courier New", 0, false);
    const int32_t calibri = FontManager()->FindOrAddFont("Calibri", 0, false);
    const struct {
        const char* Name;
        int32_t Font, HalfPoints, Value, Height;
    } cases[] = {
        // Above 116 + below 31 = 147 layout units (18.4 pixels), single 15 + 4 pixels.
        {"Times 12 single", Times(), 24, 240, 19},
        {"Times 12 at 1.15", Times(), 24, 276, 21}, // 169 units: 21.1 pixels
        {"Times 12 at 1.04", Times(), 24, 250, 19}, // 153 units: 19.1 pixels
        // 107 + 28 = 135 units (16.9 pixels), single 13 + 4 pixels.
        {"Times 11 at 1.15", Times(), 22, 276, 19}, // 155 units: 19.4 pixels
        // Liberation Mono at 11 points: 98 + 35 = 133 units (16.6 pixels), single 12 + 4.
        {"Courier New 11 single", courier, 22, 240, 16},
        {"Courier New 11 at 1.15", courier, 22, 276, 19}, // 153 units: 19.1 pixels
        {"Courier New 11 at 1.5", courier, 22, 360, 25},  // 200 units: 25 pixels
        // Carlito at 11 points: 111 + 31 = 142 units (17.75 pixels), single 14 + 4.
        {"Calibri 11 at 1.15", calibri, 22, 276, 20}, // 163 units: 20.4 pixels
        // A factor below one still takes its share of the rounded height off.
        {"Times 12 at 0.75", Times(), 24, 180, 14}, // 19 − 19 × 60 / 240 rounded
    };
    for (const auto& c : cases) {
        TParFormat format = DefaultParFormat;
        format[paLineSpacing] = c.Value;
        format[paLineSpacingMultiple] = 1;
        TPar* p = Add(In(c.Font, c.HalfPoints).Text("n").ParMark(), format);
        Break(p, 7200);
        EXPECT_EQ(p->Lines[0]->Height, c.Height) << c.Name;
    }
}

// Pages are filled in twips with the faces' own heights (ascent, descent and line gap of
// the design, each rounded), multiples dropping the fraction: the pitches LibreOffice's PDFs
// show, so that a long document takes as many pages there as here.
TEST_F(LineFormat, PagesAreFilledWithTheFacesHeightsInTwips) {
    const int32_t arial = FontManager()->FindOrAddFont("Arial", 0, false);
    const int32_t calibri = FontManager()->FindOrAddFont("Calibri", 0, false);
    const int32_t dejaVu = FontManager()->FindOrAddFont("DejaVu Sans", 0, false);
    const struct {
        const char* Name;
        int32_t Font, HalfPoints, Value, Multiple, Twips;
    } cases[] = {
        {"Times 11 single", Times(), 22, 240, 1, 253},
        {"Times 11 at 1.15", Times(), 22, 276, 1, 290},
        {"Times 11 at 1.5", Times(), 22, 360, 1, 379},
        {"Times 12 single", Times(), 24, 240, 1, 276},
        {"Times 12 at 1.15", Times(), 24, 276, 1, 317},
        {"Arial 12 at 1.5", arial, 24, 360, 1, 414},
        {"Calibri 11 single", calibri, 22, 240, 1, 269},
        {"Calibri 11 at 1.15", calibri, 22, 276, 1, 309},
        {"Calibri 12 at 1.15", calibri, 24, 276, 1, 336},
        {"Calibri 12 at 1.5", calibri, 24, 360, 1, 439},
        {"DejaVu Sans 11 at 1.15", dejaVu, 22, 276, 1, 294},
        {"DejaVu Sans 12 at 1.5", dejaVu, 24, 360, 1, 420},
        {"exactly 18 points", Times(), 24, -360, 0, 360},
        {"at least 24 points", Times(), 24, 480, 0, 480},
        {"at least 6 points", Times(), 24, 120, 0, 276},
    };
    for (const auto& c : cases) {
        TParFormat format = DefaultParFormat;
        format[paLineSpacing] = c.Value;
        format[paLineSpacingMultiple] = c.Multiple;
        TPar* p = Add(In(c.Font, c.HalfPoints).Text("n").ParMark(), format);
        Break(p, 7200);
        EXPECT_EQ(p->Lines[0]->HeightTwips, c.Twips) << c.Name;
    }
    // Space before opens the paragraph's first line; space after ends its last.
    TPar* p = AddText("nnn nnn");
    p->AppliedSpaceBefore = 240;
    p->AppliedSpaceAfter = 130;
    Break(p, 600);
    ASSERT_EQ(p->LineCount(), 2);
    EXPECT_EQ(p->Lines[0]->HeightTwips, 276 + 240);
    EXPECT_EQ(p->Lines[1]->HeightTwips, 276 + 130);
}

TEST_F(LineFormat, AParagraphFromThePoolForgetsTheSpacingOfItsLastUse) {
    TPar* p = AddText("n");
    p->AppliedSpaceBefore = p->AppliedSpaceAfter = 480;
    doc.DeleteParagraph(p->Index);
    TPar* again = AddText("n");
    ASSERT_EQ(again, p) << "the pool hands the same paragraph out again";
    Break(again, 7200);
    EXPECT_EQ(again->Lines[0]->Height, 19);
}

TEST_F(LineFormat, AnEmptyParagraphHasTheHeightOfItsFont) {
    TPar* p = Add(In(Times()).ParMark());
    Break(p, 7200);
    ASSERT_EQ(p->LineCount(), 1);
    EXPECT_EQ(p->Lines[0]->Height, 19);
    // Not even a paragraph mark: one empty line all the same.
    p = Add(RunBuilder());
    Break(p, 7200);
    ASSERT_EQ(p->LineCount(), 1);
    EXPECT_EQ(p->Lines[0]->CharCount, 0);
}

// A line takes a word when the text's width as the face designs it fits, not its width in
// layout units, whose rounding (of each character, and of the font's em: 11 points is 117.33
// units, rounded to 117) adds up over a line by more than a point either way.
TEST_F(LineFormat, AWordFitsWhenTheTextsDesignWidthDoes) {
    const struct {
        const char* Face;
        int32_t HalfPoints;
        std::string_view Text;
        size_t Lines; // in 9,360 twips (468 points)
    } cases[] = {
        // 467.50 points as designed; 468.75 in rounded widths
        {"Times New Roman", 24,
         "Counts so care while break with of of with that is spaces each that document care "
         "measure spaces",
         1},
        // 469.82 points as designed; 466.88 in widths of the rounded em
        {"Carlito", 22,
         "Counts is that fill so document agree at that flow with into spaces pages the columns "
         "line spaces columns",
         2},
    };
    for (const auto& c : cases) {
        const int32_t font = FontManager()->FindOrAddFont(c.Face, 0, false);
        TPar* p = Add(In(font, c.HalfPoints).Text(c.Text).ParMark());
        EXPECT_EQ(Break(p, 9360).size(), c.Lines) << c.Face;
    }
}

TEST_F(LineFormat, CapitalsMeasureTheirUpperCaseForms) {
    auto width = [&](const RunBuilder& run) {
        TPar* p = Add(RunBuilder(run).ParMark());
        Break(p, 14400);
        return p->Lines[0]->Positions[3] - p->Lines[0]->Positions[0];
    };
    // All caps: "abc" as "ABC", 92 + 85 + 85.
    EXPECT_EQ(width(In(Times()).Attr(cfAllCaps, 1).Text("abc")), 262);
    // Small caps: lower-case letters become capitals of the 80 % font; capitals and digits
    // keep the full size.
    TCharFormat small = DefaultCharFormat;
    small[cfFont] = Times();
    small[cfSize] = ScalePercent(24 * 8, 80);
    const int32_t smallA = doc.SelectFormatFont(small, 0).Font->Widths['A'];
    EXPECT_LT(smallA, 92);
    EXPECT_EQ(width(In(Times()).Attr(cfSmallCaps, 1).Text("aB1")), smallA + 85 + 64);
}

TEST_F(LineFormat, KerningPairsApplyFromTheThresholdSizeOn) {
    TCharFormat format = DefaultCharFormat;
    format[cfFont] = Times();
    format[cfSize] = 24 * 8;
    format[cfKerning] = 8;
    const TKerningPairs* pairs = doc.SelectFormatFont(format, sffKerning).Kerning;
    ASSERT_NE(pairs, nullptr);
    const int32_t amount = pairs->GetPairAmount('A', 'V');
    ASSERT_LT(amount, 0) << "the test font kerns A and V";

    const struct {
        int32_t Threshold; // half-points
        int32_t Second;    // x of V
    } cases[] = {{0, 92}, {1, 92 + amount}, {24, 92 + amount}, {25, 92}};
    for (const auto& c : cases) {
        TPar* p = Add(In(Times()).Attr(cfKerning, c.Threshold).Text("AV").ParMark());
        Break(p, 7200);
        EXPECT_EQ(p->Lines[0]->Positions[1], c.Second) << c.Threshold;
    }
}

TEST_F(LineFormat, LetterSpacingRaisedTextAndScripts) {
    // 30 twips of spacing is 16 layout units after every character but the mark.
    TPar* p = Add(In(Times()).Attr(cfSpacing, 30).Text("nn").ParMark());
    Break(p, 7200);
    EXPECT_EQ(Positions(p->Lines[0]), (std::vector<int32_t>{0, 80, 160, 160 + 58}));
    // Text raised by 3 points (32 layout units) raises the line's top; a superscript takes
    // the small font's width and the full font's height.
    p = Add(In(Times())
                .Attr(cfPosition, 3)
                .Text("n")
                .Attr(cfPosition, 0)
                .Attr(cfVertPos, 1)
                .Text("n")
                .ParMark());
    Break(p, 7200);
    EXPECT_EQ(p->Lines[0]->RawAbove, 116 + 32);
    EXPECT_LT(p->Lines[0]->Positions[2] - p->Lines[0]->Positions[1], 64);
}

TEST_F(LineFormat, ObjectsTakeTheirSizeAndHorizontalLinesALineOfTheirOwn) {
    // A horizontal line half as wide as the line (property 915 in tenths of a percent),
    // 30 twips high plus 100.
    auto rule = std::make_unique<TDocObject>(&doc);
    rule->SetProperty(spPctHR, 500);
    rule->SetProperty(spDxHeightHR, 30);
    const THandle ruleHandle = rule->Handle();
    doc.AddObject(std::move(rule));
    TPar* p = Add(In(Times())
                      .Text("nn")
                      .Rec(ccObject, static_cast<int32_t>(ruleHandle))
                      .Text("nn")
                      .ParMark());
    EXPECT_EQ(Break(p, 2880), (std::vector<std::string>{"nn", "\x0a", "nn\x02"}));
    const TLine* line = p->Lines[1];
    EXPECT_TRUE(line->Flags & lfRuleLine);
    EXPECT_EQ(line->Positions[1] - line->Positions[0], Layout(1440));
    EXPECT_EQ(line->RawAbove, Layout(130));

    // A picture scaled to fit: twice the line's width goes in at 50 %, alone on its line.
    auto picture = std::make_unique<TDocPicture>(&doc);
    picture->Params.GoalWidth = 5760;
    picture->Params.GoalHeight = 1440;
    picture->Params.FitToPage = 1;
    TDocObject* fit = picture.get();
    doc.AddObject(std::move(picture));
    p = Add(In(Times())
                .Text("nn")
                .Rec(ccObject, static_cast<int32_t>(fit->Handle()))
                .Text("nn")
                .ParMark());
    EXPECT_EQ(Break(p, 2880), (std::vector<std::string>{"nn", "\x0a", "nn\x02"}));
    EXPECT_EQ(fit->Params.FitScale, 50);
    EXPECT_TRUE(p->Lines[1]->Flags & lfFitObject);
    EXPECT_EQ(p->Lines[1]->Positions[1] - p->Lines[1]->Positions[0], Layout(2880));

    // A record that names no object is a character without size.
    p = Add(In(Times()).Text("n").Rec(ccObject, 0x7FFFFF).Text("n").ParMark());
    Break(p, 2880);
    EXPECT_EQ(Positions(p->Lines[0]), (std::vector<int32_t>{0, 64, 64, 128, 186}));
}

TEST_F(LineFormat, ASymbolFieldMeasuresItsCharacterInItsOwnFont) {
    // The field names Arial ("n" 71 wide); the character after the field's first one is in
    // the running font again, and so is the text after the field.
    TField* symbol = doc.AddField(std::make_unique<TField>(fkField, ftSymbol));
    symbol->Instruction = BuildSymbolField('n', u"Arial");
    TPar* p = Add(
        In(Times()).Start(symbol->Handle()).Text("nn").End(symbol->Handle()).Text("n").ParMark());
    Break(p, 7200);
    EXPECT_EQ(Positions(p->Lines[0]), (std::vector<int32_t>{0, 71, 135, 199, 257}));
}

TEST_F(LineFormat, NoteNumbersMeasureTheirReferenceMarks) {
    TField* note = doc.AddField(std::make_unique<TField>(fkNote));
    TField* reference = doc.AddField(std::make_unique<TField>(fkNoteReference));
    reference->Note = note;
    reference->ResultText = "12";
    note->Reference = reference;
    const THandle handle = reference->Handle();
    // The reference that opens among the records right before the number character.
    TPar* p = Add(In(Times()).Text("n").Start(handle).Special(scNoteNumber).End(handle).ParMark());
    Break(p, 7200);
    EXPECT_EQ(p->Lines[0]->Positions[2] - p->Lines[0]->Positions[1], 128) << "the width of 12";
    EXPECT_EQ(p->Lines[0]->FootnoteRef, TField::FromHandle(handle));
    // Without one, a question mark.
    p = Add(In(Times()).Special(scNoteNumber).ParMark());
    Break(p, 7200);
    EXPECT_EQ(p->Lines[0]->Positions[1], 57);
}

TEST_F(LineFormat, ZoomWidthsHandOutTheRoundingPixels) {
    // "a" is 57 layout units, 7.125 pixels: every eighth one gets the pixel the others
    // left over; the mark (58, 7.25) keeps 7.
    TPar* p = AddText("aaaaaaaaaaaaaaaa");
    Break(p, 14400);
    TLine* line = p->Lines[0];
    line->PrepareZoomWidths();
    std::vector<int32_t> widths(line->ZoomWidths, line->ZoomWidths + line->CharCount);
    EXPECT_EQ(widths, (std::vector<int32_t>{7, 7, 7, 7, 7, 7, 7, 8, 7, 7, 7, 7, 7, 7, 7, 8, 7}));
    EXPECT_EQ(line->Left, 0);

    // At 150 % the zoomed widths add up to the zoomed line within a pixel, and no character
    // is more than a pixel off its ideal width.
    doc.SetZoom(150);
    line->PrepareZoomWidths();
    const int32_t sum = std::accumulate(line->ZoomWidths, line->ZoomWidths + line->CharCount, 0);
    EXPECT_NEAR(sum, line->Positions[line->CharCount] * 150 / 800, 1);
    for (int32_t i = 0; i < line->CharCount; ++i) {
        const double ideal = (line->Positions[i + 1] - line->Positions[i]) * 150.0 / 800;
        EXPECT_NEAR(line->ZoomWidths[i], ideal, 1.0) << i;
    }
    doc.SetZoom(100);
}

TEST_F(LineFormat, CharXAndCharIndexAtXRoundTripAtEveryZoom) {
    TPar* p = AddText("The quick brown fox");
    TParFormat indented = DefaultParFormat;
    indented[paLeftIndent] = 720;
    TPar* q = AddText("jumps over", indented);
    for (const int32_t zoom : {100, 150, 75}) {
        doc.SetZoom(zoom);
        for (TPar* par : {p, q}) {
            Break(par, 14400);
            TLine* line = par->Lines[0];
            for (int32_t i = 0; i < line->CharCount; ++i)
                EXPECT_EQ(line->CharIndexAtX(line->CharX(i)), i) << zoom << " " << i;
            // On the last line the boundary after the mark is never chosen.
            EXPECT_EQ(line->CharIndexAtX(line->CharX(line->CharCount) + 50), line->CharCount - 1);
        }
    }
    EXPECT_EQ(q->Lines[0]->Left, 48) << "720 twips at 100 %";

    // Back to unzoomed pixels with halves up: at 150 % two zoomed pixels are 1.33 (1) and
    // one is 0.67 (1).
    TLine* line = p->Lines[0];
    line->ZoomWidths[0] = 2;
    line->ZoomWidths[1] = 1;
    doc.SetZoom(150);
    line->ZoomKey = (150 << 16) | 150;
    EXPECT_EQ(line->CharX(1), line->Left + 1);
    line->ZoomWidths[0] = 1;
    EXPECT_EQ(line->CharX(1), line->Left + 1);
    doc.SetZoom(100);

    // Exactly halfway between two boundaries the later one is taken ("n" is 8 pixels).
    TPar* n = AddText("nnnn");
    Break(n, 14400);
    EXPECT_EQ(n->Lines[0]->CharIndexAtX(12), 2);
    EXPECT_EQ(n->Lines[0]->CharIndexAtX(11), 1);
    EXPECT_EQ(n->Lines[0]->CharIndexAtX(-5), 0);
}

TEST_F(LineFormat, AColumnSelectionCoversTheCharactersItsRangeHalfReaches) {
    TPar* p = AddText("nnnn"); // 8 pixels each
    Break(p, 14400);
    TLine* line = p->Lines[0];
    int32_t first = -1, last = -1;
    line->GetColumnSelection(11, 28, first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 3) << "characters 1 and 2";
    line->GetColumnSelection(28, 11, first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 3);
    line->GetColumnSelection(0, 400, first, last);
    EXPECT_EQ(last, 4) << "never the paragraph mark";
    line->GetColumnSelection(5, 5, first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
}

TEST_F(LineFormat, TwoDocumentsFormattingInTurnDoNotDisturbEachOther) {
    const RunBuilder textA = RunBuilder(In(Times()))
                                 .Attr(cfKerning, 1)
                                 .Special(scTab)
                                 .Text("AVA Wave ")
                                 .Attr(cfSmallCaps, 1)
                                 .Text("small caps run over the margin")
                                 .ParMark();
    const RunBuilder textB =
        RunBuilder(In(Arial(), 40)).Special(scTab).Text("Other text in another font").ParMark();
    TParFormat formatA = WithTabs({PackTabStop(1000, taRight, tlNone)});
    TParFormat formatB = WithTabs({PackTabStop(3000, taCenter, tlNone)});

    auto snapshot = [](TPar* par) {
        std::vector<std::vector<int32_t>> result;
        for (TLine* line : par->Lines) {
            result.push_back(Positions(line));
            line->PrepareZoomWidths();
            result.emplace_back(line->ZoomWidths, line->ZoomWidths + line->CharCount);
            result.push_back({line->Height, line->StartFormat, line->BufferLength});
        }
        return result;
    };
    TDoc alone;
    alone.DeleteParagraph(0);
    TPar* a = AddTo(alone, textA, formatA);
    a->RebuildLines(true, 3000);
    const auto expected = snapshot(a);
    ASSERT_GE(a->LineCount(), 2);

    TDoc first, second;
    first.DeleteParagraph(0);
    second.DeleteParagraph(0);
    first.SetZoom(150);
    TPar* a2 = AddTo(first, textA, formatA);
    TPar* b = AddTo(second, textB, formatB);
    a2->RebuildLines(true, 3000);
    b->RebuildLines(true, 5000);
    first.SetZoom(100);
    // The first document's zoomed widths after the second formatted its lines.
    EXPECT_EQ(snapshot(a2), expected);
}

TEST_F(LineFormat, DamagedFormatsGiveDefinedLines) {
    const int32_t missing = FontManager()->FindOrAddFont("No Such Face Anywhere", 0, false);
    const RunBuilder cases[] = {
        In(99999).Text("nnn nnn"),                            // a font index that names none
        In(missing).Text("nnn nnn"),                          // a font that is not installed
        In(Times(), 0).Text("nnn nnn"),                       // no size
        In(Times(), -40).Text("nnn nnn"),                     // a negative size
        In(Times(), INT32_MAX).Text("nnn nnn"),               // an absurd size
        In(Times()).Attr(cfSpacing, INT32_MIN).Text("nnn"),   // letter spacing
        In(Times()).Attr(cfPosition, INT32_MAX).Text("nnn"),  // raised text
        In(Times()).Attr(cfScale, 0).Text("nnn nnn"),         // horizontal scale
        In(Times()).Attr(cfKerning, INT32_MAX).Text("AV AV"), // kerning threshold
    };
    for (const RunBuilder& run : cases) {
        TPar* p = Add(RunBuilder(run).ParMark());
        Break(p, 1440);
        ASSERT_GE(p->LineCount(), 1);
        int32_t characters = 0;
        for (const TLine* line : p->Lines) {
            characters += line->CharCount;
            for (int32_t x : Positions(line))
                EXPECT_LE(std::abs(x), MAX_LAYOUT_X);
            EXPECT_GE(line->Height, 1);
        }
        EXPECT_EQ(characters, p->CharCount()) << test::DumpRun(run.Bytes());
    }
    // A font that is not installed is measured in its substitute, not as nothing.
    TPar* p = Add(In(missing).Text("nnn").ParMark());
    Break(p, 14400);
    EXPECT_GT(p->Lines[0]->Positions[3], 0);
}

TEST_F(LineFormat, AListLabelOpensTheFirstLineOfItsParagraph) {
    TPar* p = AddText("nnn nnn nnn nnn");
    TPar* label = TPar::Allocate(&doc);
    label->Flags |= pfListLabel;
    label->Owner = p;
    label->RunBuffer = In(Times()).Text("1.").Special(scTab).ParMark().Memory();
    label->RebuildCompanion();
    p->Label = label;
    Break(p, 1200);
    ASSERT_EQ(label->LineCount(), 1);
    const TLine* labelLine = label->Lines[0];
    const int32_t labelWidth = labelLine->Positions[labelLine->CharCount] - labelLine->Positions[0];
    ASSERT_GE(p->LineCount(), 2);
    EXPECT_TRUE(p->Lines[0]->HasListLabel());
    EXPECT_FALSE(p->Lines[1]->HasListLabel());
    EXPECT_EQ(p->Lines[0]->Positions[0], labelWidth);
    EXPECT_EQ(p->Lines[1]->Positions[0], 0);
    // The label and the first line share their top.
    EXPECT_EQ(labelLine->Above, p->Lines[0]->Above);
}

TEST_F(LineFormat, LineQueriesOfTheFlow) {
    // A page break alone on the first line: the space before goes to the second line.
    TPar* p = Add(In(Times()).Special(scPageBreak).Text("nn").ParMark());
    p->AppliedSpaceBefore = 240;
    doc.ViewMode = 1;
    Break(p, 7200);
    doc.ViewMode = 0;
    ASSERT_EQ(p->LineCount(), 2);
    EXPECT_TRUE(p->Lines[0]->IsLoneBreakLine());
    EXPECT_TRUE(p->Lines[0]->EndsWithPageOrColumnBreak());
    EXPECT_EQ(p->Lines[0]->SpaceAbove(), 0) << "a line that starts with a break";
    EXPECT_EQ(p->Lines[1]->SpaceAbove(), 16);
    EXPECT_TRUE(p->Lines[1]->OnlyBreaksBefore());

    // A section break ends a page only when its section starts one.
    TSection* section = doc.AddSection();
    TPar* q =
        Add(In(Times()).Text("nn").Rec(ccSectionBreak, static_cast<int32_t>(section->Handle())));
    Break(q, 7200);
    section->Format[sfBreakType] = 0;
    EXPECT_FALSE(q->Lines.back()->EndsWithPageOrColumnBreak());
    section->Format[sfBreakType] = 2;
    EXPECT_TRUE(q->Lines.back()->EndsWithPageOrColumnBreak());

    // The pixel height reaches the next line's top in the box; the last line's is its twips
    // height (276) from where it stands, and it is never 0.
    TPar* r = AddText("nnn nnn nnn");
    Break(r, 600);
    ASSERT_GE(r->LineCount(), 2);
    TBox* box = TBox::Allocate(nullptr, bkBox);
    box->Document = &doc;
    for (TLine* line : r->Lines) {
        line->Box = box;
        line->BoxIndex = static_cast<int32_t>(box->Lines.size());
        line->Top = static_cast<int32_t>(box->Lines.size()) * 600; // 40 pixels apart
        box->Lines.push_back(line);
    }
    EXPECT_EQ(r->Lines[0]->PixelHeight(), 40);
    EXPECT_EQ(r->Lines.back()->PixelHeight(), doc.TwipsToPixelsY(r->Lines.back()->Top + 276) -
                                                  doc.TwipsToPixelsY(r->Lines.back()->Top));
    r->Lines.back()->HeightTwips = 0;
    EXPECT_EQ(r->Lines.back()->PixelHeight(), r->Lines.back()->Height);
    r->Lines.back()->Height = 0;
    EXPECT_EQ(r->Lines.back()->PixelHeight(), 1);
    // Recycling the lines empties their places in the box.
    r->RecycleLines();
    EXPECT_EQ(box->Lines[0], nullptr);
    TBox::Recycle(box);
}

TEST_F(LineFormat, NoteRangesAndSelectedObjectsOfALine) {
    auto makeNote = [&](bool endnote) {
        TField* note = doc.AddField(std::make_unique<TField>(fkNote));
        TField* reference = doc.AddField(std::make_unique<TField>(fkNoteReference));
        note->Endnote = endnote;
        reference->Note = note;
        note->Reference = reference;
        return reference;
    };
    TField* foot1 = makeNote(false);
    TField* foot2 = makeNote(false);
    TField* end1 = makeNote(true);
    TPar* p = Add(In(Times())
                      .Text("a")
                      .Start(foot1->Handle())
                      .Special(scNoteNumber)
                      .End(foot1->Handle())
                      .Start(foot2->Handle())
                      .Special(scNoteNumber)
                      .End(foot2->Handle())
                      .Start(end1->Handle())
                      .Special(scNoteNumber)
                      .End(end1->Handle())
                      .ParMark());
    // The notes' texts: the two footnotes back to back, then the endnote.
    const THandle n1 = foot1->Note->Handle(), n2 = foot2->Note->Handle(), n3 = end1->Note->Handle();
    Add(In(Times()).Start(n1).Text("one").End(n1).Start(n2).Text("two").End(n2).ParMark());
    Add(In(Times()).Start(n3).Text("three").End(n3).ParMark());
    Break(p, 7200);
    TCompoundFragment* footnotes = TCompoundFragment::Allocate();
    p->Lines[0]->CollectNoteRanges(false, *footnotes);
    // The two footnotes' texts lie back to back: one range.
    ASSERT_EQ(footnotes->GetCount(), 1);
    EXPECT_EQ(footnotes->GetItem(0).Start.Offset, 0);
    EXPECT_EQ(footnotes->GetItem(0).End.Offset, 6);
    TCompoundFragment* endnotes = TCompoundFragment::Allocate();
    p->Lines[0]->CollectNoteRanges(true, *endnotes);
    ASSERT_EQ(endnotes->GetCount(), 1);
    EXPECT_EQ(endnotes->GetItem(0).Start.Par, 2);
    TCompoundFragment::Recycle(footnotes);
    TCompoundFragment::Recycle(endnotes);

    // An object selected alone in the line.
    auto picture = std::make_unique<TDocPicture>(&doc);
    picture->Params.GoalWidth = picture->Params.GoalHeight = 300;
    const THandle handle = picture->Handle();
    doc.AddObject(std::move(picture));
    TPar* q = Add(In(Times()).Text("n").Rec(ccObject, static_cast<int32_t>(handle)).ParMark());
    Break(q, 7200);
    doc.Selection->SetSingle(q->Index, 1, q->Index, 2);
    EXPECT_TRUE(doc.IsObjectSelected());
    EXPECT_TRUE(q->Lines[0]->HoldsSelectedObject());
    EXPECT_FALSE(p->Lines[0]->HoldsSelectedObject());
    doc.Selection->SetSingle(q->Index, 0, q->Index, 2);
    EXPECT_FALSE(doc.IsObjectSelected());
    doc.Selection->Clear();
}
