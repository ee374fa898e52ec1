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
#include "tests/engine/EngineManagersTest.h"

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
TGreyImage ReadGrey(const std::string& file) {
    TGreyImage image;
    FILE* f = fopen(file.c_str(), "rb");
    if (!f) return image;
    int max = 0;
    if (fscanf(f, "P5 %d %d %d", &image.Width, &image.Height, &max) == 3 && fgetc(f) != EOF) {
        image.Pixels.resize(static_cast<size_t>(image.Width) * image.Height);
        image.Pixels.resize(fread(image.Pixels.data(), 1, image.Pixels.size(), f));
    }
    fclose(f);
    return image;
}
TGreyImage Render(const std::string& pdf, int sheet, const std::string& stem, int dpi = 30) {
    const std::string n = std::to_string(sheet);
    RunText("pdftoppm -r " + std::to_string(dpi) + " -gray -singlefile -f " + n + " -l " + n +
            " '" + pdf + "' '" + stem + "'");
    return ReadGrey(stem + ".pgm");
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

// A page painted as Print Preview paints it (headers and footers as dark as the body), at
// 96 pixels to the inch, in grey levels.
TGreyImage PaintedPage(TDoc& doc, int32_t index) {
    TPage* page = doc.Pages[static_cast<size_t>(index)];
    page->ComputePixelRects();
    const gdi::TRect bounds = page->PixelBounds;
    auto canvas = gdi::TCanvas::CreateImage(bounds.Width(), bounds.Height());
    const bool direct = doc.Paint.DirectPaint;
    const bool preview = doc.PrintPreview;
    doc.Paint.DirectPaint = true;
    doc.PrintPreview = true;
    page->Paint(*canvas, 0, 0, nullptr);
    doc.PrintPreview = preview;
    doc.Paint.DirectPaint = direct;
    TGreyImage image{canvas->Width(), canvas->Height(), {}};
    canvas->BeginDirectAccess();
    const uint32_t* bits = canvas->Bits();
    for (int32_t y = 0; y < image.Height; ++y)
        for (int32_t x = 0; x < image.Width; ++x) {
            const uint32_t word = bits[static_cast<size_t>(y) * canvas->StrideWords() + x];
            // Weighted as pdftoppm turns colours into grey.
            image.Pixels.push_back(static_cast<unsigned char>(
                (30 * ((word >> 16) & 0xFF) + 59 * ((word >> 8) & 0xFF) + 11 * (word & 0xFF)) /
                100));
        }
    return image;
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

class PrintJob : public vel::test::EngineManagersTest {
protected:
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

// Every sheet of a printed file rendered in grey levels by one run of pdftoppm.
std::vector<TGreyImage> RenderAll(const std::string& pdf, int sheets, const std::string& stem,
                                  int dpi) {
    RunText("pdftoppm -r " + std::to_string(dpi) + " -gray '" + pdf + "' '" + stem + "'");
    std::vector<TGreyImage> images;
    const int digits = static_cast<int>(std::to_string(sheets).size());
    for (int i = 1; i <= sheets; ++i) {
        std::string n = std::to_string(i);
        n.insert(0, static_cast<size_t>(std::max(0, digits - static_cast<int>(n.size()))), '0');
        images.push_back(ReadGrey(stem + "-" + n + ".pgm"));
    }
    return images;
}

// An image shrunk by a whole factor, each pixel the mean of the block it stands for.
TGreyImage Shrunk(const TGreyImage& image, int factor) {
    TGreyImage out{image.Width / factor, image.Height / factor, {}};
    for (int y = 0; y < out.Height; ++y)
        for (int x = 0; x < out.Width; ++x) {
            int sum = 0;
            for (int v = 0; v < factor; ++v)
                for (int u = 0; u < factor; ++u)
                    sum += image.Pixels[static_cast<size_t>((y * factor + v) * image.Width +
                                                            x * factor + u)];
            out.Pixels.push_back(static_cast<unsigned char>(sum / (factor * factor)));
        }
    return out;
}

// The cells of a coarse grid where one image has ink the other lacks. Ink is the darkness
// summed over a cell, so anti-aliasing and hinting, which only move ink about within a
// cell, change it little; a missing line, fill, picture or block of text does. Each cell's
// ink is weighed against the other image's cell grown by some pixels each way, so a line
// that one renderer puts on a cell's edge and the other just past it is no difference.
struct TInkDifference {
    int Cells = 0;
    std::string First; // where the first few lie, and how much ink each image has there
};
TInkDifference InkDifference(const TGreyImage& screen, const TGreyImage& paper, int cell,
                             int slack) {
    TInkDifference d;
    const int width = std::min(screen.Width, paper.Width);
    const int height = std::min(screen.Height, paper.Height);
    auto ink = [&](const TGreyImage& image, int x0, int y0, int grow) {
        int sum = 0;
        for (int y = std::max(0, y0 - grow); y < std::min(height, y0 + cell + grow); ++y)
            for (int x = std::max(0, x0 - grow); x < std::min(width, x0 + cell + grow); ++x)
                sum += 255 - image.Pixels[static_cast<size_t>(y * image.Width + x)];
        return sum;
    };
    // A quarter of a row of the cell in full black and a quarter of the ink there: a
    // hairline alone in a cell is more.
    auto lacks = [&](int has, int other) { return has - other > cell * 255 / 4 + has / 4; };
    for (int y = 0; y < height; y += cell)
        for (int x = 0; x < width; x += cell) {
            const int a = ink(screen, x, y, 0), b = ink(paper, x, y, 0);
            if (!lacks(a, ink(paper, x, y, slack)) && !lacks(b, ink(screen, x, y, slack))) continue;
            if (++d.Cells <= 4)
                d.First += " (" + std::to_string(x) + ", " + std::to_string(y) + "): screen " +
                           std::to_string(a) + ", paper " + std::to_string(b);
        }
    return d;
}

// What goes on paper is what the screen shows: table borders and shading, underlines, the
// footnote separator, the line between columns, headers and footers, pictures, a turned
// page and text in every script, page by page in a coarse grid of ink.
TEST_F(PrintJob, APrintedPageShowsWhatTheScreenShows) {
    constexpr int Dpi = 48, Factor = 96 / Dpi, Cell = 6;
    constexpr int32_t MostPages = 3;
    struct Row {
        const char* Fixture;
        // A page holding a picture of a few pixels blown up to inches: pdftoppm and the
        // screen sample it half a source pixel apart, so its ink may lie further apart.
        int32_t BlownUpPage = 0;
    };
    const Row rows[] = {
        {"libreoffice/lines-and-fills.docx"},
        {"libreoffice/table-borders.rtf"},
        {"rtf/tables.rtf"},
        {"rtf/formatting.rtf"},
        {"rtf/notes.rtf"},
        {"word/notes.doc"},
        {"libreoffice/notes.docx"},
        {"rtf/sections.rtf"},
        {"libreoffice/columns.docx"},
        {"libreoffice/pages.docx"},
        {"docwindow/header.rtf"},
        {"libreoffice/frames.docx"},
        {"rtf/pictures.rtf", 2},
        {"word/objects.doc"},
        {"rtf/unicode.rtf"},
    };
    for (const auto& [fixture, blownUp] : rows) {
        auto doc = std::make_unique<TDoc>(true);
        TDocOpeningOptions options;
        options.FileName = std::string(VELMORAN_TEST_DATA) + "/" + fixture;
        ASSERT_TRUE(doc->Load(options)) << fixture;
        doc->PaginateAll();
        const int32_t pages = std::min(MostPages, static_cast<int32_t>(doc->Pages.size()));
        std::vector<TGreyImage> screen;
        for (int32_t i = 0; i < pages; ++i)
            screen.push_back(Shrunk(PaintedPage(*doc, i), Factor));
        TPrintChoices choices;
        choices.Ranges = {{0, pages - 1}};
        const TPrintOutcome outcome = Print(*doc, choices);
        ASSERT_TRUE(outcome.Printed) << fixture << ": " << outcome.Error;
        ASSERT_EQ(SheetCount(File()), pages) << fixture;
        const std::vector<TGreyImage> paper =
            RenderAll(File(), pages, (folder_ / "page").string(), Dpi);
        for (int32_t i = 0; i < pages; ++i) {
            const TGreyImage& s = screen[static_cast<size_t>(i)];
            const TGreyImage& p = paper[static_cast<size_t>(i)];
            ASSERT_LE(std::abs(s.Width - p.Width), 1) << fixture << " page " << i + 1;
            ASSERT_LE(std::abs(s.Height - p.Height), 1) << fixture << " page " << i + 1;
            const TInkDifference d = InkDifference(s, p, Cell, i + 1 == blownUp ? 4 : 1);
            EXPECT_EQ(d.Cells, 0) << fixture << " page " << i + 1 << ":" << d.First;
        }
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
