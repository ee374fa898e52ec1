// Page numbers put into an RTF that LibreOffice wrote: our RTF of it, converted to PDF by
// LibreOffice, shows the right number on every page.

#include "core/CharTables.h"
#include "engine/model/Document.h"
#include "engine/model/Formats.h"
#include "engine/ops/PageNumbers.h"
#include "engine/readers/Load.h"
#include "engine/writers/Save.h"
#include "engine/writers/SaveContext.h"
#include "tests/platform/PinnedFonts.h"
#include "tests/ui/PictureTestTools.h"
#include "ui/MessageBox.h"
#include "ui/SharedManagers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace vel;
using namespace vel::test;

namespace {

namespace fs = std::filesystem;

// Reads the stream buffer whole, so line breaks and form feeds arrive as written. A file that
// cannot be opened gives an empty string, which the test meets later as too few pages.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Both conversions of the test share one LibreOffice profile inside the test folder, apart from
// the user's own. Success is judged by the exit code alone; whether the output file exists is not
// looked at here.
bool Convert(const std::string& soffice, const fs::path& folder, const std::string& target,
             const fs::path& file, const fs::path& out) {
    const TToolResult result =
        RunTool({soffice, "--headless", "--norestore",
                 "-env:UserInstallation=file://" + (folder / "profile").string(), "--convert-to",
                 target, "--outdir", out.string(), file.string()});
    // Append mode keeps the output of the first conversion when the second one adds its own.
    std::ofstream(folder / "soffice.log", std::ios::app) << result.Output;
    return result.ExitCode == 0;
}

// The page's lines, blanks trimmed.
std::vector<std::string> PageLines(const std::string& page) {
    std::vector<std::string> lines;
    std::istringstream in(page);
    for (std::string line; std::getline(in, line);) {
        // A blank line stays in the list as an empty string. For "  7\r" first and last are both
        // 2, so the length is 1 and "7" remains.
        const size_t first = line.find_first_not_of(" \t");
        const size_t last = line.find_last_not_of(" \t\r");
        lines.push_back(first == std::string::npos ? "" : line.substr(first, last - first + 1));
    }
    return lines;
}

} // namespace

TEST(PageNumbersInterop, LibreOfficeShowsOurNumbersOnEveryPage) {
    (void)kPinnedFonts;
    const std::string soffice = FindTool({"soffice"});
    const std::string pdftotext = FindTool({"pdftotext"});
    if (soffice.empty() || pdftotext.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    EngineUnitInit(0x0409);
    BuildCharacterTables();
    CreateSharedManagers();
    const fs::path folder = fs::path(VELMORAN_TEST_OUTPUT) / "page-numbers-interop";
    fs::remove_all(folder);
    fs::create_directories(folder / "theirs");
    fs::create_directories(folder / "ours");

    // LibreOffice writes the RTF: four pages of plain paragraphs.
    {
        // The block closes the stream at its end, so the buffered text is on disk before
        // LibreOffice reads it.
        std::ofstream text(folder / "long.txt");
        for (int p = 1; p <= 250; ++p)
            text << "Paragraph " << p << " of a document whose pages get numbers in the footer.\n";
    }
    ASSERT_TRUE(Convert(soffice, folder, "rtf", folder / "long.txt", folder / "theirs"))
        << "see " << folder / "soffice.log";

    // Set before Load, so that a box asked while loading or inserting is recorded and fails the
    // check below.
    TRecordingMessageBox boxes;
    SetMessageBoxService(&boxes);
    auto doc = std::make_unique<TDoc>(true);
    TDocOpeningOptions opening;
    opening.FileName = (folder / "theirs" / "long.rtf").string();
    ASSERT_TRUE(doc->Load(opening));
    TPageNumberPlacement placement;
    placement.Position = 1;
    placement.Alignment = 2;
    placement.FirstPage = 1;
    ASSERT_TRUE(InsertPageNumbers(*doc, placement));
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(boxes.Asked.empty()) << boxes.Asked.front().Text;
    // The service holds a pointer to a local object, so it is unset before that object ends.
    SetMessageBoxService(nullptr);

    doc->FileName = (folder / "numbered.rtf").string();
    TDocSavingOptions saving;
    saving.Range = doc->GetMainTextRange();
    ASSERT_EQ(doc->Save(saving), 0);
    ASSERT_TRUE(Convert(soffice, folder, "pdf", folder / "numbered.rtf", folder / "ours"));
    const fs::path text = folder / "ours" / "numbered.txt";
    ASSERT_EQ(
        RunTool({pdftotext, (folder / "ours" / "numbered.pdf").string(), text.string()}).ExitCode,
        0);
    std::string pages = ReadFile(text);
    if (!pages.empty() && pages.back() == '\f') pages.pop_back();
    // pdftotext ends each page with a form feed, so splitting there gives one string a page, page
    // 1 at index 0.
    std::vector<std::string> byPage;
    std::istringstream split(pages);
    for (std::string page; std::getline(split, page, '\f');)
        byPage.push_back(page);
    ASSERT_GE(byPage.size(), 3u) << "a document of several pages";
    for (size_t i = 0; i < byPage.size(); ++i) {
        const std::vector<std::string> lines = PageLines(byPage[i]);
        // The number must be a whole trimmed line: the 3 in "Paragraph 3 of a document" does not
        // count as the number of page 3.
        EXPECT_NE(std::find(lines.begin(), lines.end(), std::to_string(i + 1)), lines.end())
            << "page " << i + 1 << ":\n"
            << byPage[i];
    }
    // After a failure the folder stays, with the log and both programs' files to look into.
    if (!HasFailure()) fs::remove_all(folder);
}
