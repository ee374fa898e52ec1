#include "platform/gdi/Canvas.h"
#include "platform/system/Files.h"
#include "tests/platform/PinnedFonts.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace vel::gdi {
namespace {

bool InkInColumns(TCanvas& canvas, int32_t x1, int32_t x2, int32_t y1, int32_t y2) {
    for (int32_t x = x1; x < x2; ++x)
        for (int32_t y = y1; y < y2; ++y)
            if (canvas.GetPixel(x, y) != 0xFFFFFF) return true;
    return false;
}

TEST(Canvas, TextInTwoFontsLandsWhereTheWidthsSay) {
    auto canvas = TCanvas::CreateImage(400, 40);
    TLogFont request;
    request.Height = -16;
    request.FaceName = "Arial";
    TFontPtr sans = CreateFontIndirect(request);
    request.FaceName = "Courier New";
    TFontPtr mono = CreateFontIndirect(request);

    // Each character gets its own width plus a 12-pixel gap, so every glyph has clear
    // columns of its own.
    struct TRun {
        TFontPtr Font;
        std::u16string Text;
    };
    const TRun runs[] = {{sans, u"HWH"}, {mono, u"HMH"}};
    int32_t x = 8;
    std::vector<std::pair<int32_t, int32_t>> cells; // ink columns of each glyph
    for (const auto& run : runs) {
        std::vector<int32_t> dx;
        int32_t cx = x;
        for (char16_t c : run.Text) {
            const int32_t w = run.Font->CharWidthW(c);
            cells.push_back({cx, cx + w});
            dx.push_back(w + 12);
            cx += w + 12;
        }
        canvas->SetFont(run.Font);
        canvas->TextOut(x, 10, run.Text, dx);
        x = cx;
    }
    for (size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(i);
        const auto [left, right] = cells[i];
        EXPECT_TRUE(InkInColumns(*canvas, left, right, 10, 30));
        // The gap after each glyph stays white (2 pixels of slack for the side bearing).
        EXPECT_FALSE(InkInColumns(*canvas, right + 2, right + 10, 0, 40));
    }
    EXPECT_FALSE(InkInColumns(*canvas, 0, 8, 0, 40));
    // Nothing above the cell's top.
    EXPECT_FALSE(InkInColumns(*canvas, 0, 400, 0, 10));
}

// A character the selected font lacks is drawn from the face that stands in for it, on the
// same baseline, and measured with it.
TEST(Canvas, CharactersTheFontLacksAreDrawnFromTheirStandIn) {
    auto canvas = TCanvas::CreateImage(100, 40);
    TLogFont request;
    request.Height = -16;
    request.FaceName = "Times New Roman";
    canvas->SetFont(CreateFontIndirect(request));
    EXPECT_EQ(canvas->TextWidth(u"a\u4E2D"), 7 + 16); // 'a' 909 units, the ideograph an em
    canvas->TextOut(10, 10, u"\u4E2Da");
    EXPECT_TRUE(InkInColumns(*canvas, 10, 26, 10, 30));
    EXPECT_TRUE(InkInColumns(*canvas, 26, 33, 10, 30));
    EXPECT_FALSE(InkInColumns(*canvas, 35, 100, 0, 40));
    EXPECT_FALSE(InkInColumns(*canvas, 0, 100, 0, 10));
}

TEST(Canvas, ShapesFollowGdiPixelRules) {
    auto canvas = TCanvas::CreateImage(20, 20);
    canvas->FillRect({2, 2, 5, 4}, MakeRgb(255, 0, 0));
    EXPECT_EQ(canvas->GetPixel(2, 2), MakeRgb(255, 0, 0));
    EXPECT_EQ(canvas->GetPixel(4, 3), MakeRgb(255, 0, 0));
    EXPECT_EQ(canvas->GetPixel(5, 3), 0xFFFFFFu); // right edge excluded
    EXPECT_EQ(canvas->GetPixel(4, 4), 0xFFFFFFu); // bottom edge excluded

    canvas->SetPen({TPenStyle::Solid, 1, 0});
    canvas->MoveTo(0, 10);
    canvas->LineTo(6, 10);
    EXPECT_EQ(canvas->GetPixel(0, 10), 0u);
    EXPECT_EQ(canvas->GetPixel(5, 10), 0u);
    EXPECT_EQ(canvas->GetPixel(6, 10), 0xFFFFFFu); // a line leaves out its end point

    canvas->SetBrush({false, MakeRgb(0, 0, 255)});
    canvas->Rectangle({10, 10, 15, 15});
    EXPECT_EQ(canvas->GetPixel(10, 10), 0u);
    EXPECT_EQ(canvas->GetPixel(14, 14), 0u);
    EXPECT_EQ(canvas->GetPixel(12, 12), MakeRgb(0, 0, 255));

    canvas->InvertRect({0, 0, 1, 1});
    EXPECT_EQ(canvas->GetPixel(0, 0), 0u);
    // The pixel word of a colour puts red high, as the painters' direct writes expect.
    canvas->SetPixel(1, 1, MakeRgb(0x12, 0x34, 0x56));
    EXPECT_EQ(canvas->Bits()[1 * canvas->StrideWords() + 1], 0x123456u);
}

TEST(Canvas, ClipRegionLimitsDrawing) {
    auto canvas = TCanvas::CreateImage(20, 20);
    TRegion region({0, 0, 10, 10});
    region.ExcludeRect({2, 2, 4, 4});
    canvas->SetClipRegion(&region);
    canvas->FillRect({0, 0, 20, 20}, 0);
    EXPECT_EQ(canvas->GetPixel(0, 0), 0u);
    EXPECT_EQ(canvas->GetPixel(3, 3), 0xFFFFFFu);
    EXPECT_EQ(canvas->GetPixel(12, 12), 0xFFFFFFu);
    canvas->SetClipRegion(nullptr);
    canvas->FillRect({0, 0, 20, 20}, 0);
    EXPECT_EQ(canvas->GetPixel(12, 12), 0u);
}

TEST(Canvas, PixelBuffersBlitAndStretch) {
    // 2 x 2 BGR rows with a padded stride: blue, green / red, white.
    const uint8_t rows[] = {255, 0, 0,   0,   255, 0,   0, 0, //
                            0,   0, 255, 255, 255, 255, 0, 0};
    TPixelBuffer source{rows, 2, 2, 8, 24, false};
    auto canvas = TCanvas::CreateImage(10, 10);
    canvas->DrawPixels(source, {0, 0, 2, 2}, {0, 0, 2, 2});
    EXPECT_EQ(canvas->GetPixel(0, 0), MakeRgb(0, 0, 255));
    EXPECT_EQ(canvas->GetPixel(1, 0), MakeRgb(0, 255, 0));
    EXPECT_EQ(canvas->GetPixel(0, 1), MakeRgb(255, 0, 0));
    canvas->DrawPixels(source, {0, 0, 2, 2}, {4, 4, 8, 8}, TStretchMode::Nearest);
    EXPECT_EQ(canvas->GetPixel(5, 5), MakeRgb(0, 0, 255));
    EXPECT_EQ(canvas->GetPixel(6, 7), 0xFFFFFFu);
    EXPECT_EQ(canvas->GetPixel(8, 8), 0xFFFFFFu); // outside the destination
}

TEST(Canvas, PdfAndPostScriptPagesAreWrittenWhole) {
    const std::filesystem::path dir = VELMORAN_TEST_OUTPUT;
    std::filesystem::create_directories(dir);
    TLogFont request;
    request.FaceName = "Times New Roman";
    request.Height = -12;
    for (const char* name : {"canvas.pdf", "canvas.ps"}) {
        const std::string file = (dir / name).string();
        auto canvas = std::string(name).ends_with(".pdf")
                          ? TCanvas::CreatePdf(file, 595, 842)
                          : TCanvas::CreatePostScript(file, 595, 842);
        canvas->SetFont(CreateFontIndirect(request));
        canvas->TextOut(72, 72, u"Hello");
        canvas->ShowPage();
        canvas->Finish();
        const std::string bytes = ReadWholeFile(file);
        EXPECT_TRUE(bytes.starts_with(std::string(name).ends_with(".pdf") ? "%PDF" : "%!PS"))
            << name;
    }
}

} // namespace
} // namespace vel::gdi
