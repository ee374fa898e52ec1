// Line painting checked in pixels: underline kinds, strike-through, scripts, highlight and
// field shading, marks, tab leaders, list labels, and the selection's tint.

#include "core/Units.h"
#include "engine/layout/Box.h"
#include "engine/layout/Line.h"
#include "engine/layout/LineFormats.h"
#include "engine/model/AutoList.h"
#include "engine/model/Field.h"
#include "engine/ops/Operation.h"
#include "engine/readers/Load.h"
#include "tests/engine/PaintFixture.h"
#include "ui/FontManager.h"
#include "ui/Tabs.h"

using namespace vel;

namespace {

class LinePaint : public test::PaintTest {
public:
    // The ascent of Times New Roman at a size, as the painter draws it.
    int32_t Ascent(int32_t halfPoints) {
        TCharFormat f = DefaultCharFormat;
        f[cfFont] = Times();
        f[cfSize] = halfPoints;
        return doc.SelectFormatFont(f, sffZoomed).Font->Metrics.Ascent;
    }

    // What a list label drew left of its paragraph's first character: the dark pixels of the
    // line from the left edge of its text column to the text.
    gdi::TRect LabelInk(const TPar* p) {
        const gdi::TRect line = LineRect(p);
        const TBox& box = *p->Lines.front()->Box;
        const int32_t left = box.LocalToGlobal({0, 0}).X + box.PixelPadding.Left - doc.ScrollPos[0];
        return DarkBounds({left, line.Top, CharX(p, 0) - 1, line.Bottom});
    }

    // A bullet is a small dot in the middle of the line; a number stands as high as a digit.
    void ExpectLabel(const TPar* p, bool bullet) {
        const gdi::TRect ink = LabelInk(p);
        ASSERT_GT(ink.Width(), 0) << "no label in front of paragraph " << p->Index;
        const gdi::TRect line = LineRect(p);
        if (bullet) {
            EXPECT_LE(ink.Height(), line.Height() / 3);
            EXPECT_LE(std::abs(ink.Width() - ink.Height()), 1);
            EXPECT_GT(ink.Top, line.Top + line.Height() / 4);
        } else {
            EXPECT_GE(ink.Height(), line.Height() / 2);
            EXPECT_GT(ink.Width(), ink.Height() / 2) << "a digit and its full stop";
        }
    }
};

// The dark rows below the baseline of an underlined "MMMM" at 36 points, by kind.
TEST_F(LinePaint, UnderlineKindsLieWhereTheirGeometrySays) {
    const int32_t a = Ascent(72);
    auto pct = [&](int32_t tenths) { return MulDiv(a, tenths, 1000); };
    struct Case {
        int32_t Kind;
        std::vector<int32_t> Rows; // below the baseline
    };
    auto rows = [](int32_t from, int32_t count) {
        std::vector<int32_t> r;
        for (int32_t i = 0; i < count; ++i)
            r.push_back(from + i);
        return r;
    };
    std::vector<Case> cases = {
        {1, rows(std::max(1, pct(120)), std::max(1, pct(70)))},
        {6, rows(std::max(1, pct(70)), std::max(2, pct(120)))},
    };
    {
        std::vector<int32_t> twice = rows(std::max(1, pct(68)), std::max(1, pct(33)));
        for (int32_t r : rows(std::max(1, pct(68)) + std::max(2, pct(155)), std::max(1, pct(33))))
            twice.push_back(r);
        cases.push_back({3, twice});
    }
    for (const Case& c : cases) {
        TPar* p = Add(In(Times(), 72).Attr(cfUnderline, c.Kind).Text("MMMM").ParMark());
        PaintAll();
        const gdi::TRect line = LineRect(p);
        const int32_t base = Baseline(p);
        const gdi::TRect below{CharX(p, 0), base, CharX(p, 4), line.Bottom};
        EXPECT_EQ(DarkRows(below), c.Rows) << "kind " << c.Kind << ", ascent " << a;
        Fresh();
    }
}

// Dashes and dots keep to a grid counted from the view's left edge (scroll 0), so two runs
// of different colours continue one rhythm; each mark has its length.
TEST_F(LinePaint, DashedUnderlinesKeepOneRhythmAcrossSegments) {
    const int32_t a = Ascent(72);
    auto pct = [&](int32_t tenths) { return MulDiv(a, tenths, 1000); };
    struct Case {
        int32_t Kind;
        int32_t Offset;               // below the baseline
        std::vector<int32_t> Pattern; // mark, gap, mark, gap...
    };
    const int32_t dash = std::max(7, pct(600)), gap = std::max(2, pct(150));
    const int32_t dot = std::max(2, pct(40)), unit = std::max(2, pct(120));
    const int32_t longDash = std::max(18, pct(1300)), longGap = std::max(5, pct(350));
    const Case cases[] = {
        {4, std::max(1, pct(120)), {dot, dot}},
        {7, std::max(1, pct(120)), {dash, gap}},
        {39, std::max(1, pct(120)), {longDash, longGap}},
        {9, std::max(1, pct(120)), {dash, unit, unit, unit}},
        {10, std::max(1, pct(120)), {dash, unit, unit, unit, unit, unit}},
        {23, std::max(1, pct(80)), {dash, gap}}, // heavy dashes sit higher
    };
    for (const Case& c : cases) {
        TPar* p = Add(In(Times(), 72)
                          .Attr(cfUnderline, c.Kind)
                          .Text("MMM")
                          .Attr(cfColor, 0x000080) // a second segment in another colour
                          .Text("MMM")
                          .ParMark());
        PaintAll();
        const int32_t x1 = CharX(p, 0), x2 = CharX(p, 6);
        int32_t period = 0;
        for (int32_t v : c.Pattern)
            period += v;
        const auto runs = DarkRuns(Baseline(p) + c.Offset, x1, x2);
        ASSERT_GE(runs.size(), 4u) << "kind " << c.Kind;
        for (const auto& [x, length] : runs) {
            if (x == x1 || x + length == x2) continue; // cut at the segment's ends
            // Which mark of the pattern this is, by its place on the grid.
            int32_t at = x % period, k = 0;
            while (k + 1 < static_cast<int32_t>(c.Pattern.size()) && at >= c.Pattern[k]) {
                at -= c.Pattern[k];
                ++k;
            }
            EXPECT_EQ(at, 0) << "kind " << c.Kind << ": a mark at " << x << " is off the grid";
            EXPECT_EQ(k % 2, 0) << "kind " << c.Kind << ": a mark at " << x << " fills a gap";
            EXPECT_EQ(length, c.Pattern[k]) << "kind " << c.Kind << " at " << x;
        }
        Fresh();
    }
}

TEST_F(LinePaint, WavesSwingAroundTheirLine) {
    const int32_t a = Ascent(72);
    auto pct = [&](int32_t tenths) { return MulDiv(a, tenths, 1000); };
    TPar* p = Add(In(Times(), 72).Attr(cfUnderline, 11).Text("MMMM").ParMark());
    PaintAll();
    const int32_t middle = Baseline(p) + pct(120);
    const int32_t amplitude = std::max(1, pct(30));
    const gdi::TRect b =
        DarkBounds({CharX(p, 0), Baseline(p) + 1, CharX(p, 4), LineRect(p).Bottom});
    ASSERT_FALSE(b.IsEmpty());
    // The pen is a few pixels wide: the band reaches past both peaks by at most that.
    const int32_t pen = std::max(1, pct(60));
    EXPECT_LE(b.Top, middle - amplitude);
    EXPECT_GE(b.Top, middle - amplitude - pen);
    EXPECT_GE(b.Bottom, middle + amplitude);
    EXPECT_LE(b.Bottom, middle + amplitude + pen + 1);
}

TEST_F(LinePaint, WordsOnlyUnderlineLeavesSpacesAndTabsBare) {
    TPar* p =
        Add(In(Times(), 72).Attr(cfUnderline, 2).Text("MM M").Special(scTab).Text("M").ParMark());
    PaintAll();
    const int32_t a = Ascent(72);
    const int32_t y = Baseline(p) + std::max(1, MulDiv(a, 120, 1000));
    const auto runs = DarkRuns(y, CharX(p, 0), CharX(p, 6));
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0], std::make_pair(CharX(p, 0), CharX(p, 2) - CharX(p, 0)));
    EXPECT_EQ(runs[1], std::make_pair(CharX(p, 3), CharX(p, 4) - CharX(p, 3)));
    EXPECT_EQ(runs[2], std::make_pair(CharX(p, 5), CharX(p, 6) - CharX(p, 5)));
}

// The paragraph mark of the paragraph's last line is never underlined or struck.
TEST_F(LinePaint, UnderlineAndStrikeStopBeforeTheParagraphMark) {
    TPar* p = Add(In(Times(), 72).Attr(cfUnderline, 1).Attr(cfStrike, 1).Text("MM").ParMark());
    PaintAll();
    const int32_t y = Baseline(p) + std::max(1, MulDiv(Ascent(72), 120, 1000));
    const auto runs = DarkRuns(y, CharX(p, 0) - 5, CharX(p, 3) + 5);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first + runs[0].second, CharX(p, 2));
}

// Strike-through lies at 70 % of the height above the text top and covers the spaces of
// the run; double strike at 60 % with a second bar two thicknesses lower.
TEST_F(LinePaint, StrikeBarsCrossTheRunAtTheirHeight) {
    const int32_t a = Ascent(72);
    const int32_t thickness = std::max(1, MulDiv(a, 7, 100));
    for (const bool twice : {false, true}) {
        TPar* p =
            Add(In(Times(), 72).Attr(twice ? cfDoubleStrike : cfStrike, 1).Text("M  M").ParMark());
        PaintAll();
        const int32_t top = Baseline(p) - a;
        // Columns under the spaces: only the bars are dark there.
        const gdi::TRect gap{CharX(p, 1) + 1, LineRect(p).Top, CharX(p, 3) - 1, LineRect(p).Bottom};
        std::vector<int32_t> expected;
        const int32_t first = top + MulDiv(a, twice ? 60 : 70, 100) - gap.Top;
        for (int32_t i = 0; i < thickness; ++i)
            expected.push_back(first + i);
        if (twice)
            for (int32_t i = 0; i < thickness; ++i)
                expected.push_back(first + 2 * thickness + i);
        EXPECT_EQ(DarkRows(gap), expected) << (twice ? "double" : "single");
        Fresh();
    }
}

// Superscript text stands with its top at the full font's top, subscript text with its
// foot at the full font's foot; both are smaller.
TEST_F(LinePaint, ScriptsStandAboveAndBelowTheBaseline) {
    TPar* p = Add(In(Times(), 72)
                      .Text("x")
                      .Attr(cfVertPos, 1)
                      .Text("x")
                      .Attr(cfVertPos, 2)
                      .Text("x")
                      .Attr(cfVertPos, 0)
                      .ParMark());
    PaintAll();
    const gdi::TRect line = LineRect(p);
    auto glyph = [&](int32_t i) {
        return DarkBounds({CharX(p, i), line.Top, CharX(p, i + 1), line.Bottom});
    };
    const gdi::TRect normal = glyph(0), super = glyph(1), sub = glyph(2);
    const int32_t base = Baseline(p);
    ASSERT_FALSE(normal.IsEmpty());
    EXPECT_LT(super.Height(), normal.Height());
    EXPECT_LT(sub.Height(), normal.Height());
    EXPECT_LT(super.Bottom, base - normal.Height() / 3) << "superscript sits high";
    EXPECT_GT(sub.Bottom, base + 3) << "subscript reaches below the baseline";
    EXPECT_GT(sub.Top, normal.Top) << "subscript starts lower than the full letter";
}

} // namespace

namespace {

constexpr gdi::TColorRef kSilver = 0xC0C0C0;

// A field of a type around the text, as the readers build it.
THandle Field(TDoc& doc, uint8_t type, uint8_t kind = fkField) {
    return doc.AddField(std::make_unique<TField>(kind, type))->Handle();
}

TEST_F(LinePaint, FieldShadingSkipsSymbolAndHyperlinkFields) {
    const THandle page = Field(doc, ftPage), link = Field(doc, ftHyperlink),
                  symbol = Field(doc, ftSymbol);
    TPar* p = Add(In(Times(), 48)
                      .Start(page)
                      .Text("12")
                      .End(page)
                      .Text(" ")
                      .Start(link)
                      .Text("ab")
                      .End(link)
                      .Text(" ")
                      .Start(symbol)
                      .Text("cd")
                      .End(symbol)
                      .ParMark());
    struct Case {
        uint8_t Shading;
        bool Marks;
        bool Shaded;
    } cases[] = {{2, false, true}, {1, false, false}, {1, true, true}, {0, true, false}};
    for (const Case& c : cases) {
        Options().View.FldShading = c.Shading;
        Options().View.ViewFlags = c.Marks ? kViewSpecSymbols : 0;
        for (TLine* line : p->Lines)
            line->Flags |= lfFieldShading; // as after an edit
        PaintAll();
        // The top rows of the line are blank above the letters: shading fills them.
        const gdi::TRect line = LineRect(p);
        auto silver = [&](int32_t a, int32_t b) {
            return Count({CharX(p, a), line.Top, CharX(p, b), line.Top + 2},
                         [](gdi::TColorRef x) { return x == kSilver; });
        };
        EXPECT_EQ(silver(0, 2), c.Shaded ? 2 * (CharX(p, 2) - CharX(p, 0)) : 0)
            << int(c.Shading) << c.Marks;
        EXPECT_EQ(silver(3, 5), 0) << "a hyperlink is never shaded";
        EXPECT_EQ(silver(6, 8), 0) << "a SYMBOL field is never shaded";
    }
}

TEST_F(LinePaint, HighlightFillsBehindItsTextOnly) {
    constexpr gdi::TColorRef kYellow = 0x00FFFF;
    TPar* p = Add(In(Times(), 48)
                      .Text("ab")
                      .Attr(cfHighlight, kYellow)
                      .Text("cd")
                      .Attr(cfHighlight, AUTOMATIC_COLOR)
                      .Text("ef")
                      .ParMark());
    PaintAll();
    const gdi::TRect line = LineRect(p);
    auto yellow = [&](int32_t a, int32_t b) {
        return Count({CharX(p, a), line.Top, CharX(p, b), line.Bottom},
                     [](gdi::TColorRef x) { return x == kYellow; });
    };
    EXPECT_GT(yellow(2, 4), (CharX(p, 4) - CharX(p, 2)) * line.Height() / 2);
    EXPECT_EQ(yellow(0, 2), 0);
    EXPECT_EQ(yellow(4, 7), 0);
}

// The selection's rectangles go to the tint region; white under them becomes the
// selection colour, nothing outside them changes.
TEST_F(LinePaint, SelectionTintCoversItsCharactersAndNoMore) {
    TPar* p = Add(In(Times(), 48).Text("MMMM MMMM MMMM MMMM MMMM").ParMark());
    doc.PaginateAll();
    ASSERT_GE(p->LineCount(), 2);
    const int32_t lineEnd = p->Lines[1]->FirstChar; // a selection that ends at the break
    doc.Selection->SetSingle(p->Index, 1, p->Index, lineEnd);
    PaintAll();
    const gdi::TColorRef tint = PaletteColor(crSelection);
    auto tinted = [&](const gdi::TRect& r) {
        return Count(r, [&](gdi::TColorRef x) { return x == tint; });
    };
    const gdi::TRect first = LineRect(p, 0);
    // Above the letters the line is white: all of it tinted inside the selection.
    const gdi::TRect strip{CharX(p, 1), first.Top, CharX(p, lineEnd), first.Top + 2};
    EXPECT_EQ(tinted(strip), strip.Width() * strip.Height());
    EXPECT_EQ(tinted({CharX(p, 0), first.Top, CharX(p, 1), first.Bottom}), 0);
    EXPECT_EQ(tinted(LineRect(p, 1)), 0)
        << "a selection ending at a line break tints nothing after it";
}

TEST_F(LinePaint, ZeroWidthSelectionStillShowsTwoPixels) {
    TPar* p = Add(In(Times(), 48).Text("MM").Special(scOptionalHyphen).Text("MM").ParMark());
    doc.PaginateAll();
    ASSERT_EQ(CharX(p, 2), CharX(p, 3)) << "an optional hyphen inside a line has no width";
    doc.Selection->SetSingle(p->Index, 2, p->Index, 3);
    PaintAll();
    const gdi::TColorRef tint = PaletteColor(crSelection);
    const gdi::TRect line = LineRect(p);
    EXPECT_EQ(Count({CharX(p, 2) - 3, line.Top, CharX(p, 2) + 5, line.Top + 1},
                    [&](gdi::TColorRef x) { return x == tint; }),
              2);
}

TEST_F(LinePaint, BreakLabelShowsOnlyWithFormattingMarks) {
    TPar* p = Add(In(Times(), 24).Text("ab").Special(scPageBreak).ParMark());
    for (const bool marks : {false, true}) {
        Options().View.ViewFlags = marks ? kViewSpecSymbols : 0;
        PaintAll();
        const gdi::TRect line = LineRect(p, 0);
        const gdi::TRect mark{CharX(p, 2), line.Top, CharX(p, 3), line.Bottom};
        if (!marks) {
            EXPECT_EQ(InkIn(mark), 0);
            continue;
        }
        // Dotted lines lead to the label from both sides: dots one pixel apart.
        int32_t dotted = 0;
        for (int32_t y = line.Top; y < line.Bottom; ++y) {
            const auto runs = DarkRuns(y, mark.Left, mark.Left + 12);
            dotted += runs.size() >= 5 && runs[1].first - runs[0].first == 2;
        }
        EXPECT_EQ(dotted, 1) << "one dotted line of a page break, left of its label";
        EXPECT_GT(InkIn({mark.Left + mark.Width() / 3, line.Top, mark.Right - mark.Width() / 3,
                         line.Bottom}),
                  20)
            << "the label in the middle";
    }
}

// An optional hyphen inside a line shows only as a mark; a hyphenated line ends in "-".
TEST_F(LinePaint, HyphensShowWhereTheyBreakOrWhenMarked) {
    TPar* p = Add(In(Times(), 48).Text("MM").Special(scOptionalHyphen).Text("MM").ParMark());
    PaintAll();
    const gdi::TRect line = LineRect(p);
    const gdi::TRect around{CharX(p, 2) - 3, line.Top, CharX(p, 2) + 3, line.Bottom};
    const int32_t plain = InkIn(around);
    Options().View.ViewFlags = kViewSpecSymbols;
    PaintAll();
    EXPECT_GT(InkIn(around), plain) << "the optional-hyphen mark";

    Fresh();
    TPar* q = Add(In(Times(), 48).Text("MMMM MMMM MMMM MMMM").ParMark());
    doc.PaginateAll();
    TLine& first = *q->Lines[0];
    const gdi::TRect end = LineRect(q);
    const gdi::TRect tail{CharX(q, first.CharCount - 1), end.Top, end.Right, end.Bottom};
    PaintAll();
    const int32_t plainTail = InkIn(tail); // the line ends in a space
    first.Flags |= lfHyphenated;
    PaintAll();
    EXPECT_EQ(plainTail, 0);
    EXPECT_GT(InkIn(tail), 0) << "the hyphen ends where the line ends";
}

// A tab leader fills the tab's width with its character from the text's start.
TEST_F(LinePaint, TabLeaderDotsFillTheTab) {
    TTabTable table;
    table.AddTab(PackTabStop(2880, taRight, tlDots));
    const int32_t tabs = TabManager()->RegisterTable(table);
    TPar* p =
        Add(In(Times(), 24).Text("a").Special(scTab).Text("b").ParMark(), With({{paTabs, tabs}}));
    PaintAll();
    const int32_t y = Baseline(p) - 1;
    const auto dots = DarkRuns(y, CharX(p, 1), CharX(p, 2));
    EXPECT_GT(dots.size(), 20u);
    for (size_t k = 1; k < dots.size(); ++k)
        EXPECT_EQ(dots[k].first - dots[k - 1].first, dots[1].first - dots[0].first) << k;
}

// Documents are opened hidden and shown afterwards; their lists are numbered all the same.
TEST_F(LinePaint, ListLabelsOfAnOpenedDocumentStandBeforeTheirText) {
    struct {
        const char* File;
        std::vector<std::pair<int32_t, bool>> Labels; // paragraph, bullet
    } cases[] = {
        {"/rtf/lists-libreoffice.rtf", {{0, true}, {1, true}, {2, false}, {3, false}}},
        {"/rtf/lists.rtf", {{1, false}, {3, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        Fresh();
        TDocOpeningOptions options;
        options.FileName = std::string(VELMORAN_TEST_DATA) + c.File;
        options.Format = dfDetect;
        ASSERT_TRUE(doc.Load(options));
        doc.View = &view_;
        PaintAll();
        for (const auto& [index, bullet] : c.Labels)
            ExpectLabel(doc.GetParagraph(index), bullet);
    }
}

// A list given to a paragraph by a command shows its label once the command is done.
TEST_F(LinePaint, AListGivenByACommandShowsItsLabel) {
    auto made = std::make_unique<TAutoList>(&doc);
    for (TListLevel& level : made->Levels) {
        level.NumberFormat = 0;
        level.LevelText = std::u16string(1, u'\0') + u".";
    }
    const TAutoList* list = doc.AddList(std::move(made));
    TPar* p = Add(In(Times(), 24).Text("Step").ParMark());
    doc.SetFlag(flHidden, false);
    PaintAll();
    ASSERT_EQ(LabelInk(p).Width(), 0);
    TParFormat listed = UndefinedParFormat;
    listed[paList] = static_cast<int32_t>(list->Handle());
    listed[paListLevel] = 0;
    listed[paLeftIndent] = 720;
    listed[paFirstIndent] = -360;
    const TDocRange range{{0, 0, 0, 0}, {0, 4, 0, 0}};
    ASSERT_EQ(doc.Perform(otFormatParagraphs, {nullptr, &range, &listed}), TPerformResult::Done);
    PaintAll();
    ExpectLabel(p, false);
    doc.SetFlag(flHidden, true);
}

// Characters the run's font lacks are measured and drawn in a face that has them; the run
// keeps its font.
TEST_F(LinePaint, ChineseTextShowsInAFaceThatHasIt) {
    TPar* p =
        Add(In(Times(), 24).Rec(ccWideChar, 0x4E2D).Rec(ccWideChar, 0x6587).Text("ab").ParMark());
    PaintAll();
    const TLine& line = *p->Lines[0];
    // Full-width ideographs: one em of 16 pixels, 128 layout units, each.
    EXPECT_EQ(line.Positions[1] - line.Positions[0], 128);
    EXPECT_EQ(line.Positions[2] - line.Positions[1], 128);
    const gdi::TRect r = LineRect(p);
    for (int32_t i : {0, 1})
        EXPECT_GT(InkIn({CharX(p, i), r.Top, CharX(p, i + 1), r.Bottom}), 30) << i;
    std::vector<int32_t> fonts;
    const uint8_t* b = p->RunBuffer.Bytes();
    for (int32_t o = 0; o + RECORD_SIZE <= p->RunBuffer.Size;) {
        if (b[o] != 0) {
            o += TextRunLength(b + o, p->RunBuffer.Size - o);
            continue;
        }
        if (RecordCode(b + o) == cfFont) fonts.push_back(RecordValue(b + o));
        o += RECORD_SIZE;
    }
    EXPECT_EQ(fonts, std::vector<int32_t>{Times()});
}

} // namespace
