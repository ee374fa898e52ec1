// LibreOffice, a real peer, writes the OpenDocument packages we read: varied flat-ODT
// fixtures (and long generated ones: text, and many small tables) are converted by LibreOffice to
// .odt, to text and to PDF. We open each package through the loading door, detected by its content;
// our text must equal LibreOffice's text export paragraph by paragraph (text boxes excepted: its
// export leaves them out), and our page count must be within one of its PDF's.

#include "core/CharTables.h"
#include "engine/layout/Box.h"
#include "engine/model/DocObject.h"
#include "engine/model/Field.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/Section.h"
#include "engine/readers/Load.h"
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

// Many small tables of a narrow and a wide column, written as flat ODT. LibreOffice gives
// the first table's columns their widths and each later one only relative widths.
std::string LongTables(const std::string& fixture) {
    static const char* const words[] = {"narrow", "columns", "wrap", "their", "words", "into",
                                        "more",   "lines",   "than", "wide",  "ones",  "do"};
    std::string body;
    uint32_t state = 4242;
    auto text = [&](int32_t count) {
        std::string out;
        for (int32_t w = 0; w < count; ++w) {
            state = state * 1103515245u + 12345u;
            out += (w ? " " : "") + std::string(words[(state >> 16) % std::size(words)]);
        }
        return out;
    };
    auto cell = [](const std::string& content) {
        return "<table:table-cell office:value-type=\"string\"><text:p>" + content +
               "</text:p></table:table-cell>";
    };
    for (int32_t t = 0; t < 120; ++t)
        body += "<table:table table:name=\"Table" + std::to_string(t) +
                "\"><table:table-column table:style-name=\"Narrow\"/><table:table-column "
                "table:style-name=\"Wide\"/><table:table-row>" +
                cell(text(12)) + cell(text(2)) + "</table:table-row></table:table>\n";
    const std::string columns =
        "<style:style style:name=\"Narrow\" style:family=\"table-column\"><style:table-column-"
        "properties style:column-width=\"1.2in\"/></style:style><style:style style:name="
        "\"Wide\" style:family=\"table-column\"><style:table-column-properties "
        "style:column-width=\"5.3in\"/></style:style>";
    std::string out = fixture;
    out.insert(out.find("</office:automatic-styles>"), columns);
    const size_t from = out.find("<office:text>") + 13;
    const size_t to = out.find("</office:text>");
    return out.substr(0, from) + "\n" + body + out.substr(to);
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

TEST(OdtReadInterop, WeReadTheOdtLibreOfficeWrites) {
    (void)kPinnedFonts;
    const std::string soffice = FindTool({"soffice"});
    const std::string pdfinfo = FindTool({"pdfinfo"});
    if (soffice.empty() || pdfinfo.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    EngineUnitInit(0x0409);
    BuildCharacterTables();
    CreateSharedManagers();
    const fs::path folder = fs::path(VELMORAN_TEST_OUTPUT) / "odt-read-interop";
    fs::remove_all(folder);
    fs::create_directories(folder / "out");

    std::vector<std::string> names, files;
    for (const auto& entry : fs::directory_iterator(VELMORAN_TEST_DATA "/fodt")) {
        names.push_back(entry.path().stem().string());
        fs::copy_file(entry.path(), folder / entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    std::ofstream(folder / "long.fodt", std::ios::binary)
        << LongDocument(ReadAll(folder / "text.fodt"));
    names.push_back("long");
    std::ofstream(folder / "long tables.fodt", std::ios::binary)
        << LongTables(ReadAll(folder / "table.fodt"));
    names.push_back("long tables");
    for (const std::string& name : names)
        files.push_back((folder / (name + ".fodt")).string());
    ASSERT_TRUE(Convert(soffice, folder, "odt", files)) << "see " << folder / "soffice.log";
    ASSERT_TRUE(Convert(soffice, folder, "txt:Text (encoded):UTF8", files));
    ASSERT_TRUE(Convert(soffice, folder, "pdf", files));

    TRecordingMessageBox box;
    SetMessageBoxService(&box);
    for (const std::string& name : names) {
        auto doc = std::make_unique<TDoc>(true);
        TDocOpeningOptions options;
        options.FileName = (folder / "out" / (name + ".odt")).string();
        ASSERT_TRUE(doc->Load(options)) << name;
        EXPECT_EQ(options.Format, dfODT) << name;

        doc->PaginateAll();
        ASSERT_TRUE(doc->Pagination.Complete) << name;
        const int32_t pages = static_cast<int32_t>(doc->Pages.size());
        const int32_t expected = PdfPages(pdfinfo, folder / "out" / (name + ".pdf"));
        EXPECT_NEAR(pages, expected, 1) << name;
        std::printf("%s: %d pages here, %d in LibreOffice\n", name.c_str(), pages, expected);
        // LibreOffice writes a break before a paragraph as a page break ending the one
        // before, which its text export does not show as a line.
        for (TPar* p : doc->Paragraphs) {
            const int32_t n = p->CharCount();
            if (n >= 2 && p->Companion.Bytes()[n - 2] == scPageBreak &&
                p->Companion.Bytes()[n - 1] == scParagraphMark) {
                p->RunBuffer.Delete(p->BufferOffset(n - 2), RECORD_SIZE);
                p->RebuildCompanion();
            }
        }

        std::string converted = ReadAll(folder / "out" / (name + ".txt"));
        if (converted.rfind("\xEF\xBB\xBF", 0) == 0) converted.erase(0, 3);
        std::vector<std::string> theirs = Lines(converted);
        // LibreOffice's text shows list labels ("2.", "1.2."), which our model keeps beside
        // the text
        for (std::string& line : theirs)
            line = std::regex_replace(
                line, std::regex("^([0-9]+(\\.[0-9]+)*\\.|\u2022|\u25E6|\u25AA) "), "");
        std::vector<std::string> ours = Lines(DocumentText(*doc));
        if (name == "frames") {
            // LibreOffice's text export leaves text boxes out; we keep a box's text after
            // the paragraph that holds it.
            const auto box = std::find(ours.begin(), ours.end(), "Words inside the box.");
            ASSERT_LT(box - ours.begin(), static_cast<std::ptrdiff_t>(ours.size()) - 1);
            ASSERT_NE(box, ours.begin());
            EXPECT_EQ(*std::prev(box), "This paragraph holds a text box.");
            EXPECT_EQ(*std::next(box), "A second line in the box.");
            ours.erase(box, box + 2);
            // Each picture stands in its frame's size: one inch by half an inch in the text,
            // half that in a table's cell.
            ASSERT_EQ(doc->Objects.size(), 2u);
            for (size_t i : {0u, 1u}) {
                const TDocObjFormatParams& picture = doc->Objects[i]->Params;
                EXPECT_NEAR(picture.GoalWidth * picture.ScaleX / 100, 1440 >> i, 15) << i;
                EXPECT_NEAR(picture.GoalHeight * picture.ScaleY / 100, 720 >> i, 15) << i;
            }
        }
        while (!ours.empty() && ours.back().empty())
            ours.pop_back();
        while (!theirs.empty() && theirs.back().empty())
            theirs.pop_back();
        EXPECT_EQ(ours, theirs) << name;
        if (name == "outline") {
            // Headings take the numbers of the outline, the second level under the first.
            std::vector<std::u16string> labels;
            for (const TPar* p : doc->Paragraphs)
                if (p->Format[paOutlineLevel] < 9) labels.push_back(p->GetListLabelText());
            EXPECT_EQ(labels,
                      (std::vector<std::u16string>{u"1. ", u"1.1. ", u"1.2. ", u"2. ", u"2.1. "}));
        }
        if (name == "columns") {
            // Two columns between text across the page, continuous breaks around them.
            ASSERT_EQ(doc->Sections.size(), 3u);
            EXPECT_EQ(doc->Sections[0]->Format[sfColumnCount], 1);
            EXPECT_EQ(doc->Sections[1]->Format[sfColumnCount], 2);
            EXPECT_EQ(doc->Sections[1]->Format[sfBreakType], 0);
            EXPECT_EQ(doc->Sections[2]->Format[sfColumnCount], 1);
        }
        if (name == "fields") {
            // The fields stay fields, their number kinds with them; the fixed date stays the
            // date it was given.
            std::vector<std::u16string> instructions;
            for (const auto& field : doc->Fields)
                if (field->Kind == fkField) instructions.push_back(field->Instruction);
            EXPECT_EQ(instructions,
                      (std::vector<std::u16string>{u"TITLE", u"SUBJECT", u"COMMENTS", u"PAGE",
                                                   u"NUMPAGES", u"PAGE \\* roman", u"PAGE"}));
            EXPECT_NE(DocumentText(*doc).find(", dated 05 March 2024."), std::string::npos);
        }
        if (name == "contents") {
            // A table of contents two levels deep whose entries lead to their headings.
            std::vector<std::u16string> tocs, headings;
            for (const auto& field : doc->Fields) {
                if (field->Kind != fkField) continue;
                if (field->Type == ftTOC) tocs.push_back(field->Instruction);
                if (field->Type != ftHyperlink) continue;
                THyperlinkInfo link;
                ParseHyperlinkField(field->Instruction, link);
                const TField* bookmark = doc->FindBookmark(link.Location);
                ASSERT_NE(bookmark, nullptr) << WideToUtf8(link.Location);
                EXPECT_LT(doc->GetParagraph(bookmark->Start.Par)->Format[paOutlineLevel], 2);
                headings.push_back(doc->GetParagraphDisplayText(bookmark->Start.Par));
            }
            EXPECT_EQ(tocs, (std::vector<std::u16string>{u"TOC \\h \\o \"1-2\""}));
            EXPECT_EQ(headings, (std::vector<std::u16string>{u"Planting", u"Soil", u"Harvest"}));
        }
        if (name == "pages") {
            // Portrait, landscape, portrait again: three page styles, the header where
            // LibreOffice shows it.
            ASSERT_EQ(doc->Sections.size(), 3u);
            EXPECT_EQ(doc->Sections[1]->PageSetup[psLandscape], 1);
            ASSERT_NE(doc->Sections[0]->HeaderFooter[hfOddHeader], nullptr);
            ASSERT_NE(doc->Sections[2]->HeaderFooter[hfOddHeader], nullptr);
            EXPECT_NE(doc->Sections[0]->HeaderFooter[hfOddFooter], nullptr);
        }
    }
    EXPECT_TRUE(box.Asked.empty()) << box.Asked.front().Text;
    SetMessageBoxService(nullptr);
    FreeSharedManagers();
    fs::remove_all(folder);
}
