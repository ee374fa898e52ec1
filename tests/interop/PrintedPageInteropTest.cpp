// LibreOffice, a real peer, opens the DOCX and Word 97-2003 files we write of documents with
// lines and fills, and prints them to PDF; each page it shows must carry the lines and fills
// of the same page as we print it from the source: table borders and shading, the footnote
// separator, the line between columns.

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

} // namespace printed_page_interop

using namespace printed_page_interop;

TEST(PrintedPageInterop, LibreOfficeShowsTheLinesAndFillsOfTheFilesWeWrite) {
    (void)kPinnedFonts;
    const std::string soffice = FindTool({"soffice"});
    if (soffice.empty() || FindTool({"pdftoppm"}).empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    EngineUnitInit(0x0409);
    BuildCharacterTables();
    CreateSharedManagers();
    TRecordingMessageBox box;
    SetMessageBoxService(&box);
    const fs::path folder = fs::path(VELMORAN_TEST_OUTPUT) / "printed-page-interop";
    fs::remove_all(folder);
    fs::create_directories(folder / "out");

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
    SetMessageBoxService(nullptr);
    if (!HasFailure()) fs::remove_all(folder);
}
