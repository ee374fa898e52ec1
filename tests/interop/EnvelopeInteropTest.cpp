// LibreOffice opens a letter with two envelopes attached, saved as DOCX: the envelope pages
// have the envelope's size and hold the addresses.

#include "core/ConstTables.h"
#include "core/Settings.h"
#include "engine/ops/Envelope.h"
#include "engine/writers/Save.h"
#include "engine/writers/SaveContext.h"
#include "platform/system/Process.h"
#include "tests/engine/RtfTestSupport.h"

#include <filesystem>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace vel;
using namespace vel::test;

namespace {

// Tries each PATH folder in turn and stops at the first one that holds an executable of that name.
// getenv gives null when PATH is unset, which a string can't be built from, so that case is read
// as an empty list and the answer is false.
bool EnvelopePeerInstalled(const char* name) {
    std::istringstream path(getenv("PATH") ? getenv("PATH") : "");
    for (std::string folder; std::getline(path, folder, ':');)
        if (access((folder + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

// Blocks until the program ends, which also reaps the child. A program that could not be started
// and one killed by a signal both give -1, so comparing with 0 covers every kind of failure.
int RunEnvelopePeer(const std::string& program, const std::vector<std::string>& arguments) {
    int pid = 0;
    if (!StartProgram(program, arguments, {}, &pid)) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The command goes through a shell, so callers must quote paths themselves. The exit status is
// dropped: a command that fails shows up as empty or incomplete text.
std::string EnvelopePeerOutput(const std::string& command) {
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

class EnvelopeInterop : public RtfReaderTest {};

} // namespace

TEST_F(EnvelopeInterop, LibreOfficeOpensTwoEnvelopeSections) {
    if (!EnvelopePeerInstalled("soffice") || !EnvelopePeerInstalled("pdfinfo"))
        GTEST_SKIP() << "LibreOffice or poppler-utils is not installed";
    // The envelope options are shared by the whole process, and e refers to them in place, so a
    // copy is kept to put back.
    const TEnvelopeOptions saved = Options().Internal.Envelopes;
    TEnvelopeOptions& e = Options().Internal.Envelopes;
    e = TEnvelopeOptions{};
    // Sizes are in twentieths of a point: 9360 / 20 = 468 and 5220 / 20 = 261, the page size
    // looked for in the PDF.
    e.Width = 9360;
    e.Height = 5220;
    e.DA_Left = 4000;
    e.DA_Top = 5000;
    e.RA_Left = 1000;
    e.RA_Top = 1000;

    const std::filesystem::path folder = std::filesystem::path(VELMORAN_TEST_OUTPUT) /
                                         ("envelope-interop-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "out");
    std::unique_ptr<TDoc> letter =
        Read("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{Normal;}}"
             "\\paperw11906\\paperh16838\\pard Dear Bob\\par}");
    TDoc& doc = *letter;
    InsertEnvelopes(doc, {"Bob Smith\r\n1 High Street", "Eve Jones\r\n2 Low Road"}, "Ann Other",
                    false);
    // Put back before the first ASSERT, which would return from the test and leave later tests
    // with these sizes.
    Options().Internal.Envelopes = saved;
    doc.FileName = (folder / "letter.docx").string();
    TDocSavingOptions options;
    options.Range = doc.GetMainTextRange();
    options.Format = dfDOCX;
    ASSERT_EQ(doc.Save(options), 0);
    // A profile of its own keeps this run apart from a LibreOffice that is already open on the
    // user's profile.
    ASSERT_EQ(
        RunEnvelopePeer("soffice", {"-env:UserInstallation=file://" + (folder / "profile").string(),
                                    "--headless", "--convert-to", "pdf", "--outdir",
                                    (folder / "out").string(), doc.FileName}),
        0);
    const std::string pdf = (folder / "out" / "letter.pdf").string();
    // With a page range pdfinfo prints a size line for each page; without one it gives a single
    // "Page size" line.
    const std::string info = EnvelopePeerOutput("pdfinfo -f 1 -l 3 '" + pdf + "' 2>/dev/null");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)"))) << info;
    EXPECT_EQ(m[1], "3");
    EXPECT_TRUE(std::regex_search(info, std::regex("Page +2 size:\\s+468 x 261(\\.0[0-9]*)? pts")))
        << info;
    EXPECT_TRUE(std::regex_search(info, std::regex("Page +3 size:\\s+468 x 261(\\.0[0-9]*)? pts")))
        << info;
    // Page 1 is the letter, so the first address belongs on page 2 and the second on page 3; the
    // return address belongs on both.
    for (int page = 2; page <= 3; ++page) {
        const std::string n = std::to_string(page);
        const std::string text =
            EnvelopePeerOutput("pdftotext -f " + n + " -l " + n + " '" + pdf + "' - 2>/dev/null");
        EXPECT_NE(text.find("Ann Other"), std::string::npos) << text;
        EXPECT_NE(text.find(page == 2 ? "1 High Street" : "2 Low Road"), std::string::npos) << text;
    }
    // A failed ASSERT returns earlier and leaves the folder to look at; a failed EXPECT does not.
    std::filesystem::remove_all(folder);
}
