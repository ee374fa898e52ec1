#include "output/EnvelopePrint.h"

#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/Envelope.h"
#include "tests/platform/PinnedFonts.h"
#include "ui/FontManager.h"
#include "ui/MessageBox.h"
#include "ui/Tabs.h"
#include "tests/engine/EngineManagersTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <unistd.h>

using namespace vel;

namespace {

std::string EnvPdfCommand(const std::string& command) {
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

// The first word's box on a page of the PDF: x and y of its top left corner, in points.
bool EnvPdfWordAt(const std::string& file, int page, const std::string& word, double& x,
                  double& y) {
    const std::string n = std::to_string(page);
    const std::string html =
        EnvPdfCommand("pdftotext -bbox -f " + n + " -l " + n + " '" + file + "' - 2>/dev/null");
    std::smatch m;
    const std::regex box("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>" + word + "</word>");
    if (!std::regex_search(html, m, box)) return false;
    x = std::stod(m[1]);
    y = std::stod(m[2]);
    return true;
}

TEST(EnvelopeFeedTest, OffsetsFollowTheFeedMethodAndFace) {
    // Paper 1000 x 1400 device pixels, envelope 400 x 900: 600 and 500 to spare.
    struct TCase {
        uint8_t method;
        bool faceUp;
        TFeedOffset expected;
    } cases[] = {
        {0, true, {0, 0}},   {0, false, {0, 0}},   {1, true, {300, 0}}, {1, false, {300, 0}},
        {2, true, {600, 0}}, {2, false, {600, 0}}, {3, true, {0, 500}}, {3, false, {0, 0}},
        {4, true, {0, 250}}, {4, false, {0, 250}}, {5, true, {0, 0}},   {5, false, {0, 500}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(EnvelopeFeedOffset(c.method, c.faceUp, 1000, 1400, 400, 900), c.expected)
            << int(c.method) << (c.faceUp ? " up" : " down");
    // Paper no larger than the envelope: no offset whatever the method.
    EXPECT_EQ(EnvelopeFeedOffset(2, false, 400, 900, 400, 900), TFeedOffset{});
    EXPECT_FALSE(EnvelopeFeedsLandscape(2));
    EXPECT_TRUE(EnvelopeFeedsLandscape(3));
}

class EnvelopePrintTest : public vel::test::EngineManagersTest {
protected:
    void SetUp() override {
        saved_ = Options().Internal.Envelopes;
        TEnvelopeOptions& e = Options().Internal.Envelopes;
        e.Width = 9360;
        e.Height = 5220;
        e.DA_Left = 4000;
        e.DA_Top = 5000;
        e.RA_Left = 1000;
        e.RA_Top = 1000;
        e.AddrFont.clear();
        SetMessageBoxService(&box_);
        folder_ = std::filesystem::path(VELMORAN_TEST_OUTPUT) / "envelopes" /
                  (std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        Options().Internal.Envelopes = saved_;
        SetMessageBoxService(nullptr);
        std::filesystem::remove_all(folder_);
    }
    TEnvelopeOptions saved_;
    TRecordingMessageBox box_;
    std::filesystem::path folder_;
};

// Three envelopes printed to a PDF file: three pages of the envelope's size, the return
// address at a tenth of the width and height, the delivery address at 40 % across and about
// half way down.
TEST_F(EnvelopePrintTest, ThreeEnvelopesToAPdfFile) {
    if (EnvPdfCommand("command -v pdftotext").empty()) GTEST_SKIP() << "no poppler-utils";
    std::unique_ptr<TDoc> doc =
        MakeEnvelopeDocument({"Bob Smith\r\n1 High St", "Eve Jones\r\nLeeds", "Joe Bloggs\r\nYork"},
                             "Ann Other\r\nYork");
    ASSERT_EQ(doc->Pages.size(), 3u);
    const std::string pdf = (folder_ / "envelopes.pdf").string();
    TPrintHost host;
    const TPrintOutcome outcome = PrintEnvelopePages(*doc, 0, 2, {}, {"", pdf, ""}, host);
    ASSERT_TRUE(outcome.Printed) << outcome.Error;

    const std::string info = EnvPdfCommand("pdfinfo '" + pdf + "' 2>/dev/null");
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages:\\s+3\n"))) << info;
    EXPECT_TRUE(std::regex_search(info, std::regex("Page size:\\s+468 x 261 pts"))) << info;
    const char* const delivered[] = {"Bob", "Eve", "Joe"};
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        double x = 0, y = 0;
        ASSERT_TRUE(EnvPdfWordAt(pdf, page, "Ann", x, y));
        EXPECT_NEAR(x, 46.8, 3); // 468 x 10 %
        EXPECT_NEAR(y, 26.1, 6); // 261 x 10 %, less the line's leading
        ASSERT_TRUE(EnvPdfWordAt(pdf, page, delivered[page - 1], x, y));
        EXPECT_NEAR(x, 187.2, 3);  // 468 x 40 %
        EXPECT_NEAR(y, 130.5, 12); // 261 x 50 %
    }
}

// A printer that takes the papers it is given, records what each envelope asks of it and
// spools nothing.
class TEnvPaperHost : public TPrintHost {
public:
    explicit TEnvPaperHost(std::vector<std::pair<int32_t, int32_t>> papers)
        : papers_(std::move(papers)) {}
    TPrinterPaperList PrinterPapers(const std::string&) override { return {papers_, false}; }
    void PrinterSheet(const TPrinterSheetRequest& request) override { Requests.push_back(request); }
    bool Spool(print::TPrintOutput&, std::string&) override {
        ++Spooled;
        return true;
    }
    std::vector<TPrinterSheetRequest> Requests;
    int Spooled = 0;

private:
    std::vector<std::pair<int32_t, int32_t>> papers_;
};

// On an A4 printer the 6 1/2 x 3 5/8 in envelope goes on A4, upright for feed methods 0-2
// and lying for 3-5, placed by the feed method and face.
TEST_F(EnvelopePrintTest, APrinterGetsTheNearestPaperTurnedAndTheEnvelopeFedOnIt) {
    std::unique_ptr<TDoc> doc = MakeEnvelopeDocument({"Bob Smith"}, "Ann Other");
    // 0, half or all of the room to spare, across and down.
    struct TCase {
        uint8_t method;
        bool faceUp, landscape;
        int across, down;
    } cases[] = {
        {0, true, false, 0, 0},  {0, false, false, 0, 0}, {1, true, false, 1, 0},
        {1, false, false, 1, 0}, {2, true, false, 2, 0},  {2, false, false, 2, 0},
        {3, true, true, 0, 2},   {3, false, true, 0, 0},  {4, true, true, 0, 1},
        {4, false, true, 0, 1},  {5, true, true, 0, 0},   {5, false, true, 0, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.method) + (c.faceUp ? " up" : " down"));
        TEnvPaperHost host({{2100, 2970}, {2970, 4200}});
        TEnvelopePrintChoices choices;
        choices.FeedMethod = c.method;
        choices.FaceUp = c.faceUp;
        const TPrintOutcome outcome =
            PrintEnvelopePages(*doc, 0, 0, choices, {"Envelope Printer", "", ""}, host);
        ASSERT_TRUE(outcome.Printed) << outcome.Error;
        EXPECT_EQ(host.Spooled, 1);
        ASSERT_EQ(host.Requests.size(), 1u);
        const TPrinterSheetRequest& r = host.Requests[0];
        EXPECT_EQ(r.Media, "iso_a4_210x297mm");
        EXPECT_EQ(r.Landscape, c.landscape);
        // A4 in twips, as the feed lays it.
        EXPECT_NEAR(r.Width, c.landscape ? 16838 : 11906, 10);
        EXPECT_NEAR(r.Height, c.landscape ? 11906 : 16838, 10);
        EXPECT_NEAR(r.X, c.across * (r.Width - 9360) / 2, 1);
        EXPECT_NEAR(r.Y, c.down * (r.Height - 5220) / 2, 1);
    }
}

// A paper of the envelope's own size takes it as it lies, with no offset; envelopes of two
// sizes go out as two jobs, each on its own paper; a PDF file keeps each envelope's size.
TEST_F(EnvelopePrintTest, EachEnvelopeSizeIsAJobOnItsOwnPaper) {
    auto doc = std::make_unique<TDoc>(true);
    doc->InitAsNewDocument();
    InsertEnvelopes(*doc, {"Bob Smith", "Eve Jones"}, "Ann Other", true);
    Options().Internal.Envelopes.Width = 12960; // 9 x 4 in
    Options().Internal.Envelopes.Height = 5760;
    InsertEnvelopes(*doc, {"Joe Bloggs"}, "Ann Other", true);
    doc->RelayoutAll();
    doc->PaginateAll();
    ASSERT_EQ(doc->Pages.size(), 3u);
    const int32_t first = 0;

    // An envelope paper of 3 5/8 x 6 1/2 in, and A4.
    TEnvPaperHost host({{921, 1651}, {2100, 2970}});
    TEnvelopePrintChoices choices;
    choices.FeedMethod = 4;
    choices.Copies = 2;
    const TPrintOutcome outcome =
        PrintEnvelopePages(*doc, first, first + 2, choices, {"Envelope Printer", "", ""}, host);
    ASSERT_TRUE(outcome.Printed) << outcome.Error;
    ASSERT_EQ(host.Requests.size(), 6u);
    // Collated copies: small, small, large, small, small, large: four jobs.
    EXPECT_EQ(host.Spooled, 4);
    EXPECT_EQ(outcome.Sheets, 6);
    const TPrinterSheetRequest small = host.Requests[0];
    EXPECT_EQ(small.Media, "Custom.92x165mm");
    EXPECT_EQ(small.Width, 9360);
    EXPECT_EQ(small.Height, 5220);
    EXPECT_EQ(small.X, 0);
    EXPECT_EQ(small.Y, 0);
    const TPrinterSheetRequest large = host.Requests[2];
    EXPECT_EQ(large.Media, "iso_a4_210x297mm");
    EXPECT_TRUE(large.Landscape);
    EXPECT_NEAR(large.Y, (large.Height - 5760) / 2, 1);
    EXPECT_EQ(host.Requests[1], small);
    EXPECT_EQ(host.Requests[3], small);
    EXPECT_EQ(host.Requests[5], large);

    if (EnvPdfCommand("command -v pdfinfo").empty()) GTEST_SKIP() << "no poppler-utils";
    const std::string pdf = (folder_ / "sizes.pdf").string();
    TEnvPaperHost fileHost({{2100, 2970}});
    ASSERT_TRUE(
        PrintEnvelopePages(*doc, first, first + 2, choices, {"Envelope Printer", pdf, ""}, fileHost)
            .Printed);
    EXPECT_TRUE(fileHost.Requests.empty());
    const std::string info = EnvPdfCommand("pdfinfo -f 1 -l 6 '" + pdf + "' 2>/dev/null");
    EXPECT_TRUE(std::regex_search(info, std::regex("Page    1 size:\\s+468 x 261 pts"))) << info;
    EXPECT_TRUE(std::regex_search(info, std::regex("Page    3 size:\\s+648 x 288 pts"))) << info;
}

} // namespace
