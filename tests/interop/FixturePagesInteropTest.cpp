// Documents made in other word processors (the interop fixtures and the shared samples),
// opened here, printed, and saved as DOCX, Word 97-2003 and RTF; LibreOffice, a real peer,
// prints the original and every file we wrote to PDF (one soffice run for all of them, after
// one that packs the Flat ODT fixtures, which this program does not read, as ODT).
// For each document: our page count beside LibreOffice's, for the original and for each file
// we wrote, and how many pixels of each page of our print differ from LibreOffice's print of
// the original (pdftoppm at 72 dpi; a pixel differs when its grey levels are more than 10 %
// of full scale apart, as ImageMagick's compare with a fuzz of 10 % counts them). The test
// prints the figures, with the share of fixtures within one page of LibreOffice per format,
// and holds each fixture to one page and to the differences measured when it was written,
// with a margin; the samples, some of which are not read yet, are printed for their figures.

#include "core/CharTables.h"
#include "engine/layout/Box.h"
#include "engine/model/Document.h"
#include "engine/readers/Load.h"
#include "engine/writers/Save.h"
#include "tests/engine/SharedFolder.h"
#include "tests/interop/PrintedPages.h"
#include "tests/platform/PinnedFonts.h"
#include "ui/MessageBox.h"
#include "ui/SharedManagers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace vel;
using namespace vel::test;

namespace fixture_pages {

namespace fs = std::filesystem;

constexpr int kDpi = 72;

// A document and what it is held to: the most its pages may differ from LibreOffice's count
// in any format, and the most differing pixels a page of our print may have, in percent.
struct TFixture {
    const char* Path; // below the fixtures folder, or "samples/" and a shared sample's name
    int PageSlack;
    double MostDiffering;
};

const TFixture kFixtures[] = {
    {"libreoffice/columns.docx", 1, 3},
    {"libreoffice/frames.docx", 1, 4},
    {"libreoffice/lines-and-fills.docx", 1, 3.5},
    {"libreoffice/lines-and-fills.fodt", 1, 4},
    {"libreoffice/notes.docx", 1, 2.5},
    {"libreoffice/pages.docx", 1, 2},
    {"libreoffice/table-borders.fodt", 1, 2},
    {"libreoffice/table-borders.rtf", 1, 2},
    {"libreoffice/footnote-columns.rtf", 1, 3},
    {"fodt/columns.fodt", 1, 3},
    {"fodt/contents.fodt", 1, 2},
    {"fodt/fields.fodt", 1, 2},
    {"fodt/frames.fodt", 1, 4},
    {"fodt/lists.fodt", 1, 2},
    {"fodt/notes.fodt", 1, 2.5},
    {"fodt/outline.fodt", 1, 2.5},
    {"fodt/pages.fodt", 1, 2},
    {"fodt/table.fodt", 1, 2},
    {"fodt/text.fodt", 1, 2.5},
    {"word/contents.doc", 1, 2},
    {"word/headers-word97.doc", 1, 2},
    {"word/notes.doc", 1, 2.5},
    {"word/objects.doc", 1, 2},
    {"word/sample.doc", 1, 2},
    {"samples/poi-Bug48075.doc", 100, 100},
    {"samples/poi-Bug51944.doc", 100, 12},
    {"samples/poi-HeaderFooterProblematic.doc", 100, 100},
    {"samples/mammoth-strict-format.docx", 100, 10},
};

// The formats we write for LibreOffice to print: extension and format code.
const std::pair<const char*, int32_t> kWritten[] = {
    {"docx", dfDOCX},
    {"doc", dfDOC},
    {"rtf", dfRTF},
};

std::string SourcePath(const std::string& path) {
    if (path.starts_with("samples/"))
        return SharedFolder() + path;
    return std::string(VELMORAN_TEST_DATA) + "/" + path;
}

// A file name for the document: its path with the folders and the extension joined by "-"
// (a fixture may come as DOCX and as Flat ODT under one name).
std::string Flat(const std::string& path) {
    const fs::path file(path);
    std::string name = file.stem().string() + "-" + file.extension().string().substr(1);
    const std::string folder = file.parent_path().string();
    for (char& c : name)
        if (c == '.') c = '-';
    return folder.empty() ? name : folder + "-" + name;
}

// One soffice run converting the files into the folder's "out" folder.
TToolResult RunSoffice(const std::string& soffice, const fs::path& folder,
                       const std::string& target, const std::vector<std::string>& files) {
    std::vector<std::string> argv{
        soffice,        "--headless",
        "--norestore",  "-env:UserInstallation=file://" + (folder / "profile").string(),
        "--convert-to", target,
        "--outdir",     (folder / "out").string()};
    argv.insert(argv.end(), files.begin(), files.end());
    return RunTool(argv);
}

int32_t PdfPages(const fs::path& pdf) {
    const TToolResult info = RunTool({FindTool({"pdfinfo"}), pdf.string()});
    const size_t at = info.Output.find("Pages:");
    if (info.ExitCode != 0 || at == std::string::npos) return -1;
    return std::stoi(info.Output.substr(at + 6));
}

// The share of pixels, in percent, whose grey levels are more than 10 % apart; pages of
// different sizes are compared over the part they share, the rest counting as different.
double DifferingPercent(const TGrey& a, const TGrey& b) {
    const int width = std::min(a.Width, b.Width), height = std::min(a.Height, b.Height);
    const int64_t total = int64_t{std::max(a.Width, b.Width)} * std::max(a.Height, b.Height);
    if (total == 0) return 100;
    int64_t differing = total - int64_t{width} * height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (std::abs(a.At(x, y) - b.At(x, y)) * 10 > 255) ++differing;
    return 100.0 * static_cast<double>(differing) / static_cast<double>(total);
}

} // namespace fixture_pages

using namespace fixture_pages;

TEST(FixturePagesInterop, PageCountsAndPrintedPagesBesideLibreOffice) {
    (void)kPinnedFonts;
    const std::string soffice = FindTool({"soffice"});
    if (soffice.empty() || FindTool({"pdftoppm"}).empty() || FindTool({"pdfinfo"}).empty())
        GTEST_SKIP() << "LibreOffice or poppler is not installed";
    EngineUnitInit(0x0409);
    BuildCharacterTables();
    CreateSharedManagers();
    TRecordingMessageBox box;
    SetMessageBoxService(&box);
    const fs::path folder = fs::path(VELMORAN_TEST_OUTPUT) / "fixture-pages";
    fs::remove_all(folder);
    fs::create_directories(folder / "out");

    // The originals under the names LibreOffice's prints take; Flat ODT, which this program
    // does not read, is first made a packed ODT by LibreOffice (one run for all of them).
    std::vector<std::string> files, flatOdt; // what LibreOffice prints; what it packs first
    for (const TFixture& fixture : kFixtures) {
        const std::string source = SourcePath(fixture.Path);
        if (!fs::exists(source)) continue;
        const std::string extension = fs::path(fixture.Path).extension().string();
        const fs::path original = folder / (Flat(fixture.Path) + "-original" + extension);
        fs::copy_file(source, original);
        files.push_back(original.string());
        if (extension == ".fodt") flatOdt.push_back(original.string());
    }
    if (!flatOdt.empty()) {
        const TToolResult packed = RunSoffice(soffice, folder, "odt", flatOdt);
        ASSERT_EQ(packed.ExitCode, 0) << packed.Output;
    }

    std::map<std::string, int32_t> ours; // pages here
    for (const TFixture& fixture : kFixtures) {
        const std::string source = SourcePath(fixture.Path);
        if (!fs::exists(source)) continue;
        const std::string name = Flat(fixture.Path);
        auto doc = std::make_unique<TDoc>(true);
        doc->PushFlagOn(flNoQuestions);
        TDocOpeningOptions opening;
        opening.FileName = fs::path(fixture.Path).extension() == ".fodt"
                               ? (folder / "out" / (name + "-original.odt")).string()
                               : source;
        if (!doc->Load(opening)) continue;
        if (doc->Flag(flRenumberLists)) doc->RenumberLists();
        doc->PaginateAll();
        ours[name] = static_cast<int32_t>(doc->Pages.size());
        PrintToPdf(*doc, (folder / (name + "-ours.pdf")).string());
        for (const auto& [extension, format] : kWritten) {
            doc->FileName = (folder / (name + "-" + extension + "." + extension)).string();
            TDocSavingOptions saving;
            saving.Range = doc->GetMainTextRange();
            saving.Format = format;
            if (doc->Save(saving) == 0) files.push_back(doc->FileName);
        }
    }
    const TToolResult converted = RunSoffice(soffice, folder, "pdf", files);
    ASSERT_EQ(converted.ExitCode, 0) << converted.Output;

    const char* const formats[] = {"original", "docx", "doc", "rtf"};
    // per format, of the fixtures (the shared samples apart): within one page, compared
    std::map<std::string, std::pair<int, int>> within;
    std::printf("%-44s %5s %8s %5s %5s %5s %10s\n", "document", "ours", "original", "docx", "doc",
                "rtf", "differing");
    for (const TFixture& fixture : kFixtures) {
        const std::string name = Flat(fixture.Path);
        const auto found = ours.find(name);
        if (found == ours.end()) {
            std::printf("%-44s not opened here\n", name.c_str());
            continue;
        }
        const int32_t pages = found->second;
        std::string row;
        for (const char* format : formats) {
            const int32_t theirs = PdfPages(folder / "out" / (name + "-" + format + ".pdf"));
            char cell[16];
            std::snprintf(cell, sizeof cell, " %5d", theirs);
            row += cell;
            if (theirs < 0) continue;
            if (!std::string_view(fixture.Path).starts_with("samples/")) {
                auto& [near, compared] = within[format];
                ++compared;
                if (std::abs(theirs - pages) <= 1) ++near;
            }
            EXPECT_LE(std::abs(theirs - pages), fixture.PageSlack)
                << name << " as " << format << ": " << pages << " pages here, " << theirs
                << " in LibreOffice";
        }
        // Our print beside LibreOffice's print of the original, page by page.
        const std::vector<TGrey> ourPages = RenderPages(folder / (name + "-ours.pdf"), kDpi);
        const std::vector<TGrey> theirPages =
            RenderPages(folder / "out" / (name + "-original.pdf"), kDpi);
        double worst = 0, sum = 0;
        const size_t shared = std::min(ourPages.size(), theirPages.size());
        for (size_t i = 0; i < shared; ++i) {
            const double percent = DifferingPercent(ourPages[i], theirPages[i]);
            worst = std::max(worst, percent);
            sum += percent;
        }
        std::printf("%-44s %5d%s   %4.1f %% (worst page %4.1f %%)\n", name.c_str(), pages,
                    row.c_str(), shared ? sum / static_cast<double>(shared) : 0.0, worst);
        EXPECT_LE(worst, fixture.MostDiffering) << name;
    }
    for (const char* format : formats) {
        const auto& [near, compared] = within[format];
        std::printf("fixtures within one page of LibreOffice as %s: %d of %d\n", format, near,
                    compared);
    }
    SetMessageBoxService(nullptr);
    FreeSharedManagers();
}
