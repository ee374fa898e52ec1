#include "engine/model/PageSetupPreview.h"

#include "core/Settings.h"
#include "platform/gdi/Canvas.h"
#include "ui/ColorManager.h"
#include "ui/Png.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

using namespace vel;
using gdi::TCanvas;
using gdi::TColorRef;
using gdi::TRect;

namespace {

constexpr TColorRef kDialog = gdi::MakeRgb(0, 128, 128);

TColorRef SchemeColor(int32_t role) {
    TColorScheme scheme;
    scheme.LoadFromHexText(Options().Colors2);
    return scheme.GetColor(role);
}

std::unique_ptr<TCanvas> DialogCanvas(int32_t width, int32_t height) {
    auto canvas = TCanvas::CreateImage(width, height);
    canvas->FillRect({0, 0, width, height}, kDialog);
    canvas->SetBrush({false, kDialog});
    return canvas;
}

void SavePng(TCanvas& canvas, const std::string& name) {
    TPNGImage png;
    png.SetSize(canvas.Width(), canvas.Height());
    for (int32_t y = 0; y < canvas.Height(); ++y)
        for (int32_t x = 0; x < canvas.Width(); ++x) {
            const TColorRef c = canvas.GetPixel(x, y);
            png.SetPixel(x, y, MakeRGB(gdi::RedOf(c), gdi::GreenOf(c), gdi::BlueOf(c)));
        }
    std::filesystem::create_directories(VELMORAN_TEST_OUTPUT);
    png.SaveToFile(std::string(VELMORAN_TEST_OUTPUT "/") + name);
}

// Runs [start, end) of pixels on row y between x0 and x1 for which the test holds.
template <typename Test>
std::vector<std::pair<int32_t, int32_t>> Runs(TCanvas& c, int32_t y, int32_t x0, int32_t x1,
                                              Test test) {
    std::vector<std::pair<int32_t, int32_t>> runs;
    for (int32_t x = x0; x < x1; ++x) {
        if (!test(c.GetPixel(x, y))) continue;
        if (!runs.empty() && runs.back().second == x)
            ++runs.back().second;
        else
            runs.push_back({x, x + 1});
    }
    return runs;
}

// The last row holding a pixel of the colour between x0 and x1; -1 if none.
int32_t LastRowWith(TCanvas& c, TColorRef color, int32_t x0, int32_t x1) {
    for (int32_t y = c.Height() - 1; y >= 0; --y)
        if (!Runs(c, y, x0, x1, [&](TColorRef p) { return p == color; }).empty()) return y;
    return -1;
}

// The first row at or below y0 holding a pixel of the colour between x0 and x1; -1 if none.
int32_t FirstRowWith(TCanvas& c, TColorRef color, int32_t y0, int32_t x0, int32_t x1) {
    for (int32_t y = y0; y < c.Height(); ++y)
        if (!Runs(c, y, x0, x1, [&](TColorRef p) { return p == color; }).empty()) return y;
    return -1;
}

TPageSetup Letter() {
    TPageSetup s;
    InitPageSetup(s);
    return s;
}

TSectionFormat TwoColumnsWithRule() {
    TSectionFormat f;
    f[sfBreakType] = 1;
    f[sfColumnCount] = 2;
    f[sfEqualColumns] = 1;
    f[sfColumnGap] = 720;
    f[sfLineBetween] = 1;
    return f;
}

} // namespace

// The page setup dialog shows a mirrored page as two facing pages with margins exchanged on
// the left one; the columns dialog shows the same page with two columns and a rule. Both go
// into one picture in the build folder.
TEST(PageSetupPreview, MirroredTwoColumnPageShowsFacingPagesAndColumnRule) {
    const TColorRef text = SchemeColor(crAutoText), border = SchemeColor(crPageBorder);
    TPageSetup setup = Letter();
    setup[psLeft] = 2880; // inside margin wider than the outside one
    setup[psRight] = 720;
    setup.SetFlagByte(0, true);
    const TSectionFormat columns = TwoColumnsWithRule();
    const TPageNumberPreview outside{false, 4};

    auto canvas = DialogCanvas(400, 150);
    const TRect facingRect{0, 0, 200, 150}, columnsRect{200, 0, 400, 150};
    DrawPageSetupPreview(*canvas, facingRect, setup, ppFrame, 0, &outside, nullptr);
    DrawPageSetupPreview(*canvas, columnsRect, setup, ppFrame, 0, nullptr, &columns);
    SavePng(*canvas, "page-setup-preview.png");

    // Two framed pages of one width, 5 pixels apart (3 between the frames).
    const int32_t frameTop = FirstRowWith(*canvas, border, 0, 0, 200);
    ASSERT_GT(frameTop, 0);
    auto pages = Runs(*canvas, frameTop + 3, 0, 200, [](TColorRef p) { return p != kDialog; });
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].second - pages[0].first, pages[1].second - pages[1].first);
    EXPECT_EQ(pages[1].first - pages[0].second, 3);
    const int32_t left = pages[0].first + 1, right = pages[1].first + 1; // inside the frames
    const int32_t width = pages[0].second - pages[0].first - 2;

    // The first text line mirrors across the spine: outside margins on the outer edges.
    const int32_t line = FirstRowWith(*canvas, text, frameTop + 3, left, right + width);
    auto isText = [&](TColorRef p) { return p == text; };
    auto a = Runs(*canvas, line, left, left + width, isText);
    auto b = Runs(*canvas, line, right, right + width, isText);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(a[0].first - left, right + width - b[0].second);
    EXPECT_EQ(a[0].second - left, right + width - b[0].first);
    EXPECT_LT(a[0].first - left, b[0].first - right);

    // Page numbers outside: at the left text edge of the left page, the right edge of the right.
    const int32_t mark = LastRowWith(*canvas, text, left, right + width);
    ASSERT_GT(mark, 0);
    auto marks = Runs(*canvas, mark, left, right + width, isText);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0], std::make_pair(a[0].first, a[0].first + 2));
    EXPECT_EQ(marks[1], std::make_pair(b[0].second - 2, b[0].second));

    // The columns picture: one page; on a text row two columns and the rule between them, on
    // the row below only the rule, which runs down the whole text height.
    const int32_t top = FirstRowWith(*canvas, text, 0, 200, 400);
    auto columnRuns = Runs(*canvas, top, 200, 400, isText);
    ASSERT_EQ(columnRuns.size(), 3u);
    EXPECT_EQ(columnRuns[1].second - columnRuns[1].first, 1);
    EXPECT_EQ(columnRuns[0].second - columnRuns[0].first,
              columnRuns[2].second - columnRuns[2].first);
    auto between = Runs(*canvas, top + 1, 200, 400, isText);
    ASSERT_EQ(between.size(), 1u);
    EXPECT_EQ(between[0], columnRuns[1]);
    int32_t ruleRows = 0;
    while (canvas->GetPixel(columnRuns[1].first, top + ruleRows) == text)
        ++ruleRows;
    EXPECT_GT(ruleRows, 80);
    EXPECT_EQ(ruleRows % 2, 1); // ends on a text line
}

// The envelope picture: address lines and a stamp instead of text; a hidden sender leaves the
// top left empty.
TEST(PageSetupPreview, EnvelopeModeDrawsAddressBlocksAndStamp) {
    const TColorRef text = SchemeColor(crAutoText);
    TPageSetup envelope = Letter();
    envelope[psWidth] = 13680; // 9.5 x 4.125 inches
    envelope[psHeight] = 5940;
    auto isText = [&](TColorRef p) { return p == text; };
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "sender hidden" : "sender shown");
        TEnvelopePreview layout; // sender at 10 %, recipient at 40 % across and 50 % down
        layout.SenderHidden = hidden;
        auto canvas = DialogCanvas(240, 120);
        DrawPageSetupPreview(*canvas, {0, 0, 240, 120}, envelope, ppEnvelope | ppFrame, 0, nullptr,
                             nullptr, &layout);
        SavePng(*canvas, hidden ? "envelope-preview-no-sender.png" : "envelope-preview.png");

        // Page 220 x 95 at (10, 12): scale 13680 / 220.
        const int32_t px = 10, py = 12, w = 220, h = 95;
        EXPECT_EQ(canvas->GetPixel(px - 1, py - 1), SchemeColor(crPageBorder));
        // Sender lines: every second row of an h / 7 + 1 band, each w / 4 long.
        const int32_t senderTop = py + h / 10 + 1, senderLeft = px + w / 10 + 1;
        auto sender = Runs(*canvas, senderTop, px, px + w / 2, isText);
        if (hidden) {
            EXPECT_TRUE(sender.empty());
        } else {
            ASSERT_EQ(sender.size(), 1u);
            EXPECT_EQ(sender[0], std::make_pair(senderLeft, senderLeft + w / 4));
            EXPECT_TRUE(Runs(*canvas, senderTop + 1, px, px + w / 2, isText).empty());
            EXPECT_EQ(Runs(*canvas, senderTop + 2, px, px + w / 2, isText).size(), 1u);
        }
        // Recipient lines: every third row, w / 2 long.
        const int32_t recipientTop = py + h / 2 + 1, recipientLeft = px + w * 4 / 10 + 1;
        for (int32_t r = 0; r < 6; ++r) {
            auto runs = Runs(*canvas, recipientTop + r, px, px + w, isText);
            if (r % 3 == 0) {
                ASSERT_EQ(runs.size(), 1u) << r;
                EXPECT_EQ(runs[0], std::make_pair(recipientLeft, recipientLeft + w / 2));
            } else {
                EXPECT_TRUE(runs.empty()) << r;
            }
        }
        // The stamp: its top right corner w / 20 left of the right edge, h / 20 below the top.
        const int32_t side = (w + h) / 16, stampRight = px + w - w / 20, stampTop = py + h / 20;
        EXPECT_EQ(canvas->GetPixel(stampRight - 1, stampTop), text);
        EXPECT_EQ(canvas->GetPixel(stampRight - side, stampTop + side - 1), text);
        EXPECT_NE(canvas->GetPixel(stampRight, stampTop), text);
        EXPECT_NE(canvas->GetPixel(stampRight - 1, stampTop - 1), text);
    }
}

// The Apply-to scope splits the text height: the part the settings apply to in text colour,
// the rest in the ruler colour; an undefined column count (several sections) shows no text.
TEST(PageSetupPreview, ScopeMarksWhereSettingsApply) {
    const TColorRef text = SchemeColor(crAutoText), ruler = SchemeColor(crRulerBackground);
    const TPageSetup setup = Letter();
    struct Case {
        int32_t scope;
        bool undefinedColumns;
        std::vector<TColorRef> bands; // colours of the text lines from top to bottom
    };
    const Case cases[] = {
        {0, false, {text}},
        {1, false, {ruler, text}},
        {3, false, {ruler, text, ruler}},
        {0, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scope);
        TSectionFormat format = TwoColumnsWithRule();
        format[sfColumnCount] = c.undefinedColumns ? UNDEFINED_VALUE : 1;
        auto canvas = DialogCanvas(150, 180);
        DrawPageSetupPreview(*canvas, {0, 0, 150, 180}, setup, 0, c.scope, nullptr, &format);
        // Colours of the text lines at the middle of the page, merged where they repeat.
        std::vector<TColorRef> bands;
        for (int32_t y = 0; y < 180; ++y) {
            const TColorRef p = canvas->GetPixel(75, y);
            if ((p == text || p == ruler) && (bands.empty() || bands.back() != p))
                bands.push_back(p);
        }
        EXPECT_EQ(bands, c.bands);
    }
}
