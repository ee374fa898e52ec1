// LibreOffice, a real peer, writes the Word 97-2003 files we read: varied flat-ODT fixtures
// (and a long generated one) are converted by LibreOffice to .doc, and each .doc to text and
// to PDF. We open each .doc through the loading door; our text must equal LibreOffice's text
// export of that .doc paragraph by paragraph, and our page count must be within one of its
// PDF's.

#include "core/CharTables.h"
#include "engine/layout/Box.h"
#include "engine/readers/Load.h"
#include "tests/engine/WordFileBuilder.h"
#include "tests/interop/InteropText.h"
#include "tests/platform/PinnedFonts.h"
#include "tests/ui/PictureTestTools.h"
#include "ui/MessageBox.h"
#include "ui/SharedManagers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <unistd.h>

using namespace vel;
using namespace vel::test;

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A long document of headings, paragraphs and a page break, written as flat ODT.
std::string LongDocument(const std::string& fixture) {
    static const char* const words[] = {"loading", "reads", "every",   "paragraph", "of",
                                        "the",     "file",  "through", "one",       "block",
                                        "while",   "lines", "break",   "between",   "words"};
    std::string body;
    uint32_t state = 12345;
    for (int32_t p = 0; p < 160; ++p) {
        if (p % 20 == 0)
            body += "<text:h text:style-name=\"Heading_20_1\" text:outline-level=\"1\">Part " +
                    std::to_string(p / 20 + 1) + "</text:h>\n";
        std::string text;
        for (int32_t w = 0; w < 40 + p % 30; ++w) {
            state = state * 1103515245u + 12345u;
            text += (w ? " " : "") + std::string(words[(state >> 16) % std::size(words)]);
        }
        body += "<text:p text:style-name=\"Standard\">" + text + ".</text:p>\n";
    }
    // the body of a small fixture is replaced by the long one
    const size_t from = fixture.find("<office:text>") + 13;
    const size_t to = fixture.find("</office:text>");
    return fixture.substr(0, from) + "\n" + body + fixture.substr(to);
}

// LibreOffice converts every file of the folder's list in one run; false when it failed.
bool Convert(const std::string& soffice, const fs::path& folder, const std::string& target,
             const std::vector<std::string>& files) {
    std::vector<std::string> argv{
        soffice,        "--headless",
        "--norestore",  "-env:UserInstallation=file://" + (folder / "profile").string(),
        "--convert-to", target,
        "--outdir",     (folder / "out").string()};
    argv.insert(argv.end(), files.begin(), files.end());
    const TToolResult result = RunTool(argv);
    std::ofstream(folder / "soffice.log", std::ios::app) << result.Output;
    return result.ExitCode == 0;
}

int32_t PdfPages(const std::string& pdfinfo, const fs::path& pdf) {
    const TToolResult info = RunTool({pdfinfo, pdf.string()});
    const size_t at = info.Output.find("Pages:");
    return info.ExitCode == 0 && at != std::string::npos ? std::stoi(info.Output.substr(at + 6))
                                                         : -1;
}

} // namespace

TEST(WordReadInterop, WeReadTheDocFilesLibreOfficeWrites) {
    (void)kPinnedFonts;
    const std::string soffice = FindTool({"soffice"});
    const std::string pdfinfo = FindTool({"pdfinfo"});
    if (soffice.empty() || pdfinfo.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    EngineUnitInit(0x0409);
    BuildCharacterTables();
    CreateSharedManagers();
    const fs::path folder = fs::path(VELMORAN_TEST_OUTPUT) / "word-read-interop";
    fs::remove_all(folder);
    fs::create_directories(folder / "out");

    std::vector<std::string> names, files, docs;
    for (const auto& entry : fs::directory_iterator(VELMORAN_TEST_DATA "/fodt")) {
        // LibreOffice's text export leaves text boxes out, while the document it writes
        // holds the box's text, which we read; its heading numbers of two levels ("1.2.")
        // are labels we keep beside the text, which the pattern below strips only for one
        // level. The OpenDocument tests read these.
        if (entry.path().stem() == "frames" || entry.path().stem() == "outline") continue;
        names.push_back(entry.path().stem().string());
        fs::copy_file(entry.path(), folder / entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    std::ofstream(folder / "long.fodt", std::ios::binary)
        << LongDocument(ReadAll(folder / "text.fodt"));
    names.push_back("long");
    for (const std::string& name : names) {
        files.push_back((folder / (name + ".fodt")).string());
        docs.push_back((folder / "out" / (name + ".doc")).string());
    }
    ASSERT_TRUE(Convert(soffice, folder, "doc:MS Word 97", files))
        << "see " << folder / "soffice.log";
    ASSERT_TRUE(Convert(soffice, folder, "txt:Text (encoded):UTF8", docs));
    ASSERT_TRUE(Convert(soffice, folder, "pdf", docs));

    TRecordingMessageBox box;
    SetMessageBoxService(&box);
    for (const std::string& name : names) {
        auto doc = std::make_unique<TDoc>(true);
        TDocOpeningOptions options;
        options.FileName = (folder / "out" / (name + ".doc")).string();
        ASSERT_TRUE(doc->Load(options)) << name;
        EXPECT_EQ(options.Format, dfDOC) << name;

        std::string converted = ReadAll(folder / "out" / (name + ".txt"));
        if (converted.rfind("\xEF\xBB\xBF", 0) == 0) converted.erase(0, 3);
        std::vector<std::string> theirs = Lines(converted);
        // LibreOffice's text shows list labels, which our model keeps beside the text
        for (std::string& line : theirs)
            line = std::regex_replace(line, std::regex("^([0-9]+\\.|\u2022|\u25E6|\u25AA) "), "");
        std::vector<std::string> ours = Lines(DocumentText(*doc));
        while (!ours.empty() && ours.back().empty())
            ours.pop_back();
        while (!theirs.empty() && theirs.back().empty())
            theirs.pop_back();
        EXPECT_EQ(ours, theirs) << name;

        doc->PaginateAll();
        ASSERT_TRUE(doc->Pagination.Complete) << name;
        const int32_t pages = static_cast<int32_t>(doc->Pages.size());
        const int32_t expected = PdfPages(pdfinfo, folder / "out" / (name + ".pdf"));
        EXPECT_NEAR(pages, expected, 1) << name;
        std::printf("%s: %d pages here, %d in LibreOffice\n", name.c_str(), pages, expected);
    }
    EXPECT_TRUE(box.Asked.empty()) << box.Asked.front().Text;
    SetMessageBoxService(nullptr);
    FreeSharedManagers();
    fs::remove_all(folder);
}

// Word files made here whose list overrides restart numbers, the override that restarts
// first in the table and its paragraphs last: LibreOffice's text export of each shows the
// labels we give its paragraphs.
TEST(WordReadInterop, LibreOfficeShowsTheListLabelsWeRead) {
    const std::string soffice = FindTool({"soffice"});
    if (soffice.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    EngineUnitInit(0x0409);
    BuildCharacterTables();
    CreateSharedManagers();
    const fs::path folder =
        fs::path(VELMORAN_TEST_OUTPUT) / ("word-labels-interop-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "out");
    const struct {
        const char* Name;
        std::vector<int32_t> Starts;
        std::vector<uint8_t> Paragraphs;
    } cases[] = {{"restart-first", {1, -1, -1}, {2, 2, 3, 1, 1, 0}},
                 {"restart-at-five", {5, -1}, {2, 2, 1, 1, 0}}};
    std::vector<std::string> docs;
    for (const auto& c : cases) {
        TWordBuild build{.Text = u"a\rb\rc\rd\re\rf\r"};
        build.Text.resize(2 * c.Paragraphs.size());
        AddListOverrides(build, c.Starts, c.Paragraphs);
        docs.push_back((folder / (std::string(c.Name) + ".doc")).string());
        std::ofstream(docs.back(), std::ios::binary) << BuildWordFile(build);
    }
    ASSERT_TRUE(Convert(soffice, folder, "txt:Text (encoded):UTF8", docs))
        << "see " << folder / "soffice.log";

    TRecordingMessageBox box;
    SetMessageBoxService(&box);
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto doc = std::make_unique<TDoc>(true);
        TDocOpeningOptions options;
        options.FileName = docs[i];
        ASSERT_TRUE(doc->Load(options)) << cases[i].Name;
        doc->RenumberLists();
        std::vector<std::string> ours = Lines(DocumentText(*doc));
        for (size_t p = 0; p < ours.size() && p < static_cast<size_t>(doc->StoryCounts[0]); ++p) {
            const TPar& par = *doc->GetParagraph(static_cast<int32_t>(p));
            if (!par.IsNumbered()) continue;
            std::string label;
            for (char16_t c : par.GetListLabelText())
                if (c > 32 && c < 0x80) label += static_cast<char>(c);
            ours[p] = label + " " + ours[p];
        }
        std::string converted = ReadAll(folder / "out" / (std::string(cases[i].Name) + ".txt"));
        if (converted.rfind("\xEF\xBB\xBF", 0) == 0) converted.erase(0, 3);
        std::vector<std::string> theirs = Lines(converted);
        while (!ours.empty() && ours.back().empty())
            ours.pop_back();
        while (!theirs.empty() && theirs.back().empty())
            theirs.pop_back();
        EXPECT_EQ(ours, theirs) << cases[i].Name;
    }
    EXPECT_TRUE(box.Asked.empty()) << box.Asked.front().Text;
    SetMessageBoxService(nullptr);
    FreeSharedManagers();
    if (!HasFailure()) fs::remove_all(folder);
}
