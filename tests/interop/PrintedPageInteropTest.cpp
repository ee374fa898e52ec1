// LibreOffice, a real peer, opens the DOCX and Word 97-2003 files we write of documents with
// lines and fills, and prints them to PDF; each page it shows must carry the lines and fills
// of the same page as we print it from the source: table borders and shading, the footnote
// separator, the line between columns. It also prints a file of lines in both directions,
// whose text must stand where it stands in our print.

#include "core/CharTables.h"
#include "engine/layout/Box.h"
#include "engine/model/Document.h"
#include "engine/readers/Load.h"
#include "engine/writers/Save.h"
#include "tests/interop/PrintedPages.h"
#include "tests/platform/PinnedFonts.h"
#include "ui/MessageBox.h"
#include "ui/SharedManagers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

using namespace vel;
using namespace vel::test;

namespace printed_page_interop {

namespace fs = std::filesystem;

constexpr int Dpi = 48;

// The straight lines of a page, found as long runs of ink: for each row (or column) the
// longest run, in pixels. Text makes no run this long; borders, separators, the line between
// columns and the rows of a fill do.
std::vector<int> LongestRuns(const TGrey& page, bool rows) {
    const int lines = rows ? page.Height : page.Width;
    const int along = rows ? page.Width : page.Height;
    std::vector<int> runs(static_cast<size_t>(lines), 0);
    for (int i = 0; i < lines; ++i) {
        int run = 0;
        for (int k = 0; k < along; ++k) {
            run = (rows ? page.At(k, i) : page.At(i, k)) < 200 ? run + 1 : 0;
            runs[static_cast<size_t>(i)] = std::max(runs[static_cast<size_t>(i)], run);
        }
    }
    return runs;
}

// Lines one page has that the other lacks: a row (column) with a run of at least a third of
// an inch, where the other has no run of at least half its length within a sixth of an inch.
// Text flows a little differently in the two programs; a line or fill left out is found.
std::string Lacking(const TGrey& has, const TGrey& other, const char* what) {
    std::string out;
    for (const bool rows : {true, false}) {
        const std::vector<int> a = LongestRuns(has, rows), b = LongestRuns(other, rows);
        const int near = Dpi / 6;
        for (size_t i = 0; i < a.size(); ++i) {
            if (a[i] < Dpi / 3) continue;
            bool found = false;
            for (size_t j = i > size_t(near) ? i - near : 0;
                 !found && j < b.size() && j <= i + near; ++j)
                found = 2 * b[j] >= a[i];
            if (!found)
                out += std::string(" ") + (rows ? "row " : "column ") + std::to_string(i) + " (" +
                       std::to_string(a[i]) + " px) only " + what + ";";
        }
    }
    return out;
}

// The left and right ends of the text of each printed line of a PDF's first page, in points,
// top to bottom: the words pdftotext finds, a line being the words of one top.
std::vector<std::pair<double, double>> LineEnds(const fs::path& pdf) {
    const fs::path html = pdf.string() + ".html";
    RunTool({FindTool({"pdftotext"}), "-bbox", "-f", "1", "-l", "1", pdf.string(), html.string()});
    std::ifstream in(html);
    std::stringstream text;
    text << in.rdbuf();
    const std::string page = text.str();
    const std::regex word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\"");
    std::vector<std::pair<double, std::pair<double, double>>> lines; // top, ends
    for (auto it = std::sregex_iterator(page.begin(), page.end(), word);
         it != std::sregex_iterator(); ++it) {
        const double left = std::stod((*it)[1]), top = std::stod((*it)[2]),
                     right = std::stod((*it)[3]);
        auto same = std::find_if(lines.begin(), lines.end(),
                                 [&](const auto& l) { return std::abs(l.first - top) < 2; });
        if (same == lines.end()) {
            lines.push_back({top, {left, right}});
        } else {
            same->second.first = std::min(same->second.first, left);
            same->second.second = std::max(same->second.second, right);
        }
    }
    std::sort(lines.begin(), lines.end());
    std::vector<std::pair<double, double>> ends;
    for (const auto& l : lines)
        ends.push_back(l.second);
    return ends;
}

// LibreOffice and the PDF tools at hand, the engine ready, and an empty folder of the test's
// own with an "out" folder for LibreOffice's prints.
class PrintedPageInterop : public ::testing::Test {
protected:
    void SetUp() override {
        (void)kPinnedFonts;
        soffice = FindTool({"soffice"});
        if (soffice.empty() || FindTool({"pdftoppm"}).empty() || FindTool({"pdftotext"}).empty())
            GTEST_SKIP() << "LibreOffice is not installed";
        EngineUnitInit(0x0409);
        BuildCharacterTables();
        CreateSharedManagers();
        SetMessageBoxService(&box);
        folder = fs::path(VELMORAN_TEST_OUTPUT) /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder);
        fs::create_directories(folder / "out");
    }
    void TearDown() override {
        SetMessageBoxService(nullptr);
        if (!folder.empty() && !HasFailure()) fs::remove_all(folder);
    }

    std::string soffice;
    TRecordingMessageBox box;
    fs::path folder;
};

} // namespace printed_page_interop

using namespace printed_page_interop;

TEST_F(PrintedPageInterop, LibreOfficeShowsTheLinesAndFillsOfTheFilesWeWrite) {

    // A table with borders and shading; a footnote under its separator, then two columns
    // with a line between.
    const std::pair<const char*, const char*> fixtures[] = {
        {"tables", "rtf/tables.rtf"},
        {"notes", "libreoffice/footnote-columns.rtf"},
    };
    std::vector<std::string> written;
    for (const auto& [name, fixture] : fixtures) {
        auto doc = std::make_unique<TDoc>(true);
        TDocOpeningOptions opening;
        opening.FileName = std::string(VELMORAN_TEST_DATA) + "/" + fixture;
        ASSERT_TRUE(doc->Load(opening)) << fixture;
        doc->PaginateAll();
        PrintToPdf(*doc, (folder / (std::string(name) + "-ours.pdf")).string());
        for (const auto& [extension, format] :
             {std::pair{"docx", dfDOCX}, std::pair{"doc", dfDOC}}) {
            doc->FileName =
                (folder / (std::string(name) + "-" + extension + "." + extension)).string();
            TDocSavingOptions saving;
            saving.Range = doc->GetMainTextRange();
            saving.Format = format;
            ASSERT_EQ(doc->Save(saving), 0) << doc->FileName;
            written.push_back(doc->FileName);
        }
    }
    std::vector<std::string> argv{
        soffice,        "--headless",
        "--norestore",  "-env:UserInstallation=file://" + (folder / "profile").string(),
        "--convert-to", "pdf",
        "--outdir",     (folder / "out").string()};
    argv.insert(argv.end(), written.begin(), written.end());
    const TToolResult converted = RunTool(argv);
    ASSERT_EQ(converted.ExitCode, 0) << converted.Output;

    for (const auto& [name, fixture] : fixtures) {
        const std::vector<TGrey> ours =
            RenderPages(folder / (std::string(name) + "-ours.pdf"), Dpi);
        ASSERT_FALSE(ours.empty()) << name;
        for (const char* extension : {"docx", "doc"}) {
            const std::string file = std::string(name) + "-" + extension;
            const std::vector<TGrey> theirs = RenderPages(folder / "out" / (file + ".pdf"), Dpi);
            ASSERT_EQ(theirs.size(), ours.size()) << file;
            for (size_t i = 0; i < ours.size(); ++i) {
                ASSERT_NEAR(theirs[i].Width, ours[i].Width, 1) << file << " page " << i + 1;
                ASSERT_NEAR(theirs[i].Height, ours[i].Height, 1) << file << " page " << i + 1;
                EXPECT_EQ(Lacking(ours[i], theirs[i], "in our print") +
                              Lacking(theirs[i], ours[i], "in LibreOffice's"),
                          "")
                    << file << " page " << i + 1;
            }
        }
    }
}

// Right aligned, a line ends at the right margin whichever way it reads; left aligned, it
// starts at the left one. The paragraph mark of a right-to-left line stands left of its text
// and takes no room from it.
TEST_F(PrintedPageInterop, LinesOfEitherDirectionEndAtTheMarginsAsLibreOfficePrintsThem) {
    // Letter paper with margins of 1.25 inches: the text runs from 90 to 522 points.
    const std::string hebrew = "\\u1513?\\u1500?\\u1493?\\u1501? \\u1506?\\u1493?\\u1500?\\u1501?";
    const struct {
        std::string Words;
        bool AtRight;
    } paragraphs[] = {
        {"\\qr\\f0 Left to right text ends here.", true},
        {"\\qr\\rtlpar\\f1 " + hebrew, true},
        {"\\qr\\rtlpar\\f1 " + hebrew + "   ", true},
        {"\\qr\\rtlpar\\f1 " + hebrew + " \\f0 and Latin", true},
        {"\\ql\\f0 Left to right text starts here.", false},
        {"\\ql\\rtlpar\\f1 " + hebrew, false},
    };
    std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Liberation "
        "Serif;}{\\f1\\froman\\fcharset177 Liberation Serif;}}\n\\paperw12240\\paperh15840"
        "\\margl1800\\margr1800\\margt1440\\margb1440\n";
    for (const auto& p : paragraphs)
        rtf += "\\pard\\fs24" + p.Words + "\\par\n";
    rtf += "}\n";
    const fs::path source = folder / "directions.rtf";
    std::ofstream(source, std::ios::binary) << rtf;

    auto doc = std::make_unique<TDoc>(true);
    TDocOpeningOptions opening;
    opening.FileName = source.string();
    ASSERT_TRUE(doc->Load(opening));
    doc->PaginateAll();
    PrintToPdf(*doc, (folder / "ours.pdf").string());
    const TToolResult converted =
        RunTool({soffice, "--headless", "--norestore",
                 "-env:UserInstallation=file://" + (folder / "profile").string(), "--convert-to",
                 "pdf", "--outdir", (folder / "out").string(), source.string()});
    ASSERT_EQ(converted.ExitCode, 0) << converted.Output;

    const auto ours = LineEnds(folder / "ours.pdf");
    const auto theirs = LineEnds(folder / "out" / "directions.pdf");
    ASSERT_EQ(ours.size(), std::size(paragraphs));
    ASSERT_EQ(theirs.size(), std::size(paragraphs));
    for (size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 1));
        if (paragraphs[i].AtRight) {
            EXPECT_NEAR(theirs[i].second, 522, 1);
            EXPECT_NEAR(ours[i].second, theirs[i].second, 1.5);
        } else {
            EXPECT_NEAR(theirs[i].first, 90, 1);
            EXPECT_NEAR(ours[i].first, theirs[i].first, 1.5);
        }
    }
}
