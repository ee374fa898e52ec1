#pragma once
// Painting tests: small documents on small pages, shown in a recording view and painted
// headless into its surface with the pinned test fonts. The view options and the colour
// scheme are put into a known state (no marks, no margin borders, no gridlines, the
// scheme's built-in colours) and given back afterwards.

#include "core/Settings.h"
#include "engine/layout/DocView.h"
#include "engine/layout/Painter.h"
#include "engine/model/DocObject.h"
#include "platform/gdi/Canvas.h"
#include "tests/engine/PageFixture.h"
#include "ui/Bitmap.h"
#include "ui/ColorManager.h"
#include "ui/Png.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace vel::test {

class PaintTest : public PageTest {
public:
    // Pages of 4 x 3 inches with half-inch margins: 384 x 288 pixels, text 288 pixels wide.
    static constexpr int32_t kPageWidth = 5760, kPageHeight = 4320, kMargin = 720;
    static constexpr int32_t kViewWidth = 420, kViewHeight = 320;

    void SetUp() override {
        PageTest::SetUp();
        saved_ = std::make_unique<TOptions>(Options());
        TOptions& o = Options();
        o.View.ViewFlags = 0;
        o.View.SpecSymbTypesEx = 255;
        o.View.FldShading = 2;
        o.View.Spotlight = 0;
        o.View.SpotlightH = 0;
        o.Colors2.clear();
        o.SmrtClrs = true;
        o.SpellcheckFlags2 = 0;
        ColorManager()->ApplyScheme(TColorScheme{});
        ColorManager()->UseSchemePalette();
        TPageSetup& s = doc.Sections.front()->PageSetup;
        s[psWidth] = kPageWidth;
        s[psHeight] = kPageHeight;
        s[psLeft] = s[psRight] = s[psTop] = s[psBottom] = kMargin;
        doc.UpdatePixelMetrics();
        doc.View = &view_;
    }
    void TearDown() override {
        Options() = *saved_;
        doc.View = nullptr;
        doc.Paint = TPaintState{};
        doc.CaretState = TCaretState{};
        doc.ScrollPos[0] = doc.ScrollPos[1] = 0;
        doc.ViewSize[0] = doc.ViewSize[1] = 0;
        doc.SpotlightView = 0;
        doc.SpotlightRange = {};
        doc.Selection->Clear();
        doc.EditedHeaderFooter = nullptr;
        doc.EditedPage = -1;
        doc.SetZoom(100);
        PageTest::TearDown();
    }

    // Lays the document out and paints the whole view; the view's surface.
    gdi::TCanvas& PaintAll() {
        doc.PaginateAll();
        doc.PaintView(nullptr, nullptr);
        EXPECT_NE(view_.Surface(), nullptr);
        return *view_.Surface();
    }
    gdi::TCanvas& Surface() { return *view_.Surface(); }

    // Where a line's text stands in the view: from the line's top to its foot, x from the
    // boundary before the first character to the one after the last.
    gdi::TRect LineRect(const TPar* p, int32_t line = 0) {
        TLine& l = *p->Lines[static_cast<size_t>(line)];
        const TBox& box = *l.Box;
        const gdi::TPoint at = box.LocalToGlobal({0, 0});
        const int32_t x = at.X + box.PixelPadding.Left - doc.ScrollPos[0];
        const int32_t y =
            at.Y + box.PixelPadding.Top + doc.TwipsToPixelsY(l.Top) - doc.ScrollPos[1];
        return {x + doc.ApplyZoomX(l.CharX(0)), y, x + doc.ApplyZoomX(l.CharX(l.CharCount)),
                y + l.PixelHeight()};
    }
    // x of the boundary before character i of the line, in the view.
    int32_t CharX(const TPar* p, int32_t i, int32_t line = 0) {
        TLine& l = *p->Lines[static_cast<size_t>(line)];
        const TBox& box = *l.Box;
        const int32_t x = box.LocalToGlobal({0, 0}).X + box.PixelPadding.Left - doc.ScrollPos[0];
        return x + doc.ApplyZoomX(l.CharX(i));
    }
    // The baseline of a line of single spacing whose text has no raised parts, in the
    // view: its height above in layout units (eighths of a pixel) at the zoom, truncated.
    int32_t Baseline(const TPar* p, int32_t line = 0) {
        const TLine& l = *p->Lines[static_cast<size_t>(line)];
        return LineRect(p, line).Top + (8 * l.SpaceAbove() + l.RawAbove) * doc.Zoom / 800;
    }

    // Pixels of the rectangle for which the test holds.
    int32_t Count(const gdi::TRect& r, const std::function<bool(gdi::TColorRef)>& test) {
        int32_t n = 0;
        for (int32_t y = r.Top; y < r.Bottom; ++y)
            for (int32_t x = r.Left; x < r.Right; ++x)
                n += test(Surface().GetPixel(x, y)) ? 1 : 0;
        return n;
    }
    static bool Ink(gdi::TColorRef c) { return c != 0xFFFFFF; }
    static bool Dark(gdi::TColorRef c) {
        return gdi::RedOf(c) + gdi::GreenOf(c) + gdi::BlueOf(c) < 3 * 128;
    }
    int32_t InkIn(const gdi::TRect& r) { return Count(r, Ink); }
    // Rows of the rectangle that hold dark pixels, top to bottom (relative to its top).
    std::vector<int32_t> DarkRows(const gdi::TRect& r) {
        std::vector<int32_t> rows;
        for (int32_t y = r.Top; y < r.Bottom; ++y)
            if (Count({r.Left, y, r.Right, y + 1}, Dark) > 0) rows.push_back(y - r.Top);
        return rows;
    }

    // Runs of dark pixels on row y from x1 to x2: (first x, length) each.
    std::vector<std::pair<int32_t, int32_t>> DarkRuns(int32_t y, int32_t x1, int32_t x2) {
        std::vector<std::pair<int32_t, int32_t>> runs;
        for (int32_t x = x1; x < x2; ++x) {
            if (!Dark(Surface().GetPixel(x, y))) continue;
            if (!runs.empty() && runs.back().first + runs.back().second == x)
                ++runs.back().second;
            else
                runs.push_back({x, 1});
        }
        return runs;
    }
    // The smallest rectangle holding the dark pixels of r; empty when there are none.
    gdi::TRect DarkBounds(const gdi::TRect& r) {
        gdi::TRect b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (int32_t y = r.Top; y < r.Bottom; ++y)
            for (int32_t x = r.Left; x < r.Right; ++x)
                if (Dark(Surface().GetPixel(x, y)))
                    b = {std::min(b.Left, x), std::min(b.Top, y), std::max(b.Right, x + 1),
                         std::max(b.Bottom, y + 1)};
        return b.Left == INT32_MAX ? gdi::TRect{} : b;
    }
    // Starts a case of a table again on an empty document.
    void Fresh() {
        TearDown();
        SetUp();
    }

    // A reference image of the view: compared with tests/fixtures/paint/<name>.png, each
    // channel within the tolerance; VELMORAN_REGENERATE_PAINT=1 writes it instead
    // (scripts/regenerate-paint-references).
    void ExpectMatchesReference(const std::string& name, int32_t tolerance = 48,
                                int32_t allowedPixels = 40) {
        const std::string file = std::string(VELMORAN_TEST_DATA) + "/paint/" + name + ".png";
        gdi::TCanvas& s = Surface();
        TPNGImage image;
        const char* regenerate = std::getenv("VELMORAN_REGENERATE_PAINT");
        if (regenerate && std::string(regenerate) == "1") {
            image.SetSize(s.Width(), s.Height());
            for (int32_t y = 0; y < s.Height(); ++y)
                for (int32_t x = 0; x < s.Width(); ++x) {
                    const gdi::TColorRef c = s.GetPixel(x, y);
                    image.SetPixel(x, y,
                                   uint32_t(gdi::RedOf(c)) << 16 | uint32_t(gdi::GreenOf(c)) << 8 |
                                       gdi::BlueOf(c));
                }
            std::filesystem::create_directories(std::filesystem::path(file).parent_path());
            image.SaveToFile(file);
            return;
        }
        ASSERT_TRUE(std::filesystem::exists(file))
            << file << ": run scripts/regenerate-paint-references";
        image.LoadFromFile(file);
        ASSERT_EQ(image.Width(), s.Width());
        ASSERT_EQ(image.Height(), s.Height());
        int32_t off = 0;
        for (int32_t y = 0; y < s.Height(); ++y)
            for (int32_t x = 0; x < s.Width(); ++x) {
                const gdi::TColorRef c = s.GetPixel(x, y);
                const uint32_t r = image.GetPixel(x, y);
                const int32_t d =
                    std::max({std::abs(int32_t(gdi::RedOf(c)) - int32_t((r >> 16) & 0xFF)),
                              std::abs(int32_t(gdi::GreenOf(c)) - int32_t((r >> 8) & 0xFF)),
                              std::abs(int32_t(gdi::BlueOf(c)) - int32_t(r & 0xFF))});
                off += d > tolerance ? 1 : 0;
            }
        EXPECT_LE(off, allowedPixels) << name << ": pixels that differ from the reference";
    }

    TRecordingDocView view_{kViewWidth, kViewHeight};

private:
    std::unique_ptr<TOptions> saved_;
};

} // namespace vel::test
