// The file dialogs' preview against LibreOffice, a real peer: LibreOffice converts a flat ODT
// to DOCX and to ODT, and each of those to plain text; the readable preview of each file holds
// a document whose text begins as LibreOffice's text export of that same file.

#include "docwindow/gui/FilePreviewPanel.h"

#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/readers/LoadServices.h"
#include "platform/system/Process.h"
#include "tests/docwindow/gui/DocWindowSuite.h"
#include "tests/interop/InteropText.h"
#include "ui/MessageBox.h"
#include "ui/SharedManagers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace vel::test {
namespace file_preview_interop {

namespace fs = std::filesystem;

// Looks for an executable `soffice` in the PATH folders in turn. An unset PATH is read as an empty
// string, which gives the loop no folder and so false; the test then skips instead of failing.
bool HasSoffice() {
    std::istringstream path(getenv("PATH") ? getenv("PATH") : "");
    for (std::string folder; std::getline(path, folder, ':');)
        if (access((folder + "/soffice").c_str(), X_OK) == 0) return true;
    return false;
}

// Runs one conversion and blocks until it ends, so the caller can open the result at once.
// LibreOffice names the result itself: the input's base name with the new extension, placed in
// `out`. The profile lives inside the test folder, which keeps the run apart from the user's own
// profile and from an instance already open on it.
bool ConvertWithLibreOffice(const fs::path& folder, const std::string& to, const fs::path& file,
                            const fs::path& out) {
    int pid = 0;
    if (!StartProgram("soffice",
                      {"-env:UserInstallation=file://" + (folder / "profile").string(),
                       "--headless", "--convert-to", to, "--outdir", out.string(), file.string()},
                      {}, &pid))
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    // Both tests are needed: the exit code means something only when the process ended by itself,
    // not by a signal.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A file that cannot be opened gives an empty string, not an error; the test's check for at least
// three lines catches that case.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    if (s.rfind("\xEF\xBB\xBF", 0) == 0) s.erase(0, 3); // the export's byte-order mark
    return s;
}

// The heading, accented letters, dash and table each have to survive two conversions and our
// reader, so the comparison covers more than plain ASCII paragraphs.
constexpr const char* kPreviewFodt =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.text">
<office:body><office:text>
<text:h text:outline-level="1">Annual report</text:h>
<text:p>The committee met four times this year; every meeting was recorded.</text:p>
<text:p>Café budgets rose by 12 % — see the table below.</text:p>
<table:table table:name="T">
<table:table-column table:number-columns-repeated="2"/>
<table:table-row>
<table:table-cell><text:p>Quarter</text:p></table:table-cell>
<table:table-cell><text:p>Spent</text:p></table:table-cell>
</table:table-row>
<table:table-row>
<table:table-cell><text:p>First</text:p></table:table-cell>
<table:table-cell><text:p>1,200</text:p></table:table-cell>
</table:table-row>
</table:table>
<text:p>The preview of this file starts with the same words as its text export.</text:p>
</office:text></office:body></office:document>
)";

class FilePreviewInterop : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetUpDocWindowSuite(); }
    static void TearDownTestSuite() { FreeSharedManagers(); }
    void SetUp() override {
        // The whole option group is copied, so TearDown puts back whatever a test changed in it,
        // not just the preview mode.
        saved_ = Options().Internal;
        Options().Internal.OpenDlgPreview = pkReadable;
        SetMessageBoxService(&box_);
        SetLoadServices(&services_);
    }
    void TearDown() override {
        // The registered services are members of this fixture and die with it, so their pointers
        // are withdrawn here, before they could dangle for the next test.
        SetLoadServices(nullptr);
        SetMessageBoxService(nullptr);
        Options().Internal = saved_;
    }
    TRecordingMessageBox box_;
    TRecordingLoadServices services_;
    TInternalOptions saved_;
};

TEST_F(FilePreviewInterop, PreviewsBeginAsLibreOfficesTextExport) {
    if (!HasSoffice()) GTEST_SKIP() << "LibreOffice is not installed";
    // The process id in the name keeps test processes running side by side out of each other's
    // files.
    const fs::path folder =
        fs::path(VELMORAN_TEST_OUTPUT) / ("file-preview-interop-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "out");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before LibreOffice reads it.
    std::ofstream(folder / "report.fodt") << kPreviewFodt;
    for (const char* format : {"docx", "odt"}) {
        SCOPED_TRACE(format);
        const fs::path converted = folder / "out" / (std::string("report.") + format);
        ASSERT_TRUE(ConvertWithLibreOffice(folder, format, folder / "report.fodt", folder / "out"));
        // Both formats export to a file called report.txt, so each gets its own folder; otherwise
        // the DOCX text could be mistaken for the ODT's.
        const fs::path textFolder = folder / (std::string("text-") + format);
        ASSERT_TRUE(
            ConvertWithLibreOffice(folder, "txt:Text (encoded):UTF8", converted, textFolder));
        // The expected text comes from the converted file, not from the flat ODT, so anything the
        // conversion itself changes is in both sides of the comparison.
        std::vector<std::string> expected = Lines(ReadText(textFolder / "report.txt"));
        while (!expected.empty() && expected.back().empty())
            expected.pop_back();
        // An empty export would match any preview, since an empty prefix is equal to every
        // beginning.
        ASSERT_GE(expected.size(), 3u);

        TFilePreviewPanel panel;
        panel.resize(300, 500);
        panel.Setup(false);
        panel.show();
        panel.PreviewFile(converted.string(), 7);
        ASSERT_TRUE(panel.PreviewOk());
        const std::vector<std::string> ours = Lines(DocumentText(*panel.PreviewDocument()));
        // Must hold before the next check, which steps expected.size() lines into `ours` and would
        // otherwise run past its end.
        ASSERT_GE(ours.size(), expected.size());
        EXPECT_EQ(std::vector<std::string>(ours.begin(),
                                           ours.begin() + static_cast<ptrdiff_t>(expected.size())),
                  expected);
    }
    // An ASSERT that fails returns before this line and leaves the folder in place; a failed
    // EXPECT still reaches it.
    fs::remove_all(folder);
}

} // namespace file_preview_interop
} // namespace vel::test
