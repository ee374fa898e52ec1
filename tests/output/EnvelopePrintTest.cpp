#include "output/EnvelopePrint.h"

#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/StyleSheet.h"
#include "tests/platform/PinnedFonts.h"
#include "ui/FontManager.h"
#include "ui/MessageBox.h"
#include "ui/Tabs.h"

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

class EnvelopePrintTest : public ::testing::Test {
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
    static inline std::unique_ptr<TFontManager> fonts_;
    static inline std::unique_ptr<TTabManager> tabs_;
    static inline std::unique_ptr<TStyleManager> styles_;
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

} // namespace
