#include "output/PrinterMargins.h"

#include "core/Units.h"
#include "engine/layout/PrinterMarginsLookup.h"
#include "platform/print/Printers.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vel {
namespace {

// Papers in hundredths of a millimetre with a border of 4 mm left and right, 3 mm at the
// top and 5 mm at the foot (twips: 227, 170 and 283).
print::TPaper Paper(int32_t width, int32_t height) {
    return {width, height, 400, 300, 400, 500};
}
int32_t Mm(int32_t millimetres) {
    return TenthsMmToTwips(millimetres * 10);
}

TEST(PrinterMargins, PageGetsTheSmallestPaperThatHoldsIt) {
    print::TPrinterPapers papers;
    papers.Papers = {Paper(29700, 42000), Paper(21000, 29700), Paper(14800, 21000)};
    papers.Default = print::TPaper{21590, 27940, 100, 100, 100, 100};
    papers.Papers[0].Left = 800; // A3 has a wider left border, to tell it apart
    struct Case {
        const char* Name;
        int32_t Width, Height; // twips
        int32_t ExpectedLeft;
    } cases[] = {
        {"A4 page on A4", 11906, 16838, 227},
        {"200 x 300 mm on A3", Mm(200), Mm(300), 454},
        {"A5 page on A5", 8391, 11906, 227},
        // Larger than every paper: the printer's default paper gives the border.
        {"500 mm page", Mm(500), Mm(500), 57},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MarginsForPage(papers, c.Width, c.Height, 0).Left, c.ExpectedLeft) << c.Name;
}

TEST(PrinterMargins, LandscapeTurnsTheBorder) {
    print::TPrinterPapers papers;
    papers.Papers = {Paper(21000, 29700)};
    const gdi::TRect portrait = MarginsForPage(papers, 11906, 16838, 0);
    const gdi::TRect landscape = MarginsForPage(papers, 16838, 11906, 1);
    EXPECT_EQ(portrait, (gdi::TRect{227, 170, 227, 283}));
    // The page's top lies along the sheet's left edge, its left along the sheet's foot.
    EXPECT_EQ(landscape, (gdi::TRect{283, 227, 170, 227}));
}

TEST(PrinterMargins, CacheAsksOncePerSizeAndForgetsWhenTheDefaultPrinterChanges) {
    TMinMarginsCache cache;
    int asked = 0;
    const TMinMarginsCache::TQuery query = [&](int32_t w, int32_t, uint8_t o) {
        ++asked;
        return gdi::TRect{w / 100, o, 0, 0};
    };
    EXPECT_EQ(cache.Get("Office", 11906, 16838, 0, query).Left, 119);
    EXPECT_EQ(cache.Get("Office", 11906, 16838, 0, query).Left, 119);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(cache.Get("Office", 11906, 16838, 1, query).Top, 1);    // another orientation
    EXPECT_EQ(cache.Get("Office", 12240, 15840, 0, query).Left, 122); // another size
    EXPECT_EQ(asked, 3);
    cache.Get("Hall", 11906, 16838, 0, query); // a new default printer empties the cache
    cache.Get("Office", 11906, 16838, 0, query);
    EXPECT_EQ(asked, 5);
    // Without a default printer nothing is asked and nothing is kept.
    EXPECT_EQ(cache.Get("", 11906, 16838, 0, query), gdi::TRect{});
    EXPECT_EQ(asked, 5);
}

TEST(PrinterMargins, NoPrinterGivesNoMargins) {
    // A print system that cannot be reached is a machine without printers.
    setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
    EXPECT_EQ(print::DefaultPrinterName(), "");
    EXPECT_EQ(GetPrinterMinMargins(nullptr, nullptr, 11906, 16838, 0), gdi::TRect{});
    const std::string named = "Nowhere";
    EXPECT_EQ(GetPrinterMinMargins(&named, nullptr, 11906, 16838, 0), gdi::TRect{});
}

TEST(PrinterMargins, PaintingAsksThroughTheInstalledLookup) {
    RegisterPrinterMarginsLookup(nullptr);
    InstallPrinterMargins();
    ASSERT_NE(PrinterMarginsLookup(), nullptr);
    SetPrinterMinMarginsSource(
        [](const std::string* printer, const void*, int32_t, int32_t, uint8_t) {
            return gdi::TRect{printer ? 1 : 100, 0, 0, 0};
        });
    EXPECT_EQ(PrinterMarginsLookup()->MinMargins(11906, 16838, 0).Left, 100);
    SetPrinterMinMarginsSource(nullptr);
    RegisterPrinterMarginsLookup(nullptr);
}

} // namespace
} // namespace vel
