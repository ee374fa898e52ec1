// LibreOffice, a real peer, opens the RTF this program writes: one conversion of all varied
// documents to text, compared paragraph by paragraph with the documents' own text.

#include "core/Languages.h"
#include "engine/writers/Save.h"
#include "platform/system/Process.h"
#include "platform/text/CodePage.h"
#include "tests/engine/RtfTestSupport.h"
#include "tests/engine/SampleDocuments.h"
#include "tests/engine/SaveTestSupport.h"

#include <filesystem>
#include <fstream>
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

// Lines of a text: tabs and line breaks split it (a table's cells, LibreOffice puts on lines
// of their own), blanks at both ends of a line are dropped.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    auto push = [&] {
        const size_t first = line.find_first_not_of(' ');
        const size_t last = line.find_last_not_of(' ');
        lines.push_back(first == std::string::npos ? "" : line.substr(first, last - first + 1));
        line.clear();
    };
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n' || c == '\t' || c == '\f') {
            push();
            continue;
        }
        line += c;
    }
    if (!line.empty()) push();
    return lines;
}

// The main text of a document as it reads: UTF-8, a note reference shown by its number, the
// marks of paragraphs, cells, breaks and tabs as line ends, a row end as nothing.
std::string DocumentText(const TDoc& doc) {
    std::string out;
    int32_t notes = 0;
    for (int32_t i = 0; i < doc.StoryCounts[0]; ++i) {
        const TPar& p = *doc.GetParagraph(i);
        std::string bytes;
        for (int32_t c = 0; c < p.CharCount(); ++c) {
            const uint8_t b = p.Companion.Bytes()[c];
            if (b >= 32) {
                bytes += static_cast<char>(b);
                continue;
            }
            out += WideToUtf8(AnsiToWide(1252, bytes));
            bytes.clear();
            switch (b) {
            case scParagraphMark:
            case scCellEnd:
            case scSectionBreak:
            case scLineBreak:
            case scPageBreak:
            case scColumnBreak:
            case scTab:
                out += '\n';
                break;
            case scEmDash:
                out += "\u2014";
                break;
            case scNoteNumber:
                out += std::to_string(++notes);
                break;
            default:
                break;
            }
        }
        out += WideToUtf8(AnsiToWide(1252, bytes));
    }
    return out;
}

class RtfInterop : public RtfReaderTest {};

} // namespace

TEST_F(RtfInterop, LibreOfficeReadsTheRtfWeWrite) {
    if (!FindProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    const std::filesystem::path folder =
        std::filesystem::path(VELMORAN_TEST_OUTPUT) / ("interop-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "out");
    std::map<std::string, std::string> expected;
    std::vector<std::string> arguments = {"-env:UserInstallation=file://" +
                                              (folder / "profile").string(),
                                          "--headless",
                                          "--convert-to",
                                          "txt:Text (encoded):UTF8",
                                          "--outdir",
                                          (folder / "out").string()};
    for (const char* name : SampleNames) {
        TDoc doc(true);
        BuildSample(doc, name);
        doc.FileName = (folder / (std::string(name) + ".rtf")).string();
        TDocSavingOptions options;
        options.Range = doc.GetMainTextRange();
        ASSERT_EQ(doc.Save(options), 0) << name;
        arguments.push_back(doc.FileName);
        expected[name] = DocumentText(doc);
    }
    int pid = 0;
    ASSERT_TRUE(StartProgram("soffice", arguments, {}, &pid));
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    for (const auto& [name, text] : expected) {
        std::string converted = ReadFileBytes(folder / "out" / (name + ".txt"));
        if (converted.rfind("\xEF\xBB\xBF", 0) == 0) converted.erase(0, 3);
        std::vector<std::string> theirs = Lines(converted);
        if (name == "lists") {
            // LibreOffice writes the labels of the list items: the lists were read as lists
            EXPECT_EQ(theirs[1], "1. Bread");
            EXPECT_EQ(theirs[3], "3. Apples");
            EXPECT_EQ(theirs[4], "\u2022 First point");
            for (std::string& line : theirs)
                line = std::regex_replace(line, std::regex("^([0-9]+\\.|\u2022) "), "");
        }
        std::vector<std::string> ours = Lines(text);
        while (!ours.empty() && ours.back().empty())
            ours.pop_back();
        while (!theirs.empty() && theirs.back().empty())
            theirs.pop_back();
        EXPECT_EQ(theirs, ours) << name;
    }
    std::filesystem::remove_all(folder);
}
