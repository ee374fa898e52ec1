// LibreOffice, a real peer, imports the web pages this program writes: one conversion of all
// varied documents from HTML to text, compared paragraph by paragraph with the documents'
// own text.

#include "core/Languages.h"
#include "engine/writers/Save.h"
#include "platform/system/Process.h"
#include "tests/engine/RtfTestSupport.h"
#include "tests/engine/SampleDocuments.h"
#include "tests/engine/SaveTestSupport.h"
#include "tests/interop/InteropText.h"

#include <filesystem>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace vel;
using namespace vel::test;

namespace {

bool FindProgram(const char* name) {
    std::istringstream path(getenv("PATH") ? getenv("PATH") : "");
    for (std::string folder; std::getline(path, folder, ':');)
        if (access((folder + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

// LibreOffice's text of a page: list labels dropped; a run of no-break spaces between words
// (a tab's fill) ends a line, as a tab does in our text; other no-break spaces are blanks.
std::vector<std::string> PageLines(std::string text) {
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    const std::string nbsp = "\xC2\xA0";
    text =
        std::regex_replace(text, std::regex("(^|\n)([0-9]+\\.|\xE2\x80\xA2)(\xC2\xA0| )+"), "$1");
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, nbsp) != 0) {
            out += text[i++];
            continue;
        }
        size_t end = i;
        while (text.compare(end, 2, nbsp) == 0)
            end += 2;
        const bool between = !out.empty() && out.back() != '\n' && out.back() != ' ' &&
                             end < text.size() && text[end] != '\n' && text[end] != '\r';
        out += between ? '\n' : ' ';
        i = end;
    }
    return Lines(out);
}

class HtmlInterop : public RtfReaderTest {};

// Converts the files with LibreOffice, in a profile of the folder's own, into folder/out.
void ConvertPages(const std::filesystem::path& folder, const std::string& to,
                  const std::vector<std::string>& files) {
    std::vector<std::string> arguments = {"-env:UserInstallation=file://" +
                                              (folder / "profile").string(),
                                          "--headless",
                                          "--infilter=HTML (StarWriter)",
                                          "--convert-to",
                                          to,
                                          "--outdir",
                                          (folder / "out").string()};
    arguments.insert(arguments.end(), files.begin(), files.end());
    int pid = 0;
    ASSERT_TRUE(StartProgram("soffice", arguments, {}, &pid));
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace

TEST_F(HtmlInterop, LibreOfficeImportsThePagesWeWrite) {
    if (!FindProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    namespace fs = std::filesystem;
    const fs::path folder =
        fs::path(VELMORAN_TEST_OUTPUT) / ("html-interop-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "out");
    std::map<std::string, std::string> expected;
    std::vector<std::string> pages;
    for (const char* name : SampleNames) {
        TDoc doc(true);
        BuildSample(doc, name);
        doc.FileName = (folder / (std::string(name) + ".htm")).string();
        TDocSavingOptions options;
        options.Range = doc.GetMainTextRange();
        options.Flags = sfHtml;
        ASSERT_EQ(doc.Save(options), 0) << name;
        pages.push_back(doc.FileName);
        expected[name] = DocumentText(doc);
    }
    ConvertPages(folder, "txt:Text (encoded):UTF8", pages);
    if (HasFatalFailure()) return;

    for (const auto& [name, text] : expected) {
        const std::vector<std::string> theirs =
            PageLines(ReadFileBytes(folder / "out" / (name + ".txt")));
        std::vector<std::string> ours = Lines(text);
        while (!ours.empty() && ours.back().empty())
            ours.pop_back();
        // the notes follow the main text on the page
        ASSERT_GE(theirs.size(), ours.size()) << name;
        EXPECT_EQ(std::vector<std::string>(theirs.begin(), theirs.begin() + ours.size()), ours)
            << name;
    }
    fs::remove_all(folder);
}

// A table keeps its width and its columns' widths in LibreOffice, which passes over the widths
// of the style sheet.
TEST_F(HtmlInterop, LibreOfficeKeepsTheTableWidths) {
    if (!FindProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    namespace fs = std::filesystem;
    const fs::path folder =
        fs::path(VELMORAN_TEST_OUTPUT) / ("html-widths-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "out");
    TDoc doc(true);
    DocBuilder b(doc);
    b.Para("Before.");
    for (const char* text : {"a", "1"}) {
        TTableRow* row = b.Row({1440, 5760}); // one inch and three
        b.Cells(row, {text, text});
    }
    b.Para("After.");
    b.Finish();
    doc.FileName = (folder / "widths.htm").string();
    TDocSavingOptions options;
    options.Range = doc.GetMainTextRange();
    options.Flags = sfHtml;
    ASSERT_EQ(doc.Save(options), 0);
    ConvertPages(folder, "fodt", {doc.FileName});
    if (HasFatalFailure()) return;
    const std::string fodt = ReadFileBytes(folder / "out" / "widths.fodt");
    std::vector<double> widths; // inches: the table's, then its columns'
    const std::regex width(
        "(?:<style:table-properties style:width|style:column-width)=\"([0-9.]+)in\"");
    for (auto m = std::sregex_iterator(fodt.begin(), fodt.end(), width);
         m != std::sregex_iterator(); ++m)
        widths.push_back(std::stod((*m)[1]));
    ASSERT_EQ(widths.size(), 3u) << fodt;
    // within the cells' padding
    EXPECT_NEAR(widths[0], 4.0, 0.15);
    EXPECT_NEAR(widths[1], 1.0, 0.15);
    EXPECT_NEAR(widths[2], 3.0, 0.15);
    fs::remove_all(folder);
}
