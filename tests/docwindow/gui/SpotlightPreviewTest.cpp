// The Spotlight dialog's sample, painted by the document painter with the settings passed
// to it: the dimming shows outside the current paragraph only, and neither the Spotlight
// options nor "SpecSymbols" of the windows are touched or heeded.

#include "docwindow/gui/SpotlightPreview.h"

#include "core/Settings.h"
#include "tests/docwindow/gui/DocWindowSuite.h"
#include "ui/SharedManagers.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

class SpotlightPreviewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::SetUpDocWindowSuite(); }
    static void TearDownTestSuite() { FreeSharedManagers(); }
    void SetUp() override { saved_ = Options().View; }
    void TearDown() override { Options().View = saved_; }
    // Rows of the picture that differ between two pictures of the same size.
    static int DifferentRows(const QImage& a, const QImage& b, int from, int to) {
        int rows = 0;
        for (int y = from; y < to; ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y)) {
                    ++rows;
                    break;
                }
        return rows;
    }
    static bool HasInk(const QImage& image) {
        const QRgb first = image.pixel(0, 0);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != first) return true;
        return false;
    }
    TViewOptions saved_;
};

constexpr uint16_t kStrongDimming = 0x08, kParagraph = 0x20, kBlur = 0x01;

TEST_F(SpotlightPreviewTest, TheSettingsPassedDecideAndTheOptionsStayAsTheyAre) {
    const QSize size(200, 230);
    Options().View.Spotlight = 0;
    Options().View.SpotlightH = 0;
    const QImage plain = RenderSpotlightPreview(0, 0, true, size);
    ASSERT_EQ(plain.size(), size);
    EXPECT_TRUE(HasInk(plain)) << "the sample text shows";
    const QImage dimmed = RenderSpotlightPreview(kStrongDimming | kParagraph, 0, true, size);
    ASSERT_EQ(dimmed.size(), size);
    // The previous paragraphs at the top are dimmed; the painting read none of it from the
    // options, which stay as they were.
    EXPECT_GT(DifferentRows(plain, dimmed, 0, 20), 0);
    EXPECT_EQ(Options().View.Spotlight, 0);
    EXPECT_EQ(Options().View.SpotlightH, 0);
    const QImage blurred = RenderSpotlightPreview(kBlur | kParagraph, 0, true, size);
    EXPECT_GT(DifferentRows(plain, blurred, 0, 20), 0);
}

TEST_F(SpotlightPreviewTest, FormattingMarksOfTheWindowsDoNotShowInTheSample) {
    const QSize size(200, 230);
    Options().View.ViewFlags &= static_cast<uint16_t>(~0x40);
    const QImage without = RenderSpotlightPreview(0, 0, false, size);
    Options().View.ViewFlags |= 0x40; // "SpecSymbols"
    Options().View.SpecSymbTypesEx = 0xFF;
    const QImage with = RenderSpotlightPreview(0, 0, false, size);
    EXPECT_EQ(DifferentRows(without, with, 0, size.height()), 0);
    // The caret bar is text of the sample: shown, the picture differs.
    const QImage caret = RenderSpotlightPreview(0, 0, true, size);
    EXPECT_GT(DifferentRows(without, caret, 0, size.height()), 0);
}

} // namespace
} // namespace vel
