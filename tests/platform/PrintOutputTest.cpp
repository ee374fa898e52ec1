/*
 * Drives print jobs to a file and to a printer and checks what they leave behind. Sheets are begun
 * in turn, Finish completes the document, and Spool is called after that for a printer. Finished
 * PDFs are read back with the external pdfinfo tool, and a working folder is made and removed
 * around each test.
 */
#include "platform/print/PrintOutput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace vel;

namespace {

// Reads until the pipe runs dry. If the tool cannot run, the text stays empty and the size checks
// fail.
std::string Info(const std::string& file) {
    std::string out;
    if (FILE* pipe = popen(("pdfinfo -f 1 -l 9 '" + file + "' 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

class PrintOutput : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's folders.
        folder_ =
            std::filesystem::path(VELMORAN_TEST_OUTPUT) / "print-output" / std::to_string(getpid());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::filesystem::path folder_;
};

TEST_F(PrintOutput, SheetsKeepTheirOwnSizes) {
    const std::string file = (folder_ / "sizes.pdf").string();
    auto out = print::TPrintOutput::ToFile(file);
    out->BeginSheet(595.3, 841.9).FillRect({10, 10, 50, 50}, 0);
    out->BeginSheet(841.9, 595.3); // the open sheet ends first
    out->EndSheet();
    std::string error;
    ASSERT_TRUE(out->Finish(error)) << error;
    EXPECT_EQ(out->SheetCount(), 2);
    const std::string info = Info(file);
    const size_t first = info.find("1 size:  595.3 x 841.9");
    EXPECT_NE(first, std::string::npos) << info;
    // Searching on from the first match also proves the order of the sheets.
    EXPECT_NE(info.find("2 size:  841.9 x 595.3", first), std::string::npos) << info;
}

TEST_F(PrintOutput, AnAbortedOrFailedJobLeavesNothing) {
    const std::string file = (folder_ / "aborted.pdf").string();
    {
        auto out = print::TPrintOutput::ToFile(file);
        out->BeginSheet(100, 100);
        out->Abort();
    }
    EXPECT_FALSE(std::filesystem::exists(file));
    // A file that cannot be written says which and why.
    auto bad = print::TPrintOutput::ToFile((folder_ / "missing" / "x.pdf").string());
    bad->BeginSheet(100, 100);
    std::string error;
    // The folder "missing" is never created, so the file cannot be written, and the failure has to
    // surface here at the latest.
    EXPECT_FALSE(bad->Finish(error));
    EXPECT_NE(error.find("missing/x.pdf"), std::string::npos) << error;
}

TEST_F(PrintOutput, APrinterThatIsNotThereIsNamed) {
    // Whatever the machine has, the list reads without failing, the default first.
    const std::vector<print::TPrinterInfo> printers = print::ListPrinters();
    for (size_t i = 1; i < printers.size(); ++i)
        EXPECT_FALSE(printers[i].IsDefault);
    auto out = print::TPrintOutput::ToPrinter("Velmoran Test Absent", {"t", "", "one-sided"});
    out->BeginSheet(100, 100);
    std::string error;
    ASSERT_TRUE(out->Finish(error)) << error;
    // Stays false, so Spool has to fail over the absent printer and not over a cancelled job;
    // Finish has already succeeded without that printer.
    const std::atomic<bool> cancel{false};
    EXPECT_FALSE(out->Spool(cancel, error));
    EXPECT_NE(error.find("\"Velmoran Test Absent\""), std::string::npos) << error;
    EXPECT_NE(error.find("not available"), std::string::npos) << error;
}

} // namespace
