// LibreOffice, a real peer, opens the Word 97-2003 files this program writes: one conversion
// of varied documents to text, compared paragraph by paragraph with the documents' own text.

#include "core/ConstTables.h"
#include "core/Languages.h"
#include "engine/readers/Load.h"
#include "engine/writers/Save.h"
#include "platform/system/Process.h"
#include "tests/engine/RtfTestSupport.h"
#include "tests/engine/SampleDocuments.h"
#include "tests/engine/SaveTestSupport.h"
#include "tests/interop/InteropText.h"
#include "tests/platform/PinnedFonts.h"
#include "tests/ui/PictureTestTools.h"

#include <filesystem>
#include <map>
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

int RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
    int pid = 0;
    if (!StartProgram(program, arguments, {}, &pid)) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class WordWriteInterop : public RtfReaderTest {};

// Documents made here beside the fixtures: paragraphs before and after a table, and five pages
// of a list of three levels, a page break, two columns with a line between and a landscape
// section.
const std::pair<const char*, const char*> kMadeDocuments[] = {
    {"made-table", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
                   "\\pard First para\\par\\pard Second para\\par"
                   "\\trowd\\cellx3000\\cellx6000\\pard\\intbl A1\\cell B1\\cell\\row"
                   "\\trowd\\cellx3000\\cellx6000\\pard\\intbl A2\\cell B2\\cell\\row"
                   "\\pard After table\\par}"},
    {"made-pages",
     "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}{\\*\\listtable{\\list"
     "\\listtemplateid1\\listhybrid{\\listlevel\\levelnfc0\\leveljc0\\levelfollow0\\levelstartat1"
     "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}{\\listlevel\\levelnfc4"
     "\\leveljc0\\levelfollow0\\levelstartat1{\\leveltext\\'02\\'01);}{\\levelnumbers\\'01;}"
     "\\fi-360\\li1440}{\\listlevel\\levelnfc2\\leveljc0\\levelfollow0\\levelstartat1{\\leveltext"
     "\\'02\\'02.;}{\\levelnumbers\\'01;}\\fi-180\\li2160}\\listid1}}{\\*\\listoverridetable"
     "{\\listoverride\\listid1\\listoverridecount0\\ls1}}\\sectd\\pard\\fs24 Title page text.\\par"
     "\\pard\\ls1\\ilvl0\\fi-360\\li720\\fs24 First item\\par"
     "\\pard\\ls1\\ilvl1\\fi-360\\li1440\\fs24 Sub item a\\par"
     "\\pard\\ls1\\ilvl1\\fi-360\\li1440\\fs24 Sub item b\\par"
     "\\pard\\ls1\\ilvl2\\fi-180\\li2160\\fs24 Sub sub item\\par"
     "\\pard\\ls1\\ilvl0\\fi-360\\li720\\fs24 Second item\\par"
     "\\pard\\fs24 Before the break.\\par\\pard\\fs24 {\\page}After the break on page two.\\par"
     "\\sect\\sectd\\sbkpage\\cols2\\colsx720\\linebetcol\\pard\\fs24 Column text.\\par"
     "\\sect\\sectd\\sbkpage\\lndscpsxn\\pgwsxn15840\\pghsxn12240\\pard\\fs24 Landscape page.\\par"
     "\\sect\\sectd\\sbkpage\\pard\\fs24 Last page portrait.\\par}"},
};

int32_t PdfPages(const std::filesystem::path& pdf) {
    const TToolResult info = RunTool({FindTool({"pdfinfo"}), pdf.string()});
    const size_t at = info.Output.find("Pages:");
    return info.ExitCode == 0 && at != std::string::npos ? std::stoi(info.Output.substr(at + 6))
                                                         : -1;
}

} // namespace

// Every fixture and the documents made here, saved as .doc: LibreOffice shows the text we show,
// on as many pages as we lay it out on, and keeps the paragraphs outside a table out of it.
TEST_F(WordWriteInterop, LibreOfficeReadsTheDocWeWrite) {
    if (!FindProgram("soffice") || !FindProgram("pdfinfo"))
        GTEST_SKIP() << "LibreOffice or pdfinfo is not installed";
    (void)kPinnedFonts;
    const std::filesystem::path folder =
        std::filesystem::path(VELMORAN_TEST_OUTPUT) / ("doc-interop-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "out");
    std::map<std::string, std::string> expected;
    std::map<std::string, int32_t> pages;
    const std::string profile = "-env:UserInstallation=file://" + (folder / "profile").string();
    std::vector<std::string> files;
    auto save = [&](TDoc& doc, const std::string& name) {
        doc.PaginateAll();
        pages[name] = static_cast<int32_t>(doc.Pages.size());
        doc.FileName = (folder / (name + ".doc")).string();
        TDocSavingOptions options;
        options.Range = doc.GetMainTextRange();
        options.Format = dfDOC;
        ASSERT_EQ(doc.Save(options), 0) << name;
        files.push_back(doc.FileName);
        expected[name] = DocumentText(doc);
    };
    for (const char* name : {"formatting", "tables", "sections"}) {
        TDoc doc(true);
        BuildSample(doc, name);
        save(doc, name);
    }
    // 8-bit text, UTF-16 text and text in fonts of other code pages; headers and footers,
    // which stay out of the main text; lists; fields; notes; pictures between the words;
    // tables; styles
    std::vector<std::string> sources;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(VELMORAN_TEST_DATA) + "/rtf"))
        if (entry.path().extension() == ".rtf") sources.push_back(entry.path().string());
    for (const auto& [name, rtf] : kMadeDocuments) {
        sources.push_back((folder / (std::string(name) + ".rtf")).string());
        WriteFileBytes(sources.back(), rtf);
    }
    for (const std::string& path : sources) {
        auto doc = std::make_unique<TDoc>(true);
        TDocOpeningOptions opening;
        opening.FileName = path;
        ASSERT_TRUE(doc->Load(opening)) << path;
        const std::string stem = std::filesystem::path(path).stem().string();
        save(*doc, stem.rfind("made-", 0) == 0 ? stem : "rtf-" + stem);
    }
    std::vector<std::string> arguments = {profile,        "--headless",
                                          "--convert-to", "txt:Text (encoded):UTF8",
                                          "--outdir",     (folder / "out").string()};
    arguments.insert(arguments.end(), files.begin(), files.end());
    ASSERT_EQ(RunProgram("soffice", arguments), 0);
    arguments[3] = "pdf";
    ASSERT_EQ(RunProgram("soffice", arguments), 0);

    // LibreOffice writes a non-breaking space, a non-breaking hyphen and an optional hyphen
    // as characters of their own, our text as a space and nothing
    auto plain = [](std::string text) {
        text = std::regex_replace(text, std::regex("\xC2\xA0"), " ");
        return std::regex_replace(text, std::regex("\xC2\xAD|\xE2\x80\x91"), "");
    };
    for (const auto& [name, text] : expected) {
        // a picture that fits itself to the page is ours alone: the file shows it at its size
        if (name != "rtf-program" && name != "rtf-pictures") {
            EXPECT_EQ(PdfPages(folder / "out" / (name + ".pdf")), pages[name]) << name;
        }
        std::string converted = ReadFileBytes(folder / "out" / (name + ".txt"));
        if (converted.rfind("\xEF\xBB\xBF", 0) == 0) converted.erase(0, 3);
        std::vector<std::string> theirs = Lines(plain(converted));
        std::vector<std::string> ours = Lines(plain(text));
        if (name == "made-pages") {
            // the levels keep their own numbers, and what follows the list has none
            const std::vector<std::string> labels = {"1. First item",  "a) Sub item a",
                                                     "b) Sub item b",  "i. Sub sub item",
                                                     "2. Second item", "Before the break."};
            for (const std::string& label : labels)
                EXPECT_NE(std::find(theirs.begin(), theirs.end(), label), theirs.end()) << label;
        }
        if (name == "rtf-lists") {
            ASSERT_FALSE(theirs.empty());
            EXPECT_EQ(theirs.front(), "\xE2\x80\xA2 bullet");
        }
        if (name == "rtf-lists" || name == "rtf-lists-libreoffice" || name == "made-pages") {
            // the lists reach LibreOffice: it puts their labels before the text (a level
            // text may show the number of the level above after its own)
            for (std::string& line : theirs)
                line = std::regex_replace(
                    line, std::regex("^\\s*(\xE2\x80\xA2|\\(?[0-9a-z]*[.)][0-9]*|\\(\\)) "), "");
        }
        if (name == "rtf-fields") {
            // LibreOffice brings page counts and dates up to date: the fields reach it
            for (auto* lines : {&ours, &theirs})
                for (std::string& line : *lines)
                    line = std::regex_replace(
                        std::regex_replace(line, std::regex("^[0-9]+ [A-Z][a-z]+ [0-9]+$"), "#"),
                        std::regex("[0-9?]+"), "#");
        }
        if (name == "rtf-notes") {
            // the references stand where they were; LibreOffice numbers them itself
            // (endnotes in small roman numerals)
            for (auto* lines : {&ours, &theirs})
                for (std::string& line : *lines)
                    line = std::regex_replace(std::regex_replace(line, std::regex("[0-9]+"), "#"),
                                              std::regex("morei\\."), "more#.");
        }
        if (name == "rtf-tables") {
            // a row of fewer cells than the next one gets empty ones from LibreOffice
            ASSERT_GT(theirs.size(), 6u);
            EXPECT_EQ(theirs[6], "");
            theirs.erase(theirs.begin() + 6);
        }
        if (name == "rtf-sections" || name == "made-pages") {
            // a paragraph holding only a section break is folded into the one before
            std::erase(ours, std::string());
            std::erase(theirs, std::string());
        }
        while (!ours.empty() && ours.back().empty())
            ours.pop_back();
        while (!theirs.empty() && theirs.back().empty())
            theirs.pop_back();
        EXPECT_EQ(theirs, ours) << name;
    }

    // the paragraphs before a table stay outside it
    std::filesystem::create_directories(folder / "html");
    ASSERT_EQ(
        RunProgram("soffice", {profile, "--headless", "--convert-to", "html", "--outdir",
                               (folder / "html").string(), (folder / "made-table.doc").string()}),
        0);
    const std::string table = std::regex_replace(ReadFileBytes(folder / "html" / "made-table.html"),
                                                 std::regex("\\s+"), " ");
    EXPECT_LT(table.find("Second para"), table.find("<table")) << table;
    EXPECT_GT(table.find("After table"), table.find("</table>")) << table;

    // Headers and footers, bookmarks and note texts reach it too: its HTML shows them
    ASSERT_EQ(
        RunProgram("soffice",
                   {arguments[0], "--headless", "--convert-to", "html", "--outdir",
                    (folder / "html").string(), (folder / "rtf-sections.doc").string(),
                    (folder / "rtf-fields.doc").string(), (folder / "rtf-notes.doc").string()}),
        0);
    auto html = [&](const char* name) {
        return std::regex_replace(ReadFileBytes(folder / "html" / name), std::regex("\\s+"), " ");
    };
    // its HTML holds the header and footer of the first section's pages
    const std::string sections = html("rtf-sections.html");
    for (const char* text : {"Odd header", "footer line two"})
        EXPECT_NE(sections.find(text), std::string::npos) << text;
    const std::string fields = html("rtf-fields.html");
    for (const char* anchor : {"<a name=\"mark\">", "<a name=\"across\">", "<a name=\"atend\">"})
        EXPECT_NE(fields.find(anchor), std::string::npos) << anchor;
    const std::string notes = html("rtf-notes.html");
    for (const char* text :
         {"Footnote text.", "Endnote text", "second paragraph", "Custom mark.", "Note in a cell."})
        EXPECT_NE(notes.find(text), std::string::npos) << text;
    std::filesystem::remove_all(folder);
}

// LibreOffice shows the pictures of a .doc we write at their size, picture bullets as list
// images, cell borders in their colours, and a section's first-page header on its first page
// with the odd-page header after it.
TEST_F(WordWriteInterop, LibreOfficeShowsOurPicturesBordersAndFirstPageHeaders) {
    if (!FindProgram("soffice") || !FindProgram("pdftotext"))
        GTEST_SKIP() << "LibreOffice or pdftotext is not installed";
    const std::filesystem::path folder =
        std::filesystem::path(VELMORAN_TEST_OUTPUT) / ("doc-pictures-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "out");
    const std::string profile = "-env:UserInstallation=file://" + (folder / "profile").string();
    auto save = [&](TDoc& doc, const std::string& name) {
        doc.FileName = (folder / (name + ".doc")).string();
        TDocSavingOptions options;
        options.Range = doc.GetMainTextRange();
        options.Format = dfDOC;
        EXPECT_EQ(doc.Save(options), 0) << name;
        return doc.FileName;
    };
    TDoc pictures(true);
    TDocOpeningOptions opening;
    opening.FileName = std::string(VELMORAN_TEST_DATA) + "/rtf/pictures.rtf";
    ASSERT_TRUE(pictures.Load(opening));
    TDoc headers(true);
    ASSERT_EQ(LoadRtfFromMemory(headers, "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}"
                                         "\\sectd\\titlepg{\\header \\pard Odd header\\par}"
                                         "{\\headerf \\pard First header\\par}"
                                         "\\pard Page one\\par\\page Page two\\par}")
                  .Status,
              TLoadStatus::Ok);
    TDoc lists(true);
    opening.FileName = std::string(VELMORAN_TEST_DATA) + "/rtf/lists.rtf";
    ASSERT_TRUE(lists.Load(opening));
    TDoc borders(true);
    ASSERT_EQ(LoadRtfFromMemory(borders, "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}"
                                         "{\\colortbl;\\red51\\green102\\blue204;}\\trowd"
                                         "\\clbrdrt\\brdrs\\brdrw10\\brdrcf1\\cellx3000"
                                         "\\pard\\intbl cell\\cell\\row\\pard after\\par}")
                  .Status,
              TLoadStatus::Ok);
    const std::string picturesFile = save(pictures, "pictures");
    const std::string listsFile = save(lists, "lists");
    const std::string headersFile = save(headers, "headers");
    const std::string bordersFile = save(borders, "borders");
    ASSERT_EQ(
        RunProgram("soffice", {profile, "--headless", "--convert-to", "odt", "--outdir",
                               (folder / "out").string(), picturesFile, listsFile, bordersFile}),
        0);
    ASSERT_EQ(RunProgram("soffice", {profile, "--headless", "--convert-to", "pdf", "--outdir",
                                     (folder / "out").string(), headersFile}),
              0);

    // every picture with an image is in the package
    std::filesystem::create_directories(folder / "odt");
    ASSERT_EQ(RunProgram("unzip", {"-q", "-o", (folder / "out" / "pictures.odt").string(), "-d",
                                   (folder / "odt").string()}),
              0);
    int images = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "odt" / "Pictures"))
        if (entry.is_regular_file()) ++images;
    EXPECT_GE(images, 4);
    // the first picture at its goal size and scale: 480 x 320 twips at 50 % x 200 %
    const std::string content = ReadFileBytes(folder / "odt" / "content.xml");
    std::smatch frame;
    ASSERT_TRUE(std::regex_search(
        content, frame,
        std::regex(
            "draw:name=\"Image1\"[^>]*svg:width=\"([0-9.]+)in\" svg:height=\"([0-9.]+)in\"")));
    EXPECT_NEAR(std::stod(frame[1]), 240.0 / 1440, 0.005);
    EXPECT_NEAR(std::stod(frame[2]), 640.0 / 1440, 0.005);
    // the horizontal line across 80 % of the 6-inch text width
    std::smatch line;
    ASSERT_TRUE(std::regex_search(content, line,
                                  std::regex("<draw:custom-shape[^>]*svg:width=\"([0-9.]+)in\"")));
    EXPECT_NEAR(std::stod(line[1]), 4.8, 0.01);

    // a picture bullet is a list's image, and its picture is not in the text
    std::filesystem::create_directories(folder / "lists");
    ASSERT_EQ(RunProgram("unzip", {"-q", "-o", (folder / "out" / "lists.odt").string(), "-d",
                                   (folder / "lists").string()}),
              0);
    EXPECT_NE(ReadFileBytes(folder / "lists" / "styles.xml").find("<text:list-level-style-image"),
              std::string::npos);
    EXPECT_EQ(ReadFileBytes(folder / "lists" / "content.xml").find("<draw:frame"),
              std::string::npos);

    // the cell's top border in its colour
    std::filesystem::create_directories(folder / "borders");
    ASSERT_EQ(RunProgram("unzip", {"-q", "-o", (folder / "out" / "borders.odt").string(), "-d",
                                   (folder / "borders").string()}),
              0);
    const std::string cells = ReadFileBytes(folder / "borders" / "content.xml");
    EXPECT_TRUE(std::regex_search(cells, std::regex("fo:border-top=\"[^\"]*#3366cc\""))) << cells;

    // page one has the first-page header, page two the odd one
    auto page = [&](int number) {
        const std::string text = (folder / ("page" + std::to_string(number) + ".txt")).string();
        EXPECT_EQ(
            RunProgram("pdftotext", {"-f", std::to_string(number), "-l", std::to_string(number),
                                     (folder / "out" / "headers.pdf").string(), text}),
            0);
        return ReadFileBytes(text);
    };
    const std::string one = page(1), two = page(2);
    EXPECT_NE(one.find("First header"), std::string::npos) << one;
    EXPECT_EQ(one.find("Odd header"), std::string::npos) << one;
    EXPECT_NE(two.find("Odd header"), std::string::npos) << two;
    std::filesystem::remove_all(folder);
}

// A style sheet whose bases looped, cut where we cut it, and fields in every story: LibreOffice
// takes the same bases from the .doc we write and finds each field in its story, in order.
TEST_F(WordWriteInterop, LibreOfficeTakesOurCutBasesAndTheFieldsOfEveryStory) {
    if (!FindProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    const std::filesystem::path folder =
        std::filesystem::path(VELMORAN_TEST_OUTPUT) / ("doc-stories-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "out");
    std::unique_ptr<TDoc> doc = Read(
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0{\\stylesheet{Normal;}{\\s1\\sbasedon2\\b Alpha;}"
        "{\\s2\\sbasedon1\\i Beta;}{\\s3\\sbasedon3 Gamma;}}{\\header\\pard\\qr Page \\chpgn\\par}"
        "\\pard\\s1 First\\chftn{\\footnote\\pard\\plain\\chftn Note one}\\par\\pard\\s2 Date "
        "{\\field{\\*\\fldinst DATE}{\\fldrslt 1999}} end\\par{\\footer\\pard Foot {\\field{\\*"
        "\\fldinst PAGE}{\\fldrslt 1}}\\par}\\pard\\s3 Third\\chftn{\\footnote\\ftnalt\\pard\\plain"
        "\\chftn End note}\\par}");
    doc->FileName = (folder / "stories.doc").string();
    TDocSavingOptions options;
    options.Range = doc->GetMainTextRange();
    options.Format = dfDOC;
    ASSERT_EQ(doc->Save(options), 0);
    ASSERT_EQ(
        RunProgram("soffice",
                   {"-env:UserInstallation=file://" + (folder / "profile").string(), "--headless",
                    "--convert-to", "fodt", "--outdir", (folder / "out").string(), doc->FileName}),
        0);
    const std::string odt = ReadFileBytes(folder / "out" / "stories.fodt");
    // the bases (LibreOffice may name Normal "Standard")
    for (const auto& [style, base] : std::vector<std::pair<std::string, std::string>>{
             {"Alpha", "Beta"}, {"Beta", "Normal"}, {"Gamma", ""}}) {
        std::smatch m;
        ASSERT_TRUE(std::regex_search(
            odt, m, std::regex("<style:style style:name=\"" + style + "\"[^>]*>")))
            << style;
        std::smatch parent;
        const std::string tag = m.str();
        const std::string named =
            std::regex_search(tag, parent, std::regex("parent-style-name=\"([^\"]*)\""))
                ? parent[1].str()
                : "";
        EXPECT_EQ(named == "Standard" ? "Normal" : named, base) << style;
    }
    // the fields in the order they stand: the header's and the footer's page numbers (the
    // master page comes first), then the main text's footnote, date and endnote
    std::string found;
    static const std::regex field("<text:(page-number|date|note) [^>]*?(footnote|endnote)?\"?>");
    for (auto it = std::sregex_iterator(odt.begin(), odt.end(), field);
         it != std::sregex_iterator(); ++it)
        found += ((*it)[2].matched ? (*it)[2].str() : (*it)[1].str()) + " ";
    EXPECT_EQ(found, "page-number page-number footnote date endnote ");
    std::filesystem::remove_all(folder);
}
