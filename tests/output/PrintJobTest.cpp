#include "output/PrintJob.h"

#include "core/Settings.h"
#include "engine/layout/Box.h"
#include "engine/model/Document.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/Load.h"
#include "engine/readers/rtf/RtfReader.h"
#include "output/PrinterMargins.h"
#include "platform/gdi/Canvas.h"
#include "tests/platform/PinnedFonts.h"
#include "ui/FontManager.h"
#include "ui/MessageBox.h"
#include "ui/Tabs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <unistd.h>

using namespace vel;

namespace {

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

int SheetCount(const std::string& file) {
    std::smatch m;
    const std::string info = RunText("pdfinfo '" + file + "' 2>/dev/null");
    return std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(m[1]) : -1;
}

std::string SheetSize(const std::string& file, int sheet) {
    std::smatch m;
    const std::string n = std::to_string(sheet);
    const std::string info =
        RunText("pdfinfo -f " + n + " -l " + n + " '" + file + "' 2>/dev/null");
    return std::regex_search(info, m, std::regex("size:\\s+([0-9.]+ x [0-9.]+) pts"))
               ? std::string(m[1])
               : std::string();
}

// The page labels on a sheet in reading order, e.g. "3 4 / 5" (rows split by "/").
std::string Labels(const std::string& file, int sheet) {
    const std::string n = std::to_string(sheet);
    const std::string text =
        RunText("pdftotext -f " + n + " -l " + n + " -layout '" + file + "' - 2>/dev/null");
    std::string out;
    std::string line;
    for (char c : text + "\n") {
        if (c != '\n') {
            line += c;
            continue;
        }
        std::string row;
        static const std::regex label("PG(\\d+)");
        for (std::sregex_iterator it(line.begin(), line.end(), label), end; it != end; ++it)
            row += (row.empty() ? "" : " ") + std::to_string(std::stoi((*it)[1]));
        if (!row.empty()) out += (out.empty() ? "" : " / ") + row;
        line.clear();
    }
    return out;
}

// A sheet rendered in grey levels, and the box of its dark pixels between two columns.
struct TGreyImage {
    int Width = 0, Height = 0;
    std::vector<unsigned char> Pixels;
};
TGreyImage Render(const std::string& pdf, int sheet, const std::string& stem, int dpi = 30) {
    const std::string n = std::to_string(sheet);
    RunText("pdftoppm -r " + std::to_string(dpi) + " -gray -singlefile -f " + n + " -l " + n +
            " '" + pdf + "' '" + stem + "'");
    TGreyImage image;
    FILE* f = fopen((stem + ".pgm").c_str(), "rb");
    if (!f) return image;
    int max = 0;
    if (fscanf(f, "P5 %d %d %d", &image.Width, &image.Height, &max) == 3 && fgetc(f) != EOF) {
        image.Pixels.resize(static_cast<size_t>(image.Width) * image.Height);
        image.Pixels.resize(fread(image.Pixels.data(), 1, image.Pixels.size(), f));
    }
    fclose(f);
    return image;
}
struct TPixelBox {
    int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;
};
TPixelBox DarkBox(const TGreyImage& image, int x0, int x1) {
    TPixelBox box;
    for (int y = 0; y < image.Height; ++y)
        for (int x = x0; x < x1 && x < image.Width; ++x)
            if (image.Pixels[static_cast<size_t>(y * image.Width + x)] < 128) {
                box = {std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x),
                       std::max(box.Bottom, y)};
            }
    return box;
}

// A page painted as the screen paints it, at 96 pixels to the inch, in grey levels.
TGreyImage PaintedPage(TDoc& doc, int32_t index) {
    TPage* page = doc.Pages[static_cast<size_t>(index)];
    page->ComputePixelRects();
    const gdi::TRect bounds = page->PixelBounds;
    auto canvas = gdi::TCanvas::CreateImage(bounds.Width(), bounds.Height());
    const bool direct = doc.Paint.DirectPaint;
    doc.Paint.DirectPaint = true;
    page->Paint(*canvas, 0, 0, nullptr);
    doc.Paint.DirectPaint = direct;
    TGreyImage image{canvas->Width(), canvas->Height(), {}};
    for (int32_t y = 0; y < image.Height; ++y)
        for (int32_t x = 0; x < image.Width; ++x) {
            const gdi::TColorRef c = canvas->GetPixel(x, y);
            image.Pixels.push_back(
                static_cast<unsigned char>((gdi::RedOf(c) + gdi::GreenOf(c) + gdi::BlueOf(c)) / 3));
        }
    return image;
}

// The pixels of one image whose grey level no pixel of the other comes near within two
// pixels each way (anti-aliasing and rounding move edges by a pixel or so), and the box
// they lie in.
struct TDifference {
    int Pixels = 0;
    TPixelBox Where;
};
TDifference Unmatched(const TGreyImage& a, const TGreyImage& b) {
    TDifference d;
    for (int y = 0; y < a.Height; ++y)
        for (int x = 0; x < a.Width; ++x) {
            const int level = a.Pixels[static_cast<size_t>(y * a.Width + x)];
            bool near = false;
            for (int v = std::max(0, y - 2); !near && v <= std::min(b.Height - 1, y + 2); ++v)
                for (int u = std::max(0, x - 2); !near && u <= std::min(b.Width - 1, x + 2); ++u)
                    near = std::abs(b.Pixels[static_cast<size_t>(v * b.Width + u)] - level) < 80;
            if (near) continue;
            ++d.Pixels;
            d.Where = {std::min(d.Where.Left, x), std::min(d.Where.Top, y),
                       std::max(d.Where.Right, x), std::max(d.Where.Bottom, y)};
        }
    return d;
}

// Answers the steps of two-sided printing and records them.
class TTestHost : public TPrintHost {
public:
    bool ShowTwoSidedPrintStep(const std::string&, int32_t sheets, uint8_t step, uint8_t) override {
        Steps.push_back(std::to_string(step) + ":" + std::to_string(sheets));
        return CancelAtStep != step;
    }
    std::vector<std::string> Steps;
    int CancelAtStep = -1;
};

class PrintJob : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EngineUnitInit(0x0409);
        fonts_ = std::make_unique<TFontManager>();
        tabs_ = std::make_unique<TTabManager>();
        styles_ = std::make_unique<TStyleManager>();
        SetFontManager(fonts_.get());
        SetTabManager(tabs_.get());
        SetStyleManager(styles_.get());
    }
    static void TearDownTestSuite() {
        SetFontManager(nullptr);
        SetTabManager(nullptr);
        SetStyleManager(nullptr);
        styles_.reset();
        tabs_.reset();
        fonts_.reset();
    }
    void SetUp() override {
        box_ = TRecordingMessageBox{};
        SetMessageBoxService(&box_);
        folder_ = std::filesystem::path(VELMORAN_TEST_OUTPUT) / "print" /
                  (std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        SetPrinterMinMarginsSource(nullptr);
        SetMessageBoxService(nullptr);
        std::filesystem::remove_all(folder_);
    }

    // Pages carrying big labels PG1, PG2, ...; the pages listed in landscape are turned.
    std::unique_ptr<TDoc> Pages(int count, std::vector<int> landscape = {}) {
        std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw11906\\paperh16838";
        for (int i = 1; i <= count; ++i) {
            const bool wide = std::find(landscape.begin(), landscape.end(), i) != landscape.end();
            if (i > 1) rtf += "\\sect";
            rtf += wide ? "\\sectd\\lndscpsxn\\pgwsxn16838\\pghsxn11906"
                        : "\\sectd\\pgwsxn11906\\pghsxn16838";
            rtf += "\\pard\\f0\\fs96 PG" + std::to_string(i) + "\\par";
        }
        rtf += "}";
        auto doc = std::make_unique<TDoc>(true);
        LoadRtfFromMemory(*doc, rtf);
        doc->PaginateAll();
        return doc;
    }

    std::string File(const std::string& name = "out.pdf") { return (folder_ / name).string(); }

    TPrintOutcome Print(TDoc& doc, const TPrintChoices& choices, const std::string& printer = {}) {
        TPrintJob job(doc, choices, {printer, File(), "test"}, host_);
        return job.Run();
    }

    TRecordingMessageBox box_;
    TTestHost host_;
    std::filesystem::path folder_;

private:
    static inline std::unique_ptr<TFontManager> fonts_;
    static inline std::unique_ptr<TTabManager> tabs_;
    static inline std::unique_ptr<TStyleManager> styles_;
};

TEST_F(PrintJob, EachModePutsThePagesOnTheRightSheets) {
    auto doc = Pages(5);
    ASSERT_EQ(doc->Pages.size(), 5u);
    struct Case {
        const char* name;
        TPrintChoices choices;
        std::vector<std::string> sheets;
    };
    TPrintChoices plain;
    plain.Ranges = {{0, 2}, {4, 4}};
    TPrintChoices copies;
    copies.Ranges = {{0, 1}};
    copies.Copies = 2;
    copies.Collate = false;
    TPrintChoices four;
    four.PagesPerSheetIndex = 2;
    TPrintChoices reverseOdd;
    reverseOdd.OddEven = oeOdd;
    reverseOdd.Reverse = true;
    TPrintChoices booklet;
    booklet.TwoSided = booklet.Booklets = true;
    booklet.PagesPerSheetIndex = 1;
    booklet.Printer = {1, 0, 0};
    const Case cases[] = {
        {"ranges", plain, {"1", "2", "3", "5"}},
        {"copies", copies, {"1", "1", "2", "2"}},
        {"four per sheet", four, {"1 2 / 3 4", "5"}},
        {"odd reversed", reverseOdd, {"5", "3", "1"}},
        // Five pages make a booklet of eight: 8|1, 2|7, 6|3, 4|5 with 6 to 8 empty.
        {"booklet", booklet, {"1", "2", "3", "4 5"}},
    };
    for (const Case& c : cases) {
        const TPrintOutcome outcome = Print(*doc, c.choices);
        ASSERT_TRUE(outcome.Printed) << c.name << ": " << outcome.Error;
        ASSERT_EQ(SheetCount(File()), static_cast<int>(c.sheets.size())) << c.name;
        for (size_t i = 0; i < c.sheets.size(); ++i)
            EXPECT_EQ(Labels(File(), static_cast<int>(i) + 1), c.sheets[i]) << c.name << " " << i;
    }
    // One page per sheet keeps A4; two per sheet turn the sheet.
    EXPECT_EQ(SheetSize(File(), 1), "841.9 x 595.3");
    // The document is given back as it was.
    EXPECT_EQ(doc->Zoom, 100);
    EXPECT_EQ(doc->Flag(flOutput), 0);
}

TEST_F(PrintJob, ManualTwoSidedGivesTwoFilesAndAsksBetweenThem) {
    auto doc = Pages(5);
    TPrintChoices choices;
    choices.TwoSided = true;
    choices.Printer = {0, 0, 1};
    const TPrintOutcome outcome = Print(*doc, choices);
    ASSERT_TRUE(outcome.Printed) << outcome.Error;
    ASSERT_EQ(outcome.Files.size(), 2u);
    EXPECT_EQ(host_.Steps, (std::vector<std::string>{"0:3", "1:3"}));
    // The fronts 1, 3, 5 and a blank sheet, then the backs from the last: 4, 2.
    ASSERT_EQ(SheetCount(outcome.Files[0]), 4);
    EXPECT_EQ(Labels(outcome.Files[0], 2), "3");
    EXPECT_EQ(Labels(outcome.Files[0], 4), "");
    ASSERT_EQ(SheetCount(outcome.Files[1]), 2);
    EXPECT_EQ(Labels(outcome.Files[1], 1), "4");
    EXPECT_EQ(outcome.Files[1], File("out (2).pdf"));

    // Cancelling the second step keeps the first pass and writes nothing more.
    std::filesystem::remove(outcome.Files[0]);
    std::filesystem::remove(outcome.Files[1]);
    host_.CancelAtStep = 1;
    const TPrintOutcome cancelled = Print(*doc, choices);
    EXPECT_TRUE(cancelled.Cancelled);
    EXPECT_FALSE(cancelled.Printed);
    EXPECT_TRUE(std::filesystem::exists(File()));
    EXPECT_FALSE(std::filesystem::exists(File("out (2).pdf")));
}

TEST_F(PrintJob, SixteenPageBookletStacksIntoOne) {
    auto doc = Pages(16);
    TPrintChoices choices;
    choices.TwoSided = choices.Booklets = true;
    choices.PagesPerSheetIndex = 2;
    choices.Printer = {1, 0, 0};
    ASSERT_TRUE(Print(*doc, choices).Printed);
    ASSERT_EQ(SheetCount(File()), 4);
    EXPECT_EQ(Labels(File(), 1), "16 1 / 12 5");
    EXPECT_EQ(Labels(File(), 2), "2 15 / 6 11");
    EXPECT_EQ(Labels(File(), 4), "4 13 / 8 9");
    // A dotted cut line across the first side of each sheet only.
    auto across = [&](int n) {
        const TGreyImage image = Render(File(), n, (folder_ / "cut").string());
        const TPixelBox box = DarkBox(image, 0, image.Width);
        const TPixelBox middle = DarkBox(image, image.Width / 3, image.Width / 3 + 1);
        return box.Right - box.Left > image.Width * 9 / 10 && middle.Top < image.Height;
    };
    EXPECT_TRUE(across(1));
    EXPECT_FALSE(across(2));
    EXPECT_TRUE(across(3));
}

TEST_F(PrintJob, LandscapePagesAreTurnedAmongPortraitOnes) {
    auto doc = Pages(2, {2});
    TPrintChoices choices;
    choices.PagesPerSheetIndex = 1;
    ASSERT_TRUE(Print(*doc, choices).Printed);
    ASSERT_EQ(SheetCount(File()), 1);
    EXPECT_EQ(SheetSize(File(), 1), "841.9 x 595.3");
    // The turned page's label reads upwards: pdftotext still finds it.
    const std::string text = RunText("pdftotext '" + File() + "' - 2>/dev/null");
    EXPECT_NE(text.find("PG2"), std::string::npos) << text;
    EXPECT_NE(text.find("PG1"), std::string::npos) << text;
    // The turned page's label runs up the right half: taller than it is wide, in the lower
    // part (the page's top lies along the left edge of its cell).
    const TGreyImage sheet = Render(File(), 1, (folder_ / "sheet").string());
    ASSERT_GT(sheet.Width, 0);
    const TPixelBox turned = DarkBox(sheet, sheet.Width / 2, sheet.Width);
    EXPECT_GT(turned.Bottom - turned.Top, 2 * (turned.Right - turned.Left));
    EXPECT_GT(turned.Top, sheet.Height / 2);
    const TPixelBox upright = DarkBox(sheet, 0, sheet.Width / 2);
    EXPECT_GT(upright.Right - upright.Left, upright.Bottom - upright.Top);
}

TEST_F(PrintJob, MarginsInsideThePrintersBorderShrinkWhenTheUserAgrees) {
    auto doc = Pages(1);
    doc->Sections[0]->PageSetup[psLeft] = 100;
    SetPrinterMinMarginsSource(
        [](const std::string*, const void*, int32_t, int32_t, uint8_t) -> TPrinterMinMargins {
            return {400, 400, 400, 400};
        });
    box_.Answers = {mrYes};
    ASSERT_TRUE(Print(*doc, {}, "Office").Printed);
    ASSERT_EQ(box_.Asked.size(), 1u);
    EXPECT_NE(box_.Asked[0].Text.find("The margins of section 1"), std::string::npos);
    // Cancel at the question prints nothing.
    std::filesystem::remove(File());
    box_.Answers = {mrCancel};
    const TPrintOutcome cancelled = Print(*doc, {}, "Office");
    EXPECT_TRUE(cancelled.Cancelled);
    EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(PrintJob, FailuresNameTheTargetAndPrintNothing) {
    auto doc = Pages(2);
    TPrintJob toFile(*doc, {}, {"", "/nonexistent-folder/out.pdf", "t"}, host_);
    const TPrintOutcome file = toFile.Run();
    EXPECT_FALSE(file.Printed);
    EXPECT_NE(file.Error.find("/nonexistent-folder/out.pdf"), std::string::npos) << file.Error;

    TPrintJob toPrinter(*doc, {}, {"No Such Printer Here", "", "t"}, host_);
    const TPrintOutcome printer = toPrinter.Run();
    EXPECT_FALSE(printer.Printed);
    EXPECT_NE(printer.Error.find("\"No Such Printer Here\""), std::string::npos) << printer.Error;

    // An even-pages choice on a one-page range leaves nothing to print.
    TPrintChoices even;
    even.Ranges = {{0, 0}};
    even.OddEven = oeEven;
    EXPECT_FALSE(Print(*doc, even).Printed);
}

TEST_F(PrintJob, CancelStopsAfterThePageAndLeavesNoFile) {
    auto doc = Pages(4);
    TPrintJob job(*doc, {}, {"", File(), "t"}, host_);
    ASSERT_TRUE(job.Prepare());
    EXPECT_TRUE(job.PrintNext());
    job.Cancel();
    EXPECT_FALSE(job.PrintNext());
    EXPECT_TRUE(job.Outcome().Cancelled);
    EXPECT_FALSE(std::filesystem::exists(File()));
}

// What goes on paper is what the screen shows: table borders and shading, an underline,
// the footnote separator and the line between columns.
TEST_F(PrintJob, APrintedPageShowsTheLinesAndFillsOfTheScreen) {
    auto doc = std::make_unique<TDoc>(true);
    TDocOpeningOptions options;
    options.FileName = std::string(VELMORAN_TEST_DATA) + "/libreoffice/lines-and-fills.docx";
    ASSERT_TRUE(doc->Load(options));
    doc->PaginateAll();
    std::vector<TGreyImage> screen;
    for (size_t i = 0; i < doc->Pages.size(); ++i)
        screen.push_back(PaintedPage(*doc, static_cast<int32_t>(i)));
    const TPrintOutcome outcome = Print(*doc, TPrintChoices{});
    ASSERT_TRUE(outcome.Printed) << outcome.Error;
    ASSERT_EQ(SheetCount(File()), static_cast<int>(screen.size()));
    for (size_t i = 0; i < screen.size(); ++i) {
        const int sheet = static_cast<int>(i) + 1;
        const TGreyImage paper = Render(File(), sheet, (folder_ / "page").string(), 96);
        ASSERT_EQ(paper.Width, screen[i].Width);
        ASSERT_EQ(paper.Height, screen[i].Height);
        for (const auto& [name, d] : {std::pair{"missing on paper", Unmatched(screen[i], paper)},
                                      std::pair{"only on paper", Unmatched(paper, screen[i])}})
            EXPECT_LT(d.Pixels, 50)
                << "page " << sheet << ", " << name << " from (" << d.Where.Left << ", "
                << d.Where.Top << ") to (" << d.Where.Right << ", " << d.Where.Bottom << ")";
    }
}

} // namespace

// An envelope attached at the end is a page of its own in an envelope style: "all pages"
// leaves it out, while a document that is only an envelope still prints it.
TEST_F(PrintJob, AllPagesLeavesOutTheEnvelopesAtTheEnd) {
    const std::string head = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}"
                             "{\\s5 Envelope Address;}{\\s6 Envelope Return;}}";
    struct Case {
        const char* body;
        int envelopes, sheets;
    } cases[] = {
        {"\\pard PG1\\par\\pard\\page PG2\\par\\sect\\sectd\\pard\\s6 Ann\\par\\pard\\s5 Bob\\par}",
         1, 2},
        {"\\pard\\s5 Only an envelope\\par}", 0, 1},
        {"\\pard PG1\\par\\sect\\sectd\\pard\\s5 Bob\\par\\sect\\sectd\\pard\\s5 Eve\\par}", 2, 1},
    };
    for (const Case& c : cases) {
        // Opened as a file: the styles' built-in kinds are known by their names.
        const std::string source = File("envelope.rtf");
        std::ofstream(source, std::ios::binary) << head << c.body;
        auto doc = std::make_unique<TDoc>(true);
        TDocOpeningOptions options;
        options.FileName = source;
        ASSERT_TRUE(doc->Load(options));
        doc->PaginateAll();
        EXPECT_EQ(doc->CountEnvelopePages(), c.envelopes) << c.body;
        const TPrintOutcome outcome = Print(*doc, TPrintChoices{});
        ASSERT_TRUE(outcome.Printed) << c.body;
        EXPECT_EQ(SheetCount(File()), c.sheets) << c.body;
    }
}
